// Commands executed in-process, where the engine state they change can be
// looked at directly.
#include "board_fixture.h"
#include "game.h"
#include "output.h"
#include "protocol.h"
#include "search.h"
#include "settings.h"

namespace corvane::test {
namespace {

// Runs commands in UCI mode (no log lines on standard output) and restores
// the console mode afterwards.
struct UciMode {
  UciMode() {
    EnsureEngine();
    gProtocol = kUci;
  }
  ~UciMode() { gProtocol = kConsole; }
};

TEST(CorvaneCommands, ContinuingUciGameKeepsItsMemoryNewGameForgetsIt) {
  UciMode uci;
  ExecuteCommand("position startpos moves e2e4");
  gPreviousScore = 55;
  gGame.contempt = -30;
  // The same game, two plies on: the previous score stays for the time
  // allocation.
  ExecuteCommand("position startpos moves e2e4 e7e5 g1f3");
  EXPECT_EQ(gPreviousScore, 55);
  EXPECT_EQ(gGame.plies, 3);
  // A shorter game is a new one.
  ExecuteCommand("position startpos moves d2d4");
  EXPECT_EQ(gPreviousScore, 0);
  EXPECT_EQ(gGame.contempt, 0);
}

TEST(CorvaneCommands, GoResetsItsLimitsAndClampsNumbers) {
  UciMode uci;
  ExecuteCommand("position startpos");
  struct Case {
    const char* go;
    int maxDepth;      // twelfths of a ply
    int64_t fixed;     // centiseconds
    bool analyze;
  };
  const Case cases[] = {
      {"go depth 5 movetime 2000", 60, 200, false},
      {"go wtime 1000 btime 1000", 768, 0, false},
      {"go depth 999", 768, 0, false},
      {"go depth -3", 12, 0, false},
      {"go depth x movetime -5", 768, 1, false},
      {"go infinite", 768, 0, true},
  };
  for (const Case& c : cases) {
    ExecuteCommand(c.go);
    EXPECT_EQ(gMaxDepth, c.maxDepth) << c.go;
    EXPECT_EQ(gFixedTime, c.fixed) << c.go;
    EXPECT_EQ(gAnalyzeMode, c.analyze) << c.go;
    EXPECT_TRUE(gSearchNow) << c.go;
    gSearchNow = false;
  }
  gAnalyzeMode = false;
  ExecuteCommand("setoption name MultiPV value 99");
  EXPECT_EQ(gMultiPv, kMaxMultiPv);
  ExecuteCommand("setoption name MultiPV value 1");
  EXPECT_EQ(gMultiPv, 1);
}

}  // namespace
}  // namespace corvane::test
