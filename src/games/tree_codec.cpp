/*
 * Converts the two move lists of a tree row to and from text. Candidates take three characters per
 * move, each a value offset by 33. Uncandidates use the take-back snippet from record_codec. Both
 * lists join their snippets with "~". Encoding asserts on bad input. Decoding first checks the
 * frame with SnippetCount, so no character past the text is read, then validates each move and
 * throws EDatabaseProblem, which TTreeBook01::ReadRow turns into a reported damaged row.
 */
#include "games/tree_codec.h"

#include "core/errors.h"
#include "store/record_codec.h"

namespace tav::games {
namespace {

constexpr char kSeparator = '~';
constexpr const char* kUnit = "TreeBook01";

// For example, value 0 becomes '!' (code 33).
char Encode(int value) {
  return char(value + 33);
}
int Decode(char c) {
  // Going through unsigned char makes a byte of 128 or more decode to a positive value, not a
  // negative one.
  return int(static_cast<unsigned char>(c)) - 33;
}

[[noreturn]] void Damaged(const std::string& what) {
  throw EDatabaseProblem(what);
}

// Checks the frame of a text of fixed-width snippets joined by "~" and
// returns how many there are.
int SnippetCount(std::string_view text, std::size_t width, const char* what) {
  // An empty text means no moves.
  if (text.empty()) return 0;
  // A count of n snippets has length n*width + (n-1). With width 3, "abc~def" has length 7, and 8
  // % 4 == 0 gives 2 snippets; a length of 6 fails.
  if ((text.size() + 1) % (width + 1) != 0) {
    Damaged(std::string("The ") + what + " text has the wrong length (" +
            std::to_string(text.size()) + " characters).");
  }
  const std::size_t count = (text.size() + 1) / (width + 1);
  // This bound keeps the decoders within arrays of kMaxTreeMoves entries.
  if (count > std::size_t(kMaxTreeMoves)) {
    Damaged(std::string("The ") + what + " text holds " + std::to_string(count) +
            " moves, more than " + std::to_string(kMaxTreeMoves) + ".");
  }
  for (std::size_t i = 1; i < count; ++i) {
    // The separator after snippet i-1 sits at index i*(width+1)-1; for width 3 and i = 1 that is
    // index 3.
    if (text[i * (width + 1) - 1] != kSeparator) {
      Damaged(std::string("The ") + what + " text is missing a \"~\" after move " +
              std::to_string(i) + ".");
    }
  }
  return int(count);
}

}  // namespace

std::string EncodeTreeCandidates(const ChessMoveType* moves, int count) {
  TAV_ASSERT(count >= 0 && count <= kMaxTreeMoves,
             "UpdateEverything() has too many candidates: " + std::to_string(count), kUnit);
  std::string text;
  // The reserve is one character over, since n snippets need only n-1 separators.
  text.reserve(std::size_t(count) * (kTreeCandidateSnippetLength + 1));
  for (int i = 0; i < count; ++i) {
    const ChessMoveType& m = moves[i];
    TAV_ASSERT(IsValidStoredMove(m.FromSquare, m.ToSquare, m.PromotionPiece, 1),
               "UpdateEverything() was given an invalid candidate move.", kUnit);
    // The separator goes only between snippets, which keeps the length at 4n-1.
    if (i > 0) text += kSeparator;
    text += Encode(m.FromSquare);
    text += Encode(m.ToSquare);
    text += Encode(m.PromotionPiece);
  }
  return text;
}

std::string EncodeTreeUnCandidates(const TUnMove* unMoves, int count) {
  TAV_ASSERT(count >= 0 && count <= kMaxTreeMoves,
             "UpdateEverything() has too many uncandidates: " + std::to_string(count), kUnit);
  std::string text;
  text.reserve(std::size_t(count) * (kUnCandidateSnippetLength + 1));
  for (int i = 0; i < count; ++i) {
    TAV_ASSERT(IsValidUnMove(unMoves[i]), "UpdateEverything() was given an invalid uncandidate.",
               kUnit);
    if (i > 0) text += kSeparator;
    AppendUnCandidateSnippet(text, unMoves[i]);
  }
  return text;
}

int DecodeTreeCandidates(std::string_view text, TTreeCandidateArray& candidates) {
  // SnippetCount has already checked the length, so every substr below lies inside the text.
  const int count = SnippetCount(text, kTreeCandidateSnippetLength, "candidate");
  for (int i = 0; i < count; ++i) {
    const std::string_view p = text.substr(std::size_t(i) * (kTreeCandidateSnippetLength + 1),
                                           kTreeCandidateSnippetLength);
    const int from = Decode(p[0]), to = Decode(p[1]), promotion = Decode(p[2]);
    if (!IsValidStoredMove(from, to, promotion, 1)) {
      Damaged("Candidate " + std::to_string(i + 1) + " is not a move.");
    }
    TZovuVedadiTreeCandidate& c = candidates[std::size_t(i)];
    // The whole record is reset so that Notation and statistics from an earlier row do not linger.
    c = TZovuVedadiTreeCandidate{};
    c.Move.FromSquare = SquareType(from);
    c.Move.ToSquare = SquareType(to);
    c.Move.PromotionPiece = PieceType(promotion);
  }
  return count;
}

int DecodeTreeUnCandidates(std::string_view text, TTreeUnCandidateArray& unMoves) {
  const int count = SnippetCount(text, kUnCandidateSnippetLength, "uncandidate");
  for (int i = 0; i < count; ++i) {
    const std::string_view p =
        text.substr(std::size_t(i) * (kUnCandidateSnippetLength + 1), kUnCandidateSnippetLength);
    // A snippet that ReadUnCandidateSnippet refuses makes the whole text damaged.
    if (!ReadUnCandidateSnippet(p, unMoves[std::size_t(i)])) {
      Damaged("Uncandidate " + std::to_string(i + 1) + " is not a take-back record.");
    }
  }
  return count;
}

}  // namespace tav::games
