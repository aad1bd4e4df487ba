/*
 * Provides a loopback sign-in: random URL-safe text and its SHA-256 PKCE challenge, percent coding
 * and query parsing, and TLoopbackRedirect, a one-shot HTTP listener on 127.0.0.1. Listen binds
 * the socket and records the port, and RedirectUri names it. Wait accepts connections until one
 * GET to "/" arrives, checks its state, takes a code or an error, and answers the browser with a
 * short page. It then closes the listener. Cancellation and the overall timeout are checked
 * between polls.
 */
#include "online/oauth_loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace tav::online {
namespace {

// Wait polls the listener in steps of this length, which bounds how late a cancel or the deadline
// is noticed while no connection arrives.
constexpr int kPollMs = 50;
constexpr int kRequestTimeoutMs = 5000;
// A request head is read up to about this size; a longer one is used as far as it got.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// MSG_NOSIGNAL keeps a browser that closed its side from raising SIGPIPE; any other error, or a
// send of zero bytes, ends the reply without a report.
void SendAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Answer(int fd, const char* status, const std::string& message) {
  const std::string body =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tavolin</title></head>"
      "<body style=\"font-family:sans-serif;margin:3em\"><p>" +
      message + "</p></body></html>";
  SendAll(fd, std::string("HTTP/1.1 ") + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Connection: close\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Reads the request's head; "" when none arrived in time.
std::string ReadRequestHead(int fd) {
  std::string head;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
  char buffer[2048];
  // Reading stops at the blank line that ends the head, at kMaxRequestBytes, or when the peer
  // closes; nothing after the head is waited for.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

}  // namespace

std::string RandomUrlSafeText(std::size_t length) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  constexpr unsigned kSize = sizeof kAlphabet - 1;  // 66
  std::string text;
  text.reserve(length);
  unsigned char bytes[64];
  // Bytes are drawn 64 at a time until length letters are collected; a zero length returns ""
  // without drawing.
  while (text.size() < length) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      throw std::runtime_error("The system gave no random numbers.");
    }
    for (unsigned char b : bytes) {
      // Values past the last whole multiple of the alphabet would favour
      // its first letters.
      if (b >= (256 / kSize) * kSize) continue;
      // 256/66 is 3, so bytes 198 to 255 are skipped; b = 70 gives index 4, and each letter is
      // reached by exactly three byte values.
      text += kAlphabet[b % kSize];
      if (text.size() == length) break;
    }
  }
  return text;
}

// Unpadded base64url: bits come in eight at a time and go out six at a time, and a remainder is
// left-aligned into one last digit. A 32-byte digest is 256 bits, which gives 42 full digits and a
// 4-bit tail, so 43 characters.
std::string Base64Url(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kDigits[(bits >> count) & 63];
    }
  }
  if (count > 0) out += kDigits[(bits << (6 - count)) & 63];
  return out;
}

// The challenge is the unpadded base64url of the verifier's SHA-256 digest, so it always has 43
// characters.
std::string PkceChallenge(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Only the unreserved characters pass; every other byte, UTF-8 bytes included, becomes %XX in
// upper-case hex.
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '+' decodes to a blank, as in form-encoded queries.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Keys are decoded before they are compared, and the first match wins. A key without '=' yields
// "", as does a missing key. For "a=1&state=x%20y" and the key "state", the result is "x y".
std::string QueryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (PercentDecode(pair.substr(0, eq)) == key) {
      return eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

TLoopbackRedirect::~TLoopbackRedirect() {
  Close();
}

void TLoopbackRedirect::Close() {
  if (fListener >= 0) ::close(fListener);
  fListener = -1;
}

std::string TLoopbackRedirect::Listen(int port) {
  Close();
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListener < 0) return std::strerror(errno);
  const int on = 1;
  ::setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Only the loopback address is bound, so other machines cannot connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fListener, 4) != 0) {
    const std::string reason = std::strerror(errno);
    Close();
    return reason;
  }
  // With port 0 the system picks a free port, so the bound port is read back for RedirectUri.
  socklen_t size = sizeof address;
  ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &size);
  fPort = ntohs(address.sin_port);
  return "";
}

std::string TLoopbackRedirect::RedirectUri() const {
  return "http://127.0.0.1:" + std::to_string(fPort) + "/";
}

TLoopbackRedirect::TAnswer TLoopbackRedirect::Wait(const std::string& state, int timeoutMs,
                                                   const TCancelFlag* cancel) {
  using TKind = TAnswer::TKind;
  TAnswer answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (fListener >= 0) {
    if (cancel && cancel->Cancelled()) {
      answer.Kind = TKind::kCancelled;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      answer.Kind = TKind::kTimeout;
      break;
    }
    pollfd p{fListener, POLLIN, 0};
    const int ready = ::poll(&p, 1, kPollMs);
    // Poll time-outs and errors alike go back to the cancel and deadline checks.
    if (ready <= 0) continue;
    const int connection = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const std::string head = ReadRequestHead(connection);
    // "GET /?code=...&state=... HTTP/1.1"
    const std::size_t firstBlank = head.find(' ');
    const std::size_t secondBlank =
        firstBlank == std::string::npos ? std::string::npos : head.find(' ', firstBlank + 1);
    // Malformed or non-GET requests, and requests for other paths, get an error page and the wait
    // goes on, so a stray connection does not use up the one answer.
    if (head.compare(0, 4, "GET ") != 0 || secondBlank == std::string::npos) {
      Answer(connection, "400 Bad Request", "This is not a request Tavolin understands.");
      ::close(connection);
      continue;
    }
    const std::string target = head.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    const std::size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    if (path != "/") {
      Answer(connection, "404 Not Found", "Not found.");
      ::close(connection);
      continue;
    }
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    // The state check comes first: a missing or different state is refused before any error or
    // code in the same query is read.
    if (QueryValue(query, "state") != state) {
      answer.Kind = TKind::kWrongState;
      Answer(connection, "400 Bad Request",
             "This sign-in answer does not belong to the request Tavolin made. Nothing was "
             "signed in.");
    } else if (!QueryValue(query, "error").empty()) {
      answer.Kind = TKind::kDenied;
      answer.Error = QueryValue(query, "error_description");
      if (answer.Error.empty()) answer.Error = QueryValue(query, "error");
      Answer(connection, "200 OK",
             "Tavolin was not given access to Dropbox. You can close this page.");
    } else if (QueryValue(query, "code").empty()) {
      answer.Kind = TKind::kBadAnswer;
      Answer(connection, "400 Bad Request", "The sign-in answer holds no code.");
    } else {
      answer.Kind = TKind::kCode;
      answer.Code = QueryValue(query, "code");
      Answer(connection, "200 OK",
             "Tavolin is now connected to Dropbox. You can close this page and go back to "
             "Tavolin.");
    }
    ::close(connection);
    // Any request that reaches the query checks ends the wait, whatever its kind, and the listener
    // is closed, so no second answer is accepted.
    break;
  }
  Close();
  return answer;
}

}  // namespace tav::online
