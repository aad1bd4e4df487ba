#pragma once
// Helpers of the engine client tests: fixture engines, waiting for a
// condition with a generous time-out, reading a child to its end, and
// looking for processes and descriptors left behind.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/interfaces.h"
#include "engine_client/child_process.h"
#include "support.h"

namespace tav::test {

inline std::string EngineFixture(const std::string& name) {
  return Fixture("engines/" + name).string();
}

// The corvane executable when the build has one (the test target defines
// TAV_CORVANE_PATH); "" while it does not exist yet. Under CI a missing
// executable of an existing target is a failure.
inline std::string CorvanePath() {
#ifdef TAV_CORVANE_PATH
  if (std::filesystem::exists(TAV_CORVANE_PATH)) return TAV_CORVANE_PATH;
  if (UnderCI()) ADD_FAILURE() << "corvane is part of the build but was not built";
#endif
  return "";
}

// Polls the condition until it holds or the time-out passes (a failure guard
// only; nothing is measured).
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 20000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The process no longer exists, not even as a zombie.
inline bool ProcessGone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// A process of the group that is still running (zombies waiting for another
// parent do not count).
inline bool GroupHasLiveProcess(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 &&
        pgrp == group && state != 'Z' && state != 'X') {
      return true;
    }
  }
  return false;
}

inline bool NoEngineLeft(pid_t pid) {
  return pid > 0 && WaitUntil([&] { return ProcessGone(pid) && !GroupHasLiveProcess(pid); }, 5000);
}

// This process has no child left, not even one waiting to be reaped.
inline bool NoChildren() {
  return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

inline int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Everything the child writes to its output until it closes it.
inline std::string ReadToEnd(TChildProcess& child) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    child.WaitForOutput(100);
    if (child.ReadBytes(TChildProcess::Stream::kOutput, text).ended) return text;
  }
  ADD_FAILURE() << "child output did not end";
  return text;
}

class FixedClock : public Clock {
 public:
  explicit FixedClock(std::int64_t ticks) : fTicks(ticks) {}
  std::int64_t TicksMs() override { return fTicks; }
  void SleepMs(int) override {}
  std::int64_t fTicks;
};

}  // namespace tav::test
