/*
 * Implements the Dropbox client declared in the header: sign-in by OAuth 2 with PKCE over a
 * loopback redirect, token storage in an INI file, and the folder listing, upload, download,
 * delete and revoke calls. Every call to the service goes through Call, which loads the cached
 * tokens under fMutex, refreshes an access token that is about to expire, adds the Authorization
 * header and retries once after a 401. TokenRequest is the single place that stores new tokens,
 * both for FinishSignIn and for Refresh. HTTP failures become TDropboxResult values through
 * FromHttp and DropboxErrorText, whose messages are shown to the user.
 */
#include "online/dropbox_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "shell/ini_file.h"

namespace tav::online {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Section names in dropbox.ini; the tokens section is erased and rewritten as a whole, while the
// settings section is only read.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kTokensSection = "TOKENS";

// Requests with a small answer, and transfers, which may take long but
// must not stand still.
constexpr THttpLimits kCallLimits{10000, 60000, 16 << 20, 0};
// The size limit is built from an int64 because 1 << 40 would overflow a plain int.
constexpr THttpLimits kTransferLimits{10000, 0, std::int64_t{1} << 40, 60000};
// Passed as KeepErrorBody on every request, so DropboxErrorText has part of a refusal's body to
// read.
constexpr std::size_t kKeptErrorBytes = 8192;

// A token is renewed this long before Dropbox says it ends.
constexpr std::int64_t kExpiryMarginSeconds = 60;

// Unix seconds in UTC, the same unit as TDropboxTokens::ExpiresAt and TCloudItem's dates.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TDropboxResult Failure(TDropboxError error, std::string message) {
  return TDropboxResult{error, std::move(message)};
}

// Tokens go only to https addresses (a loopback address may be plain http,
// as in tests).
bool IsSafeAddress(const std::string& address) {
  return address.rfind("https://", 0) == 0 || address.rfind("http://127.0.0.1:", 0) == 0 ||
         address.rfind("http://127.0.0.1/", 0) == 0;
}

// Maps the HTTP layer's outcome to this client's errors. Only kStatus carries a service reason;
// read and write errors come from the local file and keep the HTTP layer's message. Every other
// error counts as the network.
TDropboxResult FromHttp(const THttpResult& r, const char* what) {
  switch (r.Error) {
    case THttpError::kNone:
      return {};
    case THttpError::kCancelled:
      return Failure(TDropboxError::kCancelled, std::string("The ") + what + " was cancelled.");
    case THttpError::kStatus:
      return Failure(TDropboxError::kService, DropboxErrorText(r.Status, r.ErrorBody));
    case THttpError::kWrite:
    case THttpError::kRead:
      return Failure(TDropboxError::kLocalFile, r.Message);
    default:
      return Failure(TDropboxError::kNetwork, "Dropbox could not be reached. " + r.Message);
  }
}

// Turns an error summary into words for the user by substring search. Entries are tried in table
// order and the first match wins; a summary that matches none gets the generic sentence.
std::string Friendly(const std::string& summary) {
  struct Known {
    const char* part;
    const char* words;
  };
  static const Known known[] = {
      {"conflict", "A file of that name is in Dropbox already"},
      {"not_found", "The file or folder is not in Dropbox"},
      {"insufficient_space", "The Dropbox account has no room for this file"},
      {"too_many", "Dropbox is busy; try again in a moment"},
      {"disallowed_name", "Dropbox does not accept this name"},
      {"malformed_path", "Dropbox does not accept this name"},
      {"no_write_permission", "This Dropbox account may not write there"},
      {"expired_access_token", "The Dropbox sign-in has expired"},
      {"invalid_access_token", "The Dropbox sign-in is no longer valid"},
      {"missing_scope", "The application key lacks a permission this needs"},
      {"invalid_grant", "The Dropbox sign-in is no longer valid"},
  };
  for (const Known& k : known)
    if (summary.find(k.part) != std::string::npos) return k.words;
  return "Dropbox refused the request";
}

