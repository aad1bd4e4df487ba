/*
 * Builds test boards piece by piece and reads the setup rules' refusal text. FakeBoardNames
 * answers both name lookups from its in-memory map.
 */
#include "board_test_support.h"

#include <gtest/gtest.h>

#include "core/position.h"

namespace tav::test {

ChessBoardType BoardWith(std::initializer_list<std::pair<int, PieceType>> pieces,
                         bool whiteToMove) {
  ChessBoardType board = EmptyBoard();
  board.WhiteOnMove = whiteToMove;
  for (auto [square, piece] : pieces) SetPiece(board, square, piece);
  return board;
}

std::string ReasonFor(ChessBoardType board) {
  std::string reason;
  // If PrepareSetUpBoard accepts the board, the current test fails, but whatever text it left in
  // the reason is still returned.
  EXPECT_FALSE(PrepareSetUpBoard(board, &reason));
  return reason;
}

std::string FakeBoardNames::NameForBoard(const ChessBoardType& board) {
  // Scans by value, so if two names hold the same board the first in map order wins.
  for (auto& [name, b] : names)
    if (b == board) return name;
  // No matching board gives an empty name.
  return "";
}

std::optional<ChessBoardType> FakeBoardNames::BoardForName(const std::string& name) {
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

}  // namespace tav::test
