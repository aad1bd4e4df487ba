#pragma once
// Shared set-up for the board, hash and evaluation tests: engine tables
// built once, a 1 MB hash budget, and a helper to set up positions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval.h"
#include "position.h"
#include "tt.h"

namespace corvane::test {

inline void EnsureEngine() {
  static bool ready = false;
  if (ready) return;
  InitEvaluation();
  ASSERT_TRUE(AllocateHashTables(1 << 20));
  ready = true;
}

// A position on the heap (its history stacks make it large).
inline std::unique_ptr<Position> FromFen(const std::string& fen) {
  EnsureEngine();
  auto p = std::make_unique<Position>();
  const std::string error = SetPositionFromFen(*p, fen);
  EXPECT_EQ(error, "") << fen;
  return p;
}

}  // namespace corvane::test
