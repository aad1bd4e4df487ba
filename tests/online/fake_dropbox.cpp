/*
 * Serves a small Dropbox HTTP API from a loopback FakeServer, keeping files, folders, odd listing
 * entries, upload sessions and token state in memory under one mutex. Each endpoint goes through
 * Handle, which notes the call, checks the bearer token unless told not to, and turns any thrown
 * exception (bad JSON, missing key) into a 400. Sign-in runs in order: Authorize remembers the
 * PKCE challenge, redirect address and a one-time code; the token endpoint trades that code for
 * refresh and access tokens; the other endpoints then need the access token. ScriptedBrowser plays
 * the browser, doing the redirect from its own thread and keeping the page it got back.
 */
#include "fake_dropbox.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "online/oauth_loopback.h"

namespace tav::online::test {

using json = nlohmann::json;

namespace {

// Also the client_modified of an upload that gives none.
constexpr const char* kServerModified = "2024-01-02T03:04:05Z";

// Takes the part after the last slash, so "/A/b.txt" gives "b.txt"; with no slash rfind gives
// npos, npos + 1 wraps to 0 and the whole string is kept.
std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The lower-case key fills path_lower and the id, so ids follow the path and not the file; size is
// the content's byte count.
json FileMetadata(const FakeDropbox::File& f, const std::string& lower) {
  return {{".tag", "file"},
          {"name", NameOf(f.Path)},
          {"path_lower", lower},
          {"path_display", f.Path},
          {"id", "id:" + lower},
          {"client_modified", f.ClientModified},
          {"server_modified", kServerModified},
          {"rev", "015"},
          {"size", f.Content.size()}};
}

}  // namespace

FakeDropbox::FakeDropbox() {
  // Registered with authorized false, since this is where tokens come from.
  Handle(
      "/oauth2/token",
      [this](const httplib::Request& request, httplib::Response& response) {
        const std::string form = request.body;
        const std::string grant = QueryValue(form, "grant_type");
        std::lock_guard<std::mutex> lock(fMutex);
        json answer;
        if (grant == "authorization_code") {
          // All must hold: an outstanding code, the same client id, the redirect_uri given at
          // authorize, and a PKCE challenge computed from the verifier equal to the one
          // remembered.
          const bool good = !fCode.empty() && QueryValue(form, "code") == fCode &&
                            QueryValue(form, "client_id") == kAppKey &&
                            QueryValue(form, "redirect_uri") == fRedirectUri &&
                            PkceChallenge(QueryValue(form, "code_verifier")) == fChallenge;
          // Cleared before the result is used, so a failed exchange also uses the code up and any
          // second try fails on the empty fCode.
          fCode.clear();  // a code is good once
          if (!good) {
            response.status = 400;
            response.set_content(
                R"({"error": "invalid_grant", "error_description": "invalid authorization code"})",
                "application/json");
            return;
          }
          // One counter numbers codes and tokens alike, so a sign-in gives e.g. code-1, refresh-2,
          // access-3; a fresh sign-in also lifts a revocation.
          fRevoked = false;
          fRefresh = "refresh-" + std::to_string(++fTokenNumber);
          answer["refresh_token"] = fRefresh;
        } else if (grant == "refresh_token") {
          // A refresh gives only a new access token; the refresh token stays as it was and is not
          // sent back.
          if (fRevoked || QueryValue(form, "refresh_token") != fRefresh ||
              QueryValue(form, "client_id") != kAppKey) {
            response.status = 400;
            response.set_content(
                R"({"error": "invalid_grant", "error_description": "refresh token is invalid or revoked"})",
                "application/json");
            return;
          }
        } else {
          response.status = 400;
          response.set_content(R"({"error": "unsupported_grant_type"})", "application/json");
          return;
        }
        // Both grants end here; the new access token replaces the old one, so tokens handed out
        // before stop passing CheckToken.
        fAccess = "access-" + std::to_string(++fTokenNumber);
        answer["access_token"] = fAccess;
        answer["token_type"] = "bearer";
        answer["expires_in"] = 14400;
        answer["account_id"] = "dbid:tester";
        response.set_content(answer.dump(), "application/json");
      },
      false);

  Handle("/2/files/list_folder", [this](const httplib::Request& request, httplib::Response& r) {
    const json arg = json::parse(request.body);
    // The default "?" makes a missing path fail the test, so only a recursive listing of the root
    // is served.
    if (arg.value("path", "?") != "" || !arg.value("recursive", false)) {
      Refuse(r, 400, "the fake lists only the whole tree");
      return;
    }
    r.set_content(ListPage(0), "application/json");
  });
  Handle("/2/files/list_folder/continue",
         [this](const httplib::Request& request, httplib::Response& r) {
           const std::string cursor = json::parse(request.body).value("cursor", "");
           // Cursors are "c" followed by the index of the next entry, as ListPage makes them.
           if (cursor.rfind("c", 0) != 0) {
             Refuse(r, 409, "reset/..");
             return;
           }
           // A cursor like "cx" makes stoul throw, which Handle answers with a 400.
           r.set_content(ListPage(std::stoul(cursor.substr(1))), "application/json");
         });

  // Shared by upload and session finish; it does not lock, so each caller holds fMutex. Mode "add"
  // (the default) refuses an existing path; any other mode replaces it, shown path included.
  auto commit = [this](const json& arg, const std::string& content, httplib::Response& r) {
    const std::string path = arg.at("path").get<std::string>();
    const std::string lower = Lower(path);
    if (arg.value("mode", "add") == "add" && fFiles.count(lower)) {
      Refuse(r, 409, "path/conflict/file/..");
      return;
    }
    fFiles[lower] = File{path, content, arg.value("client_modified", kServerModified)};
    r.set_content(FileMetadata(fFiles[lower], lower).dump(), "application/json");
  };
  Handle("/2/files/upload", [this, commit](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard<std::mutex> lock(fMutex);
    commit(json::parse(request.get_header_value("Dropbox-API-Arg")), request.body, r);
  });
  Handle("/2/files/upload_session/start",
         [this](const httplib::Request& request, httplib::Response& r) {
           std::lock_guard<std::mutex> lock(fMutex);
           // Sessions are never removed, so numbering by map size keeps ids distinct.
           const std::string id = "session-" + std::to_string(fSessions.size() + 1);
           fSessions[id] = request.body;
           r.set_content(json{{"session_id", id}}.dump(), "application/json");
         });
  // The offset must equal the bytes the session already has: a session holding 5 bytes accepts
  // only offset 5. On false the refusal is already written.
  auto append = [this](const json& arg, const std::string& body, httplib::Response& r) {
    const std::string id = arg.at("cursor").at("session_id").get<std::string>();
    const std::size_t offset = arg.at("cursor").at("offset").get<std::size_t>();
    if (!fSessions.count(id) || fSessions[id].size() != offset) {
      Refuse(r, 409, "incorrect_offset/..");
      return false;
    }
    fSessions[id] += body;
    return true;
  };
  Handle("/2/files/upload_session/append_v2",
         [this, append](const httplib::Request& request, httplib::Response& r) {
           std::lock_guard<std::mutex> lock(fMutex);
           if (append(json::parse(request.get_header_value("Dropbox-API-Arg")), request.body, r))
             r.set_content("null", "application/json");
         });
  Handle("/2/files/upload_session/finish",
         [this, append, commit](const httplib::Request& request, httplib::Response& r) {
           std::lock_guard<std::mutex> lock(fMutex);
           const json arg = json::parse(request.get_header_value("Dropbox-API-Arg"));
           if (append(arg, request.body, r)) {
             // The last chunk is appended first, then the whole session content is stored under
             // the commit arguments.
             commit(arg.at("commit"), fSessions[arg["cursor"]["session_id"].get<std::string>()], r);
           }
         });

  Handle("/2/files/download", [this](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard<std::mutex> lock(fMutex);
    const std::string path =
        json::parse(request.get_header_value("Dropbox-API-Arg")).value("path", "");
    // Odd entries match the exact path, case included, before any file, and carry no
    // Dropbox-API-Result header.
    if (fOdd.count(path)) {
      r.set_content(fOdd[path].Content, "application/octet-stream");
      return;
    }
    const auto f = fFiles.find(Lower(path));
    if (f == fFiles.end()) {
      Refuse(r, 409, "path/not_found/..");
      return;
    }
    r.set_header("Dropbox-API-Result", FileMetadata(f->second, f->first).dump());
    r.set_content(f->second.Content, "application/octet-stream");
  });
  Handle("/2/files/delete_v2", [this](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard<std::mutex> lock(fMutex);
    const std::string lower = Lower(json::parse(request.body).value("path", ""));
    // A case-blind match on a folder or file allows the delete; everything under it goes too,
    // matched by the prefix path + "/", so deleting "/a" removes "/a/b.txt" but not "/ab.txt".
    const bool folder = std::any_of(fFolders.begin(), fFolders.end(),
                                    [&](const std::string& f) { return Lower(f) == lower; });
    if (!folder && !fFiles.count(lower)) {
      Refuse(r, 409, "path_lookup/not_found/..");
      return;
    }
    std::erase_if(fFiles, [&](const auto& f) {
      return f.first == lower || f.first.rfind(lower + "/", 0) == 0;
    });
    std::erase_if(fFolders, [&](const std::string& f) {
      return Lower(f) == lower || Lower(f).rfind(lower + "/", 0) == 0;
    });
    r.set_content(R"({"metadata": {}})", "application/json");
  });
  Handle("/2/auth/token/revoke", [this](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard<std::mutex> lock(fMutex);
    // Dropbox wants no body and no type here.
    if (!request.body.empty() || request.has_header("Content-Type")) {
      Refuse(r, 400, "revoke takes no arguments");
      return;
    }
    // Both access and refresh tokens then fail; only a new authorization_code grant lifts it.
    fRevoked = true;
    r.set_content("null", "application/json");
  });
}

void FakeDropbox::Handle(const std::string& path,
                         std::function<void(const httplib::Request&, httplib::Response&)> handler,
                         bool authorized) {
  // Every endpoint is registered for POST only.
  fServer.Server().Post(path, [this, path, handler, authorized](const httplib::Request& request,
                                                                httplib::Response& response) {
    {
      // The call is noted before the token check, so refused calls are counted too.
      std::lock_guard<std::mutex> lock(fMutex);
      fCalls.push_back(path);
    }
    // CheckToken and the handlers take fMutex themselves, so it is released here; std::mutex is
    // not recursive.
    if (authorized && !CheckToken(request, response)) return;
    try {
      handler(request, response);
    } catch (const std::exception& e) {
      Refuse(response, 400, std::string("bad request: ") + e.what());
    }
  });
}

bool FakeDropbox::CheckToken(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard<std::mutex> lock(fMutex);
  // Passes only when not revoked, a token exists and the header is exactly "Bearer " plus it.
  if (!fRevoked && !fAccess.empty() &&
      request.get_header_value("Authorization") == "Bearer " + fAccess) {
    return true;
  }
  response.status = 401;
  response.set_content(
      R"({"error_summary": "expired_access_token/..", "error": {".tag": "expired_access_token"}})",
      "application/json");
  return false;
}

void FakeDropbox::Refuse(httplib::Response& response, int status, const std::string& summary) {
  response.status = status;
  response.set_content(json{{"error_summary", summary}, {"error", {{".tag", "other"}}}}.dump(),
                       "application/json");
}

// Each byte goes through unsigned char, as std::tolower requires for bytes above 127.
std::string FakeDropbox::Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Folders come first in set order, then files by lower-case path, then odd entries. With 250
// entries and page size 100, from 200 gives to 250, cursor "c250" and has_more false.
std::string FakeDropbox::ListPage(std::size_t from) {
  std::lock_guard<std::mutex> lock(fMutex);
  std::vector<json> all;
  for (const std::string& f : fFolders) {
    all.push_back({{".tag", "folder"},
                   {"name", NameOf(f)},
                   {"path_lower", Lower(f)},
                   {"path_display", f},
                   {"id", "id:" + Lower(f)}});
  }
  for (const auto& [lower, f] : fFiles) all.push_back(FileMetadata(f, lower));
  for (const auto& [path, odd] : fOdd) {
    File f{path, odd.Content, kServerModified};
    json m = FileMetadata(f, Lower(path));
    // The test's name replaces the one NameOf would take from the path.
    m["name"] = odd.Name;
    all.push_back(m);
  }
  json page;
  page["entries"] = json::array();
  const std::size_t to = std::min(all.size(), from + fPageSize);
  for (std::size_t i = from; i < to; ++i) page["entries"].push_back(all[i]);
  page["cursor"] = "c" + std::to_string(to);
  page["has_more"] = to < all.size();
  return page.dump();
}

TDropboxSettings FakeDropbox::Settings() const {
  TDropboxSettings s;
  s.AppKey = kAppKey;
  s.AuthorizeAddress = fServer.Address() + "/oauth2/authorize";
  s.ApiAddress = fServer.Address();
  s.ContentAddress = fServer.Address();
  s.RedirectPort = 0;
  return s;
}

void FakeDropbox::AddFile(const std::string& path, const std::string& content,
                          const std::string& clientModified) {
  std::lock_guard<std::mutex> lock(fMutex);
  // A path differing only in case replaces the stored file and its shown path.
  fFiles[Lower(path)] = File{path, content, clientModified};
}

void FakeDropbox::AddFolder(const std::string& path) {
  std::lock_guard<std::mutex> lock(fMutex);
  fFolders.insert(path);
}

void FakeDropbox::AddOddEntry(const std::string& name, const std::string& path,
                              const std::string& content) {
  std::lock_guard<std::mutex> lock(fMutex);
  fOdd[path] = Odd{name, content};
}

bool FakeDropbox::HasFile(const std::string& path) const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fFiles.count(Lower(path)) != 0;
}

