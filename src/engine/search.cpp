#include "search.h"

#include <cstdlib>
#include <cstring>

#include "epd.h"
#include "eval.h"
#include "game.h"
#include "movegen.h"
#include "movepick.h"
#include "output.h"
#include "protocol.h"
#include "report.h"
#include "tablebase.h"
#include "tt.h"

namespace corvane {

uint64_t gNodes = 0;
int gSelDepth = 0;
int64_t gSearchStart = 0;
int64_t gSearchStartCpu = 0;
int gIterationDepth = 0;
bool gAbort = false;
int gInTrouble = 0;
int64_t gSoftLimit = 0, gHardLimit = 0;
RootMove gRootMoves[kMaxMoves];
int gRootCount = 0;
int gRootMovesLeft = 0;
MoveCode gBestMove = 0;
MoveCode gPonderMove = 0;
int gBestScore = 0;
bool gLastIterationComplete = false;
MoveCode gPv[kMaxPly + 2][kMaxPly + 2];
int gPvLength[kMaxPly + 2];
int gDrawScore[2];

namespace {

constexpr int kInfinity = 32767;
constexpr int kAspiration = 35;
constexpr int kCheckInterval = 8000;  // nodes between clock and input checks

// Depths are in twelfths of a ply, so an extension may be part of a ply.
// The root searches a quarter ply deeper than the iteration's depth.
constexpr int kRootDepthBonus = kPly / 4;
constexpr int kCheckExtension = kPly;
constexpr int kSingleReplyExtension = 3 * kPly / 4;
constexpr int kMateThreatExtension = 3 * kPly / 4;
constexpr int kPawnSeventhExtension = kPly;
// A recapture of about equal value; a whole ply next to the horizon.
constexpr int kRecaptureExtension = 3 * kPly / 4;
constexpr int kRecaptureWindow = 210;
// The root's first iterations (up to this depth, bonus included) search
// every move with an open window and re-sort the moves by their scores.
constexpr int kRootSortDepth = 3 * kPly;

// Tuning choices of the tree's shape:
// - the tablebases are asked only where the subtree repays the file read;
constexpr int kTablebaseDepth = 4 * kPly;
// - the null move is searched two plies shallower, three beyond six plies;
constexpr int kNullReduction = 2 * kPly, kDeepNullReduction = 3 * kPly;
constexpr int kDeepNullDepth = 6 * kPly;
// - without a hash move, a principal variation or scout node searches two
//   plies shallower first to find one (from three plies on), and a node under
//   a mate threat looks for the mate one ply deep (from two plies on);
constexpr int kIidReduction = 2 * kPly;
constexpr int kIidDepth = 3 * kPly;
constexpr int kMateThreatIidDepth = 2 * kPly;
// - quiet moves within two plies of the horizon that cannot bring the
//   material back within the margin of alpha are skipped, and promotions
//   there that the opponent can take at once are searched a ply shallower;
constexpr int kFutilityDepth = 2 * kPly;
constexpr int kFutilityMargin = 400;
// - the quiescence search may go five captures deep, one more for every four
//   plies of the iteration.
constexpr int kQuiesceBase = 5;
constexpr int kQuiescePerDepth = 4 * kPly;

// Extension bits per ply.
constexpr int kExtMateThreat = 1, kExtCheck = 4, kExtSingleReply = 8, kExtRecapture = 16,
              kExtPawnSeventh = 32;

constexpr int kPlies = kMaxPly + 2;

// Per-ply search state.
MoveCode gHashMove[kPlies];
bool gInCheck[kPlies];
bool gMateThreat[kPlies];
bool gScout[kPlies];
int gExtensions[kPlies];
MoveCode gCurrentMove[kPlies];
MoveCode gKillers[kPlies][2];

// Move picker per ply; each ply owns one slab of the shared move stack,
// which the quiescence search at that ply uses as well.
MovePicker gPicker[kPlies];
MoveCode gMoveStack[kPlies * kMaxMoves];
int gMoveScore[kPlies * kMaxMoves];

uint32_t gHistory[2][4096];

uint64_t gNextCheck = kCheckInterval;
int gQuiesceDepth = 0;
int gQuiesceLimit = 0;
int gRootAlpha = 0, gRootBeta = 0;

inline MoveCode* Slab(int ply) {
  return gMoveStack + ply * kMaxMoves;
}
inline int* ScoreSlab(int ply) {
  return gMoveScore + ply * kMaxMoves;
}

bool IsSeventhRankPawnMove(MoveCode m) {
  int mover = MoveMover(m);
  if (TypeOf(mover) != kPawn) return false;
  return RankOf(MoveTo(m)) == (ColourOf(mover) == kWhite ? 6 : 1);
}

void StartPicker(int ply) {
  gPicker[ply].Start(Slab(ply), ScoreSlab(ply), gInCheck[ply], gHashMove[ply],
                     ply > 0 ? gCurrentMove[ply - 1] : 0, gKillers[ply], gHistory[gPosition.side]);
}

// Ages every history counter when one grows too large to add to safely.
void AddHistory(int side, int index, int depth) {
  uint32_t& h = gHistory[side][index];
  h += uint32_t(depth * depth);
  if (h > (1u << 30))
    for (auto& row : gHistory)
      for (uint32_t& v : row) v >>= 1;
}

void UpdateKillersAndHistory(MoveCode m, int depth, int ply) {
  if (MoveCaptured(m) || MovePromotion(m) || gInCheck[ply]) return;
  if (gKillers[ply][0] != m) {
    gKillers[ply][1] = gKillers[ply][0];
    gKillers[ply][0] = m;
  }
  AddHistory(gPosition.side, MoveFrom(m) * 64 + MoveTo(m), depth);
}

void CopyVariation(int ply, MoveCode m) {
  gPv[ply][0] = m;
  int n = gPvLength[ply + 1];
  memcpy(&gPv[ply][1], gPv[ply + 1], n * sizeof(MoveCode));
  gPvLength[ply] = n + 1;
}

// Abort when the time is up; reads input. Called every few thousand nodes.
void ClockCheck() {
  int64_t elapsed = SearchElapsed();
  if (!gPondering && elapsed >= gSoftLimit && !(gInTrouble && elapsed <= gHardLimit)) gAbort = true;
  ReportPeriodic();
  // A test suite is a batch run: its searches end by the clock alone.
  if (!gTestSuiteRunning) PollInputDuringSearch();
}

bool OwnKingAttacked(const Position& p) {
  // After a move the mover is the side not to move.
  return AttackedBy(p, p.kingSquare[p.side ^ 1], p.side);
}

// Tablebase score adjusted by the distance from the root.
int AdjustTablebaseScore(int s, int ply) {
  return s > 0 ? s + 1 - ply : (s == 0 ? 0 : s + ply);
}

// Whether the tablebases may be asked about this position.
bool TablebaseApplies(const Position& p) {
  if (!TablebasesReady()) return false;
  int pieces = PopCount(p.occupied);
  if (pieces > gTbPieces) return false;
  bool bareKing = PopCount(p.colour[kWhite]) == 1 || PopCount(p.colour[kBlack]) == 1;
  return !bareKing || pieces <= 4;
}

int Quiesce(int ply, int alpha, int beta) {
  Position& p = gPosition;
  gPvLength[ply] = 0;
  if (ply >= kMaxPly) return beta;
  if (ply > gSelDepth) gSelDepth = ply;
  ++gNodes;
  if (gQuiesceDepth > gQuiesceLimit) return beta;

  int score = Evaluate(p, alpha, beta);
  if (score > alpha) {
    if (score >= beta) return score;
    alpha = score;
  }

  MoveCode* list = Slab(ply);
  int* scores = ScoreSlab(ply);
  int n = GenerateCaptures(p, list);
  int balance = p.material[p.side] - p.material[p.side ^ 1];
  int margin = alpha - balance - 100;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    MoveCode m = list[i];
    int captured = MoveCaptured(m);
    if (TypeOf(captured) == kKing) return kInfinity;
    int promotion = MovePromotion(m);
    int value = captured ? ExchangeValue(captured) : 0;
    if (promotion) {
      // Only queen promotions, by what they gain.
      if (PromotionType(promotion) != kQueen) continue;
      scores[k] = kTypeValue[kQueen] - kTypeValue[kPawn] + value;
      list[k++] = m;
      continue;
    }
    if (value < margin) continue;
    int moverValue = ExchangeValue(MoveMover(m));
    int s;
    if (value > moverValue || (value == moverValue && margin <= 0)) {
      s = value;
    } else {
      s = StaticExchange(p, MoveFrom(m), MoveTo(m));
      if (!(s > 0 || (s == 0 && margin <= 0))) continue;
    }
    scores[k] = s;
    list[k++] = m;
  }
  SortDescending(list, scores, 0, k);
  for (int i = 0; i < k; ++i) {
    MoveCode m = list[i];
    MakeMove(p, m);
    ++gQuiesceDepth;
    score = -Quiesce(ply + 1, -beta, -alpha);
    --gQuiesceDepth;
    UnmakeMove(p, m);
    if (score >= beta) return score;
    if (score > alpha) {
      alpha = score;
      CopyVariation(ply, m);
    }
  }
  return alpha;
}

bool OnPrincipalVariation(int ply, int alpha, int beta) {
  if (ply % 2 == 0) return alpha == gRootAlpha && beta == gRootBeta;
  return alpha == -gRootBeta && beta == -gRootAlpha;
}

int Search(int depth, int ply, int alpha, int beta, bool nullAllowed) {
  Position& p = gPosition;
  if (gNodes >= gNextCheck) {
    gNextCheck = gNodes + kCheckInterval;
    ClockCheck();
  }
  if (gAbort) return beta;
  gPvLength[ply] = 0;
  if (ply > kMaxPly - 1) return beta;
  ++gNodes;
  if (IsRepetitionInSearch(p)) return gDrawScore[p.side];
  if (alpha >= kInfinity - 1 - ply) return alpha;

  Key key = PositionKey(p);
  int score = alpha;
  int probe = HashProbe(key, depth, ply, &score, beta, &gHashMove[ply], &gMateThreat[ply]);
  if (probe == kProbeCutoff) return score;

  if (depth > kTablebaseDepth && TablebaseApplies(p) && ProbeTablebase(p, &score)) {
    score = AdjustTablebaseScore(score, ply);
    HashStore(key, 0, kMaxDepth, ply, score, kBoundExact, false);
    return score;
  }

  // Null move.
  if (nullAllowed && probe != kProbeNoNull && !gInCheck[ply] && !gMateThreat[ply] &&
      p.pieceUnits[kWhite] + p.pieceUnits[kBlack] > 6) {
    MakeNullMove(p);
    gCurrentMove[ply] = 0;
    gInCheck[ply + 1] = false;
    gExtensions[ply + 1] = 0;
    gScout[ply + 1] = false;
    int reduction = depth <= kDeepNullDepth ? kNullReduction : kDeepNullReduction;
    int reduced = depth - reduction - kPly;
    if (reduced < kPly) {
      if (ply > 1 && gMateThreat[ply - 2])
        score = -Search(kPly, ply + 1, -beta, -beta + 1, false);
      else
        score = -Quiesce(ply + 1, -beta, -beta + 1);
    } else {
      score = -Search(reduced, ply + 1, -beta, -beta + 1, false);
    }
    UnmakeNullMove(p);
    if (gAbort) return alpha;
    if (score >= beta) {
      HashStore(key, 0, depth, ply, score, kBoundLower, gMateThreat[ply]);
      return score;
    }
    if (score < -kMateBound && beta >= -kMateBound + 1) gMateThreat[ply] = true;
  }

  // Internal iterative deepening.
  if (!gHashMove[ply]) {
    bool mateThreat = gMateThreat[ply];
    bool inCheck = gInCheck[ply];
    bool scout = gScout[ply];
    bool searched = false;
    if (depth >= kIidDepth && OnPrincipalVariation(ply, alpha, beta)) {
      score = Search(depth - kIidReduction, ply, alpha, beta, false);
      if (!gAbort && score <= alpha) Search(depth - kIidReduction, ply, -kInfinity, beta, false);
      searched = true;
    } else if (depth >= kMateThreatIidDepth && ply > 0 && gMateThreat[ply - 1] && !inCheck) {
      Search(kPly, ply, kMateBound, kInfinity - 1 - ply, false);
      searched = true;
    } else if (depth >= kIidDepth && scout) {
      Search(depth - kIidReduction, ply, alpha, beta, false);
      searched = true;
    }
    if (searched) {
      if (gAbort) return alpha;
      gHashMove[ply] = HashMoveFor(key);
      gMateThreat[ply] = mateThreat;
      gInCheck[ply] = inCheck;
      gScout[ply] = scout;
    }
  }

  MoveCode best = 0;
  int legal = 0;
  int iterationPlies = gIterationDepth / kPly;
  StartPicker(ply);
  for (MoveCode m; (m = gPicker[ply].Next(p));) {
    MakeMove(p, m);
    if (OwnKingAttacked(p)) {
      UnmakeMove(p, m);
      continue;
    }
    ++legal;
    gCurrentMove[ply] = m;
    bool givesCheck = InCheck(p);
    int bits = 0, extension = 0;
    if (gPicker[ply].singleReply) extension += kSingleReplyExtension, bits |= kExtSingleReply;
    if (givesCheck) extension += kCheckExtension, bits |= kExtCheck;
    if (gMateThreat[ply]) extension += kMateThreatExtension, bits |= kExtMateThreat;
    MoveCode previous = ply > 0 ? gCurrentMove[ply - 1] : 0;
    if (MoveCaptured(m) && previous && MoveCaptured(previous) && MoveTo(previous) == MoveTo(m) &&
        std::abs(ExchangeValue(MoveCaptured(m)) - ExchangeValue(MoveCaptured(previous))) <=
            kRecaptureWindow &&
        !(gExtensions[ply] & kExtRecapture)) {
      extension += depth < kFutilityDepth ? kPly : kRecaptureExtension;
      bits |= kExtRecapture;
    }
    if (IsSeventhRankPawnMove(m)) extension += kPawnSeventhExtension, bits |= kExtPawnSeventh;
    if (extension > 0) {
      if (ply >= 2 * iterationPlies && !givesCheck) extension /= 2;
      if (extension > kPly) extension = kPly;
    } else {
      int mover = p.side ^ 1;
      if (depth < kFutilityDepth && p.pieceUnits[p.side] >= 5 &&
          p.material[mover] - p.material[p.side] + kFutilityMargin < alpha) {
        UnmakeMove(p, m);
        ++gNodes;
        continue;
      }
      if (MovePromotion(m) && depth >= kFutilityDepth && !AttackedBy(p, MoveTo(m), p.side))
        extension = -kPly;
    }
    gExtensions[ply + 1] = bits;
    gInCheck[ply + 1] = givesCheck;
    int newDepth = depth - kPly + extension;
    if (legal == 1) {
      gScout[ply + 1] = false;
      score = newDepth < kPly ? -Quiesce(ply + 1, -beta, -alpha)
                              : -Search(newDepth, ply + 1, -beta, -alpha, true);
    } else {
      gScout[ply + 1] = true;
      score = newDepth < kPly ? -Quiesce(ply + 1, -alpha - 1, -alpha)
                              : -Search(newDepth, ply + 1, -alpha - 1, -alpha, true);
      if (score > alpha && score < beta) {
        gScout[ply + 1] = false;
        score = newDepth < kPly ? -Quiesce(ply + 1, -beta, -alpha)
                                : -Search(newDepth, ply + 1, -beta, -alpha, true);
      }
    }
    UnmakeMove(p, m);
    if (gAbort) return alpha;
    if (score >= beta) {
      HashStore(key, m, depth, ply, score, kBoundLower, gMateThreat[ply]);
      UpdateKillersAndHistory(m, depth, ply);
      return score;
    }
    if (score > alpha) {
      alpha = score;
      best = m;
      CopyVariation(ply, m);
    }
  }
  if (legal == 0) return gInCheck[ply] ? ply - kInfinity : 0;
  if (best) {
    HashStore(key, best, depth, ply, alpha, kBoundExact, gMateThreat[ply]);
    UpdateKillersAndHistory(best, depth, ply);
  } else {
    HashStore(key, 0, depth, ply, alpha, kBoundUpper, gMateThreat[ply]);
  }
  return alpha;
}

void MoveRootToFront(int index) {
  RootMove rm = gRootMoves[index];
  memmove(&gRootMoves[1], &gRootMoves[0], index * sizeof(RootMove));
  gRootMoves[0] = rm;
}

// The legal moves of the root in the picker's order.
void BuildRootMoves() {
  Position& p = gPosition;
  gInCheck[0] = InCheck(p);
  gHashMove[0] = HashMoveFor(PositionKey(p));
  gCurrentMove[0] = 0;
  gRootCount = 0;
  StartPicker(0);
  for (MoveCode m; (m = gPicker[0].Next(p));) {
    bool duplicate = false;
    for (int i = 0; i < gRootCount; ++i) duplicate |= gRootMoves[i].move == m;
    if (duplicate || !IsLegal(p, m)) continue;
    gRootMoves[gRootCount++] = {m, 0, 0};
  }
}

int RootExtension(MoveCode m, bool givesCheck) {
  int extension = 0;
  if (givesCheck) extension += kCheckExtension;
  if (IsSeventhRankPawnMove(m)) extension += kPawnSeventhExtension;
  return extension > kPly ? kPly : extension;
}

// Set by the root search: whether it ran to its end (or returned a fail
// high or low) rather than being stopped, whether alpha improved, and whether
// no further iteration can help.
bool gRootComplete = false;
bool gRootImproved = false;
bool gRootExhausted = false;

int RootSearch(int depth, int alpha, int beta) {
  Position& p = gPosition;
  ++gNodes;
  gRootAlpha = alpha;
  gRootBeta = beta;
  gInCheck[0] = InCheck(p);
  gExtensions[0] = 0;
  gMateThreat[0] = false;
  gRootComplete = false;
  gRootImproved = false;
  gRootExhausted = false;
  if (depth < 2 * kPly) BuildRootMoves();  // the first iteration
  gRootMovesLeft = 0;
  for (int i = 0; i < gRootCount; ++i)
    if (!(gRootMoves[i].flags & kRootSearched)) ++gRootMovesLeft;

  bool resolvedAll = gRootCount > 0;
  int bestIndex = -1;
  int searched = 0;
  bool timeMatters = !gTestSuiteRunning && !gFixedTime && !gPondering;
  for (int i = 0; i < gRootCount; ++i) {
    RootMove& rm = gRootMoves[i];
    if (i > 0 && !gInTrouble && timeMatters && SearchElapsed() > gSoftLimit / 2 &&
        alpha + 5 >= gPreviousScore) {
      gAbort = true;
      return alpha;
    }
    if (rm.flags & kRootSearched) continue;
    rm.flags |= kRootSearched;
    --gRootMovesLeft;
    MoveCode m = rm.move;
    ReportCurrentMove(depth, i + 1, gRootCount, m);
    MakeMove(p, m);
    gCurrentMove[0] = m;
    int score = 0;
    bool resolved = false;
    if (TablebaseApplies(p)) {
      if (PopCount(p.occupied) == 2) {
        resolved = true;
      } else if (ProbeTablebase(p, &score)) {
        resolved = true;
        score = -AdjustTablebaseScore(score, 1);
        if (score > 0) gPondering = false;
      }
    }
    if (resolved) {
      gPvLength[1] = 0;
      rm.score = score;
    } else {
      resolvedAll = false;
      bool givesCheck = InCheck(p);
      gInCheck[1] = givesCheck;
      gExtensions[1] = 0;
      int newDepth = depth - kPly + RootExtension(m, givesCheck);
      if (depth < kRootSortDepth) {
        gScout[1] = false;
        score = newDepth < kPly ? -Quiesce(1, -kInfinity, kInfinity)
                                : -Search(newDepth, 1, -kInfinity, kInfinity, true);
        if (!gAbort) rm.score = score;
      } else if (searched == 0) {
        gScout[1] = false;
        score = -Search(newDepth, 1, -beta, -alpha, true);
      } else {
        gScout[1] = true;
        ++gInTrouble;
        score = -Search(newDepth, 1, -alpha - 1, -alpha, true);
        if (!gAbort && score > alpha && score < beta) {
          UnmakeMove(p, m);  // the report names the move on the root position
          ReportMoveWithoutScore(depth, m);
          MakeMove(p, m);
          gScout[1] = false;
          score = -Search(newDepth, 1, -beta, -alpha, true);
        }
        --gInTrouble;
      }
    }
    UnmakeMove(p, m);
    if (gAbort) return alpha;
    ++searched;
    if (searched == 1 && score <= alpha) {
      gInTrouble = 1;
      ReportFailLow(depth, score, m);
      gRootComplete = true;
      return score;
    }
    if (score <= alpha) continue;
    CopyVariation(0, m);
    gPonderMove = gPvLength[0] >= 2 ? gPv[0][1] : 0;
    gBestMove = m;
    gRootImproved = true;
    if (gTestSuiteRunning) TestCheck(false);
    if (score >= beta) {
      UpdateKillersAndHistory(m, depth, 0);
      gInTrouble = 1;
      ReportFailHigh(depth, score, m);
      MoveRootToFront(i);
      gRootComplete = true;
      return score;
    }
    ReportNewVariation(depth, score);
    alpha = score;
    bestIndex = i;
  }
  gRootComplete = true;
  if (gRootCount == 0) return gInCheck[0] ? -kInfinity : 0;
  if (bestIndex >= 0) {
    UpdateKillersAndHistory(gRootMoves[bestIndex].move, depth, 0);
    ReportIterationEnd(depth, alpha);
    MoveRootToFront(bestIndex);
  }
  if (depth >= kRootSortDepth && gRootCount == 1 && !gPondering) gRootExhausted = true;
  if (resolvedAll && bestIndex >= 0) gRootExhausted = true;
  if (depth < kRootSortDepth) {
    // Stable sort by the stored score, highest first.
    for (int i = 1; i < gRootCount; ++i) {
      RootMove rm = gRootMoves[i];
      int j = i - 1;
      while (j >= 0 && gRootMoves[j].score < rm.score) {
        gRootMoves[j + 1] = gRootMoves[j];
        --j;
      }
      gRootMoves[j + 1] = rm;
    }
  }
  return alpha;
}

// Stores the variation's moves in the hash table where they differ from the
// stored move, so the next iteration follows it.
void StoreVariation() {
  Position& p = gPosition;
  int n = gPvLength[0];
  int made = 0;
  for (; made < n; ++made) {
    MoveCode m = gPv[0][made];
    Key key = PositionKey(p);
    if (HashMoveFor(key) != m) HashStore(key, m, 0, made, -32766, kBoundLower, false);
    MakeMove(p, m);
  }
  for (int i = made - 1; i >= 0; --i) UnmakeMove(p, gPv[0][i]);
}

void StartSearch() {
  Position& p = gPosition;
  gEngineSide = p.side;
  gDrawScore[p.side] = gGame.contempt;
  gDrawScore[p.side ^ 1] = -gGame.contempt;
  gSearchStart = NowCentis();
  gSearchStartCpu = CpuCentis();
  gPvLength[0] = 0;
  gPonderMove = 0;
  gBestMove = 0;
  gSelDepth = 0;
  gNodes = 0;
  gNextCheck = kCheckInterval;
  gAbort = false;
  gInTrouble = 0;
  gQuiesceDepth = 0;
  gLastIterationComplete = false;
  for (auto& row : gKillers) row[0] = row[1] = 0;
}

}  // namespace

