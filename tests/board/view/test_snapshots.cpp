// Renders boards and windows as a user sees them. With TAV_BOARD_SNAPSHOT_DIR
// set, the pictures are written there for a look by eye.
#include <gtest/gtest.h>

#include <QDir>

#include "board/view/promotion_dialog.h"
#include "board/view/setup_position_dialog.h"
#include "qt_test_environment.h"
#include "support.h"

namespace tav::test {
namespace {

// Writes the picture only when TAV_BOARD_SNAPSHOT_DIR is set and not empty; otherwise a test run
// leaves no files behind.
void Keep(const QImage& image, const char* name) {
  const QByteArray dir = qgetenv("TAV_BOARD_SNAPSHOT_DIR");
  if (!dir.isEmpty()) image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

TEST(Snapshots, BoardsInSeveralStyles) {
  struct Case {
    const char* file;
    int side;
    bool whiteAtBottom;
    TDiagram2DPreferences prefs;
  };
  // Plain colours instead of bitmaps for squares and frame, with the Zurich set and black at the
  // bottom.
  TDiagram2DPreferences blue;
  blue.LightSquareColor = 0xFFBFFFFC;
  blue.DarkSquareColor = 0xFF2160C4;
  blue.FrameColor = 0xFF18097E;
  blue.UseSquareBitmaps = blue.UseFrameBitmaps = false;
  blue.ChessPieceKind = kChessGraphicsZurichBig;
  TDiagram2DPreferences small;
  small.ChessPieceKind = kChessGraphicsLinaresSmall;
  small.LightSquareTexture = 4;
  small.DarkSquareTexture = 20;
  small.FrameTexture = 27;
  TDiagram2DPreferences bare;
  bare.ShowFrame = false;
  bare.ShowAlgebraicHints = false;
  bare.ChessPieceKind = kChessGraphicsMeridaBig;
  // Five boards of different sizes, from 240 to 560 pixels, each with its own preferences.
  const Case cases[] = {{"board_default.png", 560, true, {}},
                        {"board_default_small.png", 300, true, {}},
                        {"board_blue_black.png", 420, false, blue},
                        {"board_small.png", 240, true, small},
                        {"board_bare.png", 360, true, bare}};
  for (const Case& c : cases) {
    // A fresh library for each case, given its preferences without Setup, so no earlier case's
    // images carry over.
    T2DPieceLibraryPNG library;
    library.SetPreferences(c.prefs);
    TChessDiagram2D diagram(&library);
    diagram.resize(c.side, c.side);
    diagram.show();
    // The initial board after 1.e4 e5 2.Nf3: the pawns go from 14 to 34 and from 64 to 44, and the
    // knight from 6 to 25.
    ChessBoardType board = InitialBoard();
    SetPiece(board, 14, 0);
    SetPiece(board, 34, kWhitePawn);
    SetPiece(board, 64, 0);
    SetPiece(board, 44, kBlackPawn);
    SetPiece(board, 6, 0);
    SetPiece(board, 25, kWhiteKnight);
    diagram.SetWhiteIsAtBottom(c.whiteAtBottom);
    diagram.SetBoard(board);
    for (const char* command : {"DA0325", "DS7552", "H144", "H233"}) diagram.AddCommand(command);
    diagram.SetSelectedSquare(25);
    const QImage image = Grab(diagram);
    // The grabbed picture must keep exactly the size the diagram was resized to.
    EXPECT_EQ(image.size(), QSize(c.side, c.side));
    Keep(image, c.file);
  }
}

TEST(Snapshots, SetupAndPromotionWindows) {
  ScriptedPrompts prompts;
  // Scripted prompts stand in for message boxes; none is expected, since nothing is confirmed
  // here.
  TSetupPositionDialog dialog(&DefaultLibrary(), prompts);
  dialog.Prepare(nullptr, InitialBoard());
  dialog.show();
  Keep(dialog.grab().toImage(), "setup_window.png");
  TPromotionPieceDialog promotion(&DefaultLibrary());
  promotion.show();
  Keep(promotion.grab().toImage(), "promotion_window.png");
}

}  // namespace
}  // namespace tav::test
