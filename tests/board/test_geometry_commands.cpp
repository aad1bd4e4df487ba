/*
 * Checks the diagram geometry and the diagram command list without any widget. Squares are
 * numbered rank times ten plus file, so a1 is 0, h1 is 7 and a8 is 70. The geometry cases pin how
 * CalculateOffsetsAndSize splits one side into hint area, frame and eight squares. They also check
 * how SquareToPixel and SquareAtPoint map squares to pixels and back in both orientations. The
 * command cases cover case-insensitive storage, clearing with "CC", which highlight wins and where
 * arrow reading stops.
 */
#include <gtest/gtest.h>

#include "board/diagram_commands.h"
#include "board/diagram_geometry.h"
#include "core/errors.h"

namespace tav::test {
namespace {

TEST(DiagramGeometry, LayoutSplitsSlackAndFollowsFrameAndHints) {
  struct Case {
    int side;
    bool hints, frame, uniform;
    int left, right, top, bottom, square;
  };
  // With hints, frame and uniform borders, 400 leaves 400 - 8 * 46 = 32 pixels, 16 on each side.
  // Without hints, 4 pixels a side remain and the squares grow to 49. A frame that is not uniform
  // puts 18 on the hint sides and 6 on the frame sides: 18 + 8 * 47 + 6 = 400.
  const Case cases[] = {
      {400, true, true, true, 16, 16, 16, 16, 46},
      // 3 spare pixels: the larger half goes left and to the bottom.
      {403, true, true, true, 18, 17, 17, 18, 46},
      {400, false, true, true, 4, 4, 4, 4, 49},
      {400, true, true, false, 18, 6, 6, 18, 47},
      {400, false, false, true, 0, 0, 0, 0, 50},
      {400, true, false, true, 16, 0, 0, 16, 48},
      {8, true, true, true, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " hints " << c.hints << " frame " << c.frame
                                      << " uniform " << c.uniform);
    const DiagramGeometry g = CalculateOffsetsAndSize(c.side, c.side, c.hints, c.frame, c.uniform);
    EXPECT_EQ(g.square, c.square);
    EXPECT_EQ(g.hintAreaLeft, c.left);
    EXPECT_EQ(g.frameRight, c.right);
    EXPECT_EQ(g.frameTop, c.top);
    EXPECT_EQ(g.hintAreaBottom, c.bottom);
    EXPECT_EQ(g.boardX, c.left);
    EXPECT_EQ(g.boardY, c.top);
    // Every case must use the whole side exactly, so no pixel may be lost to rounding.
    EXPECT_EQ(g.hintAreaLeft + 8 * g.square + g.frameRight, c.side);
    EXPECT_EQ(g.frameTop + 8 * g.square + g.hintAreaBottom, c.side);
  }
}

TEST(DiagramGeometry, OblongDiagramIsAnAssertion) {
  try {
    CalculateOffsetsAndSize(400, 300, true, true, true);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "CalculateOffsetsAndSize() has mismatched width and height.");
  }
}

TEST(DiagramGeometry, SquaresMapToPixelsInBothOrientations) {
  const DiagramGeometry g = CalculateOffsetsAndSize(400, 400, true, true, true);
  const int x = g.boardX, y = g.boardY, s = g.square;
  struct Case {
    int square;
    bool whiteAtBottom;
    int px, py;
  };
  const Case cases[] = {
      {70, true, x, y},                   // a8 top left
      {7, true, x + 7 * s, y + 7 * s},    // h1 bottom right
      {0, true, x, y + 7 * s},            // a1 bottom left
      {34, true, x + 4 * s, y + 4 * s},   // e4
      {7, false, x, y},                   // h1 top left
      {70, false, x + 7 * s, y + 7 * s},  // a8 bottom right
      {0, false, x + 7 * s, y},           // a1 top right
      {34, false, x + 3 * s, y + 3 * s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.square << (c.whiteAtBottom ? " white" : " black"));
    const PixelPoint p = SquareToPixel(g, c.square, c.whiteAtBottom);
    EXPECT_EQ(p.x, c.px);
    EXPECT_EQ(p.y, c.py);
  }
  for (bool white : {true, false})
    for (int square = 0; square <= 77; ++square) {
      // Numbers whose ones digit is 8 or 9 are skipped as off the board. Each square's top-left
      // and bottom-right pixels must both map back to it.
      if (IsOffBoard(square)) continue;
      const PixelPoint p = SquareToPixel(g, square, white);
      EXPECT_EQ(SquareAtPoint(g, p.x, p.y, white), square);
      EXPECT_EQ(SquareAtPoint(g, p.x + s - 1, p.y + s - 1, white), square);
    }
}

TEST(DiagramGeometry, PointsOutsideTheBoardPickTheNearestEdgeSquare) {
  const DiagramGeometry g = CalculateOffsetsAndSize(400, 400, true, true, true);
  struct Case {
    int x, y;
    bool whiteAtBottom;
    int square;
  };
  // Points are clamped to the board. With the default layout (border 16, square 46), (-50, 200)
  // takes file a and row (200 - 16) / 46 = 4 from the top. That row is rank index 3, giving square
  // 30.
  const Case cases[] = {
      {0, 0, true, 70}, {399, 399, true, 7}, {-50, 200, true, 30}, {200, 5000, true, 4},
      {0, 0, false, 7}, {399, 0, false, 0},  {1, 1, false, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SquareAtPoint(g, c.x, c.y, c.whiteAtBottom), c.square) << c.x << "," << c.y;
}

TEST(DiagramCommands, ClearingAndLetterCase) {
  DiagramCommands commands;
  commands.Add("h134");
  commands.Add("DR34");
  EXPECT_TRUE(commands.Has("H134"));
  EXPECT_TRUE(commands.Has("dr34"));
  EXPECT_EQ(commands.List().size(), 2u);
  commands.Add("cC");
  // "cC" clears everything added before it and is not itself kept in the list.
  EXPECT_TRUE(commands.List().empty());
}

TEST(DiagramCommands, SecondHighlightWinsAndSquaresMustBeNumbers) {
  DiagramCommands commands;
  // "H1e4" and "H2 5" have no numeric square, so they add nothing. H134 followed by H234 leaves 34
  // on the second highlight.
  for (const char* text : {"H134", "H234", "H134", "h104", "H1e4", "H2 5"}) commands.Add(text);
  EXPECT_EQ(commands.HighlightOf(34), SquareHighlight::kTwo);
  EXPECT_EQ(commands.HighlightOf(4), SquareHighlight::kOne);
  EXPECT_EQ(commands.HighlightOf(5), SquareHighlight::kNone);
  EXPECT_EQ(commands.HighlightOf(35), SquareHighlight::kNone);
}

TEST(DiagramCommands, ArrowsInOrderUntilTheFirstUnreadableOne) {
  struct Case {
    std::vector<std::string> commands;
    std::vector<DiagramArrow> arrows;
  };
  const DiagramArrow red{14, 34, kRedArrowColor, 0.7, false};
  const DiagramArrow yellow{52, 54, kYellowArrowColor, 0.7, true};
  // DA gives red and DS gives yellow. An unreadable arrow such as "DAxx34" or the too-short "DA12"
  // ends the list even when readable arrows follow it. Highlight and other commands placed in
  // between do not.
  const Case cases[] = {
      {{"DA1434"}, {red}},
      {{"ds5254", "da1434"}, {yellow, red}},
      {{"DA1434", "DAxx34", "DS5254"}, {red}},
      {{"DA12", "DA1434"}, {}},
      {{"H134", "DR34", "DA1434"}, {red}},
      // Readable but off the board: kept, and drawing goes on.
      {{"DA9934", "DA1434"}, {{99, 34, kRedArrowColor, 0.7, false}, red}},
  };
  for (const Case& c : cases) {
    DiagramCommands commands;
    for (const std::string& text : c.commands) commands.Add(text);
    EXPECT_EQ(commands.Arrows(), c.arrows) << c.commands.front();
  }
}

}  // namespace
}  // namespace tav::test
