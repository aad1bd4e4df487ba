#pragma once
// What every window that walks a line of moves shows the same way: the
// board's navigation button icons, the position and the moves on the
// diagram, the past-moves grid, and a move entered on the diagram. The
// ebook window and the game window use them.
#include <QIcon>
#include <optional>
#include <string>
#include <vector>

#include "board/view/chess_diagram.h"
#include "board/view/piece_library.h"
#include "core/notation.h"
#include "ebook_window/ebook_settings.h"
#include "ebook_window/line.h"

class QTableWidget;
class QWidget;

namespace tav {

enum class TButtonIcon {
  kBackToStart,
  kBackToLastBranch,
  kBackOnePly,
  kPlay,
  kNextBranch,
  kForwardToEnd
};
QIcon ButtonIcon(TButtonIcon kind);

// The diagram shows this position with these script commands (already
// checked). Drawing errors throw.
void ShowBoardOn(TChessDiagram2D& diagram, const ChessBoardType& board,
                 const std::vector<std::string>& commands);
// A move played from `before`, animated when asked, then `after`; r1, r2:
// other squares the move changed, or kNoSquare. Drawing errors throw.
void ShowMoveOn(TChessDiagram2D& diagram, const ChessBoardType& before, const ChessMoveType& move,
                const ChessBoardType& after, SquareType r1, SquareType r2, bool animate);
// The grid shows the line's plies in figurines, the last one current.
void FillPastMovesGrid(QTableWidget& grid, const TPastMovesGrid& rows,
                       const TPieceLetters& letters);
// A move entered on the diagram (drag, or a second click), with its
// promotion piece asked for or taken from the settings; nothing while a
// first click only selected a square.
std::optional<ChessMoveType> EnteredMove(TChessDiagram2D& diagram, const ChessBoardType& board,
                                         T2DPieceLibraryPNG& library,
                                         const TEbookWindowSettings& settings, QWidget* parent);

}  // namespace tav
