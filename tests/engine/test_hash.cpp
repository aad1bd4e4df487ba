// The hash tables: budget division and clamping, store and probe with mate
// scores, replacement, ageing and the fill figure.
#include "board_fixture.h"

namespace corvane::test {
namespace {

// Keys that share a bucket in any table size.
constexpr Key kA = 0x1111000000000005ULL;
// kB and kC differ from kA only in their top bits and end in the same low bits, so all three fall
// into one bucket whatever the table size; the replacement test relies on this to fill both slots
// of a bucket and then contend for them.
constexpr Key kB = 0x2222000000000005ULL;
constexpr Key kC = 0x3333000000000005ULL;

TEST(Hash, BudgetDivision) {
  struct Case {
    uint64_t bytes, main, pawn, shelter;
    const char* stats;
  } cases[] = {
      {32 << 20, 1048576, 262144, 524288, "Hash: 16M, used 0%, hits  0%\n"},
      {1 << 20, 32768, 8192, 16384, "Hash: 0M, used 0%, hits  0%\n"},
      {uint64_t(1024) << 20, 33554432, 8388608, 16777216, nullptr},  // 3/4 exceeds 32 bits
  };
  for (const Case& c : cases) {
    const HashSizes sizes = DivideHashBudget(c.bytes);
    EXPECT_EQ(sizes.main, c.main) << c.bytes;
    EXPECT_EQ(sizes.pawn, c.pawn) << c.bytes;
    EXPECT_EQ(sizes.shelter, c.shelter) << c.bytes;
    EXPECT_LE(16 * sizes.main + 28 * sizes.pawn + 12 * sizes.shelter, c.bytes);
    // The text shows the main table in whole megabytes. 1048576 entries of 16 bytes print as 16M,
    // and 32768 entries (512K) print as 0M. The gigabyte case has no text and is never allocated
    // here.
    if (c.stats) {
      HashTables tables;
      ASSERT_TRUE(tables.Allocate(c.bytes));
      EXPECT_EQ(tables.Statistics(false), c.stats);
    }
  }
}

TEST(Hash, SizesFromAnySourceAreClamped) {
  const HashSizes smallest = DivideHashBudget(kMinHashBytes);
  EXPECT_GE(smallest.main, 1024u);
  EXPECT_GE(smallest.pawn, 256u);
  EXPECT_GE(smallest.shelter, 256u);
  // Each request tested below kMinHashBytes, zero included, must give exactly the minimum sizes
  // rather than tables sized from the request.
  for (uint64_t bytes : {uint64_t(0), uint64_t(1), uint64_t(100), uint64_t(16383)}) {
    const HashSizes s = DivideHashBudget(bytes);
    EXPECT_EQ(s.main, smallest.main) << bytes;
    EXPECT_EQ(s.pawn, smallest.pawn) << bytes;
    EXPECT_EQ(s.shelter, smallest.shelter) << bytes;
  }
  const HashSizes largest = DivideHashBudget(kMaxHashBytes);
  // The all-ones request is cut to the same main size as kMaxHashBytes, not sized from its own
  // value.
  EXPECT_EQ(DivideHashBudget(~uint64_t(0)).main, largest.main);
  EXPECT_LE(largest.main / 2, uint64_t(1) << 32);  // buckets indexed by the key's low word
  // A table allocated from a zero request works.
  HashTables t;
  ASSERT_TRUE(t.Allocate(0));
  EXPECT_EQ(t.Sizes().main, smallest.main);
  // The arguments are key, move, depth 24, ply 0, score 15, an exact bound and no threat. Probing
  // at the same depth and ply with a window of -100 to 100 must cut off and write back 15.
  t.Store(kA, MakeMove(E2, E4, WP), 24, 0, 15, kBoundExact, false);
  int score = -100;
  MoveCode move;
  bool threat;
  EXPECT_EQ(t.Probe(kA, 24, 0, &score, 100, &move, &threat), kProbeCutoff);
  EXPECT_EQ(score, 15);
}

// The largest unit not above the value is chosen and the count is truncated. 1048575 is just under
// 1M, so it prints as 1048575/1024 = 1023K, and 1000 is under 1K, so it prints as plain bytes.
TEST(Hash, SizeTexts) {
  EXPECT_EQ(FormatHashSize(33554432), "32M");
  EXPECT_EQ(FormatHashSize(1048575), "1023K");
  EXPECT_EQ(FormatHashSize(65536), "64K");
  EXPECT_EQ(FormatHashSize(1000), "1000");
  struct Case {
    const char* text;
    bool ok;
    uint64_t bytes;
  } cases[] = {{"32M", true, 32 << 20},
               {"512k", true, 512 << 10},
               {"1000", true, 1000},
               {"", false, 0},
               {"M", false, 0},
               {"12X", false, 0},
               {"1MB", false, 0},
               {"-5", false, 0},
               {"99999999999999999999", false, 0},
               {"20000000000000M", false, 0}};
  for (const Case& c : cases) {
    uint64_t bytes = 0;
    EXPECT_EQ(ParseHashSize(c.text, &bytes), c.ok) << c.text;
    // The output value is checked only when the parse succeeds.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

// A mate stored at ply 5 and probed at ply 3 comes back two plies nearer to mate (kMateScore-9
// becomes kMateScore-7). The entry keeps the distance from its own position, and this holds for
// both signs.
TEST(Hash, MateScoresAreStoredRelativeToThePosition) {
  auto tables = NewHashTables();
  HashTables& t = *tables;
  struct Case {
    int stored, storePly, probePly, expected;
  } cases[] = {
      {kMateScore - 9, 5, 3, kMateScore - 7},        // mate in 9 from the root at ply 5 ...
      {-(kMateScore - 9), 5, 3, -(kMateScore - 7)},  // ... and being mated
      {kMateScore - 9, 5, 5, kMateScore - 9},
      {250, 5, 3, 250},  // ordinary scores are not adjusted
  };
  for (const Case& c : cases) {
    t.Store(kA, 0, 36, c.storePly, c.stored, kBoundExact, false);
    int score = -32767;
    MoveCode move;
    bool threat;
    EXPECT_EQ(t.Probe(kA, 36, c.probePly, &score, 32767, &move, &threat), kProbeCutoff);
    EXPECT_EQ(score, c.expected) << c.stored;
  }
}

// Each case stores move m at depth 36 with the threat flag set, then probes with alpha -100 and
// beta 100. Cutoffs return the stored value. A bound inside the window leaves the score at alpha.
// The move and threat come back whatever the result.
TEST(Hash, ProbeByBound) {
  auto tables = NewHashTables();
  HashTables& t = *tables;
  const MoveCode m = MakeMove(G1, F3, WN);
  struct Case {
    int bound, value, alpha, beta, depth, result, score;
  } cases[] = {
      {kBoundExact, 40, -100, 100, 36, kProbeCutoff, 40},
      {kBoundLower, 150, -100, 100, 36, kProbeCutoff, 150},     // fails high
      {kBoundLower, 50, -100, 100, 36, kProbeNoCutoff, -100},   // not enough
      {kBoundUpper, -150, -100, 100, 36, kProbeCutoff, -150},   // fails low
      {kBoundUpper, 50, -100, 100, 36, kProbeNoNull, -100},     // a null move would fail
      {kBoundExact, 40, -100, 100, 48, kProbeNoNull, -100},     // too shallow, but a hint
      {kBoundExact, 40, -100, 100, 100, kProbeNoCutoff, -100},  // far too shallow
      {kBoundLower, 150, -100, 100, 48, kProbeNoCutoff, -100},
  };
  for (const Case& c : cases) {
    t.Store(kA, m, 36, 0, c.value, c.bound, true);
    int score = c.alpha;
    MoveCode move = 0;
    bool threat = false;
    EXPECT_EQ(t.Probe(kA, c.depth, 0, &score, c.beta, &move, &threat), c.result)
        << c.bound << " " << c.value << " at " << c.depth;
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(move, m);
    EXPECT_TRUE(threat);
  }
  // A key that was never stored gives no cutoff and resets the move to 0 and the threat to false,
  // even though they started at 1 and true.
  int score = 0;
  MoveCode move = 1;
  bool threat = true;
  EXPECT_EQ(t.Probe(kB, 12, 0, &score, 100, &move, &threat), kProbeNoCutoff);
  EXPECT_EQ(move, 0u);
  EXPECT_FALSE(threat);
}

// The kA entry at depth 120 holds slot 0. The shallower kB goes to slot 1, and kC then replaces
// slot 1, so kB's move is lost.
TEST(Hash, ReplacementKeepsTheDeeperEntryFirst) {
  auto tables = NewHashTables();
  HashTables& t = *tables;
  const MoveCode ma = MakeMove(E2, E4, WP), mb = MakeMove(D2, D4, WP), mc = MakeMove(C2, C4, WP);
  t.Store(kA, ma, 120, 0, 10, kBoundExact, false);
  t.Store(kB, mb, 24, 0, 20, kBoundExact, false);  // shallower: second slot
  TTEntry* bucket = t.Bucket(kA);
  EXPECT_EQ(bucket[0].key, kA);
  EXPECT_EQ(bucket[1].key, kB);
  t.Store(kC, mc, 12, 0, 30, kBoundExact, false);  // replaces the second slot only
  EXPECT_EQ(bucket[0].key, kA);
  EXPECT_EQ(bucket[1].key, kC);
  EXPECT_EQ(t.MoveFor(kB), 0u);
  // The same position always goes back to its own slot.
  t.Store(kA, 0, 12, 0, 11, kBoundLower, false);
  EXPECT_EQ(bucket[0].key, kA);
  EXPECT_EQ(t.MoveFor(kA), ma);  // a store without a move keeps the move
  // After a new search starts, the old deep entry gives way and moves down.
  t.AdvanceAge();
  t.Store(kB, mb, 12, 0, 20, kBoundExact, false);
  EXPECT_EQ(bucket[0].key, kB);
  EXPECT_EQ(bucket[1].key, kA);
  EXPECT_EQ(t.MoveFor(kA), ma);
}

TEST(Hash, FillCountsTheCurrentAgeAndClearingRestartsIt) {
  auto tables = NewHashTables();
  HashTables& t = *tables;
  const uint64_t entries = t.Sizes().main;
  for (Key k = 1; k <= entries / 4; ++k)
    t.Store(k * 0x9E3779B97F4A7C15ULL, 0, 12, 0, 0, kBoundUpper, false);
  // Count the entries of the current age by scanning every bucket.
  auto scan = [&](int age) {
    uint64_t n = 0;
    for (uint64_t b = 0; b < entries / 2; ++b) {
      const TTEntry* e = t.Bucket(Key(b));
      n += (e[0].flags >> 13) == age;
      n += (e[1].flags >> 13) == age;
    }
    return n;
  };
  const int age = t.Age();
  EXPECT_EQ(t.Usage(age), scan(age));
  // Fill is in thousandths of the main entries, computed as scan(age) × 1000 / entries.
  EXPECT_EQ(t.Fill(), int(scan(age) * 1000 / entries));
  EXPECT_GT(t.Fill(), 150);
  t.AdvanceAge();
  for (Key k = 1; k <= entries / 8; ++k)
    t.Store(k * 0xD1B54A32D192ED03ULL, 0, 12, 0, 0, kBoundUpper, false);
  // New stores overwrite some entries of the old age, and Usage must follow both counts exactly.
  EXPECT_EQ(t.Usage(age), scan(age));
  EXPECT_EQ(t.Usage(t.Age()), scan(t.Age()));
  // Clearing without zeroing keeps the entries but restarts the figure.
  t.Clear(false);
  EXPECT_EQ(t.Fill(), 0);
  int score = 0;
  MoveCode move;
  bool threat;
  // This key is k = 1 of the second loop, an upper bound of 0. With alpha 0 it cuts off, which
  // shows the entry survived Clear(false), and the hit rate then reads 100%.
  EXPECT_EQ(t.Probe(0xD1B54A32D192ED03ULL, 12, 0, &score, 100, &move, &threat), kProbeCutoff);
  EXPECT_EQ(t.Statistics(false), "Hash: 0M, used 0%, hits 100%\n");
  t.Clear(true);
  EXPECT_EQ(t.Probe(0xD1B54A32D192ED03ULL, 12, 0, &score, 100, &move, &threat), kProbeNoCutoff);
}

TEST(Hash, AgeWrapsFromSevenToOne) {
  HashTables t;
  std::vector<int> ages;
  for (int i = 0; i < 8; ++i) {
    t.AdvanceAge();
    ages.push_back(t.Age());
  }
  // The check starts at the second value because the first depends on the age a new table starts
  // with. After 7 the age goes to 1, never to 0.
  for (size_t i = 1; i < ages.size(); ++i) {
    EXPECT_GE(ages[i], 1);
    EXPECT_LE(ages[i], 7);
    EXPECT_EQ(ages[i], ages[i - 1] == 7 ? 1 : ages[i - 1] + 1);
  }
}

TEST(Hash, UsageStatistics) {
  auto tables = NewHashTables();
  HashTables& t = *tables;
  t.Store(kA, 0, 120, 0, 0, kBoundExact, false);
  t.Store(kB, 0, 12, 0, 0, kBoundExact, false);
  // used1 and used2 are the shares of buckets whose first or second slot is filled. kA and kB fill
  // one of each, so each share is 100/buckets percent, and only that prefix is compared.
  const double buckets = double(t.Sizes().main / 2);
  char expected[128];
  std::snprintf(expected, sizeof expected, "Hash usage: used1 %2.2f%%, used2 %2.2f%%\n",
                100.0 / buckets, 100.0 / buckets);
  EXPECT_EQ(t.Statistics(true).substr(0, std::string(expected).size()), expected);
}

}  // namespace
}  // namespace corvane::test