// Reads errno, so it must be called right after the failing system call, before any other call can
// change errno.
std::string FileReason(const std::string& what, const fs::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno) + ".";
}

// The Dropbox-API-Arg header must be ASCII: other characters are escaped.
std::string ApiArg(const json& arg) {
  return arg.dump(-1, ' ', true);
}

// Reads with pread until size bytes arrive, retrying on EINTR. End of file stops early and still
// returns true with got below size; only a read error returns false.
bool ReadAt(int fd, char* buffer, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset) + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// A body source over [offset, offset + size) of a file, reporting progress
// as it hands out bytes.
std::function<std::size_t(char*, std::size_t)> FileRange(int fd, std::int64_t offset,
                                                         std::int64_t size,
                                                         const TTransferProgress& progress,
                                                         std::int64_t doneBefore,
                                                         std::int64_t total) {
  // The position lives in a shared_ptr so every copy of the returned lambda advances one counter.
  // Each call to FileRange starts a fresh counter at zero, which lets a resent request read its
  // range again from the start.
  auto at = std::make_shared<std::int64_t>(0);
  return [=](char* buffer, std::size_t room) -> std::size_t {
    const std::int64_t left = size - *at;
    if (left <= 0) return 0;
    // Never asks for more than the HTTP layer's room or what is left of the range.
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, room));
    std::size_t got = 0;
    // A file that shrank while it was sent cannot give what was announced.
    if (!ReadAt(fd, buffer, want, offset + *at, got) || got == 0) {
      return THttpRequest::kBodySourceFailed;
    }
    *at += static_cast<std::int64_t>(got);
    // Progress counts bytes handed out so far, offset by what earlier chunks of the same transfer
    // have already sent.
    if (progress) progress(doneBefore + *at, total);
    return got;
  };
}

// Missing fields keep TCloudItem's defaults: a folder has no "size" and stays at 0, and path_lower
// stands in when path_display is absent.
TCloudItem ItemFromJson(const json& entry) {
  TCloudItem item;
  item.Name = entry.value("name", "");
  item.Path = entry.value("path_display", entry.value("path_lower", ""));
  item.IsFolder = entry.value(".tag", "") == "folder";
  if (entry.contains("size") && entry["size"].is_number_integer()) {
    item.Size = entry["size"].get<std::int64_t>();
  }
  item.Created = ParseDropboxTime(entry.value("client_modified", ""));
  item.Modified = ParseDropboxTime(entry.value("server_modified", ""));
  return item;
}

// Syncs the folder itself so a rename inside it survives a crash. An empty path means the current
// folder, and a folder that cannot be opened is skipped silently.
void FsyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// Reads three reply shapes in turn: the API's "error_summary", the OAuth form "error" plus
// "error_description" joined as "error: description", and a bare "error" string. A body that is
// not JSON leaves the summary empty.
std::string DropboxErrorText(long status, const std::string& body) {
  std::string summary;
  try {
    const json reply = json::parse(body);
    if (reply.is_object() && reply.contains("error_summary") && reply["error_summary"].is_string())
      summary = reply["error_summary"].get<std::string>();
    else if (reply.is_object() && reply.contains("error_description") &&
             reply["error_description"].is_string())
      summary = reply.value("error", "") + ": " + reply["error_description"].get<std::string>();
    else if (reply.is_object() && reply.contains("error") && reply["error"].is_string())
      summary = reply["error"].get<std::string>();
  } catch (const json::exception&) {
  }
  // "path/conflict/file/.." and "path/not_found/" end in Dropbox's padding.
  while (!summary.empty() && (summary.back() == '.' || summary.back() == '/')) summary.pop_back();
  if (!summary.empty()) return Friendly(summary) + " (" + summary + ").";
  // With no summary, only the first line of the body is shown, and it is dropped when longer than
  // 200 characters or when it holds '<', as an HTML page does.
  std::string text = body.substr(0, body.find('\n'));
  if (text.size() > 200 || text.find('<') != std::string::npos) text.clear();
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return "Dropbox answered " + HttpStatusText(status) + (text.empty() ? "" : ": " + text) + ".";
}

