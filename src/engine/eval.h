#pragma once
// Static evaluation in centipawns from the side to move's view.
#include <string>

#include "position.h"

namespace corvane {

// The side the engine plays (set at the start of every search) and the lazy
// margin (100 at the start of a normal search, only grows during it).
extern int gEngineSide;
extern int gLazyMargin;

// Builds the expanded piece-square and evaluation tables (and the board
// tables if needed), then runs the symmetry self-test, printing any
// difference to standard output. Safe to call more than once.
void InitEvaluation();
// Compares the expanded tables with their file mirrors; returns the
// diagnostic lines (empty when the tables pass).
std::string EvaluationSymmetryReport();

// Game phase 0..3.
int Phase(const Position& p);
// May return alpha or beta exactly (lazy exit). Needs the hash tables.
int Evaluate(const Position& p, int alpha, int beta);

// Expanded piece-square tables [colour][phase][piece type][square]; exposed
// for the self-test and its tests.
extern int gPst[2][4][7][64];

}  // namespace corvane
