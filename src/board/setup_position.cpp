/*
 * Holds the state behind the position-setup window. Begin saves the viewed position and makes it
 * the edited one. Start, Current and Clear replace the edited position and return the box values
 * to show. Confirm applies the boxes to the diagram's board, checks it and asks the name questions
 * through the prompts; only when every check passes does it store the board and name that GetBoard
 * and GetBoardName return. Current restores what Begin saved, so Begin must run first.
 */
#include "board/setup_position.h"

#include <cctype>

#include "core/position.h"
#include "core/utils.h"

namespace tav {

void TSetupPosition::Begin(const ChessBoardType& currentBoard) {
  fCurrentChessBoard = currentBoard;
  fEditedBoard = currentBoard;
  fName.clear();
}

SetupControls TSetupPosition::ControlsFor(const ChessBoardType& board) {
  SetupControls c;
  c.whiteToMove = board.WhiteOnMove;
  c.whiteCanCastleKingside = board.WhiteCanCastleKingside;
  c.whiteCanCastleQueenside = board.WhiteCanCastleQueenside;
  c.blackCanCastleKingside = board.BlackCanCastleKingside;
  c.blackCanCastleQueenside = board.BlackCanCastleQueenside;
  const int ep = board.EnPassantSquare;
  // Only a square on rank index 3 or 4, the two ranks ApplyControls writes, fills the box, and
  // only its file letter is shown; zero or any other square leaves the box empty.
  if (ep != 0 && !IsOffBoard(ep) && (RankOf(ep) == 3 || RankOf(ep) == 4))
    c.enPassant = std::string(1, char('a' + FileOf(ep)));
  // Without an ebook the name box stays empty.
  if (fBook) c.name = fBook->NameForBoard(board);
  return c;
}

SetupControls TSetupPosition::Start() {
  fEditedBoard = InitialBoard();
  return ControlsFor(fEditedBoard);
}

SetupControls TSetupPosition::Current() {
  fEditedBoard = fCurrentChessBoard;
  return ControlsFor(fEditedBoard);
}

SetupControls TSetupPosition::Clear(const SetupControls& shown) {
  ChessBoardType cleared = EmptyBoard();
  cleared.WhiteOnMove = shown.whiteToMove;
  fEditedBoard = cleared;
  // The en passant and name boxes are kept as shown; Confirm applies them again through
  // ApplyControls.
  SetupControls c = shown;
  c.whiteCanCastleKingside = c.whiteCanCastleQueenside = false;
  c.blackCanCastleKingside = c.blackCanCastleQueenside = false;
  return c;
}

ChessBoardType TSetupPosition::ApplyControls(ChessBoardType board, const SetupControls& c) {
  board.WhiteOnMove = c.whiteToMove;
  board.WhiteCanCastleKingside = c.whiteCanCastleKingside;
  board.WhiteCanCastleQueenside = c.whiteCanCastleQueenside;
  board.BlackCanCastleKingside = c.blackCanCastleKingside;
  board.BlackCanCastleQueenside = c.blackCanCastleQueenside;
  // Cleared first, so an empty box or a character outside a..h leaves no en passant square.
  board.EnPassantSquare = 0;
  if (!c.enPassant.empty()) {
    const char letter = char(std::tolower(static_cast<unsigned char>(c.enPassant[0])));
    // Only the first character counts, in either case. The rank follows the side to move, e.g.
    // White to move with "E" gives 40 + 4 = 44.
    if (letter >= 'a' && letter <= 'h')
      board.EnPassantSquare = SquareType((c.whiteToMove ? 40 : 30) + (letter - 'a'));
  }
  return board;
}

bool TSetupPosition::Confirm(const ChessBoardType& diagramBoard, const SetupControls& controls) {
  ChessBoardType board = ApplyControls(diagramBoard, controls);
  std::string reason;
  if (!PrepareSetUpBoard(board, &reason)) {
    fPrompts.Error("This position cannot be set up: " + reason);
    return false;
  }
  // The name is cut to 41 characters before any check, so the lookup and the stored name use the
  // same string.
  const std::string name = CutToCharacters(controls.name, kMaxPositionNameLength);
  if (name.empty()) {
    if (fPrompts.Question("Are you sure you want to save this board without a name?") !=
        Answer::kYes)
      return false;
  } else if (fBook) {
    // Another position already carries the name; the overwrite question is asked only when the two
    // differ after normalisation.
    const std::optional<ChessBoardType> named = fBook->BoardForName(name);
    if (named) {
      TChessPosition a, b;
      a.SetBoard(*named);
      b.SetBoard(board);
      const bool same = BoardsAreEqual(a.GetNormalizedBoard(), b.GetNormalizedBoard());
      if (!same && fPrompts.Question("Do you want to overwrite the board with the same name?") !=
                       Answer::kYes)
        return false;
    }
  }
  // Reached only after every check, so a refused Confirm leaves the edited board and name as they
  // were.
  fEditedBoard = board;
  fName = name;
  return true;
}

}  // namespace tav
