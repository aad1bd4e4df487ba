#pragma once
// The program settings an ebook window works with, passed in as values by
// whoever owns the program preferences (the window never reads them itself).
#include <cstdint>
#include <string>

#include "core/notation.h"
#include "ebook_window/engine_display_model.h"

namespace tav {

// Candidate order of the ebook window.
enum TSortCandidatesBy : std::uint8_t {
  kSortCandidatesNotAtAll = 0,
  kSortCandidatesByInformantRate = 1,
  kSortCandidatesByNumericAssessment = 2,
};

// A font as the preferences keep it; Size in pixels (a negative size counts
// by its magnitude).
struct TEbookFont {
  std::string Name;
  std::int32_t Size = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  friend bool operator==(const TEbookFont&, const TEbookFont&) = default;
};

struct TEbookWindowSettings {
  // Notation.
  TPieceLetters Letters;
  std::string WhiteLetter = "W";
  std::string BlackLetter = "B";
  bool IndicateChecks = true;
  bool IndicateCaptures = true;
  bool AskForPromotionPiece = true;
  std::uint8_t PromotionPiece = 5;  // white code 2..5
  // Candidates.
  TSortCandidatesBy SortCandidatesBy = kSortCandidatesNotAtAll;
  bool FavorUnclearOverEquality = false;
  bool WantsRealTimeBackSolving = false;
  // Backsolving ("Backsolve Now..." and the step on the way back): which
  // values are carried up, and from where a whole pass starts.
  bool WantsInformantRatesBackSolved = false;
  bool WantsNumericAssessmentsBackSolved = false;
  bool WantsAccumulationsBackSolved = false;
  bool BacksolveNamedPositions = true;
  bool BacksolveIgnoreUnassessedLeafNodes = false;
  bool StartSolvingFromCurrentPosition = false;
  // Displays.
  bool ShowInterbookTranspositions = false;
  bool UseKeylineDescriptions = true;
  bool DebugBeepForOvercalls = false;
  TEbookFont CommentFont{"Times New Roman", 18};
  TEbookFont CandidateFont{"Times New Roman", 35};
  std::int32_t PastMovesFontSize = 24;
  // The engine panel.
  TEngineDisplaySettings Engine;

  friend bool operator==(const TEbookWindowSettings&, const TEbookWindowSettings&) = default;
};

}  // namespace tav
