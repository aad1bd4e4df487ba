// The ebook window as the user drives it: board drags and clicks, the move
// box, menus and keys, the candidate list and its pop-up menu, on real
// ebooks, with prompts and dialogs that fail on anything unscripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <optional>

#include "core/fen.h"
#include "core/notation.h"
#include "ebook_window/figurines.h"
#include "ebook_window/view/ebook_dialogs.h"
#include "window_rig.h"

namespace tav::test {
namespace {

// Notation as the figurine displays draw it.
QString F(const std::string& notation) {
  return QString::fromStdString(FigurineNotation(notation, TPieceLetters{}));
}
std::vector<QString> Fs(std::initializer_list<const char*> notations) {
  std::vector<QString> out;
  for (const char* n : notations) out.push_back(F(n));
  return out;
}

// Squares.
constexpr int e2 = 14, e4 = 34, d2 = 13, d4 = 33, g1 = 6, f3 = 25, e7 = 64, e5 = 44;

TEST(EbookWindow, NewEbookDraggingE2E4) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  EXPECT_EQ(rig.w->windowTitle(), "Repertoire");
  EXPECT_TRUE(rig.Rows().empty());
  EXPECT_EQ(rig.w->SideToMovePane()->text(), "W");
  // The start gets a rate (from the rate box) and a certainty (the track
  // bar); the new position inherits both.
  rig.w->RateBox()->activated(3);  // code 2: White is slightly better
  rig.w->CertaintyBar()->setValue(2);
  rig.Drag(e2, e4);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  EXPECT_EQ(GetPiece(rig.w->Diagram()->GetBoard(), e4), kWhitePawn);
  EXPECT_EQ(rig.w->SideToMovePane()->text(), "B");
  // Stored at once: the start's candidate and the new position.
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{"e2e4"});
  const TPositionInformation after = ReadRecord(rig.file, After({"e4"}));
  EXPECT_EQ(after.StaticInformantRate, kWhiteAd);
  EXPECT_EQ(after.BacksolvedInformantRate, kWhiteAd);
  EXPECT_EQ(after.Certainty, 2);
  EXPECT_EQ(after.TotalVariationsInTree, 1);
  EXPECT_EQ(after.NumericAssessment, kNoNumericAssessment);
  EXPECT_EQ(rig.w->PastMovesGrid()->item(0, 0)->text(), "1. e4");

  rig.Menu("Back One Ply");
  EXPECT_EQ(rig.Rows(), Fs({"e4"}));
  EXPECT_EQ(rig.w->CandidateList()->HighlightedRow(), 0);
  rig.Drag(d2, d4);
  rig.Key(rig.w->CandidateList(), Qt::Key_Left);  // left arrow: back one ply
  EXPECT_EQ(rig.Rows(), Fs({"e4", "d4"}));
  EXPECT_EQ(rig.w->CandidateList()->HighlightedRow(), 1);  // where we came from
}

// Counts the shortcut events an action gets and keeps them from it.
class ShortcutCatcher : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    ++caught;
    return true;
  }
  int caught = 0;
};

// Every shortcut of the window's menus: in its menu, with its key, unique
// in the window (Qt runs no shortcut that two actions share), and the key
// pressed on the window runs the command.
TEST(EbookWindow, MenuShortcuts) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  struct Row {
    const char* menu;
    const char* text;
    QKeySequence key;
  };
  const std::vector<Row> table = {
      {"Edit", "Undo", QKeySequence("Ctrl+Z")},
      {"Edit", "Redo", QKeySequence("Ctrl+Shift+Z")},
      {"Edit", "Paste Engine Analysis", QKeySequence("Ctrl+G")},
      {"Go", "Jump to Starting Position", QKeySequence("Alt+F2")},
      {"Go", "Back to Start", QKeySequence("F2")},
      {"Go", "Back to Last Branch", QKeySequence("F5")},
      {"Go", "Back One Ply", QKeySequence("F8")},
      {"Go", "Forward One Ply", QKeySequence("F9")},
      {"Go", "Next Branch", QKeySequence("F6")},
      {"Go", "Jump to Board Name...", QKeySequence("Alt+F3")},
      {"Go", "Jump to Next Name", QKeySequence("F3")},
      {"Go", "Jump to Previous Name", QKeySequence("Shift+F3")},
      {"Candidate", "(None)", QKeySequence("Alt+0")},
      {"Candidate", "!", QKeySequence("Alt+1")},
      {"Candidate", "!?", QKeySequence("Alt+2")},
      {"Candidate", "!!", QKeySequence("Alt+3")},
      {"Candidate", "?", QKeySequence("Alt+4")},
      {"Candidate", "?!", QKeySequence("Alt+5")},
      {"Candidate", "??", QKeySequence("Alt+6")},
      {"Candidate", "Move Up", QKeySequence("Alt+U")},
      {"Candidate", "Move Down", QKeySequence("Alt+V")},
      {"Candidate", "Delete", QKeySequence("Alt+D")},
      {"Commands", "Add Moves That Transpose", QKeySequence("Ctrl+T")},
  };
  std::map<QString, QString> owners;  // every shortcut of the window, by key
  for (QAction* a : rig.w->findChildren<QAction*>())
    for (const QKeySequence& k : a->shortcuts()) {
      const QString text = a->text().remove('&');
      EXPECT_TRUE(owners.emplace(k.toString(), text).second)
          << k.toString().toStdString() << " runs both " << owners[k.toString()].toStdString()
          << " and " << text.toStdString();
    }
  // Something to undo and to redo, so that both commands are enabled.
  for (const char* m : {"e4", "d4"}) {
    rig.Type(m);
    rig.Menu("Back One Ply");
  }
  rig.Menu("Undo");
  QApplication::setActiveWindow(rig.w);
  for (const Row& row : table) {
    SCOPED_TRACE(row.text);
    QAction* action = rig.w->Command(row.text);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_EQ(action->shortcut(), row.key);
    bool inMenu = false;
    for (QObject* o : action->associatedObjects())
      if (auto* m = qobject_cast<QMenu*>(o); m && m->title().remove('&') == row.menu) inMenu = true;
    EXPECT_TRUE(inMenu) << "not in the menu " << row.menu;
    // The key pressed on the window reaches the command (which is kept from
    // running: the commands themselves are tested on their own).
    ShortcutCatcher catcher;
    action->installEventFilter(&catcher);
    QTest::keySequence(rig.w, row.key);
    action->removeEventFilter(&catcher);
    EXPECT_EQ(catcher.caught, 1) << "the key did not reach the command";
  }
}