std::string FakeDropbox::Content(const std::string& path) const {
  std::lock_guard<std::mutex> lock(fMutex);
  const auto f = fFiles.find(Lower(path));
  return f == fFiles.end() ? "" : f->second.Content;
}

void FakeDropbox::ExpireAccessToken() {
  std::lock_guard<std::mutex> lock(fMutex);
  // Tokens handed out before no longer match; a refresh sets a new one.
  fAccess = "expired";
}

void FakeDropbox::WithdrawTokens() {
  std::lock_guard<std::mutex> lock(fMutex);
  fRevoked = true;
}

// Returns "" when the address or its client id, response type, S256 method or offline access
// differ; nothing is then remembered and a later code exchange fails.
std::string FakeDropbox::Authorize(const std::string& url) {
  const std::string query = url.substr(url.find('?') + 1);
  std::lock_guard<std::mutex> lock(fMutex);
  if (url.rfind(fServer.Address() + "/oauth2/authorize?", 0) != 0 ||
      QueryValue(query, "client_id") != kAppKey || QueryValue(query, "response_type") != "code" ||
      QueryValue(query, "code_challenge_method") != "S256" ||
      QueryValue(query, "token_access_type") != "offline") {
    return "";
  }
  fChallenge = QueryValue(query, "code_challenge");
  fRedirectUri = QueryValue(query, "redirect_uri");
  fCode = "code-" + std::to_string(++fTokenNumber);
  return fCode;
}

