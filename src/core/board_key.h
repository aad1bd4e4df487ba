#pragma once
// The 70-character board key of ebook tables and the normalisation that
// makes twin positions share one key.
#include <string>
#include <string_view>

#include "core/board.h"

namespace tav {

// Which transformations normalisation applies. Each is its own inverse and
// they commute, so MapSquare with the same flags maps into the normalised
// frame and back out of it.
struct TNormalization {
  bool ColorReversal = false;
  bool MirroredLeftToRight = false;
  bool MirroredTopToBottom = false;
  bool Any() const { return ColorReversal || MirroredLeftToRight || MirroredTopToBottom; }
  friend bool operator==(const TNormalization&, const TNormalization&) = default;
};

// Decides the normalisation of a position: colour reversal when Black is to
// move; then, unless the opponent of the side to move keeps a castling right,
// a left-right mirror when that side's king is on files a..d and a top-bottom
// mirror when it is on ranks 5..8 of a board without pawns.
TNormalization GetNormalization(const ChessBoardType& board);
// The position transformed by the given flags (White to move after a colour
// reversal); the board itself when no flag is set.
ChessBoardType ApplyNormalization(const ChessBoardType& board, const TNormalization& n);
// ApplyNormalization(board, GetNormalization(board)).
ChessBoardType NormalizedBoard(const ChessBoardType& board);

// rank' = 7 - rank with ColorReversal, file' = 7 - file with
// MirroredLeftToRight, rank'' = 7 - rank' with MirroredTopToBottom.
// kNoSquare (-1, 255 as a byte) is returned unchanged; any other off-board
// value throws EDatabaseProblem (a damaged stored square).
SquareType MapSquare(int square, bool colorReversal, bool mirroredLeftToRight,
                     bool mirroredTopToBottom);
inline SquareType MapSquare(int square, const TNormalization& n) {
  return MapSquare(square, n.ColorReversal, n.MirroredLeftToRight, n.MirroredTopToBottom);
}

// The key of exactly the board given (callers normalise first):
// 64 characters 33 + piece (a1, b1, ..., h8), four castling "y"/"n",
// 33 + en passant square, "y"/"n" for White to move.
std::string MakeStringFromChessBoard(const ChessBoardType& board);
// Reads a key. A text longer than 70 characters is cut to 70; a shorter one
// is an EAssertionFailed "MakeChessBoardFromString() has a malformed key
// string."; a piece character outside "!".."-" or an en passant character
// that is not "!" or a square of rank 4 or 5 throws EDatabaseProblem
// ("... The database is damaged.").
ChessBoardType MakeChessBoardFromString(std::string_view key);
// MakeStringFromChessBoard(NormalizedBoard(board)): the key an ebook uses.
std::string BoardKey(const ChessBoardType& board);

}  // namespace tav
