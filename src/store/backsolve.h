#pragma once
// Which of two informant rates the side to move prefers, the candidate order
// built on it, and the leaf rule by which backsolved rates come into being.
#include "core/codes.h"
#include "core/position_information.h"

namespace tav {

// The rate the side to move prefers of a and b. kNoRate when either is
// kNoRate; kUnclear over kEqual when favorUnclearOverEquality is set; a
// kLoop loses only to the three rates that favour the side to move;
// otherwise the first in the side's order (for White: kWhiteWins,
// kWhiteBetter, kWhiteAd, kEqual, kUnclear, kWithCompensation, kBlackAd,
// kBlackBetter, kBlackWins; for Black the colour mirror). Symmetric in a, b.
// A value outside 0..10 is an EAssertionFailed.
InformantRateType BetterInformantRate(InformantRateType a, InformantRateType b, bool whiteOnMove,
                                      bool favorUnclearOverEquality);

// True when candidate a is listed before b: equal rates put the one with
// more positions below it first; otherwise the rate BetterInformantRate
// returns wins, so an unrated candidate comes before rated ones.
bool CandidateComesFirst(const TCandidateRecord& a, const TCandidateRecord& b, bool whiteOnMove,
                         bool favorUnclearOverEquality);

// Sets the static rate; a position without candidates (a leaf) also takes
// it as its backsolved rate.
void SetStaticRateByLeafRule(TPositionInformation& info, InformantRateType rate);

}  // namespace tav
