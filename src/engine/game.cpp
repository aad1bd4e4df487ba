#include "game.h"

namespace corvane {

void ResetGame(GameRecord& g) {
  g.plies = 0;
  g.contempt = 0;
  g.result = kResultUnknown;
  g.inProgress = true;
  g.bookMisses = 0;
  g.drawishCount = 0;
  g.losingCount = 0;
}

void NewGame(Position& p, GameRecord& g) {
  SetInitialPosition(p);
  ResetGame(g);
}

std::string SetupGame(Position& p, GameRecord& g, const std::string& fen) {
  std::string error = SetPositionFromFen(p, fen);
  if (error.empty()) ResetGame(g);
  return error;
}

bool PlayGameMove(Position& p, GameRecord& g, MoveCode m) {
  if (g.plies >= kMaxGamePlies || p.sp >= kMaxGamePlies) return false;
  g.moves[g.plies++] = m;
  MakeMove(p, m);
  return true;
}

bool TakeBackGameMove(Position& p, GameRecord& g) {
  if (g.plies == 0 || p.sp == 0) return false;
  UnmakeMove(p, g.moves[--g.plies]);
  return true;
}

}  // namespace corvane
