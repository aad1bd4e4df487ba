#pragma once
// The text forms in which an ebook row keeps a position's candidates,
// uncandidates, comment and script lines, and the mapping of those values
// between the shown frame and the stored (normalised) frame.
//
// Candidate snippet: from + 33, to + 33, promotion + 33, diacritic + 33, "}",
// then "1" (green), "2" (yellow), "3" (red) for the marks that are set.
// Uncandidate snippet: 14 characters, the fields of a TUnMove each + 33 (a
// missing "other" square as a blank), the four castling flags and the side
// to move as "y"/"n". Snippets are joined by "~".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/board_key.h"
#include "core/position_information.h"

namespace tav {

constexpr int kUnCandidateSnippetLength = 14;

// A move between the shown and the stored frame: squares through MapSquare,
// the promotion piece colour-swapped under a colour reversal.
ChessMoveType MapMove(const ChessMoveType& move, const TNormalization& n);
// A take-back record between the frames: squares through MapSquare (a
// missing square stays missing, an en passant value of 0 stays 0); under a
// colour reversal pieces are colour-swapped, the White and Black castling
// flags exchanged and the side to move inverted.
TUnMove MapUnMove(const TUnMove& unMove, const TNormalization& n);

// A move read from storage: squares on the board, promotion piece 0 or a
// knight..queen code of either colour, diacritic 1..7.
bool IsValidStoredMove(std::int64_t from, std::int64_t to, std::int64_t promotion,
                       std::int64_t diacritic);

// The candidate text of the first `count` candidates, mapped into the frame n.
// Moves with off-board squares or invalid codes are an EAssertionFailed.
std::string EncodeCandidates(const TCandidateRecord* candidates, int count,
                             const TNormalization& n);
// Reads a candidate text into candidates[0..], mapped out of the frame n, and
// returns the count. Fills Move and the marks and resets Notation, Rate,
// TotalPositions, NumericAssessment and TrainingHowManyInARowCorrect; the
// game statistics and InLoadedGame are left alone. A damaged text (more than
// 30 snippets, a missing delimiter, a bad colour code, a square off the
// board, an invalid code) throws EDatabaseProblem.
int DecodeCandidates(std::string_view text, const TNormalization& n, TCandidateArray& candidates);

// One uncandidate snippet (no mapping): whether a take-back record holds only
// values a snippet can carry, appending its 14 characters, and reading 14
// characters back (false when the text is not a well-formed snippet).
bool IsValidUnMove(const TUnMove& unMove);
void AppendUnCandidateSnippet(std::string& text, const TUnMove& unMove);
bool ReadUnCandidateSnippet(std::string_view snippet, TUnMove& unMove);

std::string EncodeUnCandidates(const TUnMove* unMoves, int count, const TNormalization& n);
int DecodeUnCandidates(std::string_view text, const TNormalization& n, TUnCandidateArray& unMoves);

// The place of the first of the first `count` candidates that has the
// move's origin, target and promotion piece (the annotation symbol is
// ignored), or -1. The first, because the stored order is the user's order:
// should a record hold a move twice, the one listed first is the one that
// counts (its symbol, its place at the top).
int FindCandidate(const ChessMoveType& move, int count, const TCandidateArray& candidates);
// True when FindCandidate finds the move.
bool CandidatesContainMove(const ChessMoveType& move, int count, const TCandidateArray& candidates);
// True when one of the first `count` uncandidates equals unMove in all 14
// bytes; callers check before adding, so each is stored once.
bool UnCandidatesContainUnMove(const TUnMove& unMove, int count,
                               const TUnCandidateArray& unCandidates);

// Lines of a comment or of script commands as stored: each line followed by
// CR LF. Reading accepts CR LF or LF alone; a final line break adds no empty
// line, so every list of lines reads back as written.
std::string JoinLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(std::string_view text);

// A numeric assessment as stored in 16 bits: -32768 (none) stays; any other
// value is clamped to -32767..32767, never wrapped to the other sign.
std::int16_t StoredNumericAssessment(std::int64_t value);
// A subtree count in 0..65535: larger values saturate, negative ones give 0.
std::uint16_t SaturatedVariations(std::int64_t value);
// a + b, saturating at 65535 (used when counts from two sources are merged).
std::uint16_t AddVariations(std::uint16_t a, std::uint16_t b);

}  // namespace tav
