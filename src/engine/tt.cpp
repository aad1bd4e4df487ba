/*
 * A transposition table in buckets of two entries, with a pawn table and a shelter table sized
 * from the same byte budget. Store keeps the entry whose key matches; otherwise the new entry goes
 * into the first slot and pushes the old one into the second, unless the first slot holds a deeper
 * entry of the current age. Flags pack mate threat, bound, depth and age, and a usage count per
 * age follows every store and eviction to report fill. Store and Probe index the table directly,
 * so Allocate comes first.
 */
#include "tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings.h"

namespace corvane {

namespace {

// The largest power of two not above n: 100 gives 64.
uint64_t PowerOfTwoAtMost(uint64_t n) {
  if (n == 0) return 0;
  uint64_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// Flags: bit 0 mate threat, bits 1-2 bound, bits 3-12 depth, bits 13-15 age.
inline int EntryAge(const TTEntry& e) {
  return e.flags >> 13;
}
inline int EntryDepth(const TTEntry& e) {
  return (e.flags >> 3) & 1023;
}
inline int EntryBound(const TTEntry& e) {
  return (e.flags >> 1) & 3;
}

}  // namespace

void HashTables::Uncount(const TTEntry& e) {
  const int entryAge = EntryAge(e);
  // Age 0 marks an empty slot and is never counted, and the guard keeps a count from going below
  // zero.
  if (entryAge && usage[entryAge] > 0) --usage[entryAge];
}
void HashTables::Count(const TTEntry& e) {
  ++usage[EntryAge(e)];
}

void HashTables::Free() {
  std::free(table);
  std::free(pawnTable);
  std::free(shelterTable);
  table = nullptr;
  pawnTable = nullptr;
  shelterTable = nullptr;
  entries = bucketMask = pawnMask = shelterMask = 0;
  sizes = {0, 0, 0};
}

uint64_t ClampHashBytes(uint64_t bytes) {
  if (bytes < kMinHashBytes) return kMinHashBytes;
  if (bytes > kMaxHashBytes) return kMaxHashBytes;
  return bytes;
}

HashSizes DivideHashBudget(uint64_t bytes) {
  uint64_t s = ClampHashBytes(bytes);
  HashSizes sizes;
  // The main table gets three quarters of the budget, the pawn table three quarters of what
  // remains, the shelter table the rest, each rounded down to a power of two so that a mask
  // replaces a modulo.
  sizes.main = PowerOfTwoAtMost(3 * s / 4 / sizeof(TTEntry));
  s -= sizeof(TTEntry) * sizes.main;
  sizes.pawn = PowerOfTwoAtMost(3 * s / 4 / sizeof(PawnEntry));
  s -= sizeof(PawnEntry) * sizes.pawn;
  sizes.shelter = PowerOfTwoAtMost(s / sizeof(ShelterEntry));
  return sizes;
}

std::string FormatHashSize(uint64_t bytes) {
  char text[32];
  if (bytes >= 1048576)
    std::snprintf(text, sizeof text, "%lluM", (unsigned long long)(bytes / 1048576));
  else if (bytes >= 1024)
    std::snprintf(text, sizeof text, "%lluK", (unsigned long long)(bytes / 1024));
  else
    std::snprintf(text, sizeof text, "%llu", (unsigned long long)bytes);
  return text;
}

bool ParseHashSize(const std::string& text, uint64_t* bytes) {
  if (text.empty()) return false;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checked before multiplying: 2^50 * 10 + 9 still fits in 64 bits, so value never overflows.
    if (value > (uint64_t(1) << 50)) return false;
    value = value * 10 + uint64_t(text[i] - '0');
  }
  if (i == 0) return false;
  uint64_t unit = 1;
  if (i < text.size()) {
    const char c = text[i++];
    if (c == 'M' || c == 'm')
      unit = 1048576;
    else if (c == 'K' || c == 'k')
      unit = 1024;
    else
      return false;
  }
  // One optional K or M suffix and nothing after it; the product must fit in 64 bits.
  if (i != text.size() || value > ~uint64_t(0) / unit) return false;
  *bytes = value * unit;
  return true;
}

bool HashTables::Allocate(uint64_t bytes) {
  Free();
  const HashSizes divided = DivideHashBudget(bytes);
  table = static_cast<TTEntry*>(std::calloc(1, divided.main * sizeof(TTEntry)));
  pawnTable = static_cast<PawnEntry*>(std::calloc(1, divided.pawn * sizeof(PawnEntry)));
  shelterTable = static_cast<ShelterEntry*>(std::calloc(1, divided.shelter * sizeof(ShelterEntry)));
  if (!table || !pawnTable || !shelterTable) {
    Free();
    return false;
  }
  sizes = divided;
  entries = divided.main;
  // Half the entries, because each bucket holds two.
  bucketMask = divided.main / 2 - 1;
  pawnMask = divided.pawn - 1;
  shelterMask = divided.shelter - 1;
  Clear(true);
  return true;
}

void HashTables::Clear(bool zeroEntries) {
  if (zeroEntries && table) std::memset(static_cast<void*>(table), 0, entries * sizeof(TTEntry));
  for (int64_t& u : usage) u = 0;
  probes = hits = 0;
}

TTEntry* HashTables::Bucket(Key key) const {
  // The low 32 bits of the key choose bucket b, which covers entries 2b and 2b + 1.
  return table + 2 * (uint64_t(uint32_t(key)) & bucketMask);
}

uint64_t HashTables::Usage(int entryAge) const {
  return entryAge >= 0 && entryAge < 8 ? uint64_t(usage[entryAge]) : 0;
}

void HashTables::Store(Key key, MoveCode move, int depth, int ply, int score, int bound,
                       bool mateThreat) {
  // Mate scores of exact entries are shifted by ply here and shifted back in Probe, so the mate
  // distance stays right when the entry is reached at another ply.
  if (bound == kBoundExact) {
    if (score > kMateBound)
      score += ply;
    else if (score < -kMateBound)
      score -= ply;
  }
  // Clamped to the 16-bit score field and the 10-bit depth field.
  if (score > 32767) score = 32767;
  if (score < -32767) score = -32767;
  if (depth < 0) depth = 0;
  if (depth > 1023) depth = 1023;

  TTEntry* bucket = Bucket(key);
  TTEntry* e;
  if (bucket[0].key == key) {
    e = &bucket[0];
  } else if (EntryDepth(bucket[0]) > depth && EntryAge(bucket[0]) == age) {
    e = &bucket[1];
  } else {
    Uncount(bucket[1]);
    bucket[1] = bucket[0];  // its count moves along with it
    e = &bucket[0];
    // Counting the old first entry here cancels the Uncount just below, so its age count passes to
    // its copy in the second slot.
    Count(*e);
  }
  // A store without a move keeps the move already known for the same key.
  if (!move && e->move && e->key == key) move = e->move;
  Uncount(*e);
  e->key = key;
  e->move = move;
  e->score = int16_t(score);
  e->flags = uint16_t((mateThreat ? 1 : 0) | (bound & 3) << 1 | depth << 3 | age << 13);
  Count(*e);
}

int HashTables::Probe(Key key, int depth, int ply, int* score, int beta, MoveCode* hashMove,
                      bool* mateThreat) {
  ++probes;
  TTEntry* bucket = Bucket(key);
  const TTEntry* e = nullptr;
  // Age 0 entries are skipped, so a zeroed slot never matches a key of 0.
  if (bucket[0].key == key && EntryAge(bucket[0]))
    e = &bucket[0];
  else if (bucket[1].key == key && EntryAge(bucket[1]))
    e = &bucket[1];
  if (!e) {
    *hashMove = 0;
    *mateThreat = false;
    return kProbeNoCutoff;
  }
  *hashMove = e->move;
  *mateThreat = e->flags & 1;
  const int stored = EntryDepth(*e), bound = EntryBound(*e), value = e->score;
  // A null move searched to less than the stored depth would fail low too.
  const int result = stored >= depth - NullMoveReduction(depth) - kPly && value < beta &&
                             (bound == kBoundExact || bound == kBoundUpper)
                         ? kProbeNoNull
                         : kProbeNoCutoff;
  // The bounds apply only when the stored depth reaches the requested depth; the caller's value in
  // *score is what an upper bound is compared with.
  if (stored >= depth) {
    ++hits;
    switch (bound) {
      case kBoundExact:
        *score = value > kMateBound ? value - ply : value < -kMateBound ? value + ply : value;
        return kProbeCutoff;
      case kBoundLower:
        if (value >= beta) {
          *score = value;
          return kProbeCutoff;
        }
        break;
      case kBoundUpper:
        if (value <= *score) {
          *score = value;
          return kProbeCutoff;
        }
        break;
    }
  }
  return result;
}

MoveCode HashTables::MoveFor(Key key) const {
  if (!table) return 0;
  const TTEntry* bucket = Bucket(key);
  if (bucket[0].key == key && EntryAge(bucket[0])) return bucket[0].move;
  if (bucket[1].key == key && EntryAge(bucket[1])) return bucket[1].move;
  return 0;
}

int HashTables::Fill() const {
  if (!entries) return 0;
  // Permille of entries holding the current age: 500,000 of 1,048,576 entries gives 476.
  const uint64_t fill = uint64_t(usage[age]) * 1000 / entries;
  return fill > 1000 ? 1000 : int(fill);
}

std::string HashTables::Statistics(bool usageLines) const {
  std::string text;
  char line[128];
  if (usageLines && entries) {
    uint64_t first = 0, second = 0;
    // Counts current-age entries per slot position across all buckets.
    for (uint64_t b = 0; b < entries / 2; ++b) {
      first += EntryAge(table[2 * b]) == age;
      second += EntryAge(table[2 * b + 1]) == age;
    }
    const double buckets = double(entries / 2);
    std::snprintf(line, sizeof line, "Hash usage: used1 %2.2f%%, used2 %2.2f%%\n",
                  100.0 * double(first) / buckets, 100.0 * double(second) / buckets);
    text += line;
  }
  // Fill() is in permille, so dividing by 10 gives the percentage.
  std::snprintf(line, sizeof line, "Hash: %dM, used %d%%, hits %2.0f%%\n",
                int(entries * sizeof(TTEntry) / 1048576), Fill() / 10,
                probes ? 100.0 * double(hits) / double(probes) : 0.0);
  text += line;
  return text;
}

}  // namespace corvane