int64_t SearchElapsed() {
  return NowCentis() - gSearchStart;
}

void ClearKillers() {
  for (auto& row : gKillers) row[0] = row[1] = 0;
}

void AgeHistory() {
  for (auto& row : gHistory)
    for (uint32_t& v : row) v >>= 8;
}

void ClearHistory() {
  memset(gHistory, 0, sizeof gHistory);
}

int IterativeDeepening() {
  StartSearch();
  gLazyMargin = 100;
  ReportHeader();
  int score = 0;
  MoveCode easyMove = 0;
  int easyScore = 0;
  MoveCode lastGameMove = gGame.plies > 0 ? gGame.moves[gGame.plies - 1] : 0;
  gRootCount = 0;
  for (int d = kPly; d <= gMaxDepth && !gAbort; d += kPly) {
    gIterationDepth = d;
    gQuiesceLimit = d / kQuiescePerDepth + kQuiesceBase;
    gInTrouble = 0;
    for (int i = 0; i < gRootCount; ++i) gRootMoves[i].flags = 0;
    int alpha = -kInfinity, beta = kInfinity;
    if (d > kPly) {
      alpha = score - kAspiration;
      beta = score + kAspiration;
      if (score < gPreviousScore - 40 && gPreviousScore >= -199) gInTrouble = 1;
    }
    bool done = false;
    for (;;) {
      int s = RootSearch(d + kRootDepthBonus, alpha, beta);
      if (!gRootComplete) {  // stopped by the clock or by input
        if (gRootImproved) {
          score = s;
          gLastIterationComplete = false;
        }
        break;
      }
      if (gRootCount > 0 && s <= alpha) {
        for (int i = 0; i < gRootCount; ++i) gRootMoves[i].flags &= ~kRootSearched;
        gRootMoves[0].flags |= kRootFailedLow;
        alpha = -kInfinity;
        continue;
      }
      if (gRootCount > 0 && s >= beta) {
        score = s;
        gRootMoves[0].flags |= kRootFailedHigh;
        gRootMoves[0].flags &= ~kRootSearched;
        beta = kInfinity;
        continue;
      }
      score = s;
      gLastIterationComplete = true;
      done = true;
      break;
    }
    if (gRootCount == 0) break;
    gBestScore = score;
    if (done && gTestSuiteRunning) TestCheck(true);
    if (gAbort) break;
    if (gRootExhausted || (std::abs(score) + 300 > kInfinity && !gAnalyzeMode)) gAbort = true;
    StoreVariation();
    if (gPondering || gTestSuiteRunning || gAbort) continue;
    int64_t elapsed = SearchElapsed();
    if (d == 2 * kPly && gRootCount > 1 && gRootMoves[1].score < gRootMoves[0].score - 100) {
      easyMove = gRootMoves[0].move;
      easyScore = gRootMoves[0].score;
    }
    if (gFixedTime) continue;
    if (easyMove && gBestMove == easyMove && score >= easyScore - 10 && elapsed > gSoftLimit / 8)
      break;
    if (lastGameMove && MoveCaptured(lastGameMove) && MoveCaptured(gBestMove) &&
        MoveTo(gBestMove) == MoveTo(lastGameMove) && score >= gPreviousScore && !gInTrouble &&
        elapsed > gSoftLimit / 4)
      break;
    if (score >= gPreviousScore - 20 && elapsed >= 2 * gSoftLimit / 3) break;
  }
  if (gRootCount == 0) {
    gBestMove = 0;
    gPvLength[0] = 0;
    score = gInCheck[0] ? -kInfinity : 0;
  } else if (!gBestMove) {
    // Aborted before the first move finished: play the first root move.
    gBestMove = gRootMoves[0].move;
    gPv[0][0] = gBestMove;
    gPvLength[0] = 1;
  }
  gBestScore = score;
  return score;
}

