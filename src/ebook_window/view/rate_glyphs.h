#pragma once
// Informant rate glyphs (the symbols of chess annotation: "+-", "±", "⩲",
// "=", "∞", "=∞", "⩱", "∓", "-+", and a loop arrow), drawn as lines by our
// own painter so that they look the same with every font.
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace tav {

// Draws the glyph of an informant rate code centred in `r`, in `color`. No
// rate (and any code outside 0..10) draws nothing.
void PaintInformantRateGlyph(QPainter& painter, const QRectF& r, int rate, const QColor& color);

// The glyph as an icon of the given pixel size (for the informant-rate box).
QIcon InformantRateIcon(int rate, int size);

}  // namespace tav
