// Time allocation at increment controls, played out over whole games on a
// simulated clock (centiseconds).
#include <gtest/gtest.h>

#include "timecontrol.h"

namespace corvane::test {
namespace {

TEST(CorvaneTimeControl, OneMoveAtTheHardLimitNeverEmptiesTheClock) {
  // Whatever the clock shows beyond the latency reserve (below it a search
  // still gets its centisecond), a search that runs to its hard limit and a
  // reply that takes the whole reserve to arrive leave time on it.
  for (int64_t increment : {1, 3, 5, 10, 50, 100, 200, 1000})
    for (int64_t timeLeft = 0; timeLeft <= 30000; timeLeft += timeLeft < 300 ? 1 : 37) {
      int64_t soft = 0, hard = 0;
      IncrementTimeLimits(timeLeft, increment, &soft, &hard);
      ASSERT_GE(soft, 1) << timeLeft << "+" << increment;
      ASSERT_LE(soft, hard) << timeLeft << "+" << increment;
      if (timeLeft > kLatencyReserve)
        ASSERT_LE(hard + kLatencyReserve, timeLeft) << timeLeft << "+" << increment;
    }
}

TEST(CorvaneTimeControl, FastIncrementGamesSpendTheClockButKeepAReserve) {
  // Each move takes its soft limit plus a centisecond of latency. Halving
  // the allocation below 10, 5 and 2 seconds kept about five seconds on the
  // clock for the whole of a 10 s + 0.1 s game, and at 3 s + 0.03 s drained
  // it to a few hundredths; the clock now settles where a move's share
  // comes back with its increment, well above zero.
  struct Case {
    int64_t base, increment;
    int64_t low, high;  // the clock after 150 moves lies between these
  };
  const Case cases[] = {
      {1000, 10, 100, 250},  // 10 s + 0.1 s
      {500, 5, 50, 200},     // 5 s + 0.05 s
      {300, 3, 30, 150},     // 3 s + 0.03 s
      {6000, 10, 100, 250},  // a minute + 0.1 s
  };
  for (const Case& c : cases) {
    int64_t clock = c.base;
    for (int move = 1; move <= 150; ++move) {
      int64_t soft = 0, hard = 0;
      IncrementTimeLimits(clock, c.increment, &soft, &hard);
      clock += c.increment - soft - 1;
      ASSERT_GT(clock, c.low) << c.base << "+" << c.increment << " move " << move;
    }
    EXPECT_LT(clock, c.high) << c.base << "+" << c.increment;
  }
}

TEST(CorvaneTimeControl, ARunOfMovesAtTheHardLimitDoesNotLoseOnTime) {
  // The score drops for twenty moves in a row, each search runs to its hard
  // limit and each reply reaches the interface 20 ms late.
  for (int64_t increment : {5, 10, 50, 100})
    for (int64_t base : {300, 1000, 6000, 18000}) {
      int64_t clock = base;
      for (int move = 1; move <= 20; ++move) {
        int64_t soft = 0, hard = 0;
        IncrementTimeLimits(clock, increment, &soft, &hard);
        clock -= hard + 2;
        ASSERT_GT(clock, kLatencyReserve) << base << "+" << increment << " move " << move;
        clock += increment;
      }
    }
}

}  // namespace
}  // namespace corvane::test
