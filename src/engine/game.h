#pragma once
// The game record: the moves played on the game board since the last setup.
#include <string>
#include <vector>

#include "position.h"

namespace corvane {

// Result codes used by book learning.
constexpr int kResultWhiteWon = 1, kResultBlackWon = 2, kResultDraw = 3, kResultUnknown = 4;

struct GameRecord {
  int plies = 0;                // moves recorded
  std::vector<MoveCode> moves;  // as many as plies: the record grows with the game
  std::string startFen;         // the position the moves start from
  int engineRating = 0;
  int opponentRating = 0;
  int contempt = 0;
  int result = kResultUnknown;
  int engineSide = kWhite;  // the side the engine last chose a move for (book learning)
  bool inProgress = false;
  int bookMisses = 0;
  int drawishCount = 0;  // searches in a row that scored a draw
  int losingCount = 0;   // searches in a row that scored below the resign value
};

// Empties the record: no moves, game in progress, no book misses, contempt 0,
// result unknown, no drawish or losing scores (ratings are kept).
void ResetGame(GameRecord& g);
// Initial position and an empty record.
void NewGame(Position& p, GameRecord& g);
// FEN setup; on success the record is emptied. Returns "" or the error text.
std::string SetupGame(Position& p, GameRecord& g, const std::string& fen);
// Records and makes a move. A game longer than the position's history keeps
// only the history since the last capture or pawn move (all that repetition
// and the fifty-move rule look at).
void PlayGameMove(Position& p, GameRecord& g, MoveCode m);
// Takes back the last recorded move (replaying the game from its start when
// the history before it was dropped); false when there is none.
bool TakeBackGameMove(Position& p, GameRecord& g);

}  // namespace corvane
