// The index file as written: its schema, and the keys of each game, by
// tables of PGN games and the rows they must give.
#include <gtest/gtest.h>

#include "games/game_index.h"
#include "games/index_files.h"
#include "games/index_keys.h"
#include "games_test_util.h"
#include "store/sqlite.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

// Builds the run of '0' characters that pads a move-order key to its 30 characters: the three-ply
// key ">Rp\\6I" has 6 characters, so its row takes Zeros(24).
std::string Zeros(std::size_t n) {
  return std::string(n, '0');
}

// One labelled PGN game. All cases are joined into one file, so each pgn must hold exactly one
// game, and a case's place in kKeyCases must match its row's place in kExpectedRows.
struct KeyCase {
  const char* what;
  const char* pgn;  // one game
};

// Square characters: chr(48 + rank * 10 + file): e2 ">", e4 "R", e7 "p",
// e5 "\", g1 "6", f3 "I", g8 "|", f6 "g".
const std::vector<KeyCase> kKeyCases = {
    {"the example of 1.e4 e5 2.Nf3", "[White \"a\"]\n[Black \"b\"]\n\n1. e4 e5 2. Nf3 *\n"},
    {"a game without moves", "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1-0\n"},
    {"ten plies fill 20 characters",
     "[White \"a\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 "
     "5. Nf3 Nf6 *\n"},
    {"sixteen plies are cut to 30 characters",
     "[White \"a\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. Nf3 "
     "Nf6 8. Ng1 Ng8 *\n"},
    {"a white promotion adds / and the piece",
     "[White \"a\"]\n\n1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Nbd7 5. bxa8=Q *\n"},
    {"a black promotion with capture",
     "[White \"a\"]\n\n1. d3 e5 2. Kd2 e4 3. Kc3 exd3 4. Kb3 dxc2 5. a3 cxb1=Q+ *\n"},
    {"a FEN game matches no move order",
     "[White \"a\"]\n[Result \"1-0\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# "
     "1-0\n"},
    {"a FEN game whose FEN is no position",
     "[White \"a\"]\n[FEN \"this is no position\"]\n\n1. e4 *\n"},
    {"a FEN of the initial position keeps its key",
     "[White \"a\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 "
     "*\n"},
    {"variations and comments do not change the key",
     "[White \"a\"]\n\n1. e4 {best by test} (1. d4 d5 (1... Nf6)) 1... e5 $1 2. Nf3 *\n"},
    {"names: blanks, case, empty, cut to 30", "[White \"  karpov  \"]\n[Black \"\"]\n\n*\n"},
    {"names: 30 characters, Latin-1 letters upper case",
     "[White \"Abcdefghijklmnopqrstuvwxyzabcdefghi\"]\n[Black \"\xC3\x96zt\xC3\xBCrk\"]\n\n*\n"},
    {"a name whose 30th character is a blank",
     "[White \"Abcdefghijklmnopqrstuvwxyzabc def\"]\n\n*\n"},
    {"dates and results", "[Date \"2019.06.06\"]\n[Result \"0-1\"]\n[ECO \"B22\"]\n\n0-1\n"},
    {"a year with unknown month and day, a draw",
     "[Date \"2019.??.??\"]\n[Result \"1/2-1/2\"]\n[ECO \"C60x\"]\n\n1/2-1/2\n"},
    {"a year alone, an unknown result", "[Date \"2019\"]\n[Result \"draw\"]\n\n*\n"},
    {"a date with more than 10 characters", "[Date \"2019.06.06.12\"]\n\n*\n"},
};

// The rows of the cases above, in order: moveorder|white|black|result|date|eco.
const std::vector<std::string> kExpectedRows = {
    ">Rp\\6I" + Zeros(24) + "|A|B|*|????????|???",
    Zeros(30) + "|A|B|W|????????|???",
    "6I|gI6g|6I|gI6g|6I|g" + Zeros(10) + "|A|?|*|????????|???",
    "6I|gI6g|6I|gI6g|6I|gI6g|6I|gI6|A|?|*|????????|???",
    ">Ro[R[nd[d|gdmwomv/5" + Zeros(10) + "|A|?|*|????????|???",
    "=Gp\\4=\\R=FRGFEG<:D<1/;" + Zeros(8) + "|A|?|*|????????|???",
    std::string(30, '~') + "|A|?|W|????????|???",
    std::string(30, '~') + "|A|?|*|????????|???",
    ">R" + Zeros(28) + "|A|?|*|????????|???",
    ">Rp\\6I" + Zeros(24) + "|A|?|*|????????|???",
    Zeros(30) + "|  KARPOV|?|*|????????|???",
    Zeros(30) + "|ABCDEFGHIJKLMNOPQRSTUVWXYZABCD|\xC3\x96ZT\xC3\x9CRK|*|????????|???",
    Zeros(30) + "|ABCDEFGHIJKLMNOPQRSTUVWXYZABC|?|*|????????|???",
    Zeros(30) + "|?|?|B|20190606|B22",
    Zeros(30) + "|?|?|D|2019????|C60",
    Zeros(30) + "|?|?|*|????????|???",
    Zeros(30) + "|?|?|*|20190606|???",
};

