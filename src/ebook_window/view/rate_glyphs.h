#pragma once
// Informant rate glyphs (the symbols of chess annotation: "+-", "±", "⩲",
// "=", "∞", "=∞", "⩱", "∓", "-+", and a loop arrow), drawn as lines by our
// own painter so that they look the same with every font.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

#include "core/codes.h"

class QPainter;

namespace tav {

// Draws the glyph of an informant rate code centred in `r`, in `color`. No
// rate (and any code outside 0..10) draws nothing.
void PaintInformantRateGlyph(QPainter& painter, const QRectF& r, int rate, const QColor& color);

// The glyph as an icon of the given pixel size (for the informant-rate box).
QIcon InformantRateIcon(int rate, int size);

// A label that shows one rate glyph (none for kNoRate), its meaning as the tool tip.
class TRateGlyphLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TRateGlyphLabel(QWidget* parent = nullptr);
  void SetRate(int rate);
  int Rate() const { return fRate; }
  QSize sizeHint() const override { return QSize(34, 30); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int fRate = kNoRate;
};

}  // namespace tav
