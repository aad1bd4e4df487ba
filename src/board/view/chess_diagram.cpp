/*
 * Implements the interactive board widget. SetBoard loads the position and lays each of the 64
 * sprites on its square. Draw recomputes the geometry, renders frame, squares, highlights,
 * selection and coordinates into an off-screen pixmap, and refreshes sprites and command arrows.
 * paintEvent stacks that pixmap, the last-move tint, the resting sprites, the arrows and finally
 * the moving sprite. AnimateMove changes the position at once and slides only the target's sprite
 * on timer ticks until StopAnimation lands it. Mouse press, move and release drag a sprite and
 * fill the move reported by moveEntered.
 */
#include "board/view/chess_diagram.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "board/view/promotion_dialog.h"
#include "core/errors.h"

namespace tav {
namespace {

// Unit name passed with every TAV_ASSERT raised here.
constexpr const char* kUnit = "ChessDiagram2D";
constexpr QRgb kSelectionColor = 0xFF5F9EA0;
// The last move's two squares: a yellow tint that leaves the squares and pieces readable.
constexpr QRgb kLastMoveTint = 0x80F5D633;

// A function-local static built on first use; every diagram shares it until SetClock replaces it.
SteadyClock& DefaultClock() {
  static SteadyClock clock;
  return clock;
}

QColor Argb(std::uint32_t argb) {
  return QColor::fromRgba(argb);
}

// A dark or a light ink, whichever reads better on the given background.
QColor InkFor(const QColor& background) {
  // Weighted channel sum in 0..1. For the default frame colour 0xFF7D4100 it is about 0.299*0.49 +
  // 0.587*0.25 ≈ 0.30, below 0.55, so the ink is white.
  const double luminance =
      0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
  return luminance < 0.55 ? QColor(255, 255, 255, 225) : QColor(30, 30, 30, 225);
}

// The seven-point outline of an arrow from a to b with its tip at b.
QPolygonF ArrowOutline(QPointF a, QPointF b, double head) {
  // a and b must differ, or the length is zero; DrawArrow returns before calling with equal
  // squares.
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  const QPointF u = d / length, n(-u.y(), u.x());
  // The head never exceeds the arrow's length, so its base cannot pass behind a. With head 20 the
  // shaft is 8 pixels wide and the wings 24.
  head = std::min(head, length);
  const double shaft = head * 0.2, wing = head * 0.6;
  const QPointF base = b - u * head;
  return QPolygonF({a + n * shaft, base + n * shaft, base + n * wing, b, base - n * wing,
                    base - n * shaft, a - n * shaft});
}

}  // namespace

TChessDiagram2D::TChessDiagram2D(T2DPieceLibraryPNG* library, QWidget* parent)
    : QWidget(parent), fPieceLibrary(library), fClock(&DefaultClock()) {
  // One tick about every 16 ms; each tick moves the sprite by a step that depends on elapsed time.
  fAnimationTimer.setInterval(kAnimationIntervalMs);
  connect(&fAnimationTimer, &QTimer::timeout, this, [this] {
    // An event handler must not throw; a step that cannot go on ends the
    // animation with the piece on its target.
    try {
      DoAnimationFrame();
    } catch (const EAssertionFailed&) {
      FinishAnimation();
    }
  });
  // paintEvent fills every pixel itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setGeometry(50, 50, 200, 200);
  // Gives the sprites the default position's pieces before anything else is shown.
  SetBoard(fChessPosition.GetBoard());
}

TChessDiagram2D::~TChessDiagram2D() = default;

void TChessDiagram2D::SetPosition(int height, int width, int top, int left) {
  // E.g. width 205 becomes 200; anything under 8 becomes 8.
  setGeometry(left, top, std::max(8, width / 8 * 8), std::max(8, height / 8 * 8));
}

void TChessDiagram2D::SetSize(int height, int width, int topOffset, int leftOffset) {
  const int space = fPieceLibrary ? fPieceLibrary->GetSpaceAroundDiagram() : 0;
  // E.g. a 420 by 400 rectangle with 6 pixels of space: 400 - 12 = 388, rounded down to 384.
  const int side = std::max(8, (std::min(width, height) - 2 * space) / 8 * 8);
  setGeometry(leftOffset + space, topOffset + space, side, side);
  // Geometry must be current before the sprites are placed, since PlaceSprite reads SquareRect.
  CalculateOffsetsAndSize();
  for (int square = 0; square <= 77; ++square)
    if (!IsOffBoard(square)) PlaceSprite(square);
}

void TChessDiagram2D::CalculateOffsetsAndSize() {
  // A control that a layout made oblong draws its board in the largest
  // square that fits.
  const int side = std::max(8, std::min(width(), height()));
  const TDiagram2DPreferences p =
      fPieceLibrary ? fPieceLibrary->GetPreferences() : TDiagram2DPreferences{};
  // fGeometry drives SquareRect, SquareAt and all drawing; without a library the default
  // preferences are used.
  fGeometry = tav::CalculateOffsetsAndSize(side, side, p.ShowAlgebraicHints, p.ShowFrame,
                                           p.UniformFrameAroundDiagram);
}

QRect TChessDiagram2D::SquareRect(SquareType square) const {
  const PixelPoint at = SquareToPixel(fGeometry, square, fWhiteIsAtBottom);
  return QRect(at.x, at.y, fGeometry.square, fGeometry.square);
}

SquareType TChessDiagram2D::SquareAt(const QPoint& point) const {
  return SquareAtPoint(fGeometry, point.x(), point.y(), fWhiteIsAtBottom);
}

QPointF TChessDiagram2D::SpritePosition(SquareType square) const {
  // The sprite accessors expect an on-board square; SpriteIndex maps rank*10+file to 0..63.
  return fPieceSprites[SpriteIndex(square)].pos;
}
bool TChessDiagram2D::SpriteVisible(SquareType square) const {
  return fPieceSprites[SpriteIndex(square)].visible;
}
PieceType TChessDiagram2D::SpritePiece(SquareType square) const {
  return fPieceSprites[SpriteIndex(square)].piece;
}

void TChessDiagram2D::PlaceSprite(int square) {
  Sprite& sprite = fPieceSprites[SpriteIndex(square)];
  // A sprite mirrors its square: an empty square gives an invisible sprite parked at the square's
  // top-left.
  sprite.piece = fChessPosition.PieceOnSquare(square);
  sprite.visible = sprite.piece != 0;
  sprite.pos = SquareRect(SquareType(square)).topLeft();
}

void TChessDiagram2D::SetBoard(const ChessBoardType& board) {
  fChessPosition.SetBoard(board);
  fLastMove.reset();
  RemoveAllCommands();
  ClearTopLayer();
  // The move reads as a click on its origin with no promotion, matching the constructor's initial
  // value.
  fItsChessMove.ToSquare = fItsChessMove.FromSquare;
  fItsChessMove.PromotionPiece = 0;
  fItsChessMove.Diacritic = 1;
  for (int square = 0; square <= 77; ++square)
    if (!IsOffBoard(square)) PlaceSprite(square);
  update();
}

void TChessDiagram2D::PutPieceOnSquare(PieceType piece, SquareType square) {
  // Checked before the position changes, so a bad call leaves board and sprites untouched.
  TAV_ASSERT(!IsOffBoard(square) && piece <= kBlackKing,
             "TChessDiagram2D.PutPieceOnSquare() has a bad piece value.", kUnit);
  fChessPosition.PutPieceOnSquare(piece, square);
  RefreshSquare(square);
}

void TChessDiagram2D::RefreshSquare(SquareType square) {
  if (IsOffBoard(square)) return;
  PlaceSprite(square);
  update();
}

void TChessDiagram2D::AddCommand(const std::string& text) {
  // Exactly two characters "CC" in any case; the command is still stored, then the arrows are
  // cleared.
  const bool clears = text.size() == 2 &&
                      std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
                      std::toupper(static_cast<unsigned char>(text[1])) == 'C';
  fDiagramCommands.Add(text);
  if (clears) ClearTopLayer();
}

void TChessDiagram2D::ClearTopLayer() {
  fCommandArrows.clear();
  update();
}

std::vector<DiagramArrow> TChessDiagram2D::TopLayerArrows() const {
  return fCommandArrows;
}

void TChessDiagram2D::MarkLastMove(SquareType from, SquareType to) {
  // Off-board or zero-length moves are ignored. With the preference off an existing mark is left
  // as it is.
  if (IsOffBoard(from) || IsOffBoard(to) || from == to) return;
  if (fPieceLibrary && fPieceLibrary->GetArrowsAfterMove()) fLastMove = {from, to};
  update();
}

void TChessDiagram2D::SetSelectedSquare(SquareType square) {
  // The selection mark is baked into the board layer, so a full Draw is needed to show or remove
  // it.
  fSelectedSquare = IsOffBoard(square) ? kNoSelectedSquare : square;
  Draw();
}

void TChessDiagram2D::Draw() {
  // A Draw called while one is running returns at once; the warning goes out only when prompts are
  // set.
  if (fDrawProcIsCalled) {
    if (fPrompts) fPrompts->Message(".Draw() is being overcalled.");
    return;
  }
  if (!fPieceLibrary) return;
  fDrawProcIsCalled = true;
  CalculateOffsetsAndSize();
  DrawBoardLayer();
  for (int square = 0; square <= 77; ++square)
    if (!IsOffBoard(square) && !(fAnimatingAMove && square == fTargetSquare)) PlaceSprite(square);
  if (fDraggingAPiece && fPieceSpriteBeingDragged >= 0) {
    // The piece in the hand stays in the hand.
    fPieceSprites[fPieceSpriteBeingDragged].visible = true;
  }
  // Arrows are rebuilt from the commands on every Draw; ClearTopLayer empties them only until the
  // next one.
  fCommandArrows = fDiagramCommands.Arrows();
  fDrawProcIsCalled = false;
  update();
}

void TChessDiagram2D::DrawBoardLayer() {
  const qreal ratio = devicePixelRatioF();
  const TDiagram2DPreferences p = fPieceLibrary->GetPreferences();
  // Sized in device pixels for sharp output, e.g. 400 by 400 at ratio 2 gives an 800 by 800
  // pixmap.
  QPixmap layer(QSize(fGeometry.width, fGeometry.height) * ratio);
  layer.setDevicePixelRatio(ratio);
  QPainter painter(&layer);
  // The frame fill covers the whole layer; squares are painted over it.
  if (p.UseFrameBitmaps)
    painter.fillRect(QRect(0, 0, fGeometry.width, fGeometry.height),
                     QBrush(fPieceLibrary->FrameImage()));
  else
    painter.fillRect(QRect(0, 0, fGeometry.width, fGeometry.height), Argb(p.FrameColor));

  for (int square = 0; square <= 77; ++square) {
    if (IsOffBoard(square)) continue;
    // a1 (rank 0, file 0) gives an even sum, so it is dark.
    const bool light = (RankOf(square) + FileOf(square)) % 2 == 1;
    const QRect r = SquareRect(SquareType(square));
    // A highlight replaces the square's texture or colour entirely.
    switch (fDiagramCommands.HighlightOf(square)) {
      case SquareHighlight::kTwo:
        painter.fillRect(r, Argb(p.HighlightTwoColor));
        break;
      case SquareHighlight::kOne:
        painter.fillRect(r, Argb(p.HighlightOneColor));
        break;
      case SquareHighlight::kNone:
        if (p.UseSquareBitmaps)
          painter.fillRect(r, QBrush(light ? fPieceLibrary->LightSquareImage()
                                           : fPieceLibrary->DarkSquareImage()));
        else
          painter.fillRect(r, Argb(light ? p.LightSquareColor : p.DarkSquareColor));
        break;
    }
  }
  if (p.ShowFrame) {
    // A fine dark edge where the frame meets the squares.
    const int s = fGeometry.square;
    painter.setPen(QPen(QColor(0, 0, 0, 110), 1));
    // The half-pixel offset puts the 1-pixel line on the pixel grid; 8s+1 encloses all 64 squares.
    painter.drawRect(QRectF(fGeometry.boardX - 0.5, fGeometry.boardY - 0.5, 8 * s + 1, 8 * s + 1));
  }
  // Selection and coordinates are part of the cached layer, not of paintEvent.
  DrawSelectionMark(painter);
  if (p.ShowAlgebraicHints) DrawCoordinates(painter);
  painter.end();
  fBoardLayer = layer;
}

void TChessDiagram2D::DrawSelectionMark(QPainter& p) {
  if (!HasSelectedSquare()) return;
  const double s = fGeometry.square;
  const QRectF r =
      QRectF(SquareRect(fSelectedSquare)).adjusted(0.1 * s, 0.1 * s, -0.1 * s, -0.1 * s);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(kSelectionColor), 0.08 * s));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 0.1 * s, 0.1 * s);
  p.restore();
}