// The window's own timers, left to run: clicks on the list are played by
// the 30 ms timer (every queued click), and the work of the delayed refresh
// (past moves, settling the position) waits for the 400 ms timer, once for
// any number of steps taken before it fires.
TEST(EbookWindow, CandidateClickAndDelayedRefreshTimersRun) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"e4", "e5"}) rig.Type(m);
  rig.Menu("Back to Start");
  QSignalSpy settled(rig.w.data(), &TEbookWindow::positionSettled);
  TCandidateListBox* list = rig.w->CandidateList();
  const QPoint row0 = list->RowRect(0).topLeft() + QPoint(20, list->RowHeight() / 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row0);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);  // queued, not yet played
  QTRY_COMPARE_WITH_TIMEOUT(rig.C().NumberOfPliesPlayed(), 2, 5000);
  QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 5000);
  EXPECT_EQ(rig.w->PastMovesGrid()->item(0, 1)->text(), "e5");

  // Steps taken one after the other: one delayed refresh at the end.
  settled.clear();
  rig.w->Command("Back One Ply")->trigger();
  rig.w->Command("Back One Ply")->trigger();
  EXPECT_EQ(settled.count(), 0);
  EXPECT_EQ(rig.w->PastMovesGrid()->item(0, 1)->text(), "e5");  // not yet refreshed
  QTRY_COMPARE_WITH_TIMEOUT(settled.count(), 1, 5000);
  QTest::qWait(500);
  EXPECT_EQ(settled.count(), 1);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_TRUE(!rig.w->PastMovesGrid()->item(0, 0) ||
              rig.w->PastMovesGrid()->item(0, 0)->text().isEmpty());
}

TEST(EbookWindow, TypedAndDraggedMovesLeaveTheSameLastMoveMark) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  TChessDiagram2D& board = *rig.w->Diagram();
  const auto mark = std::make_optional(std::make_pair(SquareType(e2), SquareType(e4)));
  rig.Type("e4");
  board.FinishAnimation();
  EXPECT_EQ(board.LastMoveMark(), mark);
  EXPECT_TRUE(board.TopLayerArrows().empty());
  rig.Menu("Back One Ply");
  EXPECT_FALSE(board.LastMoveMark());
  rig.Drag(e2, e4);
  EXPECT_EQ(board.LastMoveMark(), mark);
  EXPECT_TRUE(board.TopLayerArrows().empty());
  rig.Menu("Back One Ply");
  rig.ClickRow(0);  // a candidate played from the list
  board.FinishAnimation();
  EXPECT_EQ(board.LastMoveMark(), mark);
}

TEST(EbookWindow, UndoAndRedoFromTheEditMenu) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  QAction* undo = rig.w->Command("Undo");
  QAction* redo = rig.w->Command("Redo");
  ASSERT_TRUE(undo && redo);
  EXPECT_FALSE(undo->isEnabled());

  // Each change made in the window, undone and redone row for row; each
  // undo and redo goes back to the start, where the change was made.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a dragged move", [&] { rig.Drag(e2, e4); }},
      {"a typed move", [&] { rig.Type("d4"); }},
      {"a colour mark", [&] { rig.Menu("Mark Green"); }},
      {"a symbol", [&] { rig.Menu("!?"); }},
      {"a comment",
       [&] {
         QTest::keyClicks(rig.w->CommentEditor(), "The Sicilian.");
         rig.Menu("Forward One Ply");  // written when the user moves on
       }},
      {"a candidate deleted", [&] { rig.Menu("Delete"); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    const std::vector<std::string> before = Dump(rig.file);
    change();
    const std::vector<std::string> after = Dump(rig.file);
    ASSERT_NE(after, before);
    EXPECT_TRUE(undo->isEnabled());
    rig.Menu("Undo");
    EXPECT_EQ(Dump(rig.file), before);
    EXPECT_TRUE(redo->isEnabled());
    rig.Menu("Redo");
    EXPECT_EQ(Dump(rig.file), after);
    EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  }
  // Several levels deep.
  for (int i = 0; i < 6; ++i) rig.Menu("Undo");
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{});
  for (int i = 0; i < 6; ++i) rig.Menu("Redo");
  EXPECT_FALSE(redo->isEnabled());

  // Nothing to undo after closing and reopening.
  const std::vector<std::string> stored = Dump(rig.file);
  rig.Reopen();
  EXPECT_FALSE(rig.w->Command("Undo")->isEnabled());
  rig.Menu("Undo");
  EXPECT_EQ(Dump(rig.file), stored);
}

