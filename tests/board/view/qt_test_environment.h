#pragma once
// Board tests run headless: one QApplication on the offscreen platform for
// the whole test program.
#include <QImage>

#include "../board_test_support.h"
#include "board/view/chess_diagram.h"

namespace tav::test {

// A library with the default settings, loaded once and shared by the tests
// that do not change it.
T2DPieceLibraryPNG& DefaultLibrary();

// The widget as it is on screen.
QImage Grab(QWidget& widget);

// Sends a left-button press, optional moves and a release at widget
// positions.
void Press(QWidget& widget, QPoint at);
void MoveTo(QWidget& widget, QPoint at);
void Release(QWidget& widget, QPoint at);

// A clock the test moves by hand.
class ManualClock : public Clock {
 public:
  std::int64_t TicksMs() override { return now; }
  void SleepMs(int ms) override { now += ms; }
  std::int64_t now = 1000;
};

}  // namespace tav::test
