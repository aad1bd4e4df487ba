// The opening book: its byte layout, building from PGN (counts, cut depth,
// merged temporary files, failures that keep the old book), the weighted
// book move, learning from results, and books refused or disabled instead
// of misread.
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "board_fixture.h"
#include "book.h"
#include "corvane_session.h"
#include "game.h"
#include "log_capture.h"
#include "notation.h"
#include "output.h"
#include "support.h"

namespace corvane::test {
namespace {

using tav::test::CorvanePath;
using tav::test::CorvaneSession;
using tav::test::ReadFile;
using tav::test::RunProgram;
using tav::test::RunResult;
using tav::test::TempDir;
using tav::test::WriteFile;

// Two lower-case hex digits per byte, so a byte layout can be compared as one string.
std::string Hex(const uint8_t* bytes, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02x", bytes[i]);
    s += b;
  }
  return s;
}

std::string Repeat(int n, const std::string& text) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text;
  return s;
}

struct BookFile {
  BookHeader header;
  std::vector<BookEntry> entries;
};

// The header is followed by as many whole entries as fit, and a trailing partial entry is ignored.
// A file shorter than a header fails the test and gives an empty book.
BookFile ReadBook(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  BookFile book;
  EXPECT_GE(bytes.size(), size_t(kBookHeaderSize));
  if (bytes.size() < size_t(kBookHeaderSize)) return book;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  book.header = DecodeBookHeader(b);
  for (size_t at = kBookHeaderSize; at + kBookEntrySize <= bytes.size(); at += kBookEntrySize)
    book.entries.push_back(DecodeBookEntry(b + at));
  return book;
}

// The header is written as given, whether or not its count matches the entries, so the tests can
// build damaged books on purpose.
void WriteBook(const std::filesystem::path& path, const BookHeader& h,
               const std::vector<BookEntry>& entries) {
  std::string bytes(kBookHeaderSize + entries.size() * kBookEntrySize, '\0');
  auto* b = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeBookHeader(h, b);
  for (size_t i = 0; i < entries.size(); ++i)
    EncodeBookEntry(entries[i], b + kBookHeaderSize + i * kBookEntrySize);
  WriteFile(path, bytes);
}

// The position keys after each move of a line of SAN moves from the start.
std::vector<Key> KeysAfter(const std::string& line) {
  // One key per ply, in the order of the moves. Each SAN move is parsed against the position
  // reached so far.
  auto p = FromFen(kInitialFen);
  std::vector<Key> keys;
  std::istringstream in(line);
  std::string san;
  while (in >> san) {
    const MoveCode m = ParseLegalMove(*p, san);
    EXPECT_NE(m, 0u) << san;
    MakeMove(*p, m);
    keys.push_back(PositionKey(*p));
  }
  return keys;
}

// The line must hold at least one move.
Key KeyAfter(const std::string& line) {
  return KeysAfter(line).back();
}

// A linear search; it gives nullptr when no entry has the key.
const BookEntry* Find(const BookFile& book, Key key) {
  for (const BookEntry& e : book.entries)
    if (e.key == key) return &e;
  return nullptr;
}

// A minimal PGN game whose result appears both in the Result tag and as the closing token of the
// move text.
std::string Game(const char* result, const std::string& moves) {
  return std::string("[Event \"t\"]\n[Result \"") + result + "\"]\n\n" + moves + " " + result +
         "\n\n";
}

RunResult Build(const std::filesystem::path& pgn, const std::filesystem::path& book,
                int depth = 60) {
  // Runs the engine binary with the PGN, the book path and the cut depth on its command line; the
  // default depth is 60. The tests check the exit status and the output it returns.
  return RunProgram({CorvanePath().string(), "-c", "/dev/null", "-I", pgn.string(), "-B",
                     book.string(), "-D", std::to_string(depth)});
}