void TChessDiagram2D::DrawCoordinates(QPainter& p) {
  const TDiagram2DPreferences prefs = fPieceLibrary->GetPreferences();
  // Scaling the frame texture to one pixel gives its average colour, from which the ink is chosen.
  const QColor background =
      prefs.UseFrameBitmaps
          ? QColor(fPieceLibrary->FrameImage()
                       .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .pixel(0, 0))
          : Argb(prefs.FrameColor);
  const int s = fGeometry.square;
  QFont coordinateFont = font();
  // Quarter of a square in points, at least 1; e.g. 48-pixel squares give 12.
  coordinateFont.setPointSize(std::max(1, s / 4));
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(coordinateFont);
  p.setPen(InkFor(background));
  // Labels follow the orientation: ranks in the left margin, files in the strip below the board.
  const char* ranks = fWhiteIsAtBottom ? "87654321" : "12345678";
  const char* files = fWhiteIsAtBottom ? "abcdefgh" : "hgfedcba";
  for (int i = 0; i < 8; ++i) {
    p.drawText(QRect(0, fGeometry.boardY + i * s, fGeometry.boardX, s), Qt::AlignCenter,
               QString(QChar(ranks[i])));
    p.drawText(QRect(fGeometry.boardX + i * s, fGeometry.boardY + 8 * s, s,
                     fGeometry.height - fGeometry.boardY - 8 * s),
               Qt::AlignCenter, QString(QChar(files[i])));
  }
  p.restore();
}

