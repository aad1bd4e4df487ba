// The search windows headless: the game files window over its list, the
// boxes of "Search for Games" and their checks, Stop in the progress window
// reaching a real search, and the game list drawn from its work file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "games/game_search.h"
#include "games/view/game_list_window.h"
#include "games/view/game_search_windows.h"
#include "games_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::TScriptedDialogs;
using tav::test::WriteFile;

// Writes a PGN of the given number of games. Each has White "Player<i>", the result 1-0 and the
// moves 1.e4 e5.
fs::path WritePGN(const TempDir& dir, const std::string& name, int games) {
  std::string text;
  for (int i = 0; i < games; ++i)
    text += "[White \"Player" + std::to_string(i) + "\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n";
  WriteFile(dir / name, text);
  return dir / name;
}

TEST(GameFilesWindow, AddsChecksAndRemovesFilesOfTheList) {
  TempDir dir;
  const fs::path indexed = WriteAndIndex(dir, "a.pgn", "[White \"A\"]\n\n1. e4 *\n\n");
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TGameFilesList files(dir / "cache");
  TGameFilesWindow window(files, prompts, dialogs, "/home/user/pgn/");
  // With an empty list, the list widget stays hidden.
  EXPECT_FALSE(window.List()->isVisibleTo(&window)) << "an empty list shows how to fill it";

  // Answers are queued in order: the file path for the first AddFile and a cancel for the second.
  // Asked records each request as "open|title|folder".
  dialogs.Answer(indexed.string()).Answer(std::nullopt);
  window.AddFile();
  window.AddFile();  // cancelled: nothing added
  EXPECT_EQ(dialogs.Asked, (std::vector<std::string>{"open|Add a Game File|/home/user/pgn/",
                                                     "open|Add a Game File|/home/user/pgn/"}));
  ASSERT_EQ(window.List()->count(), 1);
  EXPECT_EQ(window.List()->item(0)->text().toStdString(), indexed.string() + " (1)");
  EXPECT_EQ(window.List()->item(0)->checkState(), Qt::Checked);

  window.List()->item(0)->setCheckState(Qt::Unchecked);
  // Unchecking the item in the widget reaches the files list directly.
  EXPECT_FALSE(files.GetChecked(0));

  // With no row selected, RemoveFile only shows the message; once row 0 is current it removes the
  // file from both the list and the widget.
  window.List()->clearSelection();
  prompts.Expect("message", "No file is highlighted.");
  window.RemoveFile();
  window.List()->setCurrentRow(0);
  window.RemoveFile();
  EXPECT_EQ(files.GetNumberOfFiles(), 0);
  EXPECT_EQ(window.List()->count(), 0);
}

struct TSearchWindowRig {
  // The window is built in the initializer list from the members declared before it. form,
  // prompts, dialogs and exportFile therefore already exist when the window takes them.
  TSearchWindowRig() : window(form, prompts, dialogs, exportFile) {}
  TSearchForm form;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  std::string exportFile = "/home/user/exports/last.pgn";
  TSearchForGamesDialog window;
};

TEST(SearchForGamesWindow, OkTurnsTheBoxesIntoCriteria) {
  TSearchWindowRig rig;
  rig.window.Box(0)->setText("smi");
  rig.window.Box(4)->setText("B2");
  rig.window.Box(6)->setText("1980");
  rig.window.Box(7)->setText("1989");
  // Unchecking result box 2 turns off Draws.
  rig.window.ResultBox(2)->setChecked(false);
  // Choice 2 puts games in both the list and a PGN file, so the file dialog is asked once. The
  // chosen path is stored in the criteria and written back to exportFile.
  rig.window.SetWhereToPutGames(2);
  rig.dialogs.Answer("/home/user/exports/found.pgn");
  rig.window.accept();
  EXPECT_EQ(rig.window.result(), QDialog::Accepted);
  const TGameSearchCriteria& c = rig.window.Criteria();
  EXPECT_EQ(c.StartingWhitePlayerName, "SMI");
  EXPECT_EQ(c.EndingWhitePlayerName.substr(0, 3), "SMI");
  EXPECT_EQ(c.StartingECOCode, "B2");
  EXPECT_EQ(c.StartingDate, "19800101");
  EXPECT_EQ(c.EndingDate, "1989????");
  EXPECT_TRUE(c.WhiteWins);
  EXPECT_FALSE(c.Draws);
  EXPECT_EQ(c.WhereToPutGames, kPutGamesInBothListAndPGNFile);
  EXPECT_EQ(c.PGNFileName, "/home/user/exports/found.pgn");
  EXPECT_EQ(rig.exportFile, "/home/user/exports/found.pgn");
  EXPECT_EQ(rig.dialogs.Asked.size(), 1u);
  EXPECT_EQ(rig.form.StartingWhitePlayerName, "smi") << "the boxes are kept for the next search";
}