// A copy made under the lock, so CountOf counts without holding it.
std::vector<std::string> FakeDropbox::Calls() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCalls;
}

int FakeDropbox::CountOf(const std::string& path) const {
  const std::vector<std::string> calls = Calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), path));
}

bool FakeDropbox::Revoked() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fRevoked;
}

std::string FakeDropbox::AccessToken() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fAccess;
}

ScriptedBrowser::~ScriptedBrowser() {
  // Redirect threads capture this browser and are joined before it goes away.
  for (std::thread& t : fThreads) t.join();
}

bool ScriptedBrowser::Open(const std::string& url) {
  opened.push_back(url);
  // Other pages (help) are only noted.
  if (url.find("redirect_uri=") == std::string::npos) return true;
  const std::string query = url.substr(url.find('?') + 1);
  // Authorize runs even when deny is set, so the fake still remembers the challenge.
  const std::string code = fDropbox.Authorize(url);
  const std::string redirect = QueryValue(query, "redirect_uri");
  std::string answer = "/?";
  if (deny) {
    answer += "error=access_denied&error_description=" +
              PercentEncode("The user chose not to give your app access.");
  } else {
    answer += "code=" + PercentEncode(code);
  }
  // The request's own state is echoed back unless forgedState replaces it.
  answer +=
      "&state=" + PercentEncode(forgedState.empty() ? QueryValue(query, "state") : forgedState);
  // "http://127.0.0.1:<port>/"
  const std::string hostPort = redirect.substr(7, redirect.size() - 8);
  // Open returns at once and the redirect goes from another thread, so a caller that waits for it
  // after Open is not blocked.
  fThreads.emplace_back([this, hostPort, answer] {
    httplib::Client client("http://" + hostPort);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const auto result = client.Get(answer.c_str());
    std::lock_guard<std::mutex> lock(fMutex);
    // The status and body, or "no answer" when the connection or read fails or times out.
    fPage = result ? std::to_string(result->status) + " " + result->body : "no answer";
  });
  return true;
}

std::string ScriptedBrowser::Page() {
  // Waits for pending redirects so the page is complete; clearing keeps the destructor from
  // joining them again.
  for (std::thread& t : fThreads) t.join();
  fThreads.clear();
  std::lock_guard<std::mutex> lock(fMutex);
  return fPage;
}

}  // namespace tav::online::test