void TChessDiagram2D::DrawArrow(QPainter& p, const DiagramArrow& arrow) const {
  // Degenerate or off-board arrows draw nothing.
  if (arrow.from == arrow.to || IsOffBoard(arrow.from) || IsOffBoard(arrow.to)) return;
  const double s = fGeometry.square;
  const QPointF a = QRectF(SquareRect(arrow.from)).center();
  const QPointF b = QRectF(SquareRect(arrow.to)).center();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(arrow.opacity);
  p.setPen(Qt::NoPen);
  p.setBrush(Argb(arrow.color));
  p.drawPolygon(ArrowOutline(a, b, arrow.smallHead ? s / 6 : s / 3));
  p.restore();
}

const QPixmap& TChessDiagram2D::ScaledPiece(PieceType piece) {
  const qreal ratio = devicePixelRatioF();
  // The cache is rebuilt when the library's images, the square size or the device ratio change;
  // index 0 stays an empty pixmap.
  if (fScaledGeneration != fPieceLibrary->Generation() || fScaledSize != fGeometry.square ||
      fScaledRatio != ratio) {
    // E.g. 50-pixel squares at ratio 1.5 are scaled to 75 device pixels.
    const int pixels = int(std::lround(fGeometry.square * ratio));
    for (int code = 1; code <= 12; ++code) {
      const QImage& image = fPieceLibrary->PieceImage(PieceType(code));
      fScaledPieces[code] =
          image.isNull() ? QPixmap()
                         : QPixmap::fromImage(image.scaled(pixels, pixels, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
      // The ratio makes drawPixmap paint the image at one logical square.
      fScaledPieces[code].setDevicePixelRatio(ratio);
    }
    fScaledGeneration = fPieceLibrary->Generation();
    fScaledSize = fGeometry.square;
    fScaledRatio = ratio;
  }
  return fScaledPieces[piece];
}

void TChessDiagram2D::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Before the first Draw, or without a library, only the background is shown.
  if (fBoardLayer.isNull() || !fPieceLibrary) {
    p.fillRect(rect(), palette().window());
    return;
  }
  // An oblong widget draws its board in a square; the rest is filled with the background.
  if (width() != fGeometry.width || height() != fGeometry.height)
    p.fillRect(rect(), palette().window());
  p.drawPixmap(0, 0, fBoardLayer);
  // Painted after the board layer and before the pieces, so the pieces stay above the tint.
  if (fLastMove)
    for (const SquareType square : {fLastMove->first, fLastMove->second})
      p.fillRect(SquareRect(square), QColor::fromRgba(kLastMoveTint));
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The dragged sprite, or the target's sprite during an animation, is skipped here and painted
  // last.
  const int moving = fDraggingAPiece                                 ? fPieceSpriteBeingDragged
                     : fAnimatingAMove && !IsOffBoard(fTargetSquare) ? SpriteIndex(fTargetSquare)
                                                                     : -1;
  for (int i = 0; i < 64; ++i) {
    const Sprite& sprite = fPieceSprites[i];
    if (i != moving && sprite.visible && sprite.piece)
      p.drawPixmap(sprite.pos, ScaledPiece(sprite.piece));
  }
  for (const DiagramArrow& arrow : fCommandArrows) DrawArrow(p, arrow);
  // The piece in motion passes above everything else.
  if (moving >= 0 && fPieceSprites[moving].visible && fPieceSprites[moving].piece)
    p.drawPixmap(fPieceSprites[moving].pos, ScaledPiece(fPieceSprites[moving].piece));
}

void TChessDiagram2D::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new size needs new geometry and a new board layer.
  Draw();
}