std::int64_t ParseDropboxTime(const std::string& text) {
  std::tm tm{};
  // Accepts only the UTC form with 'Z' at index 19, as in "2015-05-12T15:50:38Z". Any other text,
  // or fewer than six numbers read, gives 0.
  if (text.size() < 20 || text[19] != 'Z') return 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
    return 0;
  // struct tm counts years from 1900 and months from 0, so "2015-05" becomes tm_year 115 and
  // tm_mon 4; timegm then reads the fields as UTC.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&tm));
}

std::string FormatDropboxTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  // The output "2015-05-12T15:50:38Z" takes 20 characters plus the NUL, well within the 32-byte
  // buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Only these five keys are read from the file; SingleUploadLimit and UploadChunkBytes always keep
// their defaults.
TDropboxSettings TDropboxFile::LoadSettings() const {
  const TIniFile ini = TIniFile::Load(fFile);
  TDropboxSettings s;
  s.AppKey = ini.ReadString(kSettingsSection, "AppKey", s.AppKey);
  s.AuthorizeAddress = ini.ReadString(kSettingsSection, "AuthorizeAddress", s.AuthorizeAddress);
  s.ApiAddress = ini.ReadString(kSettingsSection, "ApiAddress", s.ApiAddress);
  s.ContentAddress = ini.ReadString(kSettingsSection, "ContentAddress", s.ContentAddress);
  s.RedirectPort =
      static_cast<int>(ini.ReadInteger(kSettingsSection, "RedirectPort", s.RedirectPort));
  return s;
}

// Missing keys give empty tokens and an ExpiresAt of 0, which Call treats as an expiry that is not
// known.
TDropboxTokens TDropboxFile::LoadTokens() const {
  const TIniFile ini = TIniFile::Load(fFile);
  TDropboxTokens t;
  t.AccessToken = ini.ReadString(kTokensSection, "AccessToken");
  t.RefreshToken = ini.ReadString(kTokensSection, "RefreshToken");
  t.ExpiresAt = ini.ReadInteger(kTokensSection, "ExpiresAt", 0);
  return t;
}

// Loads the whole file so the Settings section survives the save. The section is erased first so
// no keys from an older sign-in remain.
void TDropboxFile::SaveTokens(const TDropboxTokens& tokens) const {
  TIniFile ini = TIniFile::Load(fFile);
  ini.EraseSection(kTokensSection);
  ini.WriteString(kTokensSection, "AccessToken", tokens.AccessToken);
  ini.WriteString(kTokensSection, "RefreshToken", tokens.RefreshToken);
  ini.WriteInteger(kTokensSection, "ExpiresAt", tokens.ExpiresAt);
  // The INI codec writes a new file of mode 0600 and renames it into place.
  ini.Save(fFile);
}

void TDropboxFile::ClearTokens() const {
  TIniFile ini = TIniFile::Load(fFile);
  ini.EraseSection(kTokensSection);
  ini.Save(fFile);
}

TDropboxClient::TDropboxClient(HttpClient& http, TDropboxSettings settings, TDropboxFile file)
    : fHttp(http), fSettings(std::move(settings)), fFile(std::move(file)) {}

// Caches the tokens after the first successful read; the caller must hold fMutex. When the read
// throws, fTokensLoaded stays false and the next call tries the file again.
void TDropboxClient::LoadTokens() {
  if (fTokensLoaded) return;
  fTokens = fFile.LoadTokens();
  fTokensLoaded = true;
}

// A file that cannot be read counts as no stored sign-in here, rather than as an error.
bool TDropboxClient::HasStoredSignIn() {
  std::lock_guard<std::mutex> lock(fMutex);
  try {
    LoadTokens();
  } catch (const EFileProblem&) {
    return false;
  }
  return !fTokens.Empty();
}

