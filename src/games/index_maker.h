#pragma once
// TPGNIndexMaker: builds the game index of one PGN file. The PGN file is
// only read; the index is written under a temporary name beside its final
// place and renamed into place when it is complete, so that an index that is
// there always holds what it says. Reports progress every tenth game and
// honours a stop request between games; an index broken off by Stop keeps
// the games read so far.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/interfaces.h"

namespace tav::games {

struct TIndexSummary {
  std::filesystem::path PGNFile;
  std::filesystem::path IndexFile;  // where the index went (beside the file or in the cache)
  std::int64_t GamesIndexed = 0;    // games in the index
  std::int64_t LinesRead = 0;
  std::int64_t LinesPerSecond = 0;  // the last figure shown while indexing
  std::int64_t ElapsedMs = 0;
  bool Made = false;     // an index is in place (also after a stop)
  bool Stopped = false;  // the user stopped it: the index holds the games read so far
  std::string Error;     // why nothing (or not everything) was indexed, as shown
};

// What the progress window shows while a file is indexed.
struct TIndexProgress {
  std::int64_t LinesRead = 0;
  std::int64_t BytesRead = 0;
  std::int64_t FileSize = 1;
  std::int64_t GamesIndexed = 0;
  std::int64_t LinesPerSecond = 0;  // 0 until 200 ms have passed
  std::string WhitePlayerName;
  std::string BlackPlayerName;
};

class TPGNIndexMaker {
 public:
  TPGNIndexMaker(Prompts& prompts, Progress& progress, Clock& clock)
      : fPrompts(prompts), fProgress(progress), fClock(clock) {}

  // Builds the index of a PGN file, replacing an index it had. Refusals and
  // failures are shown through Prompts and kept in the summary's Error.
  TIndexSummary Convert(const std::filesystem::path& pgnFile,
                        const std::filesystem::path& cacheFolder);

  // The figures of the last progress report.
  const TIndexProgress& LastProgress() const { return fLast; }

 private:
  TIndexSummary Fail(TIndexSummary summary, const std::string& message);

  Prompts& fPrompts;
  Progress& fProgress;
  Clock& fClock;
  TIndexProgress fLast;
};

// The text of the results window: the index file, the games indexed, the
// lines per second and the whole seconds taken, one per line.
std::string IndexResultsText(const TIndexSummary& summary);

}  // namespace tav::games