TEST(EbookWindow, TheThirtyFirstCandidateIsRefused) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.clipboard.text = "k7/8/8/8/3Q4/8/8/1R4K1 w - -";
  rig.Menu("Paste FEN From Clipboard");
  TChessParser parser;
  parser.SetBoard(rig.C().CurrentBoard());
  const std::vector<ChessMoveType> legal = parser.LegalMoves();
  ASSERT_GT(legal.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    rig.Type(CoordinateMove(legal[i]));
    rig.Key(rig.w->CandidateList(), Qt::Key_Left);
  }
  ASSERT_EQ(rig.Rows().size(), 30u);
  rig.prompts.Expect("message", "AddCandidate() No more candidates can be added.");
  rig.Drag(legal[30].FromSquare, legal[30].ToSquare);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.w->Diagram()->GetBoard(), rig.C().CurrentBoard());
}

TEST(EbookWindow, TheFiveHundredAndFirstPlyIsRefused) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"Nf3", "Nf6", "Ng1", "Ng8"}) rig.Type(m);
  rig.Close();
  // A bookmark of 500 plies shuffling the knights; reopening replays it.
  {
    QuietPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabase(rig.file);
    const ChessMoveType cycle[] = {{6, 25, 0, 1}, {76, 55, 0, 1}, {25, 6, 0, 1}, {55, 76, 0, 1}};
    std::vector<ChessMoveType> moves;
    for (int i = 0; i < kMaxPlies; ++i) moves.push_back(cycle[i % 4]);
    book.SaveBookmark(InitialBoard(), moves);
  }
  ASSERT_TRUE(rig.Open(false));
  ASSERT_EQ(rig.C().NumberOfPliesPlayed(), kMaxPlies);
  rig.prompts.Expect("message", "HandleDraggedMove(), No more moves can be played");
  rig.Drag(g1, f3);
  rig.prompts.Expect("message", "No more moves can be played.");
  rig.Type("Nf3");
  rig.prompts.Expect("message", "MakeMove() No more moves can be played.");
  rig.Menu("Forward One Ply");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), kMaxPlies);
  EXPECT_EQ(rig.w->PastMovesGrid()->rowCount(), 251);
}

TEST(EbookWindow, TypedMoves) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.Type("Nf3!?");
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{"g1f3!?"});
  EXPECT_TRUE(rig.w->MoveBox()->text().isEmpty());
  rig.Type("e7e5");  // coordinates
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.w->PastMovesGrid()->item(0, 1)->text(), "e5");
  const std::int64_t positions = rig.C().Store().NumberOfPositions();
  for (const char* bad : {"Qh5", "e4e6", "K"}) {
    rig.prompts.Expect("beep", "");
    rig.Type(bad);
    EXPECT_EQ(rig.w->MoveBox()->text().toStdString(), bad);
  }
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.C().Store().NumberOfPositions(), positions);
  EXPECT_TRUE(StoredCandidates(rig.file, rig.C().CurrentBoard()).empty());
  rig.Key(rig.w->CandidateList(), Qt::Key_Left);
  rig.Key(rig.w->CandidateList(), Qt::Key_Left);
  EXPECT_EQ(rig.Rows(), Fs({"Nf3!?"}));
}

// 1.e4 e5 2.Nf3 (Nc6 | d6) and 1.d4 d5 2.Nf3 Nf6 3.Ng1 Ng8, which comes back
// to the position after 1...d5.
void BuildTree(WindowRig& rig) {
  for (const char* m : {"e4", "e5", "Nf3", "Nc6"}) rig.Type(m);
  rig.Menu("Back One Ply");
  rig.Type("d6");
  rig.Menu("Jump to Starting Position");
  for (const char* m : {"d4", "d5", "Nf3", "Nf6", "Ng1", "Ng8"}) rig.Type(m);
  rig.Menu("Jump to Starting Position");
}

