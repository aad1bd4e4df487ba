// The search as the windows run it, headless: scripted answers, fake
// windows, the search window's checks, the game files list and the game
// list's work file.
#include <gtest/gtest.h>

#include "games/game_files.h"
#include "games/game_list.h"
#include "games/game_search_controller.h"
#include "games/index_files.h"
#include "games_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::WriteFile;

// Gives back whatever `answer` holds, so an unset `answer` returns no file name, and it records
// the folder each dialog was asked to open in so tests can check which folder was offered.
class FakeDialogs : public FileDialogs {
 public:
  std::optional<std::string> OpenFile(const std::string&, const std::string& folder,
                                      const std::string&) override {
    openedIn = folder;
    return answer;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string& folder,
                                      const std::string&) override {
    openedIn = folder;
    return answer;
  }
  std::optional<std::string> answer;
  std::string openedIn;
};

// Each window call appends a short line to `log`, so a test can compare the whole sequence of
// windows the controller opened. The search window itself is not faked: it runs the real
// `AcceptSearchForm`, so the form's checks, prompts and save dialog behave as in the program.
class FakeWindows : public TGameSearchWindows {
 public:
  FakeWindows(Prompts& prompts) : fPrompts(prompts) {}
  void ShowGameFilesWindow() override { log.push_back("game files window"); }
  bool RunSearchWindow(TSearchForm& form, TGameSearchCriteria& criteria) override {
    log.push_back("search window");
    if (fill) fill(form);
    // The result decides whether the controller goes on to search. `exportFileName` is passed by
    // reference, so a PGN file chosen here replaces it.
    return AcceptSearchForm(form, fPrompts, dialogs, exportFileName, criteria);
  }
  // Only the file name is logged, so the expected log does not depend on the temporary folder. The
  // returned `CountingProgress` is the one a test configures, for example with `stopAfterReports`.
  Progress& ShowIndexingProgress(const std::string& pgn) override {
    log.push_back("indexing " + fs::path(pgn).filename().string());
    return indexing;
  }
  void HideIndexingProgress() override {}
  void ShowIndexResults(const TIndexSummary& s) override {
    log.push_back("indexed " + std::to_string(s.GamesIndexed));
  }
  Progress& ShowSearchProgress(const std::string& caption, const std::string&) override {
    log.push_back(caption);
    return searching;
  }
  void HideSearchProgress() override {}
  void ShowSearchResults(const std::string& text) override { results = text; }
  // `more` is true after an interrupted search, as the stop test shows with "game list with More
  // Games".
  void ShowGameList(bool more) override {
    log.push_back(more ? "game list with More Games" : "game list");
  }

  std::function<void(TSearchForm&)> fill;
  FakeDialogs dialogs;
  // `AcceptSearchForm` opens its save dialog in this file's folder, and a chosen file replaces
  // this value.
  std::string exportFileName = "/home/user/exports/last.pgn";
  CountingProgress indexing;
  CountingProgress searching;
  std::vector<std::string> log;
  std::string results;

 private:
  Prompts& fPrompts;
};

// A program's worth of search objects over a temporary folder.
struct Rig {
  // Members are built in declaration order, not initializer order: `dir` exists before `files` and
  // `list` use its path, and `prompts` exists before `windows` keeps a reference to it.
  Rig() : files(dir / "cache"), list(dir.Path()), windows(prompts) {}
  // The controller is built on the first call and kept, so later calls to `LastSummary` and `Form`
  // read back the controller that ran the search.
  TGameSearchController& Controller() {
    if (!controller) {
      controller = std::make_unique<TGameSearchController>(prompts, clock, files, list, windows,
                                                           dir / "cache");
    }
    return *controller;
  }
  // Game i gets White "<name>i", result 1-0 and the given moves, so `Write("a.pgn", 2)` writes
  // games for "a.pgn0" and "a.pgn1". Writing the same name again replaces the file, which the
  // stale-index test relies on.
  fs::path Write(const std::string& name, int games, const std::string& moves = "1. e4 e5") {
    std::string text;
    for (int i = 0; i < games; ++i) {
      text +=
          "[White \"" + name + std::to_string(i) + "\"]\n[Result \"1-0\"]\n\n" + moves + " 1-0\n\n";
    }
    WriteFile(dir / name, text);
    return dir / name;
  }
  TempDir dir;
  ScriptedPrompts prompts;
  SteadyClock clock;
  TGameFilesList files;
  TGameList list;
  FakeWindows windows;
  std::unique_ptr<TGameSearchController> controller;
};

