#pragma once
// TTreeMaker: makes a game tree (".GMT") from PGN files. The games are read
// one at a time through the PGN reader; the positions of each game's main
// line up to a ply limit are tallied in memory (results, latest year, moves
// played from them and moves that led into them, each counted once per
// game). When the tally holds a batch's worth of positions it is merged
// into a work file beside the tree, so memory stays bounded however many
// games there are. The tree is written under a temporary name, in key
// order, through one prepared statement in large transactions, flushed to
// the disk and only then renamed into place: a stop or a failure leaves no
// file under the tree's name (an older tree there stays as it was).
//
// Games count when they start from the initial position and have a result
// (1-0, 0-1 or 1/2-1/2); the others are counted in the summary and skipped.
// A row keeps at most 150 moves each way, the most played first.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interfaces.h"

namespace tav::games {

struct TTreeMakerOptions {
  int Plies = 40;             // positions up to this many plies into each game (1..500)
  std::int64_t MinGames = 1;  // positions reached by fewer games are left out
  // Positions tallied in memory before they are merged into the work file.
  std::size_t PositionsPerBatch = 1'000'000;
};

struct TTreeSummary {
  std::filesystem::path TreeFile;
  std::int64_t GamesRead = 0;           // every game of the files
  std::int64_t GamesCounted = 0;        // games whose positions are in the tree
  std::int64_t GamesWithoutResult = 0;  // "*" or anything else: skipped
  std::int64_t GamesNotFromStart = 0;   // a FEN tag with another position: skipped
  std::int64_t PositionsWritten = 0;
  std::int64_t Batches = 0;  // times the tally was merged into the work file
  std::int64_t ElapsedMs = 0;
  bool Made = false;     // the tree is in place
  bool Stopped = false;  // the user stopped it: nothing was written
  std::string Error;     // why nothing was made, as shown
};

class TTreeMaker {
 public:
  TTreeMaker(Prompts& prompts, Progress& progress, Clock& clock, TTreeMakerOptions options = {})
      : fPrompts(prompts), fProgress(progress), fClock(clock), fOptions(options) {}

  // Makes the tree. Refusals and failures are shown through Prompts and kept
  // in the summary's Error. Progress reports count bytes of all files read,
  // then rows written; Stop is honoured between games and between rows.
  TTreeSummary Make(const std::filesystem::path& treeFile,
                    const std::vector<std::filesystem::path>& pgnFiles);

 private:
  Prompts& fPrompts;
  Progress& fProgress;
  Clock& fClock;
  TTreeMakerOptions fOptions;
};

}  // namespace tav::games