TDropboxResult TDropboxClient::BeginSignIn(TSignIn& signIn) {
  if (fSettings.AppKey.empty()) {
    return Failure(TDropboxError::kNoAppKey,
                   "No Dropbox application key is set. Register the program with Dropbox and "
                   "put its key after \"AppKey=\" in the section [Settings] of " +
                       fFile.Path().string() + ".");
  }
  // All three addresses are checked before a port is opened, so a bad setting fails without
  // leaving a listener behind.
  for (const std::string* address :
       {&fSettings.AuthorizeAddress, &fSettings.ApiAddress, &fSettings.ContentAddress}) {
    if (!IsSafeAddress(*address)) {
      return Failure(TDropboxError::kNetwork,
                     "The Dropbox address " + *address + " is not an https address.");
    }
  }
  const std::string why = signIn.Redirect.Listen(fSettings.RedirectPort);
  if (!why.empty()) {
    return Failure(TDropboxError::kNetwork, "The sign-in cannot receive Dropbox's answer on port " +
                                                std::to_string(fSettings.RedirectPort) + ": " +
                                                why + ".");
  }
  // The verifier stays in signIn for FinishSignIn's code exchange; only its S256 challenge goes
  // into the browser address. The state is checked against the redirect's answer.
  signIn.Verifier = RandomUrlSafeText(64);
  signIn.State = RandomUrlSafeText(32);
  // token_access_type=offline asks Dropbox for a refresh token alongside the short-lived access
  // token.
  signIn.AuthorizeUrl =
      fSettings.AuthorizeAddress + "?client_id=" + PercentEncode(fSettings.AppKey) +
      "&response_type=code&token_access_type=offline" +
      "&code_challenge=" + PkceChallenge(signIn.Verifier) +
      "&code_challenge_method=S256&redirect_uri=" + PercentEncode(signIn.Redirect.RedirectUri()) +
      "&state=" + PercentEncode(signIn.State);
  return {};
}

TDropboxResult TDropboxClient::FinishSignIn(TSignIn& signIn, int timeoutMs,
                                            const TCancelFlag* cancel) {
  using TKind = TLoopbackRedirect::TAnswer::TKind;
  // The token exchange must send the same redirect_uri the authorize address named.
  const std::string redirectUri = signIn.Redirect.RedirectUri();
  const TLoopbackRedirect::TAnswer answer = signIn.Redirect.Wait(signIn.State, timeoutMs, cancel);
  // A timeout is reported as kCancelled, and a redirect whose state does not match as
  // kAccessDenied.
  switch (answer.Kind) {
    case TKind::kCode:
      break;
    case TKind::kDenied:
      return Failure(TDropboxError::kAccessDenied, "Dropbox access denied");
    case TKind::kCancelled:
      return Failure(TDropboxError::kCancelled, "The sign-in was cancelled.");
    case TKind::kTimeout:
      return Failure(TDropboxError::kCancelled, "The sign-in took too long and was given up.");
    case TKind::kWrongState:
      return Failure(TDropboxError::kAccessDenied,
                     "The answer to the sign-in did not belong to this request and was refused.");
    case TKind::kBadAnswer:
      return Failure(TDropboxError::kNetwork, "Dropbox's answer to the sign-in held no code.");
  }
  const TDropboxResult r =
      TokenRequest("grant_type=authorization_code&code=" + PercentEncode(answer.Code) +
                       "&client_id=" + PercentEncode(fSettings.AppKey) +
                       "&redirect_uri=" + PercentEncode(redirectUri) +
                       "&code_verifier=" + PercentEncode(signIn.Verifier),
                   cancel);
  // A refused code is a refused sign-in.
  if (r.Error == TDropboxError::kSignInNeeded)
    return Failure(TDropboxError::kAccessDenied, r.Message);
  return r;
}

