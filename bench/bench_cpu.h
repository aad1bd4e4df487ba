#pragma once
// Processor time for the benchmark drivers: what the other work of a shared
// machine disturbs least.
#include <time.h>

namespace tav::bench {

// Processor time of this process, in milliseconds.
inline double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace tav::bench