TEST(CorvaneBook, HeaderAndEntriesAsBytes) {
  struct HeaderCase {
    BookHeader header;
    std::string hex;
    std::string version, date;  // as read back
  };
  // The header is 68 bytes. "0.3" plus 29 NULs fills a 32-byte version field, and "1999" plus 24
  // NULs fills a 28-byte date field. Then come the entry count and the depth, four little-endian
  // bytes each, so 60 is "3c000000" and 0x01020304 is "04030201". A 24-character date plus four
  // NULs also fills 28 bytes.
  const std::string zeros29(58, '0'), zeros24(48, '0');
  const HeaderCase headers[] = {
      {{"0.3", "1999", 2, 60},
       "302e33" + zeros29 + "31393939" + zeros24 + "02000000" + "3c000000",
       "0.3",
       "1999"},
      {{"0.3", "Sun Dec 13 04:52:10 2026", 0x01020304, 500},
       "302e33" + zeros29 + "53756e20446563203133203034" + "3a35323a31302032303236" + "00000000" +
           "04030201" + "f4010000",
       "0.3",
       "Sun Dec 13 04:52:10 2026"},
      // Texts longer than their fields keep room for the NUL.
      {{std::string(40, 'v'), std::string(30, 'd'), 0, 0},
       Repeat(31, "76") + "00" + Repeat(27, "64") + "00" + std::string(16, '0'),
       std::string(31, 'v'),
       std::string(27, 'd')},
  };
  for (const HeaderCase& c : headers) {
    uint8_t bytes[kBookHeaderSize];
    EncodeBookHeader(c.header, bytes);
    EXPECT_EQ(Hex(bytes, sizeof bytes), c.hex);
    const BookHeader back = DecodeBookHeader(bytes);
    EXPECT_EQ(back.version, c.version);
    EXPECT_EQ(back.date, c.date);
    EXPECT_EQ(back.entries, c.header.entries);
    EXPECT_EQ(back.depth, c.header.depth);
  }
  struct EntryCase {
    BookEntry entry;
    std::string hex;
  };
  // An entry is 32 bytes: an 8-byte little-endian key, then played, white wins, black wins, draws,
  // learn and flags as four little-endian bytes each. For example, 50000 is 0xc350, written
  // "50c30000", and 200000 is 0x030d40, written "400d0300".
  const EntryCase entries[] = {
      {{0x8877665544332211ULL, 1, 2, 3, 4, 50000, 0},
       "11223344556677880100000002000000030000000400000050c3000000000000"},
      {{0xffffffffffffffffULL, 0xfffffffe, 0, 0, 0xffffffff, 200000, 0x81},
       "fffffffffffffffffeffffff0000000000000000ffffffff400d030081000000"},
  };
  for (const EntryCase& c : entries) {
    uint8_t bytes[kBookEntrySize];
    EncodeBookEntry(c.entry, bytes);
    EXPECT_EQ(Hex(bytes, sizeof bytes), c.hex);
    const BookEntry back = DecodeBookEntry(bytes);
    EXPECT_EQ(back.key, c.entry.key);
    EXPECT_EQ(back.played, c.entry.played);
    EXPECT_EQ(back.whiteWins, c.entry.whiteWins);
    EXPECT_EQ(back.blackWins, c.entry.blackWins);
    EXPECT_EQ(back.draws, c.entry.draws);
    EXPECT_EQ(back.learn, c.entry.learn);
    EXPECT_EQ(back.flags, c.entry.flags);
  }
}

