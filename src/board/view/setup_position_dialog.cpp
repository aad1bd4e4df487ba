/*
 * Builds the position editor: a piece palette, a board that toggles squares on click, and check
 * boxes and fields for the side to move, castling, en passant and the position name. The editing
 * state lives in a TSetupPosition created by Prepare. The Start, Current and Clear buttons ask it
 * for a board and control values, which ShowControls and ShowEditedBoard copy back into the
 * widgets. OK passes the board and ReadControls to Confirm and closes only when it agrees. The
 * board is a child of DiagramPanel but in no layout, so FitDiagram sizes it by hand.
 */
#include "board/view/setup_position_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tav {

TChessSetupDiagram::TChessSetupDiagram(T2DPieceLibraryPNG* library, QWidget* parent)
    : TChessDiagram2D(library, parent) {
  // Dragging is off so a press is handled only as a square toggle.
  SetAcceptPieceDragging(false);
}

void TChessSetupDiagram::mousePressEvent(QMouseEvent* event) {
  // Other buttons, and presses while the diagram takes no clicks, keep the base behaviour.
  if (event->button() != Qt::LeftButton || !AcceptsClicks()) {
    TChessDiagram2D::mousePressEvent(event);
    return;
  }
  const SquareType square = SquareAt(event->position().toPoint());
  emit boardPressed(square);  // the window hands over the palette's piece first
  // Emitter and receiver live in the same thread, so the connected slot has already set
  // fSelectedPiece when this line reads it.
  PutPieceOnSquare(Position().SomethingOn(square) ? kEmpty : fSelectedPiece, square);
  Draw();
}