// Posts a form to the token endpoint and stores the answer. A 400 or 401 there means the code or
// refresh token was refused, which is kSignInNeeded rather than a service error.
TDropboxResult TDropboxClient::TokenRequest(const std::string& form, const TCancelFlag* cancel) {
  THttpRequest request;
  request.Method = "POST";
  request.Url = AddressWithPath(fSettings.ApiAddress, "/oauth2/token");
  request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.Body = form;
  request.KeepErrorBody = kKeptErrorBytes;
  std::string reply;
  const THttpResult http = SendToString(fHttp, request, kCallLimits, reply, cancel);
  if (http.Error == THttpError::kStatus && (http.Status == 400 || http.Status == 401)) {
    return Failure(TDropboxError::kSignInNeeded, DropboxErrorText(http.Status, http.ErrorBody));
  }
  if (!http.Ok()) return FromHttp(http, "sign-in");
  TDropboxTokens tokens;
  try {
    const json answer = json::parse(reply);
    tokens.AccessToken = answer.at("access_token").get<std::string>();
    tokens.RefreshToken = answer.value("refresh_token", "");
    // Without an integer expires_in, ExpiresAt stays 0 and the token is renewed only after a 401.
    if (answer.contains("expires_in") && answer["expires_in"].is_number_integer()) {
      tokens.ExpiresAt = Now() + answer["expires_in"].get<std::int64_t>();
    }
  } catch (const json::exception&) {
    return Failure(TDropboxError::kNetwork, "Dropbox's answer to the sign-in could not be read.");
  }
  // The lock is taken only after the network exchange, so other threads are not blocked during the
  // request.
  std::lock_guard<std::mutex> lock(fMutex);
  // A refresh answer names no new refresh token: the old one stays valid.
  if (tokens.RefreshToken.empty()) tokens.RefreshToken = fTokens.RefreshToken;
  fTokens = tokens;
  fTokensLoaded = true;
  try {
    fFile.SaveTokens(fTokens);
  } catch (const EFileProblem& e) {
    return Failure(TDropboxError::kLocalFile, e.what());
  }
  return {};
}

// The refresh token is copied under the lock so the request itself runs unlocked.
TDropboxResult TDropboxClient::Refresh(const TCancelFlag* cancel) {
  std::string refreshToken;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    refreshToken = fTokens.RefreshToken;
  }
  if (refreshToken.empty()) {
    return Failure(TDropboxError::kSignInNeeded, "The Dropbox sign-in has expired.");
  }
  return TokenRequest("grant_type=refresh_token&refresh_token=" + PercentEncode(refreshToken) +
                          "&client_id=" + PercentEncode(fSettings.AppKey),
                      cancel);
}

// Checks the stored tokens, refreshes an access token that has expired or is about to, then sends.
// A 401 on the first attempt triggers one Refresh and a resend; a second 401 gives kSignInNeeded.
TDropboxResult TDropboxClient::Call(const TMakeRequest& make, const THttpLimits& limits,
                                    const HttpClient::Sink& sink, const TCancelFlag* cancel,
                                    THttpResult* answer) {
  bool expired = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    try {
      LoadTokens();
    } catch (const EFileProblem& e) {
      return Failure(TDropboxError::kLocalFile, e.what());
    }
    if (fTokens.Empty()) {
      return Failure(TDropboxError::kNotSignedIn, "This program is not signed in to Dropbox.");
    }
    // With ExpiresAt 1000 and the 60-second margin, the refresh already happens at Now() = 940. An
    // ExpiresAt of 0 never triggers it.
    expired = fTokens.AccessToken.empty() ||
              (fTokens.ExpiresAt != 0 && Now() >= fTokens.ExpiresAt - kExpiryMarginSeconds);
  }
  if (expired) {
    if (TDropboxResult r = Refresh(cancel); !r.Ok()) return r;
  }
  for (int attempt = 0;; ++attempt) {
    // The request is built anew on each attempt, so a body source such as FileRange starts again
    // from its first byte.
    THttpRequest request = make();
    if (!IsSafeAddress(request.Url)) {
      return Failure(TDropboxError::kNetwork,
                     "The Dropbox address " + request.Url + " is not an https address.");
    }
    {
      std::lock_guard<std::mutex> lock(fMutex);
      // Read under the lock because a Refresh on another thread may replace the token.
      request.Headers.emplace_back("Authorization", "Bearer " + fTokens.AccessToken);
    }
    request.KeepErrorBody = kKeptErrorBytes;
    const THttpResult http = fHttp.Send(request, limits, sink, cancel);
    // When the caller asks for it, the raw HTTP result of the last attempt is passed back.
    if (answer) *answer = http;
    if (http.Error == THttpError::kStatus && http.Status == 401) {
      if (attempt > 0) {
        return Failure(TDropboxError::kSignInNeeded, DropboxErrorText(401, http.ErrorBody));
      }
      if (TDropboxResult r = Refresh(cancel); !r.Ok()) return r;
      continue;
    }
    return FromHttp(http, "request to Dropbox");
  }
}

