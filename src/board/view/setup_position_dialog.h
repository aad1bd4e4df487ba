#pragma once
// The "Setup Position" window and its editing board.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "board/setup_position.h"
#include "board/view/chess_diagram.h"
#include "board/view/piece_selector.h"

namespace tav {

// A board on which each click toggles a square: an occupied square is
// emptied, an empty one gets the selected piece. Pieces are not dragged.
class TChessSetupDiagram : public TChessDiagram2D {
  Q_OBJECT

 public:
  explicit TChessSetupDiagram(T2DPieceLibraryPNG* library, QWidget* parent = nullptr);
  void SetSelectedPiece(PieceType piece) { fSelectedPiece = piece; }
  PieceType SelectedPiece() const { return fSelectedPiece; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PieceType fSelectedPiece = kWhitePawn;
};

class TSetupPositionDialog : public QDialog {
  Q_OBJECT

 public:
  TSetupPositionDialog(T2DPieceLibraryPNG* library, Prompts& prompts, QWidget* parent = nullptr);

  // Runs the window modally on the given position; true when confirmed.
  // book may be null (no names).
  bool Execute(BoardNames* book, const ChessBoardType& currentBoard);
  // The first steps of Execute, without showing the window.
  void Prepare(BoardNames* book, const ChessBoardType& currentBoard);
  ChessBoardType GetBoard() const { return fSetup ? fSetup->GetBoard() : ChessBoardType{}; }
  std::string GetBoardName() const { return fSetup ? fSetup->GetBoardName() : std::string(); }

  QPushButton* OKButton;
  QPushButton* CancelButton;
  QLineEdit* PositionNameEditor;
  QCheckBox* WhiteToMoveCheckBox;
  QCheckBox* WhiteCanCastleKingsideCheckBox;
  QCheckBox* WhiteCanCastleQueensideCheckBox;
  QCheckBox* BlackCanCastleKingsideCheckBox;
  QCheckBox* BlackCanCastleQueensideCheckBox;
  QLineEdit* EnPassantFileEditor;
  QWidget* DiagramPanel;
  QPushButton* StartButton;
  QPushButton* CurrentButton;
  QPushButton* ClearButton;
  TPieceSelector* PieceSelector1;
  TChessSetupDiagram* SetupDiagram;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SetupControls ReadControls() const;
  void ShowControls(const SetupControls& controls);
  void ShowEditedBoard();
  void FitDiagram();

  Prompts& fPrompts;
  T2DPieceLibraryPNG* fPieceLibrary;
  std::unique_ptr<TSetupPosition> fSetup;
};

}  // namespace tav
