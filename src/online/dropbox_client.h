#pragma once
// A Dropbox API v2 client of our own: sign-in by OAuth 2 with PKCE in the
// user's browser (no application secret is needed, none is kept), the
// folder listing with paging, upload (add or overwrite; large files in an
// upload session), download into a temporary file renamed over the target
// once complete, delete, and revoking the sign-in.
//
// The sign-in's tokens live in "dropbox.ini" in the settings folder, a file
// only its owner can read (mode 0600); they never appear in a message. An
// expired access token is refreshed once per request; when that fails the
// caller is told to have the user sign in again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "online/http_client.h"
#include "online/oauth_loopback.h"

namespace tav::online {

inline constexpr const char* kDropboxFileName = "dropbox.ini";

// Section "Settings" of dropbox.ini: the application key of the user's own
// registration with Dropbox, and the service's addresses (tests point them
// at a loopback server).
struct TDropboxSettings {
  std::string AppKey;
  std::string AuthorizeAddress = "https://www.dropbox.com/oauth2/authorize";
  std::string ApiAddress = "https://api.dropboxapi.com";
  std::string ContentAddress = "https://content.dropboxapi.com";
  int RedirectPort = 8888;
  // Files larger than this go up in an upload session, in chunks.
  std::int64_t SingleUploadLimit = 128 << 20;
  std::int64_t UploadChunkBytes = 8 << 20;
};

struct TDropboxTokens {
  std::string AccessToken;
  std::string RefreshToken;
  std::int64_t ExpiresAt = 0;  // Unix seconds; 0: unknown
  bool Empty() const { return AccessToken.empty() && RefreshToken.empty(); }
};

// dropbox.ini: the settings and, in section "TOKENS", the tokens. Every
// write leaves the file readable by its owner only. Throws EFileProblem
// when the file cannot be read or written.
class TDropboxFile {
 public:
  explicit TDropboxFile(std::filesystem::path file) : fFile(std::move(file)) {}
  const std::filesystem::path& Path() const { return fFile; }
  // Missing keys keep their defaults.
  TDropboxSettings LoadSettings() const;
  TDropboxTokens LoadTokens() const;
  void SaveTokens(const TDropboxTokens& tokens) const;
  void ClearTokens() const;

 private:
  std::filesystem::path fFile;
};

// A file or folder in Dropbox.
struct TCloudItem {
  std::string Name;
  std::string Path;  // as Dropbox shows it: "/Folder/Name.4MD"
  bool IsFolder = false;
  std::int64_t Size = 0;
  std::int64_t Created = 0;   // Unix seconds, 0: none (the date the file had when uploaded)
  std::int64_t Modified = 0;  // Unix seconds, 0: none (when Dropbox received it)
  // Created, else Modified.
  std::int64_t Date() const { return Created != 0 ? Created : Modified; }
};

enum class TDropboxError {
  kNone,
  kNoAppKey,      // no application key is set
  kNotSignedIn,   // no sign-in is stored
  kSignInNeeded,  // the sign-in expired or was withdrawn and could not be renewed
  kAccessDenied,  // the user refused access in the browser
  kCancelled,
  kService,    // Dropbox refused the request; Message holds its reason
  kNetwork,    // no answer, or not one that could be read
  kLocalFile,  // the file on this computer could not be read or written
};

struct TDropboxResult {
  TDropboxError Error = TDropboxError::kNone;
  std::string Message;  // a sentence fit to show; "" on success
  bool Ok() const { return Error == TDropboxError::kNone; }
};

// Bytes done and the total of a transfer; called on the transfer's thread.
using TTransferProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// What Dropbox's error answer says, as a sentence: a known reason in words
// and the service's own summary in brackets.
std::string DropboxErrorText(long status, const std::string& body);

// "2015-05-12T15:50:38Z" <-> Unix seconds (0 for text that is no date).
std::int64_t ParseDropboxTime(const std::string& text);
std::string FormatDropboxTime(std::int64_t seconds);

class TDropboxClient {
 public:
  TDropboxClient(HttpClient& http, TDropboxSettings settings, TDropboxFile file);

  const TDropboxSettings& Settings() const { return fSettings; }
  // Whether a sign-in is stored (it may still have expired).
  bool HasStoredSignIn();

  // The first half of the browser sign-in: listens for the redirect and
  // gives the address to open in the browser.
  struct TSignIn {
    TLoopbackRedirect Redirect;
    std::string Verifier;
    std::string State;
    std::string AuthorizeUrl;
  };
  TDropboxResult BeginSignIn(TSignIn& signIn);
  // The second half: waits for the browser's redirect, trades the code for
  // tokens and stores them.
  TDropboxResult FinishSignIn(TSignIn& signIn, int timeoutMs, const TCancelFlag* cancel);

  // Every file and folder under the folder ("" is the top), all pages.
  TDropboxResult ListFolder(const std::string& folder, std::vector<TCloudItem>& items,
                            const TCancelFlag* cancel = nullptr);
  // Uploads to cloudPath ("/Folder/Name.4MD"); with overwrite false an
  // existing file of that name is a conflict.
  TDropboxResult Upload(const std::filesystem::path& localFile, const std::string& cloudPath,
                        bool overwrite, const TTransferProgress& progress,
                        const TCancelFlag* cancel = nullptr);
  // Downloads into a temporary file in localFile's folder and renames it
  // over localFile only when complete; the file gets the item's date.
  TDropboxResult Download(const TCloudItem& item, const std::filesystem::path& localFile,
                          const TTransferProgress& progress, const TCancelFlag* cancel = nullptr);
  TDropboxResult Delete(const TCloudItem& item, const TCancelFlag* cancel = nullptr);
  // Withdraws the sign-in at Dropbox and forgets it here (here even when
  // Dropbox cannot be reached; the result then says so).
  TDropboxResult Forget();

 private:
  using TMakeRequest = std::function<THttpRequest()>;
  // Sends with the access token; a 401 refreshes the token once and sends
  // again.
  TDropboxResult Call(const TMakeRequest& make, const THttpLimits& limits,
                      const HttpClient::Sink& sink, const TCancelFlag* cancel,
                      THttpResult* answer = nullptr);
  TDropboxResult CallJson(const std::string& path, const std::string& body, std::string& reply,
                          const TCancelFlag* cancel);
  TDropboxResult Refresh(const TCancelFlag* cancel);
  TDropboxResult TokenRequest(const std::string& form, const TCancelFlag* cancel);
  TDropboxResult UploadSession(int fd, std::int64_t size, const std::string& commitArg,
                               const TTransferProgress& progress, const TCancelFlag* cancel);
  void LoadTokens();

  HttpClient& fHttp;
  TDropboxSettings fSettings;
  TDropboxFile fFile;
  std::mutex fMutex;  // the tokens
  bool fTokensLoaded = false;
  TDropboxTokens fTokens;
};

}  // namespace tav::online
