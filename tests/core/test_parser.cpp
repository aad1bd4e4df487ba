/*
 * Tests of TChessParser and the notation functions: setting a board, listing legal moves as short
 * algebraic text in a fixed order, reading move text into a resolved move, writing the shortest
 * unambiguous text for a move, playing moves, and building take-back records. Most tests build a
 * parser from a FEN with ParserAt, feed text through Resolve, which reduces the outcome to
 * coordinate text or "illegal", and build moves with Mv. The resolved move is state held inside
 * the parser: SetNotation or NotationFor sets it, and MakeMoveNotation or GetChessMove then
 * require it. Randomized tests replay seeded games from the test helpers and check reading,
 * listing and take-back against the legal move list and against boards set afresh.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "helpers.h"

namespace tav {
namespace {

using test::Fen;

// Builds a parser already set to the FEN position; SetBoard throws for boards it refuses (see the
// last tests), so every FEN used here has both kings and leaves the side not on move out of check.
TChessParser ParserAt(const std::string& fen) {
  TChessParser p;
  p.SetBoard(Fen(fen));
  return p;
}

// From and to squares of what the text resolves to, as "g1f3", or "illegal".
std::string Resolve(TChessParser& p, const std::string& text) {
  // SetNotation resolves the text against the current board without changing it. A promotion comes
  // back with its piece letter in lower case, e.g. "e7e8q".
  p.SetNotation(text);
  if (!p.NotationIsLegal()) return "illegal";
  return CoordinateMove(p.GetChessMove());
}

SquareType Sq(const char* name) {
  return SquareFromName(name);
}
// Builds a move for NotationFor and the board functions; promo 0 means no promotion piece, and the
// fourth field is 1 in every move built here.
ChessMoveType Mv(const char* from, const char* to, PieceType promo = 0) {
  return ChessMoveType{Sq(from), Sq(to), promo, 1};
}

// The list follows the origin squares upward: the b1 and g1 knights come before the second-rank
// pawns, and each pawn's single step comes before its double step.
TEST(Parser, InitialMoveListOrder) {
  TChessParser p;
  const std::vector<std::string> expected = {"Nc3", "Na3", "Nh3", "Nf3", "a3", "a4", "b3",
                                             "b4",  "c3",  "c4",  "d3",  "d4", "e3", "e4",
                                             "f3",  "f4",  "g3",  "g4",  "h3", "h4"};
  EXPECT_EQ(p.MoveList(), expected);
  NotationArrayType array;
  int count = 0;
  // GetMoveList fills a caller-owned array plus a count, and its entries must match MoveList one
  // for one.
  p.GetMoveList(count, array);
  ASSERT_EQ(count, 20);
  for (int i = 0; i < count; ++i) EXPECT_EQ(array[i], expected[i]);
}

TEST(Parser, ListOrderFollowsPieceDirectionsAndPromotionPieces) {
  // Rook on d4: +1, -1, +10, -10; king: +1 then castling, -1 then castling,
  // +10, -10, +11, -11, +9, -9; a pawn on rank 7: Q, R, B, N, each +9, +10, +11.
  TChessParser p = ParserAt("1n2k3/2P5/8/8/3R4/8/8/R3K2R w KQ -");
  // Pieces come in ascending square order (a1, e1, h1, d4, c7), and each piece's moves follow its
  // directions along each ray until blocked. Where two rooks reach the same square, the origin
  // file is added: Rad1 against Rdd1, Raa4 against Rda4, Rhh4 against Rdh4.
  const std::vector<std::string> expected = {
      // a1: +1 (up to its own king), +10 (Ra8 is blocked from e8 by the knight)
      "Rb1",
      "Rc1",
      "Rad1",
      "Ra2",
      "Ra3",
      "Raa4",
      "Ra5",
      "Ra6",
      "Ra7",
      "Ra8",
      // e1
      "Kf1",
      "O-O",
      "Kd1",
      "O-O-O",
      "Ke2",
      "Kf2",
      "Kd2",
      // h1: -1, +10
      "Rg1",
      "Rf1",
      "Rh2",
      "Rh3",
      "Rhh4",
      "Rh5",
      "Rh6",
      "Rh7",
      "Rh8+",
      // d4: +1, -1, +10, -10
      "Re4+",
      "Rf4",
      "Rg4",
      "Rdh4",
      "Rc4",
      "Rb4",
      "Rda4",
      "Rd5",
      "Rd6",
      "Rd7",
      "Rd8+",
      "Rd3",
      "Rd2",
      "Rdd1",
      // c7
      "cxb8=Q+",
      "c8=Q+",
      "cxb8=R+",
      "c8=R+",
      "cxb8=B",
      "c8=B",
      "cxb8=N",
      "c8=N",
  };
  EXPECT_EQ(p.MoveList(), expected);
}

// From the start no black pawn stands beside e4, so EnPassantSquare stays 0. With a black pawn on
// d4 it becomes 34, the square of the pawn that just moved (e4, under the rank*10+file numbering
// that the +1 and +10 directions imply).
TEST(Parser, EnPassantSquareOnlyWhenAnEnemyPawnStandsBeside) {
  TChessParser p;
  ASSERT_TRUE(p.PlayMove("e4"));
  EXPECT_EQ(p.GetBoard().EnPassantSquare, 0);
  TChessParser q = ParserAt("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
  ASSERT_TRUE(q.PlayMove("e4"));
  EXPECT_EQ(q.GetBoard().EnPassantSquare, 34);
  EXPECT_EQ(Resolve(q, "dxe3"), "d4e3");
  // Playing dxe3 empties e4, and RefreshSquare1 names that square, the one changed besides from
  // and to. The capture also resets EnPassantSquare to 0.
  q.MakeMoveNotation();
  EXPECT_EQ(q.PieceOnSquare(34), 0);  // the pawn taken en passant is gone
  EXPECT_EQ(q.RefreshSquare1(), 34);
  EXPECT_EQ(q.GetBoard().EnPassantSquare, 0);
}

// The f3 knight is pinned against the h1 king by the d5 bishop, so only b1 reaches d2. Nd2
// therefore needs no origin hint, and the pinned knight's move gets no text at all.
TEST(Parser, PinnedPieceIsNoCandidate) {
  TChessParser p = ParserAt("4k3/8/8/3b4/8/5N2/8/1N5K w - -");
  EXPECT_EQ(Resolve(p, "Nd2"), "b1d2");
  EXPECT_EQ(p.NotationFor(Mv("b1", "d2")), "Nd2");
  EXPECT_EQ(p.NotationFor(Mv("f3", "d2")), "");
}

// Castling is refused when the king is in check, passes through or lands on an attacked square,
// has an occupied square between king and rook, or lacks the right. An attacked b1 does not stop
// the queen's side castling, since the king never crosses b1.
TEST(Parser, CastlingRules) {
  struct Case {
    const char* fen;
    bool kingside, queenside;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQ -", true, true},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQ -", false, false},  // in check
      {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQ -", false, true},   // through f1
      {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQ -", false, true},   // onto g1
      {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQ -", true, false},   // through d1
      {"r3k2r/8/8/8/2r5/8/8/R3K2R w KQ -", true, false},   // onto c1
      {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQ -", true, true},    // b1 attacked does not matter
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQ -", true, false},    // b1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K1NR w KQ -", false, true},    // g1 occupied
      {"r3k2r/8/8/8/8/8/8/R3K2R w K -", true, false},      // no right
      {"r3k2r/8/8/8/8/8/8/R3K2R b kq -", true, true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b q -", false, true},
  };
  for (const auto& c : cases) {
    TChessParser p = ParserAt(c.fen);
    EXPECT_EQ(Resolve(p, "O-O") != "illegal", c.kingside) << c.fen;
    EXPECT_EQ(Resolve(p, "O-O-O") != "illegal", c.queenside) << c.fen;
  }
}

// Rights alone do not make castling legal: the king must stand on e1 and a rook must stand in the
// corner.
TEST(Parser, CastlingNeedsKingAndRookOnTheirSquaresWhateverTheRights) {
  const auto boardWith = [](std::initializer_list<std::pair<const char*, PieceType>> pieces) {
    ChessBoardType b;
    for (const auto& [square, piece] : pieces) SetPiece(b, Sq(square), piece);
    // Both white rights are switched on in every board built here, so only the placement of pieces
    // decides.
    b.WhiteCanCastleKingside = b.WhiteCanCastleQueenside = true;
    return b;
  };
  TChessParser p;
  p.SetBoard(boardWith({{"e1", kWhiteKing}, {"a1", kWhiteRook}, {"e8", kBlackKing}}));
  EXPECT_EQ(Resolve(p, "O-O"), "illegal");  // no rook on h1
  EXPECT_EQ(Resolve(p, "O-O-O"), "e1c1");
  p.SetBoard(boardWith({{"e1", kWhiteKing}, {"h1", kWhiteKnight}, {"e8", kBlackKing}}));
  EXPECT_EQ(Resolve(p, "O-O"), "illegal");  // a knight is no rook
  p.SetBoard(
      boardWith({{"d1", kWhiteKing}, {"h1", kWhiteRook}, {"a1", kWhiteRook}, {"e8", kBlackKing}}));
  // With the king on d1, neither castling is offered, the two-square king move to b1 has no text,
  // and no listed text contains O-O.
  EXPECT_EQ(Resolve(p, "O-O"), "illegal");  // king away from e1
  EXPECT_EQ(Resolve(p, "O-O-O"), "illegal");
  EXPECT_EQ(p.NotationFor(Mv("d1", "b1")), "");
  for (const auto& m : p.MoveList()) EXPECT_EQ(m.find("O-O"), std::string::npos) << m;
}

// Castling moves the rook as well, and RefreshSquare1 and RefreshSquare2 report the rook's two
// squares: for O-O the new square comes first, for O-O-O the old one.
TEST(Parser, CastlingMovesTheRookAndClearsRights) {
  TChessParser p = ParserAt("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  ASSERT_TRUE(p.PlayMove("O-O"));
  EXPECT_EQ(p.PieceOnSquare(Sq("g1")), kWhiteKing);
  EXPECT_EQ(p.PieceOnSquare(Sq("f1")), kWhiteRook);
  EXPECT_EQ(p.PieceOnSquare(Sq("h1")), 0);
  EXPECT_EQ(p.RefreshSquare1(), Sq("f1"));
  EXPECT_EQ(p.RefreshSquare2(), Sq("h1"));
  // Castling either way clears both of the mover's rights.
  EXPECT_FALSE(p.GetBoard().WhiteCanCastleKingside || p.GetBoard().WhiteCanCastleQueenside);
  ASSERT_TRUE(p.PlayMove("O-O-O"));
  EXPECT_EQ(p.PieceOnSquare(Sq("c8")), kBlackKing);
  EXPECT_EQ(p.PieceOnSquare(Sq("d8")), kBlackRook);
  EXPECT_EQ(p.RefreshSquare1(), Sq("a8"));
  EXPECT_EQ(p.RefreshSquare2(), Sq("d8"));

  // Capturing a rook in its corner takes away that right; a rook move its own.
  TChessParser q = ParserAt("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  ASSERT_TRUE(q.PlayMove("Rxh8+"));
  EXPECT_FALSE(q.GetBoard().BlackCanCastleKingside);
  EXPECT_TRUE(q.GetBoard().BlackCanCastleQueenside);
  EXPECT_FALSE(q.GetBoard().WhiteCanCastleKingside);
  EXPECT_TRUE(q.GetBoard().WhiteCanCastleQueenside);
  EXPECT_EQ(q.RefreshSquare1(), kNoSquare);
}

// A pawn reaching the last rank must name its piece, so bare "e8" is refused. NotationFor gives
// empty text for such a move when it has no promotion piece or has a king as the piece.
TEST(Parser, PromotionNeedsAPieceLetter) {
  TChessParser p = ParserAt("8/4P3/8/8/8/8/k7/4K3 w - -");
  EXPECT_EQ(Resolve(p, "e8"), "illegal");
  // The piece may follow the square directly, after "=", with a check mark, or in brackets.
  for (const char* text : {"e8Q", "e8=Q", "e8=Q+", "e8(Q)"})
    EXPECT_EQ(Resolve(p, text), "e7e8q") << text;
  EXPECT_EQ(Resolve(p, "e8=N"), "e7e8n");
  EXPECT_EQ(p.NotationFor(Mv("e7", "e8")), "");
  EXPECT_EQ(p.NotationFor(Mv("e7", "e8", kWhiteKing)), "");
  EXPECT_EQ(p.NotationFor(Mv("e7", "e8", kWhiteRook)), "e8=R");
  ASSERT_TRUE(p.PlayMove("e8=R"));
  EXPECT_EQ(p.PieceOnSquare(Sq("e8")), kWhiteRook);
}

// A promotion piece given in either colour's code, or read from text, is stored in the colour of
// the side on move, here Black. BoardAfterMove given a white knight code yields the same board as
// playing d1=N.
TEST(Parser, PromotionPieceIsAlwaysInTheMoversColour) {
  TChessParser p = ParserAt("4k3/8/8/8/8/8/3p4/K7 b - -");
  // Given in white codes, in black codes, or read from text: the same move.
  for (PieceType given : {kWhiteQueen, kBlackQueen}) {
    // The board is set again on each pass because MakeMoveNotation plays the move on it.
    p.SetBoard(Fen("4k3/8/8/8/8/8/3p4/K7 b - -"));
    ASSERT_EQ(p.NotationFor(Mv("d2", "d1", given)), "d1=Q+");
    EXPECT_EQ(p.GetChessMove().PromotionPiece, kBlackQueen);
    p.MakeMoveNotation();
    EXPECT_EQ(p.PieceOnSquare(Sq("d1")), kBlackQueen);
  }
  p.SetBoard(Fen("4k3/8/8/8/8/8/3p4/K7 b - -"));
  EXPECT_EQ(Resolve(p, "d1=Q"), "d2d1q");
  EXPECT_EQ(p.GetChessMove().PromotionPiece, kBlackQueen);
  EXPECT_EQ(BoardAfterMove(Fen("4k3/8/8/8/8/8/3p4/K7 b - -"), Mv("d2", "d1", kWhiteKnight)), [&] {
    TChessParser q = ParserAt("4k3/8/8/8/8/8/3p4/K7 b - -");
    EXPECT_TRUE(q.PlayMove("d1=N"));
    return q.GetBoard();
  }());
}

// After f3 e5 g4, Qh4 is mate. NotationFor writes mate with "+" rather than "#", and a mated side
// has an empty move list.
TEST(Parser, MateAndStalemate) {
  TChessParser p;
  for (const char* m : {"f3", "e5", "g4"}) ASSERT_TRUE(p.PlayMove(m));
  EXPECT_EQ(p.NotationFor(Mv("d8", "h4")), "Qh4+");  // mate is written with "+"
  ASSERT_TRUE(p.PlayMove("Qh4"));
  EXPECT_TRUE(p.IsCheckmate());
  EXPECT_FALSE(p.IsStalemate());
  EXPECT_TRUE(p.MoveList().empty());

  // Black's king on h8 has no move and is not in check, so this is stalemate and not mate.
  TChessParser s = ParserAt("7k/5Q2/6K1/8/8/8/8/8 b - -");
  EXPECT_TRUE(s.IsStalemate());
  EXPECT_FALSE(s.IsCheckmate());
  EXPECT_FALSE(s.SideOnMoveIsInCheck());
}

// NotationFor tries no origin hint first, then the origin file, then the origin rank, then the
// full origin square. With knights on b1 and f3 the files differ, so the result is Nbd2. With b1
// and b3 the file is shared, so it is N1d2. With a third knight on f1 sharing b1's rank, only
// Nb1d2 is unique. Illegal, impossible and out-of-turn moves give empty text.
TEST(Notation, WriterChoosesTheShortestUnambiguousForm) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    PieceType promo;
    const char* expected;
  } cases[] = {
      {kStartFEN, "g1", "f3", 0, "Nf3"},
      {kStartFEN, "e2", "e4", 0, "e4"},
      {kStartFEN, "e2", "e5", 0, ""},
      {kStartFEN, "e3", "e4", 0, ""},
      {kStartFEN, "e7", "e5", 0, ""},  // not Black's turn
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1", "d2", 0, "Nbd2"},
      {"4k3/8/8/8/8/1N6/8/1N2K3 w - -", "b1", "d2", 0, "N1d2"},
      {"4k3/8/8/8/8/1N6/8/1N2KN2 w - -", "b1", "d2", 0, "Nb1d2"},
      {"3r4/4P3/8/k7/8/8/8/4K3 w - -", "e7", "d8", kWhiteQueen, "exd8=Q+"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1", "g1", 0, "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1", "c1", 0, "O-O-O"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", "d6", 0, "exd6"},
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2", "e4", 0, "e4"},
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - -", "e2", "e4", 0, ""},  // blocked by its own pawn
  };
  for (const auto& c : cases) {
    TChessParser p = ParserAt(c.fen);
    EXPECT_EQ(p.NotationFor(Mv(c.from, c.to, c.promo)), c.expected)
        << c.fen << " " << c.from << c.to;
  }
}

// Capture and check marks are written only while their flags are on. MoveIsCapturing and
// MoveIsChecking describe the resolved move whatever the flags are.
TEST(Notation, CaptureAndCheckMarksFollowTheFlags) {
  TChessParser p;
  for (const char* m : {"e4", "e5", "Bc4", "a6"}) ASSERT_TRUE(p.PlayMove(m));
  EXPECT_EQ(p.NotationFor(Mv("c4", "f7")), "Bxf7+");
  EXPECT_TRUE(p.MoveIsCapturing());
  EXPECT_TRUE(p.MoveIsChecking());
  p.SetIndicateCaptures(false);
  EXPECT_EQ(p.NotationFor(Mv("c4", "f7")), "Bf7+");
  p.SetIndicateChecks(false);
  EXPECT_EQ(p.NotationFor(Mv("c4", "f7")), "Bf7");
  // The move stays resolved after NotationFor and can be played; the flags
  // keep describing it after it was played.
  p.MakeMoveNotation();
  EXPECT_EQ(p.PieceOnSquare(Sq("f7")), kWhiteBishop);
  EXPECT_TRUE(p.MoveIsCapturing());
  EXPECT_TRUE(p.MoveIsChecking());
  // Kxf7 resolves for Black: it captures the bishop but gives no check.
  p.SetNotation("Kxf7");
  ASSERT_TRUE(p.NotationIsLegal());
  EXPECT_TRUE(p.MoveIsCapturing());
  EXPECT_FALSE(p.MoveIsChecking());
}

// ShortAlgebraicNotationFor reads coordinate text. The promotion letter is q, r, b or n in either
// case, whatever the piece letters, while the output uses the current piece letters. A last-rank
// pawn move without a promotion letter, or a lone square, gives empty text.
TEST(Notation, CoordinateMovesReadPromotionLettersWhateverThePieceLetters) {
  TChessParser p = ParserAt("8/4P3/8/8/8/8/k7/4K3 w - -");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8q"), "e8=Q");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8N"), "e8=N");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8"), "");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7"), "");
  // The five-string setter takes king, queen, knight, bishop, rook, so "e7e8r" comes out as
  // "e8=T".
  p.SetPieceLetters("K", "D", "S", "L", "T");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8q"), "e8=D");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8r"), "e8=T");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8n"), "e8=S");
  EXPECT_EQ(p.ShortAlgebraicNotationFor("e7e8d"), "");
  TChessParser q = ParserAt("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  // A king moving two files in coordinate text is written as castling.
  EXPECT_EQ(q.ShortAlgebraicNotationFor("e1g1"), "O-O");
}

// Reading accepts lower-case piece letters, dashes, capture and check marks, origin squares or
// hints, and annotation marks; every text here must resolve to g1f3, except "e4,5", which resolves
// to e2e4.
TEST(Notation, ReadingMoveText) {
  TChessParser start;
  for (const char* text :
       {"nf3", "Nf3", "N-f3", "Ng1-f3", "Ng1xf3+", "Ngf3", "N1f3", "Nf3!?", "e4,5"}) {
    const std::string expected = std::string(text) == "e4,5" ? "e2e4" : "g1f3";
    EXPECT_EQ(Resolve(start, text), expected) << text;
  }
  // Each of these is refused: the text is empty, partial, names an off-board square, fits no legal
  // move, or has a hint that fits no knight. O-O is refused because the g1 knight and f1 bishop
  // still stand between king and rook.
  for (const char* text :
       {"", "N", "Nf", "Nf9", "Kf3", "e5", "Nhf3", "N2f3", "Bb5", "xyz", "O-O"}) {
    EXPECT_EQ(Resolve(start, text), "illegal") << text;
  }

  // Zeros and lower-case o read as castling letters. With b1 occupied, O-O-O is refused rather
  // than read as O-O, and Kg1 never stands for castling.
  TChessParser castle = ParserAt("r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -");
  for (const char* text : {"0-0", "o-o", "O-O+", "O-O"})
    EXPECT_EQ(Resolve(castle, text), "e1g1") << text;
  EXPECT_EQ(Resolve(castle, "O-O-O"), "illegal");  // b1 occupied: never read as O-O
  EXPECT_EQ(Resolve(castle, "Kg1"), "illegal");

  // The en passant capture reads with or without an e.p. mark, and even as "ed", since only one
  // pawn move goes from the e file to the d file.
  TChessParser ep = ParserAt("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  for (const char* text : {"exd6ep", "exd6", "exd6 e.p.", "ed6", "ed"}) {
    EXPECT_EQ(Resolve(ep, text), "e5d6") << text;
  }

  // Knights on b1 and f3 both reach d2, so bare Nd2 is ambiguous and refused; the origin file
  // picks one of them.
  TChessParser twoKnights = ParserAt("4k3/8/8/8/8/5N2/8/1N2K3 w - -");
  EXPECT_EQ(Resolve(twoKnights, "Nd2"), "illegal");
  EXPECT_EQ(Resolve(twoKnights, "Nbd2"), "b1d2");
  EXPECT_EQ(Resolve(twoKnights, "Nfd2"), "f3d2");
}

// A pawn capture text needs an origin file next to the target's file. The same file, or a file
// farther away, is refused with or without the x.
TEST(Notation, PawnsCaptureOnlyFromAnAdjacentFile) {
  TChessParser p = ParserAt("4k3/8/8/1p6/2P5/8/8/4K3 w - -");
  EXPECT_EQ(Resolve(p, "cb5"), "c4b5");
  EXPECT_EQ(Resolve(p, "cxb5"), "c4b5");
  for (const char* text : {"bb5", "db5", "hb5", "ab5", "bxb5", "hxb5"}) {
    EXPECT_EQ(Resolve(p, text), "illegal") << text;
  }
  TChessParser black = ParserAt("4k3/8/8/2p5/1P6/8/8/4K3 b - -");
  EXPECT_EQ(Resolve(black, "cxb4"), "c5b4");
  for (const char* text : {"bb4", "db4", "ab4", "hb4"})
    EXPECT_EQ(Resolve(black, text), "illegal") << text;
}

TEST(Notation, CustomPieceLetters) {
  TChessParser p;
  // The TPieceLetters fields run king, queen, rook, bishop, knight, as the knight's S here shows;
  // this differs from the order of the five-string setter used below.
  p.SetPieceLetters(TPieceLetters{"K", "D", "T", "L", "S"});
  EXPECT_EQ(Resolve(p, "Sf3"), "g1f3");
  EXPECT_EQ(p.GetNotation(), "Sf3");
  EXPECT_EQ(Resolve(p, "sf3"), "g1f3");
  EXPECT_EQ(Resolve(p, "Nf3"), "f2f3");  // "N" is no piece letter now and is dropped
  // The list is written with the new letters, so the first entry is Sc3.
  EXPECT_EQ(p.MoveList()[0], "Sc3");
  TChessParser q;
  q.SetPieceLetters("K", "D", "S", "L", "T");  // king, queen, knight, bishop, rook
  EXPECT_EQ(q.GetPieceLetters().Knight, "S");
  EXPECT_EQ(q.GetPieceLetters().Rook, "T");
  // Empty fields fall back to the defaults K and N, and "Dame" is stored as "D".
  q.SetPieceLetters(TPieceLetters{"", "Dame", "T", "L", ""});
  EXPECT_EQ(q.GetPieceLetters(), (TPieceLetters{"K", "D", "T", "L", "N"}));
  // Letters beyond ASCII read and write alike.
  TChessParser r;
  r.SetPieceLetters(TPieceLetters{"К", "Ф", "Л", "С", "Н"});
  EXPECT_EQ(r.NotationFor(Mv("g1", "f3")), "Нf3");
  EXPECT_EQ(Resolve(r, "Нf3"), "g1f3");
  // Кe2 is refused because the king cannot go to e2, which its own pawn holds.
  EXPECT_EQ(Resolve(r, "Кe2"), "illegal");
}

// CleanNotation removes capture, check and mate signs, dashes other than castling's, colons,
// annotation marks, dots and an ep suffix in either case. It turns zeros and lower-case o into O
// and capitalises a lower-case piece letter other than b, which stays a pawn file. A spaced "e.p."
// leaves an e behind, as in "ed6e".
TEST(Notation, CleanNotationTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"Nxf3+", "Nf3"},
      {"exd8=Q#", "ed8Q"},
      {"0-0-0", "O-O-O"},
      {"0-0", "O-O"},
      {"o-o", "O-O"},
      {"O-O+", "O-O"},
      {"e4!?", "e4"},
      {"exd6 e.p.", "ed6e"},
      {"exd6ep", "ed6"},
      {"exd6EP", "ed6"},
      {"nf3", "Nf3"},
      {"kxe2", "Ke2"},
      {"bxc3", "bc3"},
      {"Ng1-f3", "Ng1f3"},
      {"1.e4", "1e4"},
      {"", ""},
      {"e4", "e4"},
      {"OOOO", "OOOO"},
      {"Qh4#", "Qh4"},
      {"Rd1:d7", "Rd1d7"},
      // Text beyond ASCII: its characters count as one each and are dropped.
      {"Nxf3‼", "Nf3"},
      {"0–0", "O-O"},
      {"0–0–0", "O-O-O"},
      {"Кxe2", "e2"},
      {"exd6é.p.", "ed6"},
      {"ℕf3ep", "f3"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CleanNotation(in), out) << in;
  // The third argument caps the result's length, so "Ng1f3" limited to three characters gives
  // "Ng1".
  EXPECT_EQ(CleanNotation("Ng1f3", TPieceLetters{}, 3), "Ng1");
  // This overload takes the length limit first, then five letters. S is among them and N is not,
  // so the N of "Nxf3" is dropped like any other unknown letter.
  EXPECT_EQ(CleanNotation("Sxf3", 255, "K", "S", "L", "T", "D"), "Sf3");
  EXPECT_EQ(CleanNotation("Nxf3", 255, "K", "S", "L", "T", "D"), "f3");
}

// Every piece text (with and without an origin hint) and every pawn text
// (push, capture, promotion) of every target square, read in positions of
// random games, against the list of legal moves: a piece text names the one
// legal move that fits it, or none when no move or several fit; a pawn text
// names its move, and a pawn reaching the last rank must name its piece.
TEST(Notation, ReadingAgreesWithTheLegalMoveList) {
  // The loops below index this string by white piece code to get each piece's letter.
  const std::string kPieceLetters = " PNBRQK";
  for (std::uint32_t seed = 500; seed < 520; ++seed) {
    for (const ChessBoardType& board : test::RandomGame(seed, 150).boards) {
      TChessParser p;
      p.SetBoard(board);
      const std::vector<ChessMoveType> legal = p.LegalMoves();
      // lastRank is the 0-based rank on which a pawn of the side on move promotes.
      const int lastRank = board.WhiteOnMove ? 7 : 0;
      // The text must resolve to the single fitting move, and must be refused when no move or
      // several moves fit.
      const auto check = [&](const std::string& text, const std::vector<ChessMoveType>& fits) {
        const std::string got = Resolve(p, text);
        const std::string expected = fits.size() == 1 ? CoordinateMove(fits[0]) : "illegal";
        ASSERT_EQ(got, expected) << text << " in " << GetEPDString(board);
      };
      // Square numbers run from 0 to 77, and IsOffBoard skips the numbers that lie between the
      // ranks.
      for (int to = 0; to <= 77; ++to) {
        if (IsOffBoard(to)) continue;
        for (int kind = kWhiteKnight; kind <= kWhiteKing; ++kind) {
          std::vector<ChessMoveType> fits;
          for (const ChessMoveType& m : legal) {
            // A king moving two files is castling, which is written O-O, so it never fits a K
            // text.
            const bool castling =
                kind == kWhiteKing && std::abs(FileOf(m.ToSquare) - FileOf(m.FromSquare)) == 2;
            if (m.ToSquare == to && WhiteCodeOf(GetPiece(board, m.FromSquare)) == kind && !castling)
              fits.push_back(m);
          }
          const std::string text = kPieceLetters[kind] + SquareName(to);
          check(text, fits);
          if (fits.empty()) continue;
          // For each file letter a to h and each rank digit 1 to 8, the hinted text must pick out
          // exactly those fitting moves that start on that file or rank.
          for (int i = 0; i < 8; ++i) {
            for (const bool byFile : {true, false}) {
              std::vector<ChessMoveType> hinted;
              for (const ChessMoveType& m : fits) {
                if ((byFile ? FileOf(m.FromSquare) : RankOf(m.FromSquare)) == i)
                  hinted.push_back(m);
              }
              const char hint = byFile ? char('a' + i) : char('1' + i);
              check(text.substr(0, 1) + hint + SquareName(to), hinted);
            }
          }
        }
        // A pawn on the target's own file is written as the bare square (a push); a pawn on a
        // neighbouring file is written with its origin file letter (a capture).
        for (int fromFile = FileOf(to) - 1; fromFile <= FileOf(to) + 1; ++fromFile) {
          if (fromFile < 0 || fromFile > 7) continue;
          const std::string text =
              (fromFile == FileOf(to) ? "" : std::string(1, char('a' + fromFile))) + SquareName(to);
          std::vector<ChessMoveType> fits;
          for (const ChessMoveType& m : legal) {
            if (m.ToSquare == to && FileOf(m.FromSquare) == fromFile &&
                WhiteCodeOf(GetPiece(board, m.FromSquare)) == kWhitePawn)
              fits.push_back(m);
          }
          // Off the last rank, the pawn text must match the fitting moves directly.
          if (RankOf(to) != lastRank) {
            check(text, fits);
            continue;
          }
          // On the last rank the bare text must be refused, and each promotion letter must pick
          // the single move promoting to that piece.
          check(text, {});
          for (int promo = kWhiteKnight; promo <= kWhiteQueen; ++promo) {
            std::vector<ChessMoveType> named;
            for (const ChessMoveType& m : fits) {
              if (WhiteCodeOf(m.PromotionPiece) == promo) named.push_back(m);
            }
            check(text + kPieceLetters[promo], named);
          }
        }
      }
    }
  }
}

// A refused text leaves the board unchanged and no move resolved, so MakeMoveNotation and
// GetChessMove throw EAssertionFailed, and PlayMove returns false for an illegal move. Playing a
// move uses up its resolution.
TEST(Notation, FailedReadingChangesNothingAndUnresolvedMovesAreRefused) {
  TChessParser p;
  const ChessBoardType before = p.GetBoard();
  p.SetNotation("Ke2");
  EXPECT_FALSE(p.NotationIsLegal());
  EXPECT_EQ(p.GetBoard(), before);
  EXPECT_THROW(p.MakeMoveNotation(), EAssertionFailed);
  EXPECT_THROW(p.GetChessMove(), EAssertionFailed);
  EXPECT_FALSE(p.PlayMove("e5"));
  EXPECT_EQ(p.GetBoard(), before);
  ASSERT_TRUE(p.PlayMove("e4"));
  EXPECT_THROW(p.MakeMoveNotation(), EAssertionFailed);  // each move needs its own resolution
}

// SetBoard throws EDatabaseProblem for a board missing either king, with two kings of one colour,
// or with the side not on move in check, and keeps its previous board.
TEST(Parser, UnplayablePositionsAreRefusedWhenSet) {
  TChessParser p;
  ChessBoardType noKings;
  try {
    p.SetBoard(noKings);
    FAIL() << "no exception";
  } catch (const EDatabaseProblem& e) {
    EXPECT_STREQ(e.what(), "TChessParser.FindKings() has a position with no white king.");
  }
  ChessBoardType noBlackKing;
  SetPiece(noBlackKing, 4, kWhiteKing);
  EXPECT_THROW(p.SetBoard(noBlackKing), EDatabaseProblem);
  ChessBoardType twoKings = InitialBoard();
  SetPiece(twoKings, 34, kWhiteKing);
  EXPECT_THROW(p.SetBoard(twoKings), EDatabaseProblem);
  ChessBoardType opponentInCheck = InitialBoard();
  SetPiece(opponentInCheck, 65, kWhiteQueen);  // f7 attacks e8 with White to move
  EXPECT_THROW(p.SetBoard(opponentInCheck), EDatabaseProblem);
  EXPECT_EQ(p.GetBoard(), InitialBoard());  // the refused board was not taken
}

// For every ply of 40 seeded games, the record made from the board before a move must restore that
// board when applied to the board after it. BoardAfterMove is checked against the game's next
// board at the same time.
TEST(Parser, TakeBackRecordsRestoreThePositionBeforeEachMove) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const test::PlayedGame game = test::RandomGame(seed, 200);
    for (std::size_t i = 0; i < game.moves.size(); ++i) {
      const TUnMove u = MakeUnMove(game.boards[i], game.moves[i]);
      EXPECT_EQ(BoardAfterMove(game.boards[i], game.moves[i]), game.boards[i + 1]);
      ASSERT_EQ(ApplyUnMove(game.boards[i + 1], u), game.boards[i])
          << "seed " << seed << " ply " << i;
    }
  }
}

// A parser that reached a position by playing moves lists, resolves and
// judges it exactly as a parser given that board afresh.
TEST(Parser, PositionsReachedByMovesReadLikeTheSameBoardSetAfresh) {
  for (std::uint32_t seed = 300; seed < 330; ++seed) {
    const test::PlayedGame game = test::RandomGame(seed, 200);
    TChessParser played;
    // The loop runs one past the last move so the final position is compared too. Moves are played
    // through the text NotationFor writes, so writing and reading must round-trip.
    for (std::size_t i = 0; i <= game.moves.size(); ++i) {
      TChessParser fresh;
      fresh.SetBoard(played.GetBoard());
      ASSERT_EQ(played.MoveList(), fresh.MoveList()) << "seed " << seed << " ply " << i;
      ASSERT_EQ(played.IsCheckmate(), fresh.IsCheckmate());
      ASSERT_EQ(played.GetEPDString(), fresh.GetEPDString());
      if (i == game.moves.size()) break;
      ASSERT_TRUE(played.PlayMove(played.NotationFor(game.moves[i])));
    }
  }
}

// For castling, the record holds the rook's corner with the rook and its landing square d1 empty.
// For en passant, it holds the captured pawn's square d5 with that pawn, plus the board's
// EnPassantSquare, which is d5 for the FEN target d6.
TEST(Parser, TakeBackRecordOfSpecialMoves) {
  const ChessBoardType castle = Fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  const TUnMove u = MakeUnMove(castle, Mv("e1", "c1"));
  EXPECT_EQ(u.OtherSquare1, Sq("a1"));
  EXPECT_EQ(u.OtherSquare1Piece, kWhiteRook);
  EXPECT_EQ(u.OtherSquare2, Sq("d1"));
  EXPECT_EQ(u.OtherSquare2Piece, 0);
  const ChessBoardType ep = Fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  const TUnMove e = MakeUnMove(ep, Mv("e5", "d6"));
  EXPECT_EQ(e.OtherSquare1, Sq("d5"));
  EXPECT_EQ(e.OtherSquare1Piece, kBlackPawn);
  EXPECT_EQ(e.EnPassantSquare, Sq("d5"));
}

}  // namespace
}  // namespace tav
