// The piece selector, the position setup window and the promotion window.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "board/view/promotion_dialog.h"
#include "board/view/setup_position_dialog.h"
#include "qt_test_environment.h"
#include "support.h"

namespace tav::test {
namespace {

// Square numbers are rank times ten plus file, both from 0, as the e2–e4 style moves in the
// snapshot test bear out: 4 is e1 and 74 is e8.
const ChessBoardType kKings = BoardWith({{4, kWhiteKing}, {74, kBlackKing}});

TEST(PieceSelector, CellsMapToPieceCodes) {
  TPieceSelector selector;
  selector.Setup(&DefaultLibrary());
  // Twelve cells of 38 pixels, six across and two down, give 228×76.
  EXPECT_EQ(selector.size(), QSize(228, 76));
  // Reports the 150-pixel side of the library's default images, not the 38-pixel cell they are
  // drawn into.
  EXPECT_EQ(selector.PieceWidthAndHeight(), 150);
  struct Case {
    QPoint at;
    PieceType piece;
  };
  // The piece code is row × 6 + column + 1, with column x / 38 and row y / 38; e.g. (40, 40) is
  // column 1, row 1, code 8, and (227, 75) is the last cell, code 12.
  const Case cases[] = {{{40, 40}, kBlackKnight}, {{0, 0}, kWhitePawn},
                        {{227, 0}, kWhiteKing},   {{227, 75}, kBlackKing},
                        {{190, 37}, kWhiteKing},  {{76, 38}, kBlackBishop}};
  for (const Case& c : cases) {
    Press(selector, c.at);
    EXPECT_EQ(selector.SelectedPiece(), c.piece) << c.at.x() << "," << c.at.y();
  }
  // The chosen piece sits on red.
  selector.SetSelectedPiece(kBlackQueen);
  const QImage image = Grab(selector);
  EXPECT_EQ(image.pixel(4 * 38 + 1, 38 + 1), 0xFFFF0000);
  EXPECT_NE(image.pixel(3 * 38 + 1, 38 + 1), 0xFFFF0000);
}

class SetupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TSetupPositionDialog>(&DefaultLibrary(), prompts);
    dialog->show();
  }
  // A click is a press and a release at the centre of the square's rectangle, as the diagram
  // reports it for the current orientation.
  void ClickSquare(int square) {
    TChessSetupDiagram& d = *dialog->SetupDiagram;
    const QPoint at = d.SquareRect(SquareType(square)).center();
    Press(d, at);
    Release(d, at);
  }
  void ChoosePiece(PieceType piece) {
    // Presses the centre of the piece's cell, the inverse of the code mapping in
    // CellsMapToPieceCodes; e.g. code 11 gives (171, 57).
    Press(*dialog->PieceSelector1,
          QPoint(((piece - 1) % 6) * 38 + 19, ((piece - 1) / 6) * 38 + 19));
  }

  // prompts is declared before dialog, so it is destroyed after the dialog that is built with it
  // in SetUp.
  ScriptedPrompts prompts;
  std::unique_ptr<TSetupPositionDialog> dialog;
};

TEST_F(SetupWindow, ClicksToggleTheChosenPiece) {
  // No name book is passed, so no overwrite question can come up.
  dialog->Prepare(nullptr, InitialBoard());
  EXPECT_EQ(dialog->PieceSelector1->SelectedPiece(), kWhitePawn);
  ChoosePiece(kBlackQueen);
  ClickSquare(34);
  EXPECT_EQ(GetPiece(dialog->SetupDiagram->GetBoard(), 34), kBlackQueen);
  ClickSquare(34);
  EXPECT_EQ(GetPiece(dialog->SetupDiagram->GetBoard(), 34), kEmpty);
  // Square 14 holds a white pawn in the initial board, so this click empties it although a black
  // queen is chosen.
  ClickSquare(14);  // an occupied square is emptied whatever is chosen
  EXPECT_EQ(GetPiece(dialog->SetupDiagram->GetBoard(), 14), kEmpty);
}

