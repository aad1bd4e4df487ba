#pragma once
// Shared by the chess core tests: seeded random games played by the parser.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/parser.h"
#include "support.h"

namespace tav::test {

struct PlayedGame {
  std::vector<ChessBoardType> boards;  // the start position and one per ply
  std::vector<ChessMoveType> moves;
};

inline PlayedGame RandomGame(std::uint32_t seed, int maxPlies) {
  std::mt19937 rng(seed);
  TChessParser parser;
  PlayedGame game;
  game.boards.push_back(parser.GetBoard());
  for (int ply = 0; ply < maxPlies; ++ply) {
    const std::vector<ChessMoveType> legal = parser.LegalMoves();
    if (legal.empty()) break;
    // Prefer captures and promotions now and then, so games reach endgames,
    // promotions and en passant more often than uniform play would.
    ChessMoveType move = legal[rng() % legal.size()];
    for (int tries = 0; tries < 2; ++tries) {
      const ChessMoveType other = legal[rng() % legal.size()];
      if (GetPiece(parser.GetBoard(), other.ToSquare) != 0 || other.PromotionPiece != 0) {
        move = other;
      }
    }
    if (!parser.PlayMove(move)) break;
    game.moves.push_back(move);
    game.boards.push_back(parser.GetBoard());
  }
  return game;
}

}  // namespace tav::test
