#pragma once
// Shared set-up for the board, hash and evaluation tests: engine tables
// built once, hash tables of a 1 MB budget, and a helper to set up
// positions.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval.h"
#include "movegen.h"
#include "position.h"
#include "tt.h"

namespace corvane::test {

inline void EnsureEngine() {
  InitEvaluation();
}

// Hash tables of their own for a test, allocated and cleared.
inline std::unique_ptr<HashTables> NewHashTables(uint64_t bytes = 1 << 20) {
  auto tables = std::make_unique<HashTables>();
  EXPECT_TRUE(tables->Allocate(bytes));
  return tables;
}

// A position on the heap (its history stacks make it large).
inline std::unique_ptr<Position> FromFen(const std::string& fen) {
  EnsureEngine();
  auto p = std::make_unique<Position>();
  const std::string error = SetPositionFromFen(*p, fen);
  EXPECT_EQ(error, "") << fen;
  return p;
}

// Final positions of seeded random games of 1 to 200 plies, each with a
// legal move (games ending in mate or stalemate are skipped). Two plies in
// three prefer a capture or pawn move, so that games reach endings,
// promotions and checks.
inline std::vector<std::string> RandomGamePositions(int count, unsigned seed = 20240607) {
  std::mt19937 rng(seed);
  std::vector<std::string> fens;
  auto p = FromFen(kInitialFen);
  MoveCode list[kMaxMoves], forcing[kMaxMoves];
  while (int(fens.size()) < count) {
    SetInitialPosition(*p);
    const int length = 1 + int(rng() % 200);
    for (int ply = 0; ply < length; ++ply) {
      const int n = GenerateLegal(*p, list);
      if (n == 0) break;
      int f = 0;
      for (int i = 0; i < n; ++i)
        if (MoveCaptured(list[i]) || TypeOf(MoveMover(list[i])) == kPawn) forcing[f++] = list[i];
      MakeMove(*p, f && rng() % 3 ? forcing[rng() % f] : list[rng() % n]);
    }
    if (GenerateLegal(*p, list) > 0) fens.push_back(PositionToFen(*p));
  }
  return fens;
}

}  // namespace corvane::test