// ---- animation ------------------------------------------------------------

void TChessDiagram2D::AnimateMove(const ChessMoveType& move) {
  // Off-board squares or an empty origin: nothing changes and no signal is emitted.
  if (IsOffBoard(move.FromSquare) || IsOffBoard(move.ToSquare)) return;
  const PieceType piece = fChessPosition.PieceOnSquare(move.FromSquare);
  if (piece == 0) return;
  // A running animation lands first and emits its own animationFinished.
  FinishAnimation();
  fItsChessMove = move;
  fLastMove.reset();
  RemoveAllCommands();
  fSelectedSquare = kNoSelectedSquare;
  ClearTopLayer();
  Draw();
  fPieceBeingDragged = piece;
  fOriginalSquare = move.FromSquare;
  fTargetSquare = move.ToSquare;
  // The position takes the move at once, replacing any piece on the target; only the picture lags
  // behind.
  fChessPosition.PutPieceOnSquare(0, move.FromSquare);
  fChessPosition.PutPieceOnSquare(piece, move.ToSquare);
  PlaceSprite(move.FromSquare);
  PlaceSprite(move.ToSquare);
  // No library, speed 0 or a null move: shown at once.
  if (!fPieceLibrary || fPieceLibrary->GetAnimationSpeed() == 0 ||
      move.FromSquare == move.ToSquare) {
    // No animation: the promotion piece goes on the target at once too.
    if (move.PromotionPiece != 0) {
      PieceType promoted = move.PromotionPiece;
      // A promotion piece given as a white code is turned black for a black mover.
      if (IsBlackPiece(piece) && IsWhitePiece(promoted)) promoted = SwapPieceColor(promoted);
      fChessPosition.PutPieceOnSquare(promoted, move.ToSquare);
      PlaceSprite(move.ToSquare);
    }
    // The instant path emits animationFinished before AnimateMove returns.
    MarkLastMove(move.FromSquare, move.ToSquare);
    update();
    emit animationFinished();
    return;
  }
  const QPoint origin = SquareRect(move.FromSquare).topLeft();
  const QPoint target = SquareRect(move.ToSquare).topLeft();
  fOriginalX = fLastX = origin.x();
  fOriginalY = fLastY = origin.y();
  fTargetX = target.x();
  fTargetY = target.y();
  // The target's sprite starts at the origin's pixels and is marked as moving, so paintEvent draws
  // it on top.
  fPieceSpriteBeingDragged = SpriteIndex(move.ToSquare);
  fPieceSprites[fPieceSpriteBeingDragged].pos = origin;
  fNumberOfAnimationFramesRendered = 0;
  fTimeAtLastNudge = fClock->TicksMs();
  fAnimatingAMove = true;
  fAnimationTimer.start();
  update();
}

