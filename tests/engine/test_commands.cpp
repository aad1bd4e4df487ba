// Commands executed in-process, where the engine state they change can be
// looked at directly.
#include "board_fixture.h"
#include "engine.h"

namespace corvane::test {
namespace {

// An engine set up as at start-up, in UCI mode (no log lines on standard
// output).
std::unique_ptr<Engine> UciEngine() {
  EnsureEngine();
  auto e = std::make_unique<Engine>();
  EXPECT_TRUE(e->hash.Allocate(1 << 20));
  SetUpGame(*e, nullptr);
  e->out.protocol = kUci;
  return e;
}

TEST(CorvaneCommands, ContinuingUciGameKeepsItsMemoryNewGameForgetsIt) {
  auto engine = UciEngine();
  Engine& e = *engine;
  ExecuteCommand(e, "position startpos moves e2e4");
  e.search.previousScore = 55;
  e.game.contempt = -30;
  // The same game, two plies on: the previous score stays for the time
  // allocation.
  ExecuteCommand(e, "position startpos moves e2e4 e7e5 g1f3");
  EXPECT_EQ(e.search.previousScore, 55);
  EXPECT_EQ(e.game.plies, 3);
  // A shorter game is a new one.
  ExecuteCommand(e, "position startpos moves d2d4");
  EXPECT_EQ(e.search.previousScore, 0);
  EXPECT_EQ(e.game.contempt, 0);
}

TEST(CorvaneCommands, GoResetsItsLimitsAndClampsNumbers) {
  auto engine = UciEngine();
  Engine& e = *engine;
  ExecuteCommand(e, "position startpos");
  struct Case {
    const char* go;
    int maxDepth;   // twelfths of a ply
    int64_t fixed;  // centiseconds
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
    ExecuteCommand(e, c.go);
    EXPECT_EQ(e.settings.maxDepth, c.maxDepth) << c.go;
    EXPECT_EQ(e.settings.fixedTime, c.fixed) << c.go;
    EXPECT_EQ(e.modes.analyze, c.analyze) << c.go;
    EXPECT_TRUE(e.modes.searchNow) << c.go;
    e.modes.searchNow = false;
  }
  ExecuteCommand(e, "setoption name MultiPV value 99");
  EXPECT_EQ(e.settings.multiPv, kMaxMultiPv);
  ExecuteCommand(e, "setoption name MultiPV value 1");
  EXPECT_EQ(e.settings.multiPv, 1);
}

}  // namespace
}  // namespace corvane::test
