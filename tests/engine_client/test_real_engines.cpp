// The controller against real UCI engines: Debian's stockfish and our corvane.
#include <sstream>

#include "core/fen.h"
#include "core/parser.h"
#include "engine_client/engine_controller.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string kSicilian = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -";
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";

// Every move of the line is legal, played from the position in turn.
bool LineIsLegal(const std::string& epd, const std::string& bestLine) {
  // Builds a board from the EPD and plays each space-separated move in turn. It fails on an
  // unreadable EPD or on the first move the parser rejects, and an empty line counts as legal.
  ChessBoardType board;
  if (!MakeBoardFromEPD(epd, board)) return false;
  TChessParser parser;
  parser.SetBoard(board);
  std::istringstream moves(bestLine);
  for (std::string move; moves >> move;) {
    if (!parser.PlayMove(move)) return false;
  }
  return true;
}

// The same scenario for any engine path: connect, analyse one position, switch to another
// mid-search, stop, resend, and disconnect. The log must then hold each kind of command that was
// sent.
void AnalyseWithRealEngine(const std::string& path) {
  ScriptedPrompts prompts;
  SteadyClock clock;
  TEngineClientOptions options;
  // Only the waits for first output and for the handshake differ from the defaults.
  options.SpeakWaitMs = 500;
  options.HandshakeWaitMs = 20000;
  TempDir dir;
  TChessEngineController engine(prompts, clock, options);
  engine.SetLogFileName((dir / "engine.log").string());

  ASSERT_TRUE(engine.Connect(path));
  const pid_t pid = engine.GetEngineProcessId();
  EXPECT_NE(engine.GetCopyright(), "???");

  ASSERT_TRUE(engine.SendEPDPositionToEngine(kSicilian, 2));
  ASSERT_TRUE(WaitUntil([&] { return engine.GetDepth() >= 4 && !engine.GetBestLine().empty(); }));
  TEngineAnalysis a = engine.GetAnalysis();
  // With 2 plies played and White to move, the numbered line starts at move 2.
  EXPECT_EQ(a.PrincipalVariation.substr(0, 2), "2.") << a.PrincipalVariation;
  EXPECT_TRUE(LineIsLegal(kSicilian, a.BestLine)) << a.BestLine;
  EXPECT_NE(a.Score, kNoEngineScore);
  EXPECT_GT(a.Nodes, 0);
  // The hint is the first word of the best line.
  EXPECT_EQ(a.HintMove, a.BestLine.substr(0, a.BestLine.find(' ')));

  // A new position mid-analysis: no snapshot may show a line of the old board.
  ASSERT_TRUE(engine.SendEPDPositionToEngine(kAfterE4, 1));
  // Looks at snapshots for up to 20 seconds until depth 4. Each one must hold either a legal line
  // for the new board, starting with Black's move "1...", or no line and no score.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int looks = 0;
  do {
    a = engine.GetAnalysis();
    ++looks;
    if (!a.BestLine.empty()) {
      ASSERT_EQ(a.PrincipalVariation.substr(0, 4), "1...") << a.PrincipalVariation;
      ASSERT_TRUE(LineIsLegal(kAfterE4, a.BestLine)) << a.BestLine;
    } else {
      ASSERT_EQ(a.Score, kNoEngineScore) << "a score without its line";
    }
  } while (a.Depth < 4 && std::chrono::steady_clock::now() < deadline);
  EXPECT_GE(a.Depth, 4) << "after " << looks << " looks";

  // Stop keeps the values on show; the same position may then be sent again.
  engine.StopAnalyzing();
  a = engine.GetAnalysis();
  EXPECT_FALSE(a.Analyzing);
  EXPECT_FALSE(a.BestLine.empty());
  // After a stop the same position is accepted again and analysis resumes.
  ASSERT_TRUE(engine.SendEPDPositionToEngine(kAfterE4, 1));
  EXPECT_TRUE(engine.GetAnalysis().Analyzing);

  engine.Disconnect();
  EXPECT_FALSE(engine.Connected());
  EXPECT_TRUE(NoEngineLeft(pid));
  const std::string log = ReadFile(dir / "engine.log");
  for (const char* sent :
       {"] uci\n", "] isready\n", "] position fen ", "] go infinite\n", "] stop\n", "] quit\n"}) {
    EXPECT_NE(log.find(sent), std::string::npos) << sent;
  }
}

TEST(RealEngines, StockfishAnalysesPositionsAndLeavesNoProcess) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  AnalyseWithRealEngine(stockfish);
}

TEST(RealEngines, CorvaneAnalysesPositionsAndLeavesNoProcess) {
  const std::string corvane = CorvanePath();
  if (corvane.empty()) GTEST_SKIP() << "corvane is not built yet";
  AnalyseWithRealEngine(corvane);
}

TEST(RealEngines, StockfishMultiPvKeepsThreeLines) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  ScriptedPrompts prompts;
  SteadyClock clock;
  // Default options here; MultiPV is set through the startup commands.
  TChessEngineController engine(prompts, clock);
  engine.SetStartupCommands(true, {"uci", "setoption name MultiPV value 3"});
  ASSERT_TRUE(engine.Connect(stockfish));
  ASSERT_TRUE(engine.SendEPDPositionToEngine(kStart, 0));
  ASSERT_TRUE(
      WaitUntil([&] { return engine.GetAnalysis().MultiPvLines == 3 && engine.GetDepth() >= 6; }));
  TEngineAnalysis a = engine.GetAnalysis();
  // The first of the engine's lines feeds the display fields, and the other two are kept in
  // OtherLines.
  EXPECT_EQ(a.MultiPv, 1);
  EXPECT_TRUE(LineIsLegal(kStart, a.BestLine)) << a.BestLine;
  ASSERT_EQ(a.OtherLines.size(), 2u);
  for (const TEngineVariation& line : a.OtherLines) {
    EXPECT_EQ(line.Variation.substr(0, 2), "1.") << line.Variation;
    EXPECT_NE(line.Score, kNoEngineScore);
    // Three different first moves.
    EXPECT_NE(line.Variation.substr(2, line.Variation.find(' ') - 2), a.HintMove);
  }
  engine.Disconnect();
}

}  // namespace
}  // namespace tav::test
