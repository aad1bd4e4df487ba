/*
 * A small tool window of four buttons; a click stores its piece through Choose and accepts, and
 * Execute returns what was stored.
 */
#include "board/view/promotion_dialog.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace tav {

TPromotionPieceDialog::TPromotionPieceDialog(const T2DPieceLibraryPNG* library, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
  setWindowTitle("Promotion Piece");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 6, 6, 6);
  row->setSpacing(4);
  const char* names[] = {"Queen", "Rook", "Bishop", "Knight"};
  const PieceType pieces[] = {kWhiteQueen, kWhiteRook, kWhiteBishop, kWhiteKnight};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(names[i]);
    button->setToolTip(names[i]);
    button->setIconSize(QSize(56, 56));
    button->setAutoRaise(true);
    // Without loaded piece images each button shows its name instead of an icon.
    if (library && library->HasPieceImages())
      button->setIcon(QIcon(QPixmap::fromImage(library->PieceImage(pieces[i]))));
    else
      button->setText(names[i]);
    const PieceType piece = pieces[i];
    connect(button, &QToolButton::clicked, this, [this, piece] { Choose(piece); });
    row->addWidget(button);
  }
}

void TPromotionPieceDialog::Choose(PieceType piece) {
  fChosenPiece = piece;
  accept();
}

PieceType TPromotionPieceDialog::Execute(const QPoint& globalPos) {
  // Reset on every call, so a dialog reused after an earlier choice still gives the queen when
  // closed.
  fChosenPiece = kWhiteQueen;
  adjustSize();
  // adjustSize runs first so width and height are the laid-out size, which centres the window on
  // globalPos.
  move(globalPos - QPoint(width() / 2, height() / 2));
  exec();
  return fChosenPiece;
}

}  // namespace tav
