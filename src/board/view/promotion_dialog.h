#pragma once
// The "Promotion Piece" window: four buttons with the white queen, rook,
// bishop and knight of the current piece set.
#include <QDialog>

#include "board/view/piece_library.h"

namespace tav {

class TPromotionPieceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPromotionPieceDialog(const T2DPieceLibraryPNG* library, QWidget* parent = nullptr);
  // Shows the window at the given screen position and returns the choice:
  // 5 queen, 4 rook, 3 bishop, 2 knight; closing the window gives 5.
  PieceType Execute(const QPoint& globalPos);
  PieceType GetPiece() const { return fChosenPiece; }
  // Chooses as a click on that button does.
  void Choose(PieceType piece);

 private:
  PieceType fChosenPiece = kWhiteQueen;
};

}  // namespace tav
