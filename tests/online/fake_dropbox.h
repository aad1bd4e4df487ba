#pragma once
// A small Dropbox on a loopback port: the token endpoint with PKCE, the
// files endpoints the client uses (listing with paging, upload in both modes
// and in sessions, download, delete) and token revocation, with its files
// in memory. Tokens can be made to expire; every call is noted.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/interfaces.h"
#include "fake_server.h"
#include "online/dropbox_client.h"

namespace tav::online::test {

class FakeDropbox {
 public:
  static constexpr const char* kAppKey = "testkey1234";

  FakeDropbox();

  // Settings that point the client here.
  TDropboxSettings Settings() const;

  struct File {
    std::string Path;  // as shown
    std::string Content;
    std::string ClientModified;
  };
  void AddFile(const std::string& path, const std::string& content,
               const std::string& clientModified = "2021-03-04T05:06:07Z");
  void AddFolder(const std::string& path);
  // A listing entry whose name is whatever the test says (a name no real
  // Dropbox would give), served at that path.
  void AddOddEntry(const std::string& name, const std::string& path, const std::string& content);
  bool HasFile(const std::string& path) const;
  std::string Content(const std::string& path) const;

  // The current access token stops working; a refresh gives a new one.
  void ExpireAccessToken();
  // Every token stops working, the refresh token too.
  void WithdrawTokens();
  void SetPageSize(std::size_t size) { fPageSize = size; }

  // The browser's part of the sign-in: the authorize address the program
  // opened is checked and remembered, and the code to hand back is returned.
  std::string Authorize(const std::string& url);

  std::vector<std::string> Calls() const;  // paths, in order
  int CountOf(const std::string& path) const;
  bool Revoked() const;
  std::string AccessToken() const;

 private:
  struct Odd {
    std::string Name;
    std::string Content;
  };
  void Handle(const std::string& path,
              std::function<void(const httplib::Request&, httplib::Response&)> handler,
              bool authorized = true);
  bool CheckToken(const httplib::Request& request, httplib::Response& response);
  std::string ListPage(std::size_t from);
  static void Refuse(httplib::Response& response, int status, const std::string& summary);
  static std::string Lower(std::string s);

  FakeServer fServer;
  mutable std::mutex fMutex;
  std::map<std::string, File> fFiles;  // by lower-case path
  std::set<std::string> fFolders;      // shown paths
  std::map<std::string, Odd> fOdd;     // by path
  std::size_t fPageSize = 100;
  std::string fChallenge;
  std::string fRedirectUri;
  std::string fCode;
  int fTokenNumber = 0;
  std::string fAccess;
  std::string fRefresh;
  bool fRevoked = false;
  std::map<std::string, std::string> fSessions;  // id -> bytes so far
  std::vector<std::string> fCalls;
};

// The user's browser: opens the authorize address, "signs in" at the fake
// Dropbox and is redirected to the program's loopback address, from a
// thread of its own, as a real browser would. The answer can be forged.
class ScriptedBrowser : public UrlOpener {
 public:
  explicit ScriptedBrowser(FakeDropbox& dropbox) : fDropbox(dropbox) {}
  ~ScriptedBrowser() override;
  bool Open(const std::string& url) override;
  // What the redirect carries instead of the true state, or an error.
  std::string forgedState;
  bool deny = false;
  std::vector<std::string> opened;
  // The page the program showed the browser after the redirect.
  std::string Page();

 private:
  FakeDropbox& fDropbox;
  std::vector<std::thread> fThreads;
  std::mutex fMutex;
  std::string fPage;
};

}  // namespace tav::online::test
