#pragma once
// Helpers of the board tests that need no Qt: boards built piece by piece,
// position names kept in memory, the reason a set-up position is refused.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "board/setup_position.h"
#include "core/board.h"

namespace tav::test {

// A board with just these pieces.
ChessBoardType BoardWith(std::initializer_list<std::pair<int, PieceType>> pieces,
                         bool whiteToMove = true);

// The reason the setup rules give for refusing this board (which they must refuse).
std::string ReasonFor(ChessBoardType board);

// Position names of an ebook, in memory.
class FakeBoardNames : public BoardNames {
 public:
  std::string NameForBoard(const ChessBoardType& board) override;
  std::optional<ChessBoardType> BoardForName(const std::string& name) override;
  std::map<std::string, ChessBoardType> names;
};

}  // namespace tav::test
