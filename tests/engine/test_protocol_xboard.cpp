// Scripted xboard sessions with the corvane binary: features, ping, moves
// both ways, illegal moves, time controls, edit mode and analysis.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "corvane_session.h"
#include "support.h"

namespace tav::test {
namespace {

std::string MoveOf(const std::string& line) {
  return line.substr(5);
}

bool IsLegal(const std::string& stockfish, const std::string& fen, const std::string& move) {
  std::vector<std::string> legal = StockfishLegalMoves(stockfish, fen);
  return std::find(legal.begin(), legal.end(), move) != legal.end();
}

void StartXboard(CorvaneSession& s) {
  s.Send("xboard");
  s.Send("protover 2");
  s.WaitForPrefix("feature done=1");
}

// A new game without pondering, searched to the depth, with the engine
// waiting for moves.
void NewForcedGame(CorvaneSession& s, int depth) {
  s.Send("new");
  s.Send("easy");
  s.Send("sd " + std::to_string(depth));
  s.Send("force");
}

// Waits until the engine has read everything sent so far.
void Sync(CorvaneSession& s, int n) {
  s.Send("ping " + std::to_string(n));
  s.WaitForPrefix("pong " + std::to_string(n));
}

TEST(CorvaneXboard, FeaturesComeInOrderAndPingIsAnswered) {
  CorvaneSession s;
  StartXboard(s);
  const std::vector<std::string>& lines = s.Lines();
  // The banner is a log line of the console mode the engine starts in.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Corvane 1.0.1");
  EXPECT_EQ(lines[1], "feature done=0");
  // Each feature once, "done=1" last: an interface stops reading features
  // there.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"feature setboard=1", "feature analyze=1",
                                      "feature myname=\"Corvane 1.0.1\"", "feature ping=1",
                                      "feature done=1"}));
  s.Send("ping 7");
  EXPECT_EQ(s.WaitForPrefix("pong"), "pong 7");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, PlaysLegalMovesAndRefusesIllegalOnes) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  CorvaneSession s;
  StartXboard(s);
  NewForcedGame(s, 3);
  s.Send("e2e4");
  s.Send("e7e5");
  s.Send("go");
  std::string first = MoveOf(s.WaitForPrefix("move "));
  EXPECT_TRUE(
      IsLegal(stockfish, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", first))
      << first;
  // Refused: a pawn moving backwards, squares off the board, a move of the
  // side not to move.
  for (const char* bad : {"e5e6", "h9h1", "d2d4"}) {
    s.Send(bad);
    std::string reply = s.WaitForPrefix("Illegal move: ");
    EXPECT_NE(reply.find(std::string(bad).substr(0, 2)), std::string::npos) << reply;
  }
  // The game goes on with a legal reply.
  s.Send("b8c6");
  std::string second = MoveOf(s.WaitForPrefix("move "));
  EXPECT_FALSE(second.empty());
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, UnknownCommandsGetAnErrorKnownOnesDoNot) {
  CorvaneSession s;
  StartXboard(s);
  for (const char* line : {"accepted setboard", "rejected ping", "random", "computer", "easy",
                           "post", "nopost", "otim 1000", "hint", "bk", "frobnicate now"})
    s.Send(line);
  Sync(s, 1);
  std::vector<std::string> errors;
  for (const std::string& l : s.Lines())
    if (l.rfind("Error", 0) == 0) errors.push_back(l);
  EXPECT_EQ(errors, (std::vector<std::string>{"Error (unknown command): hint",
                                              "Error (unknown command): bk",
                                              "Error (unknown command): frobnicate"}));
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, RemoveTakesBackTheLastTwoPlies) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  CorvaneSession s;
  StartXboard(s);
  NewForcedGame(s, 3);
  for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6"}) s.Send(m);
  s.Send("remove");
  // Legal only with the knight back on g1.
  s.Send("g1e2");
  Sync(s, 1);
  EXPECT_EQ(s.CountPrefix("Illegal move"), 0);
  s.Send("go");
  std::string move = MoveOf(s.WaitForPrefix("move "));
  EXPECT_TRUE(
      IsLegal(stockfish, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPPNPPP/RNBQKB1R b KQkq - 1 2", move))
      << move;
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, PromotionsAreSentAsTheProtocolWritesThem) {
  CorvaneSession s;
  StartXboard(s);
  NewForcedGame(s, 4);
  // Only the pawn can move.
  s.Send("setboard 8/P7/8/8/8/8/7r/K1k5 w - - 0 1");
  s.Send("go");
  EXPECT_EQ(s.WaitForPrefix("move "), "move a7a8q");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, StIsInSeconds) {
  CorvaneSession s;
  StartXboard(s);
  s.Send("new");
  s.Send("easy");
  s.Send("setboard r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7");
  s.Send("st 1");
  s.Send("ping 1");
  s.WaitForPrefix("pong 1");
  auto start = std::chrono::steady_clock::now();
  s.Send("go");
  s.WaitForPrefix("move ");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  // One second per move: neither a hundredth of it nor unbounded.
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 20000);
}

TEST(CorvaneXboard, LevelAndClockGiveTheTimeAllocation) {
  struct Case {
    const char* level;
    const char* time;
    const char* allocated;
  };
  const Case cases[] = {
      {"level 40 5 0", "time 30000", "Time allocated: 7.50"},
      {"level 0 5 0", "time 400", "Time allocated: 0.05"},
      {"level 40 5 0", "time 800", "Time allocated: 0.10"},
      {"level 40 5 2", "time 800", "Time allocated: 1.10"},
      // With an increment and no moves to go: a twenty-fifth of the clock
      // beyond a second and ten increments (at most half the clock) and the latency
      // reserve, plus three quarters of the increment; no halving when the
      // clock runs low.
      {"level 0 2:30 12", "time 15000", "Time allocated: 11.99"},
      {"level 0 1 0.5", "time 6000", "Time allocated: 2.52"},
      {"level 0 0:10 0.1", "time 300", "Time allocated: 0.12"},
      {"level 0 0:10 0.1", "time 50", "Time allocated: 0.07"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CorvaneSession s({"-l", (dir / "log.txt").string()});
    StartXboard(s);
    s.Send("new");
    s.Send("easy");
    s.Send(c.level);
    s.Send(c.time);
    s.Send("otim 30000");
    s.Send("sd 2");
    s.Send("go");
    s.WaitForPrefix("move ");
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_NE(ReadFile(dir / "log.txt").find(std::string(c.allocated) + "\n"), std::string::npos)
        << c.level << " " << c.time;
  }
}

TEST(CorvaneXboard, EditModeSetsUpThePosition) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  CorvaneSession s;
  StartXboard(s);
  s.Send("new");
  s.Send("easy");
  s.Send("force");
  for (const char* line : {"edit", "#", "Ke1", "Ra1", "Pz9", "Hb2", "c", "Ke8", "Pd7", "xd7", "."})
    s.Send(line);
  s.Send("sd 3");
  s.Send("go");
  std::string move = MoveOf(s.WaitForPrefix("move "));
  EXPECT_TRUE(IsLegal(stockfish, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", move)) << move;
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneXboard, AnalyzeReportsStatusAndExits) {
  CorvaneSession s;
  StartXboard(s);
  s.Send("new");
  s.Send("force");
  s.Send("e2e4");
  s.Send("analyze");
  s.Send(".");
  std::string stat = s.WaitForPrefix("stat01: ");
  EXPECT_FALSE(stat.empty());
  s.Send("exit");
  s.Send("ping 9");
  s.WaitForPrefix("pong 9");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  EXPECT_EQ(s.CountPrefix("move "), 0);
}

}  // namespace
}  // namespace tav::test
