#pragma once
// Where the board, its frame and its coordinate areas lie inside a square
// diagram, and the mapping between squares and pixels. No Qt here.
#include "core/board.h"

namespace tav {

struct DiagramGeometry {
  int width = 0, height = 0;
  int hintAreaLeft = 0;    // coordinate area (or frame) on the left
  int hintAreaBottom = 0;  // coordinate area (or frame) at the bottom
  int frameRight = 0, frameTop = 0;
  int square = 1;              // side S of one square in pixels
  int boardX = 0, boardY = 0;  // top-left corner of the 8 x 8 squares
};

// The layout of a width x height diagram. The diagram must be square
// (otherwise EAssertionFailed "CalculateOffsetsAndSize() has mismatched width
// and height."). Without a frame the right and top widths are 0, and the
// left and bottom areas are 0 unless coordinates are shown.
DiagramGeometry CalculateOffsetsAndSize(int width, int height, bool showHints, bool showFrame,
                                        bool uniformFrame);

struct PixelPoint {
  int x = 0, y = 0;
};

// Top-left pixel of a board square.
PixelPoint SquareToPixel(const DiagramGeometry& g, int square, bool whiteIsAtBottom);
// The square under a pixel; points outside the board give the nearest edge
// square.
SquareType SquareAtPoint(const DiagramGeometry& g, int x, int y, bool whiteIsAtBottom);

}  // namespace tav
