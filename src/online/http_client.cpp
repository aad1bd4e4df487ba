/*
 * Runs the program's HTTP requests through libcurl and turns every outcome into a THttpResult
 * whose Message can be shown as it is. Send builds one easy handle and one multi handle per call,
 * points libcurl's body, header and upload callbacks at a Transfer that lives on its stack, and
 * drives the multi handle in short polls so that a cancel flag set on another thread is seen
 * within kCancelPollMs. The callbacks only record what happened in the Transfer. After cleanup,
 * Send ranks those records against libcurl's result code to pick a single error. GetToString,
 * GetToFile and SendToString wrap Get and Send with ready-made sinks.
 */
#include "online/http_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/utils.h"

namespace tav::online {
namespace {

// How often a transfer that waits on the network looks at its cancel flag.
constexpr int kCancelPollMs = 50;

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Whole seconds print without decimals, so 30000 gives "30 seconds" and 1000 gives "1 second".
// Other values round to tenths: 2500 gives 25 tenths, "2.5 seconds"; 50 gives 1 tenth, which is
// padded to "01" and becomes "0.1 seconds".
std::string Seconds(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
  std::string tenths = std::to_string((ms + 50) / 100);
  if (tenths.size() < 2) tenths.insert(0, "0");
  return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " seconds";
}

THttpResult Failure(THttpError error, std::string message, long status = 0) {
  THttpResult r;
  r.Error = error;
  r.Status = status;
  r.Message = std::move(message);
  return r;
}

// State shared between Send and the three callbacks, reached through their user pointer. It lives
// on Send's stack, so it only has to outlast the transfer loop.
struct Transfer {
  CURL* easy = nullptr;
  const HttpClient::Sink* sink = nullptr;
  std::int64_t maxBytes = 0;
  std::int64_t bytes = 0;
  bool tooLarge = false;
  bool badStatus = false;
  bool sinkRefused = false;
  // The body to send.
  const THttpRequest* request = nullptr;
  std::size_t sent = 0;  // of request->Body
  bool sourceFailed = false;
  // Error pages kept, headers wanted.
  std::string errorBody;
  THttpHeaders headers;
};

bool IsSuccess(long status) {
  return status >= 200 && status < 300;
}

// libcurl aborts the transfer with a write error when this returns fewer bytes than it was given,
// so returning 0 is how a refusal stops the download. The status is read on each chunk, so every
// chunk of an error answer goes down the error branch.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  // An error page is never handed on as if it were the answer.
  if (!IsSuccess(status)) {
    t.badStatus = true;
    const std::size_t keep = t.request->KeepErrorBody;
    // With KeepErrorBody 100, 80 bytes kept and a 50-byte chunk, 20 bytes are appended and the
    // chunk is accepted. The next chunk finds the buffer full and stops the transfer, as does the
    // first chunk when KeepErrorBody is 0.
    if (t.errorBody.size() < keep) {
      t.errorBody.append(data, std::min(n, keep - t.errorBody.size()));
      return n;
    }
    return 0;
  }
  // The limit is checked before the sink sees any of the chunk, so the sink never receives more
  // than MaxBodyBytes in all.
  if (t.bytes + static_cast<std::int64_t>(n) > t.maxBytes) {
    t.tooLarge = true;
    return 0;
  }
  if (n > 0 && !(*t.sink)(std::string_view(data, n))) {
    t.sinkRefused = true;
    return 0;
  }
  t.bytes += static_cast<std::int64_t>(n);
  return n;
}

// Hands libcurl the next piece of the request body. Returning 0 marks the end of the body, and
// CURL_READFUNC_ABORT ends the transfer.
size_t OnSend(char* buffer, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t room = size * count;
  const THttpRequest& r = *t.request;
  if (r.BodySource) {
    const std::size_t n = r.BodySource(buffer, room);
    // A count larger than the buffer would make libcurl read past it, so it is treated like a
    // failed read.
    if (n == THttpRequest::kBodySourceFailed || n > room) {
      t.sourceFailed = true;
      return CURL_READFUNC_ABORT;
    }
    return n;
  }
  // Sends Body from offset sent onward; once sent reaches Body.size(), n is 0, which ends the
  // upload.
  const std::size_t n = std::min(room, r.Body.size() - t.sent);
  std::memcpy(buffer, r.Body.data() + t.sent, n);
  t.sent += n;
  return n;
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Called once per header line, CRLF included. Lines without a colon, such as the blank line after
// the headers, are passed over. Every match is kept, so a header that repeats gives several pairs.
// Each pair is stored under the caller's spelling of the name, with its value trimmed of blanks
// and the line end.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  // Each answer (a redirect's, then the final one) starts with its status line.
  if (line.rfind("HTTP/", 0) == 0) {
    t.headers.clear();
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string_view name = Trimmed(line.substr(0, colon));
  for (const std::string& wanted : t.request->WantHeaders) {
    if (SameNameNoCase(name, wanted)) {
      t.headers.emplace_back(wanted, std::string(Trimmed(line.substr(colon + 1))));
    }
  }
  return n;
}

// std::call_once makes the global libcurl setup run a single time, however many clients are built
// and on whatever threads.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string UserAgent(const std::string& program) {
  return program + "/" + TAV_VERSION;
}

std::string AddressWithPath(const std::string& base, const std::string& path) {
  std::size_t end = base.size();
  while (end > 0 && base[end - 1] == '/') --end;
  return base.substr(0, end) + path;
}

std::string HttpStatusText(long status) {
  const char* reason = nullptr;
  switch (status) {
    case 301:
      reason = "Moved Permanently";
      break;
    case 302:
      reason = "Found";
      break;
    case 304:
      reason = "Not Modified";
      break;
    case 400:
      reason = "Bad Request";
      break;
    case 401:
      reason = "Unauthorized";
      break;
    case 403:
      reason = "Forbidden";
      break;
    case 404:
      reason = "Not Found";
      break;
    case 408:
      reason = "Request Timeout";
      break;
    case 410:
      reason = "Gone";
      break;
    case 429:
      reason = "Too Many Requests";
      break;
    case 500:
      reason = "Internal Server Error";
      break;
    case 502:
      reason = "Bad Gateway";
      break;
    case 503:
      reason = "Service Unavailable";
      break;
    case 504:
      reason = "Gateway Timeout";
      break;
    default:
      break;
  }
  return reason ? std::to_string(status) + " " + reason : std::to_string(status);
}

// The first match wins. A header that was sent with an empty value looks the same as one that is
// absent.
std::string THttpResult::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameNameNoCase(key, name)) return value;
  return "";
}

