#pragma once
// The search: iterative deepening with aspiration windows over a principal
// variation search with a transposition table, null move, internal iterative
// deepening, fractional extensions, futility pruning, a capture-only
// quiescence search and a staged move picker; and the multi-line driver.
#include <cstdint>

#include "settings.h"

namespace corvane {

// Root move flags.
constexpr int kRootFailedHigh = 1, kRootFailedLow = 2, kRootSearched = 4;

struct RootMove {
  MoveCode move;
  int flags;
  int score;
};

// Engine-wide search state, readable by the protocol and report code.
extern uint64_t gNodes;
extern int gSelDepth;            // deepest ply reached
extern int64_t gSearchStart;     // centiseconds
extern int64_t gSearchStartCpu;  // centiseconds of CPU time
extern int gIterationDepth;      // current iteration, in twelfths of a ply
extern bool gAbort;
extern int gInTrouble;
extern int64_t gSoftLimit, gHardLimit;  // centiseconds
extern RootMove gRootMoves[kMaxMoves];
extern int gRootCount;
extern int gRootMovesLeft;  // root moves not yet searched in this iteration
extern MoveCode gBestMove;
extern MoveCode gPonderMove;
extern int gBestScore;
extern bool gLastIterationComplete;  // the result comes from a completed iteration
extern MoveCode gPv[kMaxPly + 2][kMaxPly + 2];
extern int gPvLength[kMaxPly + 2];
extern int gDrawScore[2];  // per side to move

// Chooses a move for the side to move of gPosition: fills gBestMove,
// gBestScore, gPonderMove and gPv[0]. Returns the score.
int IterativeDeepening();
// Analyses the best `lines` root moves; gBestMove is the best of them.
void MultiPvAnalysis(int lines);

// Move-ordering memory between searches.
void ClearKillers();
void AgeHistory();  // every counter shifted right by 8 bits
void ClearHistory();

// Centiseconds since the search started.
int64_t SearchElapsed();

}  // namespace corvane
