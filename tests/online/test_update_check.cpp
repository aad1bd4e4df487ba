/*
 * Tests the update check. UpdateIsAvailable judges the text of a status file, and
 * UpdateStatusAddress and UpdatePageAddress build a build's addresses. TUpdateCheck fetches the
 * status file through an HttpClient and hands a yes or no to a callback. The network tests run
 * against a FakeServer and wait on the callback through a future, so each check has a time limit.
 */
#include <future>
#include <memory>

#include "fake_server.h"
#include "online/update_check.h"
#include "support.h"

namespace tav::online::test {
namespace {

// Only a first line that is exactly the upper-case word counts. It may end at the end of the text,
// at a line feed or at a carriage return and line feed. The three leading bytes of the fourth case
// are skipped, but alone they leave an empty first line and read as no update.
TEST(UpdateCheck, OnlyAFirstLineOfExactlyAvailableCounts) {
  const struct {
    std::string text;
    bool available;
  } cases[] = {
      {"AVAILABLE", true},
      {"AVAILABLE\n", true},
      {"AVAILABLE\r\nsee the site\r\n", true},
      {"\xEF\xBB\xBF"
       "AVAILABLE\r\n",
       true},
      {"available\n", false},
      {"Available", false},
      {"none\nAVAILABLE\n", false},
      {"\nAVAILABLE", false},
      {" AVAILABLE", false},
      {"AVAILABLE \n", false},
      {"NOT AVAILABLE", false},
      {"", false},
      {"\xEF\xBB\xBF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateIsAvailable(c.text), c.available) << c.text;
  // A site that ends in a slash gets no second one, and a site without one gets it added, so both
  // addresses have one slash before the path.
  EXPECT_EQ(UpdateStatusAddress("https://www.tavolinexpress.com/", "126"),
            "https://www.tavolinexpress.com/tavupdates/build126.txt");
  EXPECT_EQ(UpdatePageAddress("https://www.tavolinexpress.com", "126"),
            "https://www.tavolinexpress.com/updates/build126");
}

// Runs one check and waits for its answer.
bool Check(HttpClient& client, const std::string& address, const THttpLimits& limits) {
  // The callback may run on another thread, so the answer comes back through a promise and is
  // awaited for at most 20 seconds.
  std::promise<bool> answer;
  TUpdateCheck check(client);
  check.Start(
      address, [&](bool available) { answer.set_value(available); }, limits);
  auto future = answer.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return future.get();
}

TEST(UpdateCheck, TheSitesAnswerDecidesAndAnyFailureMeansNoUpdate) {
  FakeServer server;
  server.Serve("/tavupdates/build126.txt", 200,
               "\xEF\xBB\xBF"
               "AVAILABLE\r\n");
  server.Serve("/tavupdates/build127.txt", 200, "available\r\n");
  server.Serve("/tavupdates/build128.txt", 200, "no\r\nAVAILABLE\r\n");
  // A 404 reply means no update even though its body holds the word.
  server.Serve("/tavupdates/build129.txt", 404, "AVAILABLE");
  TCurlHttpClient client(UserAgent("tavolin"));
  const std::string site = server.Address();
  EXPECT_TRUE(Check(client, UpdateStatusAddress(site, "126"), kUpdateCheckLimits));
  EXPECT_EQ(server.LastPath(), "/tavupdates/build126.txt");
  EXPECT_FALSE(Check(client, UpdateStatusAddress(site, "127"), kUpdateCheckLimits));
  EXPECT_FALSE(Check(client, UpdateStatusAddress(site, "128"), kUpdateCheckLimits));
  EXPECT_FALSE(Check(client, UpdateStatusAddress(site, "129"), kUpdateCheckLimits));
  // An answer far larger than a status file is not read whole.
  server.Serve("/big.txt", 200, "AVAILABLE\n" + std::string(100000, 'x'));
  // The first line is valid here, so the false answer comes from the size alone.
  EXPECT_FALSE(Check(client, site + "/big.txt", kUpdateCheckLimits));

  std::string gone;
  {
    // The server is destroyed at the end of the block, so nothing listens at this address when it
    // is checked below.
    FakeServer stopped;
    gone = stopped.Address();
  }
  EXPECT_FALSE(Check(client, UpdateStatusAddress(gone, "126"), kUpdateCheckLimits));
}

TEST(UpdateCheck, AServerThatNeverAnswersDelaysNothing) {
  TCurlHttpClient client("test");
  {
    // The time-out counts as no update.
    FakeServer server;
    server.Hold("/tavupdates/build126.txt");
    EXPECT_FALSE(Check(client, UpdateStatusAddress(server.Address(), "126"), {1000, 300, 1024}));
  }
  // Start returns while the server holds the request, and a program that
  // ends meanwhile does not wait for the answer and hears nothing of it.
  FakeServer server;
  server.Hold("/tavupdates/build126.txt");
  std::atomic<int> answers{0};
  auto check = std::make_unique<TUpdateCheck>(client);
  // This Start uses the default limits, and the counter is atomic because the callback could run
  // on another thread.
  check->Start(UpdateStatusAddress(server.Address(), "126"), [&](bool) { ++answers; });
  ASSERT_TRUE(server.WaitUntilHolding());
  // Destroying the check on another thread lets a destructor that waits on the held request show
  // up as a missed three-second wait instead of a hung test.
  auto ended = std::async(std::launch::async, [&] { check.reset(); });
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  ended.get();
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace tav::online::test
