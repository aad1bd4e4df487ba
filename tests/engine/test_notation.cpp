// Move texts: coordinates, SAN (against chess.js), parsing, the diagram.
#include "notation.h"

#include <set>
#include <sstream>

#include "board_fixture.h"
#include "movegen.h"
#include "support.h"

namespace corvane::test {
namespace {

// Positions that need every SAN feature, then positions of random games.
std::vector<std::string> GamePositions(int count) {
  // The fixed positions cover castling both ways, promotions with captures, file, rank and square
  // disambiguation, mate, and en passant. Random positions with seed 4242 then fill up to count,
  // so count must be at least 6.
  std::vector<std::string> fens = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
      "1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -",  // knights needing file, rank or both
      "8/7k/8/8/Q2Q4/8/8/Q3K3 w - -",          // queens needing file, rank or square
      "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -",      // back-rank mate
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
  };
  const std::vector<std::string> random = RandomGamePositions(count - int(fens.size()), 4242);
  fens.insert(fens.end(), random.begin(), random.end());
  return fens;
}

// The test is skipped when node is absent. Each FEN is sent with six fields, and the script
// answers one line per FEN: that position's SAN texts separated by spaces, or a line starting with
// ERROR.
TEST(Notation, SanMatchesChessJs) {
  TAV_REQUIRE_TOOL(node, "node");
  const std::string script = (tav::test::SourceDir() / "tools/oracles/san_moves.js").string();
  const std::vector<std::string> fens = GamePositions(150);
  std::string input;
  for (std::string fen : fens) {
    while (fen.back() == ' ') fen.pop_back();
    input += fen + " 0 1\n";
  }
  const tav::test::RunResult run = tav::test::RunProgram({node, script}, input, 120);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  for (const std::string& fen : fens) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << fen;
    ASSERT_NE(line.rfind("ERROR", 0), 0u) << fen << ": " << line;
    std::istringstream words(line);
    // The texts are compared as multisets, so order is ignored but a missing or duplicated text
    // still fails.
    const std::multiset<std::string> expected{std::istream_iterator<std::string>(words), {}};
    auto p = FromFen(fen);
    MoveCode list[kMaxMoves];
    const int n = GenerateLegal(*p, list);
    std::multiset<std::string> ours;
    for (int i = 0; i < n; ++i) ours.insert(MoveToSan(*p, list[i]));
    EXPECT_EQ(ours, expected) << fen;
  }
}

TEST(Notation, EveryLegalMoveParsesBackFromEachOfItsTexts) {
  for (const std::string& fen : GamePositions(80)) {
    auto p = FromFen(fen);
    MoveCode list[kMaxMoves];
    const int n = GenerateLegal(*p, list);
    for (int i = 0; i < n; ++i) {
      // The true form is compact, such as "e7e8q", and the false form is spaced, such as
      // "e7-e8=q", as TextForms shows. Each of the three texts must parse back to the identical
      // code.
      for (const std::string& text : {MoveToSan(*p, list[i]), MoveToCoordinate(list[i], true),
                                      MoveToCoordinate(list[i], false)})
        EXPECT_EQ(ParseLegalMove(*p, text), list[i]) << fen << " " << text;
    }
  }
}

