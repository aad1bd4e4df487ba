#pragma once
// Perft: counts the leaf nodes of the legal move tree, making and taking back
// every move (no bulk counting at the last ply).
#include <cstdint>
#include <string>
#include <vector>

#include "position.h"

namespace corvane {

uint64_t Perft(Position& p, int depth);

struct PerftLine {
  MoveCode move;
  uint64_t nodes;
};
// One line per legal root move, in generation order. depth >= 1.
std::vector<PerftLine> PerftDivide(Position& p, int depth);
// "e2e4: 20\n" per root move, a blank line, then "Nodes searched: N\n".
std::string FormatPerftDivide(const std::vector<PerftLine>& lines);

}  // namespace corvane
