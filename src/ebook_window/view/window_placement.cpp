/*
 * Keeps a top-level window's placement as its frame's top-left corner plus its client size. An
 * event filter records the offset between the client corner and the frame corner while the window
 * is visible in normal state. Normal uses that offset to turn Qt's client-based normalGeometry
 * into the same form while the window is maximized or minimized. Restore picks the screen that
 * covers most of the placement and fits the window, frame included, onto it with FitOnScreen.
 */
#include "ebook_window/view/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tav {

QRect FitOnScreen(const QRect& placement, const QRect& available, const QMargins& frame) {
  // Example: frame margins 8,31,8,8, an available area of 1920x1040 at 0,0 and a placement of
  // 2000x1200 at 100,50. The size becomes 1904x1001 and the outer size 1920x1040, so both x and y
  // clamp to 0.
  const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
  // The size is never smaller than 1x1, even when the frame is larger than the available area.
  const QSize size = placement.size().boundedTo(available.size() - extra).expandedTo(QSize(1, 1));
  const QSize outer = size + extra;
  // When the window is wider than the area, max raises the upper bound to the left edge. This
  // keeps the clamp's range valid, and the left edge wins.
  const int x =
      std::clamp(placement.x(), available.left(),
                 std::max(available.left(), available.left() + available.width() - outer.width()));
  const int y =
      std::clamp(placement.y(), available.top(),
                 std::max(available.top(), available.top() + available.height() - outer.height()));
  return QRect(QPoint(x, y), size);
}

TWindowPlacement::TWindowPlacement(QWidget* window) : QObject(window), fWindow(window) {
  window->installEventFilter(this);
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fWindow && fWindow->isVisible() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::Show) &&
      !(fWindow->windowState() &
        (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
    // geometry() gives the client rectangle and pos() gives the frame corner. Maximized, minimized
    // and full-screen states are skipped because they say nothing about the normal placement.
    fClientOffset = fWindow->geometry().topLeft() - fWindow->pos();
    fKnowsOffset = true;
  }
  // The event is never consumed.
  return false;
}

QMargins TWindowPlacement::Frame() const {
  const auto frameOf = [](const QWidget* w) {
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
  };
  // Before this window is first shown, the margins are borrowed from any visible framed top-level
  // window of the program; with no such window, the margins are empty.
  if (fWindow->isVisible()) return frameOf(fWindow);
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != fWindow && w->isVisible() && w->isWindow() &&
        !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() == Qt::Window)
      return frameOf(w);
  return {};
}

QRect TWindowPlacement::Normal() const {
  const bool normal = !(fWindow->windowState() &
                        (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  if (normal) return QRect(fWindow->pos(), fWindow->size());
  const QRect client = fWindow->normalGeometry();
  // Falls back to the last restored placement when Qt reports no valid normal geometry or no
  // offset has been seen yet.
  if (!client.isValid() || !fKnowsOffset) return fRestored;
  return QRect(client.topLeft() - fClientOffset, client.size());
}

void TWindowPlacement::Restore(const QRect& placement) {
  const QScreen* best = nullptr;
  int bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(placement);
    // A placement that lies wholly off every screen leaves best empty, and the primary screen is
    // used instead.
    if (common.width() * common.height() > bestArea) {
      best = screen;
      bestArea = common.width() * common.height();
    }
  }
  if (!best) best = QGuiApplication::primaryScreen();
  fRestored = best ? FitOnScreen(placement, best->availableGeometry(), Frame()) : placement;
  // resize takes the client size and move takes the frame corner, which is the same form that
  // Normal returns.
  fWindow->resize(fRestored.size());
  fWindow->move(fRestored.topLeft());
}

}  // namespace tav
