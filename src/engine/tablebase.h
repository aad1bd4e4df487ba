#pragma once
// Endgame tablebase access as the search and the commands see it.
#include <cstdint>

#include "position.h"

namespace corvane {

struct Tablebases {
  bool disabled = false;   // -x or -I: tablebases off for good
  int pieces = 0;          // pieces of the largest registered tables, 0 when none
  int64_t cacheBytes = 0;  // set by the NalimovCache option, 0 until then
  unsigned long probes = 0;
  unsigned long hits = 0;

  // Registers the tables found in a list of directories separated by "," or
  // ";"; sets and returns the largest number of pieces available (0 when
  // none).
  int Init(const char* directories);
  // Sets up the block cache; false when it cannot be had.
  bool InitCache(int64_t bytes);
  // Score of the position from the side to move's view; false when no table
  // answers.
  bool Probe(const Position& p, int* score);
  // Tablebases are on and tables were found.
  bool Ready() const { return !disabled && pieces > 0; }
};

}  // namespace corvane