TSetupPositionDialog::TSetupPositionDialog(T2DPieceLibraryPNG* library, Prompts& prompts,
                                           QWidget* parent)
    : QDialog(parent), fPrompts(prompts), fPieceLibrary(library) {
  setWindowTitle("Setup Position");
  setObjectName("SetupPositionDialog");

  OKButton = new QPushButton("OK", this);
  CancelButton = new QPushButton("Cancel", this);
  PositionNameEditor = new QLineEdit(this);
  PositionNameEditor->setMaxLength(int(kMaxPositionNameLength));
  WhiteToMoveCheckBox = new QCheckBox("White To Move", this);
  WhiteCanCastleKingsideCheckBox = new QCheckBox("White can castle Kingside", this);
  WhiteCanCastleQueensideCheckBox = new QCheckBox("White can castle Queenside", this);
  BlackCanCastleKingsideCheckBox = new QCheckBox("Black can castle Kingside", this);
  BlackCanCastleQueensideCheckBox = new QCheckBox("Black can castle Queenside", this);
  EnPassantFileEditor = new QLineEdit(this);
  EnPassantFileEditor->setMaxLength(1);
  EnPassantFileEditor->setFixedWidth(40);
  DiagramPanel = new QWidget(this);
  DiagramPanel->setMinimumSize(360, 360);
  StartButton = new QPushButton("Start", this);
  CurrentButton = new QPushButton("Current", this);
  ClearButton = new QPushButton("Clear", this);
  PieceSelector1 = new TPieceSelector(this);
  // The diagram is parented to DiagramPanel but placed in no layout; eventFilter and FitDiagram
  // keep its size matched to the panel.
  SetupDiagram = new TChessSetupDiagram(library, DiagramPanel);
  SetupDiagram->setObjectName("SetupPositionDialog2DDiagram");

  auto* left = new QVBoxLayout;
  left->addWidget(PieceSelector1, 0, Qt::AlignLeft);
  left->addWidget(DiagramPanel, 1);

  auto* right = new QVBoxLayout;
  auto* nameLabel = new QLabel("Position Name", this);
  nameLabel->setBuddy(PositionNameEditor);
  right->addWidget(nameLabel);
  right->addWidget(PositionNameEditor);
  right->addSpacing(8);
  for (QCheckBox* box :
       {WhiteToMoveCheckBox, WhiteCanCastleKingsideCheckBox, WhiteCanCastleQueensideCheckBox,
        BlackCanCastleKingsideCheckBox, BlackCanCastleQueensideCheckBox})
    right->addWidget(box);
  auto* epRow = new QHBoxLayout;
  auto* epLabel = new QLabel("En Passant", this);
  epLabel->setBuddy(EnPassantFileEditor);
  epRow->addWidget(epLabel);
  epRow->addWidget(EnPassantFileEditor);
  epRow->addStretch();
  right->addLayout(epRow);
  right->addSpacing(8);
  auto* boardButtons = new QHBoxLayout;
  for (QPushButton* b : {StartButton, CurrentButton, ClearButton}) boardButtons->addWidget(b);
  right->addLayout(boardButtons);
  right->addStretch();
  auto* closeButtons = new QHBoxLayout;
  closeButtons->addStretch();
  closeButtons->addWidget(OKButton);
  closeButtons->addWidget(CancelButton);
  right->addLayout(closeButtons);

  auto* main = new QHBoxLayout(this);
  main->setContentsMargins(10, 10, 10, 10);
  main->addLayout(left, 1);
  main->addSpacing(12);
  main->addLayout(right);
  OKButton->setDefault(true);

  connect(SetupDiagram, &TChessDiagram2D::boardPressed, this,
          [this] { SetupDiagram->SetSelectedPiece(PieceSelector1->SelectedPiece()); });
  // These handlers and OK use fSetup, which exists only after Prepare, so the window must be
  // prepared before it is shown.
  connect(StartButton, &QPushButton::clicked, this, [this] {
    ShowControls(fSetup->Start());
    ShowEditedBoard();
  });
  connect(CurrentButton, &QPushButton::clicked, this, [this] {
    ShowControls(fSetup->Current());
    ShowEditedBoard();
  });
  connect(ClearButton, &QPushButton::clicked, this, [this] {
    // Clear is given the current control values, unlike Start and Current.
    ShowControls(fSetup->Clear(ReadControls()));
    ShowEditedBoard();
  });
  connect(OKButton, &QPushButton::clicked, this, [this] {
    // When Confirm refuses, the window stays open for more editing.
    if (fSetup->Confirm(SetupDiagram->GetBoard(), ReadControls())) accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  DiagramPanel->installEventFilter(this);
  resize(720, 420);
}

void TSetupPositionDialog::Prepare(BoardNames* book, const ChessBoardType& currentBoard) {
  // A new TSetupPosition each time drops any edits from an earlier run of the window.
  fSetup = std::make_unique<TSetupPosition>(fPrompts, book);
  fSetup->Begin(currentBoard);
  PieceSelector1->Setup(fPieceLibrary);
  PieceSelector1->SetSelectedPiece(kWhitePawn);
  ShowControls(fSetup->ControlsFor(currentBoard));
  ShowEditedBoard();
  // The result starts as Rejected, so a caller that uses Prepare without exec sees no acceptance
  // until OK succeeds.
  setResult(QDialog::Rejected);
}

bool TSetupPositionDialog::Execute(BoardNames* book, const ChessBoardType& currentBoard) {
  Prepare(book, currentBoard);
  return exec() == QDialog::Accepted;
}

SetupControls TSetupPositionDialog::ReadControls() const {
  SetupControls c;
  c.whiteToMove = WhiteToMoveCheckBox->isChecked();
  c.whiteCanCastleKingside = WhiteCanCastleKingsideCheckBox->isChecked();
  c.whiteCanCastleQueenside = WhiteCanCastleQueensideCheckBox->isChecked();
  c.blackCanCastleKingside = BlackCanCastleKingsideCheckBox->isChecked();
  c.blackCanCastleQueenside = BlackCanCastleQueensideCheckBox->isChecked();
  // The en passant text is passed on unchecked; the editor only limits it to one character.
  c.enPassant = EnPassantFileEditor->text().toStdString();
  c.name = PositionNameEditor->text().toStdString();
  return c;
}

void TSetupPositionDialog::ShowControls(const SetupControls& c) {
  WhiteToMoveCheckBox->setChecked(c.whiteToMove);
  WhiteCanCastleKingsideCheckBox->setChecked(c.whiteCanCastleKingside);
  WhiteCanCastleQueensideCheckBox->setChecked(c.whiteCanCastleQueenside);
  BlackCanCastleKingsideCheckBox->setChecked(c.blackCanCastleKingside);
  BlackCanCastleQueensideCheckBox->setChecked(c.blackCanCastleQueenside);
  EnPassantFileEditor->setText(QString::fromStdString(c.enPassant));
  PositionNameEditor->setText(QString::fromStdString(c.name));
}

void TSetupPositionDialog::ShowEditedBoard() {
  SetupDiagram->SetBoard(fSetup->EditedBoard());
  // Fitting after every new board draws it at the panel's current size.
  FitDiagram();
}

void TSetupPositionDialog::FitDiagram() {
  // Height is given before width.
  SetupDiagram->SetSize(DiagramPanel->height(), DiagramPanel->width(), 0, 0);
  SetupDiagram->Draw();
}

bool TSetupPositionDialog::eventFilter(QObject* watched, QEvent* event) {
  // fSetup is checked because the panel may resize before Prepare, when there is no edited board
  // to draw.
  if (watched == DiagramPanel && event->type() == QEvent::Resize && fSetup) FitDiagram();
  return QDialog::eventFilter(watched, event);
}

}  // namespace tav
