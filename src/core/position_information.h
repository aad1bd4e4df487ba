#pragma once
// The in-memory record of one ebook position with its candidate moves, the
// moves that lead into it, and its annotations.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/codes.h"

namespace tav {

constexpr int kMaxCandidates = 30;
constexpr int kMaxOpeningCodeLength = 9;

struct TCandidateRecord {
  ChessMoveType Move;                // its Diacritic is the candidate's annotation symbol
  std::string Notation;              // at most 255 characters
  InformantRateType Rate = kNoRate;  // backsolved rate of the position after the move
  std::uint16_t TotalPositions = 0;  // subtree size after the move
  std::int16_t NumericAssessment = kNoNumericAssessment;
  bool GreenHighlight = false;
  bool YellowHighlight = false;
  bool RedHighlight = false;
  std::int32_t TrainingHowManyInARowCorrect = 0;
  std::int32_t ZovuVedadiWhiteWins = 0;
  std::int32_t ZovuVedadiBlackWins = 0;
  std::int32_t ZovuVedadiDraws = 0;
  std::uint16_t ZovuVedadiLatestYear = 0;
  bool InLoadedGame = false;

  bool HasMark(TCandidateColorMark mark) const;
  void SetMark(TCandidateColorMark mark, bool on);
};

using TCandidateArray = std::array<TCandidateRecord, kMaxCandidates>;
using TUnCandidateArray = std::array<TUnMove, kMaxCandidates>;

class TPositionInformation {
 public:
  TPositionInformation() = default;
  // Back to an empty record; keeps Certainty, Board and the game statistics.
  void Clear();

  std::uint8_t NumberOfCandidates = 0;
  std::uint8_t NumberOfUnCandidates = 0;
  InformantRateType StaticInformantRate = kNoRate;
  InformantRateType BacksolvedInformantRate = kNoRate;
  std::uint16_t TotalVariationsInTree = 1;
  std::int32_t NumericAssessment = kNoNumericAssessment;
  std::int32_t Certainty = 0;
  ChessBoardType Board;  // as shown, not normalised
  TCandidateArray CandidateArray{};
  TUnCandidateArray UnCandidateArray{};
  std::string OpeningCode;  // at most 9 characters
  std::int32_t ZovuVedadiWhiteWins = 0;
  std::int32_t ZovuVedadiDraws = 0;
  std::int32_t ZovuVedadiBlackWins = 0;
  std::uint16_t ZovuVedadiLatestYear = 0;
  std::vector<std::string> fScriptCommands;
  std::vector<std::string> fComments;
};

// The record of a position that a move from `before` reaches for the first
// time: it inherits the static and backsolved rates, the opening code and
// the certainty of `before`; one variation, no assessment, no candidates,
// uncandidates, comments or script commands.
TPositionInformation InheritedRecord(const TPositionInformation& before,
                                     const ChessBoardType& board);

}  // namespace tav
