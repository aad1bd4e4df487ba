#pragma once
// The search: iterative deepening with aspiration windows over a principal
// variation search with a transposition table, null move, internal iterative
// deepening, fractional extensions, futility pruning, a capture-only
// quiescence search and a staged move picker; and the multi-line driver.
#include <cstdint>

#include "eval.h"
#include "movepick.h"
#include "settings.h"

namespace corvane {

struct Engine;

// Root move flags.
constexpr int kRootFailedHigh = 1, kRootFailedLow = 2, kRootSearched = 4;

struct RootMove {
  MoveCode move;
  int flags;
  int score;
};

// Plies of the line being searched, with room for the quiescence search's
// last step and the variation's end.
constexpr int kPlies = kMaxPly + 2;

// What the search keeps for one ply of the line it is on.
struct PlyState {
  MoveCode hashMove;
  bool inCheck;
  bool mateThreat;
  bool scout;      // searched with a null window
  int extensions;  // the extension bits of the move that led here
  MoveCode currentMove;
  MoveCode killers[2];  // the quiet moves that last cut off at this ply
  MovePicker picker;
  MoveCode moves[kMaxMoves];  // the picker's (or the quiescence search's) list
  int scores[kMaxMoves];
};

// One root move of the multi-line analysis with its own window and line.
struct AnalysisLine {
  MoveCode move;
  int score;
  int depth;
  int alpha, beta;
  int length;
  MoveCode pv[kPlies];
};

struct SearchState {
  // Figures and results of the current or the last search, read by the
  // reports and the commands.
  uint64_t nodes = 0;
  int selDepth = 0;        // deepest ply reached
  int64_t start = 0;       // centiseconds
  int64_t startCpu = 0;    // centiseconds of CPU time
  int iterationDepth = 0;  // current iteration, in twelfths of a ply
  bool abort = false;      // stop as soon as possible
  int inTrouble = 0;       // the score dropped: the search may use more time
  int64_t softLimit = 0;   // centiseconds
  int64_t hardLimit = 0;   // centiseconds
  RootMove rootMoves[kMaxMoves];
  int rootCount = 0;
  int rootMovesLeft = 0;  // root moves not yet searched in this iteration
  MoveCode bestMove = 0;
  MoveCode ponderMove = 0;
  int bestScore = 0;
  bool lastIterationComplete = false;  // the result comes from a completed iteration
  MoveCode pv[kPlies][kPlies] = {};
  int pvLength[kPlies] = {};
  int drawScore[2] = {};  // per side to move

  // Memory between searches: killers (per ply, below), history counters
  // by side and from * 64 + to, and the score of the previous search.
  uint32_t history[2][4096] = {};
  int previousScore = 0;
  // A multi-line analysis goes on with the lazy margin of the search before
  // it; none before the first.
  EvalState eval{kWhite, 0};

  // Working state.
  PlyState plies[kPlies] = {};
  uint64_t nextCheck = 0;   // node count of the next clock and input check
  uint64_t nodeLimit = 0;   // the search stops here; 0 for no limit
  bool reductions = false;  // late quiet moves are searched shallower first
  int quiesceDepth = 0;
  int quiesceLimit = 0;
  int rootAlpha = 0, rootBeta = 0;  // the root's window (principal variation nodes)
  // Set by the root search: whether it ran to its end (or returned a fail
  // high or low) rather than being stopped, whether alpha improved, and
  // whether no further iteration can help.
  bool rootComplete = false;
  bool rootImproved = false;
  bool rootExhausted = false;
  AnalysisLine lines[kMaxMoves];
  int64_t lastPeriodicReport = 0;  // centiseconds
};

// Chooses a move for the side to move of the engine's position: fills
// bestMove, bestScore, ponderMove and pv[0]. Returns the score.
int IterativeDeepening(Engine& e);
// Analyses the best `lines` root moves; bestMove is the best of them.
void MultiPvAnalysis(Engine& e, int lines);

// Move-ordering memory between searches.
void ClearKillers(SearchState& s);
void AgeHistory(SearchState& s);  // every counter shifted right by 8 bits
void ClearHistory(SearchState& s);

// Centiseconds since the search started.
int64_t SearchElapsed(const SearchState& s);

}  // namespace corvane
