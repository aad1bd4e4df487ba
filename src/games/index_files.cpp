/*
 * Decides where a PGN file's index lives and whether an index found there still fits the file.
 * FindGameIndex opens the PGN file once and checks the index beside it, then the one in the cache
 * folder, through CheckIndex, preferring a matching index over a stale one. CheckIndex compares
 * the size the index recorded with the file's size and reads the bytes at the first and last game
 * offsets. The cache name carries a hash of the absolute path, so PGN files of the same name in
 * different folders get different indexes.
 */
#include "games/index_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "games/game_index.h"
#include "store/sqlite.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

// The 64-bit FNV-1a hash: each byte is XORed into the value, then the value is multiplied by the
// FNV prime, wrapping modulo 2^64.
std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// The byte at an offset of an open file, or -1 when there is none.
int ByteAt(int fd, std::int64_t offset) {
  unsigned char c = 0;
  // pread reads at the offset without moving the descriptor's file position; a failed or short
  // read gives -1, which never equals '['.
  return ::pread(fd, &c, 1, static_cast<off_t>(offset)) == 1 ? c : -1;
}

struct TCheckedIndex {
  bool IsIndex = false;
  bool Matches = false;
  std::int64_t Games = 0;
};

TCheckedIndex CheckIndex(const fs::path& indexFile, int pgnFd, std::int64_t pgnSize) {
  TCheckedIndex result;
  if (!IsGameIndexFile(indexFile)) return result;
  result.IsIndex = true;
  try {
    TGameIndex01 index;
    index.OpenDatabase(indexFile, true);
    // The count is taken before the checks, so a stale index still reports its games.
    result.Games = index.NumberOfGames();
    if (index.FileSize() != pgnSize) return result;
    std::int64_t first = 0, last = 0;
    // When the index yields no offsets, the size check alone decides.
    if (index.FirstAndLastOffsets(first, last) &&
        (ByteAt(pgnFd, first) != '[' || ByteAt(pgnFd, last) != '[')) {
      return result;
    }
    result.Matches = true;
  } catch (const EFileProblem&) {
    // No information row: an index that cannot be trusted, made again.
  } catch (const sql::SqliteError&) {
    // A damaged index: made again.
  }
  return result;
}

}  // namespace

bool HasPGNExtension(const fs::path& pgnFile) {
  std::string ext = pgnFile.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".pgn";
}

fs::path IndexFileBeside(const fs::path& pgnFile) {
  fs::path index = pgnFile;
  index.replace_extension(".GM4");
  return index;
}

fs::path DefaultIndexCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  // A relative XDG_CACHE_HOME is ignored; without HOME the base becomes /tmp/.cache.
  if (cache && *cache && fs::path(cache).is_absolute()) {
    base = cache;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : "/tmp") / ".cache";
  }
  return base / "tavolin" / "indexes";
}

fs::path IndexFileInCache(const fs::path& pgnFile, const fs::path& cacheFolder) {
  std::error_code ec;
  // The path is made canonical as far as it exists, so different spellings of the same file give
  // the same hash; on error the plain absolute path is used.
  fs::path absolute = fs::weakly_canonical(fs::absolute(pgnFile, ec), ec);
  if (ec) absolute = fs::absolute(pgnFile);
  // 16 hexadecimal digits and the terminating zero.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(Fnv1a64(absolute.string())));
  return cacheFolder / (pgnFile.stem().string() + "-" + hash + ".GM4");
}

TIndexLookup FindGameIndex(const fs::path& pgnFile, const fs::path& cacheFolder) {
  const int fd = ::open(pgnFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileProblem("The PGN file could not be opened.\r" + pgnFile.string());
  // Closes the descriptor on every return and throw below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Seeking to the end gives the file's size in bytes.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) throw EFileProblem("The PGN file could not be opened.\r" + pgnFile.string());

  TIndexLookup lookup;
  std::error_code ec;
  const fs::path beside = IndexFileBeside(pgnFile);
  if (fs::exists(beside, ec)) {
    const TCheckedIndex b = CheckIndex(beside, fd, size);
    // A foreign file beside the PGN file ends the search; the cache is not consulted.
    if (!b.IsIndex) return {TIndexState::kNotAnIndex, beside, 0};
    if (b.Matches) return {TIndexState::kOkay, beside, b.Games};
    // A stale index beside the file is remembered, but a matching index in the cache still wins.
    lookup = {TIndexState::kStale, beside, b.Games};
  }
  // An index that could not be replaced beside its PGN file was made in the cache.
  const fs::path cached = IndexFileInCache(pgnFile, cacheFolder);
  if (fs::exists(cached, ec)) {
    const TCheckedIndex c = CheckIndex(cached, fd, size);
    if (c.Matches) return {TIndexState::kOkay, cached, c.Games};
    // A non-matching cache file only sets the state when nothing was found beside the PGN file, so
    // a stale index beside it is reported in preference.
    if (lookup.State == TIndexState::kMissing) {
      lookup = {c.IsIndex ? TIndexState::kStale : TIndexState::kNotAnIndex, cached, c.Games};
    }
  }
  return lookup;
}

bool PGNIndexFileIsOkay(const fs::path& pgnFile, const fs::path& cacheFolder) {
  if (!HasPGNExtension(pgnFile)) return false;
  try {
    return FindGameIndex(pgnFile, cacheFolder).State == TIndexState::kOkay;
  } catch (const EFileProblem&) {
    return false;
  }
}

}  // namespace tav::games
