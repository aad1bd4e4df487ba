#pragma once
// One running program per user: the first start holds a lock file and
// listens on a local socket, both in the user's private temporary folder; a
// later start finds the lock taken, hands its file arguments to the first
// over the socket and ends.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tav {

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // folder: a folder only this user can enter (TProgramFolders::TemporaryFolder).
  explicit TSingleInstance(const std::filesystem::path& folder, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True for the first instance, which then listens for hand-overs. A lock
  // that cannot be taken for another reason than a running instance (a
  // folder that cannot be written) leaves this one running unguarded.
  bool Claim();
  // A later instance: sends the texts and waits until the first one has
  // them. False when no running instance answered within the time.
  bool HandOver(const std::vector<std::string>& texts, int timeoutMs = 5000);

  // Each received text is passed on from the event loop. Texts that arrive
  // before a receiver is set wait for it.
  void SetReceiver(std::function<void(const std::string&)> receiver);

  QString ServerName() const { return fServerName; }

 private:
  void Accept();
  void Deliver(std::vector<std::string> texts);

  QString fServerName;
  QLockFile fLock;
  QLocalServer fServer;
  std::function<void(const std::string&)> fReceiver;
  std::vector<std::string> fWaiting;
};

}  // namespace tav
