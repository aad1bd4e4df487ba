/*
 * Lays out a square diagram by first sizing the coordinate areas and frame as fractions of the
 * side, then picking the largest whole square size that fits and giving the leftover pixels back
 * to the margins. The board origin and square size found here drive both conversions between
 * squares and pixels. In those, a square number's tens digit is the row and its units digit the
 * file, and 77 minus the number turns the board round.
 */
#include "board/diagram_geometry.h"

#include <algorithm>

#include "core/errors.h"

namespace tav {

DiagramGeometry CalculateOffsetsAndSize(int width, int height, bool showHints, bool showFrame,
                                        bool uniformFrame) {
  TAV_ASSERT(width == height, "CalculateOffsetsAndSize() has mismatched width and height.",
             "ChessDiagram2D");
  DiagramGeometry g;
  g.width = width;
  g.height = height;
  g.hintAreaLeft = int(width * (showHints ? 0.04 : 0.01));
  g.hintAreaBottom = int(height * (showHints ? 0.04 : 0.01));
  if (!showFrame) {
    if (!showHints) g.hintAreaLeft = g.hintAreaBottom = 0;
    g.frameRight = g.frameTop = 0;
  } else if (uniformFrame) {
    g.frameRight = g.hintAreaLeft;
    g.frameTop = g.hintAreaBottom;
  } else {
    g.frameRight = int(width * 0.01);
    g.frameTop = int(height * 0.01);
  }
  // A very small control still gets squares of one pixel, never zero.
  g.square = std::max(1, (width - g.hintAreaLeft - g.frameRight) / 8);
  // With 400 x 400, hints and a non-uniform frame, the margins are 16 and 4 and the square is
  // (400-16-4)/8 = 47. The leftover e = 4 is split 2 and 2, so boardX is 18 and 18 + 376 + 6 =
  // 400. An odd leftover puts the extra pixel on the left or bottom.
  const int e = width - 8 * g.square - g.hintAreaLeft - g.frameRight;
  g.hintAreaLeft += e / 2 + e % 2;
  g.frameRight += e / 2;
  const int h = height - 8 * g.square - g.frameTop - g.hintAreaBottom;
  g.hintAreaBottom += h / 2 + h % 2;
  g.frameTop += h / 2;
  g.boardX = g.hintAreaLeft;
  g.boardY = g.frameTop;
  return g;
}

PixelPoint SquareToPixel(const DiagramGeometry& g, int square, bool whiteIsAtBottom) {
  const int d = whiteIsAtBottom ? square : 77 - square;
  return {g.boardX + (d % 10) * g.square, g.boardY + (7 - d / 10) * g.square};
}

SquareType SquareAtPoint(const DiagramGeometry& g, int x, int y, bool whiteIsAtBottom) {
  const int s = g.square;
  // Clamping to the centres of the edge squares keeps file and row within 0 to 7 for any point, on
  // or off the board.
  x = std::clamp(x, g.boardX + s / 2, g.boardX + 8 * s - s / 2);
  y = std::clamp(y, g.boardY + s / 2, g.boardY + 8 * s - s / 2);
  const int file = std::min(7, (x - g.boardX) / s);
  const int row = std::min(7, (y - g.boardY) / s);
  const int square = (7 - row) * 10 + file;
  return SquareType(whiteIsAtBottom ? square : 77 - square);
}

}  // namespace tav
