#pragma once
// Engine-wide settings and mode flags, set by the command line and the
// protocol commands and read by the search.
#include <cstdint>

#include "types.h"

namespace corvane {

constexpr int kPly = 12;     // depth units per ply
constexpr int kMaxPly = 64;  // deepest ply the search reaches
constexpr int kMaxDepth = kMaxPly * kPly;
constexpr int kMaxMultiPv = 20;

// Settings.
extern int gMaxDepth;  // search depth limit in twelfths of a ply
extern bool gBookEnabled;
extern int gBookCutDepth;  // plies, for book building
extern int gMultiPv;
extern int gMovesPerControl;    // 0: whole game
extern int gBaseTime;           // seconds per control
extern int gIncrement[2];       // centiseconds, per colour (fractions of a second kept)
extern int64_t gTimeLeft;       // own clock, centiseconds
extern int64_t gOpponentTime;   // centiseconds
extern int64_t gFixedTime;      // centiseconds per move, 0 for none
extern int gMovesToGo;          // UCI "movestogo" of the current "go", 0 if not given
extern bool gTbDisabled;        // -x or -I: tablebases off for good
extern int gTbPieces;           // pieces of the largest registered tables, 0 when none
extern bool gPrintDiagram;      // -d
extern bool gPrintMoveNumbers;  // -n
extern bool gPrintHashUsage;    // -H
extern int gTestSeconds;        // -t
extern int gTestExtraPlies;     // -p
extern bool gPonderEnabled;
extern bool gPost;  // thinking output in xboard mode

// Mode flags.
extern bool gForceMode;
extern bool gAnalyzeMode;
extern bool gSearchNow;
extern bool gPondering;      // a search runs on the opponent's time
extern bool gPonderPending;  // the engine has moved and may ponder
extern bool gPredictedMoveSeen;
extern bool gDrawOffered;
extern bool gTestSuiteRunning;

// Game state beyond the game record.
extern int gDrawishCount;
extern int gLosingCount;
extern int gPreviousScore;       // score of the previous search
extern MoveCode gPredictedMove;  // the move the engine pondered on

}  // namespace corvane