// Indexes every case as a single PGN file and checks each index row twice: by its key columns, and
// by the file position stored for it.
TEST(GameIndexKeys, EachGameGivesTheRowOfTheKeyRules) {
  // The two tables are paired by index, so a size mismatch would make the loop below read past
  // kExpectedRows.
  ASSERT_EQ(kKeyCases.size(), kExpectedRows.size());
  TempDir dir;
  std::string pgn;
  // Each game is followed by one extra "\n". This is the +1 the offset adds below.
  for (const KeyCase& c : kKeyCases) pgn += std::string(c.pgn) + "\n";
  const fs::path file = WriteAndIndex(dir, "keys.pgn", pgn);
  // The loop pairs the i-th row with the i-th case, so the rows must come in ascending file
  // position.
  const auto rows = IndexRows(IndexFileBeside(file));
  ASSERT_EQ(rows.size(), kKeyCases.size());
  std::size_t i = 0;
  std::int64_t offset = 0;
  for (const auto& [position, row] : rows) {
    EXPECT_EQ(row, kExpectedRows[i]) << kKeyCases[i].what;
    EXPECT_EQ(position, offset) << kKeyCases[i].what;
    // A game's position is the sum of the earlier games' lengths plus one separator each. The
    // first game starts at 0, and the second starts at the first game's size + 1.
    offset += static_cast<std::int64_t>(std::string(kKeyCases[i].pgn).size()) + 1;
    ++i;
  }
}

// Pins the exact schema of the index database. Any change to a table, column type or index must
// update this test and the user_version value.
TEST(GameIndexKeys, TheFileHasTheIndexSchemaVersionAndInformation) {
  TempDir dir;
  const std::string text = "[White \"a\"]\n\n1. e4 *\n";
  const fs::path file = WriteAndIndex(dir, "schema.pgn", text);
  // The index sits beside the PGN file under the same stem, with the extension GM4.
  const fs::path index = dir / "schema.GM4";
  sql::Connection c(index.string(), sql::OpenMode::kReadOnly);
  EXPECT_EQ(c.QueryInt("PRAGMA user_version"), 104);
  // Ordering by name makes the list independent of the order in which the objects were created.
  sql::Statement s = c.Prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
  std::vector<std::string> objects;
  while (s.Step()) objects.push_back(s.Text(0) + " " + s.Text(1) + ": " + s.Text(2));
  const std::vector<std::string> expected = {
      "index igamebyblackplayer: CREATE INDEX igamebyblackplayer ON tgame (fblackplayer)",
      "index igamebydate: CREATE INDEX igamebydate ON tgame (fdate)",
      "index igamebyecocode: CREATE INDEX igamebyecocode ON tgame (fecocode)",
      "index igamebymoveorder: CREATE INDEX igamebymoveorder ON tgame (fmoveorder)",
      "index igamebywhiteplayer: CREATE INDEX igamebywhiteplayer ON tgame (fwhiteplayer)",
      "index sqlite_autoindex_tgame_1: ",
      "table tgame: CREATE TABLE tgame (ffileposition UNSIGNED INTEGER PRIMARY KEY, fmoveorder "
      "CHAR(30), fwhiteplayer TEXT, fblackplayer TEXT, fresult CHAR(1), fdate CHAR(7), fecocode "
      "CHAR(3))",
      "table tpgnfileinformation: CREATE TABLE tpgnfileinformation (ffilename TEXT, ffilesize "
      "INT)"};
  EXPECT_EQ(objects, expected);
  sql::Statement info = c.Prepare("SELECT ffilename, ffilesize FROM tpgnfileinformation");
  ASSERT_TRUE(info.Step());
  // As expected here, ffilename holds the index file's path, not the PGN file's path.
  EXPECT_EQ(info.Text(0), index.string());
  // The stored size is the PGN text's length in bytes.
  EXPECT_EQ(info.Int(1), static_cast<std::int64_t>(text.size()));
  // The information table must hold exactly one row.
  EXPECT_FALSE(info.Step());
  // No temporary or journal file is left beside it.
  std::vector<std::string> names;
  // The directory iterator's order is unspecified, hence the sort. A leftover -journal or -wal
  // file would show up as a third name.
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"schema.GM4", "schema.pgn"}));
}

// Checks that a range search on a key prefix covers every stored key with that prefix, even keys
// with byte values above 'Z', and nothing beyond it.
TEST(GameIndexKeys, RangeEndsTakeEveryKeyThatBeginsWithTheText) {
  // Keys as the index stores them (upper case by ASCII and Latin-1 rules);
  // every one begins with "SMI".
  const std::vector<std::string> keys = {
      "SMI",    "SMITH",       "SMIZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
      "SMI_TH", "SMI\xC3\x9F", "SMI\xC5\x82OWSKI",
      "SMI{",   "SMI~9",       "SMI" + std::string(27, 'Z') + "9"};
  // The computed end must compare at least as high as any stored key beginning with "SMI". The
  // test keys include '_', '{', '~' and multi-byte UTF-8 letters to probe bytes above 'Z'.
  const std::string end = RangeEndFor("SMI", kKeyCharacters);
  for (const std::string& key : keys) {
    EXPECT_LE(key, end) << key;
    EXPECT_GE(key, std::string("SMI")) << key;
  }
  // "SMJ" is the smallest text that does not begin with "SMI", so it must lie above the end.
  EXPECT_GT(std::string("SMJ"), end);
  // A move order's range: every longer key of the same beginning, nothing else.
  const TKeyRange r = MoveOrderRange(">Rp\\");
  EXPECT_EQ(r.Start, ">Rp\\");
  EXPECT_EQ(r.End, ">Rp\\" + std::string(26, '}'));
  EXPECT_LE(">Rp\\6I" + Zeros(24), r.End);
  // The all-'~' key of a FEN game sorts above '}', so a move-order range never takes in FEN games.
  EXPECT_GT(std::string(30, '~'), r.End);
  // The start is cut to the 30-character key width.
  EXPECT_EQ(MoveOrderRange(std::string(40, 'a')).Start, std::string(30, 'a'));
}

}  // namespace
}  // namespace tav::games::test
