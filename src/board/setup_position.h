#pragma once
// What the "Setup Position" window does, without Qt: the position being
// edited, the Start / Current / Clear buttons, reading the side to move,
// castling and en passant boxes, and the checks made when "OK" is pressed.
#include <optional>
#include <string>

#include "core/board.h"
#include "core/interfaces.h"

namespace tav {

// Position names of the open ebook (the window only reads them).
class BoardNames {
 public:
  virtual ~BoardNames() = default;
  // The name the ebook gives to this position, or "".
  virtual std::string NameForBoard(const ChessBoardType& board) = 0;
  // The position that carries this name, if any.
  virtual std::optional<ChessBoardType> BoardForName(const std::string& name) = 0;
};

// The values of the window's boxes.
struct SetupControls {
  bool whiteToMove = true;
  bool whiteCanCastleKingside = false, whiteCanCastleQueenside = false;
  bool blackCanCastleKingside = false, blackCanCastleQueenside = false;
  std::string enPassant;  // a file letter, or empty
  std::string name;

  friend bool operator==(const SetupControls&, const SetupControls&) = default;
};

constexpr std::size_t kMaxPositionNameLength = 41;

class TSetupPosition {
 public:
  // names may be null (no ebook: no names are read or checked).
  TSetupPosition(Prompts& prompts, BoardNames* names) : fPrompts(prompts), fBook(names) {}

  // Opens the window on a position: the edited position is that position.
  void Begin(const ChessBoardType& currentBoard);
  const ChessBoardType& EditedBoard() const { return fEditedBoard; }
  // The boxes as they show a position (the name from the ebook).
  SetupControls ControlsFor(const ChessBoardType& board);

  // The buttons; each returns the new contents of the boxes.
  SetupControls Start();
  SetupControls Current();
  // Empties every square and removes the castling rights; the side to move
  // and the en passant box stay as the window shows them.
  SetupControls Clear(const SetupControls& shown);

  // "OK": the position of the editing board with the boxes applied. A
  // position that the rules cannot be applied to is refused with the reason;
  // castling and en passant rights the pieces do not allow are dropped. Then
  // the name checks. True when the window may close with the result.
  bool Confirm(const ChessBoardType& diagramBoard, const SetupControls& controls);
  const ChessBoardType& GetBoard() const { return fEditedBoard; }
  const std::string& GetBoardName() const { return fName; }

  // The position the boxes describe, before any check.
  static ChessBoardType ApplyControls(ChessBoardType board, const SetupControls& controls);

 private:
  Prompts& fPrompts;
  BoardNames* fBook;
  ChessBoardType fCurrentChessBoard{};
  ChessBoardType fEditedBoard{};
  std::string fName;
};

}  // namespace tav
