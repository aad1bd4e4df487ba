/*
 * Ranks informant rates by what the side to move prefers, orders candidates by that ranking, and
 * sets a leaf's backsolved rate from its static rate. BetterInformantRate does the ranking, and
 * CandidateComesFirst builds on it.
 */
#include "store/backsolve.h"

#include <algorithm>
#include <array>

#include "core/errors.h"

namespace tav {

namespace {

// Preference order of the side to move, best first.
constexpr std::array<InformantRateType, 9> kWhiteOrder = {
    kWhiteWins,        kWhiteBetter, kWhiteAd,     kEqual,    kUnclear,
    kWithCompensation, kBlackAd,     kBlackBetter, kBlackWins};
// The colour mirror of kWhiteOrder: the middle rates keep their places.
constexpr std::array<InformantRateType, 9> kBlackOrder = {
    kBlackWins,        kBlackBetter, kBlackAd,     kEqual,    kUnclear,
    kWithCompensation, kWhiteAd,     kWhiteBetter, kWhiteWins};

bool FavoursSideToMove(InformantRateType r, bool whiteOnMove) {
  return whiteOnMove ? (r == kWhiteWins || r == kWhiteBetter || r == kWhiteAd)
                     : (r == kBlackWins || r == kBlackBetter || r == kBlackAd);
}

}  // namespace

InformantRateType BetterInformantRate(InformantRateType a, InformantRateType b, bool whiteOnMove,
                                      bool favorUnclearOverEquality) {
  TAV_ASSERT(IsValidInformantRate(a) && IsValidInformantRate(b),
             "BetterInformantRate() was passed an invalid rate.", "Book45");
  if (a == kNoRate || b == kNoRate) return kNoRate;
  if (favorUnclearOverEquality &&
      ((a == kEqual && b == kUnclear) || (a == kUnclear && b == kEqual)))
    return kUnclear;
  // A kLoop yields only to a rate favouring the mover. With White to move, kLoop against kEqual
  // gives kLoop, but kLoop against kWhiteAd gives kWhiteAd.
  if (a == kLoop || b == kLoop) {
    const InformantRateType other = a == kLoop ? b : a;
    return FavoursSideToMove(other, whiteOnMove) ? other : kLoop;
  }
  const auto& order = whiteOnMove ? kWhiteOrder : kBlackOrder;
  const auto ia = std::find(order.begin(), order.end(), a);
  const auto ib = std::find(order.begin(), order.end(), b);
  // The earlier entry in the order wins, and a tie returns a. With White to move, kEqual (index 3)
  // beats kBlackAd (index 6).
  return ia <= ib ? a : b;
}

bool CandidateComesFirst(const TCandidateRecord& a, const TCandidateRecord& b, bool whiteOnMove,
                         bool favorUnclearOverEquality) {
  // With equal rates, the larger subtree comes first. If the counts are also equal, this returns
  // false.
  if (a.Rate == b.Rate) return a.TotalPositions > b.TotalPositions;
  return BetterInformantRate(a.Rate, b.Rate, whiteOnMove, favorUnclearOverEquality) == a.Rate;
}

void SetStaticRateByLeafRule(TPositionInformation& info, InformantRateType rate) {
  info.StaticInformantRate = rate;
  // A position that has candidates keeps its backsolved rate here, since that rate comes only from
  // backsolving.
  if (info.NumberOfCandidates == 0) info.BacksolvedInformantRate = rate;
}

}  // namespace tav
