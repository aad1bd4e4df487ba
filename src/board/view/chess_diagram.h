#pragma once
// The interactive chessboard: board, frame, coordinates, highlights, pieces
// as movable sprites, arrows on a layer above them, move animation, and
// mouse clicks and drags turned into a move that the owner reads. It knows
// no chess rules; legality is the owner's business.
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/diagram_commands.h"
#include "board/diagram_geometry.h"
#include "board/view/piece_library.h"
#include "core/interfaces.h"
#include "core/position.h"

namespace tav {

class TChessDiagram2D : public QWidget {
  Q_OBJECT

 public:
  static constexpr SquareType kNoSelectedSquare = -21;
  static constexpr int kAnimationIntervalMs = 16;
  static constexpr int kSlowdownPixels = 3;

  // The library is shared and not owned; without one nothing is drawn.
  explicit TChessDiagram2D(T2DPieceLibraryPNG* library, QWidget* parent = nullptr);
  ~TChessDiagram2D() override;

  // Places the control; width and height are rounded down to multiples of 8.
  void SetPosition(int height, int width, int top, int left);
  // Fits the largest square board into the rectangle, SpaceAroundDiagram
  // pixels inside its edges.
  void SetSize(int height, int width, int topOffset, int leftOffset);

  // Shows a position: removes all commands, clears the arrows, resets the
  // move and sets every sprite.
  void SetBoard(const ChessBoardType& board);
  const ChessBoardType& GetBoard() const { return fChessPosition.GetBoard(); }
  // A square off the board or a piece code above 12 throws EAssertionFailed.
  void PutPieceOnSquare(PieceType piece, SquareType square);
  void RefreshSquare(SquareType square);
  // Redraws the board layer, moves every sprite to its square and paints the
  // arrows of the commands.
  void Draw();

  void SetSelectedSquare(SquareType square);
  SquareType GetSelectedSquare() const { return fSelectedSquare; }
  bool HasSelectedSquare() const { return fSelectedSquare != kNoSelectedSquare; }
  void SetWhiteIsAtBottom(bool b) { fWhiteIsAtBottom = b; }
  bool GetWhiteIsAtBottom() const { return fWhiteIsAtBottom; }

  void AddCommand(const std::string& text);
  bool HasCommand(const std::string& text) const { return fDiagramCommands.Has(text); }
  void RemoveAllCommands() { fDiagramCommands.RemoveAll(); }
  const DiagramCommands& Commands() const { return fDiagramCommands; }
  void ClearTopLayer();
  // The arrows now on the layer above the pieces.
  std::vector<DiagramArrow> TopLayerArrows() const;
  // The last move's mark: its two squares tinted under the pieces (when the
  // library's preference asks for it), so that it hides nothing. Every move
  // shown, animated or put at once, leaves it; a new position removes it.
  void MarkLastMove(SquareType from, SquareType to);
  std::optional<std::pair<SquareType, SquareType>> LastMoveMark() const { return fLastMove; }

  // Slides the piece on the move's origin to its target (at once with an
  // animation speed of 0); does nothing when the origin is empty.
  void AnimateMove(const ChessMoveType& move);
  bool IsAnimating() const { return fAnimatingAMove; }
  // One animation step; the timer calls it.
  void DoAnimationFrame();
  // Ends a running animation with the piece on its target.
  void FinishAnimation();
  int AnimationFramesRendered() const { return fNumberOfAnimationFramesRendered; }

  bool CurrentlyDraggingAPiece() const { return fDraggingAPiece; }
  // After a drag the move made; after a click origin = target = the square.
  ChessMoveType GetChessMove() const { return fItsChessMove; }