TEST(EbookWindow, NavigationByBranches) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  BuildTree(rig);
  rig.Menu("Next Branch");  // stops at the branch after 2.Nf3
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 3);
  EXPECT_EQ(rig.Rows(), Fs({"...Nc6", "...d6"}));
  rig.Key(rig.w->CandidateList(), Qt::Key_Down);
  rig.w->BoardButtons()[4]->click();  // next branch: d6 is a leaf
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 4);
  rig.prompts.Expect("message", "VCRNextBranchButtonClick() - There are no candidates.");
  rig.Menu("Next Branch");
  rig.Menu("Back to Last Branch");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 3);
  EXPECT_EQ(rig.w->CandidateList()->HighlightedRow(), 1);
  rig.w->BoardButtons()[1]->click();  // back to last branch: the start
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.w->CandidateList()->HighlightedRow(), 0);
  rig.ClickRow(1);  // d4
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  rig.Menu("Next Branch");  // ...d5 Nf3 Nf6 Ng1 Ng8 repeats the position after 1...d5
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 6);
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4", "d5"}));
  rig.Menu("Back to Start");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.w->CandidateList()->HighlightedRow(), 1);
}

TEST(EbookWindow, PastMovesGridOfALineStartingWithBlack) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.clipboard.text = GetEPDString(After({"e4"}));
  rig.Menu("Paste FEN From Clipboard");
  for (const char* m : {"c5", "Nf3", "d6", "d4"}) rig.Type(m);
  QTableWidget* grid = rig.w->PastMovesGrid();
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(0, 0)->text(), "1. ...");
  EXPECT_EQ(grid->item(0, 1)->text(), "c5");
  EXPECT_EQ(grid->item(1, 0)->text(), "2. " + F("Nf3"));
  EXPECT_EQ(grid->item(2, 0)->text(), "3. d4");
  EXPECT_EQ(grid->currentRow(), 2);
  // Clicking "d6" goes back to the position before it, d6 highlighted.
  const QRect cell = grid->visualItemRect(grid->item(1, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  rig.w->RunPendingTimers();
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.Rows()[rig.w->CandidateList()->HighlightedRow()], F("...d6"));
  // "Back to Start" goes to the pasted position, "Jump to Starting
  // Position" to the standard one.
  rig.Menu("Back to Start");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4"}));
  rig.Menu("Jump to Starting Position");
  EXPECT_EQ(rig.C().CurrentBoard(), InitialBoard());
}

TEST(EbookWindow, ReopeningRestoresTheBookmarkAsFarAsItsMovesAreCandidates) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"e4", "c5", "Nf3", "d6"}) rig.Type(m);
  rig.Reopen();
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5", "Nf3", "d6"}));
  EXPECT_EQ(rig.w->PastMovesGrid()->item(1, 1)->text(), "d6");
  // Take 2.Nf3 out of the repertoire: the line then ends after 1...c5.
  rig.Menu("Back One Ply");
  rig.Menu("Back One Ply");
  rig.Menu("Delete");
  rig.Reopen();
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5"}));
  EXPECT_TRUE(rig.Rows().empty());
}

TEST(EbookWindow, EditingCandidatesAndThePosition) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"e4", "d4", "c4"}) {
    rig.Type(m);
    rig.Menu("Back One Ply");
  }
  TCandidateListBox* list = rig.w->CandidateList();
  // Colour marks through the row's edit button and its pop-up menu.
  const auto popup = [&](int row, const QString& item) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->EditButtonRect(row).center());
    QMenu* menu = rig.w->CandidatePopupMenu();
    EXPECT_TRUE(menu->isVisible());
    for (QAction* a : menu->actions())
      if (a->text() == item) a->trigger();
    menu->hide();
    rig.w->RunPendingTimers();
  };
  popup(0, "Color Code Red");
  popup(0, "Color Code Green");
  popup(0, "Color Code Red");  // red again: off
  EXPECT_FALSE(list->Items()[0].fColorCodeRed);
  EXPECT_TRUE(list->Items()[0].fColorCodeGreen);
  popup(1, "!?");
  rig.Menu("??");  // Alt+6 on the highlighted row (d4)
  EXPECT_EQ(rig.Rows(), Fs({"e4", "d4??", "c4"}));
  // c4 up, then e4 down: the stored order follows the rows.
  list->SetHighlightedRow(2);
  rig.C().SetHighlightedRow(2);
  rig.Menu("Move Up");
  popup(0, "Move Down");
  EXPECT_EQ(rig.Rows(), Fs({"c4", "e4", "d4??"}));
  rig.prompts.Expect("information", "The candidate move is already at the bottom.");
  list->SetHighlightedRow(2);
  rig.C().SetHighlightedRow(2);
  rig.Menu("Move Down");
  // A rate on a leaf: e4's position gets the rate, and its glyph shows.
  rig.ClickRow(1);
  rig.w->RateBox()->activated(2);  // code 1: White is better
  EXPECT_EQ(rig.w->BacksolvedRateLabel()->Rate(), kWhiteBetter);
  QTest::keyClicks(rig.w->CommentEditor(), "A solid line");
  rig.dialogs.assessments.push_back(45);
  rig.Menu("Numeric Assessment...");
  EXPECT_EQ(rig.w->AssessmentPane()->text(), "+45");
  rig.Menu("Back One Ply");  // moving on writes the edits
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"c2c4", "e2e4 green", "d2d4??"}));
  EXPECT_EQ(list->Items()[1].fBacksolvedInformantRateSymbol, kWhiteBetter);
  EXPECT_EQ(list->Items()[1].AssessmentText(), "+45");
  // An edit of the current position survives closing.
  rig.w->CertaintyBar()->setValue(3);
  rig.Reopen();
  EXPECT_EQ(rig.w->CertaintyBar()->value(), 3);
  EXPECT_EQ(rig.Rows(), Fs({"c4", "e4", "d4??"}));
  EXPECT_TRUE(rig.w->CandidateList()->Items()[1].fColorCodeGreen);
  rig.ClickRow(1);
  EXPECT_EQ(rig.w->CommentEditor()->toPlainText(), "A solid line");
  EXPECT_EQ(rig.w->RateBox()->currentIndex(), 2);
}

