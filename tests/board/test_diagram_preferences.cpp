// Diagram preferences as read from the preference file: unusable values go
// back to their defaults, usable ones stay.
#include <gtest/gtest.h>

#include "board/diagram_preferences.h"

namespace tav::test {
namespace {

TEST(DiagramPreferences, UnusableValuesAreReset) {
  struct Case {
    int light, dark, frame, space;
    bool changed;
  };
  const Case cases[] = {
      {1, 34, 17, 0, false}, {0, 16, 30, 6, true},  {9, 35, 30, 6, true},
      {9, 16, -4, 6, true},  {9, 16, 30, -1, true}, {9, 16, 30, 201, true},
  };
  for (const Case& c : cases) {
    TDiagram2DPreferences p;
    p.LightSquareTexture = c.light;
    p.DarkSquareTexture = c.dark;
    p.FrameTexture = c.frame;
    p.SpaceAroundDiagram = c.space;
    p.ShowFrame = false;
    EXPECT_EQ(ResetUnusableDiagramPreferences(p), c.changed);
    EXPECT_TRUE(p.LightSquareTexture >= 1 && p.LightSquareTexture <= 34);
    EXPECT_TRUE(p.DarkSquareTexture >= 1 && p.DarkSquareTexture <= 34);
    EXPECT_TRUE(p.FrameTexture >= 1 && p.FrameTexture <= 34);
    EXPECT_TRUE(p.SpaceAroundDiagram >= 0 && p.SpaceAroundDiagram <= 200);
    EXPECT_FALSE(p.ShowFrame);  // usable values are kept
    if (!c.changed) EXPECT_EQ(p.LightSquareTexture, c.light);
  }
}

}  // namespace
}  // namespace tav::test