void TChessDiagram2D::DoAnimationFrame() {
  // Reset clears the flag on every exit, including an assertion thrown below, so later frames are
  // not blocked.
  if (!fAnimatingAMove || fDrawingAFrame) return;
  fDrawingAFrame = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fDrawingAFrame};

  const std::int64_t now = fClock->TicksMs();
  const auto near = [](float a, float b) { return std::abs(a - b) <= kSlowdownPixels; };
  int step;
  // Within 3 pixels of either end the step is 1 pixel, slowing the start and the arrival.
  if ((near(fLastX, fTargetX) && near(fLastY, fTargetY)) ||
      (near(fLastX, fOriginalX) && near(fLastY, fOriginalY))) {
    step = 1;
  } else {
    const std::int64_t speed = fPieceLibrary ? fPieceLibrary->GetAnimationSpeed() : 0;
    if (speed == 0) {
      // Toward caps the step at the remaining distance, so this lands on the target in one frame.
      step = 1 << 20;  // jump to the target
    } else {
      // Pixels = elapsed ms * speed / 4000, capped at 60. At the default 3000 a 16 ms tick gives
      // 12 pixels; 1 ms gives 0.
      step = int(std::min<std::int64_t>(
          60, std::max<std::int64_t>(0, now - fTimeAtLastNudge) * speed / 4000));
      // The time base is not reset here, so elapsed time keeps growing until a step of at least 1.
      if (step < 1) return;  // too early; the time keeps adding up
    }
  }
  // Each axis moves independently by at most step without overshooting, e.g. 100 toward 105 with
  // step 12 gives 105.
  const auto toward = [step](float from, float to) {
    const float distance = std::min<float>(step, std::abs(to - from));
    return from + (to > from ? distance : -distance);
  };
  const float newX = toward(fLastX, fTargetX), newY = toward(fLastY, fTargetY);
  const int s = fGeometry.square;
  // A failed assertion throws EAssertionFailed; the timer lambda catches it and finishes the
  // animation.
  TAV_ASSERT(newX >= fGeometry.boardX && newX <= fGeometry.boardX + 7 * s &&
                 newY >= fGeometry.boardY && newY <= fGeometry.boardY + 7 * s,
             "Programmer Message: Unexpected values for NewX or NewY", kUnit);
  TAV_ASSERT(newX != fLastX || newY != fLastY, "No progress in DoAnimationFrame()", kUnit);
  fLastX = newX;
  fLastY = newY;
  fTimeAtLastNudge = now;
  ++fNumberOfAnimationFramesRendered;
  fPieceSprites[SpriteIndex(fTargetSquare)].pos = QPointF(newX, newY);
  update();
  // Exact equality holds because toward lands exactly on the target once within a step.
  if (newX == fTargetX && newY == fTargetY) StopAnimation();
}

