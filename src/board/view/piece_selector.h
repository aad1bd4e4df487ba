#pragma once
// The piece palette of the "Setup Position" window: the twelve pieces in two
// rows of six (white pawn .. king on top, black below), the chosen one on red.
#include <QWidget>

#include "board/view/piece_library.h"

namespace tav {

class TPieceSelector : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCell = 38;

  explicit TPieceSelector(QWidget* parent = nullptr);
  // Piece images that are not square throw EAssertionFailed "Piece bitmaps
  // are not square.".
  void Setup(const T2DPieceLibraryPNG* library);
  PieceType SelectedPiece() const { return fSelectedPiece; }
  void SetSelectedPiece(PieceType piece);
  int PieceWidthAndHeight() const { return fPieceWidthAndHeight; }

 signals:
  void pieceSelected(PieceType piece);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int fPieceWidthAndHeight = 0;
  const T2DPieceLibraryPNG* fPieceLibrary = nullptr;
  PieceType fSelectedPiece = kWhitePawn;
};

}  // namespace tav
