/*
 * Tests the Dropbox client layer against FakeDropbox: the PKCE and URL text helpers, sign-in
 * through a loopback redirect listener, listing, upload, download, delete, forget, token renewal,
 * and how error answers are worded. Rig ties a settings file in a temporary folder to a
 * TDropboxClient that uses a real curl client and the fake's settings. Its SignIn runs
 * BeginSignIn, lets ScriptedBrowser follow the authorize URL, then calls FinishSignIn with a 10000
 * wait and no cancel flag. Many checks count the fake's calls to show how many requests a step
 * made.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "fake_dropbox.h"
#include "online/dropbox_client.h"
#include "online/oauth_loopback.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::TempDir;
using tav::test::WriteFile;

// The loopback sockets listening on a port, as the kernel lists them:
// "0100007F" is 127.0.0.1.
std::set<std::string> ListeningAddresses(int port) {
  // Reads the kernel's IPv4 TCP socket table and keeps listening sockets (state 0A) whose local
  // port matches.
  std::set<std::string> found;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char hexPort[8];
  // The port as four upper-case hex digits, e.g. 8080 gives "1F90", the text after the colon in
  // the local address column.
  std::snprintf(hexPort, sizeof hexPort, "%04X", port);
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state;
    in >> slot >> local >> remote >> state;
    // The size check guards substr(9): eight address digits, a colon, then the port. The header
    // line's state column is "st", so it is skipped.
    if (state == "0A" && local.size() > 9 && local.substr(9) == hexPort) {
      found.insert(local.substr(0, 8));
    }
  }
  return found;
}

int FileMode(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Permission bits only; if stat fails, st stays zeroed and this gives 0.
  return st.st_mode & 0777;
}

struct Rig {
  // file is declared before client, so it is built first and the client gets a constructed file.
  Rig() : file(dir / kDropboxFileName), client(http, dropbox.Settings(), file) {}
  // Signs in through the scripted browser.
  TDropboxResult SignIn(ScriptedBrowser& browser) {
    TDropboxClient::TSignIn signIn;
    TDropboxResult r = client.BeginSignIn(signIn);
    if (!r.Ok()) return r;
    browser.Open(signIn.AuthorizeUrl);
    return client.FinishSignIn(signIn, 10000, nullptr);
  }
  void SignIn() {
    ScriptedBrowser browser(dropbox);
    const TDropboxResult r = SignIn(browser);
    ASSERT_TRUE(r.Ok()) << r.Message;
  }
  TempDir dir;
  FakeDropbox dropbox;
  TCurlHttpClient http{"tavolin-test"};
  TDropboxFile file;
  TDropboxClient client;
};

TEST(Pkce, TheChallengeAndTheRandomTextsFollowTheStandard) {
  // RFC 7636, appendix B.
  EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // No padding: "f" gives "Zg", not "Zg==". The \xfb\xff case shows '-' and '_' used in place of
  // '+' and '/'.
  EXPECT_EQ(Base64Url("f"), "Zg");
  EXPECT_EQ(Base64Url("foo"), "Zm9v");
  EXPECT_EQ(Base64Url("\xfb\xff"), "-_8");
  const std::string a = RandomUrlSafeText(64);
  const std::string b = RandomUrlSafeText(64);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // The random text must use only these unreserved characters.
  EXPECT_EQ(
      a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
      std::string::npos);
  // Space, '/' and each UTF-8 byte of ü are percent-encoded.
  EXPECT_EQ(PercentEncode("a b/ü"), "a%20b%2F%C3%BC");
  // QueryValue decodes %2F and turns '+' into a space; a missing key gives "".
  EXPECT_EQ(QueryValue("code=a%2Fb&state=x+y", "code"), "a/b");
  EXPECT_EQ(QueryValue("code=a%2Fb&state=x+y", "state"), "x y");
  EXPECT_EQ(QueryValue("code=a", "state"), "");
}

TEST(DropboxSignIn, TheBrowsersRedirectOnTheLoopbackAddressGivesTokensKeptPrivately) {
  Rig rig;
  // An older file with its settings and loose rights.
  WriteFile(rig.file.Path(), "[Settings]\nAppKey=mine\n");
  ::chmod(rig.file.Path().c_str(), 0644);
  ScriptedBrowser browser(rig.dropbox);
  TDropboxClient::TSignIn signIn;
  ASSERT_TRUE(rig.client.BeginSignIn(signIn).Ok());
  const int port = signIn.Redirect.Port();
  // The listener is bound to the loopback address alone, not to every interface.
  EXPECT_EQ(ListeningAddresses(port), (std::set<std::string>{"0100007F"}));
  EXPECT_EQ(signIn.Redirect.RedirectUri(), "http://127.0.0.1:" + std::to_string(port) + "/");
  browser.Open(signIn.AuthorizeUrl);
  const TDropboxResult r = rig.client.FinishSignIn(signIn, 10000, nullptr);
  ASSERT_TRUE(r.Ok()) << r.Message;
  // The page the browser got after the redirect begins with status 200.
  EXPECT_EQ(browser.Page().rfind("200 ", 0), 0u);
  // One redirect, then the listener is gone.
  EXPECT_TRUE(ListeningAddresses(port).empty());

  const TDropboxTokens tokens = rig.file.LoadTokens();
  EXPECT_EQ(tokens.AccessToken, rig.dropbox.AccessToken());
  EXPECT_EQ(tokens.RefreshToken, "refresh-2");
  EXPECT_GT(tokens.ExpiresAt, 0);
  EXPECT_EQ(FileMode(rig.file.Path()), 0600);
  EXPECT_NE(ReadFile(rig.file.Path()).find("AppKey=mine"), std::string::npos);
  EXPECT_TRUE(rig.client.HasStoredSignIn());
}

TEST(DropboxSignIn, AForgedOrRefusedAnswerSignsNothingIn) {
  const struct {
    const char* what;
    std::string forgedState;
    bool deny;
    TDropboxError error;
    const char* message;
    const char* page;
  } cases[] = {
      {"wrong state", "forged", false, TDropboxError::kAccessDenied,
       "The answer to the sign-in did not belong to this request and was refused.", "400 "},
      {"access refused", "", true, TDropboxError::kAccessDenied, "Dropbox access denied", "200 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    ScriptedBrowser browser(rig.dropbox);
    // A non-empty forgedState makes the browser send a state that does not match; deny makes it
    // refuse access. The wrong state gets a 400 page, the refusal a 200 page.
    browser.forgedState = c.forgedState;
    browser.deny = c.deny;
    const TDropboxResult r = rig.SignIn(browser);
    EXPECT_EQ(r.Error, c.error);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(browser.Page().rfind(c.page, 0), 0u);
    // No code was traded for tokens in either case.
    EXPECT_EQ(rig.dropbox.CountOf("/oauth2/token"), 0);
    EXPECT_FALSE(rig.client.HasStoredSignIn());
  }
  // No key, no sign-in; and the wait can be cancelled.
  Rig rig;
  TDropboxSettings noKey = rig.dropbox.Settings();
  noKey.AppKey.clear();
  TDropboxClient keyless(rig.http, noKey, rig.file);
  TDropboxClient::TSignIn signIn;
  // Without an app key, BeginSignIn fails with kNoAppKey.
  EXPECT_EQ(keyless.BeginSignIn(signIn).Error, TDropboxError::kNoAppKey);
  ASSERT_TRUE(rig.client.BeginSignIn(signIn).Ok());
  TCancelFlag cancel;
  // Cancelled before FinishSignIn, so it returns kCancelled instead of waiting out the 10000.
  cancel.Cancel();
  EXPECT_EQ(rig.client.FinishSignIn(signIn, 10000, &cancel).Error, TDropboxError::kCancelled);
}

TEST(DropboxFiles, TheListingFollowsEveryPage) {
  Rig rig;
  rig.SignIn();
  rig.dropbox.AddFolder("/Repertoire");
  rig.dropbox.AddFile("/Repertoire/White.4MD", "white", "2020-01-02T03:04:05Z");
  rig.dropbox.AddFile("/Black.4MD", "black!");
  rig.dropbox.AddFile("/notes.txt", "n");
  rig.dropbox.AddFile("/Old.4md", "old");
  // Five entries two at a time make three pages: one list_folder call and two continue calls.
  rig.dropbox.SetPageSize(2);
  std::vector<TCloudItem> items;
  const TDropboxResult r = rig.client.ListFolder("", items);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(rig.dropbox.CountOf("/2/files/list_folder"), 1);
  EXPECT_EQ(rig.dropbox.CountOf("/2/files/list_folder/continue"), 2);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].IsFolder);
  EXPECT_EQ(items[0].Path, "/Repertoire");
  const auto white = std::find_if(items.begin(), items.end(),
                                  [](const TCloudItem& i) { return i.Name == "White.4MD"; });
  ASSERT_NE(white, items.end());
  EXPECT_EQ(white->Path, "/Repertoire/White.4MD");
  EXPECT_EQ(white->Size, 5);
  EXPECT_EQ(white->Created, ParseDropboxTime("2020-01-02T03:04:05Z"));
  // FormatDropboxTime turns the parsed time back into the same text.
  EXPECT_EQ(FormatDropboxTime(white->Created), "2020-01-02T03:04:05Z");
  EXPECT_EQ(white->Modified, ParseDropboxTime("2024-01-02T03:04:05Z"));
}

TEST(DropboxFiles, UploadAddsOrOverwritesAndLargeFilesGoUpInASession) {
  Rig rig;
  rig.SignIn();
  WriteFile(rig.dir / "Rep.4MD", "first version");
  std::int64_t lastDone = 0, lastTotal = 0;
  const TTransferProgress progress = [&](std::int64_t done, std::int64_t total) {
    lastDone = done;
    lastTotal = total;
  };
  TDropboxResult r = rig.client.Upload(rig.dir / "Rep.4MD", "/Books/Rep.4MD", false, progress);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(rig.dropbox.Content("/Books/Rep.4MD"), "first version");
  // "first version" is 13 bytes, and the last progress call reports all of them.
  EXPECT_EQ(lastDone, 13);
  EXPECT_EQ(lastTotal, 13);

  WriteFile(rig.dir / "Rep.4MD", "second");
  r = rig.client.Upload(rig.dir / "Rep.4MD", "/Books/Rep.4MD", false, progress);
  EXPECT_EQ(r.Error, TDropboxError::kService);
  // Without overwrite, the fake's path/conflict/file answer comes back as kService and the cloud
  // copy is kept.
  EXPECT_EQ(r.Message, "A file of that name is in Dropbox already (path/conflict/file).");
  EXPECT_EQ(rig.dropbox.Content("/Books/Rep.4MD"), "first version");
  r = rig.client.Upload(rig.dir / "Rep.4MD", "/Books/Rep.4MD", true, progress);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(rig.dropbox.Content("/Books/Rep.4MD"), "second");

  // Chunks of 4 bytes: start, append, append, finish.
  TDropboxSettings small = rig.dropbox.Settings();
  // A 13-byte file over the 8-byte limit goes up in a session of 4-byte chunks: 4 + 4 + 4 + 1.
  small.SingleUploadLimit = 8;
  small.UploadChunkBytes = 4;
  TDropboxClient chunked(rig.http, small, rig.file);
  WriteFile(rig.dir / "Big.4MD", "0123456789ab!");
  r = chunked.Upload(rig.dir / "Big.4MD", "/Big.4MD", false, progress);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(rig.dropbox.Content("/Big.4MD"), "0123456789ab!");
  EXPECT_EQ(rig.dropbox.CountOf("/2/files/upload_session/append_v2"), 2);
  EXPECT_EQ(rig.dropbox.CountOf("/2/files/upload_session/finish"), 1);
  EXPECT_EQ(lastDone, 13);

  r = rig.client.Upload(rig.dir / "missing.4MD", "/x.4MD", false, progress);
  // A missing local file is kLocalFile, not a service error.
  EXPECT_EQ(r.Error, TDropboxError::kLocalFile);
}

TEST(DropboxFiles, ADownloadReplacesTheFileOnlyWhenCompleteAndCarriesTheCloudDate) {
  Rig rig;
  rig.SignIn();
  // 200000 bytes, with a time that the local file's mtime must get afterwards.
  rig.dropbox.AddFile("/Rep.4MD", std::string(200000, 'r'), "2019-05-06T07:08:09Z");
  std::vector<TCloudItem> items;
  ASSERT_TRUE(rig.client.ListFolder("", items).Ok());
  ASSERT_EQ(items.size(), 1u);
  WriteFile(rig.dir / "Rep.4MD", "the old ebook");
  std::int64_t lastDone = 0;
  TDropboxResult r = rig.client.Download(items[0], rig.dir / "Rep.4MD",
                                         [&](std::int64_t done, std::int64_t) { lastDone = done; });
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(ReadFile(rig.dir / "Rep.4MD"), std::string(200000, 'r'));
  EXPECT_EQ(lastDone, 200000);
  struct stat st {};
  ASSERT_EQ(::stat((rig.dir / "Rep.4MD").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, ParseDropboxTime("2019-05-06T07:08:09Z"));

  // A file gone from Dropbox: its error, and the local file untouched.
  TCloudItem gone = items[0];
  // Only the path changes, and the fake has nothing there, so it answers not_found.
  gone.Path = "/Gone.4MD";
  WriteFile(rig.dir / "Gone.4MD", "keep me");
  r = rig.client.Download(gone, rig.dir / "Gone.4MD", nullptr);
  EXPECT_EQ(r.Error, TDropboxError::kService);
  EXPECT_EQ(r.Message, "The file or folder is not in Dropbox (path/not_found).");
  EXPECT_EQ(ReadFile(rig.dir / "Gone.4MD"), "keep me");
  // No temporary file is left behind either way.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(rig.dir.Path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the two ebooks and the settings file are present; any temporary download file would show
  // up here.
  EXPECT_EQ(names, (std::vector<std::string>{"Gone.4MD", "Rep.4MD", "dropbox.ini"}));
}

TEST(DropboxFiles, AnExpiredTokenIsRenewedOnceAndAWithdrawnOneAsksForASignIn) {
  Rig rig;
  rig.SignIn();
  rig.dropbox.AddFile("/a.4MD", "a");
  const std::string first = rig.dropbox.AccessToken();
  // The next call meets an expired token, renews it once with the refresh token, and retries.
  rig.dropbox.ExpireAccessToken();
  std::vector<TCloudItem> items;
  TDropboxResult r = rig.client.ListFolder("", items);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(rig.dropbox.CountOf("/oauth2/token"), 2);  // the sign-in and one refresh
  EXPECT_NE(rig.file.LoadTokens().AccessToken, first);
  EXPECT_EQ(rig.file.LoadTokens().AccessToken, rig.dropbox.AccessToken());
  // The refresh token stays the same across the renewal.
  EXPECT_EQ(rig.file.LoadTokens().RefreshToken, "refresh-2");

  // A second program start reads the renewed token from the file.
  TDropboxClient again(rig.http, rig.dropbox.Settings(), rig.file);
  // The new client reads the renewed access token from the file, so no third token call is made.
  ASSERT_TRUE(again.ListFolder("", items).Ok());
  EXPECT_EQ(rig.dropbox.CountOf("/oauth2/token"), 2);

  rig.dropbox.WithdrawTokens();
  r = rig.client.ListFolder("", items);
  // When the refresh is refused too, the result is kSignInNeeded and items ends up empty, though
  // it held one item before.
  EXPECT_EQ(r.Error, TDropboxError::kSignInNeeded);
  EXPECT_TRUE(items.empty());
}

TEST(DropboxFiles, DeleteAndForgetWhichAlsoWithdrawsTheSignInAtDropbox) {
  Rig rig;
  rig.SignIn();
  rig.dropbox.AddFolder("/Old");
  rig.dropbox.AddFile("/Old/a.4MD", "a");
  TCloudItem folder;
  folder.Path = "/Old";
  folder.IsFolder = true;
  ASSERT_TRUE(rig.client.Delete(folder).Ok());
  EXPECT_FALSE(rig.dropbox.HasFile("/Old/a.4MD"));
  // The folder is already gone, so the second delete is refused with the fake's
  // path_lookup/not_found.
  TDropboxResult r = rig.client.Delete(folder);
  EXPECT_EQ(r.Message, "The file or folder is not in Dropbox (path_lookup/not_found).");

  ASSERT_TRUE(rig.client.Forget().Ok());
  EXPECT_TRUE(rig.dropbox.Revoked());
  EXPECT_FALSE(rig.client.HasStoredSignIn());
  // Forget removes every token line but keeps the file, still at 0600.
  EXPECT_EQ(ReadFile(rig.file.Path()).find("Token"), std::string::npos);
  EXPECT_EQ(FileMode(rig.file.Path()), 0600);
  std::vector<TCloudItem> items;
  // kNotSignedIn: nothing is stored, unlike kSignInNeeded, where stored tokens were refused.
  EXPECT_EQ(rig.client.ListFolder("", items).Error, TDropboxError::kNotSignedIn);
  // Forgetting with nothing stored asks nothing of Dropbox.
  const int calls = static_cast<int>(rig.dropbox.Calls().size());
  EXPECT_TRUE(rig.client.Forget().Ok());
  EXPECT_EQ(static_cast<int>(rig.dropbox.Calls().size()), calls);
}

TEST(DropboxFiles, ErrorAnswersAreToldInWordsWithTheServicesOwnText) {
  // A known error_summary gets its own sentence, with trailing "/.." or "/" cut from the quoted
  // code. An unknown one gets a general sentence. An OAuth body gives "error: description". A
  // plain-text body is quoted after the status. An HTML body is left out.
  const struct {
    long status;
    const char* body;
    const char* text;
  } cases[] = {
      {409, R"({"error_summary": "path/insufficient_space/.."})",
       "The Dropbox account has no room for this file (path/insufficient_space)."},
      {409, R"({"error_summary": "path/weird/"})", "Dropbox refused the request (path/weird)."},
      {400, R"({"error": "invalid_grant", "error_description": "code has expired"})",
       "The Dropbox sign-in is no longer valid (invalid_grant: code has expired)."},
      {400, "Error in call to API function \"files/upload\": bad arg\n",
       "Dropbox answered 400 Bad Request: Error in call to API function \"files/upload\": bad "
       "arg."},
      {503, "<html>busy</html>", "Dropbox answered 503 Service Unavailable."},
      {429, R"({"error_summary": "too_many_requests/"})",
       "Dropbox is busy; try again in a moment (too_many_requests)."},
  };
  for (const auto& c : cases) EXPECT_EQ(DropboxErrorText(c.status, c.body), c.text) << c.body;

  // Tokens never go to a plain http address other than the loopback one.
  Rig rig;
  TDropboxSettings plain = rig.dropbox.Settings();
  plain.ApiAddress = "http://api.example.com";
  // BeginSignIn refuses a plain http, non-loopback address before anything is sent.
  TDropboxClient unsafe(rig.http, plain, rig.file);
  TDropboxClient::TSignIn signIn;
  EXPECT_EQ(unsafe.BeginSignIn(signIn).Message,
            "The Dropbox address http://api.example.com is not an https address.");
}

}  // namespace
}  // namespace tav::online::test