TEST(CorvaneBook, BuildCountsThePositionsOfTheGamesWithAResult) {
  TempDir dir;
  WriteFile(dir / "games.pgn",
            Game("1-0",
                 "1. e4 e5 2. Nf3 {a comment (with a bracket} Nc6 (2... d6 {nested} 3. d4) "
                 "3. Bb5 $1 a6") +
                Game("0-1", "1. e4 c5 2. Nf3 d6") + Game("1/2-1/2", "1.e4 e5 2.Nf3 Nf6") +
                Game("*", "1. d4 d5") +
                // From a set-up position: not used, whatever its tags say.
                "[Event \"fen\"]\n[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"]\n[Result \"1-0\"]\n\n"
                "1. Kb2 Kd2 1-0\n\n"
                // No result tag: not used.
                "[Event \"none\"]\n\n1. c4 e5 *\n");
  RunResult r = Build(dir / "games.pgn", dir / "book.bok", 3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Creating book " + (dir / "book.bok").string() + " 3\n"), std::string::npos);
  EXPECT_NE(r.out.find("SN\n"), std::string::npos);
  const BookFile book = ReadBook(dir / "book.bok");
  EXPECT_EQ(book.header.version, "0.3");
  EXPECT_EQ(book.header.date, "1999");  // one pool, never merged
  EXPECT_EQ(book.header.depth, 3u);
  EXPECT_EQ(book.header.entries, book.entries.size());
  // Strictly ascending keys: sorted and with no key twice.
  for (size_t i = 1; i < book.entries.size(); ++i)
    EXPECT_LT(book.entries[i - 1].key, book.entries[i].key);

  struct Expected {
    const char* line;
    uint32_t played, white, black, draws;
  };
  const Expected expected[] = {
      {"e4", 3, 1, 1, 1},    {"e4 e5", 2, 1, 0, 1},     {"e4 e5 Nf3", 2, 1, 0, 1},
      {"e4 c5", 1, 0, 1, 0}, {"e4 c5 Nf3", 1, 0, 1, 0},
  };
  for (const Expected& x : expected) {
    const BookEntry* e = Find(book, KeyAfter(x.line));
    ASSERT_NE(e, nullptr) << x.line;
    EXPECT_EQ(e->played, x.played) << x.line;
    EXPECT_EQ(e->whiteWins, x.white) << x.line;
    EXPECT_EQ(e->blackWins, x.black) << x.line;
    EXPECT_EQ(e->draws, x.draws) << x.line;
    EXPECT_EQ(e->learn, kNeutralLearn);
    EXPECT_EQ(e->flags, 0u);
  }
  EXPECT_EQ(book.entries.size(), 5u);  // nothing past the cut, nothing of ignored games
  EXPECT_EQ(Find(book, KeyAfter("e4 e5 Nf3 Nc6")), nullptr);
  EXPECT_EQ(Find(book, KeyAfter("d4")), nullptr);
  EXPECT_EQ(Find(book, KeyAfter("c4")), nullptr);
}

// Random legal games, with the counts the book must hold for them.
std::string RandomGames(int games, int plies, unsigned seed, std::map<Key, BookEntry>* counts) {
  std::mt19937 rng(seed);
  auto p = FromFen(kInitialFen);
  std::string pgn;
  const char* const results[] = {"1-0", "0-1", "1/2-1/2"};
  for (int g = 0; g < games; ++g) {
    SetInitialPosition(*p);
    const int result = int(rng() % 3);
    std::string moves;
    std::vector<Key> keys;
    for (int ply = 0; ply < plies; ++ply) {
      MoveCode list[kMaxMoves];
      const int n = GenerateLegal(*p, list);
      if (n == 0) break;
      const MoveCode m = list[rng() % n];
      // Move numbers go only before White's plies: ply 0 gets "1. ", ply 2 gets "2. ".
      if (ply % 2 == 0) moves += std::to_string(ply / 2 + 1) + ". ";
      moves += MoveToSan(*p, m) + " ";
      MakeMove(*p, m);
      keys.push_back(PositionKey(*p));
    }
    for (Key k : keys) {
      BookEntry& e = (*counts)[k];
      e.key = k;
      ++e.played;
      ++(result == 0 ? e.whiteWins : result == 1 ? e.blackWins : e.draws);
    }
    pgn += Game(results[result], moves);
  }
  return pgn;
}

TEST(CorvaneBook, ALargeBuildMergesItsTemporaryFilesIntoTheSameCounts) {
  TempDir dir;
  std::map<Key, BookEntry> counts;
  WriteFile(dir / "games.pgn", RandomGames(2600, 50, 7, &counts));
  ASSERT_GT(counts.size(), 100000u);  // more than one pool
  RunResult r = Build(dir / "games.pgn", dir / "big.bok");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The build reports progress after 1000 games; the number of positions is not checked.
  EXPECT_NE(r.out.find("Games 1000, positions "), std::string::npos);
  EXPECT_NE(r.out.find("Merging book.tmp.0 book.tmp.1\n"), std::string::npos) << r.out;
  const BookFile book = ReadBook(dir / "big.bok");
  EXPECT_NE(book.header.date, "1999");  // the merge's date
  ASSERT_EQ(book.entries.size(), counts.size());
  // std::map iterates in ascending key order, the order the book stores, so both can be walked
  // together and compared entry by entry.
  auto expected = counts.begin();
  for (const BookEntry& e : book.entries) {
    ASSERT_EQ(e.key, expected->first);
    EXPECT_EQ(e.played, expected->second.played);
    EXPECT_EQ(e.whiteWins, expected->second.whiteWins);
    EXPECT_EQ(e.blackWins, expected->second.blackWins);
    EXPECT_EQ(e.draws, expected->second.draws);
    ++expected;
  }
  // No temporary pool file may be left behind after a merge.
  for (const auto& f : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(f.path().filename().string().find("book.tmp"), std::string::npos) << f.path();
}

TEST(CorvaneBook, FailedBuildsKeepTheOldBookWhole) {
  TempDir dir;
  WriteFile(dir / "good.pgn", Game("1-0", "1. e4 e5"));
  ASSERT_EQ(Build(dir / "good.pgn", dir / "book.bok").status, 0);
  const std::string old = ReadFile(dir / "book.bok");
  struct Case {
    std::string pgn;
    const char* message;
  };
  // The first case fails in its second game, after a valid game was already read. Even so, the old
  // book must come through byte for byte.
  const Case cases[] = {
      {Game("1-0", "1. d4 d5") + Game("1-0", "1. e4 e5 2. Ke3"), "Invalid move: Ke3\n"},
      {"[Result \"2-0\"]\n\n1. d4 d5 2-0\n", "Parse error: \"2-0\"]\n"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "bad.pgn", c.pgn);
    RunResult r = Build(dir / "bad.pgn", dir / "book.bok");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "book.bok"), old);
    for (const auto& f : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(f.path().filename().string().find("book.tmp"), std::string::npos) << f.path();
  }
  WriteFile(dir / "next.pgn", Game("0-1", "1. d4 d5"));
  ASSERT_EQ(Build(dir / "next.pgn", dir / "book.bok").status, 0);
  const BookFile book = ReadBook(dir / "book.bok");
  EXPECT_NE(Find(book, KeyAfter("d4 d5")), nullptr);
  // A successful build replaces the book whole rather than adding to it, so 1. e4 from the old
  // book is gone.
  EXPECT_EQ(Find(book, KeyAfter("e4")), nullptr);
}

TEST(CorvaneBook, LongWordsAndUnclosedCommentsAreReadSafely) {
  TempDir dir;
  // This file holds a 100000-digit NAG, a 50000-character tag value, long nested side lines and a
  // comment still open at the end of the file. The book must keep exactly the main-line positions
  // e4, e4 e5, d4 and d4 d5, with the second game counted as a Black win from its tag.
  WriteFile(dir / "odd.pgn",
            Game("1-0", "1. e4 $" + std::string(100000, '9') + " e5") + "[Event \"x\"]\n[Site \"" +
                std::string(50000, 's') + "\"]\n" + "[Result \"0-1\"]\n\n1. d4 (1. c4 (1. b3 " +
                std::string(60000, 'q') + ") e5) d5 {never closed " + std::string(70000, 'c'));
  RunResult r = Build(dir / "odd.pgn", dir / "book.bok");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  const BookFile book = ReadBook(dir / "book.bok");
  EXPECT_EQ(book.entries.size(), 4u);
  ASSERT_NE(Find(book, KeyAfter("e4 e5")), nullptr);
  EXPECT_EQ(Find(book, KeyAfter("d4 d5"))->blackWins, 1u);
}

// A book built from games, opened for the tests.
struct OpenBook {
  TempDir dir;
  LogCapture log;
  Book book;
  // The build and the open are checked with EXPECT, so the test body still runs and reports its
  // own failures if either fails.
  explicit OpenBook(const std::string& pgn) {
    WriteFile(dir / "games.pgn", pgn);
    EXPECT_EQ(Build(dir / "games.pgn", dir / "book.bok").status, 0);
    EXPECT_TRUE(book.Open((dir / "book.bok").c_str(), log.out));
  }
};

TEST(CorvaneBook, BookMovesFollowTheirWeights) {
  // From the start: e4 six wins (weight 12, less the learn factor's
  // rounding: 11), d4 three wins (5), c4 a single draw (0), Nf3 two losses
  // (0).
  OpenBook b(Repeat(6, Game("1-0", "1. e4 e5")) + Repeat(3, Game("1-0", "1. d4 d5")) +
             Game("1/2-1/2", "1. c4 c5") + Repeat(2, Game("0-1", "1. Nf3 Nf6")));
  auto p = FromFen(kInitialFen);
  std::map<std::string, int> chosen;
  constexpr int kDraws = 3200;
  for (int seed = 1; seed <= kDraws; ++seed) {
    // Each seed gives one fixed choice, so running through seeds samples the weighted draw. With
    // weights 11 and 5 out of 16, 3200 draws should give about 2200 e4 and 1000 d4, within 128.
    b.book.seed = uint64_t(seed);
    const MoveCode m = b.book.Move(*p, b.log.out);
    ASSERT_NE(m, 0u);
    ++chosen[MoveToSan(*p, m)];
  }
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_NEAR(chosen["e4"], kDraws * 11 / 16, kDraws / 25);
  EXPECT_NEAR(chosen["d4"], kDraws * 5 / 16, kDraws / 25);
  const std::string log = b.log.Text();
  EXPECT_NE(log.find("  Move    Played   Prop[%]  Score[%]    Learn     +        -        =\n"),
            std::string::npos);
  const std::string gap(11, ' ');
  // The probability column is the weight share: 5/16 = 31.25% for d4 and 11/16 = 68.75% for e4.
  EXPECT_NE(log.find("  d4" + gap + "3    31.25%   100.00%     1.00  100.00%    0.00%    0.00\n"),
            std::string::npos)
      << log.substr(0, 600);
  // The chosen move is marked with "*".
  EXPECT_NE(log.find("* e4" + gap + "6    68.75%"), std::string::npos);
  EXPECT_EQ(log.find(" c4 "), std::string::npos);  // weight 0: not in the table
  EXPECT_NE(log.find("Book: cache "), std::string::npos);

  // After 1. c4 only c5 is in the book, with weight 0: no book move.
  MakeMove(*p, ParseLegalMove(*p, "c4"));
  EXPECT_EQ(b.book.Move(*p, b.log.out), 0u);
}

TEST(CorvaneBook, AMoveIntoARepeatedPositionHasNoWeight) {
  // After Nf3 Nf6 Ng1 Ng8 the start position stands again. Playing Nf3 now would bring back the
  // position after 1. Nf3, which already occurred in this game, so only e4 remains.
  OpenBook b(Game("1-0", "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3") + Game("1-0", "1. e4"));
  auto p = FromFen(kInitialFen);
  std::set<std::string> fresh, repeated;
  for (int seed = 1; seed <= 200; ++seed) {
    b.book.seed = uint64_t(seed);
    fresh.insert(MoveToSan(*p, b.book.Move(*p, b.log.out)));
  }
  for (const char* san : {"Nf3", "Nf6", "Ng1", "Ng8"}) MakeMove(*p, ParseLegalMove(*p, san));
  for (int seed = 1; seed <= 200; ++seed) {
    b.book.seed = uint64_t(seed);
    repeated.insert(MoveToSan(*p, b.book.Move(*p, b.log.out)));
  }
  EXPECT_EQ(fresh, (std::set<std::string>{"Nf3", "e4"}));
  EXPECT_EQ(repeated, (std::set<std::string>{"e4"}));
}

// A game record of SAN moves from the start, played on p.
GameRecord Played(Position& p, const std::string& line, int result) {
  // The record is played out with PlayGameMove and stops at the first move that does not parse,
  // failing the test. The result is set afterwards, and p is left at the final position.
  GameRecord g;
  NewGame(p, g);
  std::istringstream in(line);
  std::string san;
  while (in >> san) {
    MoveCode m = ParseLegalMove(p, san);
    if (!m) {
      ADD_FAILURE() << "not a legal move: " << san;
      break;
    }
    PlayGameMove(p, g, m);
  }
  g.result = result;
  return g;
}

TEST(CorvaneBook, LearningChangesExactlyTheEnginesBookMoves) {
  const std::string games =
      Repeat(2, Game("1-0", "1. e4 e5 2. Nf3 Nc6 3. Bb5")) + Game("1-0", "1. d4 d5");
  struct Case {
    const char* line;
    int engineSide;
    int result;
    std::vector<const char*> changed;  // lines of the entries that learn
    uint32_t flags, learn;
    const char* log;
  };
  // With the learn value 50000 shown as 1.00, a win raises it to 55000 (1.10) and a loss lowers it
  // to 45000 (0.90). Only the engine's own plies change. As White these are e4, Nf3 and Bb5, the
  // positions after plies 1, 3 and 5; as Black they are e5 and Nc6.
  const Case cases[] = {
      {"e4 e5 Nf3 Nc6 Bb5",
       kWhite,
       kResultWhiteWon,
       {"e4", "e4 e5 Nf3", "e4 e5 Nf3 Nc6 Bb5"},
       kBookFlagGood,
       55000,
       "Learning: e4! (1.00==>1.10) e5 Nf3! (1.00==>1.10) Nc6 Bb5! (1.00==>1.10)\n"},
      {"e4 e5 Nf3 Nc6 Bb5",
       kWhite,
       kResultBlackWon,
       {"e4", "e4 e5 Nf3", "e4 e5 Nf3 Nc6 Bb5"},
       kBookFlagBad,
       45000,
       "Learning: e4? (1.00==>0.90) e5 Nf3? (1.00==>0.90) Nc6 Bb5? (1.00==>0.90)\n"},
      {"e4 e5 Nf3 Nc6",
       kBlack,
       kResultBlackWon,
       {"e4 e5", "e4 e5 Nf3 Nc6"},
       kBookFlagGood,
       55000,
       "Learning: e4 e5! (1.00==>1.10) Nf3 Nc6! (1.00==>1.10)\n"},
      // Three engine moves out of the book: later book moves are not
      // looked up (1. e4 again after the knights went back).
      {"Nc3 Nc6 Nb1 Nb8 Nc3 Nc6 Nb1 Nb8 e4",
       kWhite,
       kResultWhiteWon,
       {},
       0,
       0,
       "Learning: Nc6 Nb8\n"},
      // Two misses: the third engine move is learnt.
      {"Nc3 Nc6 Nb1 Nb8 e4",
       kWhite,
       kResultWhiteWon,
       {"e4"},
       kBookFlagGood,
       55000,
       "Learning: Nc6 Nb8 e4! (1.00==>1.10)\n"},
  };
  for (const Case& c : cases) {
    OpenBook b(games);
    const BookFile before = ReadBook(b.dir / "book.bok");
    auto p = FromFen(kInitialFen);
    GameRecord g = Played(*p, c.line, c.result);
    const Key finalKey = PositionKey(*p);
    b.book.Learn(*p, g, c.engineSide, b.log.out);
    EXPECT_EQ(PositionKey(*p), finalKey);  // the board is as it was
    const BookFile after = ReadBook(b.dir / "book.bok");
    // Learning only rewrites entries in place: the count, the keys and the played counts stay the
    // same.
    ASSERT_EQ(after.entries.size(), before.entries.size());
    std::set<Key> changed;
    for (const char* line : c.changed) changed.insert(KeyAfter(line));
    for (size_t i = 0; i < after.entries.size(); ++i) {
      const BookEntry& x = before.entries[i];
      const BookEntry& y = after.entries[i];
      EXPECT_EQ(y.key, x.key);
      EXPECT_EQ(y.played, x.played);
      if (changed.count(x.key)) {
        EXPECT_EQ(y.flags, c.flags) << c.line;
        EXPECT_EQ(y.learn, c.learn) << c.line;
      } else {
        EXPECT_EQ(y.flags, x.flags) << c.line;
        EXPECT_EQ(y.learn, x.learn) << c.line;
      }
    }
    EXPECT_NE(b.log.Text().find(c.log), std::string::npos) << b.log.Text();
  }
}

TEST(CorvaneBook, LearningStaysWithinItsLimitsAndIgnoresWhatItShould) {
  OpenBook b(Game("1-0", "1. e4 e5"));
  auto p = FromFen(kInitialFen);
  const Key e4 = KeyAfter("e4");
  // Twenty wins are enough to reach the cap, and the last of them logs the value unchanged at
  // 4.00. Forty losses then bring it down to the minimum and mark it bad.
  for (int i = 0; i < 20; ++i) {
    GameRecord g = Played(*p, "e4 e5", kResultWhiteWon);
    b.book.Learn(*p, g, kWhite, b.log.out);
  }
  EXPECT_EQ(Find(ReadBook(b.dir / "book.bok"), e4)->learn, kMaxLearn);
  EXPECT_NE(b.log.Text().find("e4! (4.00==>4.00)"), std::string::npos);
  for (int i = 0; i < 40; ++i) {
    GameRecord g = Played(*p, "e4 e5", kResultBlackWon);
    b.book.Learn(*p, g, kWhite, b.log.out);
  }
  EXPECT_EQ(Find(ReadBook(b.dir / "book.bok"), e4)->learn, kMinLearn);
  EXPECT_EQ(Find(ReadBook(b.dir / "book.bok"), e4)->flags, kBookFlagBad);

  // Results that teach nothing leave the file as it is.
  struct Case {
    int result, engineRating, opponentRating;
    const char* log;
  };
  // The engine plays White. A win by an engine rated 200 above its opponent, or a loss by one
  // rated 200 below, is skipped.
  const Case cases[] = {
      {kResultDraw, 0, 0, "Ignoring draw\n"},
      {kResultUnknown, 0, 0, "Ignoring result\n"},
      {kResultWhiteWon, 2600, 2400, "Ignore learning weak opponent\n"},
      {kResultBlackWon, 2400, 2600, "Ignore learning strong opponent\n"},
  };
  for (const Case& c : cases) {
    const std::string bytes = ReadFile(b.dir / "book.bok");
    GameRecord g = Played(*p, "e4 e5", c.result);
    g.engineRating = c.engineRating;
    g.opponentRating = c.opponentRating;
    b.book.Learn(*p, g, kWhite, b.log.out);
    // The whole file is compared byte for byte, so neither the learn values nor the flags may
    // change.
    EXPECT_EQ(ReadFile(b.dir / "book.bok"), bytes);
    EXPECT_NE(b.log.Text().find(std::string("Learning from result\n") + c.log), std::string::npos)
        << c.log;
  }
}

TEST(CorvaneBook, DamagedBooksAreRefusedAtOpen) {
  TempDir dir;
  std::vector<BookEntry> sorted;
  // The last key has its top bit set. The sound case only passes if keys are compared as unsigned,
  // where this key sorts last.
  for (uint64_t k : {10ULL, 20ULL, 30ULL, 0x8000000000000000ULL}) {
    BookEntry e;
    e.key = k;
    e.played = 1;
    sorted.push_back(e);
  }
  struct Case {
    const char* what;
    BookHeader header;
    std::vector<BookEntry> entries;
    size_t cut;  // bytes taken off the end
    const char* message;
  };
  const BookHeader good = {"0.3", "1999", 4, 60};
  const BookHeader more = {"0.3", "1999", 5, 60};
  const BookHeader fewer = {"0.3", "1999", 3, 60};
  const BookHeader version = {"0.2", "1999", 4, 60};
  std::vector<BookEntry> unsorted = sorted;
  std::swap(unsorted[1], unsorted[2]);
  std::vector<BookEntry> twice = sorted;
  twice[2].key = twice[1].key;
  // "cut entry" takes 5 bytes off the last 32-byte entry. "short header" leaves 68 - 30 = 38 bytes
  // of a header with no entries.
  const Case cases[] = {
      {"sound", good, sorted, 0, nullptr},
      {"count too large", more, sorted, 0, "Invalid book file: %s\n"},
      {"count too small", fewer, sorted, 0, "Invalid book file: %s\n"},
      {"cut entry", good, sorted, 5, "Invalid book file: %s\n"},
      {"unsorted", good, unsorted, 0, "Invalid book file: %s\n"},
      {"key twice", good, twice, 0, "Invalid book file: %s\n"},
      {"short header", good, {}, 68 - 30, "Invalid book file: %s\n"},
      {"version", version, sorted, 0, "Fatal: cannot use book version 0.2, expecting 0.3\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = dir / "case.bok";
    WriteBook(path, c.header, c.entries);
    std::string bytes = ReadFile(path);
    WriteFile(path, bytes.substr(0, bytes.size() - c.cut));
    LogCapture log;
    Book book;
    EXPECT_EQ(book.Open(path.c_str(), log.out), c.message == nullptr) << c.what;
    EXPECT_EQ(book.IsOpen(), c.message == nullptr) << c.what;
    if (c.message) {
      char expected[512];
      // The expected message has its %s filled with the path, as the log prints it.
      snprintf(expected, sizeof expected, c.message, path.c_str());
      EXPECT_NE(log.Text().find(expected), std::string::npos) << c.what << "\n" << log.Text();
    }
  }
  LogCapture log;
  Book book;
  EXPECT_FALSE(book.Open((dir / "missing.bok").c_str(), log.out));
  EXPECT_NE(log.Text().find("Cannot open opening book\n"), std::string::npos);
  // An empty file name disables the book instead of failing to open a file.
  EXPECT_FALSE(book.Open("", log.out));
  EXPECT_NE(log.Text().find("Opening book disabled"), std::string::npos);
}

TEST(CorvaneBook, AnEntryThatChangesUnderTheBookDisablesItAndTheEngineGoesOn) {
  // 1025 entries with the position after 1. e4 in the middle, where the
  // first step of every lookup lands (and is cached).
  TempDir dir;
  const Key target = KeyAfter("e4");
  std::mt19937_64 rng(3);
  std::vector<BookEntry> entries;
  while (entries.size() < 512) {
    BookEntry e;
    // Keys below the target, drawn from 0 up to target - 1.
    e.key = rng() % target;
    e.draws = 1;
    entries.push_back(e);
  }
  while (entries.size() < 1024) {
    BookEntry e;
    // Keys start at target + 2, so target + 1 stays free for the rewrite below and the file
    // remains sorted.
    e.key = target + 2 + rng() % (UINT64_MAX - target - 2);
    e.draws = 1;
    entries.push_back(e);
  }
  BookEntry e4;
  e4.key = target;
  e4.whiteWins = 5;
  entries.push_back(e4);
  std::sort(entries.begin(), entries.end(),
            [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
  // Duplicate random keys would be removed here. The assertion that follows stops the test if any
  // collided, since the target would then not sit at index 512.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const BookEntry& a, const BookEntry& b) { return a.key == b.key; }),
                entries.end());
  ASSERT_EQ(entries.size(), 1025u);
  ASSERT_EQ(entries[512].key, target);
  const std::filesystem::path path = dir / "book.bok";
  WriteBook(path, {"0.3", "1999", 1025, 60}, entries);

  LogCapture log;
  Book book;
  ASSERT_TRUE(book.Open(path.c_str(), log.out));
  auto p = FromFen(kInitialFen);
  book.seed = 1;
  EXPECT_EQ(MoveToSan(*p, book.Move(*p, log.out)), "e4");
  // Another program rewrites the entry (still in order).
  entries[512].key = target + 1;
  WriteBook(path, {"0.3", "1999", 1025, 60}, entries);
  EXPECT_EQ(book.Move(*p, log.out), 0u);
  EXPECT_FALSE(book.IsOpen());
  EXPECT_NE(log.Text().find("\nSearch failed\nOpening book disabled\n"), std::string::npos)
      << log.Text();
  EXPECT_EQ(book.Move(*p, log.out), 0u);
}

TEST(CorvaneBook, TheShippedBookIsPlayedFromAndLearnsFromResults) {
  const std::filesystem::path shipped = tav::test::BinaryDir() / "src" / "engine" / "corvane.bok";
  ASSERT_TRUE(std::filesystem::exists(shipped));
  TempDir dir;
  // The shipped book is copied so that learning writes into the copy only.
  std::filesystem::copy_file(shipped, dir / "corvane.bok");
  // The engine in its own folder finds the book under its default name.
  CorvaneSession s({"-c", "/dev/null", "-l", (dir / "log.txt").string()}, dir.Path());
  s.Send("xboard");
  s.Send("new");
  s.Send("go");
  // The reply is "move" followed by the move text, split here into two words.
  std::istringstream reply(s.WaitForPrefix("move "));
  std::string word, move;
  reply >> word >> move;
  // After "new" and "go" the engine plays White, so 1-0 is a win for the engine and its first book
  // move should learn upward.
  s.Send("result 1-0 {White wins}");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  const std::string log = ReadFile(dir / "log.txt");
  EXPECT_NE(log.find("Open book: corvane.bok\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Book: cache "), std::string::npos);
  auto p = FromFen(kInitialFen);
  const MoveCode m = ParseLegalMove(*p, move);
  ASSERT_NE(m, 0u) << move;
  const std::string san = MoveToSan(*p, m);
  EXPECT_NE(log.find("Learning: " + san + "! (1.00==>1.10)\n"), std::string::npos) << log;
  MakeMove(*p, m);
  const BookFile book = ReadBook(dir / "corvane.bok");
  const BookEntry* learnt = Find(book, PositionKey(*p));
  ASSERT_NE(learnt, nullptr);
  EXPECT_EQ(learnt->flags, kBookFlagGood);
  // 55000 is one win up from the neutral 50000, that is 1.00 to 1.10, as the log line above shows.
  EXPECT_EQ(learnt->learn, 55000u);
}

}  // namespace
}  // namespace corvane::test
