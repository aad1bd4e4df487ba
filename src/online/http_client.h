#pragma once
// HTTP for the program's few web requests: GET for the last Lichess game
// and the update check, requests with a method, headers and a body for the
// cloud storage's web API. Errors come back as values with a text fit to
// show; a transfer is bounded in time and size and can be cancelled from
// another thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav::online {

struct THttpLimits {
  int ConnectTimeoutMs = 10000;
  int TotalTimeoutMs = 30000;  // the whole transfer, connection included; 0: no limit
  std::int64_t MaxBodyBytes = 1 << 20;
  // A transfer that moves no byte for this long ends with kTimeout; 0: off.
  // Large transfers use it in place of a total time.
  int StallTimeoutMs = 0;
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
  kRead,   // the body to send could not be read
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpResult {
  THttpError Error = THttpError::kNone;
  long Status = 0;  // the HTTP status, 0 when none was received
  std::int64_t Bytes = 0;
  std::string Message;  // what went wrong, in a sentence; "" on success
  // With kStatus, the start of the error page when the request asked to keep it.
  std::string ErrorBody;
  // The headers of the final answer that the request asked for.
  THttpHeaders Headers;
  bool Ok() const { return Error == THttpError::kNone; }
  // The value of a returned header (name compared ignoring case), or "".
  std::string Header(std::string_view name) const;
};

// A request with a method and a body. The body is Body, or, when BodySource
// is set, BodySize bytes that the source hands over piece by piece.
struct THttpRequest {
  std::string Method = "GET";  // GET, POST or PUT
  std::string Url;
  THttpHeaders Headers;  // sent as given, after the user agent
  std::string Body;
  // Fills at most `size` bytes and returns how many it placed (0 only at the
  // end); returns kBodySourceFailed when the body cannot be read.
  std::function<std::size_t(char* buffer, std::size_t size)> BodySource;
  std::int64_t BodySize = 0;
  // The first bytes of an error page to keep in ErrorBody (0: none); the
  // page is never handed to the sink.
  std::size_t KeepErrorBody = 0;
  // Headers of the answer to return in the result.
  std::vector<std::string> WantHeaders;

  static constexpr std::size_t kBodySourceFailed = static_cast<std::size_t>(-1);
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
  // Any request; redirects are followed for GET only. The answer's body
  // goes to the sink as with Get.
  virtual THttpResult Send(const THttpRequest& request, const THttpLimits& limits, const Sink& sink,
                           const TCancelFlag* cancel = nullptr) = 0;
};

// GET into memory; body holds what arrived (empty unless the result is Ok).
THttpResult GetToString(HttpClient& client, const std::string& url, const THttpLimits& limits,
                        std::string& body, const TCancelFlag* cancel = nullptr);
// GET into an open file descriptor (written from its current offset).
THttpResult GetToFile(HttpClient& client, const std::string& url, const THttpLimits& limits, int fd,
                      const TCancelFlag* cancel = nullptr);
// Any request with the answer's body into memory (empty unless Ok).
THttpResult SendToString(HttpClient& client, const THttpRequest& request, const THttpLimits& limits,
                         std::string& body, const TCancelFlag* cancel = nullptr);
// A sink that writes into an open file descriptor.
HttpClient::Sink FileSink(int fd);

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
  THttpResult Send(const THttpRequest& request, const THttpLimits& limits, const Sink& sink,
                   const TCancelFlag* cancel = nullptr) override;

 private:
  std::string fUserAgent;
};

}  // namespace tav::online