void TChessDiagram2D::FinishAnimation() {
  // A no-op when idle, so mouse presses and AnimateMove may call it freely.
  if (!fAnimatingAMove) return;
  fLastX = fTargetX;
  fLastY = fTargetY;
  StopAnimation();
}

void TChessDiagram2D::StopAnimation() {
  fAnimationTimer.stop();
  fAnimatingAMove = false;
  // Cleared before painting so the sprite is no longer drawn as the moving one.
  fPieceSpriteBeingDragged = -1;
  // The promotion appears on arrival; the pawn image slides.
  if (fItsChessMove.PromotionPiece != 0) {
    PieceType promoted = fItsChessMove.PromotionPiece;
    if (IsBlackPiece(fPieceBeingDragged) && IsWhitePiece(promoted))
      promoted = SwapPieceColor(promoted);
    fChessPosition.PutPieceOnSquare(promoted, fTargetSquare);
  }
  // Returns the sprite to its square's top-left and shows the promoted piece.
  PlaceSprite(fTargetSquare);
  MarkLastMove(fOriginalSquare, fTargetSquare);
  update();
  emit animationFinished();
}

// ---- pointer --------------------------------------------------------------

QPointF TChessDiagram2D::ClampToBoard(QPointF topLeft) const {
  const int s = fGeometry.square;
  // Keeps a dragged sprite's top-left within the squares, so its centre always falls on a square.
  return QPointF(std::clamp<qreal>(topLeft.x(), fGeometry.boardX, fGeometry.boardX + 7 * s),
                 std::clamp<qreal>(topLeft.y(), fGeometry.boardY, fGeometry.boardY + 7 * s));
}