// The list shows the controller's order, not the stored one (the order
// rules themselves are the controller's tests).
TEST(EbookWindow, RateOrderBreaksTiesBySubtreeSize) {
  TEbookWindowSettings settings;
  settings.SortCandidatesBy = kSortCandidatesByInformantRate;
  WindowRig rig(settings);
  ASSERT_TRUE(rig.Open());
  // d4 gets a line below it, c4 none: both "White is slightly better".
  for (const auto& [move, item] :
       std::vector<std::pair<const char*, int>>{{"c4", 3}, {"e4", 4}, {"d4", 3}, {"b4", 7}}) {
    rig.Type(move);
    rig.w->RateBox()->activated(item);
    rig.Menu("Back One Ply");
  }
  rig.Close();
  EditRecord(rig.file, After({"d4"}),
             [&](TPositionInformation& d4) { d4.TotalVariationsInTree = 1234; });
  ASSERT_TRUE(rig.Open(false));
  EXPECT_EQ(rig.Rows(), Fs({"d4", "c4", "e4", "b4"}));
  EXPECT_EQ(rig.w->CandidateList()->Items()[0].VariationsText(), "1,234");
  EXPECT_EQ(rig.w->CandidateList()->Items()[1].VariationsText(), " ");
}

TEST(EbookWindow, NamesAndJumps) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.Type("e4");
  rig.dialogs.names.push_back("King's Pawn");
  rig.Menu("Position Name...");
  EXPECT_EQ(rig.w->BoardNameLabel()->text(), "King's Pawn");
  rig.Type("c5");
  rig.dialogs.names.push_back("  Sicilian  ");  // trimmed
  rig.Menu("Position Name...");
  EXPECT_EQ(rig.w->BoardNameLabel()->text(), "Sicilian");
  rig.dialogs.names.push_back("    ");
  rig.prompts.Expect("message", "Blank board names are not allowed.");
  rig.Menu("Position Name...");
  rig.dialogs.names.push_back("Sicilian ");
  rig.prompts.Expect("message", "The name was not changed.");
  rig.Menu("Position Name...");
  // Renaming to the other position's name moves it here.
  rig.dialogs.names.push_back("King's Pawn");
  rig.prompts.Expect("question",
                     "Another board already has this name.\rDo you want to overwrite it?",
                     Answer::kYes);
  rig.Menu("Position Name...");
  EXPECT_EQ(rig.w->BoardNameLabel()->text(), "King's Pawn");
  {
    std::string name;
    EXPECT_FALSE(rig.C().Store().GetNameForThisBoard(After({"e4"}), name));
    EXPECT_EQ(rig.C().Store().NumberOfBoardNames(), 1);
  }
  // Jump to a name; the jumped-to position starts the line.
  rig.Menu("Jump to Starting Position");
  rig.Type("d4");
  rig.dialogs.names.push_back("Queen's Pawn");
  rig.Menu("Position Name...");
  rig.Menu("Jump to Starting Position");
  rig.dialogs.jumps.push_back([](TJumpToBoard& list) -> std::optional<std::string> {
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"King's Pawn", "Queen's Pawn"}));
    list.Select(0);
    return list.SelectedName();
  });
  rig.Menu("Jump to Board Name...");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5"}));
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  rig.Menu("Jump to Next Name");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4"}));
  rig.prompts.Expect("message", "There are no more named boards.");
  rig.Menu("Jump to Next Name");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4"}));
  rig.Menu("Jump to Previous Name");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5"}));
  // "Rename..." inside the jump window follows the same rule: trimmed, never blank.
  rig.dialogs.jumps.push_back([&](TJumpToBoard& list) -> std::optional<std::string> {
    list.Select(1);
    rig.dialogs.names.push_back("   ");
    rig.prompts.Expect("message", "Blank board names are not allowed.");
    EXPECT_FALSE(list.Rename());
    rig.dialogs.names.push_back(" Catalan ");
    EXPECT_TRUE(list.Rename());
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"Catalan", "King's Pawn"}));
    EXPECT_EQ(list.SelectedName(), "Catalan");
    return std::nullopt;
  });
  rig.Menu("Jump to Board Name...");
  ChessBoardType board;
  EXPECT_TRUE(rig.C().Store().GetBoardForThisName("Catalan", board));
  EXPECT_EQ(board, After({"d4"}));
}

