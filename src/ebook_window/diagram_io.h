#pragma once
// The ebook window's traffic with its diagram, without the diagram: moves
// entered on the board by a drag or by two clicks, and the script commands
// of a position as the diagram draws them.
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"

namespace tav {

// A click or a two-click move on the board, completed: the move to play, or
// nullopt with the square to mark as selected (kNoSquare: none).
struct TBoardInput {
  std::optional<ChessMoveType> Move;
  SquareType Selected = kNoSquare;
};
// `entered` as the board reports it (a click has from = to); `selected` the
// square marked by an earlier click, or kNoSquare.
TBoardInput ResolveBoardInput(const ChessMoveType& entered, SquareType selected);

// Script commands of a position as the diagram takes them; commands with a
// square off the board are left out and reported through `dropped`. An
// unknown code is an assertion.
std::vector<std::string> DiagramCommandsFor(const std::vector<std::string>& scriptCommands,
                                            std::vector<std::string>* dropped = nullptr);

}  // namespace tav
