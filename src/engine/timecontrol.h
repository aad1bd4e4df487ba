#pragma once
// Time allocation for one move, in centiseconds.
#include <cstdint>

namespace corvane {

// The soft limit before the low-clock corrections. timeLeft is the own
// clock, increment in centiseconds, movesPerControl 0 for a whole-game control,
// movesToGo the moves left to the next control when the interface says so
// (0 otherwise), pliesPlayed the plies of the game so far.
int64_t BaseSoftLimit(int64_t timeLeft, int64_t increment, int movesPerControl, int movesToGo,
                      int pliesPlayed);
// Low-clock corrections of the soft limit, and the hard limit the search
// may reach when its score drops.
void FinishTimeLimits(int64_t timeLeft, int64_t* soft, int64_t* hard);

}  // namespace corvane
