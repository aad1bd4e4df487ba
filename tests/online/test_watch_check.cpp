/*
 * Tests the check of watched PGN files. CheckWatchedPGNFiles walks the entries and asks the host
 * for each file's import options. It imports the matching games into each ebook, then moves the
 * imported bytes to the move-to file with MoveImportedGames, and it reports each entry's outcome
 * and each move. Host scripts the options window and records busy changes, and HookedProgress lets
 * a test act or stop at a given byte count. Knows replays moves from the start to ask whether an
 * ebook holds a position. One test runs the command-line program's watch-check command against a
 * saved settings folder.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/parser.h"
#include "online/watch_check.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::WriteFile;

// Each game ends in a blank line, so games can be joined into one log and their byte lengths added
// up.
std::string Game(const std::string& white, const std::string& black, const std::string& moves) {
  return "[Event \"ICC 5 0\"]\n[Site \"Internet Chess Club\"]\n[White \"" + white +
         "\"]\n[Black \"" + black + "\"]\n[Result \"1-0\"]\n\n" + moves + " 1-0\n\n";
}

// The user is "Tester"; the club writes the handle in its own case.
const std::string kTesterWhite = Game("TESTER", "someone", "1. e4 c5 2. Nf3");
const std::string kTesterBlack = Game("someone", "Tester", "1. d4 Nf6 2. c4");
const std::string kOthers = Game("someone", "else", "1. c4 e5 2. Nc3");
const std::string kLateGame = Game("Tester", "late", "1. Nf3 d5 2. g3");

// Whether the ebook holds the position after the moves (from the start).
bool Knows(const std::string& ebook, const std::vector<std::string>& moves) {
  // Each move must be legal on the current board, or the test fails naming that move.
  TChessParser parser;
  parser.SetBoard(InitialBoard());
  for (const std::string& m : moves) {
    parser.SetNotation(m);
    EXPECT_TRUE(parser.NotationIsLegal()) << m;
    parser.MakeMoveNotation();
  }
  ScriptedPrompts quiet;
  TBook45 book(quiet);
  book.OpenDatabase(ebook);
  return book.BoardExists(parser.GetBoard());
}

// Progress that runs a step when the import reports a given byte count.
class HookedProgress : public Progress {
 public:
  // Only the byte count is used; the total and the text are ignored.
  void Report(std::int64_t done, std::int64_t, const std::string&) override {
    if (hook) hook(done);
  }
  bool StopRequested() override { return stop; }
  std::function<void(std::int64_t)> hook;
  bool stop = false;
};

// The files host of tavolin-cli, with a scripted "Import PGN" window.
class Host : public TWatchEbookFiles {
 public:
  Host(Prompts& prompts, Progress& progress) : TWatchEbookFiles(prompts, progress, {}) {}
  std::optional<pgn::TPGNImportOptions> AskImportOptions(const std::string& file) override {
    asked.push_back(file);
    // The cancelAt-th file asked about gets nullopt, which acts as Cancel; every other file gets
    // the base class's options.
    if (static_cast<int>(asked.size()) == cancelAt) return std::nullopt;
    return TWatchEbookFiles::AskImportOptions(file);
  }
  void SetBusy(bool busy) override { busyChanges.push_back(busy); }
  std::vector<std::string> asked;
  int cancelAt = 0;  // 1-based; 0: never
  std::vector<bool> busyChanges;
};

// By default an entry imports both colours with no player filter.
TWatchPGNFileRecord Entry(const std::string& source, const std::string& target,
                          const std::string& book,
                          pgn::TWatchPGNGamesToImport games = pgn::kImportWhiteAndBlackGames,
                          const std::string& player = "") {
  return {source, target, book, games, player};
}

TEST(WatchCheck, OnlyThePlayersGamesAreImportedAndAGameAddedDuringTheImportStaysWatched) {
  TempDir dir;
  const std::string log = (dir / "log.pgn").string();
  const std::string kept = (dir / "kept.pgn").string();
  const std::string ebook = (dir / "White.4MD").string();
  // The log holds three games: the player's White game, the player's Black game and one without
  // the player.
  const std::string original = kTesterWhite + kTesterBlack + kOthers;
  WriteFile(log, original);
  ScriptedPrompts prompts;
  HookedProgress progress;
  // The club's client adds a game once the import has read to the end.
  bool added = false;
  // The first time the reported count equals the original length, the log grows by one game, as if
  // a client wrote during the import; added keeps this to one write.
  progress.hook = [&](std::int64_t done) {
    if (!added && done == static_cast<std::int64_t>(original.size())) {
      WriteFile(log, original + kLateGame);
      added = true;
    }
  };
  const std::vector<TWatchPGNFileRecord> entries = {
      Entry(log, kept, ebook, pgn::kImportWhiteGamesOnly, "tester")};
  {
    Host host(prompts, progress);
    // The filter "tester" matches "TESTER" whatever the case, so only the White game is imported
    // and the other two are filtered.
    const TWatchCheckReport report = CheckWatchedPGNFiles(entries, host, prompts);
    // Busy is switched on once and off once around the whole check.
    EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
    ASSERT_TRUE(added);
    ASSERT_EQ(report.Entries.size(), 1u);
    EXPECT_EQ(report.Entries[0].Outcome, TWatchEntryOutcome::kImported);
    EXPECT_EQ(report.Entries[0].Summary.GamesImported, 1);
    EXPECT_EQ(report.Entries[0].Summary.GamesFiltered, 2);
    ASSERT_EQ(report.Moves.size(), 1u);
    EXPECT_TRUE(report.Moves[0].Result.Moved) << report.Moves[0].Result.Message;
    // Only the bytes the import read are moved, and the late game's bytes stay in the log, so a
    // game written during the import is not lost.
    EXPECT_EQ(report.Moves[0].Result.BytesMoved, static_cast<std::int64_t>(original.size()));
    EXPECT_EQ(report.Moves[0].Result.BytesKept, static_cast<std::int64_t>(kLateGame.size()));
  }
  // The ebook was created with its starting position and holds the
  // player's White game only.
  EXPECT_TRUE(Knows(ebook, {"e4", "c5", "Nf3"}));
  EXPECT_FALSE(Knows(ebook, {"d4", "Nf6"}));
  EXPECT_FALSE(Knows(ebook, {"c4", "e5"}));
  EXPECT_FALSE(Knows(ebook, {"Nf3", "d5"}));
  // The move-to file did not exist before and now holds exactly the original bytes.
  EXPECT_EQ(ReadFile(kept), original);
  EXPECT_EQ(ReadFile(log), kLateGame);

  // The next check picks up the late game and moves it behind the others.
  progress.hook = nullptr;
  Host host(prompts, progress);
  // The log now holds only the late game, where the player is White, so it is imported and
  // appended after the earlier moved bytes, and the log is emptied.
  CheckWatchedPGNFiles(entries, host, prompts);
  EXPECT_TRUE(Knows(ebook, {"Nf3", "d5", "g3"}));
  EXPECT_EQ(ReadFile(kept), original + kLateGame);
  EXPECT_EQ(ReadFile(log), "");
}

TEST(WatchCheck, CancelInTheOptionsWindowEndsTheCheckWithoutMovingAnyGame) {
  TempDir dir;
  std::vector<TWatchPGNFileRecord> entries;
  for (const char* name : {"one", "two", "three"}) {
    WriteFile(dir / (std::string(name) + ".pgn"), kTesterWhite);
    entries.push_back(Entry((dir / (std::string(name) + ".pgn")).string(),
                            (dir / "kept.pgn").string(),
                            (dir / (std::string(name) + ".4MD")).string()));
  }
  ScriptedPrompts prompts;
  HookedProgress progress;
  Host host(prompts, progress);
  // Cancel comes at the second of three entries.
  host.cancelAt = 2;
  const TWatchCheckReport report = CheckWatchedPGNFiles(entries, host, prompts);
  EXPECT_TRUE(report.Cancelled);
  EXPECT_EQ(host.asked.size(), 2u);
  // The first entry was imported before the cancel, and the third was never reached.
  EXPECT_EQ(report.Entries[0].Outcome, TWatchEntryOutcome::kImported);
  EXPECT_EQ(report.Entries[2].Outcome, TWatchEntryOutcome::kNotReached);
  // No move is made after a cancel, not even of the first entry's imported games, so every log
  // stays as it was and no move-to file is made.
  EXPECT_TRUE(report.Moves.empty());
  EXPECT_TRUE(Knows((dir / "one.4MD").string(), {"e4", "c5"}));
  for (const char* name : {"one", "two", "three"}) {
    EXPECT_EQ(ReadFile(dir / (std::string(name) + ".pgn")), kTesterWhite) << name;
  }
  EXPECT_FALSE(fs::exists(dir / "kept.pgn"));
  EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
}

TEST(WatchCheck, BlankNamesMissingFilesNewEbooksAndEntriesThatKeepTheirGames) {
  TempDir dir;
  const std::string missing = (dir / "missing.pgn").string();
  WriteFile(dir / "keeps.pgn", kTesterWhite);
  WriteFile(dir / "moves.pgn", kTesterBlack);
  // A read-only move-to file still receives the games.
  WriteFile(dir / "readonly.pgn", kOthers);
  ::chmod((dir / "readonly.pgn").c_str(), 0444);
  const std::vector<TWatchPGNFileRecord> entries = {
      Entry("", "x", "y"),
      Entry(missing, (dir / "t.pgn").string(), (dir / "Missing.4MD").string()),
      Entry((dir / "keeps.pgn").string(), "", (dir / "new folder" / "Rep").string()),
      Entry((dir / "moves.pgn").string(), (dir / "readonly.pgn").string(),
            (dir / "Black.4MD").string()),
  };
  ScriptedPrompts prompts;
  // The script expects two messages, in entry order: the blank name and the missing file.
  prompts.Expect("message", "One of the entries had a blank file name.")
      .Expect("message", "This file does not exist. " + missing);
  HookedProgress progress;
  Host host(prompts, progress);
  const TWatchCheckReport report = CheckWatchedPGNFiles(entries, host, prompts);
  EXPECT_EQ(report.Entries[0].Outcome, TWatchEntryOutcome::kBlankName);
  EXPECT_EQ(report.Entries[1].Outcome, TWatchEntryOutcome::kSourceMissing);
  EXPECT_EQ(report.Entries[2].Outcome, TWatchEntryOutcome::kImported);
  // The ebook name had no extension and gets ".4MD", and its missing folder "new folder" is
  // created for it.
  EXPECT_EQ(report.Entries[2].Ebook, (dir / "new folder" / "Rep.4MD").string());
  EXPECT_TRUE(Knows((dir / "new folder" / "Rep.4MD").string(), {"e4", "c5"}));
  // An empty move-to name imports without moving, so the source keeps its games.
  EXPECT_EQ(ReadFile(dir / "keeps.pgn"), kTesterWhite);
  EXPECT_EQ(ReadFile(dir / "moves.pgn"), "");
  EXPECT_EQ(ReadFile(dir / "readonly.pgn"), kOthers + kTesterBlack);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "readonly.pgn").c_str(), &st), 0);
  // After the games are appended, the owner's write bit is set on the once read-only target.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  // A missing source leaves its move-to file uncreated.
  EXPECT_FALSE(fs::exists(dir / "t.pgn"));
}

TEST(WatchCheck, ALogWatchedForWhiteAndForBlackMovesOnceAndOnlyWhenBothImportsRanToTheEnd) {
  // Each case watches one log twice, once for White into one ebook and once for Black into
  // another, with the same move-to file.
  const struct {
    const char* what;
    bool breakBlackEbook;
    bool stop;
  } cases[] = {
      {"both imported", false, false},
      {"the Black ebook cannot be opened", true, false},
      {"the imports were stopped", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string log = (dir / "log.pgn").string();
    const std::string original = kTesterWhite + kTesterBlack + kOthers;
    WriteFile(log, original);
    // A file that is not an ebook, under the Black ebook's name, makes its import fail.
    if (c.breakBlackEbook) WriteFile(dir / "Black.4MD", "not an ebook");
    const std::vector<TWatchPGNFileRecord> entries = {
        Entry(log, (dir / "kept.pgn").string(), (dir / "White.4MD").string(),
              pgn::kImportWhiteGamesOnly, "Tester"),
        Entry(log, (dir / "kept.pgn").string(), (dir / "Black.4MD").string(),
              pgn::kImportBlackGamesOnly, "Tester"),
    };
    ScriptedPrompts prompts;
    if (c.breakBlackEbook) prompts.Expect("error", "The file Black.4MD is not an ebook.");
    // When either import fails or is stopped, one message says the log's games were not moved.
    if (c.breakBlackEbook || c.stop) {
      prompts.Expect("message", "The games of \"" + log +
                                    "\" were not moved, because its import did not run to the "
                                    "end.");
    }
    HookedProgress progress;
    progress.stop = c.stop;
    Host host(prompts, progress);
    const TWatchCheckReport report = CheckWatchedPGNFiles(entries, host, prompts);
    // The two entries share the log but report one move, so its bytes are moved at most once.
    ASSERT_EQ(report.Moves.size(), 1u);
    if (!c.breakBlackEbook && !c.stop) {
      EXPECT_TRUE(report.Moves[0].Result.Moved);
      EXPECT_TRUE(Knows((dir / "White.4MD").string(), {"e4", "c5"}));
      EXPECT_TRUE(Knows((dir / "Black.4MD").string(), {"d4", "Nf6"}));
      EXPECT_FALSE(Knows((dir / "Black.4MD").string(), {"e4", "c5"}));
      // The move-to file holds the log once, not once per entry.
      EXPECT_EQ(ReadFile(dir / "kept.pgn"), original);
      EXPECT_EQ(ReadFile(log), "");
    } else {
      EXPECT_FALSE(report.Moves[0].Result.Moved);
      EXPECT_EQ(ReadFile(log), original);
      EXPECT_FALSE(fs::exists(dir / "kept.pgn"));
    }
  }
}

TEST(WatchCheck, AnEbookFolderThatCannotBeMadeEndsTheCheck) {
  TempDir dir;
  WriteFile(dir / "log.pgn", kTesterWhite);
  WriteFile(dir / "blocker", "a file, not a folder");
  // The path runs through a regular file, so the folder cannot be created.
  const std::string folder = (dir / "blocker" / "books").string();
  ScriptedPrompts prompts;
  prompts.Expect("error", "Cannot create " + folder);
  HookedProgress progress;
  Host host(prompts, progress);
  const TWatchCheckReport report = CheckWatchedPGNFiles(
      {Entry((dir / "log.pgn").string(), (dir / "kept.pgn").string(), folder + "/Rep.4MD"),
       Entry((dir / "log.pgn").string(), "", (dir / "Other.4MD").string())},
      host, prompts);
  // No options window was shown: the folder failure comes before it and ends the check, and the
  // second entry is never asked about either.
  EXPECT_TRUE(report.Ended);
  EXPECT_TRUE(host.asked.empty());
  EXPECT_EQ(ReadFile(dir / "log.pgn"), kTesterWhite);
  EXPECT_EQ(host.busyChanges, (std::vector<bool>{true, false}));
}

TEST(WatchCheckCommand, ChecksTheStoredEntriesAndSaysWhatWasImportedAndMoved) {
  TempDir dir;
  const fs::path settings = dir / "settings";
  fs::create_directory(settings);
  const std::string log = (dir / "log.pgn").string();
  WriteFile(log, kTesterWhite + kTesterBlack);
  // The ebook name "White" has no extension; the output below shows it became White.4MD.
  SaveWatchedFiles(settings, {Entry(log, (dir / "kept.pgn").string(), (dir / "White").string(),
                                    pgn::kImportWhiteGamesOnly, "Tester"),
                              Entry((dir / "none.pgn").string(), "", (dir / "B.4MD").string())});
  const std::string cli = (tav::test::BinaryDir() / "src/cli/tavolin-cli").string();
  const tav::test::RunResult run =
      tav::test::RunProgram({cli, "watch-check", "--settings", settings.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  // Import summaries come first, then the entries that were not checked, then the moves. The three
  // positions follow e4, c5 and Nf3. The bytes moved are both games' lengths, because the filtered
  // Black game is moved with the rest of the log.
  EXPECT_EQ(run.out, log + ": 1 game imported into " + (dir / "White.4MD").string() +
                         " (1 of other players left out), 3 positions added\n" +
                         (dir / "none.pgn").string() + ": not checked: the file does not exist\n" +
                         log + ": " + std::to_string(kTesterWhite.size() + kTesterBlack.size()) +
                         " bytes of games moved to " + (dir / "kept.pgn").string() + "\n");
  // Not a terminal: the progress line is one summary, before the held message.
  const std::string missing = "This file does not exist. " + (dir / "none.pgn").string() + "\n";
  // Standard error begins with the one-line summary, and everything after its first line break is
  // the held missing-file message.
  EXPECT_EQ(run.err.rfind("watch-check: done in ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.substr(run.err.find('\n') + 1), missing);
  EXPECT_EQ(ReadFile(log), "");
  EXPECT_TRUE(Knows((dir / "White.4MD").string(), {"e4", "c5", "Nf3"}));

  const tav::test::RunResult none =
      tav::test::RunProgram({cli, "watch-check", "--settings", (dir / "empty").string()});
  // A settings folder without the INI file gives status 0 and a line naming the file it looked
  // for.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out,
            "No PGN files are watched (" + (dir / "empty" / "TAVwatchpgn.INI").string() + ").\n");
  // An unknown option gives status 2.
  EXPECT_EQ(tav::test::RunProgram({cli, "watch-check", "--bogus"}).status, 2);
}

TEST(MoveImportedGames, LinesStayWholeAndEveryFailureLeavesBothFilesAsTheyWere) {
  TempDir dir;
  const std::string source = (dir / "log.pgn").string();
  const std::string target = (dir / "kept.pgn").string();

  // A target whose last line has no line break, and a moved range that ends
  // inside a line: each gets one, and a byte order mark stays at the start.
  WriteFile(target, "[Event \"old\"]\n\n1. e4 1-0");
  WriteFile(source, "\xEF\xBB\xBF[Event \"new\"]\n\n1. d4 1-0 and more");
  // The 23 bytes are the 3 leading bytes, 13 for the tag line, 2 line breaks and 5 for "1. d4", so
  // the cut falls inside the move line. The target gains a line break before the new text and one
  // after "1. d4", without the leading bytes, and the source keeps " 1-0 and more".
  TMoveGamesResult r = MoveImportedGames(source, target, 23);
  EXPECT_TRUE(r.Moved) << r.Message;
  EXPECT_EQ(ReadFile(target), "[Event \"old\"]\n\n1. e4 1-0\n[Event \"new\"]\n\n1. d4\n");
  EXPECT_EQ(ReadFile(source), " 1-0 and more");

  // A file that is shorter than what was imported changed under the import.
  r = MoveImportedGames(source, target, 1000);
  EXPECT_FALSE(r.Moved);
  EXPECT_EQ(r.Message, "The watched PGN file \"" + source +
                           "\" changed while its games were imported.\r\rNo games were moved "
                           "from this file.");
  EXPECT_EQ(ReadFile(source), " 1-0 and more");

  // A folder under a .pgn name cannot be opened as the target.
  fs::create_directory(dir / "a folder.pgn");
  r = MoveImportedGames(source, (dir / "a folder.pgn").string(), 4);
  EXPECT_EQ(r.Message, "The target PGN file \"" + (dir / "a folder.pgn").string() +
                           "\" could not be opened.  It may be in use by another program. "
                           "\r\rNo games were moved to this file.");
  const std::string gone = (dir / "gone.pgn").string();
  // A source that does not exist fails with the watched-file message.
  r = MoveImportedGames(gone, target, 4);
  EXPECT_EQ(r.Message, "The watched PGN file \"" + gone +
                           "\" could not be opened.  It may be in use by another program. "
                           "\r\rNo games were moved from this file.");
  // None of the three failures changed either file.
  EXPECT_EQ(ReadFile(source), " 1-0 and more");
  EXPECT_EQ(ReadFile(target), "[Event \"old\"]\n\n1. e4 1-0\n[Event \"new\"]\n\n1. d4\n");
}

}  // namespace
}  // namespace tav::online::test