// A POST to the API address whose whole reply is collected into reply. On failure reply is
// emptied, so the caller never parses a partial answer.
TDropboxResult TDropboxClient::CallJson(const std::string& path, const std::string& body,
                                        std::string& reply, const TCancelFlag* cancel) {
  reply.clear();
  const std::string url = AddressWithPath(fSettings.ApiAddress, path);
  TDropboxResult r = Call(
      [&] {
        THttpRequest request;
        request.Method = "POST";
        request.Url = url;
        // An empty body sends no Content-Type and no body, as the revoke call needs.
        if (!body.empty()) {
          request.Headers = {{"Content-Type", "application/json"}};
          request.Body = body;
        }
        return request;
      },
      kCallLimits,
      [&reply](std::string_view data) {
        reply.append(data);
        return true;
      },
      cancel);
  if (!r.Ok()) reply.clear();
  return r;
}

TDropboxResult TDropboxClient::ListFolder(const std::string& folder, std::vector<TCloudItem>& items,
                                          const TCancelFlag* cancel) {
  items.clear();
  std::string reply;
  // Dropbox names the top folder "", so "/" is mapped to it.
  TDropboxResult r = CallJson(
      "/2/files/list_folder",
      json{{"path", folder == "/" ? "" : folder}, {"recursive", true}, {"include_deleted", false}}
          .dump(),
      reply, cancel);
  while (r.Ok()) {
    std::string cursor;
    bool more = false;
    try {
      const json page = json::parse(reply);
      for (const json& entry : page.at("entries")) {
        const std::string tag = entry.value(".tag", "");
        // Entries of any tag other than file or folder, such as deleted ones, are skipped.
        if (tag == "file" || tag == "folder") items.push_back(ItemFromJson(entry));
      }
      more = page.value("has_more", false);
      cursor = page.value("cursor", "");
    } catch (const json::exception&) {
      return Failure(TDropboxError::kNetwork, "Dropbox's list of files could not be read.");
    }
    if (!more) break;
    // has_more without a cursor gives no way to reach the next page, so it is reported as an
    // unreadable answer.
    if (cursor.empty()) {
      return Failure(TDropboxError::kNetwork, "Dropbox's list of files could not be read.");
    }
    // Each further page replaces reply and is parsed at the top of the loop. When one of these
    // calls fails, items is cleared below.
    r = CallJson("/2/files/list_folder/continue", json{{"cursor", cursor}}.dump(), reply, cancel);
  }
  if (!r.Ok()) items.clear();
  return r;
}

