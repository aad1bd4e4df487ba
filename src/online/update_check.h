#pragma once
// The start-up check for a newer build: the maker's site keeps a small
// status file per build whose first line is "AVAILABLE" when an update
// exists. The check runs on a thread of its own, so start-up never waits for
// the network; nothing it downloads is opened or run.
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "online/http_client.h"

namespace tav::online {

// The program's own site: the update status files, the update page and the
// help pages live under it.
inline constexpr const char* kMakerSiteAddress = "https://www.tavolinexpress.com";

// A status file is one short line; a slow site only means no update is told.
inline constexpr THttpLimits kUpdateCheckLimits{3000, 5000, 64 * 1024};

// siteAddress + "/tavupdates/build<build>.txt".
std::string UpdateStatusAddress(const std::string& siteAddress, const std::string& build);
// siteAddress + "/updates/build<build>": the page "Check Update" opens.
std::string UpdatePageAddress(const std::string& siteAddress, const std::string& build);

// The first line, without a byte-order mark or a trailing CR, is
// "AVAILABLE" exactly.
bool UpdateIsAvailable(std::string_view statusText);

class TUpdateCheck {
 public:
  explicit TUpdateCheck(HttpClient& client) : fClient(client) {}
  ~TUpdateCheck();  // cancels and waits
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // Returns at once. done runs on the check's own thread with the answer
  // (any failure counts as no update); not when cancelled. One check per
  // object.
  void Start(const std::string& statusAddress, std::function<void(bool available)> done,
             const THttpLimits& limits = kUpdateCheckLimits);
  void Cancel() { fCancel.Cancel(); }

 private:
  HttpClient& fClient;
  TCancelFlag fCancel;
  std::thread fThread;
};

}  // namespace tav::online