// The first Yes opens the game files window and the second answer, No, opens nothing, so the log
// holds a single entry.
TEST(SearchFlow, WithoutGameFilesTheUserIsAskedToPickSome) {
  Rig rig;
  rig.prompts.Expect("question", "No game files are selected.  Select them now?", Answer::kYes)
      .Expect("question", "No game files are selected.  Select them now?", Answer::kNo);
  rig.Controller().AskToSearchForGames();
  rig.Controller().AskToSearchForGames();
  EXPECT_EQ(rig.windows.log, std::vector<std::string>{"game files window"});
}

TEST(SearchFlow, AFileWithoutAnIndexIsIndexedOnDemand) {
  Rig rig;
  const fs::path indexed = rig.Write("a.pgn", 2);
  IndexFile(indexed, rig.dir / "cache");
  // Only a.pgn gets an index. A file list line shows a game count in parentheses only when the
  // file has an index.
  const fs::path fresh = rig.Write("b.pgn", 3);
  rig.files.AddFile(fresh.string());
  rig.files.AddFile(indexed.string());
  EXPECT_EQ(rig.files.Line(0), fresh.string());
  EXPECT_EQ(rig.files.Line(1), indexed.string() + " (2)");
  rig.prompts.Expect("question", fresh.string() + " is not indexed. Create indexes now?",
                     Answer::kYes);
  rig.Controller().AskToSearchForGames();
  // Indexing happens inside the search: the search window, then the search progress caption, then
  // the indexing of b.pgn and its summary, and finally the list.
  EXPECT_EQ(rig.windows.log,
            (std::vector<std::string>{"search window", "Searching...", "indexing b.pgn",
                                      "indexed 3", "game list"}));
  // The files are searched in list order. b.pgn is file 0 and supplies records 0 to 2, and a.pgn
  // is file 1 and supplies records 3 and 4, so there are 5 in all.
  EXPECT_EQ(rig.list.GetTotalGames(), 5);
  EXPECT_EQ(rig.list.Record(0).GameFileNumber, 0);
  EXPECT_EQ(rig.list.Record(4).GameFileNumber, 1);
  EXPECT_EQ(rig.files.Line(0), fresh.string() + " (3)");
  // The PGN file name is empty because the form's default puts games only in the list.
  EXPECT_EQ(rig.windows.results,
            "Games added to the PGN file: 0\nGames in the list: 5\nSeconds: 0\nPGN file: ");
}

TEST(SearchFlow, NoSkipsTheFileAndCancelEndsTheSearch) {
  // Each answer gets a fresh `Rig`. No shows the skip message and goes on to the indexed a.pgn,
  // giving 2 games. Cancel stops before any game, giving 0 games and `Interrupted`.
  for (const Answer answer : {Answer::kNo, Answer::kCancel}) {
    Rig rig;
    const fs::path fresh = rig.Write("b.pgn", 3);
    const fs::path indexed = rig.Write("a.pgn", 2);
    IndexFile(indexed, rig.dir / "cache");
    // Each pair is a file name and its checked state. Order matters: fresh is file 0, so it is
    // asked about first.
    rig.files.SetFiles({{fresh.string(), true}, {indexed.string(), true}});
    rig.prompts.Expect("question", fresh.string() + " is not indexed. Create indexes now?", answer);
    if (answer == Answer::kNo)
      rig.prompts.Expect("message", "This file was skipped: \r" + fresh.string());
    rig.Controller().AskToSearchForGames();
    EXPECT_EQ(rig.list.GetTotalGames(), answer == Answer::kNo ? 2 : 0);
    // Neither answer creates the index; the check looks for b.GM4 beside the PGN files.
    EXPECT_FALSE(fs::exists(rig.dir / "b.GM4"));
    EXPECT_EQ(rig.Controller().LastSummary().Interrupted, answer == Answer::kCancel);
  }
}

TEST(SearchFlow, AStaleIndexIsMadeAgainAfterAsking) {
  Rig rig;
  const fs::path pgn = rig.Write("a.pgn", 2);
  IndexFile(pgn, rig.dir / "cache");
  // After indexing, a.pgn is rewritten with 4 games. Its index no longer matches, so the list line
  // drops the count and the search asks before indexing again.
  rig.Write("a.pgn", 4);
  rig.files.AddFile(pgn.string());
  EXPECT_EQ(rig.files.Line(0), pgn.string());
  rig.prompts.Expect("question",
                     pgn.string() + " has changed since it was indexed. Index it again now?",
                     Answer::kYes);
  rig.Controller().AskToSearchForGames();
  EXPECT_EQ(rig.list.GetTotalGames(), 4);
}