// Opens and checks the file once and shares its descriptor with both upload paths. The descriptor
// is closed after either path returns.
TDropboxResult TDropboxClient::Upload(const fs::path& localFile, const std::string& cloudPath,
                                      bool overwrite, const TTransferProgress& progress,
                                      const TCancelFlag* cancel) {
  const int fd = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(TDropboxError::kLocalFile, FileReason("Cannot read", localFile));
  struct stat st {};
  // Only regular files are sent, because st_size is announced as the body size.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure(TDropboxError::kLocalFile, FileReason("Cannot read", localFile));
  }
  const std::int64_t size = st.st_size;
  // With autorename false, mode "add" turns an existing name into a conflict error instead of a
  // renamed copy. client_modified carries the file's mtime, which becomes the item's Created date.
  const json commit = {{"path", cloudPath},
                       {"mode", overwrite ? "overwrite" : "add"},
                       {"autorename", false},
                       {"mute", true},
                       {"client_modified", FormatDropboxTime(st.st_mtime)}};
  TDropboxResult r;
  // Sizes above SingleUploadLimit (128 MiB by default) go through an upload session; smaller ones
  // go in a single request.
  if (size > fSettings.SingleUploadLimit) {
    r = UploadSession(fd, size, ApiArg(commit), progress, cancel);
  } else {
    const std::string url = AddressWithPath(fSettings.ContentAddress, "/2/files/upload");
    r = Call(
        [&] {
          THttpRequest request;
          request.Method = "POST";
          request.Url = url;
          request.Headers = {{"Content-Type", "application/octet-stream"},
                             {"Dropbox-API-Arg", ApiArg(commit)}};
          request.BodySource = FileRange(fd, 0, size, progress, 0, size);
          request.BodySize = size;
          return request;
        },
        kTransferLimits, [](std::string_view) { return true; }, cancel);
  }
  ::close(fd);
  // Replaces the generic cancel message from FromHttp with one that names the upload.
  if (r.Error == TDropboxError::kCancelled) r.Message = "The upload was cancelled.";
  return r;
}

// Sends a large file in chunks: the start call carries the first chunk, append_v2 the middle ones
// and finish the rest together with the commit. With a 20 MiB file and 8 MiB chunks: start sends 0
// to 8, append sends 8 to 16, finish sends 16 to 20.
TDropboxResult TDropboxClient::UploadSession(int fd, std::int64_t size,
                                             const std::string& commitArg,
                                             const TTransferProgress& progress,
                                             const TCancelFlag* cancel) {
  std::string reply;
  // Each call clears reply first, so after start it holds only that call's answer, from which the
  // session_id is read.
  auto send = [&](const char* path, const json& arg, std::int64_t offset, std::int64_t length) {
    const std::string url = AddressWithPath(fSettings.ContentAddress, path);
    reply.clear();
    return Call(
        [&] {
          THttpRequest request;
          request.Method = "POST";
          request.Url = url;
          request.Headers = {{"Content-Type", "application/octet-stream"},
                             {"Dropbox-API-Arg", ApiArg(arg)}};
          request.BodySource = FileRange(fd, offset, length, progress, offset, size);
          request.BodySize = length;
          return request;
        },
        kTransferLimits,
        [&reply](std::string_view data) {
          reply.append(data);
          return true;
        },
        cancel);
  };
  // A setting below 1 is raised to 1 so the loop always advances.
  const std::int64_t chunk = std::max<std::int64_t>(1, fSettings.UploadChunkBytes);
  std::int64_t offset = std::min(chunk, size);
  if (TDropboxResult r = send("/2/files/upload_session/start", json{{"close", false}}, 0, offset);
      !r.Ok())
    return r;
  std::string sessionId;
  try {
    sessionId = json::parse(reply).at("session_id").get<std::string>();
  } catch (const json::exception&) {
    return Failure(TDropboxError::kNetwork, "Dropbox's answer to the upload could not be read.");
  }
  // Appends only while more than one chunk remains. At exactly 16 MiB with 8 MiB chunks nothing is
  // appended, and finish sends the second chunk.
  for (; size - offset > chunk; offset += chunk) {
    const json arg = {{"cursor", {{"session_id", sessionId}, {"offset", offset}}},
                      {"close", false}};
    if (TDropboxResult r = send("/2/files/upload_session/append_v2", arg, offset, chunk); !r.Ok())
      return r;
  }
  const json arg = {{"cursor", {{"session_id", sessionId}, {"offset", offset}}},
                    {"commit", json::parse(commitArg)}};
  // Finish always sends everything left, from offset to size.
  return send("/2/files/upload_session/finish", arg, offset, size - offset);
}

