#include "tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zobrist.h"

namespace corvane {

PawnEntry* gPawnTable = nullptr;
ShelterEntry* gShelterTable = nullptr;
uint64_t gPawnMask = 0;
uint64_t gShelterMask = 0;
Key gPhaseKeys[4];
Key gEngineBlackKey;

namespace {

TTEntry* gTable = nullptr;
uint64_t gEntries = 0;
uint64_t gBucketMask = 0;
HashSizes gSizes{0, 0, 0};
int gAge = 1;
int64_t gUsage[8];
uint64_t gProbes = 0;
uint64_t gHits = 0;

uint64_t PowerOfTwoAtMost(uint64_t n) {
  if (n == 0) return 0;
  uint64_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

inline int EntryAge(const TTEntry& e) {
  return e.flags >> 13;
}
inline int EntryDepth(const TTEntry& e) {
  return (e.flags >> 3) & 1023;
}
inline int EntryBound(const TTEntry& e) {
  return (e.flags >> 1) & 3;
}

inline void Uncount(const TTEntry& e) {
  const int age = EntryAge(e);
  if (age && gUsage[age] > 0) --gUsage[age];
}
inline void Count(const TTEntry& e) {
  ++gUsage[EntryAge(e)];
}

void FreeTables() {
  std::free(gTable);
  std::free(gPawnTable);
  std::free(gShelterTable);
  gTable = nullptr;
  gPawnTable = nullptr;
  gShelterTable = nullptr;
  gEntries = gBucketMask = gPawnMask = gShelterMask = 0;
  gSizes = {0, 0, 0};
}

}  // namespace

uint64_t ClampHashBytes(uint64_t bytes) {
  if (bytes < kMinHashBytes) return kMinHashBytes;
  if (bytes > kMaxHashBytes) return kMaxHashBytes;
  return bytes;
}

HashSizes DivideHashBudget(uint64_t bytes) {
  uint64_t s = ClampHashBytes(bytes);
  HashSizes sizes;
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
  if (i != text.size() || value > ~uint64_t(0) / unit) return false;
  *bytes = value * unit;
  return true;
}

bool AllocateHashTables(uint64_t bytes) {
  FreeTables();
  const HashSizes sizes = DivideHashBudget(bytes);
  gTable = static_cast<TTEntry*>(std::calloc(1, sizes.main * sizeof(TTEntry)));
  gPawnTable = static_cast<PawnEntry*>(std::calloc(1, sizes.pawn * sizeof(PawnEntry)));
  gShelterTable = static_cast<ShelterEntry*>(std::calloc(1, sizes.shelter * sizeof(ShelterEntry)));
  if (!gTable || !gPawnTable || !gShelterTable) {
    FreeTables();
    return false;
  }
  gSizes = sizes;
  gEntries = sizes.main;
  gBucketMask = sizes.main / 2 - 1;
  gPawnMask = sizes.pawn - 1;
  gShelterMask = sizes.shelter - 1;
  for (Key& k : gPhaseKeys) k = RandomKey();
  gEngineBlackKey = RandomKey();
  ClearHash(true);
  return true;
}

HashSizes CurrentHashSizes() {
  return gSizes;
}

void ClearHash(bool zeroEntries) {
  if (zeroEntries && gTable) std::memset(static_cast<void*>(gTable), 0, gEntries * sizeof(TTEntry));
  for (int64_t& u : gUsage) u = 0;
  gProbes = gHits = 0;
}

void AdvanceHashAge() {
  gAge = gAge == 7 ? 1 : gAge + 1;
}
int HashAge() {
  return gAge;
}

TTEntry* HashBucket(Key key) {
  return gTable + 2 * (uint64_t(uint32_t(key)) & gBucketMask);
}

uint64_t HashUsage(int age) {
  return age >= 0 && age < 8 ? uint64_t(gUsage[age]) : 0;
}

void HashStore(Key key, MoveCode move, int depth, int ply, int score, int bound, bool mateThreat) {
  if (bound == kBoundExact) {
    if (score > kMateBound)
      score += ply;
    else if (score < -kMateBound)
      score -= ply;
  }
  if (score > 32767) score = 32767;
  if (score < -32767) score = -32767;
  if (depth < 0) depth = 0;
  if (depth > 1023) depth = 1023;

  TTEntry* bucket = HashBucket(key);
  TTEntry* e;
  if (bucket[0].key == key) {
    e = &bucket[0];
  } else if (EntryDepth(bucket[0]) > depth && EntryAge(bucket[0]) == gAge) {
    e = &bucket[1];
  } else {
    Uncount(bucket[1]);
    bucket[1] = bucket[0];  // its count moves along with it
    e = &bucket[0];
    Count(*e);
  }
  if (!move && e->move && e->key == key) move = e->move;
  Uncount(*e);
  e->key = key;
  e->move = move;
  e->score = int16_t(score);
  e->flags = uint16_t((mateThreat ? 1 : 0) | (bound & 3) << 1 | depth << 3 | gAge << 13);
  Count(*e);
}

int HashProbe(Key key, int depth, int ply, int* score, int beta, MoveCode* hashMove,
              bool* mateThreat) {
  ++gProbes;
  TTEntry* bucket = HashBucket(key);
  const TTEntry* e = nullptr;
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
  const int reduction = depth <= 72 ? 24 : 36;
  const int result = stored >= depth - reduction - 12 && value < beta &&
                             (bound == kBoundExact || bound == kBoundUpper)
                         ? kProbeNoNull
                         : kProbeNoCutoff;
  if (stored >= depth) {
    ++gHits;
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

MoveCode HashMoveFor(Key key) {
  if (!gTable) return 0;
  const TTEntry* bucket = HashBucket(key);
  if (bucket[0].key == key && EntryAge(bucket[0])) return bucket[0].move;
  if (bucket[1].key == key && EntryAge(bucket[1])) return bucket[1].move;
  return 0;
}

int HashFill() {
  if (!gEntries) return 0;
  const uint64_t fill = uint64_t(gUsage[gAge]) * 1000 / gEntries;
  return fill > 1000 ? 1000 : int(fill);
}

std::string HashStatistics(bool usage) {
  std::string text;
  char line[128];
  if (usage && gEntries) {
    uint64_t first = 0, second = 0;
    for (uint64_t b = 0; b < gEntries / 2; ++b) {
      first += EntryAge(gTable[2 * b]) == gAge;
      second += EntryAge(gTable[2 * b + 1]) == gAge;
    }
    const double buckets = double(gEntries / 2);
    std::snprintf(line, sizeof line, "Hash usage: used1 %2.2f%%, used2 %2.2f%%\n",
                  100.0 * double(first) / buckets, 100.0 * double(second) / buckets);
    text += line;
  }
  std::snprintf(line, sizeof line, "Hash: %dM, used %d%%, hits %2.0f%%\n",
                int(gEntries * sizeof(TTEntry) / 1048576), HashFill() / 10,
                gProbes ? 100.0 * double(gHits) / double(gProbes) : 0.0);
  text += line;
  return text;
}

}  // namespace corvane
