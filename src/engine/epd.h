#pragma once
// The EPD test-suite runner (option -T).
#include <cstdint>
#include <vector>

#include "types.h"

namespace corvane {

struct Engine;

// The position being tested.
struct TestSuite {
  std::vector<MoveCode> solutions;
  bool avoidMode = false;  // the moves listed are the ones to avoid ("am")
  int extraPlies = 3;      // iterations to keep a solution before stopping
  bool solved = false;
  int solvedIterations = 0;
  int64_t solvedTime = 0;  // centiseconds, when the solution was first chosen
};

// Searches every position of an EPD file for the given seconds and reports
// whether the engine finds the best move (or avoids the bad one): log lines,
// a results log and a file of the failed positions in the working folder.
// Returns the exit status.
int RunTestSuite(Engine& e, const char* fileName, int seconds, int extraPlies);

// Called by the search while a test suite runs: after each completed
// iteration (counting) and after each new best move at the root.
void TestCheck(Engine& e, bool iterationCompleted);

}  // namespace corvane
