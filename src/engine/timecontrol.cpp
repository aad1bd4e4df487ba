/*
 * Turns the clock into a soft and a hard time limit per move, all in centiseconds with a negative
 * clock taken as zero. BaseSoftLimit divides the time over the moves to the next control, or over
 * 25 in a whole-game control; FinishTimeLimits then cuts it on a low clock and derives the hard
 * limit. IncrementTimeLimits computes both limits on its own for increment games.
 */
#include "timecontrol.h"

#include <algorithm>

namespace corvane {

int64_t BaseSoftLimit(int64_t timeLeft, int64_t increment, int movesPerControl, int movesToGo,
                      int pliesPlayed) {
  if (timeLeft < 0) timeLeft = 0;
  if (movesPerControl > 0) {
    int moves = pliesPlayed / 2;
    // With 40 moves per control and 85 plies played, 42 moves are done and 40 - 2 = 38 remain.
    int toGo = movesPerControl - moves % movesPerControl;
    return timeLeft / toGo + increment;
  }
  if (movesToGo > 0) return timeLeft / movesToGo + increment;
  return timeLeft / 25 + increment * 3 / 4;
}

void FinishTimeLimits(int64_t timeLeft, int64_t* soft, int64_t* hard) {
  if (timeLeft < 0) timeLeft = 0;
  int64_t s = *soft;
  if (timeLeft < 1000) s /= 2;
  if (timeLeft < 500) s /= 2;
  if (timeLeft < 200) s /= 2;
  if (s > timeLeft / 2) s = timeLeft / 2;
  // At least 5 centiseconds, but never more than half of what is left.
  int64_t floor = timeLeft / 2 < 5 ? timeLeft / 2 : 5;
  if (s < floor) s = floor;
  if (s < 1) s = 1;
  int64_t h = 6 * s;
  // The hard limit is six times the soft one unless that exceeds half the clock or falls below 5;
  // it then equals the soft limit.
  if (h > timeLeft / 2 || h < 5) h = s;
  *soft = s;
  *hard = h;
}

void IncrementTimeLimits(int64_t timeLeft, int64_t increment, int64_t* soft, int64_t* hard) {
  if (timeLeft < 0) timeLeft = 0;
  // With 6000 left and increment 200: 2100 in hand, usable 3895, soft 155 + 150 = 305, hard
  // min(1830, 1947) = 1830.
  int64_t inHand = std::min(kSecondInHand + kIncrementsInHand * increment, timeLeft / 2);
  int64_t usable = std::max<int64_t>(timeLeft - inHand - kLatencyReserve, 0);
  // The whole-game share of what is usable, plus most of the increment.
  int64_t s = usable / 25 + increment * 3 / 4;
  s = std::min(s, std::max<int64_t>(timeLeft - kLatencyReserve, 0) / 2);
  s = std::max<int64_t>(s, 1);
  *soft = s;
  *hard = std::max(s, std::min(6 * s, usable / 2));
}

}  // namespace corvane
