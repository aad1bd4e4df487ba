#pragma once
// Where a top-level window is kept between sessions, the same way for the
// main window and every ebook window: the top-left corner of its frame and
// the size of its client area. Those are what QWidget::move and resize take
// and what pos() and size() give back, so a save followed by a restore
// gives the same numbers whatever frame the window manager draws (saving
// the client area's corner and restoring it as the frame's made windows
// creep down by the height of their title bar at every start).
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace tav {

// The placement moved and, when needed, made smaller so that the whole
// window with its frame lies inside `available` (a screen's available area).
QRect FitOnScreen(const QRect& placement, const QRect& available, const QMargins& frame);

class TWindowPlacement : public QObject {
 public:
  // Watches `window` (not owned) to know its frame while it is shown normal.
  explicit TWindowPlacement(QWidget* window);

  // The window's placement in its normal state (not maximized), also while
  // it is maximized or minimized.
  QRect Normal() const;
  // Places the window so, fitted onto the screen that shows most of it
  // (the primary screen when none does).
  void Restore(const QRect& placement);
  // The frame the window manager draws around the window, or around
  // another window of the program while this one has not been shown.
  QMargins Frame() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* fWindow;
  QRect fRestored;
  QPoint fClientOffset;  // client area's corner minus the frame's, while normal
  bool fKnowsOffset = false;
};

}  // namespace tav
