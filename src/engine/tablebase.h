#pragma once
// Endgame tablebase access as the search and the commands see it.
#include <cstdint>

#include "position.h"

namespace corvane {

// Registers the tables found in a list of directories separated by "," or
// ";"; returns the largest number of pieces available (0 when none).
int InitTablebases(const char* directories);
// Sets up the block cache; false when it cannot be had.
bool InitTablebaseCache(int64_t bytes);
// Score of the position from the side to move's view; false when no table
// answers.
bool ProbeTablebase(const Position& p, int* score);
unsigned long TablebaseProbes();
unsigned long TablebaseHits();
// Tablebases are on and tables were found.
bool TablebasesReady();

}  // namespace corvane
