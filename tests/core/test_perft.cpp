// Leaf counts against the published perft results of the standard test
// positions (chessprogramming.org "Perft Results").
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/parser.h"
#include "helpers.h"

namespace tav {
namespace {

using test::Fen;

// counts[d] is the number of leaf positions at depth d + 1.
struct PerftCase {
  const char* name;
  const char* fen;
  std::vector<std::uint64_t> counts;  // depth 1, 2, ...
};

// The mirrored row is the colour-swapped twin of position4, so it must give the same counts.
const PerftCase kCases[] = {
    {"initial",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609}},
    {"kiwipete",
     "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
     {48, 2039, 97862, 4085603}},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"position4",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     {6, 264, 9467, 422333}},
    {"position4 mirrored",
     "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     {6, 264, 9467, 422333}},
    {"position5",
     "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
     {44, 1486, 62379, 2103487}},
    {"position6",
     "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     {46, 2079, 89890, 3894594}},
};

// Every depth listed for each position is checked against Perft, and each failure names the
// position and the depth.
TEST(Perft, PublishedCounts) {
  for (const auto& c : kCases) {
    const ChessBoardType board = Fen(c.fen);
    for (std::size_t d = 0; d < c.counts.size(); ++d) {
      EXPECT_EQ(Perft(board, int(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
    }
  }
}

// PerftDivide splits kiwipete's depth-3 count by root move. Its entries must follow LegalMoves
// order one for one and sum to 97862, the table's depth-3 count. Perft at depth 0 counts the root
// alone, giving 1.
TEST(Perft, DivideSumsToTheTotalAndFollowsTheListOrder) {
  const ChessBoardType board = Fen(kCases[1].fen);
  TChessParser parser;
  parser.SetBoard(board);
  const auto legal = parser.LegalMoves();
  const auto divide = PerftDivide(board, 3);
  ASSERT_EQ(divide.size(), legal.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < divide.size(); ++i) {
    EXPECT_TRUE(MovesAreEqual(divide[i].Move, legal[i]));
    total += divide[i].Count;
  }
  EXPECT_EQ(total, 97862u);
  EXPECT_EQ(Perft(board, 0), 1u);
}

}  // namespace
}  // namespace tav