THttpResult GetToString(HttpClient& client, const std::string& url, const THttpLimits& limits,
                        std::string& body, const TCancelFlag* cancel) {
  // The body is cleared before the request and again on failure, so a caller never sees a partial
  // answer.
  body.clear();
  THttpResult r = client.Get(
      url, limits,
      [&body](std::string_view data) {
        body.append(data);
        return true;
      },
      cancel);
  if (!r.Ok()) body.clear();
  return r;
}

// Loops because write may take only part of the data. A write interrupted by a signal is retried.
// A write that returns 0 or fails with another error makes the sink return false, which the
// transfer reports as kWrite.
HttpClient::Sink FileSink(int fd) {
  return [fd](std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
}

THttpResult GetToFile(HttpClient& client, const std::string& url, const THttpLimits& limits, int fd,
                      const TCancelFlag* cancel) {
  return client.Get(url, limits, FileSink(fd), cancel);
}

THttpResult SendToString(HttpClient& client, const THttpRequest& request, const THttpLimits& limits,
                         std::string& body, const TCancelFlag* cancel) {
  body.clear();
  THttpResult r = client.Send(
      request, limits,
      [&body](std::string_view data) {
        body.append(data);
        return true;
      },
      cancel);
  if (!r.Ok()) body.clear();
  return r;
}

TCurlHttpClient::TCurlHttpClient(std::string userAgent) : fUserAgent(std::move(userAgent)) {
  GlobalInit();
}

THttpResult TCurlHttpClient::Get(const std::string& url, const THttpLimits& limits,
                                 const Sink& sink, const TCancelFlag* cancel) {
  THttpRequest request;
  request.Url = url;
  return Send(request, limits, sink, cancel);
}

THttpResult TCurlHttpClient::Send(const THttpRequest& request, const THttpLimits& limits,
                                  const Sink& sink, const TCancelFlag* cancel) {
  const std::string& url = request.Url;
  // Method names are compared exactly, so "get" is refused as unknown.
  const bool get = request.Method == "GET";
  if (!get && request.Method != "POST" && request.Method != "PUT") {
    return Failure(THttpError::kBadAddress, "\"" + request.Method + "\" is not a known request.");
  }
  const char* const cancelled = get ? "The download was cancelled." : "The request was cancelled.";
  const bool https = StartsWithNoCase(url, "https://");
  if (!https && !StartsWithNoCase(url, "http://")) {
    return Failure(THttpError::kBadAddress, "\"" + url + "\" is not an http or https address.");
  }
  // A flag already set ends the call before any handle is made or any connection is opened.
  if (cancel && cancel->Cancelled()) return Failure(THttpError::kCancelled, cancelled);

  Transfer t;
  t.easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!t.easy || !multi) {
    if (t.easy) curl_easy_cleanup(t.easy);
    if (multi) curl_multi_cleanup(multi);
    return Failure(THttpError::kNetwork, "The web request could not be prepared.");
  }
  t.sink = &sink;
  t.maxBytes = limits.MaxBodyBytes;
  t.request = &request;
  char errorText[CURL_ERROR_SIZE] = {};

  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, fUserAgent.c_str());
  // Keeps libcurl from using signals, which a transfer run on any thread needs.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves https once the request started there. Other
  // requests than GET are not redirected: their body and headers go to the
  // address given or nowhere.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, get ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // POST and PUT always append "Expect:", so the list is non-empty for them. A GET without caller
  // headers sends none.
  struct curl_slist* headers = nullptr;
  bool contentType = false;
  for (const auto& [name, value] : request.Headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
    contentType = contentType || SameNameNoCase(name, "Content-Type");
  }
  if (!get) {
    const curl_off_t size = request.BodySource ? static_cast<curl_off_t>(request.BodySize)
                                               : static_cast<curl_off_t>(request.Body.size());
    // POST announces its body length as the post size. PUT goes through libcurl's upload mode,
    // with the length as the file size. Both read the body through OnSend.
    if (request.Method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
    } else {
      curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, size);
    }
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &OnSend);
    curl_easy_setopt(e, CURLOPT_READDATA, &t);
    // No wait for "100 Continue" before a large body, and no form type
    // that the caller did not ask for.
    headers = curl_slist_append(headers, "Expect:");
    // An empty value removes libcurl's default header. The caller's Content-Type, found earlier
    // regardless of case, is left untouched.
    if (!contentType) headers = curl_slist_append(headers, "Content-Type:");
  }
  if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  if (!request.WantHeaders.empty()) {
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  }
  // One byte per second for the whole stall time counts as standing still. Milliseconds round up
  // to whole seconds: 2500 becomes 3 and 200 becomes 1.
  if (limits.StallTimeoutMs > 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max(1, (limits.StallTimeoutMs + 999) / 1000)));
  }
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.ConnectTimeoutMs));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.TotalTimeoutMs));
  // Lets libcurl refuse an answer whose announced length is already over the limit. OnBody still
  // enforces the limit on the bytes that actually arrive.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.MaxBodyBytes));
  // An empty string accepts every encoding libcurl can decode, so the sink and the size limit see
  // decoded bytes.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_multi_add_handle(multi, e);

  // The multi interface lets the wait be cut short by a cancel request
  // instead of lasting until the next byte or the time-out.
  bool aborted = false;
  CURLcode code = CURLE_OK;
  int running = 1;
  while (true) {
    if (cancel && cancel->Cancelled()) {
      aborted = true;
      break;
    }
    // A multi-handle failure is reported as CURLE_FAILED_INIT and ends in the generic network
    // message.
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
        if (m->msg == CURLMSG_DONE) code = m->data.result;
      }
      break;
    }
    // Waits at most kCancelPollMs for activity, so a cancel is noticed within about 50 ms even
    // while nothing arrives.
    curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr);
  }

  // These values must be read before the easy handle is cleaned up. Status stays 0 when no answer
  // came, and both times are in microseconds.
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t connectTime = 0;
  curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectTime);
  curl_off_t totalTime = 0;
  curl_easy_getinfo(e, CURLINFO_TOTAL_TIME_T, &totalTime);
  curl_multi_remove_handle(multi, e);
  curl_easy_cleanup(e);
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);

  if (aborted) return Failure(THttpError::kCancelled, cancelled, status);
  if (t.sourceFailed) {
    return Failure(THttpError::kRead, "The data to send could not be read.", status);
  }
  // The status check comes before the size and sink checks, because OnBody stops an error answer
  // without looking at its size. It also catches non-2xx answers whose body was empty, and
  // redirects a POST or PUT did not follow.
  if (t.badStatus || (code == CURLE_OK && !IsSuccess(status))) {
    THttpResult r =
        Failure(THttpError::kStatus, "The server answered " + HttpStatusText(status) + ".", status);
    r.ErrorBody = std::move(t.errorBody);
    r.Headers = std::move(t.headers);
    return r;
  }
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return Failure(
        THttpError::kTooLarge,
        "The answer was larger than " + ThousandsSeparated(limits.MaxBodyBytes) + " bytes.",
        status);
  }
  if (t.sinkRefused) {
    return Failure(THttpError::kWrite, "The downloaded data could not be written.", status);
  }
  switch (code) {
    case CURLE_OK: {
      THttpResult r;
      r.Status = status;
      r.Bytes = t.bytes;
      r.Headers = std::move(t.headers);
      return r;
    }
    case CURLE_OPERATION_TIMEDOUT:
      // A connect time of 0 means no connection was ever made, so the connect limit is what ran
      // out.
      if (connectTime == 0) {
        return Failure(THttpError::kTimeout, "The server could not be reached within " +
                                                 Seconds(limits.ConnectTimeoutMs) + ".");
      }
      // With Total 30000 ms, Stall 10000 ms and a timeout after 12 s, 12000 < 30000 points to the
      // stall. With a Total of 0, every timeout after connecting is blamed on the stall.
      if (limits.StallTimeoutMs > 0 &&
          (limits.TotalTimeoutMs == 0 || totalTime / 1000 < limits.TotalTimeoutMs)) {
        return Failure(THttpError::kTimeout,
                       "The transfer stood still for " + Seconds(limits.StallTimeoutMs) + ".",
                       status);
      }
      return Failure(THttpError::kTimeout,
                     "The server did not answer within " + Seconds(limits.TotalTimeoutMs) + ".",
                     status);
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Failure(THttpError::kBadAddress,
                     "\"" + url + "\" is not an http or https address that can be reached.");
    default: {
      std::string detail = errorText[0] ? errorText : curl_easy_strerror(code);
      while (!detail.empty() && (detail.back() == '\n' || detail.back() == '.')) detail.pop_back();
      return Failure(THttpError::kNetwork, "The web request failed: " + detail + ".", status);
    }
  }
}

}  // namespace tav::online
