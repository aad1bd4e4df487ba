#pragma once
// Bitboard helpers and the attack tables: knight, king and pawn attacks, the
// rotated line tables (rank, file and both diagonals, indexed by square and
// 8-bit line occupancy), directions and squares between, and the masks the
// evaluation uses.
#include "types.h"

namespace corvane {

// Bit index of each square in the rotated occupancies.
constexpr int MapR90(int sq) {
  return ((sq & 7) << 3) | (sq >> 3);
}  // file * 8 + rank
extern const int8_t kMapA[64];  // a1-h8 diagonals packed
extern const int8_t kMapB[64];  // h1-a8 diagonals packed
// Right shift that brings a square's line to bit 0 of the matching occupancy.
extern int8_t gShiftA[64];
extern int8_t gShiftB[64];

extern Bitboard gKnightAttacks[64];
extern Bitboard gKingAttacks[64];
extern Bitboard gPawnAttacks[2][64];  // squares a pawn of that colour on sq attacks

// Line attacks per square and 8-bit line occupancy; each ray runs up to and
// including the first occupied square.
extern Bitboard gRankAttacks[64][256];
extern Bitboard gFileAttacks[64][256];
extern Bitboard gDiagAAttacks[64][256];
extern Bitboard gDiagBAttacks[64][256];
// Number of squares attacked along the line (mobility counts).
extern uint8_t gRankMobility[64][256];
extern uint8_t gFileMobility[64][256];
extern uint8_t gDiagAMobility[64][256];
extern uint8_t gDiagBMobility[64][256];

// Step between two squares on a common line (+-1, +-8, +-7, +-9), 0 if none.
extern int8_t gDirection[64][64];
// Squares strictly between two squares on a common line, 0 otherwise.
extern Bitboard gBetween[64][64];

// Evaluation and pawn-structure masks.
extern Bitboard gBesideMask[64];         // neighbouring squares on the same rank
extern Bitboard gAdjacentFilesMask[64];  // every square of the two neighbouring files
extern Bitboard gAheadMask[2][64];       // squares ahead on the file (from that colour's view)
extern Bitboard gBehindMask[2][64];      // squares behind on the file
extern Bitboard gPassedMask[2][64];      // squares ahead on the own and the adjacent files
extern Bitboard gFileMask[8];
extern Bitboard gRankMask[8];

// Builds every table; safe to call more than once.
void InitBitboards();

inline int PopCount(Bitboard b) {
  return __builtin_popcountll(b);
}
inline int LowestSquare(Bitboard b) {
  return __builtin_ctzll(b);
}
inline int HighestSquare(Bitboard b) {
  return 63 - __builtin_clzll(b);
}
inline int PopLowest(Bitboard& b) {
  int sq = __builtin_ctzll(b);
  b &= b - 1;
  return sq;
}

inline int RankIndex(int sq, Bitboard occ) {
  return int((occ >> (sq & 56)) & 255);
}
inline int FileIndex(int sq, Bitboard occR90) {
  return int((occR90 >> ((sq & 7) << 3)) & 255);
}
inline int DiagAIndex(int sq, Bitboard occA) {
  return int((occA >> gShiftA[sq]) & 255);
}
inline int DiagBIndex(int sq, Bitboard occB) {
  return int((occB >> gShiftB[sq]) & 255);
}

inline Bitboard RankAttacks(int sq, Bitboard occ) {
  return gRankAttacks[sq][RankIndex(sq, occ)];
}
inline Bitboard FileAttacks(int sq, Bitboard occR90) {
  return gFileAttacks[sq][FileIndex(sq, occR90)];
}
inline Bitboard DiagAAttacks(int sq, Bitboard occA) {
  return gDiagAAttacks[sq][DiagAIndex(sq, occA)];
}
inline Bitboard DiagBAttacks(int sq, Bitboard occB) {
  return gDiagBAttacks[sq][DiagBIndex(sq, occB)];
}

// Chebyshev distance.
inline int Distance(int a, int b) {
  int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
  df = df < 0 ? -df : df;
  dr = dr < 0 ? -dr : dr;
  return df > dr ? df : dr;
}

}  // namespace corvane
