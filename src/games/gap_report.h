#pragma once
// The repertoire gap report: the positions of an ebook's repertoire, for
// the side the user plays, where the opponent has a reply that the game
// tree shows played often and that the ebook does not answer, with the
// most played gaps first.
//
// The repertoire is every position reached from the starting position
// through the ebook's candidates. At each of them with the opponent to move,
// each of the tree's moves whose position (after the move) the tree's games
// reach often enough is a gap unless the ebook holds a candidate of the
// user's for that position, whether the reply is a candidate there or the
// position is reached in the ebook by another move order. Each gap position
// is listed once, under the shortest path to it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "games/tree_book.h"
#include "store/book45.h"

namespace tav::games {

struct TGapOptions {
  bool UserPlaysWhite = true;
  // A reply counts when the games reaching its position number at least
  // MinGames and, with MinPercent above 0, make up at least that share of
  // the games of the position it is played from.
  std::int64_t MinGames = 10;
  double MinPercent = 0;
  std::size_t Limit = 0;  // gaps listed at most; 0: all
  ChessBoardType Start = InitialBoard();
};

struct TRepertoireGap {
  std::vector<ChessMoveType> Path;  // from the start to the repertoire position
  ChessBoardType Position;          // the repertoire position, the opponent to move
  ChessMoveType Reply;              // the opponent's move the ebook does not answer
  std::string ReplyNotation;        // standard letters
  int ReplyPly = 1;                 // 1 for White's first move, 2 for Black's ...
  std::string PathText;             // "1.e4 c5 2.Nf3 " (standard letters)
  bool ReplyIsCandidate = false;    // the ebook has the reply, but nothing after it
  std::int64_t Games = 0;           // games reaching the position after the reply
  std::int64_t PositionGames = 0;   // games reaching the repertoire position
  TTreeResults Results;             // of the position after the reply

  // "1.e4 c5 2.Nf3 d6 3.d4 cxd4 4.Nxd4 Nf6 5.Nc3 g6": the path and the reply.
  std::string LineText() const;
  // The reply's share of the games of the repertoire position, 0..100.
  std::int64_t SharePercent() const {
    return PositionGames > 0 ? std::min<std::int64_t>(Games * 100 / PositionGames, 100) : 0;
  }
};

struct TGapReport {
  std::vector<TRepertoireGap> Gaps;  // the most games first, at most Limit
  std::int64_t GapsFound = 0;        // before the limit
  std::int64_t PositionsVisited = 0;
  std::int64_t DamagedPositions = 0;  // ebook rows or moves that could not be read: skipped
  bool Stopped = false;               // the user stopped it: the gaps found so far
};

// Walks the repertoire breadth first. Progress gets the positions visited;
// Stop is honoured between positions.
TGapReport FindRepertoireGaps(TBook45& ebook, TTreeBook01& tree, const TGapOptions& options,
                              Progress& progress);

}  // namespace tav::games
