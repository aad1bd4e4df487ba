// Where indexes go and when they are made again: names, read-only folders,
// files that are not indexes, stale indexes, stopping, files past 2 GB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "games/game_file.h"
#include "games/game_index.h"
#include "games/index_files.h"
#include "games_test_util.h"
#include "store/sqlite.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::WriteFile;

// Two complete games, each with Event, players and a result.
const std::string kTwoGames =
    "[Event \"one\"]\n[White \"Adams\"]\n[Black \"Berg\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
    "[Event \"two\"]\n[White \"Carlsen\"]\n[Black \"Dubov\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";

// Sorted, so comparisons do not depend on directory order.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GameIndexFiles, TheIndexNameReplacesTheFinalExtensionOnly) {
  // Only the last extension is replaced, whatever its case; a folder named .pgn is left alone.
  EXPECT_EQ(IndexFileBeside("/a/games.pgn.d/Games.PGN"), fs::path("/a/games.pgn.d/Games.GM4"));
  EXPECT_EQ(IndexFileBeside("/a/my.pgn.backup.pgn"), fs::path("/a/my.pgn.backup.GM4"));
  EXPECT_EQ(IndexFileBeside("x.Pgn"), fs::path("x.GM4"));
  EXPECT_TRUE(HasPGNExtension("a.pGn"));
  EXPECT_FALSE(HasPGNExtension("/a/games.pgn.d/notes.txt"));
  // "pgn" here is a file name with no extension.
  EXPECT_FALSE(HasPGNExtension("/a/pgn"));

  TempDir dir;
  fs::create_directory(dir / "games.pgn.d");
  const fs::path pgn = dir / "games.pgn.d" / "Games.PGN";
  WriteFile(pgn, kTwoGames);
  const TIndexSummary s = IndexFile(pgn, dir / "cache");
  EXPECT_EQ(s.IndexFile, dir / "games.pgn.d" / "Games.GM4");
  EXPECT_EQ(s.GamesIndexed, 2);
  EXPECT_EQ(FolderNames(dir / "games.pgn.d"), (std::vector<std::string>{"Games.GM4", "Games.PGN"}));
  // The folder is writable, so the index goes beside the PGN file and no cache folder is made.
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"games.pgn.d"});
  EXPECT_TRUE(PGNIndexFileIsOkay(pgn, dir / "cache"));
}

TEST(GameIndexFiles, AFileThatIsNoIndexIsNeverReplaced) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  WriteFile(pgn, kTwoGames);
  struct InTheWay {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // Three files that hold the index's name but are not indexes, as their labels say.
  const std::vector<InTheWay> cases = {
      {"a text file", [](const fs::path& p) { WriteFile(p, "my notes, not an index"); }},
      {"a database of another version",
       [](const fs::path& p) {
         sql::Connection c(p.string(), sql::OpenMode::kCreate);
         c.Execute("CREATE TABLE tgame (x)");
         c.Execute("CREATE TABLE tpgnfileinformation (y)");
         c.Execute("PRAGMA user_version=103");
       }},
      {"a database of this version without the tables",
       [](const fs::path& p) {
         sql::Connection c(p.string(), sql::OpenMode::kCreate);
         c.Execute("CREATE TABLE other (x)");
         c.Execute("PRAGMA user_version=104");
       }},
  };
  for (const InTheWay& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path index = dir / "games.GM4";
    // Removes the previous case's file so each case starts clean.
    fs::remove(index);
    c.make(index);
    const std::string before = ReadFile(index);
    ScriptedPrompts prompts;
    prompts.Expect("message",
                   "A file that is not a PGN index has the index's name, so nothing was indexed; "
                   "the file was left as it is.\r" +
                       index.string());
    CountingProgress progress;
    SteadyClock clock;
    TPGNIndexMaker maker(prompts, progress, clock);
    // Refused: one message names the file, nothing is made, the file keeps its bytes, and no other
    // file appears.
    const TIndexSummary s = maker.Convert(pgn, dir / "cache");
    EXPECT_FALSE(s.Made);
    EXPECT_EQ(ReadFile(index), before);
    EXPECT_EQ(FindGameIndex(pgn, dir / "cache").State, TIndexState::kNotAnIndex);
    EXPECT_FALSE(PGNIndexFileIsOkay(pgn, dir / "cache"));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"games.GM4", "games.pgn"}));
  }
}

