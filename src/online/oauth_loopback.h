#pragma once
// OAuth 2 sign-in in the user's browser with PKCE: the code verifier and
// its S256 challenge, the state that ties the answer to the request, and
// the listener that receives the browser's redirect on the loopback
// address. The listener binds 127.0.0.1 only, accepts one redirect,
// answers it and closes.
#include <cstdint>
#include <string>
#include <string_view>

#include "online/http_client.h"

namespace tav::online {

// Random text of `length` characters from the URL-safe alphabet of PKCE
// (A-Z, a-z, 0-9, "-", ".", "_", "~"), from the system's secure source.
std::string RandomUrlSafeText(std::size_t length);
// BASE64URL(SHA-256(verifier)) without padding.
std::string PkceChallenge(const std::string& verifier);
std::string Base64Url(std::string_view bytes);

// "a=b&c=d" with both sides percent-encoded (unreserved characters kept).
std::string PercentEncode(std::string_view text);
std::string PercentDecode(std::string_view text);  // "+" is a blank
// The value of a key in a query or form text, decoded; "" when absent.
std::string QueryValue(std::string_view query, std::string_view key);

class TLoopbackRedirect {
 public:
  TLoopbackRedirect() = default;
  ~TLoopbackRedirect();
  TLoopbackRedirect(const TLoopbackRedirect&) = delete;
  TLoopbackRedirect& operator=(const TLoopbackRedirect&) = delete;

  // Listens on 127.0.0.1 at the port (0: a free one). Returns "" or why not.
  std::string Listen(int port);
  int Port() const { return fPort; }
  // "http://127.0.0.1:<port>/".
  std::string RedirectUri() const;

  struct TAnswer {
    enum class TKind { kCode, kDenied, kWrongState, kBadAnswer, kTimeout, kCancelled };
    TKind Kind = TKind::kBadAnswer;
    std::string Code;
    std::string Error;  // the service's error text (kDenied)
  };
  // Waits for the redirect to "/": answers the browser, then closes the
  // listener. Requests for other paths are answered "not found" and the
  // wait goes on. A redirect whose state is not `state` is refused.
  TAnswer Wait(const std::string& state, int timeoutMs, const TCancelFlag* cancel);
  void Close();

 private:
  int fListener = -1;
  int fPort = 0;
};

}  // namespace tav::online
