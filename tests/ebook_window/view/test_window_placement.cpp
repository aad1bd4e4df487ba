// Where windows come back: the frame's corner and the client area's size
// round-trip exactly, start after start (they used to creep down by the
// height of the frame's top at every start), and nothing comes back off
// the screen.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

#include "ebook_window/view/window_placement.h"
#include "window_rig.h"

namespace tav::test {
namespace {

TEST(WindowPlacement, APlacementIsFittedOntoTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  const QMargins frame(1, 30, 1, 1);
  const struct {
    QRect placement, fitted;
  } cases[] = {
      {{40, 60, 800, 600}, {40, 60, 800, 600}},        // on the screen: as it is
      {{5000, 20, 700, 500}, {578, 20, 700, 500}},     // beyond the right edge
      {{-900, -50, 700, 500}, {0, 0, 700, 500}},       // beyond the left and top edges
      {{100, 700, 700, 500}, {100, 269, 700, 500}},    // the bottom off the screen
      {{300, 200, 3000, 2000}, {0, 0, 1278, 769}},     // larger than the screen
      {{1279, 799, 200, 100}, {1078, 669, 200, 100}},  // one pixel on the screen
  };
  for (const auto& c : cases) {
    const QRect fitted = FitOnScreen(c.placement, screen, frame);
    EXPECT_EQ(fitted, c.fitted) << c.placement.x() << "," << c.placement.y();
    // The placement is the frame's corner and the client area's size.
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    EXPECT_TRUE(screen.contains(QRect(fitted.topLeft(), fitted.size() + extra)));
  }
}

TEST(WindowPlacement, SavedAndRestoredThreeTimesAWindowStaysPut) {
  const QRect first(40, 60, 700, 500);
  QRect saved = first;
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    QMainWindow window;
    auto* placement = new TWindowPlacement(&window);
    placement->Restore(saved);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The frame the platform draws makes the client area's corner differ
    // from the frame's: the case that made windows creep.
    ASSERT_NE(window.geometry().topLeft(), window.pos());
    EXPECT_EQ(window.pos(), first.topLeft());
    EXPECT_EQ(window.size(), first.size());
    saved = placement->Normal();
    EXPECT_EQ(saved, first);
  }
}

TEST(WindowPlacement, AnEbookWindowComesBackWhereItWasClosedStartAfterStart) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.w->resize(700, 500);
  rig.w->move(30, 50);
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    rig.Reopen();
    EXPECT_EQ(rig.w->pos(), QPoint(30, 50));
    EXPECT_EQ(rig.w->size(), QSize(700, 500));
  }
  rig.Close();
  QuietPrompts quiet;
  TBook45 book(quiet);
  book.OpenDatabaseReadOnly(rig.file);
  const TEbookPreferencesRecord p = book.GetEbookPreferences();
  EXPECT_EQ(QRect(p.NormalWindowLeft, p.NormalWindowTop, p.NormalWindowWidth, p.NormalWindowHeight),
            QRect(30, 50, 700, 500));
}

TEST(WindowPlacement, ANewEbookWindowFillsTheScreenWithTheBoardBesideItsPanes) {
  // The main window is on the screen already: its frame tells how large
  // the ebook window's is.
  QMainWindow main;
  main.resize(300, 200);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(available.contains(rig.w->frameGeometry()));
  EXPECT_GE(rig.w->frameGeometry().width(), available.width() - 4);
  EXPECT_GE(rig.w->frameGeometry().height(), available.height() - 4);
  // The board is as tall as its panel allows, or as wide.
  const QWidget* panel = rig.w->Diagram()->parentWidget();
  EXPECT_GE(rig.w->Diagram()->height(), std::min(panel->width(), panel->height() - 40) - 24);
}

}  // namespace
}  // namespace tav::test