void TChessDiagram2D::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !fAcceptClicks) {
    QWidget::mousePressEvent(event);
    return;
  }
  const SquareType square = SquareAt(event->position().toPoint());
  // Emitted before FinishAnimation, so listeners see the state before a running animation lands.
  emit boardPressed(square);
  FinishAnimation();
  fPressOnBoard = true;
  // Starts as a click on the pressed square with no promotion.
  fItsChessMove = {square, square, 0, 1};
  fPieceSpriteBeingDragged = SpriteIndex(square);
  fPieceBeingDragged = fChessPosition.PieceOnSquare(square);
  fOriginalSquare = square;
  // An empty square or dragging turned off leaves a plain click, reported on release.
  if (fPieceBeingDragged != 0 && fAcceptPieceDragging) {
    fDraggingAPiece = true;
    const double half = fGeometry.square / 2.0;
    // Centres the sprite under the pointer.
    fPieceSprites[fPieceSpriteBeingDragged].pos =
        ClampToBoard(event->position() - QPointF(half, half));
    update();
  }
}

void TChessDiagram2D::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking is off, so moves arrive only while a button is held.
  if (!fDraggingAPiece) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const double half = fGeometry.square / 2.0;
  fPieceSprites[fPieceSpriteBeingDragged].pos =
      ClampToBoard(event->position() - QPointF(half, half));
  update();
}

void TChessDiagram2D::mouseReleaseEvent(QMouseEvent* event) {
  // Ignores releases of other buttons and releases without a preceding accepted press.
  if (event->button() != Qt::LeftButton || !fPressOnBoard) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  fPressOnBoard = false;
  if (fDraggingAPiece) {
    fDraggingAPiece = false;
    const double half = fGeometry.square / 2.0;
    // The drop square comes from the clamped sprite's centre.
    const QPointF centre = fPieceSprites[fPieceSpriteBeingDragged].pos + QPointF(half, half);
    const SquareType target = SquareAt(centre.toPoint());
    fItsChessMove.ToSquare = target;
    if (target != fOriginalSquare) {
      // A white pawn reaching rank index 7 or a black pawn reaching 0 asks; black receives the
      // chosen white code plus 6.
      if (fPieceBeingDragged == kWhitePawn && RankOf(target) == 7)
        fItsChessMove.PromotionPiece = AskPromotionPiece(event->globalPosition().toPoint());
      else if (fPieceBeingDragged == kBlackPawn && RankOf(target) == 0)
        fItsChessMove.PromotionPiece =
            PieceType(AskPromotionPiece(event->globalPosition().toPoint()) + 6);
    }
    // The piece goes back to its square until the owner accepts the move
    // and changes the position.
    PlaceSprite(fOriginalSquare);
    // No sprite is treated as moving any more.
    fPieceSpriteBeingDragged = -1;
    update();
  }
  // Emitted after clicks and after drags alike; GetChessMove tells them apart.
  emit moveEntered();
}

PieceType TChessDiagram2D::AskPromotionPiece(const QPoint& globalPos) {
  PieceType piece = fPromotionPiece;
  if (fAskForPromotionPiece) {
    if (fPromotionChooser) {
      // A chooser set by the owner takes the place of the dialog.
      piece = fPromotionChooser(globalPos);
    } else {
      TPromotionPieceDialog dialog(fPieceLibrary, this);
      piece = dialog.Execute(globalPos);
    }
  }
  // Any result outside knight..queen becomes a queen.
  return piece >= kWhiteKnight && piece <= kWhiteQueen ? piece : kWhiteQueen;
}

}  // namespace tav
