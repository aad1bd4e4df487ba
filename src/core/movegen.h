#pragma once
// Internal fast representation of a position for move generation: one byte
// per square, indexed rank * 8 + file. The parser converts to and from the
// 38-byte record; nothing here allocates.
#include <cstdint>

#include "core/board.h"

namespace tav::movegen {

constexpr std::uint8_t kCastleWK = 1, kCastleWQ = 2, kCastleBK = 4, kCastleBQ = 8;

struct Board {
  std::uint8_t sq[64];
  bool white;           // side to move
  std::uint8_t castle;  // kCastle* bits
  std::int8_t ep;       // index of the pawn that may be taken en passant, -1 none
  std::int8_t king[2];  // index of the white [0] and black [1] king
};

struct Move {
  std::uint8_t from;
  std::uint8_t to;
  std::uint8_t promo;  // promotion piece in the mover's colour, 0 none
};

// More than any position with one king per side can have.
constexpr int kMaxMoves = 320;

constexpr int IndexOf(int square) {
  return square - 2 * (square / 10);
}
constexpr int SquareOfIndex(int index) {
  return (index >> 3) * 10 + (index & 7);
}

// The board must be playable (one king per side); kings are located here.
Board FromRecord(const ChessBoardType& record);
ChessBoardType ToRecord(const Board& board);

// Is `index` attacked by the given colour?
bool Attacked(const Board& b, int index, bool byWhite);
bool InCheck(const Board& b);  // the side to move

// Legal moves in the list order: board scan a1..h8, per piece its directions
// in table order, pawn promotions queen, rook, bishop, knight. Returns the
// count written to out (at most kMaxMoves).
int GenerateLegal(const Board& b, Move* out);

// The legal moves of the side to move that bring a piece of code `piece`
// (in the mover's colour) to `to`, castling left out, in the order
// GenerateLegal lists them. Much cheaper than the whole list when a move's
// text names its piece and target.
int GenerateLegalTo(const Board& b, int to, std::uint8_t piece, Move* out);

// Executes a legal move (castling, en passant, promotion and all flag
// bookkeeping). changed1/changed2, when given, receive the indices of the
// other squares the move changed (rook squares, the pawn taken), -1 if none.
void MakeMove(Board& b, const Move& m, int* changed1 = nullptr, int* changed2 = nullptr);

std::uint64_t Perft(const Board& b, int depth);

}  // namespace tav::movegen
