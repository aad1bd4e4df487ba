/*
 * Tests the 70-character position key and the reading and writing of FEN and EPD text. ColourTwin,
 * NormalizationByDefinition, NormalizedByDefinition and KeyByDefinition restate the key rules
 * square by square, so their results can be compared with the library's functions on random boards
 * and on positions from random games. Squares are numbered rank * 10 + file, with ranks and files
 * 0..7, so some numbers in between are off the board. The FEN tests cover lenient layout, refusals
 * with a reason, and the dropping of castling and en passant data that the pieces contradict.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/board_key.h"
#include "core/errors.h"
#include "core/fen.h"
#include "core/parser.h"
#include "core/position.h"
#include "helpers.h"

namespace tav {
namespace {

using test::Fen;

// Built here square by square, independent of the normalisation code.
ChessBoardType ColourTwin(const ChessBoardType& b) {
  // Rank r goes to rank 7 - r on the same file and every piece changes colour, e.g. square 14
  // (rank 1, file 4) goes to 64; each of the 64 board squares of t is written.
  ChessBoardType t;
  for (int rank = 0; rank < 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      SetPiece(t, (7 - rank) * 10 + file, SwapPieceColor(GetPiece(b, rank * 10 + file)));
    }
  }
  // Side to move and castling rights change owners with the pieces, so the twin is the same
  // position seen from the other side.
  t.WhiteOnMove = !b.WhiteOnMove;
  t.WhiteCanCastleKingside = b.BlackCanCastleKingside;
  t.WhiteCanCastleQueenside = b.BlackCanCastleQueenside;
  t.BlackCanCastleKingside = b.WhiteCanCastleKingside;
  t.BlackCanCastleQueenside = b.WhiteCanCastleQueenside;
  // Zero means no en passant square and stays zero; otherwise only the rank is reflected, e.g. 34
  // becomes 44.
  if (b.EnPassantSquare)
    t.EnPassantSquare =
        SquareType((7 - RankOf(b.EnPassantSquare)) * 10 + FileOf(b.EnPassantSquare));
  return t;
}

TEST(BoardKey, InitialPositionAndAfterOneMove) {
  // The key is 64 board characters in square order, then four castling flags, the en passant
  // character and the side to move; the tail is all four rights, '!' (33 + 0) for no en passant
  // square, and White to move.
  const std::string initial = std::string("%#$&'$#%") + std::string(8, '"') + std::string(32, '!') +
                              std::string(8, '(') + "+)*,-*)+" + "yyyy!y";
  EXPECT_EQ(MakeStringFromChessBoard(InitialBoard()), initial);
  // From the initial position the key equals the raw string, because White is to move and Black's
  // castling rights rule out every mirror.
  EXPECT_EQ(BoardKey(InitialBoard()), initial);
  TChessParser p;
  ASSERT_TRUE(p.PlayMove("e4"));
  // After 1.e4 Black is to move, so the key comes from the colour-reversed board; a key index is
  // rank * 8 + file, so 52 = 6 * 8 + 4 and 36 = 4 * 8 + 4.
  std::string expected = initial;
  expected[52] = '!';  // e7 empty
  expected[36] = '(';  // e5 holds the (colour-reversed) pawn
  EXPECT_EQ(BoardKey(p.GetBoard()), expected);
}

TEST(BoardKey, ColourTwinsShareAKeyAndKeysRoundTrip) {
  // Thirty seeds of random games, each of at most 160 plies, give many positions.
  for (std::uint32_t seed = 100; seed < 130; ++seed) {
    for (const ChessBoardType& b : test::RandomGame(seed, 160).boards) {
      const std::string key = BoardKey(b);
      // 70 = 64 squares + 4 castling flags + 1 en passant + 1 side to move.
      ASSERT_EQ(key.size(), 70u);
      // A key is always taken with White to move, since Black to move always brings colour
      // reversal.
      EXPECT_EQ(key[69], 'y');
      // En passant is either absent ('!', square 0) or one of squares 40..47, 'I' = 33 + 40 to 'P'
      // = 33 + 47, where the opponent's pawn stands after its double step.
      EXPECT_TRUE(key[68] == '!' || (key[68] >= 'I' && key[68] <= 'P')) << key;
      EXPECT_EQ(BoardKey(ColourTwin(b)), key) << GetEPDString(b);
      // The raw string, not the normalised key, must read back into an identical board.
      EXPECT_EQ(MakeChessBoardFromString(MakeStringFromChessBoard(b)), b);
      // Every key character is printable ASCII other than the space.
      for (char c : key) EXPECT_TRUE(c >= 33 && c <= 126);
    }
  }
}

TEST(BoardKey, MirroringRules) {
  struct Case {
    const char* fen;
    TNormalization flags;
    const char* twin;  // a position that must share the key, or nullptr
  } cases[] = {
      // King of the side to move on d1, opponent without castling: mirrored left-right.
      {"4k3/8/8/8/8/8/4P3/3K4 w - -", {false, true, false}, "3k4/8/8/8/8/8/3P4/4K3 w - -"},
      // No pawns and that king on d8: mirrored both ways.
      {"3K4/8/8/8/8/2R5/8/k7 w - -", {false, true, true}, "7k/8/5R2/8/8/8/8/4K3 w - -"},
      // Files e..h, ranks 5..8, no pawns: top-bottom only.
      {"8/5K2/8/8/8/8/8/1k6 w - -", {false, false, true}, "1k6/8/8/8/8/8/5K2/8 w - -"},
      // With a pawn on the board the ranks stay.
      {"8/5K2/8/8/8/8/P7/1k6 w - -", {false, false, false}, nullptr},
      // The opponent's castling right blocks every mirror.
      {"r3k3/8/8/8/8/8/8/3K4 w q -", {false, false, false}, nullptr},
      {"4k2r/8/8/8/8/8/8/3K4 w k -", {false, false, false}, nullptr},
      // Black to move: colours reversed first; Black's king d8 becomes d1.
      {"3k4/8/8/8/8/8/8/4K3 b - -", {true, true, false}, "4k3/8/8/8/8/8/8/3K4 w - -"},
      // After reversal White's right is the opponent's: no mirror.
      {"3k4/8/8/8/8/8/8/4K2R b K -", {true, false, false}, nullptr},
  };
  // Each case checks the flags, the twin's key when one is given, and that TChessPosition gives
  // the same normalised board without changing the board it holds.
  for (const auto& c : cases) {
    const ChessBoardType b = Fen(c.fen);
    EXPECT_EQ(GetNormalization(b), c.flags) << c.fen;
    if (c.twin) EXPECT_EQ(BoardKey(b), BoardKey(Fen(c.twin))) << c.fen;
    TChessPosition pos;
    pos.SetBoard(b);
    EXPECT_EQ(pos.GetNormalizedBoard(), NormalizedBoard(b));
    EXPECT_EQ(pos.GetBoard(), b);  // normalising leaves the position as it was
  }
  // The side to move's own castling right does not block mirroring.
  ChessBoardType own = Fen("4k3/8/8/8/8/8/8/3K4 w - -");
  own.WhiteCanCastleQueenside = true;
  EXPECT_EQ(GetNormalization(own), (TNormalization{false, true, false}));
}

// Normalisation and keys written square by square from their definitions,
// for comparison with the library's rank-at-a-time code.
TNormalization NormalizationByDefinition(const ChessBoardType& b) {
  TNormalization n;
  // Colour reversal is chosen exactly when Black is to move, so the rules below only need to
  // handle White to move.
  n.ColorReversal = !b.WhiteOnMove;
  const ChessBoardType seen = n.ColorReversal ? ColourTwin(b) : b;
  // After reversal the opponent is always Black; any Black right leaves both mirror flags false.
  if (seen.BlackCanCastleKingside || seen.BlackCanCastleQueenside) return n;
  // Only the lowest-numbered white king decides; with no white king both mirror flags stay false.
  for (int s = 0; s <= 77; ++s) {
    if (IsOffBoard(s) || GetPiece(seen, s) != kWhiteKing) continue;
    bool pawns = false;
    // Squares 10..67 cover ranks 1..6, so pawn codes on the first and last ranks do not count.
    for (int p = 10; p <= 67; ++p) {
      pawns = pawns || GetPiece(seen, p) == kWhitePawn || GetPiece(seen, p) == kBlackPawn;
    }
    // A king on files 0..3 (a..d) is mirrored to e..h; ranks 4..7 flip only without pawns, e.g. a
    // king on d8 (square 73) on a board with no pawns sets both flags.
    n.MirroredLeftToRight = FileOf(s) <= 3;
    n.MirroredTopToBottom = RankOf(s) >= 4 && !pawns;
    break;
  }
  return n;
}

ChessBoardType NormalizedByDefinition(const ChessBoardType& b, const TNormalization& n) {
  // Reversal comes first and the mirrors act on the reversed board, the same order in which the
  // flags were found.
  ChessBoardType r = n.ColorReversal ? ColourTwin(b) : b;
  // Reading from a separate copy keeps squares already written in r from being read again as
  // sources.
  const ChessBoardType reversed = r;
  if (n.MirroredLeftToRight || n.MirroredTopToBottom) {
    for (int s = 0; s <= 77; ++s) {
      if (IsOffBoard(s)) continue;
      SetPiece(r, MapSquare(s, false, n.MirroredLeftToRight, n.MirroredTopToBottom),
               GetPiece(reversed, s));
    }
    // The en passant square moves with the pawns; zero means none and is not mapped.
    if (r.EnPassantSquare != 0)
      r.EnPassantSquare =
          MapSquare(r.EnPassantSquare, false, n.MirroredLeftToRight, n.MirroredTopToBottom);
  }
  // Any applied flag yields a White-to-move board, including mirror flags given for a
  // Black-to-move board.
  if (n.Any()) r.WhiteOnMove = true;
  return r;
}

std::string KeyByDefinition(const ChessBoardType& b) {
  std::string key;
  for (int s = 0; s <= 77; ++s) {
    // 33 + piece code keeps every board character printable.
    if (!IsOffBoard(s)) key += char(33 + GetPiece(b, s));
  }
  for (bool f : {b.WhiteCanCastleKingside, b.WhiteCanCastleQueenside, b.BlackCanCastleKingside,
                 b.BlackCanCastleQueenside})
    key += f ? 'y' : 'n';
  // 33 + square, e.g. square 44 gives 'M' and 0 gives '!'.
  key += char(33 + b.EnPassantSquare);
  key += b.WhiteOnMove ? 'y' : 'n';
  return key;
}

// Arbitrary boards: any codes, any number of kings, pawns on every rank, all
// rights, en passant squares on ranks 4 and 5, either side to move.
TEST(BoardKey, NormalisationAgreesWithItsDefinitionOnArbitraryBoards) {
  // A fixed seed makes the 20000 boards the same on every run.
  std::mt19937 rng(4711);
  for (int i = 0; i < 20000; ++i) {
    ChessBoardType b;
    // Each square is filled with probability density / 64, from nearly empty to full, with a
    // random code 0..12, so kings and pawns may be anywhere or missing.
    const int density = int(rng() % 64) + 1;
    for (int s = 0; s <= 77; ++s) {
      if (!IsOffBoard(s) && int(rng() % 64) < density) SetPiece(b, s, PieceType(rng() % 13));
    }
    // Sparse boards with one king each, so the mirror rules are reached often.
    if (i % 2 == 0) {
      for (PieceType king : {kWhiteKing, kBlackKing})
        SetPiece(b, MakeSquare(rng() % 8, rng() % 8), king);
    }
    // Each right needs two set bits, so each is true for about a quarter of the boards; bit 12
    // adds an en passant square on rank 3 or 4, with its file taken from bit 14 up.
    const unsigned flags = rng();
    b.WhiteOnMove = flags & 1;
    b.WhiteCanCastleKingside = (flags & 0x30) == 0x30;
    b.WhiteCanCastleQueenside = (flags & 0xC0) == 0xC0;
    b.BlackCanCastleKingside = (flags & 0x300) == 0x300;
    b.BlackCanCastleQueenside = (flags & 0xC00) == 0xC00;
    if (flags & 0x1000) b.EnPassantSquare = MakeSquare(3 + (flags >> 13) % 2, (flags >> 14) % 8);

    const TNormalization n = GetNormalization(b);
    // On failure the raw key is printed so the board can be reproduced.
    ASSERT_EQ(n, NormalizationByDefinition(b)) << KeyByDefinition(b);
    ASSERT_EQ(NormalizedBoard(b), NormalizedByDefinition(b, n)) << KeyByDefinition(b);
    ASSERT_EQ(MakeStringFromChessBoard(b), KeyByDefinition(b));
    // All eight flag combinations are applied (bit 0 reversal, bit 1 left-right, bit 2
    // top-bottom), including ones GetNormalization would never choose.
    for (int f = 0; f < 8; ++f) {
      const TNormalization any{bool(f & 1), bool(f & 2), bool(f & 4)};
      ASSERT_EQ(ApplyNormalization(b, any), NormalizedByDefinition(b, any)) << f;
    }
  }
}

// 34 is rank 3, file 4; reversal and top-bottom both send rank r to 7 - r and cancel when
// combined, while left-right sends file f to 7 - f.
TEST(BoardKey, MapSquare) {
  struct Case {
    int square;
    TNormalization n;
    int expected;
  } cases[] = {
      {34, {false, false, false}, 34}, {34, {true, false, false}, 44},
      {34, {false, true, false}, 33},  {34, {false, false, true}, 44},
      {34, {true, false, true}, 34},   {0, {true, true, true}, 7},
      {77, {false, true, true}, 0},    {-1, {true, true, true}, -1},
      {255, {true, true, false}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MapSquare(c.square, c.n), c.expected) << c.square;
  // The three-bool overload raises EDatabaseProblem for numbers off the board, e.g. 8 and 9 are
  // past file h and 78 is past the last square.
  for (int bad : {8, 9, 78, 80, -2, 100}) {
    EXPECT_THROW(MapSquare(bad, true, false, false), EDatabaseProblem) << bad;
  }
}

TEST(BoardKey, DamagedKeysAreReported) {
  const std::string good = MakeStringFromChessBoard(InitialBoard());
  // Characters after the seventieth are ignored.
  EXPECT_EQ(MakeChessBoardFromString(good + "extra"), InitialBoard());
  // A key that is too short is reported as a failed assertion, not as a database problem.
  EXPECT_THROW(MakeChessBoardFromString(good.substr(0, 69)), EAssertionFailed);
  // Indices 0, 30 and 63 are board characters, where none of these four values is accepted.
  for (int index : {0, 30, 63}) {
    for (char bad : {' ', '.', 'y', '\x7f'}) {
      std::string key = good;
      key[index] = bad;
      EXPECT_THROW(MakeChessBoardFromString(key), EDatabaseProblem) << index << bad;
    }
  }
  for (char bad : {'"', '0', '~', ' '}) {  // en passant squares 1, 15, 93, -1
    std::string key = good;
    key[68] = bad;
    EXPECT_THROW(MakeChessBoardFromString(key), EDatabaseProblem) << bad;
  }
  std::string withEnPassant = good;
  // 33 + 44 decodes to square 44, rank 4, file 4, an accepted square.
  withEnPassant[68] = char(33 + 44);
  EXPECT_EQ(MakeChessBoardFromString(withEnPassant).EnPassantSquare, 44);
}

// Output has four fields and no move counters; after 1.e4 from the start the en passant field is
// '-' because no black pawn can take, while the d4 pawn below makes e3 appear.
TEST(Fen, WritesFourFields) {
  TChessParser p;
  EXPECT_EQ(p.GetEPDString(), kStartFEN);
  ASSERT_TRUE(p.PlayMove("e4"));
  EXPECT_EQ(p.GetEPDString(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  TChessParser q = [] {
    TChessParser t;
    t.SetBoard(Fen("4k3/8/8/8/3p4/8/4P3/4K3 w - -"));
    return t;
  }();
  ASSERT_TRUE(q.PlayMove("e4"));
  EXPECT_EQ(q.GetEPDString(), "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
}

TEST(Fen, RoundTripsEveryPositionOfRandomGames) {
  for (std::uint32_t seed = 200; seed < 230; ++seed) {
    for (const ChessBoardType& b : test::RandomGame(seed, 160).boards) {
      ChessBoardType read;
      std::string reason;
      ASSERT_TRUE(MakeBoardFromEPD(GetEPDString(b), read, &reason)) << GetEPDString(b) << reason;
      EXPECT_EQ(read, b) << GetEPDString(b);
    }
  }
}

// Move counters, extra spaces, tabs and trailing EPD operations are accepted and give the same
// board.
TEST(Fen, ReadingIsLenientAboutLayoutOnly) {
  const ChessBoardType start = InitialBoard();
  for (const char* text : {
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
           "  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\tw   KQkq  -  ",
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4; id \"x\";",
       }) {
    EXPECT_EQ(Fen(text), start) << text;
  }
  // Missing castling and en passant fields count as "-".
  ChessBoardType noRights = start;
  noRights.WhiteCanCastleKingside = noRights.WhiteCanCastleQueenside = false;
  noRights.BlackCanCastleKingside = noRights.BlackCanCastleQueenside = false;
  EXPECT_EQ(Fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"), noRights);
  // Castling letters come from the third field only, never from EPD operations.
  const ChessBoardType epd = Fen("4k3/8/8/8/8/8/8/R3K2R w - - bm Qg6; id \"KQ\";");
  EXPECT_FALSE(epd.WhiteCanCastleKingside || epd.WhiteCanCastleQueenside);
}

TEST(Fen, MalformedOrUnplayableTextIsRefusedWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "side to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "side to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -", "8 ranks"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq -", "more than 8 ranks"},
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "more than 8 squares"},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "does not have 8 squares"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "unknown character"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq -", "unknown character"},
      {"rnbqkbnr/pppp0ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "unknown character \"0\"."},
      // A character of several bytes is quoted whole, never cut in half.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xC3\xA9 w KQkq -",
       "unknown character \"\xC3\xA9\"."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xE2\x99\x9E w KQkq -",
       "unknown character \"\xE2\x99\x9E\"."},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN\xC3 w KQkq -", "unknown byte 0xC3."},
      {"rnbqkbnr/pppppppp/54/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "more than 8 squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq -", "castling"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9", "en passant"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 3e", "en passant"},
      {"8/8/8/8/8/8/8/8 w - -", "White has no king"},
      {"4k3/8/8/8/8/8/8/8 w - -", "White has no king"},
      {"8/8/8/8/8/8/8/4K3 w - -", "Black has no king"},
      {"4k3/8/8/8/8/8/8/3KK3 w - -", "White has more than one king"},
      {"4k1k1/8/8/8/8/8/8/4K3 w - -", "Black has more than one king"},
      {"4k3/4Q3/8/8/8/8/8/4K3 w - -", "not to move is in check"},
      {"4k3/8/8/8/8/8/8/2r1K3 b - -", "not to move is in check"},
      {"4k2P/8/8/8/8/8/8/4K3 w - -", "first or last rank"},
      {"4k3/8/8/8/8/8/8/p3K3 b - -", "first or last rank"},
  };
  // Each bad text must be refused, with its paired phrase somewhere in the reason.
  for (const auto& [text, why] : cases) {
    // Starting from a filled board shows that a refusal leaves the caller's board as it was rather
    // than clearing it.
    ChessBoardType b = InitialBoard();
    std::string reason;
    EXPECT_FALSE(MakeBoardFromEPD(text, b, &reason)) << text;
    EXPECT_NE(reason.find(why), std::string::npos) << text << " -> " << reason;
    EXPECT_EQ(b, InitialBoard()) << text;  // the caller's board is untouched
  }
  // The member version leaves both the position and the output board as they were.
  TChessPosition pos;
  ChessBoardType out = EmptyBoard();
  EXPECT_FALSE(pos.MakeBoardFromEPD("4k3/8/8/8/8/8/8/8 w - -", out));
  EXPECT_EQ(pos.GetBoard(), InitialBoard());
  EXPECT_EQ(out, EmptyBoard());
}

// A right survives only while the king and that rook stand on their home squares, e.g. a rook on
// g1 instead of h1 drops White's kingside right.
TEST(Fen, CastlingRightsThePiecesContradictAreDropped) {
  struct Case {
    const char* fen;
    bool wk, wq, bk, bq;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, true, true, true},
      {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq -", false, true, true, true},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", false, false, true, true},
      {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, true, true, false},
      {"r3k2n/8/8/8/8/8/8/R3K2R w KQkq -", true, true, false, true},
      {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq -", true, true, false, false},
  };
  for (const auto& c : cases) {
    const ChessBoardType b = Fen(c.fen);
    EXPECT_EQ(b.WhiteCanCastleKingside, c.wk) << c.fen;
    EXPECT_EQ(b.WhiteCanCastleQueenside, c.wq) << c.fen;
    EXPECT_EQ(b.BlackCanCastleKingside, c.bk) << c.fen;
    EXPECT_EQ(b.BlackCanCastleQueenside, c.bq) << c.fen;
  }
  // The same rule for a position set up by hand.
  ChessBoardType setUp = Fen("4k3/8/8/8/8/8/8/4K2R w - -");
  setUp.WhiteCanCastleQueenside = setUp.WhiteCanCastleKingside = true;
  setUp.BlackCanCastleKingside = true;
  // With no rook on a1 and none on h8, the queenside right for White and the kingside right for
  // Black are dropped; the h1 rook keeps White's kingside right.
  ASSERT_TRUE(PrepareSetUpBoard(setUp));
  EXPECT_TRUE(setUp.WhiteCanCastleKingside);
  EXPECT_FALSE(setUp.WhiteCanCastleQueenside || setUp.BlackCanCastleKingside);
}

// EnPassantSquare holds the square of the pawn that has just moved two steps, e.g. e4 is 34 and d5
// is 43; 0 means none.
TEST(Fen, EnPassantIsKeptOnlyWhereADoubleStepLeavesIt) {
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", 0},  // nobody can take
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", 34},
      {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3", 34},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 43},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - e6", 0},    // e5 holds no black pawn
      {"4k3/8/8/8/3pP3/8/8/4K3 w - e3", 0},    // wrong side: White just moved?
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e6", 0},    // wrong rank
      {"4k3/8/8/8/3pP3/4B3/8/4K3 b - e3", 0},  // e3 occupied: no double step came through
      {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3", 0},  // e2 occupied
      {"4k3/8/8/8/2p1P3/8/8/4K3 b - e3", 0},   // enemy pawn not beside
      {"4k3/8/8/8/p6P/8/8/4K3 b - h3", 0},     // no wrap around the board edge
  };
  for (const auto& c : cases) EXPECT_EQ(Fen(c.fen).EnPassantSquare, c.expected) << c.fen;
}

// A pasted en passant field that no pawn can use is dropped, and move counters are ignored, so
// pasting and playing give equal boards and keys.
TEST(Fen, PastedPositionAndTheSamePositionReachedByMovesShareAKey) {
  struct Case {
    const char* start;
    std::vector<const char*> moves;
    const char* pasted;
  } cases[] = {
      {kStartFEN, {"e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {kStartFEN,
       {"e4", "c5", "e5", "d5"},
       "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"},
      {kStartFEN,
       {"e4", "c5", "e5", "f5"},
       "rnbqkbnr/pp1pp1pp/8/2p1Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
      {kStartFEN,
       {"d4", "Nf6", "c4", "e6", "Nc3"},
       "rnbqkb1r/pppp1ppp/4pn2/8/2PP4/2N5/PP2PPPP/R1BQKBNR b KQkq - 1 3"},
  };
  for (const auto& c : cases) {
    TChessParser p;
    // Every game starts from a board read by Fen, the same reader that handles the pasted text.
    p.SetBoard(Fen(c.start));
    for (const char* m : c.moves) ASSERT_TRUE(p.PlayMove(m)) << m;
    const ChessBoardType pasted = Fen(c.pasted);
    EXPECT_EQ(pasted, p.GetBoard()) << c.pasted;
    EXPECT_EQ(BoardKey(pasted), BoardKey(p.GetBoard())) << c.pasted;
  }
}

}  // namespace
}  // namespace tav
