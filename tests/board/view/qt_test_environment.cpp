/*
 * Runs the whole gtest program under one offscreen QApplication and drives widgets with synthetic
 * left-button mouse events. Through kRegistered, the environment registers itself during static
 * initialisation, so gtest calls SetUp before the first test and TearDown after the last.
 */
#include "qt_test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace tav::test {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // This must happen before QApplication is constructed, which is when Qt chooses its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so both are static and outlive it.
    static int argc = 1;
    static char name[] = "board_tests";
    static char* argv[] = {name, nullptr};
    fApp = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete fApp;
    fApp = nullptr;
  }

 private:
  QApplication* fApp = nullptr;
};

const bool kRegistered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // The button that changed is always the left one. The buttons argument is the held state, empty
  // on release.
  QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

}  // namespace

T2DPieceLibraryPNG& DefaultLibrary() {
  // Built on first use and never deleted, so every caller shares one set-up library.
  static T2DPieceLibraryPNG* library = [] {
    auto* l = new T2DPieceLibraryPNG;
    l->Setup();
    return l;
  }();
  return *library;
}

QImage Grab(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void Press(QWidget& widget, QPoint at) {
  Send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void MoveTo(QWidget& widget, QPoint at) {
  Send(widget, QEvent::MouseMove, at, Qt::LeftButton);
}
void Release(QWidget& widget, QPoint at) {
  Send(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

}  // namespace tav::test