// The fifth MakeMove argument is the promotion piece: 4 queen, 3 rook, 2 bishop, 1 knight,
// matching the expected texts.
TEST(Notation, ParsingTable) {
  struct Case {
    const char* fen;
    const char* text;
    MoveCode move;  // 0: refused
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O", kWhiteShortCastle},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "0-0-0", kWhiteLongCastle},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", kBlackLongCastle},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", kWhiteShortCastle},
      // Without the right e1g1 is an ordinary (and illegal) king move.
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", "e1g1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", "O-O", 0},
      // A pawn reaching the last rank without a letter becomes a queen.
      {"8/4P3/8/8/8/8/k7/4K3 w - -", "e7e8", MakeMove(E7, E8, WP, 0, 4)},
      {"8/4P3/8/8/8/8/k7/4K3 w - -", "e8", MakeMove(E7, E8, WP, 0, 4)},
      {"8/4P3/8/8/8/8/k7/4K3 w - -", "e7e8n", MakeMove(E7, E8, WP, 0, 1)},
      {"8/4P3/8/8/8/8/k7/4K3 w - -", "e7-e8=r", MakeMove(E7, E8, WP, 0, 3)},
      {"8/4P3/8/8/8/8/k7/4K3 w - -", "e8=B+", MakeMove(E7, E8, WP, 0, 2)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd6 e.p.", MakeMove(E5, D6, WP, BP)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "exd6ep", MakeMove(E5, D6, WP, BP)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "ed6", MakeMove(E5, D6, WP, BP)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", MakeMove(E5, D6, WP, BP)},
      {kInitialFen, "Nf3", MakeMove(G1, F3, WN)},
      {kInitialFen, "e4!?", MakeMove(E2, E4, WP)},
      {kInitialFen, "Nd2", 0},  // blocked square
      {kInitialFen, "e5", 0},
      {kInitialFen, "Ke2", 0},
      {kInitialFen, "", 0},
      {kInitialFen, "zz9", 0},
      {kInitialFen, "i2i4", 0},
      {"1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -", "Nce3", 0},  // still ambiguous
      {"1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -", "N4e3", 0},
      {"1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -", "Nde3", MakeMove(D5, E3, WN)},
      {"1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -", "Nc4e3", MakeMove(C4, E3, WN)},
      {"1k6/8/8/3N1N2/2N3N1/8/2N3N1/K7 w - -", "Ng2e3", MakeMove(G2, E3, WN)},
      // A pinned knight cannot be the one meant.
      {"4k3/8/8/8/4r3/8/2N1N3/4K3 w - -", "Nd4", MakeMove(C2, D4, WN)},
  };
  for (const Case& c : cases) {
    auto p = FromFen(c.fen);
    EXPECT_EQ(ParseLegalMove(*p, c.text), c.move) << c.fen << " '" << c.text << "'";
  }
}

TEST(Notation, TextForms) {
  const MoveCode promo = MakeMove(E7, E8, WP, 0, 4);
  EXPECT_EQ(MoveToCoordinate(promo, true), "e7e8q");
  EXPECT_EQ(MoveToCoordinate(promo, false), "e7-e8=q");
  // The fourth argument is the captured piece, here a rook taken on a8 while promoting to a
  // knight.
  EXPECT_EQ(MoveToCoordinate(MakeMove(B7, A8, WP, BR, 1), true), "b7a8n");
  EXPECT_EQ(MoveToCoordinate(0, true), "Nomove");
  EXPECT_EQ(MoveToSan(*FromFen(kInitialFen), 0), "Nomove");
  // A move that leaves the own king attacked.
  auto p = FromFen("4k3/8/8/8/8/8/4r3/4K3 w - -");
  EXPECT_EQ(MoveToSan(*p, MakeMove(E1, F2, WK)), "Illegal move: e1-f2");
  EXPECT_EQ(MoveToSan(*p, MakeMove(E1, E2, WK, BR)), "Kxe2");
  EXPECT_EQ(ParseSquare("a1"), A1);
  EXPECT_EQ(ParseSquare("h8"), H8);
  // Squares off the board, by file or by rank, give -1.
  EXPECT_EQ(ParseSquare("i1"), -1);
  EXPECT_EQ(ParseSquare("a9"), -1);
}

TEST(Notation, Diagram) {
  // Rank 8 is printed on top. Black pieces show as '*' plus a lowercase letter, White pieces as an
  // uppercase letter followed by a space, and the number passed in heads the diagram in
  // parentheses.
  auto p = FromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  const std::string rule = "      +---+---+---+---+---+---+---+---+\n";
  const std::string expected = "(1) Black to move:\n" + rule +
                               "    8 | *r| *n| *b| *q| *k| *b| *n| *r|\n" + rule +
                               "    7 | *p| *p| *p| *p| *p| *p| *p| *p|\n" + rule +
                               "    6 |   |   |   |   |   |   |   |   |\n" + rule +
                               "    5 |   |   |   |   |   |   |   |   |\n" + rule +
                               "    4 |   |   |   |   | P |   |   |   |\n" + rule +
                               "    3 |   |   |   |   |   |   |   |   |\n" + rule +
                               "    2 | P | P | P | P |   | P | P | P |\n" + rule +
                               "    1 | R | N | B | Q | K | B | N | R |\n" + rule +
                               "        a   b   c   d   e   f   g   h\n\n";
  EXPECT_EQ(Diagram(*p, 1), expected);
}

}  // namespace
}  // namespace corvane::test
