#pragma once
// Static evaluation in centipawns from the side to move's view.
#include <string>

#include "position.h"
#include "tt.h"

namespace corvane {

constexpr int kStartLazyMargin = 100;

// What the evaluations of one search share.
struct EvalState {
  // The side the engine plays (set at the start of every search): the
  // eight-pawn term counts against it.
  int engineSide = kWhite;
  // The largest amount the terms after the lazy exit ever moved a score; it
  // only grows during a search.
  int lazyMargin = kStartLazyMargin;
};

// Builds the expanded piece-square and evaluation tables (and the board
// tables if needed), then runs the symmetry self-test, printing any
// difference to standard output. Safe to call more than once.
void InitEvaluation();
// Compares the expanded tables with their file mirrors; returns the
// diagnostic lines (empty when the tables pass).
std::string EvaluationSymmetryReport();

// Game phase 0..3.
int Phase(const Position& p);
// May return alpha or beta exactly (lazy exit). The pawn-structure and
// king-shelter terms are cached in the hash tables' evaluation caches.
int Evaluate(const Position& p, EvalState& state, HashTables& caches, int alpha, int beta);

// Expanded piece-square tables [colour][phase][piece type][square]; exposed
// for the self-test and its tests.
extern int gPst[2][4][7][64];

}  // namespace corvane
