/*
 * Reads and updates an opening book file through a raw descriptor. Open checks the header version,
 * that the file size matches the entry count and that keys strictly ascend, and only then sets the
 * entry count and an empty lookup cache. Move and Learn both find positions through Lookup, a
 * binary search over the sorted entries that remembers probed keys in the cache. Any read or write
 * error goes through Fail, which closes the book so the callers' IsOpen checks end their loops.
 * Move draws a weighted random book move and logs a table; Learn scales the learn values of the
 * engine's moves after a decisive game and writes them back in place.
 */
#include "book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "byteorder.h"
#include "fileio.h"
#include "movegen.h"
#include "notation.h"
#include "output.h"

namespace corvane {

namespace {

// Each binary-search probe index is cached in the slot at index modulo this count; with 100000
// entries the first probe, index 50000, lands in slot 0.
constexpr int kCacheSlots = 10000;
// Marks an unused cache slot; no probe index can equal it, since probes stay below the entry
// count, itself a 32-bit value.
constexpr uint32_t kEmptySlot = UINT32_MAX;
// Ranges up to this many entries are read in one block and scanned.
constexpr uint32_t kScanEntries = 512;
// The learn factor's constant, in single precision as the weights have
// always been computed (slightly below 0.00002).
constexpr float kLearnScale = 0.00002f;
// A won game raises the learn value of the engine's move by this percent and a lost one lowers it
// by the same, e.g. 50000 becomes 55000 or 45000.
constexpr int kLearningPercent = 10;
// Ratings further apart than this make a result not worth learning from.
constexpr int kRatingMargin = 150;
// After this many engine moves missing from the book, Learn stops looking up the rest of the game.
constexpr int kMaxBookMisses = 3;

// Zero-fills the field first and copies at most size - 1 bytes, so the last byte stays NUL.
void PutText(uint8_t* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Stops at the first NUL or after size - 1 bytes, so an unterminated field still yields a bounded
// string.
std::string GetText(const uint8_t* field, size_t size) {
  size_t n = 0;
  while (n < size - 1 && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Widened to 64 bits before multiplying so large indices cannot wrap; index 3 starts at 68 + 3 ×
// 32 = 164.
uint64_t EntryOffset(uint32_t index) {
  return kBookHeaderSize + uint64_t(index) * kBookEntrySize;
}

// Scrambles the input so consecutive seeds or clock readings give unrelated draws.
uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Only the low three flag bits count; combinations no single mark covers, such as 3, are logged as
// corruption and shown unmarked.
const char* FlagMark(uint32_t flags, Output& out) {
  switch (flags & kBookFlagMask) {
    case 0:
      return "";
    case kBookFlagGood:
      return "!";
    case kBookFlagBad:
      return "?";
    case kBookFlagEqual:
      return "=";
    default:
      out.Log("corrupted book file\n");
      return "";
  }
}

// Gives 0 when whole is 0, so a move with no counted games prints 0% instead of dividing by zero.
double Percent(double part, double whole) {
  return whole > 0 ? part / whole * 100 : 0;
}

}  // namespace

// Version goes at 0, date at 32, entry count at 60 and depth at 64, filling the 68 header bytes;
// DecodeBookHeader reads the same offsets.
void EncodeBookHeader(const BookHeader& h, uint8_t* b) {
  PutText(b, 32, h.version);
  PutText(b + 32, 28, h.date);
  PutLe32(b + 60, h.entries);
  PutLe32(b + 64, h.depth);
}

BookHeader DecodeBookHeader(const uint8_t* b) {
  BookHeader h;
  h.version = GetText(b, 32);
  h.date = GetText(b + 32, 28);
  h.entries = GetLe32(b + 60);
  h.depth = GetLe32(b + 64);
  return h;
}

void EncodeBookEntry(const BookEntry& e, uint8_t* b) {
  PutLe64(b, e.key);
  PutLe32(b + 8, e.played);
  PutLe32(b + 12, e.whiteWins);
  PutLe32(b + 16, e.blackWins);
  PutLe32(b + 20, e.draws);
  PutLe32(b + 24, e.learn);
  PutLe32(b + 28, e.flags);
}

BookEntry DecodeBookEntry(const uint8_t* b) {
  BookEntry e;
  e.key = GetLe64(b);
  e.played = GetLe32(b + 8);
  e.whiteWins = GetLe32(b + 12);
  e.blackWins = GetLe32(b + 16);
  e.draws = GetLe32(b + 20);
  e.learn = GetLe32(b + 24);
  e.flags = GetLe32(b + 28);
  return e;
}

Book::Book() = default;

Book::~Book() {
  Close();
}

void Book::Close() {
  if (fFd >= 0) close(fFd);
  fFd = -1;
  fEntries = 0;
  fCache.clear();
}

// After this, IsOpen is false, which Move and Learn check to abandon their loops.
void Book::Fail(const char* what, Output& out) {
  out.Log("%s", what);
  out.Log("Opening book disabled\n");
  Close();
}

bool Book::Open(const char* name, Output& out) {
  Close();
  if (!name || !*name) {
    out.Log("Opening book disabled");
    return false;
  }
  out.Log("Open book: %s\n", name);
  fReadOnly = false;
  // Read-write is tried first so learning can write back; a read-only open still allows lookups,
  // and fReadOnly makes Learn refuse.
  fFd = open(name, O_RDWR | O_CLOEXEC);
  if (fFd < 0) {
    fFd = open(name, O_RDONLY | O_CLOEXEC);
    if (fFd >= 0) {
      fReadOnly = true;
      out.Log("Book open in read only mode\n");
    }
  }
  if (fFd < 0) {
    out.Log("%s: %s\n", name, strerror(errno));
    out.Log("Cannot open opening book\n");
    return false;
  }
  uint8_t bytes[kBookHeaderSize];
  if (!ReadAt(fFd, bytes, sizeof bytes, 0)) {
    out.Log("Invalid book file: %s\n", name);
    Close();
    return false;
  }
  const BookHeader h = DecodeBookHeader(bytes);
  out.Log("Book version %s created %s\n", h.version.c_str(), h.date.c_str());
  out.Log("%d book moves, depth=%d\n", int(h.entries), int(h.depth));
  if (h.version != kBookVersion) {
    out.Log("Fatal: cannot use book version %s, expecting %s\n", h.version.c_str(), kBookVersion);
    Close();
    return false;
  }
  // The lookups trust the entry count and the order: a book whose size
  // disagrees with its count, or whose keys are not strictly ascending, is
  // refused rather than read past its end or searched wrongly.
  struct stat st;
  // The size must be exactly 68 + 32 × entries; 10 entries means 388 bytes.
  bool sound = fstat(fFd, &st) == 0 && uint64_t(st.st_size) == EntryOffset(h.entries);
  std::vector<uint8_t> chunk;
  uint64_t previous = 0;
  constexpr uint32_t kChunkEntries = 4096;
  // Keys are checked in blocks of 4096 entries to bound memory; previous carries across blocks so
  // the order check spans block boundaries.
  for (uint32_t first = 0; sound && first < h.entries; first += kChunkEntries) {
    const uint32_t count = std::min(kChunkEntries, h.entries - first);
    chunk.resize(size_t(count) * kBookEntrySize);
    sound = ReadAt(fFd, chunk.data(), chunk.size(), EntryOffset(first));
    for (uint32_t i = 0; sound && i < count; ++i) {
      const uint64_t key = GetLe64(&chunk[size_t(i) * kBookEntrySize]);
      // The very first key has nothing to compare with; every later one must exceed its
      // predecessor, which also rejects duplicates.
      sound = (first == 0 && i == 0) || key > previous;
      previous = key;
    }
  }
  if (!sound) {
    out.Log("Invalid book file: %s\n", name);
    Close();
    return false;
  }
  fEntries = h.entries;
  // The cache is reset for each opened file, since its slots hold indices into this file's
  // entries.
  fCache.assign(kCacheSlots, {kEmptySlot, 0});
  fCacheLookups = fCacheHits = 0;
  return true;
}

bool Book::ReadEntries(uint32_t first, uint32_t count, std::vector<uint8_t>& bytes, Output& out) {
  bytes.resize(size_t(count) * kBookEntrySize);
  if (ReadAt(fFd, bytes.data(), bytes.size(), EntryOffset(first))) return true;
  char what[256];
  snprintf(what, sizeof what, "book: fread: %s\n", strerror(errno));
  Fail(what, out);
  return false;
}

// Halves [lo, hi) through cached probe keys until at most 512 entries remain, then reads those in
// one block and scans them; with 1000 entries one probe at 500 leaves 500 entries to scan. An
// empty book returns false without reading.
bool Book::Lookup(uint64_t key, BookEntry* entry, uint32_t* index, Output& out) {
  std::vector<uint8_t> bytes;
  uint32_t lo = 0, hi = fEntries;
  while (hi - lo > kScanEntries) {
    const uint32_t mid = lo + (hi - lo) / 2;
    CacheSlot& slot = fCache[mid % kCacheSlots];
    ++fCacheLookups;
    uint64_t midKey;
    // The first probes are the same for every lookup, so they hit the cache and skip a disk read.
    if (slot.index == mid) {
      ++fCacheHits;
      midKey = slot.key;
    } else {
      if (!ReadEntries(mid, 1, bytes, out)) return false;
      midKey = GetLe64(bytes.data());
      slot = {mid, midKey};
    }
    if (midKey == key) {
      // The cache holds only keys, so the full entry is read again when a probe matches.
      if (!ReadEntries(mid, 1, bytes, out)) return false;
      *entry = DecodeBookEntry(bytes.data());
      *index = mid;
      return true;
    }
    if (key > midKey)
      lo = mid;
    else
      hi = mid;
  }
  if (hi == lo || !ReadEntries(lo, hi - lo, bytes, out)) return false;
  for (uint32_t i = 0; i < hi - lo; ++i) {
    if (GetLe64(&bytes[size_t(i) * kBookEntrySize]) == key) {
      *entry = DecodeBookEntry(&bytes[size_t(i) * kBookEntrySize]);
      *index = lo + i;
      return true;
    }
  }
  return false;
}

// Each legal move is made, its resulting position looked up, and unmade, so the position is as it
// was on return.
MoveCode Book::Move(Position& p, Output& out) {
  if (!IsOpen()) return 0;
  const int64_t start = NowCentis();
  MoveCode moves[kMaxMoves];
  const int count = GenerateLegal(p, moves);
  if (count == 0) return 0;
  struct Candidate {
    MoveCode move;
    BookEntry entry;
    int weight;
  };
  std::vector<Candidate> found;
  const int mover = p.side;
  for (int i = 0; i < count && IsOpen(); ++i) {
    MakeMove(p, moves[i]);
    BookEntry e;
    uint32_t index = 0;
    if (Lookup(PositionKey(p), &e, &index, out)) {
      // A returned entry whose key differs from the position is treated as a book fault and
      // disables the book.
      if (e.key != PositionKey(p)) {
        UnmakeMove(p, moves[i]);
        Fail("\nSearch failed\n", out);
        return 0;
      }
      int weight = 0;
      // A move that leads to a repetition stays in the table with weight 0, so it is never drawn.
      if (!IsRepetitionInSearch(p)) {
        const double score = 2.0 * (mover == kWhite ? e.whiteWins : e.blackWins) + e.draws;
        // The weight is (2 × mover's wins + draws) × learn factor, truncated: 30 wins and 10 draws
        // at learn 50000 give 70 × 50000 × a factor just under 0.00002, which is 69.
        weight = int(score * double(e.learn) * double(kLearnScale));
        // A good mark doubles the weight and a bad one divides it by 8 with truncation, so 69
        // becomes 138 or 8, and weights below 8 drop to 0.
        if ((e.flags & kBookFlagMask) == kBookFlagGood) weight *= 2;
        if ((e.flags & kBookFlagMask) == kBookFlagBad) weight /= 8;
      }
      found.push_back({moves[i], e, weight});
    }
    UnmakeMove(p, moves[i]);
  }
  if (!IsOpen()) return 0;  // the book failed while reading

  int64_t total = 0;
  for (const Candidate& c : found) total += c.weight;
  MoveCode chosen = 0;
  if (total > 0) {
    uint64_t draw;
    if (seed) {
      draw = SplitMix(seed++);
    } else {
      draw = SplitMix(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
    }
    // Walks the cumulative weights to the first sum above r: weights 69, 0 and 31 with r = 75 pick
    // the third, and a zero weight can never be chosen.
    const int64_t r = int64_t(draw % uint64_t(total));
    int64_t sum = 0;
    for (const Candidate& c : found) {
      sum += c.weight;
      if (sum > r) {
        chosen = c.move;
        break;
      }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
    out.Log("  Move    Played   Prop[%%]  Score[%%]    Learn");
    out.Log("     +        -        =\n");
    for (const Candidate& c : found) {
      if (c.weight == 0) continue;
      const BookEntry& e = c.entry;
      const double wins = mover == kWhite ? e.whiteWins : e.blackWins;
      const double losses = mover == kWhite ? e.blackWins : e.whiteWins;
      const double games = wins + losses + e.draws;
      const std::string move = MoveToSan(p, c.move) + FlagMark(e.flags, out);
      // The columns are the played count, the share of the total weight, the mover's score
      // counting draws as half, the learn factor, then the win, loss and draw percentages from the
      // mover's side.
      out.Log("%s %-6s %7d   %6.2f%%   %6.2f%%   %6.2f  %6.2f%%  %6.2f%%  %6.2f\n",
              c.move == chosen ? "*" : " ", move.c_str(), int(e.played),
              Percent(c.weight, double(total)), Percent(2 * wins + e.draws, 2 * games),
              e.learn * double(kLearnScale), Percent(wins, games), Percent(losses, games),
              Percent(e.draws, games));
    }
  }
  char t[32];
  out.Log("Book: cache %.2f%%, time %s sec\n", Percent(double(fCacheHits), double(fCacheLookups)),
          FormatTime(NowCentis() - start, t));
  return chosen;
}

// p must hold the game's final position: the moves are unmade back to the start and replayed,
// which leaves p at the final position again.
void Book::Learn(Position& p, const GameRecord& game, int engineSide, Output& out) {
  if (!IsOpen()) return;
  if (fReadOnly) {
    out.Log("Book learning disabled\n");
    return;
  }
  out.Log("Learning from result\n");
  if (game.result == kResultUnknown) {
    out.Log("Ignoring result\n");
    return;
  }
  if (game.result == kResultDraw) {
    out.Log("Ignoring draw\n");
    return;
  }
  const bool won = (engineSide == kWhite && game.result == kResultWhiteWon) ||
                   (engineSide == kBlack && game.result == kResultBlackWon);
  // A win over an opponent rated more than 150 below, or a loss to one more than 150 above, is not
  // learned; with the engine at 2400, a win over 2200 is ignored.
  if (won && game.opponentRating < game.engineRating - kRatingMargin) {
    out.Log("Ignore learning weak opponent\n");
    return;
  }
  if (!won && game.opponentRating > game.engineRating + kRatingMargin) {
    out.Log("Ignore learning strong opponent\n");
    return;
  }
  uint8_t header[kBookHeaderSize];
  if (!ReadAt(fFd, header, sizeof header, 0)) {
    out.Log("Reading book header: %s\n", strerror(errno));
    return;
  }
  for (int i = game.plies - 1; i >= 0; --i) UnmakeMove(p, game.moves[i]);
  out.Log("Learning:");
  int misses = 0;
  for (int i = 0; i < game.plies; ++i) {
    const MoveCode m = game.moves[i];
    // Past the miss limit or after a failure the remaining moves are still made, so p still ends
    // at the game's final position.
    if (misses >= kMaxBookMisses || !IsOpen()) {
      MakeMove(p, m);
      continue;
    }
    const std::string san = MoveToSan(p, m);
    // The side is tested before the move is made; the entry looked up is the position after the
    // engine's move, the same key Move scores candidates by.
    const bool engineMove = p.side == engineSide;
    MakeMove(p, m);
    if (!engineMove) {
      out.Log(" %s", san.c_str());
      continue;
    }
    BookEntry e;
    uint32_t index = 0;
    if (!Lookup(PositionKey(p), &e, &index, out)) {
      ++misses;
      continue;
    }
    if (e.key != PositionKey(p)) {
      Fail("\nBook failure\n", out);
      continue;
    }
    const uint32_t before = e.learn;
    // Clears any earlier mark, including '=', so the entry carries only this game's verdict.
    e.flags &= ~kBookFlagMask;
    if (won) {
      e.flags |= kBookFlagGood;
      // Computed in 64 bits and capped at 200000, so a win takes 190000 to 200000 rather than
      // 209000.
      e.learn = uint32_t(
          std::min<uint64_t>(uint64_t(e.learn) * (100 + kLearningPercent) / 100, kMaxLearn));
    } else {
      e.flags |= kBookFlagBad;
      // Floored at 12500, so a loss takes 13000 to 12500 rather than 11700.
      e.learn =
          uint32_t(std::max<uint64_t>(uint64_t(100 - kLearningPercent) * e.learn / 100, kMinLearn));
    }
    out.Log(won ? " %s! (%.02f==>%.02f)" : " %s? (%.02f==>%.02f)", san.c_str(),
            before * double(kLearnScale), e.learn * double(kLearnScale));
    uint8_t bytes[kBookEntrySize];
    EncodeBookEntry(e, bytes);
    // Written back in place at the entry's index; keys are unchanged, so the file stays sorted.
    if (!WriteAt(fFd, bytes, sizeof bytes, EntryOffset(index))) {
      char what[256];
      snprintf(what, sizeof what, "\nbook: fwrite: %s\n", strerror(errno));
      Fail(what, out);
    }
  }
  out.Log("\n");
  if (IsOpen()) fdatasync(fFd);
}

}  // namespace corvane
