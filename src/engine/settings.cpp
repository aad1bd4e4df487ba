/*
 * Defines engine-wide globals with the same defaults as the Settings and Modes fields, plus
 * tablebase, draw, losing, previous-score and predicted-move state. The settings units apply to
 * their counterparts here.
 */
#include "settings.h"

namespace corvane {

int gMaxDepth = kMaxDepth;
bool gBookEnabled = true;
int gBookCutDepth = 60;
int gMultiPv = 1;
int gMovesPerControl = 40;
int gBaseTime = 300;
int gIncrement[2] = {0, 0};
// 30000 centiseconds is 300 seconds, one whole control at the default gBaseTime.
int64_t gTimeLeft = 30000;
int64_t gOpponentTime = 0;
int64_t gFixedTime = 0;
int gMovesToGo = 0;
bool gTbDisabled = false;
int gTbPieces = 0;
bool gPrintDiagram = false;
bool gPrintMoveNumbers = false;
bool gPrintHashUsage = false;
int gTestSeconds = 10;
int gTestExtraPlies = 3;
bool gPonderEnabled = true;
bool gPost = false;

bool gForceMode = false;
bool gAnalyzeMode = false;
bool gSearchNow = false;
bool gPondering = false;
bool gPonderPending = false;
bool gPredictedMoveSeen = false;
bool gDrawOffered = false;
bool gTestSuiteRunning = false;

int gDrawishCount = 0;
int gLosingCount = 0;
int gPreviousScore = 0;
MoveCode gPredictedMove = 0;

}  // namespace corvane
