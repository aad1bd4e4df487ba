#pragma once
// The lines a search prints: variations, root fail highs and lows, the
// current root move, periodic status and the statistics after a search, in
// the form of the active protocol (UCI, xboard, console and log).
#include "types.h"

namespace corvane {

struct Engine;

// Tests every move of a variation for legality on the engine's position
// (cutting it at the first illegal one) and extends it by hash moves while
// they are legal and lead to no repetition. Returns the new length.
int CheckVariation(Engine& e, MoveCode* pv, int length);

void ReportHeader(Engine& e);
void ReportNewVariation(Engine& e, int depth, int score);
void ReportFailHigh(Engine& e, int depth, int score, MoveCode move);
void ReportFailLow(Engine& e, int depth, int score, MoveCode move);
void ReportMoveWithoutScore(Engine& e, int depth, MoveCode move);
void ReportIterationEnd(Engine& e, int depth, int score);
void ReportCurrentMove(Engine& e, int depth, int number, int count, MoveCode move);
void ReportPeriodic(Engine& e);
void ReportStatus(Engine& e);  // reply to "." while analysing
void ReportStatistics(Engine& e);
// One line of the multi-line analysis.
void ReportAnalysisLine(Engine& e, int index, int depth, int score, const MoveCode* pv, int length);
void ReportAnalysisSeparator(Engine& e, bool final);

}  // namespace corvane
