#pragma once
// The EPD test-suite runner (option -T).

namespace corvane {

// Searches every position of an EPD file for the given seconds and reports
// whether the engine finds the best move (or avoids the bad one): log lines,
// a results log and a file of the failed positions in the working folder.
// Returns the exit status.
int RunTestSuite(const char* fileName, int seconds, int extraPlies);

// Called by the search while a test suite runs: after each completed
// iteration (counting) and after each new best move at the root.
void TestCheck(bool iterationCompleted);

}  // namespace corvane
