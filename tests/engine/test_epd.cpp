// The EPD test-suite runner of the corvane binary: its log, result file,
// failure file and summary line.
#include <string>
#include <vector>

#include "corvane_session.h"
#include "support.h"

namespace tav::test {
namespace {

TEST(CorvaneTestSuite, MatesInTwoAreSolvedAndFailuresFiled) {
  TempDir dir;
  const std::string mates = ReadFile(Fixture("corvane_mate_in_two.epd"));
  ASSERT_FALSE(mates.empty());
  // Besides the mates: a comment, a position to avoid a losing capture in,
  // one whose "best move" is that losing capture (so it fails), a line
  // without an operation, and a line with an illegal solution.
  const std::string avoid = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - am Qxd5; id \"poisoned\";";
  const std::string fails = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - bm Qxd5; id \"blunder\";";
  WriteFile(dir / "suite.epd", "* a comment line\n" + mates + avoid + "\n" + fails +
                                   "\n8/8/8/8/8/8/8/K6k w - - id \"nothing\";\n"
                                   "4k3/8/8/8/8/8/8/4K3 w - - bm Qh5; id \"no such move\";\n");
  CorvaneSession s({"-T", (dir / "suite.epd").string(), "-t", "2", "-p", "1"}, dir.Path());
  EXPECT_EQ(s.Finish(), 0);
  const std::vector<std::string>& out = s.Lines();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "Summery: 6/7");
  auto has = [&](const std::string& text) {
    for (const std::string& l : out)
      if (l == text) return true;
    return false;
  };
  EXPECT_TRUE(has("Testing: mate2.1   Solution: Qd8+"));
  EXPECT_TRUE(has("Testing: poisoned   Avoid: Qxd5"));
  EXPECT_TRUE(has("Line 9 has no bm or am operation, skipped"));
  EXPECT_TRUE(has("Invalid move: Qh5"));

  const std::string results = ReadFile(dir / "corvane.test");
  EXPECT_EQ(results.rfind("Testing " + (dir / "suite.epd").string() + " (2 seconds)\n", 0), 0u)
      << results;
  for (const char* line : {" mate2.1: ", " mate2.2: ", " mate2.3: ", " mate2.4: ", " mate2.5: "}) {
    size_t at = results.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    std::string rest = results.substr(at, results.find('\n', at) - at);
    EXPECT_NE(rest.find(" nodes "), std::string::npos) << rest;
    EXPECT_EQ(rest.substr(rest.size() - 7), " Solved") << rest;
  }
  EXPECT_NE(results.find(" blunder: "), std::string::npos);
  EXPECT_NE(results.find(" Failed\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "failed.epd"), fails + "\n");
}

TEST(CorvaneTestSuite, MissingSuiteIsAnError) {
  TempDir dir;
  RunResult r = RunProgram({CorvanePath().string(), "-T", (dir / "none.epd").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.epd: No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace tav::test