TEST(GameIndexFiles, ThePGNFileIsOnlyRead) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  WriteFile(pgn, kTwoGames);
  // The PGN file is read-only; indexing must neither change its mode nor write to it.
  ASSERT_EQ(::chmod(pgn.c_str(), 0444), 0);
  IndexFile(pgn);
  EXPECT_EQ(ModeOf(pgn), 0444u);
  EXPECT_EQ(ReadFile(pgn), kTwoGames);
  // Indexing it again replaces the index and still leaves the file alone.
  IndexFile(pgn);
  EXPECT_EQ(ModeOf(pgn), 0444u);
  EXPECT_EQ(IndexRows(dir / "games.GM4").size(), 2u);
}

TEST(GameIndexFiles, AReadOnlyFolderPutsTheIndexInTheCache) {
  TempDir dir;
  const fs::path folder = dir / "readonly";
  fs::create_directory(folder);
  const fs::path pgn = folder / "games.pgn";
  WriteFile(pgn, kTwoGames);
  const fs::path cache = dir / "home" / ".cache" / "tavolin" / "indexes";
  fs::create_directory(dir / "home");
  // The test folder and home are made open enough for the ordinary user to create .cache under
  // home.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "home").c_str(), 0777), 0);
  // Entries can no longer be added to the PGN's folder, so the index has to go to the cache.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(pgn.c_str(), 0644), 0);
  const fs::path expected = IndexFileInCache(pgn, cache);
  EXPECT_EQ(expected.parent_path(), cache);
  // The cache name starts from the PGN's stem, "games-", and keeps the .GM4 extension.
  EXPECT_EQ(expected.filename().string().substr(0, 6), "games-");
  EXPECT_EQ(expected.extension(), ".GM4");

  // The indexing runs inside RunAsOrdinaryUser, and all its checks come back as one bool.
  const bool indexed = RunAsOrdinaryUser([&] {
    CountingProgress progress;
    SteadyClock clock;
    // Any message, information or error counts as a failure; questions are answered No, and
    // confirmations Cancel.
    class FailOnMessage : public Prompts {
     public:
      void Message(const std::string&) override { failed = true; }
      void Information(const std::string&) override { failed = true; }
      void Error(const std::string&) override { failed = true; }
      Answer Question(const std::string&, bool) override { return Answer::kNo; }
      Answer Confirm(const std::string&) override { return Answer::kCancel; }
      void Beep() override {}
      bool failed = false;
    } prompts;
    TPGNIndexMaker maker(prompts, progress, clock);
    const TIndexSummary s = maker.Convert(pgn, cache);
    const TIndexLookup found = FindGameIndex(pgn, cache);
    return s.Made && !prompts.failed && s.IndexFile == expected && s.GamesIndexed == 2 &&
           found.State == TIndexState::kOkay && found.IndexFile == expected;
  });
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(indexed);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"games.pgn"});
  // The cache folder grants nothing to group or others.
  EXPECT_EQ(ModeOf(cache) & 077, 0u) << "the cache folder is private";
  EXPECT_EQ(IndexRows(expected).size(), 2u);
}

TEST(GameIndexFiles, AnIndexOfAnOlderStateOfTheFileIsStale) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  const fs::path cache = dir / "cache";
  WriteFile(pgn, kTwoGames);
  IndexFile(pgn);
  ASSERT_EQ(FindGameIndex(pgn, cache).State, TIndexState::kOkay);
  EXPECT_EQ(FindGameIndex(pgn, cache).NumberOfGames, 2);

  // A game appended: the size differs.
  WriteFile(pgn, kTwoGames + "\n[White \"Erigaisi\"]\n\n1. c4 *\n");
  // The size no longer matches, so the index is stale.
  EXPECT_EQ(FindGameIndex(pgn, cache).State, TIndexState::kStale);
  EXPECT_FALSE(PGNIndexFileIsOkay(pgn, cache));
  IndexFile(pgn);
  EXPECT_EQ(FindGameIndex(pgn, cache).State, TIndexState::kOkay);
  EXPECT_EQ(IndexRows(dir / "games.GM4").size(), 3u);

  // The same size, but the games moved: the last game no longer starts at its offset.
  std::string moved = ReadFile(pgn);
  // A newline at the front and the last character dropped keep the size but move every game one
  // byte later.
  moved.insert(0, "\n");
  moved.pop_back();
  WriteFile(pgn, moved);
  EXPECT_EQ(FindGameIndex(pgn, cache).State, TIndexState::kStale);
}

TEST(GameIndexFiles, AnEmptyFileIsRefusedAndLeavesNoIndex) {
  TempDir dir;
  const fs::path pgn = dir / "empty.pgn";
  WriteFile(pgn, "");
  ScriptedPrompts prompts;
  // An empty file is refused with one message, and no index or cache is left.
  prompts.Expect("message", "The PGN file " + pgn.string() + " was empty.");
  CountingProgress progress;
  SteadyClock clock;
  TPGNIndexMaker maker(prompts, progress, clock);
  EXPECT_FALSE(maker.Convert(pgn, dir / "cache").Made);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"empty.pgn"});
}

