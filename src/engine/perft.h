#pragma once
// Perft: counts the leaves of the legal move tree, making and taking back
// every move (no bulk counting at the last ply).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "position.h"

namespace corvane {

uint64_t Perft(Position& p, int depth);

struct PerftLine {
  MoveCode move;
  uint64_t nodes;
};

struct PerftDivision {
  std::vector<PerftLine> lines;  // the root moves counted, in generation order
  int rootMoves = 0;             // legal moves at the root
  bool stopped = false;          // lines holds only the moves counted before the stop
};

// Leaves counted between two questions whether to stop (a few hundredths of
// a second of counting).
constexpr uint64_t kPerftLeavesPerPoll = uint64_t(1) << 20;

// One line per legal root move, in generation order; depth >= 1. When
// stopRequested is given it is asked every kPerftLeavesPerPoll leaves or so
// whether to stop; a stopped count keeps the root moves whose count finished.
PerftDivision PerftDivide(Position& p, int depth,
                          const std::function<bool()>& stopRequested = nullptr);
// "e2e4: 20\n" per root move, a blank line, then "Nodes searched: N\n"; after
// a stop "Perft stopped: N of M root moves counted\n" instead of the total.
std::string FormatPerftDivide(const PerftDivision& division);

}  // namespace corvane
