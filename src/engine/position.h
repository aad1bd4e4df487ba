#pragma once
// The engine's position: a 64-byte board kept together with bitboards,
// rotated occupancies, counters and the per-ply history stacks; making and
// taking back moves, attack and pin tests, static exchange, repetition.
#include <string>

#include "bitboard.h"

namespace corvane {

// Entries of the history stacks; one is pushed per move (or null move).
constexpr int kStackSize = 1000;
// Headroom kept above the game for the search (plies, null moves and the
// quiescence search never go beyond 64 plies, the margin covers the rest).
constexpr int kSearchHeadroom = 128;
// The longest game the position can hold.
constexpr int kMaxGamePlies = kStackSize - kSearchHeadroom;

struct StateEntry {
  Key key;            // position key
  Key pawnKey;        // pawn-structure key
  int32_t castle;     // castling rights
  int32_t fifty;      // plies since the last capture or pawn move
  int32_t enPassant;  // square passed over by the last double step, 0 if none
  int32_t pad;
};

struct Position {
  uint8_t board[64];    // piece code per square
  int32_t material[2];  // centipawns per side (king 0)
  int32_t kingSquare[2];
  Bitboard colour[2];
  // WP, BP, WN, BN, WB, BB, WR, BR, WQ, BQ; see PieceSetIndex.
  Bitboard pieces[10];
  Bitboard occupied;
  Bitboard occupiedR90;
  Bitboard occupiedA;
  Bitboard occupiedB;
  int32_t bishops[2];
  int32_t knights[2];
  int32_t majors[2];  // rook 1, queen 2
  int32_t pawnCount[2];
  int32_t pieceUnits[2];  // knight 3, bishop 3, rook 5, queen 10
  int32_t side;           // kWhite or kBlack to move
  int32_t sp;             // top of the stacks
  StateEntry states[kStackSize];
};

// Material values of the position record and exchange values of the static
// exchange evaluator, by piece type (index 0 empty).
constexpr int kTypeValue[8] = {0, 100, 300, 300, 500, 970, 0, 0};
constexpr int kTypeExchange[8] = {0, 100, 300, 300, 500, 1000, 10000, 0};
constexpr int PieceValue(int piece) {
  return kTypeValue[piece & 7];
}
constexpr int ExchangeValue(int piece) {
  return kTypeExchange[piece & 7];
}

constexpr int PieceSetIndex(int type, int colour) {
  return (type - 1) * 2 + colour;
}
inline Bitboard Pieces(const Position& p, int type, int colour) {
  return p.pieces[PieceSetIndex(type, colour)];
}
inline const StateEntry& State(const Position& p) {
  return p.states[p.sp];
}
inline Key PositionKey(const Position& p) {
  return p.states[p.sp].key;
}
inline Key PawnKey(const Position& p) {
  return p.states[p.sp].pawnKey;
}
inline int Castling(const Position& p) {
  return p.states[p.sp].castle;
}
inline int EnPassant(const Position& p) {
  return p.states[p.sp].enPassant;
}
inline int Fifty(const Position& p) {
  return p.states[p.sp].fifty;
}

// Builds the attack tables and hash keys (idempotent).
void InitBoard();

// Setup. Both rebuild every derived value from the board and reset the stacks.
void SetInitialPosition(Position& p);
// Parses FEN text (placement and side required; castling, en passant and the
// counters optional) into a temporary and validates it; on success it
// replaces the position and returns "", otherwise the position is untouched
// and the result is the error text (ending with a line feed).
std::string SetPositionFromFen(Position& p, const std::string& fen);
// Rebuilds every derived value and the keys from p.board and resets the
// stacks. Castling rights whose king or rook is not at home and an
// en-passant square no pawn can capture onto are dropped, so the same
// position always gets the same key.
void RebuildPosition(Position& p, int side, int castle, int enPassant);
// Castling rights that the king and rook placement allows.
int UsableCastling(const Position& p, int castle);
// The en-passant square if a pawn of side could capture onto it, else 0.
int UsableEnPassant(const Position& p, int side, int enPassant);
// "" when the board (after RebuildPosition) is a sound setup, else the reason:
// one king per side, at most 16 pieces and 8 pawns per side, no pawn on the
// first or last rank, the side not to move not in check.
std::string SetupProblem(const Position& p);
// Placement, side, castling and en-passant square, with a trailing blank.
std::string PositionToFen(const Position& p);
extern const char* const kInitialFen;

// Make and take back. Take-back needs the same move code.
void MakeMove(Position& p, MoveCode m);
void UnmakeMove(Position& p, MoveCode m);
void MakeNullMove(Position& p);
void UnmakeNullMove(Position& p);
// Keeps only the history since the last capture or pawn move (at most half
// the stack), making room for a long game; moves before it can no longer be
// taken back.
void DropOldHistory(Position& p);

// Attack tests.
bool AttackedBy(const Position& p, int sq, int colour);
inline bool AttackedByWhite(const Position& p, int sq) {
  return AttackedBy(p, sq, kWhite);
}
inline bool AttackedByBlack(const Position& p, int sq) {
  return AttackedBy(p, sq, kBlack);
}
Bitboard Attackers(const Position& p, int sq, int colour);
inline bool InCheck(const Position& p) {
  return AttackedBy(p, p.kingSquare[p.side], p.side ^ 1);
}
// True when the piece on sq may not leave the line to its own king on kingSq.
bool IsPinned(const Position& p, int sq, int kingSq);
// Rank/file and diagonal attacks from sq for the current occupancy.
inline Bitboard RookAttacksFrom(const Position& p, int sq) {
  return RankAttacks(sq, p.occupied) | FileAttacks(sq, p.occupiedR90);
}
inline Bitboard BishopAttacksFrom(const Position& p, int sq) {
  return DiagAAttacks(sq, p.occupiedA) | DiagBAttacks(sq, p.occupiedB);
}

// Squares a piece of the given type (knight to king) on sq attacks.
inline Bitboard PieceAttacksFrom(const Position& p, int type, int sq) {
  switch (type) {
    case kKnight:
      return gKnightAttacks[sq];
    case kBishop:
      return BishopAttacksFrom(p, sq);
    case kRook:
      return RookAttacksFrom(p, sq);
    case kQueen:
      return BishopAttacksFrom(p, sq) | RookAttacksFrom(p, sq);
    default:
      return gKingAttacks[sq];
  }
}

// Material balance of the capture sequence starting with from x to, for the
// side making it; 32767 when a king stands on to.
int StaticExchange(const Position& p, int from, int to);

// Draw by the fifty-move rule or by any repetition since the last
// irreversible move (search).
bool IsRepetitionInSearch(const Position& p);
// True when the current position occurred exactly three times before.
bool IsRepetitionInGame(const Position& p);

// Keys recomputed from the board.
Key ComputeKey(const Position& p);
Key ComputePawnKey(const Position& p);
// Compares every incrementally kept value with one recomputed from the board.
bool IsConsistent(const Position& p);

}  // namespace corvane