TEST(EbookWindow, FenCopyAndPaste) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"e4", "c5", "Nf3"}) rig.Type(m);
  rig.Menu("Copy FEN To Clipboard");
  EXPECT_EQ(rig.clipboard.text, GetEPDString(After({"e4", "c5", "Nf3"})));
  rig.Menu("Jump to Starting Position");
  rig.Menu("Paste FEN From Clipboard");
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5", "Nf3"}));
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.w->SideToMovePane()->text(), "B");
  // Garbage and impossible positions are refused; the line stays.
  for (const char* text :
       {"hello world", "", "8/8/8/8/8/8/8/8 w - -",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "kQ6/8/8/8/8/8/8/K7 w - -"}) {
    rig.clipboard.text = text;
    rig.prompts.Expect("message", "There was a problem interpreting the FEN notation.");
    rig.Menu("Paste FEN From Clipboard");
    EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5", "Nf3"})) << text;
  }
}

TEST(EbookWindow, SetUpPositionIsStoredAtOnceWithItsName) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  const ChessBoardType endgame = Fen("8/8/4k3/8/8/4K3/4P3/8 w - -");
  rig.dialogs.setups.push_back(TSetupResult{endgame, " Lucena  "});
  rig.Menu("Set Up Position...");
  EXPECT_EQ(rig.C().CurrentBoard(), endgame);
  EXPECT_TRUE(rig.C().Store().BoardExists(endgame));
  EXPECT_EQ(rig.w->BoardNameLabel()->text(), "Lucena");
  // A result the rules cannot play is refused, whoever produced it.
  ChessBoardType kingless = EmptyBoard();
  SetPiece(kingless, 54, kBlackKing);
  rig.dialogs.setups.push_back(TSetupResult{kingless, ""});
  rig.prompts.Expect("error", "This position cannot be set up: White has no king.");
  rig.Menu("Set Up Position...");
  EXPECT_EQ(rig.C().CurrentBoard(), endgame);
}

TEST(EbookWindow, ClickClickMovesAndPromotion) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.Click(e2);
  EXPECT_EQ(rig.w->Diagram()->GetSelectedSquare(), e2);
  rig.Click(e4);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  EXPECT_FALSE(rig.w->Diagram()->HasSelectedSquare());
  rig.Drag(e7, e5);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  // A pawn clicked onto the last rank becomes the preferred piece.
  rig.settings.AskForPromotionPiece = false;
  rig.settings.PromotionPiece = kWhiteKnight;
  rig.w->ProgramPreferencesChanged(rig.settings);
  rig.clipboard.text = "k7/4P3/8/8/8/8/8/K7 w - -";
  rig.Menu("Paste FEN From Clipboard");
  rig.Click(64);
  rig.Click(74);
  EXPECT_EQ(GetPiece(rig.C().CurrentBoard(), 74), kWhiteKnight);
  EXPECT_EQ(rig.w->PastMovesGrid()->item(0, 0)->text(), "1. e8=" + F("N"));
}

TEST(EbookWindow, TranspositionsToOtherOpenEbooks) {
  TEbookWindowSettings settings;
  settings.ShowInterbookTranspositions = true;
  WindowRig rig(settings);
  QuietPrompts quiet;
  TBook45 other(quiet);
  const std::string otherFile = (rig.dir / "Openings.4MD").string();
  ASSERT_TRUE(other.CreateDatabase(otherFile));
  other.OpenDatabase(otherFile);
  TPositionInformation info;
  info.Board = After({"e4", "e5"});
  other.UpdateEverything(info);
  rig.host.others.others.push_back(&other);
  ASSERT_TRUE(rig.Open());
  EXPECT_TRUE(rig.w->TranspositionButton()->isHidden());
  for (const char* m : {"e4", "e5"}) rig.Type(m);
  EXPECT_FALSE(rig.w->TranspositionButton()->isHidden());
  EXPECT_EQ(rig.C().OtherEbooksWithCurrentPosition(), std::vector<std::string>{otherFile});
  rig.Type("Nf3");
  EXPECT_TRUE(rig.w->TranspositionButton()->isHidden());
  // Add Moves That Transpose: after 1.c4 Nf6, 2.d4 reaches the position
  // after 1.d4 Nf6 2.c4, which this ebook holds; nothing else does.
  rig.Menu("Jump to Starting Position");
  for (const char* m : {"d4", "Nf6", "c4"}) rig.Type(m);
  rig.Menu("Back to Start");
  rig.prompts.Expect("message", "No moves were found that transposed to any existing positions.");
  // (From the start every move that leads to a stored position is one already.)
  rig.Menu("Add Moves That Transpose");
  for (const char* m : {"c4", "Nf6"}) rig.Type(m);
  EXPECT_TRUE(rig.Rows().empty());
  rig.w->MoveBox()->setText("junk");
  rig.Menu("Add Moves That Transpose");
  EXPECT_EQ(rig.Rows(), Fs({"d4"}));
  EXPECT_TRUE(rig.w->MoveBox()->text().isEmpty());
  EXPECT_EQ(StoredCandidates(rig.file, After({"c4", "Nf6"})), std::vector<std::string>{"d2d4"});
  rig.ClickRow(0);  // a played candidate does not register how it came
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4", "Nf6", "c4"}));
  EXPECT_EQ(rig.w->TakeBackIndicator()->text(), " ");
  rig.Menu("Back One Ply");
  rig.Type("d4");  // a typed (or dragged) one does
  EXPECT_EQ(rig.w->TakeBackIndicator()->text(), "T");
}

