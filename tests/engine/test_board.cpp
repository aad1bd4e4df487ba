// The board: attack tables, FEN setup and validation, keys, make and take
// back, evasions, playability, static exchange, repetition, the game record
// and the move texts.
#include <cstring>
#include <random>
#include <set>
#include <sstream>

#include "board_fixture.h"
#include "game.h"
#include "movegen.h"
#include "notation.h"
#include "support.h"

namespace corvane::test {
namespace {

Bitboard SlowSliderAttacks(int sq, Bitboard occ, const int (*dirs)[2], int count) {
  Bitboard b = 0;
  for (int i = 0; i < count; ++i) {
    int f = FileOf(sq) + dirs[i][0], r = RankOf(sq) + dirs[i][1];
    while (f >= 0 && f < 8 && r >= 0 && r < 8) {
      b |= Bit(r * 8 + f);
      if (occ & Bit(r * 8 + f)) break;
      f += dirs[i][0];
      r += dirs[i][1];
    }
  }
  return b;
}

TEST(Board, RotatedOccupanciesGiveTheSameAttacksAsWalkingTheRays) {
  EnsureEngine();
  static const int kStraight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int kDiagonal[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 2000; ++trial) {
    Bitboard occ = rng() & rng();
    Bitboard r90 = 0, a = 0, b = 0;
    for (int sq = 0; sq < 64; ++sq) {
      if (!(occ & Bit(sq))) continue;
      r90 |= Bit(MapR90(sq));
      a |= Bit(kMapA[sq]);
      b |= Bit(kMapB[sq]);
    }
    for (int sq = 0; sq < 64; ++sq) {
      ASSERT_EQ(RankAttacks(sq, occ) | FileAttacks(sq, r90),
                SlowSliderAttacks(sq, occ, kStraight, 4))
          << sq;
      ASSERT_EQ(DiagAAttacks(sq, a) | DiagBAttacks(sq, b), SlowSliderAttacks(sq, occ, kDiagonal, 4))
          << sq;
    }
  }
}

TEST(Board, FenRoundTripsAndDropsWhatNoMoveCanUse) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {kInitialFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 12 40", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - "},
      // Rights that king or rook placement contradicts are dropped.
      {"4k3/8/8/8/8/8/8/4K3 w KQkq -", "4k3/8/8/8/8/8/8/4K3 w - - "},
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", "r3k2r/8/8/8/8/8/8/R4K1R w kq - "},
      {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq -", "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - "},
      // An en-passant square only stays when a pawn can capture onto it.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - "},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 "},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e6",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - "},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 "},
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", "4k3/8/8/3pP3/8/8/8/4K3 b - - "},
      // Missing fields count as "-".
      {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - - "},
  };
  for (const Case& c : cases) {
    auto p = FromFen(c.in);
    EXPECT_EQ(PositionToFen(*p), c.out) << c.in;
    auto again = FromFen(PositionToFen(*p));
    EXPECT_EQ(PositionKey(*again), PositionKey(*p)) << c.in;
    EXPECT_TRUE(IsConsistent(*p)) << c.in;
  }
}

TEST(Board, BadFenIsRefusedAndLeavesThePositionAlone) {
  struct Case {
    const char* fen;
    const char* error;  // start of the message
  } cases[] = {
      {"", "Bad epd format: "},
      {"4k3/8/8/8/8/8/8/4K3", "Bad epd format: 4k3/8/8/8/8/8/8/4K3\n"},
      {"4k3/8/8/8/8/8/8/4K3 w KX -", "Setboard: Bad castle info\n"},
      {"4k3/8/8/8/8/8/4K3 w - -", "Bad FEN, the placement needs 8 ranks of 8 squares"},
      {"4k3/8/8/8/8/8/8/8/4K3 w - -", "Bad FEN, the placement needs 8 ranks of 8 squares"},
      {"4k4/8/8/8/8/8/8/4K3 w - -", "Bad FEN, the placement needs 8 ranks of 8 squares"},
      {"4k2/8/8/8/8/8/8/4K3 w - -", "Bad FEN, the placement needs 8 ranks of 8 squares"},
      {"4k3/8/8/8/8/8/8/4K2X w - -", "Bad FEN, unknown piece letter 'X'"},
      {"4k3/8/8/8/8/8/8/8 w - -", "Bad FEN, each side needs exactly one king"},
      {"4k3/8/8/8/8/8/8/3KK3 w - -", "Bad FEN, each side needs exactly one king"},
      {"4k2P/8/8/8/8/8/8/4K3 w - -", "Bad FEN, pawns cannot stand on the first or last rank"},
      {"4k3/8/8/8/8/8/8/p3K3 b - -", "Bad FEN, pawns cannot stand on the first or last rank"},
      {"4k3/8/8/8/8/8/8/4K2r b - -", "Bad FEN, the side not to move is in check"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - -", "Bad FEN, a side has more than 16 pieces"},
      {"4k3/8/8/8/8/8/8/4K3 x - -", "Bad FEN, the side to move must be w or b"},
      {"4k3/8/8/8/8/8/8/4K3 w - z9", "Bad FEN, bad en passant square"},
  };
  auto p = FromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  MakeMove(*p, MakeMove(E8, D8, BK));
  const std::string fen = PositionToFen(*p);
  const Key key = PositionKey(*p);
  for (const Case& c : cases) {
    const std::string error = SetPositionFromFen(*p, c.fen);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.fen << " gave " << error;
    EXPECT_EQ(error.back(), '\n') << c.fen;
    EXPECT_EQ(PositionToFen(*p), fen) << c.fen;
    EXPECT_EQ(PositionKey(*p), key) << c.fen;
    EXPECT_EQ(p->sp, 1) << c.fen;
  }
}

TEST(Board, KeysIgnoreCastlingAndImpossibleEnPassant) {
  // 1.e4 leaves no en-passant square: no Black pawn stands beside e4.
  auto p = FromFen(kInitialFen);
  MakeMove(*p, MakeMove(E2, E4, WP));
  EXPECT_EQ(EnPassant(*p), 0);
  auto direct = FromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  EXPECT_EQ(PositionKey(*direct), PositionKey(*p));
  // With a pawn beside it, the double step sets the square and changes the key.
  auto q = FromFen("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq -");
  MakeMove(*q, MakeMove(E2, E4, WP));
  EXPECT_EQ(EnPassant(*q), E3);
  auto without = FromFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  EXPECT_NE(PositionKey(*without), PositionKey(*q));
  EXPECT_EQ(PositionKey(*q), ComputeKey(*q));
  // Castling rights are not part of the key.
  EXPECT_EQ(PositionKey(*FromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -")),
            PositionKey(*FromFen("r3k2r/8/8/8/8/8/8/R3K2R w - -")));
  // The side to move is.
  EXPECT_NE(PositionKey(*FromFen("4k3/8/8/8/8/8/8/4K3 w - -")),
            PositionKey(*FromFen("4k3/8/8/8/8/8/8/4K3 b - -")));
}

TEST(Board, MakeAndTakeBackKeepEveryRepresentationInStep) {
  std::mt19937 rng(99);
  for (const std::string& fen : RandomGamePositions(40, 5)) {
    auto p = FromFen(fen);
    Position before;
    std::memcpy(&before, p.get(), offsetof(Position, states));
    MoveCode line[40];
    int made = 0;
    for (; made < 40; ++made) {
      MoveCode list[kMaxMoves];
      const int n = GenerateLegal(*p, list);
      if (!n) break;
      line[made] = list[rng() % n];
      MakeMove(*p, line[made]);
      ASSERT_TRUE(IsConsistent(*p)) << fen << " after " << MoveToCoordinate(line[made], true);
    }
    while (made) UnmakeMove(*p, line[--made]);
    EXPECT_EQ(std::memcmp(&before, p.get(), offsetof(Position, states)), 0) << fen;
    EXPECT_EQ(p->sp, 0);
  }
}

TEST(Board, NullMovePassesAndTakesBack) {
  auto p = FromFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  const Key key = PositionKey(*p);
  MakeNullMove(*p);
  EXPECT_EQ(p->side, kWhite);
  EXPECT_EQ(EnPassant(*p), 0);
  EXPECT_EQ(PositionKey(*p), ComputeKey(*p));
  UnmakeNullMove(*p);
  EXPECT_EQ(PositionKey(*p), key);
  EXPECT_EQ(EnPassant(*p), E3);
}

TEST(Board, CastlingRightsFollowKingAndRookMoves) {
  struct Case {
    const char* fen;
    MoveCode move;
    int rights;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", MakeMove(H1, H8, WR, BR), kCastleWQ | kCastleBQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", MakeMove(A1, A2, WR), kCastleWK | kCastleBK | kCastleBQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", MakeMove(E1, F2, WK), kCastleBK | kCastleBQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", kWhiteLongCastle, kCastleBK | kCastleBQ},
      // A rook captured on its corner takes the right with it, moved or not.
      {"r3k2r/8/8/8/8/6n1/8/R3K2R b KQkq -", MakeMove(G3, H1, BN, WR),
       kCastleWQ | kCastleBK | kCastleBQ},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", MakeMove(A1, A8, WR, BR), kCastleWK | kCastleBK},
  };
  for (const Case& c : cases) {
    auto p = FromFen(c.fen);
    MakeMove(*p, c.move);
    EXPECT_EQ(Castling(*p), c.rights) << c.fen << " " << MoveToCoordinate(c.move, true);
  }
  // Castling moves the rook too.
  auto p = FromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  MakeMove(*p, kBlackShortCastle);
  EXPECT_EQ(PositionToFen(*p), "r4rk1/8/8/8/8/8/8/R3K2R w KQ - ");
}

// The moves after which the mover's king is safe, as coordinate texts.
std::set<std::string> Texts(Position& p, const MoveCode* list, int n, bool filter) {
  std::set<std::string> texts;
  for (int i = 0; i < n; ++i)
    if (!filter || IsLegal(p, list[i])) texts.insert(MoveToCoordinate(list[i], true));
  return texts;
}

TEST(Board, EvasionsAreExactlyTheLegalAnswersToCheck) {
  // Hand-picked checks: an adjacent checking slider the king may take, a
  // slider whose line the king may not step back along, double checks,
  // blocks with promotions, en passant out of check, pinned defenders.
  std::vector<std::string> fens = {
      "4k3/8/8/8/8/8/4r3/4K3 w - -",    "4k3/8/8/4r3/8/8/4K3/8 w - -",
      "4k3/8/8/8/8/8/5q2/4K3 w - -",    "4k3/8/8/8/1b6/8/8/4K3 w - -",
      "4k3/8/8/8/8/5n2/8/r3K3 w - -",   "4k3/8/8/8/8/8/3PPP2/r3K2R w K -",
      "r3k3/1P6/8/8/8/8/8/K7 w - -",    "K3r2k/1P6/8/8/8/8/8/8 w - -",
      "8/8/8/2k5/2pP4/8/8/4K2B b - d3", "4k3/8/8/8/8/2b5/3R4/4K2r w - -",
      "4k3/4r3/8/8/8/8/4B3/4K2r w - -", "7k/8/8/8/8/8/6PP/r5K1 w - -",
      "4k3/8/8/8/8/3b4/8/3QK2r w - -",
  };
  for (const std::string& fen : RandomGamePositions(400, 11)) {
    auto p = FromFen(fen);
    if (InCheck(*p)) fens.push_back(fen);
  }
  ASSERT_GT(fens.size(), 30u);
  for (const std::string& fen : fens) {
    auto p = FromFen(fen);
    ASSERT_TRUE(InCheck(*p)) << fen;
    MoveCode evasions[kMaxMoves], all[kMaxMoves];
    const int ne = GenerateEvasions(*p, evasions);
    const int na = GenerateAll(*p, all);
    EXPECT_EQ(Texts(*p, evasions, ne, true), Texts(*p, all, na, true)) << fen;
    // Nothing the evasion generator offers leaves the king in check, apart
    // from the en-passant capture the legal filter still has to vet.
    for (int i = 0; i < ne; ++i) {
      const bool enPassant = TypeOf(MoveMover(evasions[i])) == kPawn &&
                             MoveTo(evasions[i]) == EnPassant(*p) && EnPassant(*p);
      if (!enPassant) {
        EXPECT_TRUE(IsLegal(*p, evasions[i])) << fen << " " << MoveToCoordinate(evasions[i], true);
      }
    }
  }
  // The king takes an adjacent checking rook and does not step back along
  // the checking line.
  auto p = FromFen("4k3/8/8/8/8/8/4r3/4K3 w - -");
  MoveCode list[kMaxMoves];
  EXPECT_EQ(Texts(*p, list, GenerateEvasions(*p, list), false),
            (std::set<std::string>{"e1e2", "e1d1", "e1f1"}));
  p = FromFen("4k3/8/8/4r3/8/8/4K3/8 w - -");
  const auto texts = Texts(*p, list, GenerateEvasions(*p, list), false);
  EXPECT_EQ(texts.count("e2e1"), 0u);
  EXPECT_EQ(texts, (std::set<std::string>{"e2d1", "e2f1", "e2d2", "e2f2", "e2d3", "e2f3"}));
}

TEST(Board, CapturesAndQuietMovesSplitTheMoves) {
  // Captures carry a captured piece or a promotion; quiet moves neither.
  for (const std::string& fen : RandomGamePositions(150, 31)) {
    auto p = FromFen(fen);
    MoveCode captures[kMaxMoves], quiets[kMaxMoves];
    const int nc = GenerateCaptures(*p, captures), nq = GenerateQuiets(*p, quiets);
    for (int i = 0; i < nc; ++i)
      EXPECT_TRUE(MoveCaptured(captures[i]) || MovePromotion(captures[i])) << fen;
    for (int i = 0; i < nq; ++i)
      EXPECT_FALSE(MoveCaptured(quiets[i]) || MovePromotion(quiets[i])) << fen;
  }
  // A blocked pawn on the seventh rank promotes only by capturing, queen first.
  MoveCode list[kMaxMoves];
  EXPECT_EQ(GenerateCaptures(*FromFen("4k3/8/8/8/8/8/p7/N3K3 b - -"), list), 0);
  auto p = FromFen("4k3/8/8/8/8/8/p7/NR2K3 b - -");
  ASSERT_EQ(GenerateCaptures(*p, list), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], MakeMove(A2, B1, BP, WR, 4 - i));
}

TEST(Board, PlayableMovesAreExactlyThePseudoLegalOnes) {
  // Moves of other positions stand in for hash and killer moves.
  const std::vector<std::string> fens = RandomGamePositions(120, 21);
  std::vector<MoveCode> pool;
  for (const std::string& fen : fens) {
    auto p = FromFen(fen);
    MoveCode list[kMaxMoves];
    const int n = GenerateAll(*p, list);
    pool.insert(pool.end(), list, list + n);
  }
  pool.push_back(kWhiteShortCastle);
  pool.push_back(kBlackLongCastle);
  for (const std::string& fen : fens) {
    auto p = FromFen(fen);
    if (InCheck(*p)) continue;
    MoveCode list[kMaxMoves];
    const int n = GenerateAll(*p, list);
    const std::set<MoveCode> generated(list, list + n);
    for (MoveCode m : pool)
      EXPECT_EQ(IsMovePlayable(*p, m), generated.count(m) == 1)
          << fen << " " << MoveToCoordinate(m, true) << " captured " << MoveCaptured(m);
  }
  EXPECT_FALSE(IsMovePlayable(*FromFen(kInitialFen), 0));
}

TEST(Board, StaticExchange) {
  struct Case {
    const char* fen;
    int from, to, value;
  } cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", E4, D5, 100},         // free pawn
      {"4k3/2p5/3p4/8/8/8/8/3QK3 w - -", D1, D6, -800},       // queen takes a defended pawn
      {"4k3/2p5/3n4/8/8/8/8/3RK3 w - -", D1, D6, -100},       // rook takes a defended knight
      {"4k3/2p5/3n4/8/4N3/8/8/4K3 w - -", E4, D6, 0},         // knight for knight
      {"3r3k/3r4/8/8/8/8/3R4/3R3K w - -", D2, D7, 500},       // rooks behind rooks
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", E5, D6, 100},         // en passant
      {"8/8/8/8/8/2k5/3p4/4K3 w - -", E1, D2, -9900},         // king takes a defended pawn
      {"4k3/4r3/8/8/8/8/8/4R1K1 w - -", E1, E8, kMateScore},  // king on the target
  };
  for (const Case& c : cases) {
    auto p = FromFen(c.fen);
    const Position before = *p;
    EXPECT_EQ(StaticExchange(*p, c.from, c.to), c.value) << c.fen;
    EXPECT_EQ(std::memcmp(&before, p.get(), offsetof(Position, states)), 0);
  }
}

TEST(Board, RepetitionAndFiftyMoveRule) {
  auto p = FromFen(kInitialFen);
  const MoveCode shuffle[4] = {MakeMove(G1, F3, WN), MakeMove(G8, F6, BN), MakeMove(F3, G1, WN),
                               MakeMove(F6, G8, BN)};
  EXPECT_FALSE(IsRepetitionInSearch(*p));
  for (int i = 0; i < 3; ++i) MakeMove(*p, shuffle[i]);
  EXPECT_FALSE(IsRepetitionInSearch(*p));
  MakeMove(*p, shuffle[3]);
  EXPECT_TRUE(IsRepetitionInSearch(*p));  // back at the start, same side to move
  EXPECT_FALSE(IsRepetitionInGame(*p));   // once before
  for (int i = 0; i < 4; ++i) MakeMove(*p, shuffle[i]);
  EXPECT_FALSE(IsRepetitionInGame(*p));  // twice before
  for (int i = 0; i < 4; ++i) MakeMove(*p, shuffle[i]);
  EXPECT_TRUE(IsRepetitionInGame(*p));  // three times before
  // A pawn move ends the comparison.
  MakeMove(*p, MakeMove(E2, E4, WP));
  MakeMove(*p, MakeMove(E7, E5, BP));
  for (int i = 0; i < 4; ++i) MakeMove(*p, shuffle[i]);
  EXPECT_TRUE(IsRepetitionInSearch(*p));
  EXPECT_FALSE(IsRepetitionInGame(*p));

  // Fifty moves: a draw at 100 plies without capture or pawn move. Passes
  // count as such plies and never repeat a position with the side to move.
  auto q = FromFen("4k3/8/8/8/8/8/8/R3K3 w - -");
  for (int ply = 0; ply < 98; ++ply) MakeNullMove(*q);
  MakeMove(*q, MakeMove(A1, A2, WR));
  EXPECT_EQ(Fifty(*q), 99);
  EXPECT_FALSE(IsRepetitionInSearch(*q));
  MakeMove(*q, MakeMove(E8, D8, BK));
  EXPECT_EQ(Fifty(*q), 100);
  EXPECT_TRUE(IsRepetitionInSearch(*q));
}

TEST(Board, GameRecordGrowsPastThePositionHistory) {
  EnsureEngine();
  auto g = std::make_unique<GameRecord>();
  auto p = std::make_unique<Position>();
  auto q = std::make_unique<Position>();  // the same game played afresh
  auto h = std::make_unique<GameRecord>();
  NewGame(*p, *g);
  const MoveCode shuffle[4] = {MakeMove(G1, F3, WN), MakeMove(G8, F6, BN), MakeMove(F3, G1, WN),
                               MakeMove(F6, G8, BN)};
  // Three times as many plies as the history holds, ending with Black to move.
  const int plies = 3 * kMaxGamePlies + 1;
  for (int i = 0; i < plies; ++i) {
    PlayGameMove(*p, *g, shuffle[i % 4]);
    ASSERT_LE(p->sp + kSearchHeadroom, kStackSize) << i;
  }
  EXPECT_EQ(g->plies, plies);
  EXPECT_EQ(p->side, kBlack);
  EXPECT_TRUE(IsConsistent(*p));
  EXPECT_EQ(PositionToFen(*p),
            PositionToFen(*FromFen("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -")));
  // Taking back crosses the dropped history by replaying the game.
  for (int taken = 1; taken <= plies; ++taken) {
    ASSERT_TRUE(TakeBackGameMove(*p, *g)) << taken;
    if (taken % 97 == 0 || taken == plies) {
      NewGame(*q, *h);
      for (int i = 0; i < plies - taken; ++i) PlayGameMove(*q, *h, shuffle[i % 4]);
      ASSERT_EQ(PositionToFen(*p), PositionToFen(*q)) << taken;
      ASSERT_EQ(PositionKey(*p), PositionKey(*q)) << taken;
      ASSERT_TRUE(IsConsistent(*p)) << taken;
    }
  }
  EXPECT_EQ(g->plies, 0);
  EXPECT_FALSE(TakeBackGameMove(*p, *g));
}

TEST(Board, SetupEmptiesTheGameRecord) {
  EnsureEngine();
  auto g = std::make_unique<GameRecord>();
  auto p = std::make_unique<Position>();
  NewGame(*p, *g);
  PlayGameMove(*p, *g, MakeMove(E2, E4, WP));
  g->contempt = -30;
  g->inProgress = false;
  g->drawishCount = 3;
  g->losingCount = 2;
  EXPECT_NE(SetupGame(*p, *g, "8/8/8 w"), "");
  EXPECT_EQ(g->plies, 1);  // a refused setup keeps the game
  EXPECT_EQ(g->drawishCount, 3);
  EXPECT_EQ(SetupGame(*p, *g, "4k3/8/8/8/8/8/8/4K3 w - -"), "");
  EXPECT_EQ(g->plies, 0);
  EXPECT_EQ(g->contempt, 0);
  EXPECT_EQ(g->drawishCount, 0);
  EXPECT_EQ(g->losingCount, 0);
  EXPECT_TRUE(g->inProgress);
  EXPECT_EQ(g->result, kResultUnknown);
}

}  // namespace
}  // namespace corvane::test
