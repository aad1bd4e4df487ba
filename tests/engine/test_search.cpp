// Search sanity through the corvane binary: the mates of the fixture suite
// are found at modest depth, and positions from seeded random games always
// get a legal best move (checked against stockfish's move list).
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "corvane_session.h"
#include "support.h"

namespace tav::test {
namespace {

std::string BestMoveOf(const std::string& line) {
  std::istringstream in(line);
  std::string word, move;
  in >> word >> move;
  return move;
}

TEST(CorvaneSearch, FindsTheMatesInTwoAtModestDepth) {
  struct Case {
    const char* fen;
    const char* mate;
  };
  // The positions of corvane_mate_in_two.epd with their solutions.
  const Case cases[] = {
      {"r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - -", "d5d8"},
      {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - -", "g2g1"},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", "d5f6"},
      {"5rk1/1p1q2bp/p2pN1p1/2pP2Bn/2P3P1/1P6/P4QKP/5R2 w - -", "f2f8"},
      {"r2qk2r/pb4pp/1n2Pb2/2B2Q2/p1p5/2P5/2B2PPP/RN2R1K1 w - -", "f5g6"},
  };
  // The reduced search must see them too.
  for (const char* reductions : {"false", "true"}) {
    CorvaneSession s;
    s.Send("uci");
    s.WaitForPrefix("uciok");
    s.Send(std::string("setoption name Reductions value ") + reductions);
    for (const Case& c : cases) {
      size_t from = s.Lines().size();
      s.Send(std::string("position fen ") + c.fen);
      s.Send("go depth 4");
      EXPECT_EQ(BestMoveOf(s.WaitForPrefix("bestmove ")), c.mate) << c.fen << " " << reductions;
      bool mateInTwo = false;
      for (size_t i = from; i < s.Lines().size(); ++i)
        mateInTwo |= s.Lines()[i].find(" score mate 2 ") != std::string::npos;
      EXPECT_TRUE(mateInTwo) << c.fen << " " << reductions;
    }
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
  }
}

TEST(CorvaneSearch, LegalBestMovesOnRandomGamePositions) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  const std::vector<std::string> fens = corvane::test::RandomGamePositions(40);
  CorvaneSession s;
  s.Send("uci");
  s.WaitForPrefix("uciok");
  for (size_t i = 0; i < fens.size(); ++i) {
    s.Send("position fen " + fens[i]);
    // Fixed depths and short fixed times, so both the depth limit and the
    // clock end searches.
    s.Send(i % 2 ? "go depth 3" : "go movetime 20");
    std::string move = BestMoveOf(s.WaitForPrefix("bestmove "));
    std::vector<std::string> legal = StockfishLegalMoves(stockfish, fens[i]);
    EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end())
        << fens[i] << " -> " << move;
  }
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

}  // namespace
}  // namespace tav::test
