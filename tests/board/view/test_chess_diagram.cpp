/*
 * Exercises TChessDiagram2D inside the offscreen QApplication. The cases cover orientation, mouse
 * input turned into moves, promotion codes, painted highlights, selection and arrows, argument
 * checks, move animation and sizing. The Diagram fixture builds a 400-pixel widget on the shared
 * default library with a ManualClock. As a result, DoAnimationFrame moves the sprite only by the
 * time a test adds to clock.now. Pixel checks grab the widget after Draw or after a change that
 * repaints, and compare against the library's preference colours.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "board/view/chess_diagram.h"
#include "core/errors.h"
#include "qt_test_environment.h"

namespace tav::test {
namespace {

class Diagram : public ::testing::Test {
 protected:
  void SetUp() override { Make(&DefaultLibrary()); }
  // Make may run again inside a test with another library; replacing the pointer destroys the
  // previous widget.
  void Make(T2DPieceLibraryPNG* library) {
    diagram = std::make_unique<TChessDiagram2D>(library);
    diagram->SetClock(&clock);
    diagram->resize(400, 400);
    diagram->show();
    diagram->SetBoard(InitialBoard());
    diagram->Draw();
  }
  QPoint Centre(int square) const { return diagram->SquareRect(SquareType(square)).center(); }
  // The first move stays 3 pixels inside the origin square, then the pointer goes to the target's
  // centre and is released there.
  void Drag(int from, int to) {
    Press(*diagram, Centre(from));
    MoveTo(*diagram, Centre(from) + QPoint(3, 3));
    MoveTo(*diagram, Centre(to));
    Release(*diagram, Centre(to));
  }
  QRgb PixelAt(const QImage& image, QPoint p) { return image.pixel(p); }

  ManualClock clock;
  std::unique_ptr<TChessDiagram2D> diagram;
};

TEST_F(Diagram, SquaresAndPixelsAgreeInBothOrientations) {
  const DiagramGeometry& g = diagram->Geometry();
  EXPECT_EQ(g.width, 400);
  EXPECT_EQ(diagram->SquareRect(70).topLeft(), QPoint(g.boardX, g.boardY));
  EXPECT_EQ(diagram->SquareAt(QPoint(g.boardX + 1, g.boardY + 1)), 70);
  diagram->SetWhiteIsAtBottom(false);
  diagram->Draw();
  // After flipping, h1 (7) takes the top-left square that a8 held.
  EXPECT_EQ(diagram->SquareRect(7).topLeft(), QPoint(g.boardX, g.boardY));
  // A click in the top-left corner with Black at the bottom is h1.
  Press(*diagram, QPoint(g.boardX + 2, g.boardY + 2));
  Release(*diagram, QPoint(g.boardX + 2, g.boardY + 2));
  // A press and release on one square report a move whose origin and target are that square.
  EXPECT_EQ(diagram->GetChessMove().FromSquare, 7);
  EXPECT_EQ(diagram->GetChessMove().ToSquare, 7);
  // Sprites follow the orientation.
  EXPECT_EQ(diagram->SpritePosition(4), QPointF(diagram->SquareRect(4).topLeft()));
  EXPECT_EQ(diagram->SpritePosition(4).y(), g.boardY);
}

TEST_F(Diagram, DragsAndClicksGiveMoves) {
  QSignalSpy entered(diagram.get(), &TChessDiagram2D::moveEntered);
  QSignalSpy pressed(diagram.get(), &TChessDiagram2D::boardPressed);

  Drag(14, 34);
  EXPECT_EQ(entered.count(), 1);
  ASSERT_EQ(pressed.count(), 1);
  // boardPressed carries the square under the press as its first argument.
  EXPECT_EQ(pressed.at(0).at(0).value<SquareType>(), 14);
  ChessMoveType move = diagram->GetChessMove();
  EXPECT_EQ(move.FromSquare, 14);
  EXPECT_EQ(move.ToSquare, 34);
  EXPECT_EQ(move.PromotionPiece, 0);
  // A dragged move without promotion reports PromotionPiece 0 and Diacritic 1.
  EXPECT_EQ(move.Diacritic, 1);
  EXPECT_FALSE(diagram->CurrentlyDraggingAPiece());
  // Until the owner plays the move, the piece stays where it was.
  EXPECT_TRUE(diagram->SpriteVisible(14));
  EXPECT_EQ(diagram->SpritePosition(14), QPointF(diagram->SquareRect(14).topLeft()));
  EXPECT_EQ(GetPiece(diagram->GetBoard(), 14), kWhitePawn);

  // A click on an empty square: origin and target are that square.
  Press(*diagram, Centre(44));
  Release(*diagram, Centre(44));
  move = diagram->GetChessMove();
  EXPECT_EQ(move.FromSquare, 44);
  EXPECT_EQ(move.ToSquare, 44);

  // A piece dragged past the edge of the board stays on it.
  Press(*diagram, Centre(6));
  MoveTo(*diagram, QPoint(5000, Centre(36).y()));
  EXPECT_TRUE(diagram->CurrentlyDraggingAPiece());
  Release(*diagram, QPoint(5000, Centre(36).y()));
  // The release point is clamped to the board, so x = 5000 on the g4 row gives h4 (37).
  EXPECT_EQ(diagram->GetChessMove().ToSquare, 37);
}

TEST_F(Diagram, InputSwitches) {
  QSignalSpy entered(diagram.get(), &TChessDiagram2D::moveEntered);
  diagram->SetAcceptPieceDragging(false);
  Drag(14, 34);
  // With dragging off, the same gestures count as a click on e2 (14), and one moveEntered fires.
  EXPECT_EQ(diagram->GetChessMove().FromSquare, 14);
  EXPECT_EQ(diagram->GetChessMove().ToSquare, 14);
  EXPECT_EQ(entered.count(), 1);

  diagram->SetAcceptClicks(false);
  Drag(6, 25);
  // With clicks off as well, no move is entered, and GetChessMove still holds the earlier click.
  EXPECT_EQ(entered.count(), 1);
  EXPECT_EQ(diagram->GetChessMove().FromSquare, 14);
}

TEST_F(Diagram, PromotionCodes) {
  struct Case {
    PieceType pawn;
    int from, to;
    bool ask;
    PieceType fixed, chosen, expected;
  };
  // Black codes are the white ones plus 6: a fixed 5 becomes 11, and chosen 3 and 2 become 9 and
  // 8. When asking is on, the chooser's answer replaces the fixed piece. Four moves give 0 and
  // leave the chooser uncalled: a pawn not reaching the last rank, a rook, a black pawn moving up
  // the board, and a click on one square.
  const Case cases[] = {
      {kWhitePawn, 64, 74, false, 5, 0, 5}, {kWhitePawn, 64, 75, false, 2, 0, 2},
      {kWhitePawn, 64, 73, true, 5, 4, 4},  {kBlackPawn, 14, 4, false, 5, 0, 11},
      {kBlackPawn, 14, 3, true, 5, 3, 9},   {kBlackPawn, 14, 4, true, 5, 2, 8},
      {kWhitePawn, 54, 64, true, 5, 4, 0},  {kWhiteRook, 64, 74, true, 5, 4, 0},
      {kBlackPawn, 64, 74, false, 5, 0, 0}, {kWhitePawn, 64, 64, true, 5, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.pawn) << " " << c.from << "-" << c.to);
    diagram->SetBoard(BoardWith({{c.from, c.pawn}, {0, kWhiteKing}, {77, kBlackKing}}));
    diagram->Draw();
    diagram->SetAskForPromotionPiece(c.ask);
    diagram->SetPromotionPiece(c.fixed);
    int asked = 0;
    diagram->SetPromotionChooser([&](const QPoint&) {
      ++asked;
      return c.chosen;
    });
    Drag(c.from, c.to);
    EXPECT_EQ(diagram->GetChessMove().PromotionPiece, c.expected);
    // The chooser must run exactly once when asking is on and the move really promotes, and never
    // otherwise.
    EXPECT_EQ(asked, c.ask && c.expected != 0 ? 1 : 0);
  }
}

TEST_F(Diagram, HighlightsAndSelectionArePaintedOnTheSquares) {
  const TDiagram2DPreferences p = DefaultLibrary().GetPreferences();
  diagram->AddCommand("H134");
  diagram->AddCommand("h135");
  diagram->AddCommand("H235");
  // h135 followed by H235 leaves 35 on highlight two. This command adds nothing, so 45 stays
  // without highlight one.
  diagram->AddCommand("H1e5");  // the square must be a number
  diagram->AddCommand("H244");
  diagram->Draw();
  QImage image = Grab(*diagram);
  EXPECT_EQ(image.pixel(Centre(34)), QColor::fromRgba(p.HighlightOneColor).rgb());
  EXPECT_EQ(image.pixel(Centre(35)), QColor::fromRgba(p.HighlightTwoColor).rgb());
  EXPECT_EQ(image.pixel(Centre(44)), QColor::fromRgba(p.HighlightTwoColor).rgb());
  EXPECT_NE(image.pixel(Centre(45)), QColor::fromRgba(p.HighlightOneColor).rgb());

  diagram->SetSelectedSquare(33);
  EXPECT_TRUE(diagram->HasSelectedSquare());
  image = Grab(*diagram);
  // The mark is a ring inset by a tenth of the square.
  const QRect r = diagram->SquareRect(33);
  const int s = r.width();
  // A pixel a tenth of the side below the top edge, in the centre column, lies on the ring; the
  // centre does not.
  EXPECT_EQ(image.pixel(r.center().x(), r.top() + s / 10), 0xFF5F9EA0);
  EXPECT_NE(image.pixel(r.center()), 0xFF5F9EA0);
  // Clearing the selection removes the ring from the next grab.
  diagram->SetSelectedSquare(TChessDiagram2D::kNoSelectedSquare);
  EXPECT_FALSE(diagram->HasSelectedSquare());
  EXPECT_NE(Grab(*diagram).pixel(r.center().x(), r.top() + s / 10), 0xFF5F9EA0);
}

// These use thresholds rather than exact colours, so a check passes on any strongly red or yellow
// pixel.
bool Reddish(QRgb c) {
  return qRed(c) > 170 && qGreen(c) < 100 && qBlue(c) < 100;
}
bool Yellowish(QRgb c) {
  return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 120;
}

TEST_F(Diagram, ArrowsAreDrawnWhereTheCommandsSay) {
  diagram->SetBoard(EmptyBoard());
  diagram->Draw();
  const QImage plain = Grab(*diagram);

  struct Case {
    std::vector<std::string> commands;
    bool whiteAtBottom;
    int redAt, yellowAt;  // square whose centre the arrow crosses, or -1
  };
  // Each arrow is checked at the centre of the square midway along it: 14 to 34 crosses 24, and 52
  // to 54 crosses 53. An unreadable arrow stops the ones after it. So "DAxx34" first hides
  // everything, and "DSxx34" hides the yellow arrow that follows it.
  const Case cases[] = {
      {{"DA1434"}, true, 24, -1},           {{"da1434"}, false, 24, -1},
      {{"DS5254"}, true, -1, 53},           {{"DA1434", "DS5254"}, true, 24, 53},
      {{"DAxx34", "DA1434"}, true, -1, -1}, {{"DA1434", "DSxx34", "DS5254"}, true, 24, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands.front());
    diagram->SetBoard(EmptyBoard());
    diagram->SetWhiteIsAtBottom(c.whiteAtBottom);
    for (const std::string& text : c.commands) diagram->AddCommand(text);
    diagram->Draw();
    const QImage image = Grab(*diagram);
    if (c.redAt >= 0) EXPECT_TRUE(Reddish(image.pixel(Centre(c.redAt))));
    if (c.yellowAt >= 0) EXPECT_TRUE(Yellowish(image.pixel(Centre(c.yellowAt))));
    // Nothing beside the arrows.
    EXPECT_FALSE(Reddish(image.pixel(Centre(23))));
    EXPECT_FALSE(Yellowish(image.pixel(Centre(23))));
    // plain was grabbed with White at the bottom, so the exact comparison is made only in that
    // orientation.
    if (c.redAt < 0 && c.yellowAt < 0 && c.whiteAtBottom) EXPECT_EQ(image, plain);
  }

  // An arrow from a square to itself, or off the board, draws nothing.
  diagram->SetWhiteIsAtBottom(true);
  diagram->SetBoard(EmptyBoard());
  diagram->AddCommand("DA1414");
  diagram->AddCommand("DA1499");
  diagram->Draw();
  // One arrow runs from a square to itself and the other to square 99, and the grab still matches
  // the plain board.
  EXPECT_EQ(Grab(*diagram), plain);

  // "CC" and a new position clear the arrows.
  diagram->AddCommand("DA1434");
  diagram->Draw();
  diagram->AddCommand("cc");
  // "cc" alone clears the list and repaints: the next grab equals plain without another Draw.
  EXPECT_TRUE(diagram->Commands().List().empty());
  EXPECT_EQ(Grab(*diagram), plain);
  diagram->AddCommand("DA1434");
  diagram->Draw();
  diagram->SetBoard(EmptyBoard());
  // SetBoard empties the arrows drawn over the pieces, and the grab shows the plain board again.
  EXPECT_TRUE(diagram->TopLayerArrows().empty());
  EXPECT_EQ(Grab(*diagram), plain);
}

TEST_F(Diagram, ArrowsLieAbovePieces) {
  // In the initial position 14 and 64 hold pawns, so red at their centres shows the arrow is
  // painted over the pieces.
  diagram->AddCommand("DA0474");  // e1 to e8 across both kings and pawns
  diagram->Draw();
  const QImage image = Grab(*diagram);
  EXPECT_TRUE(Reddish(image.pixel(Centre(14))));
  EXPECT_TRUE(Reddish(image.pixel(Centre(64))));
}

TEST_F(Diagram, PuttingPiecesChecksItsArguments) {
  diagram->PutPieceOnSquare(kBlackQueen, 34);
  EXPECT_EQ(GetPiece(diagram->GetBoard(), 34), kBlackQueen);
  EXPECT_TRUE(diagram->SpriteVisible(34));
  EXPECT_EQ(diagram->SpritePiece(34), kBlackQueen);
  diagram->PutPieceOnSquare(kEmpty, 34);
  EXPECT_FALSE(diagram->SpriteVisible(34));
  // 78 and 29 have a ones digit past h, -1 lies below the range, and 13 is not a piece code. Each
  // throws the same assertion.
  for (auto [piece, square] :
       std::vector<std::pair<int, int>>{{1, 78}, {1, 29}, {1, -1}, {13, 34}}) {
    try {
      diagram->PutPieceOnSquare(PieceType(piece), SquareType(square));
      ADD_FAILURE() << piece << " on " << square;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), "TChessDiagram2D.PutPieceOnSquare() has a bad piece value.");
    }
  }
  // The queen was placed on e4 and removed again, so this also shows the failed calls changed
  // nothing.
  EXPECT_EQ(diagram->GetBoard(), InitialBoard());
}

TEST_F(Diagram, AnimationSlidesThePieceAndMarksTheLastMove) {
  QSignalSpy finished(diagram.get(), &TChessDiagram2D::animationFinished);
  diagram->SetBoard(BoardWith({{0, kWhiteRook}, {4, kWhiteKing}, {74, kBlackKing}}));
  diagram->AddCommand("DA1434");
  diagram->SetSelectedSquare(14);
  // AnimateMove updates the board at once and clears commands and selection. The sprite then
  // starts at the origin square's corner.
  diagram->AnimateMove({0, 70, 0, 1});
  EXPECT_TRUE(diagram->IsAnimating());
  EXPECT_TRUE(diagram->Commands().List().empty());
  EXPECT_FALSE(diagram->HasSelectedSquare());
  EXPECT_EQ(GetPiece(diagram->GetBoard(), 0), kEmpty);
  EXPECT_EQ(GetPiece(diagram->GetBoard(), 70), kWhiteRook);
  const QPointF origin = diagram->SquareRect(0).topLeft();
  const QPointF target = diagram->SquareRect(70).topLeft();
  EXPECT_EQ(diagram->SpritePosition(70), origin);

  // Near its origin the piece moves one pixel a step, whatever the time.
  clock.now += 500;
  diagram->DoAnimationFrame();
  // From a1 toward a8 with White at the bottom the sprite moves up, so y falls.
  EXPECT_EQ(diagram->SpritePosition(70), origin - QPointF(0, 1));
  diagram->DoAnimationFrame();
  diagram->DoAnimationFrame();
  diagram->DoAnimationFrame();
  EXPECT_EQ(diagram->SpritePosition(70), origin - QPointF(0, 4));
  // Then elapsed time x speed / 4000 pixels: 40 ms at 3000 is 30 pixels.
  clock.now += 40;
  // 40 ms * 3000 / 4000 = 30 pixels, added to the 4 already covered.
  diagram->DoAnimationFrame();
  EXPECT_EQ(diagram->SpritePosition(70), origin - QPointF(0, 34));
  // At most 60 pixels a step.
  clock.now += 1000;
  // 1000 ms would give 750 pixels, but the step is capped at 60, reaching 94.
  diagram->DoAnimationFrame();
  EXPECT_EQ(diagram->SpritePosition(70), origin - QPointF(0, 94));
  // Steps of 16 ms are expected to finish within 100 frames, leaving the sprite exactly on the
  // target corner.
  for (int i = 0; i < 100 && diagram->IsAnimating(); ++i) {
    clock.now += 16;
    diagram->DoAnimationFrame();
  }
  EXPECT_FALSE(diagram->IsAnimating());
  EXPECT_EQ(diagram->SpritePosition(70), target);
  EXPECT_EQ(finished.count(), 1);
  // The move's two squares are tinted under the pieces; nothing lies over them.
  EXPECT_TRUE(diagram->TopLayerArrows().empty());
  // LastMoveMark holds the origin and target squares of the finished move.
  EXPECT_EQ(diagram->LastMoveMark(), std::make_pair(SquareType(0), SquareType(70)));
  const QImage marked = Grab(*diagram);
  const QRect square = diagram->SquareRect(70);
  diagram->SetBoard(diagram->GetBoard());  // a new position takes the mark away
  EXPECT_FALSE(diagram->LastMoveMark());
  const QImage unmarked = Grab(*diagram);
  // The tint shows at a corner of the target square but not at its centre, where the rook covers
  // it.
  EXPECT_NE(marked.pixel(square.topLeft() + QPoint(2, 2)),
            unmarked.pixel(square.topLeft() + QPoint(2, 2)));
  EXPECT_EQ(marked.pixel(square.center()), unmarked.pixel(square.center()));
}

TEST_F(Diagram, TheTimerDrivesTheAnimationToItsEnd) {
  SteadyClock steady;
  diagram->SetClock(&steady);
  QSignalSpy finished(diagram.get(), &TChessDiagram2D::animationFinished);
  diagram->AnimateMove({6, 25, 0, 1});
  ASSERT_TRUE(diagram->IsAnimating());
  // With the real clock, the widget's own timer drives the frames; wait returns when the signal
  // fires, or fails after ten seconds.
  EXPECT_TRUE(finished.wait(10000));
  EXPECT_GT(diagram->AnimationFramesRendered(), 3);
  EXPECT_EQ(diagram->SpritePosition(25), QPointF(diagram->SquareRect(25).topLeft()));
}

TEST_F(Diagram, SlowAnimationAccumulatesTimeBetweenSteps) {
  T2DPieceLibraryPNG slow;
  slow.Setup();
  // 16 ms * 100 / 4000 = 0.4 pixels a tick. Three ticks make 1.2 pixels, so the sprite moves only
  // if the remainder is carried between steps.
  slow.SetAnimationSpeed(100);  // 16 ms ticks move less than a pixel each
  Make(&slow);
  diagram->AnimateMove({1, 22, 0, 1});
  for (int i = 0; i < 4; ++i) diagram->DoAnimationFrame();  // the first pixels
  const QPointF before = diagram->SpritePosition(22);
  for (int i = 0; i < 3; ++i) {
    clock.now += 16;
    diagram->DoAnimationFrame();
  }
  EXPECT_NE(diagram->SpritePosition(22), before);
}

TEST_F(Diagram, PromotionPieceAppearsWhenTheAnimationEnds) {
  struct Case {
    PieceType pawn;
    int from, to;
    PieceType promotion, expected;
  };
  // A black promotion given a white code (2) ends as the black piece (8). Codes already black (11)
  // stay as given.
  const Case cases[] = {
      {kWhitePawn, 64, 74, 5, 5},
      {kBlackPawn, 14, 4, 11, 11},
      {kBlackPawn, 14, 3, 2, 8},
      {kWhitePawn, 64, 73, 4, 4},
  };
  // Speed 0 moves the piece without animating, so both paths must place the same promoted piece.
  for (std::uint32_t speed : {3000u, 0u}) {
    T2DPieceLibraryPNG library;
    library.Setup();
    library.SetAnimationSpeed(speed);
    Make(&library);
    for (const Case& c : cases) {
      diagram->SetBoard(BoardWith({{c.from, c.pawn}, {0, kWhiteKing}, {77, kBlackKing}}));
      diagram->Draw();
      diagram->AnimateMove({SquareType(c.from), SquareType(c.to), c.promotion, 1});
      diagram->FinishAnimation();
      EXPECT_EQ(GetPiece(diagram->GetBoard(), c.to), c.expected) << speed;
      EXPECT_EQ(diagram->SpritePiece(SquareType(c.to)), c.expected);
    }
  }
}

TEST_F(Diagram, WithoutAnimationThePieceMovesAtOnceAndNoArrowIsDrawn) {
  T2DPieceLibraryPNG library;
  library.Setup();
  library.SetAnimationSpeed(0);
  Make(&library);
  diagram->AnimateMove({6, 25, 0, 1});
  EXPECT_FALSE(diagram->IsAnimating());
  EXPECT_EQ(GetPiece(diagram->GetBoard(), 25), kWhiteKnight);
  EXPECT_EQ(diagram->SpritePosition(25), QPointF(diagram->SquareRect(25).topLeft()));
  EXPECT_TRUE(diagram->TopLayerArrows().empty());
  // An empty origin does nothing.
  const ChessBoardType before = diagram->GetBoard();
  // No piece stands on 44 in the initial position, so the board stays as it was.
  diagram->AnimateMove({44, 54, 0, 1});
  EXPECT_EQ(diagram->GetBoard(), before);
}

TEST_F(Diagram, APressCompletesARunningAnimation) {
  diagram->AnimateMove({6, 25, 0, 1});
  ASSERT_TRUE(diagram->IsAnimating());
  // The press ends the animation with the knight already on f3 (25).
  Press(*diagram, Centre(14));
  EXPECT_FALSE(diagram->IsAnimating());
  EXPECT_EQ(diagram->SpritePosition(25), QPointF(diagram->SquareRect(25).topLeft()));
  Release(*diagram, Centre(14));
}

TEST_F(Diagram, SetSizeFitsASquareBoardInsideTheMargin) {
  // Arguments are height, width, top and left. The side is 300 less the space on both sides,
  // rounded down to a multiple of 8, and placed that space inside the given top-left.
  diagram->SetSize(300, 500, 10, 20);  // height, width, top, left
  const int space = DefaultLibrary().GetSpaceAroundDiagram();
  const int side = (300 - 2 * space) / 8 * 8;
  EXPECT_EQ(diagram->geometry(), QRect(20 + space, 10 + space, side, side));
  EXPECT_EQ(diagram->Geometry().width, side);
  diagram->SetPosition(101, 203, 5, 6);
  // Each dimension is rounded down to a multiple of 8, 203 to 200 and 101 to 96, with no space
  // added.
  EXPECT_EQ(diagram->geometry(), QRect(6, 5, 200, 96));
  // An oblong control draws its board in the square that fits.
  diagram->Draw();
  // The 200 by 96 control draws a board of the shorter side, 96.
  EXPECT_EQ(diagram->Geometry().width, 96);
}

}  // namespace
}  // namespace tav::test