TEST(SearchFlow, StopEndsTheSearchWithTheGamesFoundSoFar) {
  Rig rig;
  const fs::path pgn = rig.Write("a.pgn", 30);
  IndexFile(pgn, rig.dir / "cache");
  rig.files.AddFile(pgn.string());
  // One report as the file is opened, then one per game.
  rig.windows.searching.stopAfterReports = 6;
  rig.Controller().AskToSearchForGames();
  // Six reports are the one for opening the file plus five games, so 5 of the 30 games reach the
  // list before the stop.
  EXPECT_EQ(rig.list.GetTotalGames(), 5);
  EXPECT_TRUE(rig.Controller().LastSummary().Interrupted);
  EXPECT_EQ(rig.windows.log.back(), "game list with More Games");
  EXPECT_NE(rig.windows.results.find("The search was interrupted."), std::string::npos);
}

TEST(SearchFlow, AListWithGamesIsClearedOnlyWhenTheUserSaysSo) {
  Rig rig;
  const fs::path pgn = rig.Write("a.pgn", 3);
  IndexFile(pgn, rig.dir / "cache");
  rig.files.AddFile(pgn.string());
  // The first search runs on an empty list, so no clearing question is scripted for it.
  rig.Controller().AskToSearchForGames();
  rig.prompts.Expect("question", "Clear the list first?", Answer::kNo)
      .Expect("question", "Clear the list first?", Answer::kYes);
  rig.Controller().AskToSearchForGames();
  // Answering No keeps the first 3 games and adds 3 more. The third search, answered Yes, clears
  // first and leaves 3.
  EXPECT_EQ(rig.list.GetTotalGames(), 6);
  rig.windows.log.clear();
  rig.Controller().AskToSearchForGames();
  EXPECT_EQ(rig.list.GetTotalGames(), 3);
  // Index 0 is "search window", so the clearing caption is the first progress shown after the form
  // is accepted.
  EXPECT_EQ(rig.windows.log[1], "Clearing the List...");
}

TEST(SearchFlow, FindGamesWithThisMoveOrderSearchesTheEbookLine) {
  Rig rig;
  std::string text =
      "[White \"Open\"]\n\n1. e4 e5 2. Nf3 *\n\n[White \"Sicilian\"]\n\n1. e4 c5 *\n";
  WriteFile(rig.dir / "a.pgn", text);
  rig.files.AddFile((rig.dir / "a.pgn").string());
  rig.prompts.Expect("question",
                     (rig.dir / "a.pgn").string() + " is not indexed. Create indexes now?",
                     Answer::kYes);
  // Squares are numbered as in the codec (e2 is 14, e4 is 34, e7 is 64, e5 is 44), so this is 1.e4
  // e5. Only "Open" continues with e5; "Sicilian" plays c5.
  rig.Controller().FindGamesWithThisMoveOrder({{14, 34, 0, 1}, {64, 44, 0, 1}});
  EXPECT_EQ(rig.Controller().Form().MoveOrderMemo(), "1.e4 e5 ");
  EXPECT_TRUE(rig.Controller().Form().MoveOrderSearch);
  ASSERT_EQ(rig.list.GetTotalGames(), 1);
  EXPECT_EQ(rig.list.Record(0).WhitePlayerName, "Open");
}

