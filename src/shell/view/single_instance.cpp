/*
 * Keeps one instance per user by pairing a lock file with a local socket server, both named inside
 * the given folder. Claim takes the lock and starts listening. HandOver, run by a later process,
 * serializes its texts with QDataStream behind a magic number, retries the connection until a
 * deadline and waits for a one-byte "1" acknowledgement. Accept parses each incoming message,
 * acknowledges it and defers delivery to the event loop. Deliver either calls the receiver or
 * queues texts in fWaiting, which SetReceiver drains.
 */
#include "shell/view/single_instance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace tav {

namespace {

constexpr quint32 kMagic = 0x54415631;  // "TAV1"
// A hand-over is a few paths; anything larger is not ours.
constexpr qint64 kMaximumMessage = 1 << 20;
constexpr int kMaximumTexts = 256;

}  // namespace

TSingleInstance::TSingleInstance(const std::filesystem::path& folder, QObject* parent)
    : QObject(parent),
      fServerName(QString::fromStdString((folder / "instance.socket").string())),
      fLock(QString::fromStdString((folder / "instance.lock").string())) {
  // A running instance keeps its lock however long it runs; a crashed one
  // is recognised by its process id.
  fLock.setStaleLockTime(0);
  // Only the current user may connect to the socket.
  fServer.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&fServer, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance() {
  fServer.close();
}

bool TSingleInstance::Claim() {
  if (!fLock.tryLock(0) && fLock.error() == QLockFile::LockFailedError) return false;
  // A crashed instance can leave its socket file behind, which would make listen fail; holding the
  // lock means no live instance uses the name, so the old file is removed first.
  QLocalServer::removeServer(fServerName);
  fServer.listen(fServerName);
  return true;
}

bool TSingleInstance::HandOver(const std::vector<std::string>& texts, int timeoutMs) {
  QByteArray message;
  {
    QDataStream out(&message, QIODevice::WriteOnly);
    QList<QByteArray> list;
    for (const std::string& t : texts) list.append(QByteArray::fromStdString(t));
    // The enclosing block ends the stream before message is sent.
    out << kMagic << list;
  }
  // The first instance may hold the lock but not listen yet.
  QDeadlineTimer deadline(timeoutMs);
  while (true) {
    QLocalSocket socket;
    socket.connectToServer(fServerName);
    // Each wait gets the time left but at least 1 ms, so an expired deadline still means one short
    // try and never a -1 timeout, which Qt reads as waiting forever.
    if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(message);
      if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
      // Waits for the single acknowledgement byte; any byte other than "1" counts as failure.
      while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
          return false;
      return socket.read(1) == "1";
    }
    if (deadline.hasExpired()) return false;
    // Connection failed, e.g. the first instance holds the lock but is not listening yet: retry
    // every 50 ms, about a hundred tries within the default 5000 ms.
    QThread::msleep(50);
  }
}

void TSingleInstance::Accept() {
  while (QLocalSocket* socket = fServer.nextPendingConnection()) {
    // The socket deletes itself once either side closes the connection.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->bytesAvailable() > kMaximumMessage) {
        socket->abort();
        return;
      }
      QDataStream in(socket);
      // The transaction rolls back a partial read, so an incomplete message is left in the socket
      // and read again whole on the next readyRead.
      in.startTransaction();
      quint32 magic = 0;
      QList<QByteArray> list;
      in >> magic >> list;
      if (!in.commitTransaction()) return;  // wait for the rest
      if (magic != kMagic || list.size() > kMaximumTexts) {
        socket->abort();
        return;
      }
      // The acknowledgement goes out before delivery, so the sending process can finish and exit
      // without waiting for the texts to be opened.
      socket->write("1");
      socket->flush();
      socket->disconnectFromServer();
      std::vector<std::string> texts;
      for (const QByteArray& b : list) texts.push_back(b.toStdString());
      // Opened from the event loop, after the sender has its answer.
      QTimer::singleShot(0, this, [this, texts] { Deliver(texts); });
    });
  }
}

// Queued texts are swapped out first because Deliver appends to fWaiting when no receiver is set,
// and must not iterate the vector it appends to; an empty receiver simply queues them again.
void TSingleInstance::SetReceiver(std::function<void(const std::string&)> receiver) {
  fReceiver = std::move(receiver);
  std::vector<std::string> waiting;
  waiting.swap(fWaiting);
  Deliver(std::move(waiting));
}

void TSingleInstance::Deliver(std::vector<std::string> texts) {
  for (const std::string& t : texts) {
    if (fReceiver)
      fReceiver(t);
    else
      fWaiting.push_back(t);
  }
}

}  // namespace tav
