/*
 * Runs an httplib server on a free loopback port in its own thread for one test, and records each
 * request's count, target and User-Agent. Handlers can send a fixed answer, or block until
 * released: Hold blocks before answering, and HoldAfter blocks after the first chunk. One mutex
 * and condition variable tie the blocked handlers to WaitUntilHolding and Release. The destructor
 * releases before it stops, so stop and join never wait on a blocked handler.
 */
#include "fake_server.h"

#include <stdexcept>

namespace tav::online::test {

FakeServer::FakeServer() {
  // One request per connection, so a connection a client keeps open does not tie up the server
  // thread between requests.
  fServer.set_keep_alive_max_count(1);
  fPort = fServer.bind_to_any_port("127.0.0.1");
  // bind_to_any_port gives a negative value when no port could be bound.
  if (fPort <= 0) throw std::runtime_error("the fake server found no free loopback port");
  // The socket listens from here on; connections wait until accepted.
  fThread = std::thread([this] { fServer.listen_after_bind(); });
  // stop() does nothing before the loop runs, so a server stopped at once
  // would never end: wait for the loop.
  for (int i = 0; i < 10000 && !fServer.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // After about ten thousand 1 ms waits the loop may still not be running.
  if (!fServer.is_running()) {
    fServer.stop();
    // Throwing while fThread is still joinable would call std::terminate, so the thread is
    // detached; a join could wait forever.
    fThread.detach();
    throw std::runtime_error("the fake server did not start");
  }
}

FakeServer::~FakeServer() {
  // Without this, a handler blocked in WaitForRelease would keep the server thread busy for up to
  // a minute, and the join would wait for it.
  Release();
  fServer.stop();
  if (fThread.joinable()) fThread.join();
}

std::string FakeServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(fPort);
}

void FakeServer::Note(const httplib::Request& request) {
  std::lock_guard<std::mutex> lock(fMutex);
  ++fRequests;
  // target includes any query string, so a test sees the full requested path.
  fLastPath = request.target;
  fLastUserAgent = request.get_header_value("User-Agent");
}

void FakeServer::Serve(const std::string& path, int status, const std::string& body,
                       const std::string& contentType) {
  // Captures by value, so the path, status, body and type copies outlive this call inside the
  // handler.
  fServer.Get(path, [=, this](const httplib::Request& request, httplib::Response& response) {
    Note(request);
    response.status = status;
    response.set_content(body, contentType.c_str());
  });
}

bool FakeServer::WaitForRelease() {
  std::unique_lock<std::mutex> lock(fMutex);
  // fHolding only grows, so once any handler has blocked, WaitUntilHolding keeps returning true.
  ++fHolding;
  fChanged.notify_all();
  // On the one-minute timeout this returns false, and the handler goes on to answer anyway.
  return fChanged.wait_for(lock, std::chrono::minutes(1), [this] { return fReleased; });
}

void FakeServer::Hold(const std::string& path) {
  fServer.Get(path, [this](const httplib::Request& request, httplib::Response& response) {
    Note(request);
    WaitForRelease();
    response.set_content("late", "text/plain");
  });
}

void FakeServer::HoldAfter(const std::string& path, const std::string& first) {
  fServer.Get(path, [=, this](const httplib::Request& request, httplib::Response& response) {
    Note(request);
    response.set_chunked_content_provider("application/x-chess-pgn",
                                          [=, this](size_t offset, httplib::DataSink& sink) {
                                            // The first call has offset 0 and writes `first`. The
                                            // next call starts at first.size() and blocks until
                                            // release before ending the body.
                                            if (offset == 0)
                                              return sink.write(first.data(), first.size());
                                            WaitForRelease();
                                            sink.done();
                                            return true;
                                          });
  });
}

void FakeServer::Release() {
  std::lock_guard<std::mutex> lock(fMutex);
  fReleased = true;
  fChanged.notify_all();
}

bool FakeServer::WaitUntilHolding(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(fMutex);
  // The predicate is checked before waiting, so a hold that began before this call counts at once.
  return fChanged.wait_for(lock, timeout, [this] { return fHolding > 0; });
}

std::string FakeServer::LastPath() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLastPath;
}

std::string FakeServer::LastUserAgent() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLastUserAgent;
}

}  // namespace tav::online::test
