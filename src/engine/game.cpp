/*
 * Keeps a GameRecord's move list in step with the game Position: setup empties the record, each
 * played move is appended and made, and take-back pops the last one. Before a move is made, old
 * history is dropped once the position's stack reaches kMaxGamePlies. When the stack has nothing
 * left to unmake, take-back replays the record from startFen.
 */
#include "game.h"

namespace corvane {

void ResetGame(GameRecord& g) {
  g.plies = 0;
  g.moves.clear();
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
  g.startFen = kInitialFen;
}

std::string SetupGame(Position& p, GameRecord& g, const std::string& fen) {
  // On error, the record and startFen stay as they were.
  std::string error = SetPositionFromFen(p, fen);
  if (error.empty()) {
    ResetGame(g);
    g.startFen = fen;
  }
  return error;
}

namespace {
void MakeGameMove(Position& p, MoveCode m) {
  if (p.sp >= kMaxGamePlies) DropOldHistory(p);
  MakeMove(p, m);
}
}  // namespace

void PlayGameMove(Position& p, GameRecord& g, MoveCode m) {
  g.moves.push_back(m);
  ++g.plies;
  MakeGameMove(p, m);
}

bool TakeBackGameMove(Position& p, GameRecord& g) {
  if (g.plies == 0) return false;
  MoveCode m = g.moves.back();
  g.moves.pop_back();
  --g.plies;
  if (p.sp > 0) {
    UnmakeMove(p, m);
    return true;
  }
  SetPositionFromFen(p, g.startFen);
  for (MoveCode played : g.moves) MakeGameMove(p, played);
  return true;
}

}  // namespace corvane
