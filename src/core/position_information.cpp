/*
 * Implements the colour-mark accessors of a candidate move and the two ways a position record is
 * started afresh: Clear empties an existing record in place, while InheritedRecord builds a new
 * one for the position after a move.
 */
#include "core/position_information.h"

namespace tav {

bool TCandidateRecord::HasMark(TCandidateColorMark mark) const {
  switch (mark) {
    case kMarkGreen:
      return GreenHighlight;
    case kMarkYellow:
      return YellowHighlight;
    case kMarkRed:
      return RedHighlight;
  }
  // Reached only for a mark value outside the three enumerators, which then counts as unset.
  return false;
}

void TCandidateRecord::SetMark(TCandidateColorMark mark, bool on) {
  switch (mark) {
    case kMarkGreen:
      GreenHighlight = on;
      break;
    case kMarkYellow:
      YellowHighlight = on;
      break;
    case kMarkRed:
      RedHighlight = on;
      // A mark outside the three enumerators leaves every highlight unchanged.
      break;
  }
}

void TPositionInformation::Clear() {
  NumberOfCandidates = 0;
  NumberOfUnCandidates = 0;
  StaticInformantRate = kNoRate;
  BacksolvedInformantRate = kNoRate;
  // One, not zero: the count includes the position itself, matching the default of the field.
  TotalVariationsInTree = 1;
  NumericAssessment = kNoNumericAssessment;
  CandidateArray = {};
  UnCandidateArray = {};
  OpeningCode.clear();
  fScriptCommands.clear();
  fComments.clear();
}

TPositionInformation InheritedRecord(const TPositionInformation& before,
                                     const ChessBoardType& board) {
  // Starting from a default record is what leaves candidates, uncandidates, comments, script
  // commands and game statistics empty.
  TPositionInformation next;
  next.Board = board;
  next.StaticInformantRate = before.StaticInformantRate;
  next.BacksolvedInformantRate = before.BacksolvedInformantRate;
  next.OpeningCode = before.OpeningCode;
  next.Certainty = before.Certainty;
  next.TotalVariationsInTree = 1;
  next.NumericAssessment = kNoNumericAssessment;
  return next;
}

}  // namespace tav
