#pragma once
// Depth units, the engine-wide settings and the mode flags. One instance of
// each lives in the engine object; the command line and the protocol
// commands set them, the search reads them.
#include <cstdint>

#include "types.h"

namespace corvane {

constexpr int kPly = 12;     // depth units per ply
constexpr int kMaxPly = 64;  // deepest ply the search reaches
constexpr int kMaxDepth = kMaxPly * kPly;
constexpr int kMaxMultiPv = 20;

// The null move's depth reduction: two plies, three beyond six plies (a
// tuning choice). The hash probe uses it too, to tell the search when a null
// move cannot succeed.
constexpr int NullMoveReduction(int depth) {
  return depth <= 6 * kPly ? 2 * kPly : 3 * kPly;
}

struct Settings {
  int maxDepth = kMaxDepth;  // search depth limit in twelfths of a ply
  bool bookEnabled = true;
  int bookCutDepth = 60;  // plies, for book building
  int multiPv = 1;
  int movesPerControl = 40;       // 0: whole game
  int baseTime = 300;             // seconds per control
  int increment[2] = {0, 0};      // centiseconds, per colour (fractions of a second kept)
  int64_t timeLeft = 30000;       // own clock, centiseconds
  int64_t opponentTime = 0;       // centiseconds
  int64_t fixedTime = 0;          // centiseconds per move, 0 for none
  int movesToGo = 0;              // UCI "movestogo" of the current "go", 0 if not given
  uint64_t maxNodes = 0;          // UCI "nodes" of the current "go", 0 for no limit
  int mateMoves = 0;              // UCI "mate": stop at a mate in this many moves, 0 for none
  bool printDiagram = false;      // -d
  bool printMoveNumbers = false;  // -n
  bool printHashUsage = false;    // -H
  int testSeconds = 10;           // -t
  int testExtraPlies = 3;         // -p
  bool ponderEnabled = true;
  bool post = false;  // thinking output in xboard mode
};

struct Modes {
  bool force = false;
  bool analyze = false;
  bool searchNow = false;          // start a search on the next turn of the loop
  bool pondering = false;          // a search runs on the opponent's time
  bool ponderPending = false;      // the engine has moved and may ponder
  bool predictedMoveSeen = false;  // the opponent played the move pondered on
  bool drawOffered = false;        // during the search
  bool testSuite = false;          // an EPD test suite is running
};

}  // namespace corvane
