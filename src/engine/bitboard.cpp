/*
 * Builds the engine's lookup tables once: leaper attacks, rotated-occupancy line attacks with
 * their mobility counts, direction and between tables, and pawn-structure masks. Squares are
 * numbered rank * 8 + file. The line tables are indexed by a square and the 8-bit occupancy of its
 * line, where bit i stands for the line's i-th square. The header's index helpers extract that
 * byte from the matching rotated occupancy. InitBitboards must run before any lookup.
 */
#include "bitboard.h"

namespace corvane {

// InitLines gives every square of a diagonal the entry of that diagonal's lowest-rank square as
// its shift.
const int8_t kMapA[64] = {28, 36, 43, 49, 54, 58, 61, 63, 21, 29, 37, 44, 50, 55, 59, 62,
                          15, 22, 30, 38, 45, 51, 56, 60, 10, 16, 23, 31, 39, 46, 52, 57,
                          6,  11, 17, 24, 32, 40, 47, 53, 3,  7,  12, 18, 25, 33, 41, 48,
                          1,  4,  8,  13, 19, 26, 34, 42, 0,  2,  5,  9,  14, 20, 27, 35};
const int8_t kMapB[64] = {63, 61, 58, 54, 49, 43, 36, 28, 62, 59, 55, 50, 44, 37, 29, 21,
                          60, 56, 51, 45, 38, 30, 22, 15, 57, 52, 46, 39, 31, 23, 16, 10,
                          53, 47, 40, 32, 24, 17, 11, 6,  48, 41, 33, 25, 18, 12, 7,  3,
                          42, 34, 26, 19, 13, 8,  4,  1,  35, 27, 20, 14, 9,  5,  2,  0};

int8_t gShiftA[64];
int8_t gShiftB[64];
Bitboard gKnightAttacks[64];
Bitboard gKingAttacks[64];
Bitboard gPawnAttacks[2][64];
Bitboard gRankAttacks[64][256];
Bitboard gFileAttacks[64][256];
Bitboard gDiagAAttacks[64][256];
Bitboard gDiagBAttacks[64][256];
uint8_t gRankMobility[64][256];
uint8_t gFileMobility[64][256];
uint8_t gDiagAMobility[64][256];
uint8_t gDiagBMobility[64][256];
int8_t gDirection[64][64];
Bitboard gBetween[64][64];
Bitboard gBesideMask[64];
Bitboard gAdjacentFilesMask[64];
Bitboard gAheadMask[2][64];
Bitboard gBehindMask[2][64];
Bitboard gPassedMask[2][64];
Bitboard gFileMask[8];
Bitboard gRankMask[8];

namespace {

bool OnBoard(int file, int rank) {
  return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Keeps each step target that stays on the board, so edge squares get fewer targets. Example: a
// knight on a1 (square 0) keeps only steps {1,2} and {2,1}, which give b3 and c2.
Bitboard StepSet(int sq, const int (*steps)[2], int count) {
  Bitboard b = 0;
  for (int i = 0; i < count; ++i) {
    int f = FileOf(sq) + steps[i][0], r = RankOf(sq) + steps[i][1];
    if (OnBoard(f, r)) b |= Bit(r * 8 + f);
  }
  return b;
}

// Fills the attack and mobility tables of one line. line holds the line's
// squares in the order of their bits in the line's occupancy.
void FillLine(const int* line, int length, Bitboard (*attacks)[256], uint8_t (*mobility)[256]) {
  // Each ray runs outward and includes the first blocker. The square's own bit and its own
  // occupancy bit never matter. Example: length 8, pos 3, occupancy bits 1 and 6 set. Upward gives
  // line[4..6], downward gives line[2] and line[1], so the mobility is 5.
  for (int pos = 0; pos < length; ++pos) {
    int sq = line[pos];
    // All 256 occupancies are filled even for short diagonals. Bits at or beyond length are never
    // read, so those entries repeat earlier ones.
    for (int occ = 0; occ < 256; ++occ) {
      Bitboard b = 0;
      for (int i = pos + 1; i < length; ++i) {
        b |= Bit(line[i]);
        if (occ & (1 << i)) break;
      }
      for (int i = pos - 1; i >= 0; --i) {
        b |= Bit(line[i]);
        if (occ & (1 << i)) break;
      }
      attacks[sq][occ] = b;
      mobility[sq][occ] = uint8_t(PopCount(b));
    }
  }
}

void InitLines() {
  int line[8];
  for (int r = 0; r < 8; ++r) {
    for (int f = 0; f < 8; ++f) line[f] = r * 8 + f;
    FillLine(line, 8, gRankAttacks, gRankMobility);
  }
  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 8; ++r) line[r] = r * 8 + f;
    FillLine(line, 8, gFileAttacks, gFileMobility);
  }
  // Diagonals, each started from its square on the lowest rank.
  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RankOf(sq);
    // Each diagonal is built once, starting from its lowest-rank square, which lies on rank 1 or
    // at the end file of its direction.
    if (r == 0 || f == 0) {  // a1-h8 direction starts on rank 1 or file a
      int n = 0;
      for (int i = 0; OnBoard(f + i, r + i); ++i) line[n++] = (r + i) * 8 + f + i;
      // Every square on the diagonal gets the same shift, so DiagAIndex brings that diagonal down
      // to bit 0 with its bits ordered from its starting square, as FillLine expects.
      for (int i = 0; i < n; ++i) gShiftA[line[i]] = kMapA[sq];
      FillLine(line, n, gDiagAAttacks, gDiagAMobility);
    }
    if (r == 0 || f == 7) {  // h1-a8 direction starts on rank 1 or file h
      int n = 0;
      for (int i = 0; OnBoard(f - i, r + i); ++i) line[n++] = (r + i) * 8 + f - i;
      for (int i = 0; i < n; ++i) gShiftB[line[i]] = kMapB[sq];
      FillLine(line, n, gDiagBAttacks, gDiagBMobility);
    }
  }
}