TEST(SearchForm, OKChecksTheBoxes) {
  struct Case {
    const char* what;
    std::function<void(TSearchForm&)> fill;
    const char* message;  // "" when OK goes through
  };
  const std::vector<Case> cases = {
      {"a year of three digits", [](TSearchForm& f) { f.StartingYear = "198"; },
       "The starting year must be four digits."},
      {"only an ending year", [](TSearchForm& f) { f.EndingYear = "1990"; },
       "The starting year must be four digits."},
      {"years the wrong way round",
       [](TSearchForm& f) {
         f.StartingYear = "1990";
         f.EndingYear = "1980";
       },
       "The starting year is greater than the ending year."},
      {"white names the wrong way round",
       [](TSearchForm& f) {
         f.StartingWhitePlayerName = "Zeta";
         f.EndingWhitePlayerName = "alpha";
       },
       "The starting white player name is greater than the ending name."},
      {"black names the wrong way round",
       [](TSearchForm& f) {
         f.StartingBlackPlayerName = "b";
         f.EndingBlackPlayerName = "a";
       },
       "The starting black player name is greater than the ending name."},
      {"a PGN file that was not chosen",
       [](TSearchForm& f) { f.WhereToPutGames = kPutGamesInPGNFile; },
       "You must choose a name for the PGN file."},
      {"everything in order",
       [](TSearchForm& f) {
         f.StartingWhitePlayerName = "  carlsen  ";
         f.StartingYear = "1980";
         f.EndingYear = "1989";
         f.StartingECOCode = "B";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    // Each case uses fresh prompts and expects its message only when `message` is non-empty. OK
    // must return true exactly when no message is expected.
    if (*c.message) prompts.Expect("message", c.message);
    FakeDialogs dialogs;
    TSearchForm form;
    c.fill(form);
    std::string exportName = "/x/last.pgn";
    TGameSearchCriteria criteria;
    EXPECT_EQ(AcceptSearchForm(form, prompts, dialogs, exportName, criteria), !*c.message);
    if (*c.message) continue;
    // Upper-casing keeps the leading spaces and drops the trailing ones, so "  carlsen  " becomes
    // "  CARLSEN".
    EXPECT_EQ(criteria.StartingWhitePlayerName, "  CARLSEN");
    // The 9 bytes of "  CARLSEN" plus 21 bytes of 0xFF make 30 bytes. 0xFF is the highest byte, so
    // no name beginning with the given text compares above this end.
    EXPECT_EQ(criteria.EndingWhitePlayerName, "  CARLSEN" + std::string(21, '\xFF'));
    EXPECT_EQ(criteria.StartingDate, "19800101");
    EXPECT_EQ(criteria.EndingDate, "1989????");
    EXPECT_EQ(criteria.EndingECOCode, "B\xFF\xFF");
    EXPECT_EQ(ChooseSearchKey(criteria), kGameSearchByWhitePlayer);
  }
  // The PGN file chosen becomes the output and the remembered export file.
  ScriptedPrompts prompts;
  FakeDialogs dialogs;
  dialogs.answer = "/y/found.pgn";
  TSearchForm form;
  form.WhereToPutGames = kPutGamesInBothListAndPGNFile;
  std::string exportName = "/x/last.pgn";
  TGameSearchCriteria criteria;
  ASSERT_TRUE(AcceptSearchForm(form, prompts, dialogs, exportName, criteria));
  // The save dialog opens in the folder of the remembered export name, "/x" from "/x/last.pgn".
  EXPECT_EQ(dialogs.openedIn, "/x");
  EXPECT_EQ(exportName, "/y/found.pgn");
  EXPECT_EQ(criteria.PGNFileName, "/y/found.pgn");
  // Reset.
  form.SetMoveOrder({{14, 34, 0, 1}});
  EXPECT_EQ(form.MoveOrderMemo(), "1.e4 ");
  form.Reset();
  EXPECT_EQ(form.MoveOrderMemo(), "(Any move order)");
  EXPECT_FALSE(form.MoveOrderSearch);
  EXPECT_EQ(form.WhereToPutGames, kPutGamesInList);
  EXPECT_TRUE(form.WhiteWins && form.BlackWins && form.Draws);
}

TEST(SearchForm, TheKeyFollowsTheFirstBoxGiven) {
  TGameSearchCriteria c;
  // White is the fallback when no box is given. Each step below adds a box that outranks the
  // previous ones: date, then ECO, then black name (an ending name alone is enough), then white
  // name.
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByWhitePlayer);
  c.StartingDate = "19800101";
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByDate);
  c.StartingECOCode = "B";
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByECOCode);
  c.EndingBlackPlayerName = "X";
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByBlackPlayer);
  c.StartingWhitePlayerName = "Y";
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByWhitePlayer);
  c.EncodedMoveOrders = {""};
  c.MoveOrderSearch = true;
  // A single empty encoded order does not count; two non-empty orders make the move order the key,
  // with one search range for each.
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByWhitePlayer);  // an empty move order is no key
  c.EncodedMoveOrders = {">R", "=G"};
  EXPECT_EQ(ChooseSearchKey(c), kGameSearchByMoveOrder);
  EXPECT_EQ(SearchRanges(c).size(), 2u);
}

