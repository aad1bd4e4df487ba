/*
 * Implements the rig's gestures on a headless TEbookWindow. Open wires the window to the rig's
 * fake host, scripted prompts and dialogs and its memory clipboard, opens the ebook file in the
 * temporary folder and shows the window. Every gesture drives the widgets through QTest or direct
 * calls and then runs the window's pending timers, so deferred refreshes have settled before the
 * test checks anything. Open must come first, because every helper dereferences w.
 */
#include "window_rig.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace tav::test {

namespace {
// The offscreen platform says what it cannot do (raise, grab the keyboard)
// on every window shown; that says nothing about the window under test.
const QtMessageHandler kDefaultHandler = qInstallMessageHandler(
    [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
      // qInstallMessageHandler returns the previous handler, kept in kDefaultHandler, and every
      // other message is passed on to it.
      if (text.startsWith("This plugin does not support")) return;
      kDefaultHandler(type, context, text);
    });
}  // namespace

WindowRig::WindowRig(TEbookWindowSettings s) : settings(std::move(s)) {
  // Reopen uses the same path, so the ebook written before a close is the one opened again.
  file = (dir / "Repertoire.4MD").string();
}

WindowRig::~WindowRig() {
  if (w) Close();
}

bool WindowRig::Open(bool create) {
  w = new TEbookWindow(host, DefaultLibrary(), prompts, settings, &dialogs, &clipboard);
  if (!w->OpenDatabase(file, create)) return false;
  w->ProgramPreferencesChanged(settings);
  w->show();
  w->RunPendingTimers();
  return true;
}

void WindowRig::Close() {
  if (!w) return;
  w->close();
  // The window deletes itself later, so posted deferred deletes are delivered at once; the
  // QPointer then becomes null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull()) << "the window did not delete itself";
}

void WindowRig::Reopen() {
  Close();
  ASSERT_TRUE(Open(false));
}

void WindowRig::Drag(int from, int to) {
  TChessDiagram2D& d = *w->Diagram();
  const QPoint a = d.SquareRect(SquareType(from)).center();
  const QPoint b = d.SquareRect(SquareType(to)).center();
  Press(d, a);
  // The pointer first moves a few pixels off the start square before going to the target, as a
  // real drag does.
  MoveTo(d, a + QPoint(3, 3));
  MoveTo(d, b);
  Release(d, b);
  w->RunPendingTimers();
}

void WindowRig::Click(int square) {
  TChessDiagram2D& d = *w->Diagram();
  const QPoint a = d.SquareRect(SquareType(square)).center();
  Press(d, a);
  Release(d, a);
  w->RunPendingTimers();
}

void WindowRig::Type(const std::string& text) {
  QLineEdit* box = w->MoveBox();
  box->setText(QString::fromStdString(text));
  QTest::keyClick(box, Qt::Key_Return);
  w->RunPendingTimers();
}

void WindowRig::Menu(const QString& text) {
  QAction* action = w->Command(text);
  ASSERT_NE(action, nullptr) << text.toStdString();
  action->trigger();
  w->RunPendingTimers();
}

void WindowRig::Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, Qt::Key(key), modifiers);
  w->RunPendingTimers();
}

void WindowRig::ClickRow(int row) {
  TCandidateListBox* list = w->CandidateList();
  // The click lands 20 pixels in from the row's left edge and halfway down it, inside that row.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->RowRect(row).topLeft() + QPoint(20, list->RowHeight() / 2));
  w->RunPendingTimers();
}

std::vector<QString> WindowRig::Rows() const {
  std::vector<QString> rows;
  for (const TCandidateListBoxItem& item : w->CandidateList()->Items())
    rows.push_back(item.NotationText());
  return rows;
}

}  // namespace tav::test
