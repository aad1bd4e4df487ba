#include "perft.h"

#include "movegen.h"
#include "notation.h"

namespace corvane {

namespace {

inline int Candidates(const Position& p, MoveCode* list) {
  return InCheck(p) ? GenerateEvasions(p, list) : GenerateAll(p, list);
}

}  // namespace

uint64_t Perft(Position& p, int depth) {
  if (depth <= 0) return 1;
  MoveCode list[kMaxMoves];
  const int n = Candidates(p, list);
  uint64_t nodes = 0;
  const int us = p.side;
  for (int i = 0; i < n; ++i) {
    MakeMove(p, list[i]);
    if (!AttackedBy(p, p.kingSquare[us], us ^ 1)) nodes += depth == 1 ? 1 : Perft(p, depth - 1);
    UnmakeMove(p, list[i]);
  }
  return nodes;
}

std::vector<PerftLine> PerftDivide(Position& p, int depth) {
  std::vector<PerftLine> lines;
  MoveCode list[kMaxMoves];
  const int n = GenerateLegal(p, list);
  for (int i = 0; i < n; ++i) {
    MakeMove(p, list[i]);
    lines.push_back({list[i], Perft(p, depth - 1)});
    UnmakeMove(p, list[i]);
  }
  return lines;
}

std::string FormatPerftDivide(const std::vector<PerftLine>& lines) {
  std::string text;
  uint64_t total = 0;
  for (const PerftLine& line : lines) {
    text += MoveToCoordinate(line.move, true) + ": " + std::to_string(line.nodes) + "\n";
    total += line.nodes;
  }
  text += "\nNodes searched: " + std::to_string(total) + "\n";
  return text;
}

}  // namespace corvane
