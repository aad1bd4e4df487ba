/*
 * Orders a node's moves for the search and hands them out one at a time, generating each group
 * only when the previous one is used up. Start stores the caller's arrays and the hash, previous,
 * killer and history inputs. Each call to Next advances a stage machine, which may pass through
 * several empty stages before it returns a move or 0. Captures fill the front of the array and
 * quiet moves are written after them, so the losing captures stay in place for the last stage.
 */
#include "movepick.h"

#include "movegen.h"

namespace corvane {

namespace {

constexpr int kHashMoveScore = 100000;  // evasions: the hash move first
constexpr int kRecaptureBonus = 75;     // a capture on the square just captured on
// Under-promotions go behind every capture, knight last (by piece type).
constexpr int kUnderPromotionScore[kQueen] = {0, 0, -3000, -2000, -1000};

// Queen promotions by their exchange plus the queen, under-promotions last,
// other captures by the captured piece less the capturer, or by static
// exchange when that does not already win.
int CaptureScore(const Position& p, MoveCode m, MoveCode previous) {
  // Under-promotions score negative, so they fall among the losing captures, with the knight (type
  // 2) lowest.
  const int promotion = MovePromotion(m);
  if (promotion) {
    const int type = PromotionType(promotion);
    if (type == kQueen) return StaticExchange(p, MoveFrom(m), MoveTo(m)) + kTypeValue[kQueen];
    return kUnderPromotionScore[type];
  }
  // A pawn taking a knight scores positive and is kept as it is. A rook taking a pawn scores
  // negative, so static exchange decides its score.
  int score = ExchangeValue(MoveCaptured(m)) - ExchangeValue(MoveMover(m));
  if (score <= 0) score = StaticExchange(p, MoveFrom(m), MoveTo(m));
  if (previous && MoveTo(previous) == MoveTo(m)) score += kRecaptureBonus;
  return score;
}

// The hash move first; king moves by what they capture (a little below the
// same capture by another piece); captures of a more valuable piece by its
// value, others and quiet moves by static exchange.
int EvasionScore(const Position& p, MoveCode m, MoveCode hashMove) {
  const int captured = MoveCaptured(m);
  const int mover = MoveMover(m);
  if (m == hashMove) return kHashMoveScore;
  // A king capture at value - 5 ranks just below another piece's winning capture of the same
  // victim.
  if (TypeOf(mover) == kKing) return captured ? ExchangeValue(captured) - 5 : 0;
  if (captured && ExchangeValue(captured) > ExchangeValue(mover)) return ExchangeValue(captured);
  // The +2 lifts a capture above a quiet move with the same exchange result.
  if (captured) return StaticExchange(p, MoveFrom(m), MoveTo(m)) + 2;
  return StaticExchange(p, MoveFrom(m), MoveTo(m));
}

}  // namespace

void PickBest(MoveCode* list, int* scores, int from, int end) {
  int best = from;
  // Strict > keeps the earliest of equal scores.
  for (int i = from + 1; i < end; ++i)
    if (scores[i] > scores[best]) best = i;
  if (best != from) {
    MoveCode m = list[from];
    list[from] = list[best];
    list[best] = m;
    int s = scores[from];
    scores[from] = scores[best];
    scores[best] = s;
  }
}

void SortDescending(MoveCode* list, int* scores, int from, int end) {
  for (int i = from + 1; i < end; ++i) {
    MoveCode m = list[i];
    int s = scores[i];
    int j = i - 1;
    while (j >= from && scores[j] < s) {
      list[j + 1] = list[j];
      scores[j + 1] = scores[j];
      --j;
    }
    list[j + 1] = m;
    scores[j + 1] = s;
  }
}

void MovePicker::Start(MoveCode* moveRoom, int* scoreRoom, bool inCheck, MoveCode hash,
                       MoveCode previousMove, const MoveCode* killerMoves,
                       const uint32_t* historyCounters) {
  // In check, the hash move gets no stage of its own; EvasionScore gives it the top score instead.
  stage = inCheck ? PickStage::kGenerateEvasions : PickStage::kHashMove;
  singleReply = false;
  moves = moveRoom;
  scores = scoreRoom;
  hashMove = hash;
  previous = previousMove;
  killers = killerMoves;
  history = historyCounters;
}

MoveCode MovePicker::Next(const Position& p) {
  // A killer is tried only when it is still a quiet move here.
  auto usableKiller = [&](MoveCode k) {
    // The empty-destination test rejects killers that would be captures here, and the hash-move
    // test stops the hash move being handed out twice.
    return k && k != hashMove && p.board[MoveTo(k)] == kEmpty && IsMovePlayable(p, k);
  };
  // A stage that yields nothing breaks out of the switch, and the loop moves on to the next stage.
  for (;;) {
    switch (stage) {
      case PickStage::kGenerateEvasions: {
        const int n = GenerateEvasions(p, moves);
        next = 0;
        end = n;
        stage = PickStage::kEvasions;
        // With a single answer, scoring is skipped, and next = 1 makes the following call return
        // 0.
        if (n == 1) {
          singleReply = true;
          next = 1;
          return moves[0];
        }
        for (int i = 0; i < n; ++i) scores[i] = EvasionScore(p, moves[i], hashMove);
        break;
      }
      case PickStage::kEvasions:
        if (next >= end) return 0;
        PickBest(moves, scores, next, end);
        return moves[next++];
      case PickStage::kHashMove:
        stage = PickStage::kGenerateCaptures;
        if (hashMove && IsMovePlayable(p, hashMove)) return hashMove;
        break;
      case PickStage::kGenerateCaptures: {
        const int n = GenerateCaptures(p, moves);
        int k = 0;
        for (int i = 0; i < n; ++i) {
          const MoveCode m = moves[i];
          if (m == hashMove) continue;
          moves[k] = m;
          scores[k] = CaptureScore(p, m, previous);
          ++k;
        }
        SortDescending(moves, scores, 0, k);
        next = 0;
        captureEnd = k;
        badStart = k;
        // After the descending sort, badStart is the index of the first negative score, or k when
        // no score is negative.
        for (int i = 0; i < k; ++i)
          if (scores[i] < 0) {
            badStart = i;
            break;
          }
        stage = PickStage::kGoodCaptures;
        break;
      }
      case PickStage::kGoodCaptures:
        if (next < badStart) return moves[next++];
        stage = PickStage::kFirstKiller;
        break;
      case PickStage::kFirstKiller:
        stage = PickStage::kSecondKiller;
        if (usableKiller(killers[0])) return killers[0];
        break;
      case PickStage::kSecondKiller:
        stage = PickStage::kGenerateQuiets;
        if (usableKiller(killers[1])) return killers[1];
        break;
      case PickStage::kGenerateQuiets: {
        // Quiet moves go after the captures, so the losing captures in badStart..captureEnd
        // survive for the last stage.
        MoveCode* quiet = moves + captureEnd;
        int* quietScores = scores + captureEnd;
        const int n = GenerateQuiets(p, quiet);
        int k = 0;
        for (int i = 0; i < n; ++i) {
          const MoveCode m = quiet[i];
          if (m == hashMove || m == killers[0] || m == killers[1]) continue;
          quiet[k] = m;
          // For example, e2 (12) to e4 (28) reads history entry 796.
          quietScores[k] = int(history[MoveFrom(m) * 64 + MoveTo(m)]);
          ++k;
        }
        next = captureEnd;
        end = captureEnd + k;
        stage = PickStage::kQuiets;
        break;
      }
      case PickStage::kQuiets:
        if (next < end) {
          PickBest(moves, scores, next, end);
          return moves[next++];
        }
        // Once the quiet moves are spent, the range switches back to the stored losing captures.
        next = badStart;
        end = captureEnd;
        stage = PickStage::kBadCaptures;
        break;
      case PickStage::kBadCaptures:
        if (next < end) return moves[next++];
        return 0;
    }
  }
}

}  // namespace corvane
