// The game tree's windows, headless: the move-order window over a tree with
// two transpositions (candidates and statistics, the walk's list, Stop and
// Cancel in its progress window), and the gap report window (the list, the
// row that takes the ebook window to the gap, Stop).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "../../board/view/qt_test_environment.h"
#include "../games_test_util.h"
#include "../tree_test_util.h"
#include "games/view/gap_report_window.h"
#include "games/view/move_order_dialog.h"
#include "store/book45.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

// File dialogs that cancel every request, so the move-order window never touches a real file.
class TNoFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> OpenFile(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
};

// Runs `step` once the window's own event loop is running.
void Soon(std::function<void()> step) {
  // The step is queued on Qt's event queue. A test queues its steps before calling Execute, so
  // they run from the event loop Execute enters.
  QTimer::singleShot(0, std::move(step));
}

// Splits on newlines, dropping empty lines and trimming each one, so list text can be compared
// line by line.
std::vector<std::string> Lines(const QString& text) {
  std::vector<std::string> lines;
  for (const QString& l : text.split('\n', Qt::SkipEmptyParts))
    lines.push_back(l.trimmed().toStdString());
  return lines;
}

class MoveOrderWindowTest : public ::testing::Test {
 protected:
  // Three games reach the position after 1.d4 d5 2.c4 e6 by different orders, and the fourth
  // leaves after 2.Nf3. program is declared before window because the window is built from it.
  void SetUp() override {
    // The Queen's Gambit Declined reached three ways.
    MakeTree(dir / "tree.GMT",
             "[Date \"2001.01.01\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. c4 e6 1-0\n\n"
             "[Date \"2002.01.01\"]\n[Result \"1/2-1/2\"]\n\n1. c4 e6 2. d4 d5 1/2-1/2\n\n"
             "[Date \"2003.01.01\"]\n[Result \"0-1\"]\n\n1. d4 e6 2. c4 d5 0-1\n\n"
             "[Date \"2004.01.01\"]\n[Result \"1-0\"]\n\n1. d4 d5 2. Nf3 1-0\n");
    ASSERT_TRUE(program.Open((dir / "tree.GMT").string()));
  }

  TempDir dir;
  tav::test::ScriptedPrompts prompts;
  SteadyClock clock;
  TNoFileDialogs fileDialogs;
  TProgramGameTree program{prompts};
  TMoveOrderDialog window{program, tav::test::DefaultLibrary(), prompts, clock, fileDialogs};
  TMoveOrderSettings settings;
  std::string listShown;
  const std::vector<ChessMoveType> qgd = MovesOf({"d4", "d5", "c4", "e6"});
};

