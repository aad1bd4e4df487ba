#pragma once
// HTTP GET for the program's few web requests (the last Lichess game, the
// update check). Errors come back as values with a text fit to show; a
// transfer is bounded in time and size and can be cancelled from another
// thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tav::online {

struct THttpLimits {
  int ConnectTimeoutMs = 10000;
  int TotalTimeoutMs = 30000;  // the whole transfer, connection included
  std::int64_t MaxBodyBytes = 1 << 20;
};

enum class THttpError {
  kNone,
  kBadAddress,  // not an http or https address
  kNetwork,     // no connection, name not found, TLS failure, broken transfer
  kTimeout,
  kTooLarge,  // the body is larger than MaxBodyBytes
  kStatus,    // the server answered with an error status (400 and above)
  kCancelled,
  kWrite,  // the receiver of the body refused it
};

struct THttpResult {
  THttpError Error = THttpError::kNone;
  long Status = 0;  // the HTTP status, 0 when none was received
  std::int64_t Bytes = 0;
  std::string Message;  // what went wrong, in a sentence; "" on success
  bool Ok() const { return Error == THttpError::kNone; }
};

// Set from any thread; a transfer that sees it ends with kCancelled.
class TCancelFlag {
 public:
  void Cancel() { fCancelled = true; }
  bool Cancelled() const { return fCancelled; }

 private:
  std::atomic<bool> fCancelled{false};
};

class HttpClient {
 public:
  // Receives the body piece by piece; returning false ends the transfer
  // with kWrite.
  using Sink = std::function<bool(std::string_view data)>;

  virtual ~HttpClient() = default;
  // GET url; redirects are followed within http and https. Safe to call
  // from any thread, one transfer per call.
  virtual THttpResult Get(const std::string& url, const THttpLimits& limits, const Sink& sink,
                          const TCancelFlag* cancel = nullptr) = 0;
};

// GET into memory; body holds what arrived (empty unless the result is Ok).
THttpResult GetToString(HttpClient& client, const std::string& url, const THttpLimits& limits,
                        std::string& body, const TCancelFlag* cancel = nullptr);
// GET into an open file descriptor (written from its current offset).
THttpResult GetToFile(HttpClient& client, const std::string& url, const THttpLimits& limits, int fd,
                      const TCancelFlag* cancel = nullptr);

// "<program>/<version of this build>", as requests name their sender.
std::string UserAgent(const std::string& program);

// base (any trailing "/" dropped) followed by path, which starts with "/".
std::string AddressWithPath(const std::string& base, const std::string& path);

// "404 Not Found", "429 Too Many Requests", "599" for a status without a
// known reason phrase.
std::string HttpStatusText(long status);

// The libcurl client: TLS peers and host names verified, only http and
// https, the user agent on every request.
class TCurlHttpClient : public HttpClient {
 public:
  explicit TCurlHttpClient(std::string userAgent);
  THttpResult Get(const std::string& url, const THttpLimits& limits, const Sink& sink,
                  const TCancelFlag* cancel = nullptr) override;

 private:
  std::string fUserAgent;
};

}  // namespace tav::online