TEST(SearchForGamesWindow, ABadBoxKeepsTheWindowOpenAndResetEmptiesIt) {
  TSearchWindowRig rig;
  // A three-digit year is refused with a message, and the dialog stays open with the text as
  // typed.
  rig.window.Box(6)->setText("198");
  rig.prompts.Expect("message", "The starting year must be four digits.");
  rig.window.accept();
  EXPECT_NE(rig.window.result(), QDialog::Accepted);
  EXPECT_EQ(rig.window.Box(6)->text(), "198");

  // Choice 1 needs a PGN file name; cancelling the file dialog refuses OK.
  rig.window.SetWhereToPutGames(1);
  rig.prompts.Expect("message", "You must choose a name for the PGN file.");
  rig.window.Box(6)->clear();
  rig.dialogs.Answer(std::nullopt);
  rig.window.accept();
  EXPECT_NE(rig.window.result(), QDialog::Accepted);

  rig.window.ResultBox(0)->setChecked(false);
  // Reset empties all eight boxes, checks result box 0 again and clears the move order.
  rig.window.Reset();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(rig.window.Box(i)->text().isEmpty()) << i;
  EXPECT_TRUE(rig.window.ResultBox(0)->isChecked());
  EXPECT_FALSE(rig.window.MoveOrderSearchBox()->isChecked());
  EXPECT_EQ(rig.window.MoveOrderMemo(), "(Any move order)");
}

TEST(SearchForGamesWindow, ShowsTheMoveOrderOfTheEbookLine) {
  TSearchForm form;
  const std::vector<ChessMoveType> line = {{14, 34, 0, 1}};  // 1.e4
  // With a move order set before the window is built, the move-order box starts checked and the
  // memo shows the line in readable form.
  form.SetMoveOrder(line);
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  std::string exportFile;
  TSearchForGamesDialog window(form, prompts, dialogs, exportFile);
  EXPECT_TRUE(window.MoveOrderSearchBox()->isChecked());
  EXPECT_EQ(window.MoveOrderMemo().toStdString(), ReadableMoveOrder(line));
}

TEST(SearchProgressWindow, StopEndsARealSearchAndKeepsWhatWasFound) {
  TempDir dir;
  const fs::path pgn = WritePGN(dir, "many.pgn", 40);
  IndexFile(pgn, dir / "cache");
  TGameList list(dir.Path());
  TGameListWindowSink sink(list);
  TSearchProgressWindow window;
  window.Start("Searching for Games", "Searching...", false);
  FailingPrompts prompts;
  SteadyClock clock;
  TGameSearcher searcher(prompts, window, clock, dir / "cache", nullptr, true);
  // Stop is pressed before the search begins. The search still sees it, ends early with fewer than
  // 40 games listed and leaves Stop disabled.
  window.StopButton()->click();
  const TSearchSummary s = searcher.SearchForGames({{pgn.string(), true}}, {}, &sink);
  EXPECT_TRUE(s.Interrupted);
  EXPECT_LT(list.GetTotalGames(), 40);
  EXPECT_FALSE(window.StopButton()->isEnabled());

  // Calling Start again clears the earlier Stop, so the second search lists all 40 games.
  window.Start("Searching for Games", "Searching...", false);
  TGameSearcher again(prompts, window, clock, dir / "cache", nullptr, true);
  list.ClearTheGrid();
  const TSearchSummary all = again.SearchForGames({{pgn.string(), true}}, {}, &sink);
  EXPECT_FALSE(all.Interrupted) << "Start forgets the last Stop";
  EXPECT_EQ(list.GetTotalGames(), 40);
  EXPECT_EQ(window.CountText(), "Games found: 40");
}

TEST(GameListWindow, DrawsTheRowsFromTheWorkFile) {
  TempDir dir;
  TGameList list(dir.Path());
  TGameListWindow window(list);
  EXPECT_FALSE(window.Grid()->isVisibleTo(&window)) << "an empty list says how to fill it";
  const char* results[] = {"1-0", "1/2-1/2", "0-1", "*", "1-0"};
  // Five records go straight into the work file. Row 3 carries the "*" result.
  for (int i = 0; i < 5; ++i) {
    TGameListRecord r;
    r.GameFileNumber = 0;
    r.RecordNumber = 100 * i;
    r.ECOCode = "B2" + std::to_string(i);
    r.WhitePlayerName = "White " + std::to_string(i);
    r.BlackPlayerName = "Černý";
    r.Result = results[i];
    r.Date = "1985";
    r.Site = "Praha";
    list.AddThisGame(r);
  }
  // Refresh(true) shows the grid and the More Games button; Refresh(false) hides the button.
  window.Refresh(true);
  EXPECT_TRUE(window.Grid()->isVisibleTo(&window));
  const QAbstractItemModel& model = *window.Grid()->model();
  ASSERT_EQ(model.rowCount(), 5);
  QStringList headers;
  for (int c = 0; c < model.columnCount(); ++c)
    headers << model.headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers.join(","), "ECO,White,Black,Result,Year,Site");
  QStringList row;
  for (int c = 0; c < model.columnCount(); ++c) row << model.index(3, c).data().toString();
  EXPECT_EQ(row.join("|"), "B23|White 3|Černý|*|1985|Praha");
  EXPECT_EQ(window.CountText(), "5 games");
  // The five results give counts of two, one, one and one.
  EXPECT_EQ(window.StatisticsText(), "Results: 2-1-1-1");
  EXPECT_TRUE(window.MoreGamesButton()->isVisibleTo(&window));
  window.Refresh(false);
  EXPECT_FALSE(window.MoreGamesButton()->isVisibleTo(&window));
}

}  // namespace
}  // namespace tav::games::test
