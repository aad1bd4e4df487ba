#pragma once
// Line reader over standard input (file descriptor 0): reads without
// blocking while a search runs and hands out one line at a time.

namespace corvane {

constexpr int kMaxLine = 10240;  // characters of one input line

// True when a whole line is buffered or end of input was reached; never
// blocks.
bool InputWaiting();
// Reads the next line into line (at least kMaxLine + 1 bytes), trailing
// white space removed. Blocks until a line is complete. Returns the length,
// or -1 at end of input. A line longer than kMaxLine is dropped whole, with a
// log line, and the next line is read.
int ReadLine(char* line);
// True once end of input was seen and every buffered line was handed out.
bool InputEnded();

}  // namespace corvane
