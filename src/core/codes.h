#pragma once
// The code tables shared by every layer: move annotation symbols, informant
// rates, the numeric assessment and the colour codes of candidate moves.
#include <cstdint>
#include <string>

#include "core/board.h"

namespace tav {

// Move annotation symbols (DiacriticType, core/board.h).
constexpr DiacriticType kNoDiacritic = 1;
constexpr bool IsValidDiacritic(int code) {
  return code >= 1 && code <= 7;
}
// "", "!", "!?", "!!", "?", "?!", "??" for 1..7; EDatabaseProblem otherwise.
std::string DiacriticText(int code);
// PGN glyph number written on export: 0 (none), 1, 5, 3, 2, 6, 4 for 1..7;
// EDatabaseProblem for other codes.
int DiacriticNag(int code);
// PGN glyphs 0..9 are move symbols: 1..6 give "!", "?", "!!", "??", "!?",
// "?!"; 0, 7, 8, 9 give no symbol (code 1).
constexpr bool NagIsMoveSymbol(int nag) {
  return nag >= 0 && nag <= 9;
}
DiacriticType DiacriticFromNag(int nag);

// Informant rates: a symbolic judgement, always from White's point of view.
enum InformantRateType : std::uint8_t {
  kWhiteWins = 0,
  kWhiteBetter = 1,
  kWhiteAd = 2,
  kEqual = 3,
  kUnclear = 4,
  kWithCompensation = 5,
  kBlackAd = 6,
  kBlackBetter = 7,
  kBlackWins = 8,
  kNoRate = 9,
  kLoop = 10,
};
constexpr bool IsValidInformantRate(int rate) {
  return rate >= 0 && rate <= 10;
}
// "kWhiteWins" ... "kLoop"; "" for a value outside 0..10.
std::string InformantRateName(int rate);
// "White is winning", ..., "the line returns to an earlier position".
std::string InformantRateMeaning(int rate);
// PGN glyph written on export: 18, 16, 14, 11, 13, 44, 15, 17, 19 for 0..8;
// 0 (none) for kNoRate, kLoop and values outside the table.
int InformantRateNag(int rate);
// Rate of a PGN glyph above 9: 10-12 equal, 13 unclear, 14/15 slight, 16/17
// clear, 18/20 and 19/21 winning, 44-47 compensation, anything else kNoRate.
InformantRateType InformantRateFromNag(int nag);
// Letter drawn in the program's symbol font: "i".."q" for 0..8, "r" for
// kNoRate, "g" for kLoop, "r" for anything else.
char InformantRateGlyph(int rate);
// 0<->8, 1<->7, 2<->6; others unchanged.
InformantRateType FlipInformantRate(InformantRateType rate);

// Numeric assessment: hundredths of a pawn from White's view.
constexpr int kNoNumericAssessment = -32768;
constexpr int kWhiteMatesAssessment = 9999;
constexpr int kBlackMatesAssessment = -9999;
// "+35", "-120", "0"; "" for kNoNumericAssessment.
std::string NumericAssessmentText(int assessment);
// The value seen from the other side (no assessment stays none).
int FlipNumericAssessment(int assessment);

// Colour codes of a candidate move; stored as "1", "2", "3".
enum TCandidateColorMark : std::uint8_t { kMarkGreen = 0, kMarkYellow = 1, kMarkRed = 2 };
char ColorMarkCharacter(TCandidateColorMark mark);

}  // namespace tav
