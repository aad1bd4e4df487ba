/*
 * Maps stored annotation codes to display text, PGN glyph numbers and symbol-font letters, and
 * maps PGN glyphs back to codes. Move symbols are read from small arrays indexed by code, after a
 * check that throws on damage. Informant rates are read from one row table indexed by the rate
 * value, with empty or zero fallbacks for values outside it.
 */
#include "core/codes.h"

#include "core/errors.h"

namespace tav {

namespace {

// Throws rather than returning a default, so a stored symbol outside 1..7 is reported as database
// damage instead of being shown as nothing.
void CheckDiacritic(int code) {
  if (!IsValidDiacritic(code)) {
    throw EDatabaseProblem("Found a bad diacritic value " + std::to_string(code) +
                           ". The database is damaged.");
  }
}

struct RateRow {
  const char* name;
  const char* meaning;
  int nag;
  char glyph;
};

// The rows must stay in the order of InformantRateType, because every lookup below uses the rate
// value itself as the index. kNoRate and kLoop carry no PGN glyph (0).
constexpr RateRow kRates[11] = {
    {"kWhiteWins", "White is winning", 18, 'i'},
    {"kWhiteBetter", "White has a clear advantage", 16, 'j'},
    {"kWhiteAd", "White has a slight advantage", 14, 'k'},
    {"kEqual", "equal", 11, 'l'},
    {"kUnclear", "unclear", 13, 'm'},
    {"kWithCompensation", "with compensation for the material", 44, 'n'},
    {"kBlackAd", "Black has a slight advantage", 15, 'o'},
    {"kBlackBetter", "Black has a clear advantage", 17, 'p'},
    {"kBlackWins", "Black is winning", 19, 'q'},
    {"kNoRate", "no rate given", 0, 'r'},
    {"kLoop", "the line returns to an earlier position", 0, 'g'},
};

}  // namespace

std::string DiacriticText(int code) {
  static const char* const kTexts[8] = {"", "", "!", "!?", "!!", "?", "?!", "??"};
  CheckDiacritic(code);
  return kTexts[code];
}

int DiacriticNag(int code) {
  static const int kNags[8] = {0, 0, 1, 5, 3, 2, 6, 4};
  CheckDiacritic(code);
  return kNags[code];
}

DiacriticType DiacriticFromNag(int nag) {
  // Glyphs $1..$6 in PGN order: !, ?, !!, ??, !?, ?!
  static const DiacriticType kCodes[7] = {1, 2, 5, 4, 7, 3, 6};
  return nag >= 1 && nag <= 6 ? kCodes[nag] : kNoDiacritic;
}

std::string InformantRateName(int rate) {
  return IsValidInformantRate(rate) ? kRates[rate].name : "";
}

std::string InformantRateMeaning(int rate) {
  return IsValidInformantRate(rate) ? kRates[rate].meaning : "";
}

int InformantRateNag(int rate) {
  return IsValidInformantRate(rate) ? kRates[rate].nag : 0;
}

InformantRateType InformantRateFromNag(int nag) {
  switch (nag) {
    case 10:
    case 11:
    case 12:
      return kEqual;
    case 13:
      return kUnclear;
    case 14:
      return kWhiteAd;
    case 15:
      return kBlackAd;
    case 16:
      return kWhiteBetter;
    case 17:
      return kBlackBetter;
    case 18:
    case 20:
      return kWhiteWins;
    case 19:
    case 21:
      return kBlackWins;
    case 44:
    case 45:
    case 46:
    case 47:
      return kWithCompensation;
    default:
      return kNoRate;
  }
}

char InformantRateGlyph(int rate) {
  return IsValidInformantRate(rate) ? kRates[rate].glyph : 'r';
}

InformantRateType FlipInformantRate(InformantRateType rate) {
  // kBlackWins - rate swaps the two ends of the table: kWhiteAd (2) becomes 6 (kBlackAd), and 7
  // becomes 1.
  if (rate <= kWhiteAd) return InformantRateType(kBlackWins - rate);
  if (rate >= kBlackAd && rate <= kBlackWins) return InformantRateType(kBlackWins - rate);
  return rate;
}

std::string NumericAssessmentText(int assessment) {
  if (assessment == kNoNumericAssessment) return "";
  return (assessment > 0 ? "+" : "") + std::to_string(assessment);
}

int FlipNumericAssessment(int assessment) {
  // The sentinel is kept as it is, because negating -32768 would give 32768, which no longer means
  // no assessment.
  return assessment == kNoNumericAssessment ? assessment : -assessment;
}

char ColorMarkCharacter(TCandidateColorMark mark) {
  return char('1' + mark);
}

}  // namespace tav