// Execute starts from 1.d4. Games one, three and four played it: d5 in games one and four, e6 in
// game three. Their results give White 2, Black 1 and no draws.
TEST_F(MoveOrderWindowTest, ShowsTheTreesCandidatesAndListsEveryMoveOrderOnOk) {
  window.SetShowList(
      [&](TMoveOrderListForm& list) { listShown = list.Memo()->toPlainText().toStdString(); });
  const auto play = [&](const char* notation) {
    const QList<QListWidgetItem*> found =
        window.CandidatePane()->findItems(notation, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << notation;
    window.CandidatePane()->setCurrentItem(found[0]);
    // Selects the item and emits itemClicked, as a click on it would.
    emit window.CandidatePane()->itemClicked(found[0]);
  };
  const std::vector<ChessMoveType> d4 = MovesOf({"d4"});
  Soon([&] {
    // After 1.d4: d5 (two games) before e6 (one); the results of 1.d4's games.
    ASSERT_EQ(window.CandidatePane()->count(), 2);
    EXPECT_EQ(window.CandidatePane()->item(0)->text(), "d5");
    EXPECT_EQ(window.CandidatePane()->item(1)->text(), "e6");
    EXPECT_EQ(window.WhiteLabel()->text(), "2");
    EXPECT_EQ(window.BlackLabel()->text(), "1");
    EXPECT_EQ(window.DrawsLabel()->text(), "0");
    EXPECT_TRUE(window.AllPossibleMoveOrdersCheckBox()->isEnabled());
    EXPECT_TRUE(window.SortByComboBox()->isEnabled());
    play("d5");
    play("c4");
    play("e6");
    EXPECT_EQ(EncodeMoveOrderSquares(window.Controller().Line().Moves),
              EncodeMoveOrderSquares(qgd));
    EXPECT_EQ(window.PastMovesGrid()->rowCount(), 2);
    window.AllPossibleMoveOrdersCheckBox()->setChecked(true);
    window.accept();
  });
  ASSERT_TRUE(window.Execute(&d4, settings));
  // The three move orders of the tree's games.
  std::vector<std::string> lines = Lines(QString::fromStdString(listShown));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"1.c4 e6 2.d4 d5", "1.d4 d5 2.c4 e6", "1.d4 e6 2.c4 d5"}));
  // One encoded line for each of the three move orders.
  EXPECT_EQ(window.Result().Encoded.size(), 3u);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(MoveOrderWindowTest, StopInTheProgressWindowKeepsWhatWasFoundAndCancelRestoresTheLine) {
  // The window's line before: 1.e4, kept with OK.
  const std::vector<ChessMoveType> e4 = MovesOf({"e4"});
  // The first Execute only sets the window's line to 1.e4 so that Cancel has a line to restore.
  window.SetShowList([&](TMoveOrderListForm&) {});
  Soon([&] { window.accept(); });
  ASSERT_TRUE(window.Execute(&e4, settings));
  const TMoveOrderLine before = window.Controller().Line();
  ASSERT_EQ(before.Plies(), 1);

  // Cancel while the walk runs: nothing listed, the line as it was.
  bool listed = false;
  window.SetShowList([&](TMoveOrderListForm&) { listed = true; });
  Soon([&] {
    window.AllPossibleMoveOrdersCheckBox()->setChecked(true);
    // Queued from inside the first step, the click runs only after accept has started the walk and
    // its progress window.
    Soon([&] { window.ProgressDialog()->CancelButton()->click(); });
    window.accept();
  });
  // Cancel makes Execute return false, never calls the show-list callback, restores 1.e4 and hides
  // the progress window.
  EXPECT_FALSE(window.Execute(&qgd, settings));
  EXPECT_FALSE(listed);
  EXPECT_TRUE(window.Controller().Line() == before);
  EXPECT_FALSE(window.ProgressDialog()->isVisible());

  // Stop: the move orders found so far are listed and the list says so.
  QString bounds;
  window.SetShowList([&](TMoveOrderListForm& list) { bounds = list.BoundsLabel()->text(); });
  Soon([&] {
    window.AllPossibleMoveOrdersCheckBox()->setChecked(true);
    Soon([&] { window.ProgressDialog()->StopButton()->click(); });
    window.accept();
  });
  // Stop returns true with fewer than three orders, and the list's label says "stopped". The line
  // becomes the one passed in.
  EXPECT_TRUE(window.Execute(&qgd, settings));
  EXPECT_TRUE(window.Result().Stopped);
  EXPECT_LT(window.Result().Encoded.size(), 3u);
  EXPECT_NE(bounds.indexOf("stopped"), -1);
  EXPECT_EQ(EncodeMoveOrderSquares(window.Controller().Line().Moves), EncodeMoveOrderSquares(qgd));
}

// With the tree closed, the tree options are disabled and no candidates show. OK then lists only
// the line itself.
TEST_F(MoveOrderWindowTest, WithoutATreeTheTreeOptionsAreOffAndOkListsTheLine) {
  program.Close();
  window.SetShowList(
      [&](TMoveOrderListForm& list) { listShown = list.Memo()->toPlainText().toStdString(); });
  Soon([&] {
    EXPECT_FALSE(window.AllPossibleMoveOrdersCheckBox()->isEnabled());
    EXPECT_FALSE(window.SortByComboBox()->isEnabled());
    EXPECT_EQ(window.CandidatePane()->count(), 0);
    EXPECT_EQ(window.DrawsLabel()->text(), "0");
    window.accept();
  });
  ASSERT_TRUE(window.Execute(&qgd, settings));
  EXPECT_EQ(listShown, "1.d4 d5 2.c4 e6 ");
  EXPECT_EQ(window.Result().Encoded, (std::vector<std::string>{EncodeMoveOrderSquares(qgd)}));
}

// ---- the gap report ----

class GapWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // White's repertoire: 1.e4, answering 1...c5 with 2.Nf3. The tree: 1...c5
    // (answered), 1...e5 in 40 games (a gap), 1...e6 in 5 (below 10).
    ebookFile = (dir / "white.4MD").string();
    {
      TBook45 book(prompts);
      ASSERT_TRUE(book.CreateDatabase(ebookFile));
      book.OpenDatabase(ebookFile);
      // Each pair is a line from the initial position and the candidates stored after it; the last
      // entry has none.
      const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> ebook = {
          {{}, {"e4"}}, {{"e4"}, {"c5"}}, {{"e4", "c5"}, {"Nf3"}}, {{"e4", "c5", "Nf3"}, {}}};
      for (const auto& [line, candidates] : ebook) {
        TPositionInformation info;
        info.Board = After(line);
        for (const std::string& san : candidates)
          info.CandidateArray[info.NumberOfCandidates++].Move = Move(info.Board, san);
        book.UpdateEverything(info);
      }
    }
    // Results run white, black, draws, year. After 1.e4, c5 has 55 games, e5 has 40 and e6 has 5.
    std::vector<TreeRowSpec> rows = {
        {After({}), {50, 30, 20, 2020}, {Move(After({}), "e4")}, {}},
        {After({"e4"}),
         {50, 30, 20, 2020},
         {Move(After({"e4"}), "c5"), Move(After({"e4"}), "e5"), Move(After({"e4"}), "e6")},
         {}},
        {After({"e4", "c5"}), {25, 15, 15, 2019}, {}, {}},
        {After({"e4", "e5"}), {20, 10, 10, 2021}, {}, {}},
        {After({"e4", "e6"}), {2, 2, 1, 2018}, {}, {}},
    };
    WriteTree(dir / "tree.GMT", rows);
    ASSERT_TRUE(program.Open((dir / "tree.GMT").string()));
    book.OpenDatabaseReadOnly(ebookFile);
  }

  // The first function hands over the member book; the second records every line the ebook window
  // is asked to show.
  TGapReportWindow::TEbookLink Link() {
    return {[this]() -> TBook45& { return book; },
            [this](const std::vector<ChessMoveType>& moves) { jumps.push_back(moves); }};
  }

  TempDir dir;
  tav::test::ScriptedPrompts prompts;
  TProgramGameTree program{prompts};
  std::string ebookFile;
  TBook45 book{prompts};
  std::vector<std::vector<ChessMoveType>> jumps;
};

TEST_F(GapWindowTest, ListsTheGapAboveTheMinimumAndARowTakesTheEbookWindowThere) {
  TGapReportWindow window(program, prompts, Link());
  window.SetUserPlaysWhite(true);
  // With a minimum of 10: 1...c5 is answered by 2.Nf3, 1...e6 has only 5 games, and that leaves
  // 1...e5 as the one gap.
  window.MinGamesBox()->setValue(10);
  ASSERT_TRUE(window.Find());
  QTreeWidget* list = window.GapList();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  const QTreeWidgetItem* row = list->topLevelItem(0);
  EXPECT_EQ(row->text(0), "40");
  // 40 of the 100 games after 1.e4 gives 40%.
  EXPECT_EQ(row->text(1), "40%");
  EXPECT_EQ(row->text(2), "20 / 10 / 10");
  EXPECT_EQ(row->text(3), "2021");
  EXPECT_EQ(row->text(4), "1.e4 e5");
  EXPECT_NE(window.StatusLabel()->text().indexOf("1 gap in"), -1);
  // Activating the row: the ebook window goes to the position after 1.e4.
  emit list->itemActivated(list->topLevelItem(0), 0);
  ASSERT_EQ(jumps.size(), 1u);
  // The jump carries the moves up to the position after 1.e4, where the gap's move 1...e5 is
  // played.
  EXPECT_EQ(EncodeMoveOrderSquares(jumps[0]), EncodeMoveOrderSquares(MovesOf({"e4"})));

  // A lower minimum brings in 1...e6; Black's side has no gaps here.
  window.MinGamesBox()->setValue(5);
  ASSERT_TRUE(window.Find());
  EXPECT_EQ(list->topLevelItemCount(), 2);
  window.SetUserPlaysWhite(false);
  ASSERT_TRUE(window.Find());
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(GapWindowTest, StopKeepsWhatWasFoundAndNoTreeIsSaidPlainly) {
  TGapReportWindow window(program, prompts, Link());
  // Cancelling the progress dialog at the first progress signal stops the search after it has
  // begun.
  const QMetaObject::Connection stop = QObject::connect(&window, &TGapReportWindow::progressed,
                                                        [&] { window.ProgressDialog()->cancel(); });
  ASSERT_TRUE(window.Find());
  EXPECT_TRUE(window.Report().Stopped);
  EXPECT_NE(window.StatusLabel()->text().indexOf("Stopped"), -1);
  EXPECT_FALSE(window.ProgressDialog()->isVisible());
  // With the connection removed, the next search runs to the end and is not marked stopped.
  QObject::disconnect(stop);
  ASSERT_TRUE(window.Find());
  EXPECT_FALSE(window.Report().Stopped);

  // With no tree open, Find shows the message and returns false.
  program.Close();
  prompts.Expect("message",
                 "No game tree is open. Choose one in the preferences, or with \"Select "
                 "ZovuVedadi File...\" in the move-order window.");
  EXPECT_FALSE(window.Find());
  EXPECT_TRUE(prompts.Done());
}

}  // namespace
}  // namespace tav::games::test