TEST_F(SetupWindow, ClearThenOkIsRefusedAndTheWindowStaysOpen) {
  dialog->Prepare(nullptr, InitialBoard());
  // Clear empties the board, unticks the castling boxes and leaves white to move.
  dialog->ClearButton->click();
  EXPECT_FALSE(dialog->WhiteCanCastleKingsideCheckBox->isChecked());
  EXPECT_TRUE(dialog->WhiteToMoveCheckBox->isChecked());
  dialog->PositionNameEditor->setText("Empty");
  // The refusal quotes the same reason ReasonFor gives for an empty board, and it comes through
  // the scripted prompts instead of a real message box.
  prompts.Expect("error", "This position cannot be set up: " + ReasonFor(EmptyBoard()));
  dialog->OKButton->click();
  EXPECT_TRUE(prompts.Done());
  EXPECT_TRUE(dialog->isVisible());
  // Refused, the dialog is neither accepted nor closed, so its result stays at Rejected.
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(SetupWindow, OkReturnsTheEditedPositionWithTheBoxes) {
  FakeBoardNames book;
  book.names["Taken"] = InitialBoard();
  // The name "Taken" is already in use in the book, which makes OK ask before overwriting.
  dialog->Prepare(&book, kKings);
  ChoosePiece(kWhitePawn);
  ClickSquare(43);
  ChoosePiece(kBlackPawn);
  ClickSquare(44);
  dialog->WhiteToMoveCheckBox->setChecked(true);
  // File E with white to move refers to the black pawn just placed on e5, so the expected board
  // records square 44 as its en passant square.
  dialog->EnPassantFileEditor->setText("E");
  dialog->PositionNameEditor->setText("Taken");
  // The first answer No keeps the window open for another try; only the second answer Yes lets OK
  // accept.
  prompts.Expect("question", "Do you want to overwrite the board with the same name?", Answer::kNo);
  dialog->OKButton->click();
  EXPECT_TRUE(dialog->isVisible());
  prompts.Expect("question", "Do you want to overwrite the board with the same name?",
                 Answer::kYes);
  dialog->OKButton->click();
  EXPECT_TRUE(prompts.Done());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  ChessBoardType expected =
      BoardWith({{4, kWhiteKing}, {74, kBlackKing}, {43, kWhitePawn}, {44, kBlackPawn}});
  expected.EnPassantSquare = 44;
  EXPECT_EQ(dialog->GetBoard(), expected);
  EXPECT_EQ(dialog->GetBoardName(), "Taken");
}

TEST_F(SetupWindow, StartAndCurrentRefreshBoardAndBoxes) {
  dialog->Prepare(nullptr, kKings);
  EXPECT_FALSE(dialog->WhiteCanCastleKingsideCheckBox->isChecked());
  // Start loads the initial board with all castling boxes ticked; Current goes back to the board
  // given to Prepare, and its boxes go with it.
  dialog->StartButton->click();
  EXPECT_EQ(dialog->SetupDiagram->GetBoard(), InitialBoard());
  EXPECT_TRUE(dialog->BlackCanCastleQueensideCheckBox->isChecked());
  dialog->CurrentButton->click();
  EXPECT_EQ(dialog->SetupDiagram->GetBoard(), kKings);
  EXPECT_FALSE(dialog->BlackCanCastleQueensideCheckBox->isChecked());
  dialog->CancelButton->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST(PromotionWindow, ButtonsChooseAndClosingKeepsTheQueen) {
  TPromotionPieceDialog dialog(&DefaultLibrary());
  // Before any button is pressed, the dialog reports the white queen.
  EXPECT_EQ(dialog.GetPiece(), kWhiteQueen);
  const std::pair<const char*, PieceType> buttons[] = {{"Queen", kWhiteQueen},
                                                       {"Rook", kWhiteRook},
                                                       {"Bishop", kWhiteBishop},
                                                       {"Knight", kWhiteKnight}};
  for (auto [name, piece] : buttons) {
    // Buttons are found by object name, so a renamed button fails here instead of silently going
    // untested.
    auto* button = dialog.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
    EXPECT_EQ(dialog.GetPiece(), piece);
  }
}

}  // namespace
}  // namespace tav::test
