// Moves entered on the board and script commands drawn on it.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/errors.h"
#include "ebook_window/diagram_io.h"

namespace tav::test {
namespace {

TEST(DiagramIO, ScriptCommandsWithSquaresOffTheBoardAreLeftOut) {
  std::vector<std::string> dropped;
  EXPECT_EQ(
      DiagramCommandsFor({"dr34", "DA1434", "DS1499", "H178", "H2-1", "DX0", "", "DD77"}, &dropped),
      (std::vector<std::string>{"DR34", "DA1434", "DD77"}));
  EXPECT_EQ(dropped, (std::vector<std::string>{"DS1499", "H178", "H2-1", "DX0"}));
  EXPECT_THROW(DiagramCommandsFor({"ZZ34"}), EAssertionFailed);
}

TEST(DiagramIO, ClickThenClickMakesAMove) {
  struct Case {
    ChessMoveType entered;
    SquareType selected;
    std::optional<std::pair<int, int>> move;
    SquareType selectedAfter;
  } cases[] = {
      {{12, 32, 0, 1}, kNoSquare, std::pair{12, 32}, kNoSquare},  // a drag
      {{12, 12, 0, 1}, kNoSquare, std::nullopt, 12},              // first click selects
      {{32, 32, 0, 1}, 12, std::pair{12, 32}, kNoSquare},         // second click moves
      {{12, 12, 0, 1}, 12, std::pair{12, 12}, kNoSquare},         // same square: nothing legal
      {{12, 32, 0, 1}, 6, std::pair{12, 32}, kNoSquare},          // a drag ends a selection
  };
  for (const Case& c : cases) {
    const TBoardInput in = ResolveBoardInput(c.entered, c.selected);
    EXPECT_EQ(in.Selected, c.selectedAfter);
    ASSERT_EQ(in.Move.has_value(), c.move.has_value());
    if (c.move) {
      EXPECT_EQ(std::pair(int(in.Move->FromSquare), int(in.Move->ToSquare)), *c.move);
    }
  }
}

}  // namespace
}  // namespace tav::test