TEST(EbookWindow, ClosingSavesPlacementAndLeavesTheHost) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.w->resize(780, 560);
  rig.w->move(10, 20);
  rig.w->MainSplitter()->setSizes({330, 444});
  const int left = rig.w->MainSplitter()->sizes()[0];
  TEbookWindow* window = rig.w;
  rig.Close();
  EXPECT_EQ(rig.host.removed, std::vector<TEbookWindow*>{window});
  QuietPrompts quiet;
  TBook45 book(quiet);
  book.OpenDatabaseReadOnly(rig.file);
  const TEbookPreferencesRecord p = book.GetEbookPreferences();
  EXPECT_EQ(p.NormalWindowWidth, 780);
  EXPECT_EQ(p.NormalWindowHeight, 560);
  EXPECT_EQ(p.NormalLeftPanelWidth, left);
  book.CloseDatabase();
  ASSERT_TRUE(rig.Open(false));
  EXPECT_EQ(rig.w->size(), QSize(780, 560));
  EXPECT_EQ(rig.w->MainSplitter()->sizes()[0], left);
}

TEST(EbookWindow, ScriptCommandsOffTheBoardAreLeftOutQuietly) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.Type("e4");
  rig.Close();
  EditRecord(rig.file, After({"e4"}), [&](TPositionInformation& info) {
    info.fScriptCommands = {"DA1434", "DR99", "H1-5", "h262"};
  });
  ASSERT_TRUE(rig.Open(false));
  EXPECT_TRUE(rig.w->Diagram()->HasCommand("DA1434"));
  EXPECT_TRUE(rig.w->Diagram()->HasCommand("H262"));
  EXPECT_EQ(rig.w->Diagram()->Commands().List().size(), 2u);
  rig.Menu("Back One Ply");
  EXPECT_TRUE(rig.w->Diagram()->Commands().List().empty());
}

TEST(EbookWindow, DialogsOfTheWindow) {
  TNumericAssessmentDialog assessment;
  EXPECT_EQ(assessment.ValueBox()->minimum(), -32767);
  EXPECT_EQ(assessment.ValueBox()->maximum(), 32767);
  EXPECT_EQ(assessment.windowTitle(), "Edit Numeric Assessment");
  TRenamePositionDialog rename;
  EXPECT_EQ(rename.NameEditor()->maxLength(), 41);
  EXPECT_EQ(rename.windowTitle(), "Rename Position");
  // Wide enough that the title bar shows the whole title.
  for (const QDialog* d : std::initializer_list<const QDialog*>{&assessment, &rename}) {
    QFont bold = d->font();
    bold.setBold(true);
    EXPECT_GE(d->minimumWidth(), QFontMetrics(bold).horizontalAdvance(d->windowTitle()) + 100)
        << d->windowTitle().toStdString();
  }

  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  TBook45& book = rig.C().Store();
  for (const auto& [moves, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"e4"}, "King's Pawn"}, {{"d4"}, "Queen's Pawn"}, {{"c4"}, "English"}}) {
    TPositionInformation info;
    info.Board = After(moves);
    book.UpdateEverything(info);
    book.UpdateBoardName(info.Board, name);
  }
  TJumpToBoard list(book, rig.prompts, rig.dialogs, "Queen's Pawn");
  TJumpToBoardDialog dialog(list);
  EXPECT_EQ(dialog.windowTitle(), "Jump to Board");
  const auto shown = [&] {
    std::vector<std::string> names;
    for (int i = 0; i < dialog.NameList()->count(); ++i)
      names.push_back(dialog.NameList()->item(i)->text().toStdString());
    return names;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{"English", "King's Pawn", "Queen's Pawn"}));
  EXPECT_EQ(dialog.NameList()->currentRow(), 2);
  dialog.NameList()->setCurrentRow(0);
  rig.dialogs.names.push_back("Reti");
  dialog.RenameButton->click();
  EXPECT_EQ(shown(), (std::vector<std::string>{"King's Pawn", "Queen's Pawn", "Reti"}));
  EXPECT_EQ(dialog.NameList()->currentRow(), 2);
  rig.prompts.Expect("question", "Are you sure you want to delete this name?\rReti", Answer::kNo)
      .Expect("question", "Are you sure you want to delete this name?\rReti", Answer::kYes);
  dialog.DeleteButton->click();
  dialog.DeleteButton->click();
  EXPECT_EQ(shown(), (std::vector<std::string>{"King's Pawn", "Queen's Pawn"}));
  rig.C().SetReadOnly(true);
  rig.prompts.Expect("message", kReadOnlyMessage);
  dialog.DeleteAllButton->click();
  rig.C().SetReadOnly(false);
  rig.prompts.Expect("question",
                     "Are you sure you want to delete all position names?\rThis cannot be undone.",
                     Answer::kYes);
  dialog.DeleteAllButton->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(book.NumberOfBoardNames(), 0);
  // Without names there is no window to show.
  rig.prompts.Expect("message", "This ebook does not contain any named positions.");
  rig.Menu("Jump to Board Name...");
  rig.prompts.Expect("message", "There are no named boards in this book.");
  rig.Menu("Jump to Next Name");
}