// Writes into a temporary file in the target's folder, then renames it over localFile. A failed or
// cancelled download never leaves a partial target behind.
TDropboxResult TDropboxClient::Download(const TCloudItem& item, const fs::path& localFile,
                                        const TTransferProgress& progress,
                                        const TCancelFlag* cancel) {
  const fs::path folder = localFile.parent_path();
  // mkostemp replaces the XXXXXX in place, which is why temp is a mutable string; temp then holds
  // the real name for the later rename or unlink.
  std::string temp = (folder / ".tavolin-download-XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failure(TDropboxError::kLocalFile, FileReason("Cannot write in", folder));
  const std::string url = AddressWithPath(fSettings.ContentAddress, "/2/files/download");
  const std::string arg = ApiArg(json{{"path", item.Path}});
  const HttpClient::Sink toFile = FileSink(fd);
  std::int64_t done = 0;
  TDropboxResult r = Call(
      [&] {
        THttpRequest request;
        request.Method = "POST";
        request.Url = url;
        request.Headers = {{"Dropbox-API-Arg", arg}};
        return request;
      },
      kTransferLimits,
      [&](std::string_view data) {
        if (!toFile(data)) return false;
        done += static_cast<std::int64_t>(data.size());
        // The total is never below done, even when item.Size is 0 or smaller than the bytes that
        // arrive.
        if (progress) progress(done, std::max(done, item.Size));
        return true;
      },
      cancel);
  if (r.Ok()) {
    // The file carries the item's date, not the time of the download.
    const timespec times[2] = {{static_cast<time_t>(item.Date()), 0},
                               {static_cast<time_t>(item.Date()), 0}};
    // Both the access time and the modification time get the item's date; a date of 0 leaves the
    // times as the download set them.
    if (item.Date() != 0) ::futimens(fd, times);
    // The data must reach the disk before the rename makes it the target.
    if (::fsync(fd) != 0)
      r = Failure(TDropboxError::kLocalFile, FileReason("Cannot write", localFile));
  }
  // A failing close also fails the download, but an earlier error keeps its own message.
  if (::close(fd) != 0 && r.Ok()) {
    r = Failure(TDropboxError::kLocalFile, FileReason("Cannot write", localFile));
  }
  if (r.Ok() && ::rename(temp.c_str(), localFile.c_str()) != 0) {
    r = Failure(TDropboxError::kLocalFile, FileReason("Cannot write", localFile));
  }
  // Every failure after mkostemp removes the temporary file.
  if (!r.Ok()) {
    ::unlink(temp.c_str());
    if (r.Error == TDropboxError::kCancelled) r.Message = "The download was cancelled.";
    return r;
  }
  // Only after a successful rename, so the new folder entry is on disk.
  FsyncFolder(folder);
  return r;
}

TDropboxResult TDropboxClient::Delete(const TCloudItem& item, const TCancelFlag* cancel) {
  std::string reply;
  return CallJson("/2/files/delete_v2", json{{"path", item.Path}}.dump(), reply, cancel);
}

// Revokes the token at Dropbox when a sign-in is stored, then forgets it here whatever the revoke
// gave. A network failure of the revoke is still returned once the local tokens are cleared.
TDropboxResult TDropboxClient::Forget() {
  TDropboxResult r;
  bool signedIn = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    try {
      // A file that cannot be read leaves the cached tokens as they were, so a stored sign-in is
      // still revoked when one is cached.
      LoadTokens();
    } catch (const EFileProblem&) {
    }
    signedIn = !fTokens.Empty();
  }
  if (signedIn) {
    std::string reply;
    r = CallJson("/2/auth/token/revoke", "", reply, nullptr);
    // A sign-in that Dropbox no longer knows is withdrawn already.
    if (r.Error == TDropboxError::kSignInNeeded || r.Error == TDropboxError::kNotSignedIn) r = {};
  }
  // The cache stays marked as loaded but empty, so no later call reads the old tokens back from
  // the file.
  std::lock_guard<std::mutex> lock(fMutex);
  fTokens = {};
  fTokensLoaded = true;
  try {
    fFile.ClearTokens();
  } catch (const EFileProblem& e) {
    return Failure(TDropboxError::kLocalFile, e.what());
  }
  return r;
}

}  // namespace tav::online
