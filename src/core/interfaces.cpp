/*
 * Backs the windowless Clock with std::chrono::steady_clock, so ticks are monotonic; SleepMs
 * blocks the calling thread.
 */
#include "core/interfaces.h"

#include <chrono>
#include <thread>

namespace tav {

std::int64_t SteadyClock::TicksMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace tav
