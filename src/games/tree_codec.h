#pragma once
// The text forms in which a game tree row keeps the moves played from its
// position and the moves that led into it.
//
// Candidates: per move 3 characters, from-square + 33, to-square + 33,
// promotion piece + 33 (0 for none), joined by "~" (so the length + 1 is a
// multiple of 4). Uncandidates: the 14-character take-back snippets of the
// ebook rows, joined by "~" (length + 1 a multiple of 15). Both are empty
// when there are no moves, and a row holds at most 150 of each. Tree rows
// are keyed by the board exactly as played, so nothing is mapped.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/board.h"

namespace tav::games {

inline constexpr int kMaxTreeMoves = 150;
inline constexpr std::size_t kTreeCandidateSnippetLength = 3;

// A move played from a tree position, with the statistics of the position
// it leads to (filled by whoever looks that position up).
struct TZovuVedadiTreeCandidate {
  ChessMoveType Move;
  std::string Notation;
  std::int32_t WhiteWins = 0;
  std::int32_t BlackWins = 0;
  std::int32_t Draws = 0;
  std::uint16_t LatestYear = 0;

  std::int64_t Games() const { return std::int64_t(WhiteWins) + BlackWins + Draws; }
};

using TTreeCandidateArray = std::array<TZovuVedadiTreeCandidate, kMaxTreeMoves>;
using TTreeUnCandidateArray = std::array<TUnMove, kMaxTreeMoves>;

// The candidate text of `count` moves (at most 150). A move with a square
// off the board or a promotion piece that is not a knight..queen code is an
// EAssertionFailed, as is a count above 150.
std::string EncodeTreeCandidates(const ChessMoveType* moves, int count);
// The uncandidate text of `count` take-back records (at most 150); a record
// a snippet cannot carry is an EAssertionFailed.
std::string EncodeTreeUnCandidates(const TUnMove* unMoves, int count);

// Reads a candidate text into candidates[0..] (Move only; the diacritic is
// 1, the rest of each record is reset) and returns the count. A malformed
// text (a length that is not 4n - 1, a missing "~", a square off the board,
// a promotion code out of range, more than 150 moves) throws
// EDatabaseProblem saying what is wrong; nothing is read past the text.
int DecodeTreeCandidates(std::string_view text, TTreeCandidateArray& candidates);
// The same for an uncandidate text (length 15n - 1, "~" between snippets,
// every field in range, at most 150).
int DecodeTreeUnCandidates(std::string_view text, TTreeUnCandidateArray& unMoves);

}  // namespace tav::games
