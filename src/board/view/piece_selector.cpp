/*
 * A twelve-cell palette widget that draws the library's piece images, highlights the selection and
 * reports a clicked piece through pieceSelected.
 */
#include "board/view/piece_selector.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/errors.h"

namespace tav {

TPieceSelector::TPieceSelector(QWidget* parent) : QWidget(parent) {
  setFixedSize(6 * kCell, 2 * kCell);
}

// The library must not be null; every piece image must be square and have the white pawn's size,
// and that side becomes PieceWidthAndHeight.
void TPieceSelector::Setup(const T2DPieceLibraryPNG* library) {
  fPieceLibrary = library;
  const QImage& sample = library->PieceImage(kWhitePawn);
  for (int piece = 1; piece <= 12; ++piece) {
    const QImage& image = library->PieceImage(PieceType(piece));
    TAV_ASSERT(image.width() == image.height() && image.size() == sample.size(),
               "Piece bitmaps are not square.", "PieceSelector");
  }
  fPieceWidthAndHeight = sample.width();
  update();
}

void TPieceSelector::SetSelectedPiece(PieceType piece) {
  fSelectedPiece = std::clamp<PieceType>(piece, kWhitePawn, kBlackKing);
  update();
}

void TPieceSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int piece = 1; piece <= 12; ++piece) {
    // Pieces fill six columns per row: piece 8 gives column 1, row 1, the cell at (38, 38).
    const QRect cell(((piece - 1) % 6) * kCell, ((piece - 1) / 6) * kCell, kCell, kCell);
    if (piece == fSelectedPiece) p.fillRect(cell, QColor::fromRgba(0xFFFF0000));
    if (fPieceLibrary && fPieceLibrary->HasPieceImages())
      p.drawImage(cell, fPieceLibrary->PieceImage(PieceType(piece)));
  }
}

void TPieceSelector::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Clamping maps clicks on the edge into the grid; a click at (100, 50) gives column 2, row 1,
  // piece 9.
  const int column = std::clamp(at.x() / kCell, 0, 5), row = std::clamp(at.y() / kCell, 0, 1);
  SetSelectedPiece(PieceType(row * 6 + column + 1));
  emit pieceSelected(fSelectedPiece);
}

}  // namespace tav
