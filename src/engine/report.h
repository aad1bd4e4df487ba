#pragma once
// The lines a search prints: variations, root fail highs and lows, the
// current root move, periodic status and the statistics after a search, in
// the form of the active protocol (UCI, xboard, console and log).
#include "types.h"

namespace corvane {

// Tests every move of a variation for legality on gPosition (cutting it at
// the first illegal one) and extends it by hash moves while they are legal
// and lead to no repetition. Returns the new length.
int CheckVariation(MoveCode* pv, int length);

void ReportHeader();
void ReportNewVariation(int depth, int score);
void ReportFailHigh(int depth, int score, MoveCode move);
void ReportFailLow(int depth, int score, MoveCode move);
void ReportMoveWithoutScore(int depth, MoveCode move);
void ReportIterationEnd(int depth, int score);
void ReportCurrentMove(int depth, int number, int count, MoveCode move);
void ReportPeriodic();
void ReportStatus();  // reply to "." while analysing
void ReportStatistics();
// One line of the multi-line analysis.
void ReportAnalysisLine(int index, int depth, int score, const MoveCode* pv, int length);
void ReportAnalysisSeparator(bool final);

// Nodes per second of the current search.
int SearchNps();

}  // namespace corvane
