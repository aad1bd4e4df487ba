#pragma once
// The hash tables: the transposition table (two-slot buckets: a
// depth-preferred slot and an always-replace slot), the pawn table and the
// king-shelter cache of the evaluation, sharing one memory budget.
#include <string>

#include "types.h"

namespace corvane {

constexpr int kBoundExact = 1, kBoundLower = 2, kBoundUpper = 3;
constexpr int kMateBound = 32467;  // scores beyond it are mate scores

struct TTEntry {
  Key key;         // 0 when empty
  MoveCode move;   // 0 if none
  uint16_t flags;  // bit 0 mate threat, bits 1-2 bound, 3-12 depth, 13-15 age
  int16_t score;
};
static_assert(sizeof(TTEntry) == 16);

// The evaluation caches are packed to the sizes the budget counts (28 and 12
// bytes); x86-64 reads the unaligned keys without penalty worth noting.
#pragma pack(push, 4)
struct PawnEntry {
  Key key;
  Bitboard passed[2];  // passed pawns of White and Black
  uint8_t weak[2];     // files holding an isolated or backward pawn, per side
  int16_t score;       // White's pawn score minus Black's
};

struct ShelterEntry {
  Key key;
  int16_t value;      // shelter value from White's view
  uint8_t danger[2];  // danger points of White's and Black's king
};
#pragma pack(pop)
static_assert(sizeof(PawnEntry) == 28 && sizeof(ShelterEntry) == 12);

// Entry counts of the three tables for a budget.
struct HashSizes {
  uint64_t main;     // transposition entries (16 bytes each)
  uint64_t pawn;     // pawn entries (counted as 28 bytes)
  uint64_t shelter;  // king-shelter entries (counted as 12 bytes)
};

// The budget range every source is clamped to: each table keeps its minimum
// number of entries and the bucket index stays within a 32-bit key word.
constexpr uint64_t kMinHashBytes = 64 * 1024;
constexpr uint64_t kMaxHashBytes = uint64_t(16) * 1024 * 1024 * 1024;
uint64_t ClampHashBytes(uint64_t bytes);
HashSizes DivideHashBudget(uint64_t bytes);  // clamps first
// "32M", "64K" or "100": whole megabytes, kilobytes or bytes.
std::string FormatHashSize(uint64_t bytes);
// Parses "32M", "512K" or a byte count; false on bad text.
bool ParseHashSize(const std::string& text, uint64_t* bytes);

constexpr int kProbeCutoff = 0, kProbeNoCutoff = 1, kProbeNoNull = 2;

// The three tables in one memory budget, with the age and the counters of
// the transposition table.
class HashTables {
 public:
  HashTables() = default;
  HashTables(const HashTables&) = delete;
  HashTables& operator=(const HashTables&) = delete;
  ~HashTables() { Free(); }

  // Frees the old tables, divides the budget and allocates all three,
  // cleared. Returns false when memory cannot be obtained (the tables are
  // then left empty and unusable).
  bool Allocate(uint64_t bytes);
  HashSizes Sizes() const { return sizes; }

  // Transposition table: zeroes the entries when zeroEntries is set; always
  // resets the usage, probe and hit counters.
  void Clear(bool zeroEntries);
  // Advances the age 1..7 (wrapping) before a search.
  void AdvanceAge() { age = age == 7 ? 1 : age + 1; }
  int Age() const { return age; }

  void Store(Key key, MoveCode move, int depth, int ply, int score, int bound, bool mateThreat);
  // On entry *score is alpha. Returns kProbeCutoff with *score written,
  // kProbeNoCutoff, or kProbeNoNull (no cut-off and do not try the null
  // move). Always sets *hashMove and *mateThreat (0 and false on a miss).
  int Probe(Key key, int depth, int ply, int* score, int beta, MoveCode* hashMove,
            bool* mateThreat);
  // The stored move for a key, 0 if none.
  MoveCode MoveFor(Key key) const;
  // Permille of entries holding the current age.
  int Fill() const;
  // "Hash usage: ..." (when usage is set) and "Hash: %dM, used %d%%, hits %2.0f%%\n".
  std::string Statistics(bool usage) const;

  // The evaluation caches' slots for a key.
  PawnEntry& PawnSlot(Key key) { return pawnTable[uint32_t(key) & pawnMask]; }
  ShelterEntry& ShelterSlot(Key key) { return shelterTable[uint32_t(key) & shelterMask]; }

  // Direct access for tests and statistics.
  TTEntry* Bucket(Key key) const;  // the two entries of the key's bucket
  uint64_t Usage(int entryAge) const;

 private:
  void Free();
  void Uncount(const TTEntry& e);
  void Count(const TTEntry& e);

  TTEntry* table = nullptr;
  uint64_t entries = 0;
  uint64_t bucketMask = 0;
  PawnEntry* pawnTable = nullptr;
  ShelterEntry* shelterTable = nullptr;
  uint64_t pawnMask = 0;     // entries - 1
  uint64_t shelterMask = 0;  // entries - 1
  HashSizes sizes{0, 0, 0};
  int age = 1;
  int64_t usage[8] = {};
  uint64_t probes = 0;
  uint64_t hits = 0;
};

}  // namespace corvane