TEST(GameFiles, TheListAddsRemovesAndCounts) {
  TempDir dir;
  const fs::path pgn = WriteAndIndex(dir, "a.pgn", "[White \"x\"]\n\n1. e4 *\n");
  TGameFilesList files(dir / "cache");
  FakeDialogs dialogs;
  dialogs.answer = pgn.string();
  files.AskToAddFile(dialogs, "/pgn/folder");
  EXPECT_EQ(dialogs.openedIn, "/pgn/folder");
  // "dir/./a.pgn" names the file already added, and the list still holds only one entry for it.
  files.AddFile((dir / "." / "a.pgn").string());  // the same file again
  // A missing file is still listed, without a count, and starts out checked like the others.
  files.AddFile((dir / "missing.pgn").string());
  ASSERT_EQ(files.GetNumberOfFiles(), 2);
  EXPECT_EQ(files.Line(0), pgn.string() + " (1)");
  EXPECT_EQ(files.Line(1), (dir / "missing.pgn").string());
  EXPECT_TRUE(files.GetChecked(1));
  files.SetChecked(1, false);
  EXPECT_FALSE(files.GetChecked(1));
  ScriptedPrompts prompts;
  prompts.Expect("message", "No file is highlighted.");
  // With no item highlighted (-1), only the message is shown and nothing is removed. Removing item
  // 0 then moves missing.pgn up to item 0.
  files.RemoveFile(-1, prompts);
  files.RemoveFile(0, prompts);
  EXPECT_EQ(files.GetGameFileNameFromItem(0), (dir / "missing.pgn").string());
}

TEST(GameList, RecordsKeepTheirFieldsAndOffsetsPast2GB) {
  TempDir dir;
  TGameList list(dir.Path());
  EXPECT_EQ(fs::path(list.WorkFile()).filename(), "$SEARCH$.$$$");
  // The work file is readable and writable by its owner only.
  EXPECT_EQ(ModeOf(list.WorkFile()), 0600u);
  TGameListRecord r;
  r.GameFileNumber = 3;
  // The offset is 2^33 + 7. The asserts read its low byte at index 4 and bit 33 as value 2 in byte
  // 4 + 33/8 = 8, which is least significant byte first.
  r.RecordNumber = (std::int64_t{1} << 33) + 7;
  r.Site = std::string(40, 's');
  // Thirty bytes end inside the last letter: it is left out whole.
  r.WhitePlayerName = "\xC3\x96zt\xC3\xBCrk, Ahmet Kemal Abdulla\xC3\x96";
  r.BlackPlayerName = "Berg";
  r.Date = "1985";
  r.Result = "1/2-1/2";
  r.ECOCode = "B22";
  const auto bytes = r.ToBytes();
  EXPECT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(bytes[8], 2);  // bit 33 of the offset
  list.AddThisGame(r);
  const TGameListRecord back = list.Record(0);
  EXPECT_EQ(back.GameFileNumber, 3);
  EXPECT_EQ(back.RecordNumber, r.RecordNumber);
  // Site is cut from 40 to 30 bytes.
  EXPECT_EQ(back.Site, std::string(30, 's'));
  // The name is 2+2+2+23 = 29 bytes before the last two-byte "Ö". Byte 30 would split that letter,
  // so 29 bytes are kept.
  EXPECT_EQ(back.WhitePlayerName, "\xC3\x96zt\xC3\xBCrk, Ahmet Kemal Abdulla");
  EXPECT_EQ(back.Result, "1/2-1/2");
  EXPECT_EQ(back.ECOCode, "B22");
  EXPECT_EQ(fs::file_size(list.WorkFile()), 128u);

  TGameStatistics s;
  for (const char* result : {"1-0", "1-0", "0-1", "1/2-1/2", "*", "1:0"}) s.Count(result);
  // The fourth part appears only while `Unknowns` is non-zero, as the next line shows. Counts of a
  // thousand or more get comma separators.
  EXPECT_EQ(s.Line(), "2-1-1-1");
  s.Unknowns = 0;
  s.WhiteWins = 1234;
  EXPECT_EQ(s.Line(), "1,234-1-1");
  // Clearing the list also truncates the work file to zero bytes.
  list.ClearTheGrid();
  EXPECT_EQ(list.GetTotalGames(), 0);
  EXPECT_EQ(fs::file_size(list.WorkFile()), 0u);
}

}  // namespace
}  // namespace tav::games::test
