#pragma once
// The opening reference ebook ("KEYLINE.4MD") that names openings: built
// from a PGN file of opening lines in which each game carries the tags ECO,
// Opening and Variation (the ECO file that comes with pgn-extract). The
// last position of each line gets the comment "B20 Sicilian defence" (code,
// blank, opening and variation) as its first line and the code as its
// opening code; every move of every line is a candidate.
#include <cstdint>
#include <filesystem>

#include "core/interfaces.h"

namespace tav {

struct TKeylineBuildSummary {
  std::int64_t Lines = 0;      // opening lines read
  std::int64_t Positions = 0;  // positions in the ebook
};

// Writes the ebook to `ebook` (replacing it only when the build succeeded).
// Throws EFileProblem when the source cannot be read, EDatabaseProblem when
// the ebook cannot be written.
TKeylineBuildSummary BuildKeylineEbook(const std::filesystem::path& ecoPgn,
                                       const std::filesystem::path& ebook, Prompts& prompts);

}  // namespace tav
