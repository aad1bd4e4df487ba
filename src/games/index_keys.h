#pragma once
// The keys a game index stores for each game and the key ranges searches
// ask for. Every key is compared as bytes (SQLite's default text order).
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"

namespace tav::games {

// Width of the move-order key and of the player keys, in characters.
inline constexpr std::size_t kKeyCharacters = 30;

// Move orders as searches and the index encode them: per ply the characters
// chr(48 + from-square) and chr(48 + to-square), and after a promotion "/"
// and chr(48 + promotion piece). 1.e4 e5 2.Nf3 gives ">Rp\6I".
std::string EncodeMoveOrder(const std::vector<ChessMoveType>& moves);

// The stored move-order key: the encoded main line cut to 30 characters and
// padded with "0"; 30 "0" for a game without moves.
std::string MoveOrderKey(const std::vector<ChessMoveType>& moves);

// The key of a game that does not start from the initial position: above
// every move-order range a search can ask for ("~" lies above "}", the
// highest character of an encoded move order).
inline const std::string kNotFromStartMoveOrderKey(kKeyCharacters, '~');

// Player key: the first 30 characters of the tag, trailing blanks removed,
// upper case; "?" when nothing is left.
std::string PlayerKey(std::string_view name);
// "W" for 1-0, "B" for 0-1, "D" for 1/2-1/2, "*" for anything else.
std::string ResultKey(std::string_view result);
// The first 10 characters of the Date tag without its dots when that leaves
// exactly 8 characters ("20190606", "2019????"); otherwise "????????".
std::string DateKey(std::string_view date);
// The first 3 characters of the ECO tag; "???" when there is none.
std::string ECOKey(std::string_view eco);

// The end of a range that takes every key beginning with `text`: the text
// padded to at least `width` bytes with 0xFF, a byte no UTF-8 text holds, so
// that lower-case, digit and non-ASCII keys after the prefix stay inside.
std::string RangeEndFor(std::string_view text, std::size_t width);

// The key range of one encoded move order: from the order's first 30
// characters to the same padded with "}" to 30.
struct TKeyRange {
  std::string Start;
  std::string End;
};
TKeyRange MoveOrderRange(std::string_view encodedMoveOrder);

}  // namespace tav::games
