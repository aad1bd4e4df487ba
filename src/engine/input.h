#pragma once
// Line reader over an input file descriptor (standard input in the engine):
// reads without blocking while a search runs and hands out one line at a
// time.
#include "output.h"

namespace corvane {

constexpr int kMaxLine = 10240;  // characters of one input line

class LineReader {
 public:
  // Over-long lines are reported on out.
  LineReader(int fd, Output& out) : fd(fd), out(out) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when a whole line is buffered or end of input was reached; never
  // blocks.
  bool Waiting();
  // Reads the next line into line (at least kMaxLine + 1 bytes), trailing
  // white space removed. Blocks until a line is complete. Returns the
  // length, or -1 at end of input. A line longer than kMaxLine is dropped
  // whole, with a log line, and the next line is read.
  int ReadLine(char* line);
  // Whether the descriptor is a terminal (a person types the commands).
  bool Terminal() const;

  // Set when an over-long line was dropped (the reader's user clears it),
  // with the line's first word (cut to 15 characters).
  bool droppedLine = false;
  char droppedWord[16] = {};

 private:
  bool Fill(bool block);
  bool SkipLongLine();
  bool LineBuffered();

  const int fd;
  Output& out;
  // Bytes read and not handed out yet: buffer[start, end).
  char buffer[4 * kMaxLine];
  int start = 0;
  int end = 0;
  bool eof = false;
  // Set while the rest of an over-long line is being skipped.
  bool skipping = false;
};

}  // namespace corvane
