#pragma once
// The game record: the moves played on the game board since the last setup.
#include "position.h"

namespace corvane {

// Result codes used by book learning.
constexpr int kResultWhiteWon = 1, kResultBlackWon = 2, kResultDraw = 3, kResultUnknown = 4;

struct GameRecord {
  int plies;  // moves recorded
  MoveCode moves[kMaxGamePlies];
  int engineRating;
  int opponentRating;
  int contempt;
  int result;  // kResult...
  bool inProgress;
  int bookMisses;
};

extern GameRecord gGame;

// Empties the record: no moves, game in progress, no book misses, contempt 0,
// result unknown (ratings are kept).
void ResetGame(GameRecord& g);
// Initial position and an empty record.
void NewGame(Position& p, GameRecord& g);
// FEN setup; on success the record is emptied. Returns "" or the error text.
std::string SetupGame(Position& p, GameRecord& g, const std::string& fen);
// Records and makes a move; false (nothing changed) when the record is full.
bool PlayGameMove(Position& p, GameRecord& g, MoveCode m);
// Takes back the last recorded move; false when there is none.
bool TakeBackGameMove(Position& p, GameRecord& g);

}  // namespace corvane
