// The rate each side prefers, checked against a second formulation: a value
// scale from White's point of view, read through the colour flip for Black.
#include <algorithm>

#include "core/errors.h"
#include "store/backsolve.h"
#include "support.h"

namespace tav::test {
namespace {

// White's view: higher is better for White. A loop sits just below the
// three rates that favour White; with the preference, unclear climbs just
// above equal (and nothing else changes).
double WhiteValue(InformantRateType r, bool favorUnclear) {
  switch (r) {
    case kWhiteWins:
      return 4;
    case kWhiteBetter:
      return 3;
    case kWhiteAd:
      return 2;
    case kLoop:
      return 1.5;
    case kEqual:
      return 1;
    case kUnclear:
      // Without the preference unclear (0.5) falls below equal (1), so equal is chosen; with it
      // unclear (1.2) beats equal but stays below a loop (1.5). Unclear, equal, loop and
      // compensation are not mirrored, so Black ranks them the same way.
      return favorUnclear ? 1.2 : 0.5;
    case kWithCompensation:
      return 0;
    case kBlackAd:
      return -2;
    case kBlackBetter:
      return -3;
    case kBlackWins:
      return -4;
    default:
      return 0;
  }
}

// Swaps each White rate with its Black counterpart and returns every other rate unchanged, so
// Mirror(Mirror(r)) == r.
InformantRateType Mirror(InformantRateType r) {
  switch (r) {
    case kWhiteWins:
      return kBlackWins;
    case kWhiteBetter:
      return kBlackBetter;
    case kWhiteAd:
      return kBlackAd;
    case kBlackAd:
      return kWhiteAd;
    case kBlackBetter:
      return kWhiteBetter;
    case kBlackWins:
      return kWhiteWins;
    default:
      return r;
  }
}

// Reference chooser: returns whichever of a and b the side on move prefers on the WhiteValue
// scale, and kNoRate if either input is unrated.
InformantRateType Oracle(InformantRateType a, InformantRateType b, bool whiteOnMove, bool favor) {
  if (a == kNoRate || b == kNoRate) return kNoRate;
  // Black's choice is White's choice on the flipped rates, flipped back. For example, kWhiteAd vs
  // kBlackAd with Black to move flips to kBlackAd (-2) and kWhiteAd (2); White takes kWhiteAd,
  // which flips back to kBlackAd.
  if (!whiteOnMove) return Mirror(Oracle(Mirror(a), Mirror(b), true, favor));
  // On a tie, a is returned.
  return WhiteValue(a, favor) >= WhiteValue(b, favor) ? a : b;
}

// Covers every pair of rates 0 to 10 for both sides, with and without the preference.
TEST(BetterInformantRate, AgreesWithTheValueScaleOnEveryPair) {
  for (int side = 0; side < 2; ++side)
    for (int favor = 0; favor < 2; ++favor)
      for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
          const auto ra = InformantRateType(a), rb = InformantRateType(b);
          SCOPED_TRACE(InformantRateName(a) + " vs " + InformantRateName(b) +
                       (side ? " black" : " white") + (favor ? " favor" : ""));
          const InformantRateType got = BetterInformantRate(ra, rb, side == 0, favor == 1);
          EXPECT_EQ(got, Oracle(ra, rb, side == 0, favor == 1));
          // Swapping the arguments must not change the result.
          EXPECT_EQ(got, BetterInformantRate(rb, ra, side == 0, favor == 1));
        }
}

TEST(BetterInformantRate, NamedCases) {
  const struct {
    InformantRateType a, b;
    bool white, favor;
    InformantRateType result;
  } cases[] = {
      {kEqual, kUnclear, true, false, kEqual},
      {kEqual, kUnclear, true, true, kUnclear},
      {kEqual, kUnclear, false, false, kEqual},
      {kUnclear, kEqual, false, true, kUnclear},
      {kWhiteAd, kBlackAd, false, false, kBlackAd},
      {kWithCompensation, kWhiteAd, false, false, kWithCompensation},
      {kLoop, kEqual, true, false, kLoop},
      {kLoop, kWhiteAd, true, false, kWhiteAd},
      {kLoop, kWhiteAd, false, false, kLoop},
      {kLoop, kBlackWins, false, false, kBlackWins},
      {kLoop, kLoop, true, false, kLoop},
      {kNoRate, kWhiteWins, true, false, kNoRate},
      {kUnclear, kWithCompensation, false, false, kUnclear},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BetterInformantRate(c.a, c.b, c.white, c.favor), c.result)
        << InformantRateName(c.a) << " " << InformantRateName(c.b) << " " << c.white << c.favor;
  // 11 is one past the highest rate the loops above cover.
  EXPECT_THROW(BetterInformantRate(InformantRateType(11), kEqual, true, false), EAssertionFailed);
}

TEST(CandidateOrder, RatesFirstThenSubtreeSizeUnratedAhead) {
  auto candidate = [](InformantRateType rate, std::uint16_t positions) {
    TCandidateRecord c;
    c.Rate = rate;
    c.TotalPositions = positions;
    return c;
  };
  std::vector<TCandidateRecord> list = {candidate(kBlackAd, 50), candidate(kWhiteAd, 3),
                                        candidate(kEqual, 10),   candidate(kNoRate, 1),
                                        candidate(kWhiteAd, 9),  candidate(kLoop, 2)};
  // The ebook window's exchange pass.
  for (size_t j = 0; j + 1 < list.size(); ++j)
    for (size_t k = j + 1; k < list.size(); ++k)
      if (CandidateComesFirst(list[k], list[j], true, false)) std::swap(list[j], list[k]);
  std::vector<std::pair<InformantRateType, int>> order;
  for (const auto& c : list) order.push_back({c.Rate, c.TotalPositions});
  // Expected result: the unrated candidate comes first, then the rates White prefers in order.
  // Between the two kWhiteAd candidates, the one with 9 positions goes ahead of the one with 3.
  const std::vector<std::pair<InformantRateType, int>> expected = {
      {kNoRate, 1}, {kWhiteAd, 9}, {kWhiteAd, 3}, {kLoop, 2}, {kEqual, 10}, {kBlackAd, 50}};
  EXPECT_EQ(order, expected);
}

TEST(LeafRule, OnlyLeavesTakeTheStaticRateAsBacksolved) {
  // A fresh record has no candidates, so it counts as a leaf and its backsolved rate follows the
  // static one.
  TPositionInformation leaf;
  SetStaticRateByLeafRule(leaf, kWhiteBetter);
  EXPECT_EQ(leaf.StaticInformantRate, kWhiteBetter);
  EXPECT_EQ(leaf.BacksolvedInformantRate, kWhiteBetter);
  TPositionInformation inner;
  // One candidate makes it an inner position, so its backsolved kEqual stays even though the
  // static rate changes.
  inner.NumberOfCandidates = 1;
  inner.BacksolvedInformantRate = kEqual;
  SetStaticRateByLeafRule(inner, kWhiteBetter);
  EXPECT_EQ(inner.StaticInformantRate, kWhiteBetter);
  EXPECT_EQ(inner.BacksolvedInformantRate, kEqual);
}

}  // namespace
}  // namespace tav::test
