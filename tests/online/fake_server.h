#pragma once
// A web server on a free loopback port, run by a test for the length of the
// test: no test of this folder reaches any other address.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tav::online::test {

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();  // releases held answers, stops and waits
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  // "http://127.0.0.1:<port>".
  std::string Address() const;
  httplib::Server& Server() { return fServer; }

  // Serves a fixed answer at a path.
  void Serve(const std::string& path, int status, const std::string& body,
             const std::string& contentType = "text/plain");
  // Answers the path only when Release is called (or after a minute).
  void Hold(const std::string& path);
  // Sends `first` at once, then the rest of the body only when released.
  void HoldAfter(const std::string& path, const std::string& first);

  // Ends every held answer.
  void Release();
  // Waits until a held answer is being held (false after the timeout).
  bool WaitUntilHolding(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  int Requests() const { return fRequests; }
  std::string LastPath() const;
  std::string LastUserAgent() const;

 private:
  void Note(const httplib::Request& request);
  // Blocks until released; true when released, false on the minute's end.
  bool WaitForRelease();

  httplib::Server fServer;
  int fPort = 0;
  std::thread fThread;
  std::atomic<int> fRequests{0};
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  bool fReleased = false;
  int fHolding = 0;
  std::string fLastPath;
  std::string fLastUserAgent;
};

}  // namespace tav::online::test
