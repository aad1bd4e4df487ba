/*
 * Counts the leaves of the legal move tree. Each candidate move is made, kept only if the mover's
 * king is not attacked, recursed into, and taken back. CountLeaves and Divide are templates over a
 * stop policy: Unstoppable never stops, and Stoppable asks a callback after a budget of leaves.
 * Perft uses the never-stopping policy, PerftDivide counts each root move separately, and
 * FormatPerftDivide turns that result into text.
 */
#include "perft.h"

#include "movegen.h"
#include "notation.h"

namespace corvane {

namespace {

inline int Candidates(const Position& p, MoveCode* list) {
  // Candidates may leave the king in check, so the callers filter them after MakeMove.
  return InCheck(p) ? GenerateEvasions(p, list) : GenerateAll(p, list);
}

// A count that is never stopped.
struct Unstoppable {
  bool Stopped() const { return false; }
  void Counted(uint64_t) {}
};

// A count that asks whether to stop after every kPerftLeavesPerPoll leaves.
struct Stoppable {
  const std::function<bool()>& stopRequested;
  // Example with a budget of 1048576: batches of 300000 leave 748576, then 448576, then 148576. A
  // next batch of 200000 is not below 148576, so it polls and resets the budget.
  uint64_t untilPoll = kPerftLeavesPerPoll;
  bool stopped = false;

  bool Stopped() const { return stopped; }
  void Counted(uint64_t leaves) {
    if (leaves < untilPoll) {
      untilPoll -= leaves;
      return;
    }
    untilPoll = kPerftLeavesPerPoll;
    // Each poll overwrites stopped with the callback's answer.
    stopped = stopRequested();
  }
};

// The leaves below p; a stopped count returns what it had counted.
template <class Stop>
uint64_t CountLeaves(Position& p, int depth, Stop& stop) {
  MoveCode list[kMaxMoves];
  const int n = Candidates(p, list);
  uint64_t nodes = 0;
  const int us = p.side;
  // At depth 1 each legal move is one leaf. The whole batch goes to Counted once, so polling
  // happens per depth-1 node, and this loop never checks Stopped.
  if (depth == 1) {
    for (int i = 0; i < n; ++i) {
      MakeMove(p, list[i]);
      // us was saved before MakeMove flipped p.side, so this tests the mover's king.
      nodes += !AttackedBy(p, p.kingSquare[us], us ^ 1);
      UnmakeMove(p, list[i]);
    }
    stop.Counted(nodes);
    return nodes;
  }
  // A stop cuts the remaining siblings, so the returned count is partial.
  for (int i = 0; i < n && !stop.Stopped(); ++i) {
    MakeMove(p, list[i]);
    if (!AttackedBy(p, p.kingSquare[us], us ^ 1)) nodes += CountLeaves(p, depth - 1, stop);
    UnmakeMove(p, list[i]);
  }
  return nodes;
}

template <class Stop>
PerftDivision Divide(Position& p, int depth, Stop& stop) {
  PerftDivision division;
  MoveCode list[kMaxMoves];
  // Root moves come from GenerateLegal, so there is no king test here. At depth 1 each counts as
  // one leaf.
  division.rootMoves = GenerateLegal(p, list);
  for (int i = 0; i < division.rootMoves; ++i) {
    MakeMove(p, list[i]);
    const uint64_t nodes = depth > 1 ? CountLeaves(p, depth - 1, stop) : 1;
    UnmakeMove(p, list[i]);
    // A root move whose subtree was cut is left out, not recorded with a partial count. Stopped is
    // read after the subtree returns, so a move whose count ended just as the stop was signalled
    // is also left out.
    if (stop.Stopped()) {
      division.stopped = true;
      break;
    }
    division.lines.push_back({list[i], nodes});
  }
  return division;
}

}  // namespace

uint64_t Perft(Position& p, int depth) {
  // Depth 0 or below counts the position itself as one leaf.
  if (depth <= 0) return 1;
  Unstoppable never;
  return CountLeaves(p, depth, never);
}

PerftDivision PerftDivide(Position& p, int depth, const std::function<bool()>& stopRequested) {
  // An empty std::function selects Unstoppable, so the callback is never called when empty.
  if (!stopRequested) {
    Unstoppable never;
    return Divide(p, depth, never);
  }
  Stoppable stop{stopRequested};
  return Divide(p, depth, stop);
}

std::string FormatPerftDivide(const PerftDivision& division) {
  std::string text;
  uint64_t total = 0;
  for (const PerftLine& line : division.lines) {
    text += MoveToCoordinate(line.move, true) + ": " + std::to_string(line.nodes) + "\n";
    total += line.nodes;
  }
  // After a stop the total is not printed, since it would cover only part of the root moves.
  if (division.stopped)
    text += "\nPerft stopped: " + std::to_string(division.lines.size()) + " of " +
            std::to_string(division.rootMoves) + " root moves counted\n";
  else
    text += "\nNodes searched: " + std::to_string(total) + "\n";
  return text;
}

}  // namespace corvane