  void SetAcceptClicks(bool b) { fAcceptClicks = b; }
  void SetAcceptPieceDragging(bool b) { fAcceptPieceDragging = b; }
  void SetAskForPromotionPiece(bool b) { fAskForPromotionPiece = b; }
  bool GetAskForPromotionPiece() const { return fAskForPromotionPiece; }
  // White code 2..5, used when the diagram does not ask.
  void SetPromotionPiece(PieceType piece) { fPromotionPiece = piece; }
  // Replaces the promotion window (tests, or an owner with its own chooser).
  void SetPromotionChooser(std::function<PieceType(const QPoint& globalPos)> chooser) {
    fPromotionChooser = std::move(chooser);
  }
  void SetClock(Clock* clock) { fClock = clock; }
  // Where the re-entry warning of Draw goes; none by default.
  void SetPrompts(Prompts* prompts) { fPrompts = prompts; }
  T2DPieceLibraryPNG* PieceLibrary() const { return fPieceLibrary; }

  QSize sizeHint() const override { return QSize(400, 400); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

  // Layout, for the owner and for tests.
  const DiagramGeometry& Geometry() const { return fGeometry; }
  QRect SquareRect(SquareType square) const;
  SquareType SquareAt(const QPoint& point) const;
  QPointF SpritePosition(SquareType square) const;
  bool SpriteVisible(SquareType square) const;
  PieceType SpritePiece(SquareType square) const;

 signals:
  // A left-button press on the board, before the diagram acts on it.
  void boardPressed(SquareType square);
  // The left button was released after a press on the board; GetChessMove()
  // holds the move (or the clicked square).
  void moveEntered();
  void animationFinished();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  bool AcceptsClicks() const { return fAcceptClicks; }
  TChessPosition& Position() { return fChessPosition; }

 private:
  struct Sprite {
    PieceType piece = 0;
    QPointF pos;
    bool visible = false;
  };
  static int SpriteIndex(int square) { return (square / 10) * 8 + square % 10; }
  void CalculateOffsetsAndSize();
  void DrawBoardLayer();
  void DrawSelectionMark(QPainter& p);
  void DrawCoordinates(QPainter& p);
  void DrawArrow(QPainter& p, const DiagramArrow& arrow) const;
  void PlaceSprite(int square);
  void StopAnimation();
  PieceType AskPromotionPiece(const QPoint& globalPos);
  const QPixmap& ScaledPiece(PieceType piece);
  QPointF ClampToBoard(QPointF topLeft) const;

  T2DPieceLibraryPNG* fPieceLibrary;
  QTimer fAnimationTimer;
  std::array<Sprite, 64> fPieceSprites;
  std::vector<DiagramArrow> fCommandArrows;  // painted from the commands by Draw
  std::optional<std::pair<SquareType, SquareType>> fLastMove;
  bool fWhiteIsAtBottom = true;
  TChessPosition fChessPosition;
  SquareType fSelectedSquare = kNoSelectedSquare;
  bool fDraggingAPiece = false;
  bool fPressOnBoard = false;
  PieceType fPromotionPiece = kWhiteQueen;
  bool fAskForPromotionPiece = true;
  DiagramGeometry fGeometry;
  DiagramCommands fDiagramCommands;
  bool fDrawProcIsCalled = false;
  ChessMoveType fItsChessMove{0, 0, 0, 1};
  bool fAnimatingAMove = false, fDrawingAFrame = false;
  PieceType fPieceBeingDragged = 0;
  int fPieceSpriteBeingDragged = -1;
  SquareType fOriginalSquare = 0, fTargetSquare = 0;
  float fLastX = 0, fLastY = 0, fTargetX = 0, fTargetY = 0, fOriginalX = 0, fOriginalY = 0;
  std::int64_t fTimeAtLastNudge = 0;
  bool fAcceptClicks = true, fAcceptPieceDragging = true;
  int fNumberOfAnimationFramesRendered = 0;

  std::function<PieceType(const QPoint&)> fPromotionChooser;
  Clock* fClock;
  Prompts* fPrompts = nullptr;
  QPixmap fBoardLayer;
  std::array<QPixmap, 13> fScaledPieces;
  std::uint64_t fScaledGeneration = ~std::uint64_t(0);
  int fScaledSize = 0;
  qreal fScaledRatio = 0;
};

}  // namespace tav
