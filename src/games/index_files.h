#pragma once
// Where the index of a PGN file lives and whether it can be used.
//
// The index of games.pgn is games.GM4 beside it. When that folder cannot be
// written, the index goes to a per-user cache folder instead
// ($XDG_CACHE_HOME/tavolin/indexes/, else ~/.cache/tavolin/indexes/), under
// a name made from the PGN file's absolute path.
#include <cstdint>
#include <filesystem>
#include <string>

namespace tav::games {

// True for a name whose extension is ".pgn" in any case.
bool HasPGNExtension(const std::filesystem::path& pgnFile);

// The PGN file's name with its extension replaced by ".GM4".
std::filesystem::path IndexFileBeside(const std::filesystem::path& pgnFile);

// The per-user folder of indexes that cannot lie beside their PGN file.
// Computed from the environment; nothing is created.
std::filesystem::path DefaultIndexCacheFolder();

// The index name in the cache folder: the PGN file's name without its
// extension, "-", 16 hexadecimal digits of a hash of its absolute path, ".GM4".
std::filesystem::path IndexFileInCache(const std::filesystem::path& pgnFile,
                                       const std::filesystem::path& cacheFolder);

enum class TIndexState {
  kOkay,       // an index that matches the PGN file
  kMissing,    // no index anywhere
  kStale,      // an index of an older state of the file: to be made again
  kNotAnIndex  // a file with the index's name that is no index (never replaced)
};

struct TIndexLookup {
  TIndexState State = TIndexState::kMissing;
  std::filesystem::path IndexFile;  // the index found (for kOkay and kStale) or the name in the way
  std::int64_t NumberOfGames = 0;   // of an index found
};

// Finds the index of a PGN file: beside it, else in the cache folder. An
// index is stale when the PGN file's size differs from the size it recorded
// or the byte at its first or last game's offset is not "[". The PGN file
// must exist and be readable (EFileProblem otherwise).
TIndexLookup FindGameIndex(const std::filesystem::path& pgnFile,
                           const std::filesystem::path& cacheFolder);

// Whether the PGN file has a usable index (PGNIndexFileIsOkay): a ".pgn"
// name, a readable file and an index that matches it.
bool PGNIndexFileIsOkay(const std::filesystem::path& pgnFile,
                        const std::filesystem::path& cacheFolder);

}  // namespace tav::games
