#pragma once
// Time allocation for one move, in centiseconds.
#include <cstdint>

namespace corvane {

// Time kept back at increment controls for the reply to reach the interface
// (process start-up of a move, pipes), and the time kept in hand beyond it (a
// second and ten increments, at most half the clock), so that a slow reply
// or two on a busy machine never costs the game.
constexpr int64_t kLatencyReserve = 5;
constexpr int64_t kSecondInHand = 100;
constexpr int kIncrementsInHand = 10;

// The soft limit before the low-clock corrections. timeLeft is the own
// clock, increment in centiseconds, movesPerControl 0 for a whole-game control,
// movesToGo the moves left to the next control when the interface says so
// (0 otherwise), pliesPlayed the plies of the game so far.
int64_t BaseSoftLimit(int64_t timeLeft, int64_t increment, int movesPerControl, int movesToGo,
                      int pliesPlayed);
// Low-clock corrections of the soft limit, and the hard limit the search
// may reach when its score drops (the soft limit halved below 10, 5 and 2
// seconds left).
void FinishTimeLimits(int64_t timeLeft, int64_t* soft, int64_t* hard);
// Both limits for a game played with an increment per move and no moves to
// go: every move brings its increment back, so the clock is spent down to a
// reserve of a few increments instead of being halved when it runs low.
void IncrementTimeLimits(int64_t timeLeft, int64_t increment, int64_t* soft, int64_t* hard);

}  // namespace corvane