TEST(GameIndexFiles, AStoppedIndexHoldsTheGamesReadAndCountsAsAnIndex) {
  TempDir dir;
  std::string text;
  // Thirty-five one-ply games, each with one header line.
  for (int i = 0; i < 35; ++i) text += "[White \"P" + std::to_string(i) + "\"]\n\n1. e4 *\n\n";
  const fs::path pgn = dir / "many.pgn";
  WriteFile(pgn, text);
  CountingProgress stopAtOnce;
  // Indexing stops at the first progress report.
  stopAtOnce.stopAfterReports = 1;
  const TIndexSummary stopped = IndexFile(pgn, dir / "cache", &stopAtOnce);
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_EQ(stopped.GamesIndexed, 10);  // progress is reported every tenth game
  EXPECT_EQ(IndexRows(dir / "many.GM4").size(), 10u);
  // A stopped index counts as okay even though it holds only the games read.
  EXPECT_TRUE(PGNIndexFileIsOkay(pgn, dir / "cache"));
  // The next indexing runs normally.
  const TIndexSummary again = IndexFile(pgn);
  EXPECT_FALSE(again.Stopped);
  EXPECT_EQ(again.GamesIndexed, 35);
  EXPECT_EQ(IndexRows(dir / "many.GM4").size(), 35u);
}

TEST(GameIndexFiles, AFullDiskLeavesNoIndexAndSaysWhy) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  WriteFile(pgn, JoinGames(GenerateGames(3000, 7)));
  const fs::path cache = dir / "cache";
  // An index of these games needs far more than 64 KiB.
  const bool reported = RunWithFileSizeLimit(64 * 1024, [&] {
    struct Recorder : FailingPrompts {
      void Message(const std::string& t) override { messages.push_back(t); }
      std::vector<std::string> messages;
    } prompts;
    CountingProgress progress;
    SteadyClock clock;
    TPGNIndexMaker maker(prompts, progress, clock);
    const TIndexSummary s = maker.Convert(pgn, cache);
    // Nothing is made, no game counts as indexed, and exactly one message gives the prefix plus
    // the reason.
    return !s.Made && s.GamesIndexed == 0 && prompts.messages.size() == 1 &&
           prompts.messages[0].rfind("The PGN file could not be indexed.\r", 0) == 0 &&
           prompts.messages[0].size() > 40;  // with SQLite's reason
  });
  EXPECT_TRUE(reported);
  // The failed index is not left behind, so the lookup finds none.
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"games.pgn"});
  EXPECT_EQ(FindGameIndex(pgn, cache).State, TIndexState::kMissing);
}

TEST(GameIndexFiles, GamesPast2GBKeepTheirOffsets) {
  TempDir dir;
  const fs::path pgn = dir / "big.pgn";
  // Sixteen plies: the index reads no further into the game, so the gap is
  // passed over as text between games.
  const std::string first =
      "[White \"Near\"]\n\n1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. "
      "Nf3 Nf6 8. Ng1 Ng8 *\n\n";
  const std::string far = "\n[White \"Far\"]\n[Black \"Away\"]\n\n1. d4 d5 2. c4 *\n";
  // 2^31 + 12345 = 2147495993, past the largest signed 32-bit value.
  const std::int64_t farOffset = (std::int64_t{1} << 31) + 12345;
  {
    const int fd = ::open(pgn.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
    // A sparse gap: no disk space is used for it.
    ASSERT_EQ(::pwrite(fd, far.data(), far.size(), farOffset - 1),
              static_cast<ssize_t>(far.size()));
    ::close(fd);
  }
  IndexFile(pgn);
  const auto rows = IndexRows(dir / "big.GM4");
  ASSERT_EQ(rows.size(), 2u);
  // Rows are ordered by offset, so the last row is the far game, at its full 64-bit offset.
  EXPECT_EQ(rows.rbegin()->first, farOffset);
  EXPECT_EQ(FindGameIndex(pgn, dir / "cache").State, TIndexState::kOkay);

  TGameFileReader reader(pgn);
  pgn::PGNGameHeader header;
  ASSERT_TRUE(reader.ReadHeader(farOffset, header));
  EXPECT_EQ(header.White, "Far");
  std::string text;
  ASSERT_TRUE(reader.ReadGameText(farOffset, text));
  // The text read back has neither far's leading newline nor its trailing one.
  EXPECT_EQ(text + "\n", far.substr(1));
}

}  // namespace
}  // namespace tav::games::test
