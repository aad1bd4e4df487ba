#pragma once
// The staged move picker of the search. A node hands out its moves in
// stages, so that the moves of a later stage are generated only when the
// earlier ones did not cut the node off.
#include "position.h"

namespace corvane {

enum class PickStage : uint8_t {
  kHashMove,          // the transposition table's move, when it can be made here
  kGenerateCaptures,  // captures and promotions, scored and sorted
  kGoodCaptures,      // those that do not lose material, best first
  kFirstKiller,       // the quiet moves that last cut off at this ply
  kSecondKiller,
  kGenerateQuiets,    // every other move, scored by history
  kQuiets,            // best history first
  kBadCaptures,       // the losing captures, in their sorted order
  kGenerateEvasions,  // in check: every answer, scored
  kEvasions,          // best first
};

struct MovePicker {
  PickStage stage;
  int next;        // next index to hand out
  int captureEnd;  // end of the capture list
  int end;         // end of the current list
  int badStart;    // first losing capture
  bool singleReply;
  MoveCode* moves;
  int* scores;
  MoveCode hashMove;
  MoveCode previous;
  const MoveCode* killers;
  const uint32_t* history;

  // Begins a node. moves and scores have room for kMaxMoves entries each and
  // stay the picker's until the node is done. previous is the move that led
  // here (0 at the root): captures on its square go first. killers (two) and
  // history (the side to move's counters by from * 64 + to) are read when
  // their stage comes.
  void Start(MoveCode* moveRoom, int* scoreRoom, bool inCheck, MoveCode hash, MoveCode previousMove,
             const MoveCode* killerMoves, const uint32_t* historyCounters);
  // The next move to try (pseudo-legal), 0 when none is left.
  MoveCode Next(const Position& p);
};

// Hands out the highest-scored move of list[from, end) by swapping it to
// position from.
void PickBest(MoveCode* list, int* scores, int from, int end);
// Stable insertion sort of list[from, end) by score, highest first.
void SortDescending(MoveCode* list, int* scores, int from, int end);

}  // namespace corvane