void InitLeapers() {
  static const int kKnight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  static const int kKing[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  static const int kWhitePawn[2][2] = {{-1, 1}, {1, 1}};
  static const int kBlackPawn[2][2] = {{-1, -1}, {1, -1}};
  for (int sq = 0; sq < 64; ++sq) {
    gKnightAttacks[sq] = StepSet(sq, kKnight, 8);
    gKingAttacks[sq] = StepSet(sq, kKing, 8);
    gPawnAttacks[kWhite][sq] = StepSet(sq, kWhitePawn, 2);
    gPawnAttacks[kBlack][sq] = StepSet(sq, kBlackPawn, 2);
  }
}

// Walks the eight rays from a. Each square b that is reached records the step d[1]*8+d[0] and the
// squares passed so far, so neighbours get an empty between set and unreached pairs stay 0.
// Example: from a1 (0) to d4 (27) the step is 9 and the between set is b2|c3.
void InitLinesBetween() {
  static const int kDirs[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                  {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
  for (int a = 0; a < 64; ++a) {
    for (int b = 0; b < 64; ++b) {
      // The whole row is cleared first, so pairs that share no line read 0 in both tables.
      gDirection[a][b] = 0;
      gBetween[a][b] = 0;
    }
    for (const auto& d : kDirs) {
      Bitboard between = 0;
      int f = FileOf(a) + d[0], r = RankOf(a) + d[1];
      while (OnBoard(f, r)) {
        int b = r * 8 + f;
        gDirection[a][b] = int8_t(d[1] * 8 + d[0]);
        gBetween[a][b] = between;
        between |= Bit(b);
        f += d[0];
        r += d[1];
      }
    }
  }
}

void InitMasks() {
  for (int i = 0; i < 8; ++i) {
    gFileMask[i] = Bitboard(0x0101010101010101ULL) << i;
    gRankMask[i] = Bitboard(0xFF) << (8 * i);
  }
  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RankOf(sq);
    // Edge files have a single neighbouring file, so the a- and h-files get only one file here.
    Bitboard adjacent = (f > 0 ? gFileMask[f - 1] : 0) | (f < 7 ? gFileMask[f + 1] : 0);
    gAdjacentFilesMask[sq] = adjacent;
    gBesideMask[sq] = adjacent & gRankMask[r];
    // All ranks strictly above and strictly below r, which become "ahead" or "behind" depending on
    // colour.
    Bitboard above = 0, below = 0;
    for (int rr = r + 1; rr < 8; ++rr) above |= gRankMask[rr];
    for (int rr = 0; rr < r; ++rr) below |= gRankMask[rr];
    gAheadMask[kWhite][sq] = above & gFileMask[f];
    gAheadMask[kBlack][sq] = below & gFileMask[f];
    gBehindMask[kWhite][sq] = below & gFileMask[f];
    gBehindMask[kBlack][sq] = above & gFileMask[f];
    // The passed-pawn span is every square ahead on the pawn's own file and the adjacent files; a
    // pawn on the last rank in its direction gets an empty mask.
    gPassedMask[kWhite][sq] = above & (gFileMask[f] | adjacent);
    gPassedMask[kBlack][sq] = below & (gFileMask[f] | adjacent);
  }
}

}  // namespace

void InitBitboards() {
  // done is set only after every table is built, so calls after the first return at once.
  static bool done = false;
  if (done) return;
  InitLeapers();
  InitLines();
  InitLinesBetween();
  InitMasks();
  done = true;
}

}  // namespace corvane
