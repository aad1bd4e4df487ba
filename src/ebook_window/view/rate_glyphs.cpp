/*
 * Draws the informant rate glyphs as vector paths in a unit square and scales them to any size.
 * GlyphPath builds the path for a rate from plus, minus, equals and infinity strokes, or a loop
 * with an arrow head; an unknown rate gives an empty path. PaintInformantRateGlyph centres a
 * square in the given rectangle and strokes the path there with a pen that scales with it.
 * InformantRateIcon and TRateGlyphLabel both paint through it, the label keeping the current rate
 * and repainting when it changes.
 */
#include "ebook_window/view/rate_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

#include "core/codes.h"
#include "core/errors.h"

namespace tav {

namespace {

// The pieces glyphs are made of, in a unit cell (1 × 1) that is mapped onto
// the glyph's square.
void Plus(QPainterPath& path, QPointF centre, double half) {
  path.moveTo(centre.x() - half, centre.y());
  path.lineTo(centre.x() + half, centre.y());
  path.moveTo(centre.x(), centre.y() - half);
  path.lineTo(centre.x(), centre.y() + half);
}

void Minus(QPainterPath& path, QPointF centre, double half) {
  path.moveTo(centre.x() - half, centre.y());
  path.lineTo(centre.x() + half, centre.y());
}

// Two bars of the same half length, gap apart, centred on the point.
void Equals(QPainterPath& path, QPointF centre, double half, double gap) {
  Minus(path, {centre.x(), centre.y() - gap / 2}, half);
  Minus(path, {centre.x(), centre.y() + gap / 2}, half);
}

// A lemniscate: the infinity sign.
void Infinity(QPainterPath& path, QPointF centre, double halfWidth, double halfHeight) {
  const double cx = centre.x(), cy = centre.y();
  const double w = halfWidth, h = halfHeight;
  path.moveTo(cx, cy);
  // Four cubic curves out of and back into the centre: the right lobe's upper and lower halves,
  // then the left lobe's; control points at 1.3 × halfHeight bulge the lobes about halfHeight from
  // the middle line.
  path.cubicTo(cx + w * 0.35, cy - h * 1.3, cx + w * 1.05, cy - h * 1.3, cx + w, cy);
  path.cubicTo(cx + w * 1.05, cy + h * 1.3, cx + w * 0.35, cy + h * 1.3, cx, cy);
  path.cubicTo(cx - w * 0.35, cy - h * 1.3, cx - w * 1.05, cy - h * 1.3, cx - w, cy);
  path.cubicTo(cx - w * 1.05, cy + h * 1.3, cx - w * 0.35, cy + h * 1.3, cx, cy);
}

// An unknown rate, including no rate, falls to the default and gives an empty path, so nothing is
// painted.
QPainterPath GlyphPath(int rate) {
  QPainterPath p;
  switch (rate) {
    case kWhiteWins:  // +-
      Plus(p, {0.3, 0.5}, 0.17);
      Minus(p, {0.73, 0.5}, 0.13);
      break;
    case kWhiteBetter:  // ± plus over minus
      Plus(p, {0.5, 0.38}, 0.2);
      Minus(p, {0.5, 0.72}, 0.2);
      break;
    case kWhiteAd:  // ⩲ plus over equals
      Plus(p, {0.5, 0.3}, 0.15);
      Equals(p, {0.5, 0.68}, 0.2, 0.16);
      break;
    case kEqual:
      Equals(p, {0.5, 0.5}, 0.22, 0.2);
      break;
    case kUnclear:
      Infinity(p, {0.5, 0.5}, 0.3, 0.15);
      break;
    case kWithCompensation:  // =∞
      Equals(p, {0.22, 0.5}, 0.12, 0.16);
      Infinity(p, {0.66, 0.5}, 0.22, 0.12);
      break;
    case kBlackAd:  // ⩱ equals over plus
      Equals(p, {0.5, 0.3}, 0.2, 0.16);
      Plus(p, {0.5, 0.68}, 0.15);
      break;
    case kBlackBetter:  // ∓ minus over plus
      Minus(p, {0.5, 0.28}, 0.2);
      Plus(p, {0.5, 0.62}, 0.2);
      break;
    case kBlackWins:  // -+
      Minus(p, {0.27, 0.5}, 0.13);
      Plus(p, {0.7, 0.5}, 0.17);
      break;
    case kLoop: {  // an open circle with an arrow head
      // The arc starts at 60 degrees and sweeps 290 counterclockwise, leaving a 70-degree opening;
      // the arrow head is drawn at the arc's end point.
      p.arcMoveTo(0.22, 0.22, 0.56, 0.56, 60);
      p.arcTo(0.22, 0.22, 0.56, 0.56, 60, 290);
      const QPointF tip = p.currentPosition();
      p.moveTo(tip + QPointF(-0.12, -0.04));
      p.lineTo(tip);
      p.lineTo(tip + QPointF(0.02, -0.13));
      break;
    }
    default:
      break;
  }
  return p;
}

}  // namespace

void PaintInformantRateGlyph(QPainter& painter, const QRectF& r, int rate, const QColor& color) {
  const QPainterPath path = GlyphPath(rate);
  // Nothing is drawn for an empty path or a rectangle without area.
  if (path.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
  const double side = std::min(r.width(), r.height());
  // The largest square centred in r; e.g. a 30 × 20 rectangle at the origin gives side 20 with x
  // from 5 to 25.
  const QRectF cell(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  // Saving and restoring gives the caller back its transform, pen, brush and hints.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(cell.topLeft());
  painter.scale(side, side);
  // The width is in unit-square coordinates, so it scales with side; e.g. side 20 gives a
  // 1.5-pixel stroke.
  QPen pen(color, 0.075);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

QIcon InformantRateIcon(int rate, int size) {
  // Drawn at twice the size with ratio 2, so the icon is sharp on high-density screens.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  PaintInformantRateGlyph(painter, QRectF(0, 0, size, size), rate, Qt::black);
  return QIcon(pixmap);
}

// ---- the rate glyph label ---------------------------------------------------

TRateGlyphLabel::TRateGlyphLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip("Backsolved informant rate: none");
}

void TRateGlyphLabel::SetRate(int rate) {
  TAV_ASSERT(rate >= 0 && rate <= 10, "ShowBacksolvedRate() has a bad rate.", "EbookForm");
  // The same rate again rebuilds no tooltip and asks for no repaint.
  if (rate == fRate) return;
  fRate = rate;
  setToolTip(
      "Backsolved informant rate: " +
      (rate == kNoRate ? QString("none") : QString::fromStdString(InformantRateMeaning(rate))));
  update();
}

void TRateGlyphLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Inset 3 pixels at the sides and 2 at top and bottom, in the palette's text colour so it
  // matches the labels beside it.
  PaintInformantRateGlyph(p, QRectF(rect()).adjusted(3, 2, -3, -2), fRate,
                          palette().color(QPalette::WindowText));
}

}  // namespace tav
