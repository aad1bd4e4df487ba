/*
 * Builds the addresses of a build's update status file and update page under the site, reads the
 * status file's first line, and runs a single download of it on a thread that TUpdateCheck owns.
 * The destructor cancels first and then joins that thread, so the thread never outlives the
 * object. A cancelled check skips the done callback.
 */
#include "online/update_check.h"

namespace tav::online {

std::string UpdateStatusAddress(const std::string& siteAddress, const std::string& build) {
  return AddressWithPath(siteAddress, "/tavupdates/build" + build + ".txt");
}

std::string UpdatePageAddress(const std::string& siteAddress, const std::string& build) {
  return AddressWithPath(siteAddress, "/updates/build" + build);
}

bool UpdateIsAvailable(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  // When there is no newline, find gives npos and substr keeps the whole text, so a one-line file
  // works. Dropping a final CR handles CRLF ends: "AVAILABLE\r\n" gives true, and "AVAILABLE "
  // gives false.
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line == "AVAILABLE";
}

TUpdateCheck::~TUpdateCheck() {
  Cancel();
  if (fThread.joinable()) fThread.join();
}

void TUpdateCheck::Start(const std::string& statusAddress, std::function<void(bool)> done,
                         const THttpLimits& limits) {
  // The address and limits are copied into the thread, so the caller's strings may go once Start
  // returns. The thread captures this, which is why the destructor must join it.
  fThread = std::thread([this, statusAddress, limits, done = std::move(done)] {
    std::string body;
    const THttpResult result = GetToString(fClient, statusAddress, limits, body, &fCancel);
    // A cancelled check ends without calling done, even when the download had already finished.
    if (fCancel.Cancelled()) return;
    if (done) done(result.Ok() && UpdateIsAvailable(body));
  });
}

}  // namespace tav::online