TEST(EbookWindow, OpeningAskingAboutNewerFilesAndWindowsOffTheScreen) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.Close();
  {
    QuietPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabase(rig.file);
    book.SetNormalWindowSizePreferences(5000, 20, 700, 500, 300, 300, 100, 100, 200, 100);
    book.Connection().Execute("PRAGMA user_version=107;");
  }
  rig.prompts
      .Expect("message",
              "Repertoire.4MD\rThis database is in a format made by a newer version of "
              "the program.  Using the newer program is recommended.")
      .Expect("question",
              "This ebook is in a newer format. You should use a newer version of the program to "
              "open it.\rOpening it may cause errors. Are you sure you want to open it?",
              Answer::kNo);
  EXPECT_FALSE(rig.Open(false));
  rig.Close();
  rig.prompts
      .Expect("message",
              "Repertoire.4MD\rThis database is in a format made by a newer version of "
              "the program.  Using the newer program is recommended.")
      .Expect("question",
              "This ebook is in a newer format. You should use a newer version of the program to "
              "open it.\rOpening it may cause errors. Are you sure you want to open it?",
              Answer::kYes)
      .Expect("question",
              "The ebook window appears to be positioned off the screen.\rDo you want to move it "
              "to the main screen?",
              Answer::kYes);
  ASSERT_TRUE(rig.Open(false));
  EXPECT_EQ(rig.w->pos(), QPoint(5, 5));
  EXPECT_TRUE(rig.C().BookOpenedReadOnly());
}

TEST(EbookWindow, OpeningDescriptionsFromTheReferenceEbook) {
  WindowRig rig;
  QuietPrompts quiet;
  TBook45 keyline(quiet);
  const std::string keylineFile = (rig.dir / "KEYLINE.4MD").string();
  ASSERT_TRUE(keyline.CreateDatabase(keylineFile));
  keyline.OpenDatabase(keylineFile);
  for (const auto& [moves, text] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"e4"}, "B00 King's pawn opening"}, {{"e4", "c5"}, "B20 Sicilian defence"}}) {
    TPositionInformation info;
    info.Board = After(moves);
    info.fComments = {text};
    keyline.UpdateEverything(info);
  }
  rig.host.others.keyline = &keyline;
  ASSERT_TRUE(rig.Open());
  rig.Type("e4");
  EXPECT_EQ(rig.w->OpeningDescriptionLabel()->text(), "B00  King's pawn opening");
  rig.Type("c5");
  rig.Type("Nf3");  // not in the reference ebook: the last opening found stays
  EXPECT_EQ(rig.w->OpeningDescriptionLabel()->text(), "B20  Sicilian defence");
  rig.Menu("Back One Ply");
  rig.Menu("Back One Ply");
  EXPECT_EQ(rig.w->OpeningDescriptionLabel()->text(), "B00  King's pawn opening");
  // With the opening-code box instead, the record's own code shows.
  rig.settings.UseKeylineDescriptions = false;
  rig.w->ProgramPreferencesChanged(rig.settings);
  EXPECT_TRUE(rig.w->OpeningDescriptionLabel()->isHidden());
  EXPECT_FALSE(rig.w->OpeningCodeBox()->isHidden());
}

TEST(EbookWindow, OpeningCodeBoxShowsTheStoredCodeNotWhatWasTyped) {
  TEbookWindowSettings settings;
  settings.UseKeylineDescriptions = false;  // the box, not the description label
  WindowRig rig(settings);
  ASSERT_TRUE(rig.Open());
  rig.Close();
  EditRecord(rig.file, InitialBoard(),
             [&](TPositionInformation& start) { start.OpeningCode = "C20"; });
  ASSERT_TRUE(rig.Open(false));
  QLineEdit* box = rig.w->OpeningCodeBox();
  ASSERT_FALSE(box->isHidden());
  EXPECT_EQ(box->text(), "C20");
  rig.Type("e4");  // the new position inherits the code
  EXPECT_EQ(box->text(), "C20");
  // Typing does not store a code: walking to a position with the same code
  // puts the stored one back.
  QTest::keyClicks(box, "X");
  ASSERT_EQ(box->text(), "C20X");
  rig.Menu("Back One Ply");
  EXPECT_EQ(box->text(), "C20");
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).OpeningCode, "C20");
}

TEST(EbookWindow, ReadOnlyRateBoxPutsTheStoredGlyphBack) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  QComboBox* box = rig.w->RateBox();
  const auto choose = [&](int item) {  // as a user picks an item
    box->setCurrentIndex(item);
    emit box->activated(item);
  };
  choose(3);  // code 2
  rig.Type("e4");
  rig.Menu("Back One Ply");
  rig.C().SetReadOnly(true);
  choose(6);
  EXPECT_EQ(box->currentIndex(), 3);
  EXPECT_EQ(rig.C().StaticRate(), kWhiteAd);
  rig.Menu("Forward One Ply");
  rig.Menu("Back One Ply");
  EXPECT_EQ(box->currentIndex(), 3);
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).StaticInformantRate, kWhiteAd);
}

}  // namespace
}  // namespace tav::test
