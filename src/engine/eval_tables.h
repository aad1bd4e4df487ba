/*
 * Compile-time weights for the static evaluation: 64-entry square tables per piece, arrays indexed
 * by distance, rank, file or count, and single bonus and penalty values. Square-table name
 * suffixes follow the 0..3 range of Phase in eval.h. These tables are the source of the expanded
 * gPst[colour][phase][piece type][square]. Nothing here changes at run time.
 */
#pragma once
// Fixed evaluation weights and tables. Square tables are written from
// White's side, rank 8 first, files a to h; Black uses them mirrored top to
// bottom.
namespace corvane::tables {

// clang-format off
constexpr int kPawn01[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   5,  5,  5,  6,  6,  5,  5,  5,
   5,  8, 10, 16, 16, 10,  8,  5,
   1,  5,  7, 16, 16,  7,  5,  1,
   0,  1,  6, 14, 14,  6,  1,  0,
   0,  1,  5,  8,  8,  5,  1,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0};
// Identical to kPawn01 except White's d6 and e6 in the third row, which read 18 instead of 16.
constexpr int kPawn2[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   5,  5,  5,  6,  6,  5,  5,  5,
   5,  8, 10, 18, 18, 10,  8,  5,
   1,  5,  7, 16, 16,  7,  5,  1,
   0,  1,  6, 14, 14,  6,  1,  0,
   0,  1,  5,  8,  8,  5,  1,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0};
// Index 8 is a7 under the header's layout, so each White pawn on the seventh rank gets 30 here,
// and a Black pawn on its second rank reads the same entry through the mirror.
constexpr int kPawn3[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
  30, 30, 30, 30, 30, 30, 30, 30,
   8, 15, 15, 15, 15, 15, 15,  8,
   5, 10, 10, 10, 10, 10, 10,  5,
   2,  4,  8, 10, 10,  8,  4,  2,
   1,  2,  3,  4,  4,  3,  2,  1,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0};
constexpr int kKnight012[64] = {
 -25,-25, -5, -5, -5, -5,-25,-25,
 -25,-20,  4,  4,  4,  4,-20,-25,
 -10,  2,  6,  6,  6,  6,  2,-10,
  -9,  2,  6,  6,  6,  6,  2, -9,
  -9,  2,  4,  4,  4,  4,  2, -9,
  -9,  2,  4,  2,  2,  4,  2, -9,
 -15,-15,  0,  2,  2,  0,-15,-15,
 -25,-15, -9, -9, -9, -9,-15,-25};
// Differs from kKnight012 only on White's third rank, where c3 to f3 read 3, 3, 3, 3 instead of 4,
// 2, 2, 4.
constexpr int kKnight3[64] = {
 -25,-25, -5, -5, -5, -5,-25,-25,
 -25,-20,  4,  4,  4,  4,-20,-25,
 -10,  2,  6,  6,  6,  6,  2,-10,
  -9,  2,  6,  6,  6,  6,  2, -9,
  -9,  2,  4,  4,  4,  4,  2, -9,
  -9,  2,  3,  3,  3,  3,  2, -9,
 -15,-15,  0,  2,  2,  0,-15,-15,
 -25,-15, -9, -9, -9, -9,-15,-25};
constexpr int kBishop012[64] = {
 -15,-15,  0,  0,  0,  0,-15,-15,
 -15,  2,  4,  4,  4,  4,  2,-15,
   0,  2,  6,  6,  6,  6,  2,  0,
   0,  2,  6,  6,  6,  6,  2,  0,
   0,  2,  4,  4,  4,  4,  2,  0,
   0,  2,  2,  2,  2,  2,  2,  0,
 -15,  2,  0,  2,  2,  0,  2,-15,
 -15,-15, -5, -5, -5, -5,-15,-15};
constexpr int kBishop3[64] = {
 -15,-15,  0,  0,  0,  0,-15,-15,
 -15,  2,  4,  4,  4,  4,  2,-15,
   0,  2,  6,  6,  6,  6,  2,  0,
   0,  2,  6,  6,  6,  6,  2,  0,
   0,  2,  4,  4,  4,  4,  2,  0,
   0,  2,  2,  2,  2,  2,  2,  0,
 -15,  2,  0,  2,  2,  0,  2,-15,
 -15,-15, -3, -3, -3, -3,-15,-15};
// Each rank rises from the edge to the d and e files (0 to 3, on the first rank 0 to 4), with the
// a- and h-files negative on ranks 2 to 5, so the score favours central files more than any rank.
constexpr int kRook012[64] = {
   0,  1,  2,  3,  3,  2,  1,  0,
   0,  1,  2,  3,  3,  2,  1,  0,
   0,  1,  2,  3,  3,  2,  1,  0,
  -1,  1,  2,  3,  3,  2,  1, -1,
  -2,  1,  2,  3,  3,  2,  1, -2,
  -2,  1,  2,  3,  3,  2,  1, -2,
  -2,  1,  2,  3,  3,  2,  1, -2,
   0,  2,  3,  4,  4,  3,  2,  0};
// Concentric rings: 0 on the border, rising to 3 on d4, e4, d5 and e5.
constexpr int kRook3[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  1,  1,  1,  1,  1,  1,  0,
   0,  1,  2,  2,  2,  2,  1,  0,
   0,  1,  2,  3,  3,  2,  1,  0,
   0,  1,  2,  3,  3,  2,  1,  0,
   0,  1,  2,  2,  2,  2,  1,  0,
   0,  1,  1,  1,  1,  1,  1,  0,
   0,  0,  0,  0,  0,  0,  0,  0};
// The four queen tables share ranks 6 to 8 and differ on ranks 1 to 5; for example, d1 and e1 read
// 2 here and 0 in the other three.
constexpr int kQueen0[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  1,  2,  2,  1,  0,  0,
   0,  0,  1,  4,  4,  1,  0,  0,
   0,  0,  3,  4,  4,  3,  0,  0,
  -4,  0,  3,  4,  4,  3,  0, -4,
  -4, -4,  1,  2,  2,  1, -4, -4,
  -4,  0,  3,  3,  3,  3,  0, -4,
  -5, -3, -1,  2,  2, -1, -3, -5};
constexpr int kQueen1[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  1,  2,  2,  1,  0,  0,
   0,  0,  1,  4,  4,  1,  0,  0,
   0,  0,  4,  4,  4,  4,  0,  0,
  -4,  0,  3,  4,  4,  3,  0, -4,
  -4, -4,  1,  2,  2,  1, -4, -4,
  -4,  0,  3,  3,  3,  3,  0, -4,
  -5, -3,  0,  0,  0,  0, -3, -5};
constexpr int kQueen2[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  1,  2,  2,  1,  0,  0,
   0,  0,  1,  4,  4,  1,  0,  0,
   0,  0,  4,  4,  4,  4,  0,  0,
  -4,  0,  4,  4,  4,  4,  0, -4,
  -4, -2,  1,  4,  4,  1, -2, -4,
  -4,  0,  3,  3,  3,  3,  0, -4,
  -5, -3,  0,  0,  0,  0, -3, -5};
constexpr int kQueen3[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  1,  2,  2,  1,  0,  0,
   0,  0,  1,  4,  4,  1,  0,  0,
   0,  0,  4,  4,  4,  4,  0,  0,
  -4,  0,  4,  4,  4,  4,  0, -4,
  -4,  0,  3,  4,  4,  3,  0, -4,
  -4,  0,  2,  3,  3,  2,  0, -4,
  -5, -3,  0,  0,  0,  0, -3, -5};
// No entry is above 0: the lowest is -65 on d6 and e6, and b1 and g1 read 0.
constexpr int kKing01[64] = {
 -20,-30,-40,-50,-50,-40,-30,-20,
 -30,-40,-50,-60,-60,-50,-40,-30,
 -35,-45,-55,-65,-65,-55,-45,-35,
 -30,-40,-50,-60,-60,-50,-40,-30,
 -15,-20,-30,-40,-40,-30,-20,-15,
  -6,-12,-20,-25,-25,-20,-12, -6,
  -3, -4, -8,-12,-12, -8, -4, -3,
  -2,  0, -3, -6, -6, -3,  0, -2};
// Zero on ranks 4 to 8 and positive on ranks 1 to 3, except a1 and h1, which read -5.
constexpr int kKing2[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   1,  8, 10, 13, 13, 10,  8,  1,
   1,  6, 12, 15, 15, 12,  6,  1,
  -5,  3, 10, 15, 15, 10,  3, -5};
constexpr int kKing3[64] = {};
// King endgame tables: pawns on the kingside; the queenside table is its
// left-right mirror; pawns on both wings or none use the centre table.
constexpr int kKingKingside[64] = {
 -90,-70,-50,-30,-20,-20,-20,-30,
 -80,-50,-30,-10,  0,  0,  0,-10,
 -80,-50,-30,-10, 10, 20, 20,  5,
 -80,-50,-30,-10, 20, 30, 30,  5,
 -80,-50,-30,-10, 20, 30, 30,  5,
 -80,-50,-30,-10, 10, 20, 20,  5,
 -80,-50,-30,-10,  0,  0,  0,-10,
 -90,-70,-50,-30,-20,-20,-20,-30};
// Highest (30) on d5, e5, d6 and e6. The a8 and h8 corners read -70, but a1 and h1 only -50, so
// the table is not symmetric between White's half and the far half.
constexpr int kKingCentre[64] = {
 -70,-50,-40,-40,-40,-40,-50,-70,
 -50,-30,-15,-10,-10,-15,-30,-50,
 -20,-10, 20, 30, 30, 20,-10,-20,
 -20,-10, 20, 30, 30, 20,-10,-20,
 -20,-10, 10, 20, 20, 10,-10,-20,
 -20,-10,  0, 10, 10,  0,-10,-20,
 -30,-20,-10,  0,  0,-10,-20,-30,
 -50,-30,-20,-20,-20,-20,-30,-50};
// Grows away from White's first rank: 0 on a1 to c1 and f1 to h1, 2 on d1 and e1, 5 across rank 4,
// and 6 from rank 5 up.
constexpr int kShelterBase[64] = {
   6,  6,  6,  6,  6,  6,  6,  6,
   6,  6,  6,  6,  6,  6,  6,  6,
   6,  6,  6,  6,  6,  6,  6,  6,
   6,  6,  6,  6,  6,  6,  6,  6,
   5,  5,  5,  5,  5,  5,  5,  5,
   3,  3,  4,  4,  4,  4,  3,  3,
   1,  1,  2,  3,  3,  2,  1,  1,
   0,  0,  0,  2,  2,  0,  0,  0};
// Non-zero only on files c to f of ranks 4 to 7, peaking at 3 on d6 and e6.
constexpr int kOutpost[64] = {
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  2,  2,  2,  2,  0,  0,
   0,  0,  2,  3,  3,  2,  0,  0,
   0,  0,  1,  2,  2,  1,  0,  0,
   0,  0,  0,  1,  1,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0};
// clang-format on

// Indexed by Chebyshev distance (rook: file distance) to the enemy king.
constexpr int kKnightTropism[8] = {0, 3, 3, 2, 1, 0, 0, 0};
constexpr int kBishopTropism[8] = {0, 3, 3, 2, 1, 0, 0, 0};
// Largest (4) on the enemy king's own file, and zero from file distance 3 on.
constexpr int kRookTropism[8] = {4, 3, 2, 0, 0, 0, 0, 0};
// A queen at Chebyshev distance 1 from the enemy king adds 8; at distance 6 or 7 it adds nothing.
constexpr int kQueenTropism[8] = {0, 8, 7, 4, 2, 1, 0, 0};
// Indexed by rank from the owner's side.
constexpr int kPassed[4][8] = {{0, 10, 10, 30, 50, 80, 120, 0},
                               {0, 10, 10, 30, 50, 80, 120, 0},
                               {0, 20, 20, 30, 50, 90, 140, 0},
                               {0, 20, 20, 30, 60, 100, 140, 0}};
// As in kPassed, index 6 is the seventh rank from the owner's side, and indices 0 and 7 are 0.
constexpr int kBlockedPasser[8] = {0, 10, 10, 15, 30, 50, 70, 0};
constexpr int kConnectedPassers[8] = {0, 0, 0, 10, 20, 30, 40, 0};
constexpr int kFreePasser[8] = {0, 14, 14, 22, 30, 40, 54, 0};
constexpr int kEscortedPasser[8] = {0, 0, 0, 0, 0, 50, 100, 0};
constexpr int kIsolated[8] = {10, 12, 14, 16, 16, 14, 12, 10};  // by file
// Grows faster than linearly at first (3 gives 8, 4 gives 22), then by 5 a step from index 6.
constexpr int kIsolatedCount[8] = {0, 0, 2, 8, 22, 36, 41, 46};
// Indexed by a side's tropism sum; the last entries are all 34.
constexpr int kAttackScale[64] = {0,  1,  2,  3,  5,  8,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                  21, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 34, 34, 34, 34,
                                  34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34,
                                  34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34};

constexpr int kRookOpenFile = 21;
constexpr int kRookHalfOpenFile = 5;
constexpr int kRookWeakPawn = 5;
constexpr int kRookSeventh = 32;
constexpr int kDoubledSeventh = 10;
constexpr int kRookBehindPasser = 10;
constexpr int kRookCuttingKing = 20;
constexpr int kTrappedRook = 50;
constexpr int kKnightOutpost = 5;
constexpr int kBishopOutpost = 2;
constexpr int kTrappedBishop = 110;
constexpr int kBishopPair = 20;
constexpr int kFianchetto = 3;
constexpr int kMinorMajority = 140;
constexpr int kBadBishop = 5;
constexpr int kPawnEndingKing = 140;
constexpr int kPasserPresent = 70;
constexpr int kIntruder = 20;
constexpr int kShelterFactor = 4;
constexpr int kEightPawns = 20;
constexpr int kMobilePawn = 1;
constexpr int kPawnDuo = 1;
constexpr int kDoubledPawn = 5;
constexpr int kProtectedPasser = 5;
constexpr int kBackward[3] = {6, 12, 13};  // by excess of attackers 0, 1, 2
constexpr int kPassersBothWings = 50;
constexpr int kOppositeBishopsRook = 70;

}  // namespace corvane::tables
