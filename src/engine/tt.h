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

// Frees the old tables, divides the budget and allocates all three, clearing
// them (new phase keys for the evaluation caches). Returns false when memory
// cannot be obtained (the tables are then left empty and unusable).
bool AllocateHashTables(uint64_t bytes);
// Transposition table: zeroes the entries when zeroEntries is set; always
// resets the usage, probe and hit counters.
void ClearHash(bool zeroEntries);
// Advances the age 1..7 (wrapping) before a search.
void AdvanceHashAge();
int HashAge();

void HashStore(Key key, MoveCode move, int depth, int ply, int score, int bound, bool mateThreat);
constexpr int kProbeCutoff = 0, kProbeNoCutoff = 1, kProbeNoNull = 2;
// On entry *score is alpha. Returns kProbeCutoff with *score written,
// kProbeNoCutoff, or kProbeNoNull (no cut-off and do not try the null move).
// Always sets *hashMove and *mateThreat (0 and false on a miss).
int HashProbe(Key key, int depth, int ply, int* score, int beta, MoveCode* hashMove,
              bool* mateThreat);
// The stored move for a key, 0 if none.
MoveCode HashMoveFor(Key key);
// Permille of entries holding the current age.
int HashFill();
// "Hash usage: ..." (when usage is set) and "Hash: %dM, used %d%%, hits %2.0f%%\n".
std::string HashStatistics(bool usage);

// Evaluation caches.
extern PawnEntry* gPawnTable;
extern ShelterEntry* gShelterTable;
extern uint64_t gPawnMask;     // entries - 1
extern uint64_t gShelterMask;  // entries - 1
extern Key gPhaseKeys[4];
extern Key gEngineBlackKey;  // folded into pawn keys while the engine plays Black
HashSizes CurrentHashSizes();

// Direct access for tests and statistics.
TTEntry* HashBucket(Key key);  // the two entries of the key's bucket
uint64_t HashUsage(int age);

}  // namespace corvane