namespace {
// One root move of the multi-line analysis with its own window and line.
struct AnalysisLine {
  MoveCode move;
  int score;
  int depth;
  int alpha, beta;
  int length;
  MoveCode pv[kMaxPly + 2];
};
AnalysisLine gLines[kMaxMoves];

// Moves record i into place among the sorted records 0..i-1.
void InsertSorted(int i) {
  AnalysisLine line = gLines[i];
  int j = i - 1;
  while (j >= 0 && gLines[j].score < line.score) {
    gLines[j + 1] = gLines[j];
    --j;
  }
  gLines[j + 1] = line;
}

// UCI interfaces get every update; the console and xboard only after the
// first second.
bool AnalysisLinesDue() {
  return gProtocol == kUci || SearchElapsed() >= 100;
}

void PrintLines(int shown, bool separator, bool final) {
  if (separator) ReportAnalysisSeparator(false);
  for (int i = 0; i < shown; ++i)
    ReportAnalysisLine(i, gLines[i].depth, gLines[i].score, gLines[i].pv, gLines[i].length);
  if (final) ReportAnalysisSeparator(true);
}
}  // namespace

void MultiPvAnalysis(int lines) {
  Position& p = gPosition;
  StartSearch();
  gSoftLimit = gHardLimit = 10000000;
  gIterationDepth = kPly;
  BuildRootMoves();
  ReportHeader();
  for (int i = 0; i < gRootCount; ++i) {
    gLines[i].move = gRootMoves[i].move;
    gLines[i].score = -kInfinity;
    gLines[i].depth = 0;
    gLines[i].alpha = -kInfinity;
    gLines[i].beta = kInfinity;
    gLines[i].length = 0;
  }
  int shown = lines < gRootCount ? lines : gRootCount;
  for (int d = kPly; d <= gMaxDepth && !gAbort && gRootCount > 0; d += kPly) {
    gIterationDepth = d;
    gQuiesceLimit = d / kQuiescePerDepth + kQuiesceBase;
    gRootMovesLeft = gRootCount;
    for (int i = 0; i < gRootCount && !gAbort; ++i) {
      AnalysisLine& line = gLines[i];
      if (i >= lines && d > kPly) {
        line.alpha = gLines[lines - 1].score - 1;
        line.beta = gLines[lines - 1].score;
      }
      --gRootMovesLeft;
      ReportCurrentMove(d + kRootDepthBonus, i + 1, gRootCount, line.move);
      MakeMove(p, line.move);
      gCurrentMove[0] = line.move;
      bool givesCheck = InCheck(p);
      gInCheck[1] = givesCheck;
      gExtensions[1] = 0;
      gScout[1] = false;
      int newDepth = d + kRootDepthBonus - kPly + RootExtension(line.move, givesCheck);
      int score = 0;
      for (;;) {
        gRootAlpha = line.alpha;
        gRootBeta = line.beta;
        score = newDepth < kPly ? -Quiesce(1, -line.beta, -line.alpha)
                                : -Search(newDepth, 1, -line.beta, -line.alpha, true);
        if (gAbort) break;
        if (score <= line.alpha) {
          if (i >= lines) break;
          line.alpha = -kInfinity;
          continue;
        }
        if (score >= line.beta) {
          line.beta = kInfinity;
          continue;
        }
        break;
      }
      UnmakeMove(p, line.move);
      if (gAbort) break;
      line.score = score;
      line.depth = d + kRootDepthBonus;
      line.alpha = score - kAspiration;
      line.beta = score + kAspiration;
      bool entersBest = d == kPly || i < lines || score > gLines[lines - 1].score;
      if (entersBest) {
        line.pv[0] = line.move;
        memcpy(&line.pv[1], gPv[1], gPvLength[1] * sizeof(MoveCode));
        line.length = CheckVariation(line.pv, gPvLength[1] + 1);
      }
      if (d == kPly) continue;
      InsertSorted(i);
      if (entersBest && AnalysisLinesDue()) PrintLines(shown, i > 0, false);
    }
    if (gAbort) break;
    for (int i = 1; i < gRootCount; ++i) InsertSorted(i);
    if (AnalysisLinesDue()) PrintLines(shown, true, true);
  }
  if (gRootCount > 0) {
    gBestMove = gLines[0].move;
    gBestScore = gLines[0].score;
    gPonderMove = gLines[0].length >= 2 ? gLines[0].pv[1] : 0;
    memcpy(gPv[0], gLines[0].pv, gLines[0].length * sizeof(MoveCode));
    gPvLength[0] = gLines[0].length;
  } else {
    gBestMove = gPonderMove = 0;
    gPvLength[0] = 0;
    gBestScore = InCheck(p) ? -kInfinity : 0;
  }
}

}  // namespace corvane
