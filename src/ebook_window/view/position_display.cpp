/*
 * Holds free drawing and input helpers shared by windows that step through a line of moves.
 * ButtonIcon paints navigation triangles and bars into a high-density pixmap. ShowBoardOn and
 * ShowMoveOn compare the diagram's squares with the wanted board and reset the diagram only when
 * they differ; FillPastMovesGrid rewrites a two-column table in figurines and makes the last ply
 * current. EnteredMove turns the diagram's drag or clicks into a move and supplies the promotion
 * piece.
 */
#include "ebook_window/view/position_display.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <algorithm>
#include <cstring>

#include "board/view/promotion_dialog.h"
#include "ebook_window/diagram_io.h"
#include "ebook_window/figurines.h"

namespace tav {
namespace {

bool SameSquares(const ChessBoardType& a, const ChessBoardType& b) {
  // Only the square contents are compared, byte by byte; any other field of the boards is ignored.
  return std::memcmp(a.Squares, b.Squares, sizeof a.Squares) == 0;
}

}  // namespace

QIcon ButtonIcon(TButtonIcon kind) {
  const int size = 20;
  // 40 × 40 pixels at ratio 2 give a 20 × 20 drawing space that stays sharp on high-density
  // screens.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4A, 0x3B, 0x2E));
  // Draws a triangle 8 wide and 12 high whose left edge is at x, pointing right or left; e.g. x 6
  // spans 6 to 14, centred in the 20-wide icon.
  const auto triangle = [&](double x, bool right) {
    QPainterPath path;
    if (right) {
      path.moveTo(x, 4);
      path.lineTo(x + 8, 10);
      path.lineTo(x, 16);
    } else {
      path.moveTo(x + 8, 4);
      path.lineTo(x, 10);
      path.lineTo(x + 8, 16);
    }
    path.closeSubpath();
    p.drawPath(path);
  };
  switch (kind) {
    case TButtonIcon::kBackToStart:
      // The bar spans 4 to 6.5 and the triangle after it 7 to 15.
      p.drawRect(QRectF(4, 4, 2.5, 12));
      triangle(7, false);
      break;
    case TButtonIcon::kBackToLastBranch:
      triangle(2.5, false);
      triangle(9.5, false);
      break;
    case TButtonIcon::kBackOnePly:
      triangle(6, false);
      break;
    case TButtonIcon::kPlay:
      triangle(6, true);
      break;
    case TButtonIcon::kNextBranch:
      triangle(2.5, true);
      triangle(9.5, true);
      break;
    case TButtonIcon::kForwardToEnd:
      triangle(5, true);
      p.drawRect(QRectF(13.5, 4, 2.5, 12));
      break;
  }
  return QIcon(pixmap);
}

void ShowBoardOn(TChessDiagram2D& diagram, const ChessBoardType& board,
                 const std::vector<std::string>& commands) {
  // While an animation runs the diagram's squares are in between, so the animation is finished and
  // the board set even when the squares match.
  if (!SameSquares(diagram.GetBoard(), board) || diagram.IsAnimating()) {
    diagram.FinishAnimation();
    diagram.SetBoard(board);
  }
  diagram.AddCommand("CC");
  for (const std::string& command : commands) diagram.AddCommand(command);
  diagram.Draw();
}

void ShowMoveOn(TChessDiagram2D& diagram, const ChessBoardType& before, const ChessMoveType& move,
                const ChessBoardType& after, SquareType r1, SquareType r2, bool animate) {
  diagram.FinishAnimation();
  // The board is set only when it differs, so a diagram already showing `before` is not reset.
  if (!SameSquares(diagram.GetBoard(), before)) diagram.SetBoard(before);
  if (animate) {
    diagram.AnimateMove(move);
  } else {
    // The piece is taken from `after`, so a promotion shows the new piece rather than the pawn.
    diagram.PutPieceOnSquare(kEmpty, move.FromSquare);
    diagram.PutPieceOnSquare(GetPiece(after, move.ToSquare), move.ToSquare);
  }
  for (SquareType square : {r1, r2})
    if (!IsOffBoard(square)) diagram.PutPieceOnSquare(GetPiece(after, square), square);
  // Only the at-once path draws here; the animated one is left to the diagram's animation.
  if (!animate) {
    // A move put at once (dragged) gets the mark an animated one ends with.
    diagram.MarkLastMove(move.FromSquare, move.ToSquare);
    diagram.Draw();
  }
}

void FillPastMovesGrid(QTableWidget& grid, const TPastMovesGrid& rows,
                       const TPieceLetters& letters) {
  // Blocking the grid's signals keeps the rewrite from reaching the window's selection and item
  // handlers.
  const QSignalBlocker block(&grid);
  grid.setRowCount(int(rows.Rows.size()));
  for (int row = 0; row < int(rows.Rows.size()); ++row)
    for (int column = 0; column < 2; ++column) {
      const QString text =
          QString::fromStdString(FigurineNotation(rows.Rows[row][column].Text, letters));
      QTableWidgetItem* item = grid.item(row, column);
      // Cells are reused and only created when the row count has grown.
      if (!item) {
        item = new QTableWidgetItem;
        grid.setItem(row, column, item);
      }
      item->setText(text);
    }
  const auto [row, column] = rows.LastPlyCell;
  grid.clearSelection();
  // A row below 0 means there is no last ply, so no cell is made current.
  if (row >= 0) {
    grid.setCurrentCell(row, column);
    // Scrolls so that two rows of earlier moves stay above the current one; e.g. row 10 puts row 8
    // at the top, row 1 puts row 0.
    grid.scrollTo(grid.model()->index(std::max(0, row - 2), 0), QAbstractItemView::PositionAtTop);
  }
}

std::optional<ChessMoveType> EnteredMove(TChessDiagram2D& diagram, const ChessBoardType& board,
                                         T2DPieceLibraryPNG& library,
                                         const TEbookWindowSettings& settings, QWidget* parent) {
  const SquareType selected = diagram.HasSelectedSquare() ? diagram.GetSelectedSquare() : kNoSquare;
  const TBoardInput input = ResolveBoardInput(diagram.GetChessMove(), selected);
  if (!input.Move) {
    // No move yet: the diagram keeps whatever square the input resolution left selected, or none.
    diagram.SetSelectedSquare(input.Selected == kNoSquare ? TChessDiagram2D::kNoSelectedSquare
                                                          : input.Selected);
    return std::nullopt;
  }
  diagram.SetSelectedSquare(TChessDiagram2D::kNoSelectedSquare);
  ChessMoveType move = *input.Move;
  // A pawn clicked onto the last rank needs its promotion piece too.
  const PieceType piece = GetPiece(board, move.FromSquare);
  // Rank 7 is the last rank for White and rank 0 for Black.
  const bool promotes = (piece == kWhitePawn && RankOf(move.ToSquare) == 7) ||
                        (piece == kBlackPawn && RankOf(move.ToSquare) == 0);
  if (promotes && move.PromotionPiece == 0) {
    PieceType chosen = settings.PromotionPiece;
    if (settings.AskForPromotionPiece)
      chosen = TPromotionPieceDialog(&library, parent).Execute(QCursor::pos());
    // Any choice outside the white knight to white queen range becomes the white queen.
    if (chosen < kWhiteKnight || chosen > kWhiteQueen) chosen = kWhiteQueen;
    // The choice is always a white piece; the black one is taken as that value plus 6.
    move.PromotionPiece = piece == kBlackPawn ? PieceType(chosen + 6) : chosen;
  }
  return move;
}

}  // namespace tav
