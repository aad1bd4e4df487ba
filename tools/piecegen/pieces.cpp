// Piece sets drawn from the chess glyphs of the font: each piece is the
// glyph's filled silhouette under a body colour, with the glyph's own lines
// on top, an outline, and optionally a soft shadow, a sheen and a halo.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

#include "piecegen.h"

namespace piecegen {

const std::vector<PieceStyle>& PieceSets() {
  // clang-format off
  static const std::vector<PieceStyle> sets = {
    // Small classic set: heavy lines so it stays readable on small boards.
    {"88PIEC", 80, 0.86,
     QColor(0xFFFFFF), QColor(0xF0F0F0), QColor(0x101010),
     QColor(0x3A3A3A), QColor(0x0C0C0C), QColor(0xF4F4F4), QColor(0x000000u),
     0.010, 0.008, 0.0, 0.0, 0.0, 0.0, 0.0, false},
    // Flat modern set: pure white and near black, firm outline.
    {"150PIEC", 150, 0.86,
     QColor(0xFFFFFF), QColor(0xFFFFFF), QColor(0x1A1A1A),
     QColor(0x2B2B2B), QColor(0x2B2B2B), QColor(0xE8E8E8), QColor(0x000000u),
     0.010, 0.010, 0.0, 0.0, 0.0, 0.0, 0.0, false},
    // Cream and brown with a gentle gradient.
    {"149PIEC", 150, 0.86,
     QColor(0xFFFBEF), QColor(0xE9DCC0), QColor(0x3B2A1A),
     QColor(0x5A4030), QColor(0x2A1C12), QColor(0xF2E6CC), QColor(0x1C120B),
     0.008, 0.008, 0.015, 0.020, 0.020, 0.35, 0.0, false},
    // The default: ivory and charcoal with a soft drop shadow and a sheen.
    {"148PIEC", 150, 0.88,
     QColor(0xFFFFFA), QColor(0xE4DFD2), QColor(0x24211C),
     QColor(0x4A4A50), QColor(0x141416), QColor(0xEDEBE6), QColor(0x050505),
     0.008, 0.009, 0.018, 0.026, 0.030, 0.45, 0.0, true},
    // Wood tones: maple and walnut.
    {"147PIEC", 150, 0.85,
     QColor(0xFBE7C2), QColor(0xDDB47C), QColor(0x4A2C12),
     QColor(0x7A4B2A), QColor(0x3A200E), QColor(0xF5D9A8), QColor(0x24130A),
     0.009, 0.009, 0.012, 0.018, 0.020, 0.35, 0.0, true},
    // Tournament style: slightly smaller, blue-black pieces with a light halo.
    {"146PIEC", 150, 0.82,
     QColor(0xFFFFFF), QColor(0xF1F3F6), QColor(0x1E2430),
     QColor(0x3B4456), QColor(0x151A24), QColor(0xE6ECF5), QColor(0x0A0D14),
     0.009, 0.010, 0.0, 0.0, 0.0, 0.0, 0.012, false},
  };
  // clang-format on
  return sets;
}

namespace {

// Glyph offset from U+2654 (white king) for the piece kinds pawn..king.
constexpr int kGlyphOffset[7] = {0, 5, 4, 3, 2, 1, 0};
// The font draws every piece at the same height; a set reads better with
// the usual order of heights.
constexpr double kRelativeHeight[7] = {0, 0.79, 0.88, 0.92, 0.84, 0.97, 1.0};

QPainterPath GlyphPath(const QFont& font, int codePoint) {
  QPainterPath path;
  path.addText(0, 0, font, QString(QChar(codePoint)));
  return path;
}

// The outer shape of a glyph with its inner holes filled.
QPainterPath Silhouette(const QPainterPath& glyph) {
  QPainterPath shape;
  for (const QPolygonF& polygon : glyph.toSubpathPolygons()) {
    QPainterPath part;
    part.addPolygon(polygon);
    part.closeSubpath();
    shape = shape.united(part);
  }
  return shape.simplified();
}

// Three passes of a box blur on the alpha channel of a premultiplied image.
QImage BlurredAlpha(const QImage& source, int radius) {
  const int w = source.width(), h = source.height();
  std::vector<float> a(w * h), t(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a[y * w + x] = qAlpha(source.pixel(x, y));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += a[y * w + std::clamp(x + k, 0, w - 1)];
        t[y * w + x] = sum / (2 * radius + 1);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += t[std::clamp(y + k, 0, h - 1) * w + x];
        a[y * w + x] = sum / (2 * radius + 1);
      }
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.setPixel(x, y, qRgba(0, 0, 0, int(a[y * w + x] + 0.5f)));
  return out;
}

void FillWithPen(QPainter& p, const QPainterPath& path, const QColor& color, double width) {
  if (width <= 0) return;
  QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.strokePath(path, pen);
}

}  // namespace

QImage DrawPiece(const PieceStyle& style, int piece, const QFont& font) {
  const bool white = piece <= 6;
  const int kind = white ? piece : piece - 6;
  const double side = style.size;
  const int codePoint = 0x2654 + kGlyphOffset[kind] + (white ? 0 : 6);

  // Every glyph of the font has the same height; scale and place it so the
  // bases line up and the piece stands centred.
  QPainterPath glyph = GlyphPath(font, codePoint);
  const QRectF box = glyph.boundingRect();
  const double targetHeight = side * style.height * kRelativeHeight[kind];
  const double scale = targetHeight / box.height();
  const double base = side * (0.5 + style.height / 2);
  QTransform place;
  place.translate(side / 2, base);
  place.scale(scale, scale);
  place.translate(-box.center().x(), -box.bottom());
  glyph = place.map(glyph);
  const QPainterPath shape = Silhouette(glyph);

  QImage image(style.size, style.size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  if (style.shadowBlur > 0) {
    QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.fillPath(shape, Qt::black);
    m.end();
    p.save();
    p.setOpacity(style.shadowAlpha);
    p.drawImage(QPointF(style.shadowDx * side, style.shadowDy * side),
                BlurredAlpha(mask, std::max(1, int(std::lround(style.shadowBlur * side)))));
    p.restore();
  }
  if (!white && style.halo > 0) {
    QColor glow(255, 255, 255, 150);
    FillWithPen(p, shape, glow, 2 * style.halo * side);
  }
  const QColor line = white ? style.whiteLine : style.blackLine;
  FillWithPen(p, shape, line, 2 * style.outline * side);

  const QRectF bounds = shape.boundingRect();
  QLinearGradient body(bounds.topLeft(), bounds.bottomLeft());
  if (white) {
    body.setColorAt(0, style.whiteTop);
    body.setColorAt(1, style.whiteBottom);
    p.fillPath(shape, body);
  } else {
    // The dark glyph's holes are its drawing lines; let the light detail
    // colour show through them.
    p.fillPath(shape, style.blackDetail);
    body.setColorAt(0, style.blackTop);
    body.setColorAt(1, style.blackBottom);
    p.fillPath(glyph, body);
  }
  if (style.sheen) {
    QRadialGradient light(bounds.left() + bounds.width() * 0.35,
                          bounds.top() + bounds.height() * 0.3, bounds.height() * 0.6);
    light.setColorAt(0, QColor(255, 255, 255, white ? 90 : 60));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(white ? shape : glyph, light);
  }
  if (white) {
    p.fillPath(glyph, line);
    FillWithPen(p, glyph, line, style.lineWeight * side);
  } else {
    FillWithPen(p, shape, line, style.lineWeight * side * 0.6);
  }
  p.end();
  return image;
}

}  // namespace piecegen
