/*
 * Finds the best move in the engine's position by iterative deepening over an alpha-beta search,
 * and ranks every root move for multi-line analysis. IterativeDeepening resets the shared
 * SearchState through StartSearch. It then calls RootSearch once per depth inside an aspiration
 * window and widens the window on a fail low or high. RootSearch calls Search for each root move,
 * and Search hands off to Quiesce below one ply. Every level plays and takes back moves on the
 * single engine position, keeps its own ply's data in s.plies, and builds the variation bottom up
 * in s.pv. About every thousand nodes ClockCheck may set s.abort; each level checks it after a
 * move and returns at once, and the iteration loop then keeps the best move found so far.
 */
#include "search.h"

#include <cstdlib>
#include <cstring>

#include "engine.h"
#include "movegen.h"
#include "movepick.h"
#include "report.h"

namespace corvane {

namespace {

// Scores lie within ±kInfinity. A side mated at ply n scores n - kInfinity, so a quicker mate lies
// further from zero.
constexpr int kInfinity = 32767;
// Half-width of the window around the previous iteration's score: after a score of 20, the next
// iteration searches (-15, 55).
constexpr int kAspiration = 35;
// Nodes between clock and input checks: a few milliseconds of search when
// the engine has a processor to itself, and still a fraction of a second on
// a machine so busy that it gets a few percent of one.
constexpr int kCheckInterval = 1000;

// Depths are in twelfths of a ply, so an extension may be part of a ply.
// The root searches a quarter ply deeper than the iteration's depth.
constexpr int kRootDepthBonus = kPly / 4;
// Extension sizes by cause; they add up for one move, but Search caps the sum at one ply.
constexpr int kCheckExtension = kPly;
constexpr int kSingleReplyExtension = 3 * kPly / 4;
constexpr int kMateThreatExtension = 3 * kPly / 4;
constexpr int kPawnSeventhExtension = kPly;
// A recapture of about equal value; a whole ply next to the horizon.
constexpr int kRecaptureExtension = 3 * kPly / 4;
// Largest difference between the exchange values of the two captured pieces for a capture to count
// as a recapture.
constexpr int kRecaptureWindow = 210;
// The root's first iterations (up to this depth, bonus included) search
// every move with an open window and re-sort the moves by their scores.
constexpr int kRootSortDepth = 3 * kPly;

// Tuning choices of the tree's shape:
// - the tablebases are asked only where the subtree repays the file read;
constexpr int kTablebaseDepth = 4 * kPly;
// - the null move is searched NullMoveReduction shallower (settings.h);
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
// A quiet move is skipped when the mover's material balance plus this margin is still below alpha.
constexpr int kFutilityMargin = 400;
// - the quiescence search may go five captures deep, one more for every four
//   plies of the iteration.
constexpr int kQuiesceBase = 5;
constexpr int kQuiescePerDepth = 4 * kPly;

// With reductions on (an engine option), quiet moves after the first few at
// nodes with three plies or more left are searched a ply shallower first (two
// plies late in the list of a deep scout node), and again at full depth
// only when they beat alpha.
constexpr int kReductionDepth = 3 * kPly;
constexpr int kFullDepthMoves = 3;
constexpr int kDeepReductionDepth = 6 * kPly;
constexpr int kDeepReductionMoves = 6;

// Extension bits per ply.
constexpr int kExtMateThreat = 1, kExtCheck = 4, kExtSingleReply = 8, kExtRecapture = 16,
              kExtPawnSeventh = 32;

// A pawn move that lands on the seventh rank from the mover's side: rank index 6 for White and 1
// for Black, with ranks counted from 0.
bool IsSeventhRankPawnMove(MoveCode m) {
  int mover = MoveMover(m);
  if (TypeOf(mover) != kPawn) return false;
  return RankOf(MoveTo(m)) == (ColourOf(mover) == kWhite ? 6 : 1);
}

void StartPicker(SearchState& s, const Position& p, int ply) {
  PlyState& node = s.plies[ply];
  // The picker also gets the move played at the previous ply, which is 0 at the root.
  node.picker.Start(node.moves, node.scores, node.inCheck, node.hashMove,
                    ply > 0 ? s.plies[ply - 1].currentMove : 0, node.killers, s.history[p.side]);
}

// Ages every history counter when one grows too large to add to safely.
void AddHistory(SearchState& s, int side, int index, int depth) {
  uint32_t& h = s.history[side][index];
  // Every cutoff adds the depth squared, so deep cutoffs dominate. Halving all counters once one
  // of them passes 2^30 keeps them inside 32 bits and keeps their ratios about the same.
  h += uint32_t(depth * depth);
  if (h > (1u << 30))
    for (auto& row : s.history)
      for (uint32_t& v : row) v >>= 1;
}

// side: the side that made the move.
void UpdateKillersAndHistory(SearchState& s, int side, MoveCode m, int depth, int ply) {
  PlyState& node = s.plies[ply];
  // Captures, promotions and moves made in check never enter the killer slots or the history.
  if (MoveCaptured(m) || MovePromotion(m) || node.inCheck) return;
  // A move already in the first slot is not copied into the second, so the two killers stay
  // distinct.
  if (node.killers[0] != m) {
    node.killers[1] = node.killers[0];
    node.killers[0] = m;
  }
  AddHistory(s, side, MoveFrom(m) * 64 + MoveTo(m), depth);
}

void CopyVariation(SearchState& s, int ply, MoveCode m) {
  s.pv[ply][0] = m;
  // This relies on the child having set pvLength[ply + 1]; both Search and Quiesce zero it on
  // entry.
  int n = s.pvLength[ply + 1];
  memcpy(&s.pv[ply][1], s.pv[ply + 1], n * sizeof(MoveCode));
  s.pvLength[ply] = n + 1;
}

// Abort when the time is up; reads input. Called every few thousand nodes.
void ClockCheck(Engine& e) {
  SearchState& s = e.search;
  int64_t elapsed = SearchElapsed(s);
  // Normally the soft limit ends the search. While inTrouble is set, the search may run on until
  // the hard limit. A pondering search is never stopped by the clock.
  if (!e.modes.pondering && elapsed >= s.softLimit && !(s.inTrouble && elapsed <= s.hardLimit))
    s.abort = true;
  if (s.nodeLimit && s.nodes >= s.nodeLimit) s.abort = true;
  ReportPeriodic(e);
  // A test suite is a batch run: its searches end by the clock alone.
  if (!e.modes.testSuite) PollInputDuringSearch(e);
}

bool OwnKingAttacked(const Position& p) {
  // After a move the mover is the side not to move.
  return AttackedBy(p, p.kingSquare[p.side ^ 1], p.side);
}

// Tablebase score adjusted by the distance from the root.
int AdjustTablebaseScore(int score, int ply) {
  // Wins lose one point per ply after the first and losses gain one per ply, so shorter wins and
  // longer losses rank higher: 30000 at ply 3 becomes 29998, and -30000 becomes -29997.
  return score > 0 ? score + 1 - ply : (score == 0 ? 0 : score + ply);
}

// Whether the tablebases may be asked about this position.
bool TablebaseApplies(const Tablebases& tb, const Position& p) {
  if (!tb.Ready()) return false;
  int pieces = PopCount(p.occupied);
  if (pieces > tb.pieces) return false;
  // With a bare king the probe is made only when four pieces or fewer remain.
  bool bareKing = PopCount(p.colour[kWhite]) == 1 || PopCount(p.colour[kBlack]) == 1;
  return !bareKing || pieces <= 4;
}

int Quiesce(Engine& e, int ply, int alpha, int beta) {
  SearchState& s = e.search;
  Position& p = e.position;
  s.pvLength[ply] = 0;
  // At the ply limit, or past the capture-depth limit, the node returns beta. The parent sees that
  // as -beta, which is no better than its alpha.
  if (ply >= kMaxPly) return beta;
  if (ply > s.selDepth) s.selDepth = ply;
  ++s.nodes;
  if (s.quiesceDepth > s.quiesceLimit) return beta;

  // The static evaluation is the score of making no capture, so it serves as a lower bound: it may
  // cut off at once or raise alpha.
  int score = Evaluate(p, s.eval, e.hash, alpha, beta);
  if (score > alpha) {
    if (score >= beta) return score;
    alpha = score;
  }

  MoveCode* list = s.plies[ply].moves;
  int* scores = s.plies[ply].scores;
  int n = GenerateCaptures(p, list);
  int balance = p.material[p.side] - p.material[p.side ^ 1];
  // A capture that cannot bring the balance to within 100 of alpha is skipped. For example, with
  // alpha 50 and a balance of -200 the margin is 350, so any capture worth less is dropped.
  int margin = alpha - balance - 100;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    MoveCode m = list[i];
    int captured = MoveCaptured(m);
    // Capturing the king means the previous move left its own king in check. Returning kInfinity
    // makes the parent see -kInfinity, so it never chooses that move.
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
    // The local s here is the capture's ordering score; it hides the search state until the loop
    // body ends.
    int s;
    // A capture of a piece worth more than the mover is ordered by its value. An even trade is
    // kept only when margin ≤ 0, meaning the balance is already within 100 of alpha. Any other
    // capture must win by static exchange, or break even when margin ≤ 0.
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
    // quiesceDepth counts the captures on the current line and is compared with quiesceLimit at
    // entry.
    ++s.quiesceDepth;
    score = -Quiesce(e, ply + 1, -beta, -alpha);
    --s.quiesceDepth;
    UnmakeMove(p, m);
    if (score >= beta) return score;
    if (score > alpha) {
      alpha = score;
      CopyVariation(s, ply, m);
    }
  }
  return alpha;
}

// How much shallower the legal-th move is searched first (0: not reduced).
int LateMoveReduction(const PlyState& node, MoveCode m, int depth, int legal, int extension,
                      bool scoutNode) {
  // For example, at four plies the fifth legal quiet move is reduced by one ply. At six plies or
  // more in a scout node, the seventh and later moves are reduced by two.
  if (depth < kReductionDepth || legal <= kFullDepthMoves || extension != 0 || node.inCheck)
    return 0;
  if (MoveCaptured(m) || MovePromotion(m) || m == node.killers[0] || m == node.killers[1]) return 0;
  if (scoutNode && depth >= kDeepReductionDepth && legal > kDeepReductionMoves) return 2 * kPly;
  return kPly;
}

bool OnPrincipalVariation(const SearchState& s, int ply, int alpha, int beta) {
  // The window flips sign at every ply, so an even ply matches the root window as it is and an odd
  // ply matches its negation.
  if (ply % 2 == 0) return alpha == s.rootAlpha && beta == s.rootBeta;
  return alpha == -s.rootBeta && beta == -s.rootAlpha;
}

int Search(Engine& e, int depth, int ply, int alpha, int beta, bool nullAllowed) {
  SearchState& s = e.search;
  Position& p = e.position;
  PlyState& node = s.plies[ply];
  PlyState& child = s.plies[ply + 1];
  // The next check is pulled in to the node limit so that ClockCheck runs exactly when the limit
  // is reached.
  if (s.nodes >= s.nextCheck) {
    s.nextCheck = s.nodes + kCheckInterval;
    if (s.nodeLimit && s.nextCheck > s.nodeLimit) s.nextCheck = s.nodeLimit;
    ClockCheck(e);
  }
  // The value returned on abort does not matter, because every caller tests s.abort before using a
  // score.
  if (s.abort) return beta;
  s.pvLength[ply] = 0;
  if (ply > kMaxPly - 1) return beta;
  ++s.nodes;
  // A repetition scores the draw value for the side to move, which includes the contempt set in
  // StartSearch.
  if (IsRepetitionInSearch(p)) return s.drawScore[p.side];
  // The best this node can still reach is mating at the next ply, which scores kInfinity - 1 -
  // ply; an alpha at that level cannot be beaten.
  if (alpha >= kInfinity - 1 - ply) return alpha;

  Key key = PositionKey(p);
  int score = alpha;
  // Besides the cutoff result, the probe may fill in score, the hash move and the mate-threat
  // flag.
  int probe = e.hash.Probe(key, depth, ply, &score, beta, &node.hashMove, &node.mateThreat);
  if (probe == kProbeCutoff) return score;

  if (depth > kTablebaseDepth && TablebaseApplies(e.tablebases, p) &&
      e.tablebases.Probe(p, &score)) {
    score = AdjustTablebaseScore(score, ply);
    // Stored at kMaxDepth so that any later search accepts the exact tablebase score.
    e.hash.Store(key, 0, kMaxDepth, ply, score, kBoundExact, false);
    return score;
  }

  // Null move.
  if (nullAllowed && probe != kProbeNoNull && !node.inCheck && !node.mateThreat &&
      p.pieceUnits[kWhite] + p.pieceUnits[kBlack] > 6) {
    MakeNullMove(p);
    node.currentMove = 0;
    // Passing gives no check and extends nothing, so the child's flags are reset.
    child.inCheck = false;
    child.extensions = 0;
    child.scout = false;
    int reduced = depth - NullMoveReduction(depth) - kPly;
    if (reduced < kPly) {
      // When the same side was under a mate threat two plies up, a one-ply search is used instead
      // of quiescence so that a quiet mate is still seen.
      if (ply > 1 && s.plies[ply - 2].mateThreat)
        score = -Search(e, kPly, ply + 1, -beta, -beta + 1, false);
      else
        score = -Quiesce(e, ply + 1, -beta, -beta + 1);
    } else {
      score = -Search(e, reduced, ply + 1, -beta, -beta + 1, false);
    }
    UnmakeNullMove(p);
    if (s.abort) return alpha;
    if (score >= beta) {
      e.hash.Store(key, 0, depth, ply, score, kBoundLower, node.mateThreat);
      return score;
    }
    // Being mated after a pass marks a mate threat, which extends this node's moves. The beta test
    // keeps this from happening when the window itself lies among mated scores.
    if (score < -kMateBound && beta >= -kMateBound + 1) node.mateThreat = true;
  }

  // Internal iterative deepening.
  if (!node.hashMove) {
    // The nested Search runs on this same ply and overwrites s.plies[ply], so the flags are saved
    // and restored; only the hash move it leaves in the table is used.
    bool mateThreat = node.mateThreat;
    bool inCheck = node.inCheck;
    bool scout = node.scout;
    bool searched = false;
    if (depth >= kIidDepth && OnPrincipalVariation(s, ply, alpha, beta)) {
      score = Search(e, depth - kIidReduction, ply, alpha, beta, false);
      // A fail low leaves no move worth trying first, so the search is repeated with alpha fully
      // open.
      if (!s.abort && score <= alpha)
        Search(e, depth - kIidReduction, ply, -kInfinity, beta, false);
      searched = true;
    } else if (depth >= kMateThreatIidDepth && ply > 0 && s.plies[ply - 1].mateThreat && !inCheck) {
      // The window admits only mate scores for this side, so the one-ply search looks for the
      // mating move alone.
      Search(e, kPly, ply, kMateBound, kInfinity - 1 - ply, false);
      searched = true;
    } else if (depth >= kIidDepth && scout) {
      Search(e, depth - kIidReduction, ply, alpha, beta, false);
      searched = true;
    }
    if (searched) {
      if (s.abort) return alpha;
      node.hashMove = e.hash.MoveFor(key);
      node.mateThreat = mateThreat;
      node.inCheck = inCheck;
      node.scout = scout;
    }
  }

  MoveCode best = 0;
  int legal = 0;
  int iterationPlies = s.iterationDepth / kPly;
  StartPicker(s, p, ply);
  // The picker yields pseudo-legal moves; a move that leaves its own king attacked is taken back
  // and not counted.
  for (MoveCode m; (m = node.picker.Next(p));) {
    MakeMove(p, m);
    if (OwnKingAttacked(p)) {
      UnmakeMove(p, m);
      continue;
    }
    ++legal;
    node.currentMove = m;
    bool givesCheck = InCheck(p);
    int bits = 0, extension = 0;
    if (node.picker.singleReply) extension += kSingleReplyExtension, bits |= kExtSingleReply;
    if (givesCheck) extension += kCheckExtension, bits |= kExtCheck;
    if (node.mateThreat) extension += kMateThreatExtension, bits |= kExtMateThreat;
    MoveCode previous = ply > 0 ? s.plies[ply - 1].currentMove : 0;
    if (MoveCaptured(m) && previous && MoveCaptured(previous) && MoveTo(previous) == MoveTo(m) &&
        std::abs(ExchangeValue(MoveCaptured(m)) - ExchangeValue(MoveCaptured(previous))) <=
            kRecaptureWindow &&
        !(node.extensions & kExtRecapture)) {
      extension += depth < kFutilityDepth ? kPly : kRecaptureExtension;
      bits |= kExtRecapture;
    }
    if (IsSeventhRankPawnMove(m)) extension += kPawnSeventhExtension, bits |= kExtPawnSeventh;
    if (extension > 0) {
      // Beyond twice the iteration's plies, extensions for moves that give no check are halved. A
      // check plus a seventh-rank pawn move makes two plies, which the cap cuts to one.
      if (ply >= 2 * iterationPlies && !givesCheck) extension /= 2;
      if (extension > kPly) extension = kPly;
    } else {
      int mover = p.side ^ 1;
      // Here mover is the side that just moved. For example, with the mover 300 behind and alpha
      // at 150, -300 + 400 = 100 < 150, so the move is skipped; it is still counted as a node.
      if (depth < kFutilityDepth && p.pieceUnits[p.side] >= 5 &&
          p.material[mover] - p.material[p.side] + kFutilityMargin < alpha) {
        UnmakeMove(p, m);
        ++s.nodes;
        continue;
      }
      if (MovePromotion(m) && depth >= kFutilityDepth && !AttackedBy(p, MoveTo(m), p.side))
        extension = -kPly;
    }
    child.extensions = bits;
    child.inCheck = givesCheck;
    int newDepth = depth - kPly + extension;
    // The child's score at a depth with a window, from this side's view.
    auto childScore = [&](int d, int a, int b) {
      return d < kPly ? -Quiesce(e, ply + 1, -b, -a) : -Search(e, d, ply + 1, -b, -a, true);
    };
    // The first legal move gets the full window. Later moves get a null window at alpha, possibly
    // at reduced depth first, and are re-searched in full only when they land strictly inside
    // (alpha, beta).
    if (legal == 1) {
      child.scout = false;
      score = childScore(newDepth, alpha, beta);
    } else {
      child.scout = true;
      int reduction =
          s.reductions ? LateMoveReduction(node, m, depth, legal, extension, beta - alpha == 1) : 0;
      // Without a reduction, the score is set to alpha + 1 so that the unreduced null-window
      // search on the next line runs.
      score = reduction ? childScore(newDepth - reduction, alpha, alpha + 1) : alpha + 1;
      if (score > alpha) score = childScore(newDepth, alpha, alpha + 1);
      if (score > alpha && score < beta) {
        child.scout = false;
        score = childScore(newDepth, alpha, beta);
      }
    }
    UnmakeMove(p, m);
    if (s.abort) return alpha;
    // After UnmakeMove, p.side is again the side to move here, whose killers and history the
    // cutoff updates.
    if (score >= beta) {
      e.hash.Store(key, m, depth, ply, score, kBoundLower, node.mateThreat);
      UpdateKillersAndHistory(s, p.side, m, depth, ply);
      return score;
    }
    if (score > alpha) {
      alpha = score;
      best = m;
      CopyVariation(s, ply, m);
    }
  }
  // A checkmate scores ply - kInfinity, so a later mate scores less badly; with no legal move and
  // no check the position is stalemate, scored 0.
  if (legal == 0) return node.inCheck ? ply - kInfinity : 0;
  if (best) {
    e.hash.Store(key, best, depth, ply, alpha, kBoundExact, node.mateThreat);
    UpdateKillersAndHistory(s, p.side, best, depth, ply);
  } else {
    e.hash.Store(key, 0, depth, ply, alpha, kBoundUpper, node.mateThreat);
  }
  return alpha;
}

void MoveRootToFront(SearchState& s, int index) {
  RootMove rm = s.rootMoves[index];
  // The moves before index each shift down one place and keep their order.
  memmove(&s.rootMoves[1], &s.rootMoves[0], index * sizeof(RootMove));
  s.rootMoves[0] = rm;
}

// The legal moves of the root in the picker's order.
void BuildRootMoves(Engine& e) {
  SearchState& s = e.search;
  Position& p = e.position;
  s.plies[0].inCheck = InCheck(p);
  s.plies[0].hashMove = e.hash.MoveFor(PositionKey(p));
  s.plies[0].currentMove = 0;
  s.rootCount = 0;
  StartPicker(s, p, 0);
  for (MoveCode m; (m = s.plies[0].picker.Next(p));) {
    // A move the picker yields twice is kept once; each root move starts with score and flags at
    // 0.
    bool duplicate = false;
    for (int i = 0; i < s.rootCount; ++i) duplicate |= s.rootMoves[i].move == m;
    if (duplicate || !IsLegal(p, m)) continue;
    s.rootMoves[s.rootCount++] = {m, 0, 0};
  }
}

// At the root, only a check or a seventh-rank pawn move is extended, capped at one ply.
int RootExtension(MoveCode m, bool givesCheck) {
  int extension = 0;
  if (givesCheck) extension += kCheckExtension;
  if (IsSeventhRankPawnMove(m)) extension += kPawnSeventhExtension;
  return extension > kPly ? kPly : extension;
}

int RootSearch(Engine& e, int depth, int alpha, int beta) {
  SearchState& s = e.search;
  Position& p = e.position;
  ++s.nodes;
  // The root window is saved so that OnPrincipalVariation can tell which nodes lie on the
  // principal variation.
  s.rootAlpha = alpha;
  s.rootBeta = beta;
  s.plies[0].inCheck = InCheck(p);
  s.plies[0].extensions = 0;
  s.plies[0].mateThreat = false;
  s.rootComplete = false;
  s.rootImproved = false;
  s.rootExhausted = false;
  // Only the first iteration, one ply plus the quarter-ply bonus, builds the list. Later
  // iterations reuse it in the order the previous one left.
  if (depth < 2 * kPly) BuildRootMoves(e);  // the first iteration
  s.rootMovesLeft = 0;
  for (int i = 0; i < s.rootCount; ++i)
    if (!(s.rootMoves[i].flags & kRootSearched)) ++s.rootMovesLeft;

  bool resolvedAll = s.rootCount > 0;
  int bestIndex = -1;
  int searched = 0;
  bool timeMatters = !e.modes.testSuite && !e.settings.fixedTime && !e.modes.pondering;
  for (int i = 0; i < s.rootCount; ++i) {
    RootMove& rm = s.rootMoves[i];
    // Once half the soft limit has passed, with the first move's score holding within 5 of the
    // previous score, the iteration stops before its remaining moves.
    if (i > 0 && !s.inTrouble && timeMatters && SearchElapsed(s) > s.softLimit / 2 &&
        alpha + 5 >= s.previousScore) {
      s.abort = true;
      return alpha;
    }
    if (rm.flags & kRootSearched) continue;
    rm.flags |= kRootSearched;
    --s.rootMovesLeft;
    MoveCode m = rm.move;
    ReportCurrentMove(e, depth, i + 1, s.rootCount, m);
    MakeMove(p, m);
    s.plies[0].currentMove = m;
    int score = 0;
    bool resolved = false;
    if (TablebaseApplies(e.tablebases, p)) {
      // With only the two kings left the position is a draw, scored 0.
      if (PopCount(p.occupied) == 2) {
        resolved = true;
      } else if (e.tablebases.Probe(p, &score)) {
        resolved = true;
        // The probe scores the position for the opponent to move, so it is adjusted as ply 1 and
        // negated.
        score = -AdjustTablebaseScore(score, 1);
        // Clearing pondering lets ClockCheck's limits and the iteration loop's stopping rules
        // apply to this search.
        if (score > 0) e.modes.pondering = false;
      }
    }
    if (resolved) {
      s.pvLength[1] = 0;
      rm.score = score;
    } else {
      resolvedAll = false;
      bool givesCheck = InCheck(p);
      s.plies[1].inCheck = givesCheck;
      s.plies[1].extensions = 0;
      int newDepth = depth - kPly + RootExtension(m, givesCheck);
      // Shallow iterations search every move with an open window, so that the scores they store
      // can sort the list.
      if (depth < kRootSortDepth) {
        s.plies[1].scout = false;
        score = newDepth < kPly ? -Quiesce(e, 1, -kInfinity, kInfinity)
                                : -Search(e, newDepth, 1, -kInfinity, kInfinity, true);
        if (!s.abort) rm.score = score;
      } else if (searched == 0) {
        s.plies[1].scout = false;
        score = -Search(e, newDepth, 1, -beta, -alpha, true);
      } else {
        s.plies[1].scout = true;
        // inTrouble stays raised while a later move is tested, so ClockCheck lets the search run
        // up to the hard limit.
        ++s.inTrouble;
        score = -Search(e, newDepth, 1, -alpha - 1, -alpha, true);
        if (!s.abort && score > alpha && score < beta) {
          UnmakeMove(p, m);  // the report names the move on the root position
          ReportMoveWithoutScore(e, depth, m);
          MakeMove(p, m);
          s.plies[1].scout = false;
          score = -Search(e, newDepth, 1, -beta, -alpha, true);
        }
        --s.inTrouble;
      }
    }
    UnmakeMove(p, m);
    if (s.abort) return alpha;
    ++searched;
    // If the first move fails low, the iteration stops here; IterativeDeepening reopens alpha and
    // searches again.
    if (searched == 1 && score <= alpha) {
      s.inTrouble = 1;
      ReportFailLow(e, depth, score, m);
      s.rootComplete = true;
      return score;
    }
    if (score <= alpha) continue;
    CopyVariation(s, 0, m);
    // The second move of the new variation becomes the move to ponder on.
    s.ponderMove = s.pvLength[0] >= 2 ? s.pv[0][1] : 0;
    s.bestMove = m;
    s.rootImproved = true;
    if (e.modes.testSuite) TestCheck(e, false);
    // On a fail high the move goes to the front of the list and the iteration returns, so the
    // caller can widen beta.
    if (score >= beta) {
      UpdateKillersAndHistory(s, p.side, m, depth, 0);
      s.inTrouble = 1;
      ReportFailHigh(e, depth, score, m);
      MoveRootToFront(s, i);
      s.rootComplete = true;
      return score;
    }
    ReportNewVariation(e, depth, score);
    alpha = score;
    bestIndex = i;
  }
  s.rootComplete = true;
  if (s.rootCount == 0) return s.plies[0].inCheck ? -kInfinity : 0;
  if (bestIndex >= 0) {
    UpdateKillersAndHistory(s, p.side, s.rootMoves[bestIndex].move, depth, 0);
    ReportIterationEnd(e, depth, alpha);
    MoveRootToFront(s, bestIndex);
  }
  // With a single legal move, searching deeper cannot change the choice.
  if (depth >= kRootSortDepth && s.rootCount == 1 && !e.modes.pondering) s.rootExhausted = true;
  // Every move settled by the tablebases leaves nothing to search.
  if (resolvedAll && bestIndex >= 0) s.rootExhausted = true;
  // Any ties keep the order the moves had, so the best move, already in front, stays first.
  if (depth < kRootSortDepth) {
    // Stable sort by the stored score, highest first.
    for (int i = 1; i < s.rootCount; ++i) {
      RootMove rm = s.rootMoves[i];
      int j = i - 1;
      while (j >= 0 && s.rootMoves[j].score < rm.score) {
        s.rootMoves[j + 1] = s.rootMoves[j];
        --j;
      }
      s.rootMoves[j + 1] = rm;
    }
  }
  return alpha;
}

// Stores the variation's moves in the hash table where they differ from the
// stored move, so the next iteration follows it.
void StoreVariation(Engine& e) {
  SearchState& s = e.search;
  Position& p = e.position;
  int n = s.pvLength[0];
  int made = 0;
  for (; made < n; ++made) {
    MoveCode m = s.pv[0][made];
    Key key = PositionKey(p);
    // An entry at depth 0 with the lowest score as its lower bound is there for its move.
    if (e.hash.MoveFor(key) != m) e.hash.Store(key, m, 0, made, -32766, kBoundLower, false);
    MakeMove(p, m);
  }
  for (int i = made - 1; i >= 0; --i) UnmakeMove(p, s.pv[0][i]);
}

void StartSearch(Engine& e) {
  SearchState& s = e.search;
  Position& p = e.position;
  // The side to move gets the contempt as its draw score and the opponent gets its negation.
  s.eval.engineSide = p.side;
  s.drawScore[p.side] = e.game.contempt;
  s.drawScore[p.side ^ 1] = -e.game.contempt;
  s.start = NowCentis();
  s.startCpu = CpuCentis();
  s.pvLength[0] = 0;
  s.ponderMove = 0;
  s.bestMove = 0;
  s.selDepth = 0;
  s.nodes = 0;
  s.nodeLimit = e.settings.maxNodes;
  s.reductions = e.config.Value(kReductions) != 0;
  // The first check comes at kCheckInterval nodes, or at the node limit when that is smaller.
  s.nextCheck = s.nodeLimit && s.nodeLimit < kCheckInterval ? s.nodeLimit : kCheckInterval;
  s.abort = false;
  s.inTrouble = 0;
  s.quiesceDepth = 0;
  s.lastIterationComplete = false;
  ClearKillers(s);
}

}  // namespace

int64_t SearchElapsed(const SearchState& s) {
  return NowCentis() - s.start;
}

void ClearKillers(SearchState& s) {
  for (PlyState& node : s.plies) node.killers[0] = node.killers[1] = 0;
}

void AgeHistory(SearchState& s) {
  // Between searches every counter is divided by 256, which keeps the order of the moves while
  // letting new cutoffs count.
  for (auto& row : s.history)
    for (uint32_t& v : row) v >>= 8;
}

void ClearHistory(SearchState& s) {
  memset(s.history, 0, sizeof s.history);
}

int IterativeDeepening(Engine& e) {
  SearchState& s = e.search;
  StartSearch(e);
  s.eval.lazyMargin = kStartLazyMargin;
  ReportHeader(e);
  int score = 0;
  MoveCode easyMove = 0;
  int easyScore = 0;
  MoveCode lastGameMove = e.game.plies > 0 ? e.game.moves[e.game.plies - 1] : 0;
  s.rootCount = 0;
  for (int d = kPly; d <= e.settings.maxDepth && !s.abort; d += kPly) {
    s.iterationDepth = d;
    // An 8-ply iteration allows 8 / 4 + 5 = 7 captures in a row.
    s.quiesceLimit = d / kQuiescePerDepth + kQuiesceBase;
    s.inTrouble = 0;
    // Clearing the flags makes every root move unsearched again for the new depth.
    for (int i = 0; i < s.rootCount; ++i) s.rootMoves[i].flags = 0;
    int alpha = -kInfinity, beta = kInfinity;
    if (d > kPly) {
      alpha = score - kAspiration;
      beta = score + kAspiration;
      // A fall of more than 40 below previousScore, unless that score was already below -199,
      // gives this iteration the hard time limit.
      if (score < s.previousScore - 40 && s.previousScore >= -199) s.inTrouble = 1;
    }
    bool done = false;
    for (;;) {
      int result = RootSearch(e, d + kRootDepthBonus, alpha, beta);
      // If the search stopped partway, the result is kept only when some move beat alpha.
      if (!s.rootComplete) {  // stopped by the clock or by input
        if (s.rootImproved) {
          score = result;
          s.lastIterationComplete = false;
        }
        break;
      }
      // After a fail low, every move is searched again with alpha open, and the first move is
      // marked as having failed low.
      if (s.rootCount > 0 && result <= alpha) {
        for (int i = 0; i < s.rootCount; ++i) s.rootMoves[i].flags &= ~kRootSearched;
        s.rootMoves[0].flags |= kRootFailedLow;
        alpha = -kInfinity;
        continue;
      }
      // After a fail high, the move now in front is searched again with beta open, along with the
      // moves not yet reached. The moves before it had failed low against the same alpha, so they
      // are skipped.
      if (s.rootCount > 0 && result >= beta) {
        score = result;
        s.rootMoves[0].flags |= kRootFailedHigh;
        s.rootMoves[0].flags &= ~kRootSearched;
        beta = kInfinity;
        continue;
      }
      score = result;
      s.lastIterationComplete = true;
      done = true;
      break;
    }
    if (s.rootCount == 0) break;
    s.bestScore = score;
    if (done && e.modes.testSuite) TestCheck(e, true);
    if (s.abort) break;
    // Stops at a score within 300 of a mate bound, except in analyze mode.
    if (s.rootExhausted || (std::abs(score) + 300 > kInfinity && !e.modes.analyze)) s.abort = true;
    int mate = MateMoves(score);
    if (e.settings.mateMoves && mate > 0 && mate <= e.settings.mateMoves) s.abort = true;
    // Writing the variation into the hash table lets the next iteration try its moves first.
    StoreVariation(e);
    if (e.modes.pondering || e.modes.testSuite || s.abort) continue;
    int64_t elapsed = SearchElapsed(s);
    // Root scores at this depth come from the open-window shallow pass, so a second-best move more
    // than 100 below the best marks an easy move.
    if (d == 2 * kPly && s.rootCount > 1 && s.rootMoves[1].score < s.rootMoves[0].score - 100) {
      easyMove = s.rootMoves[0].move;
      easyScore = s.rootMoves[0].score;
    }
    if (e.settings.fixedTime) continue;
    // The easy move is played after an eighth of the soft limit, as long as it is still best and
    // its score has fallen by at most 10.
    if (easyMove && s.bestMove == easyMove && score >= easyScore - 10 && elapsed > s.softLimit / 8)
      break;
    // A recapture on the square of the game's last capture ends the search after a quarter of the
    // soft limit, when the score holds and no trouble was seen.
    if (lastGameMove && MoveCaptured(lastGameMove) && MoveCaptured(s.bestMove) &&
        MoveTo(s.bestMove) == MoveTo(lastGameMove) && score >= s.previousScore && !s.inTrouble &&
        elapsed > s.softLimit / 4)
      break;
    // With two thirds of the soft limit used and the score holding, another iteration would not
    // have time to finish.
    if (score >= s.previousScore - 20 && elapsed >= 2 * s.softLimit / 3) break;
  }
  if (s.rootCount == 0) {
    s.bestMove = 0;
    s.pvLength[0] = 0;
    score = s.plies[0].inCheck ? -kInfinity : 0;
  } else if (!s.bestMove) {
    // Aborted before the first move finished: play the first root move.
    s.bestMove = s.rootMoves[0].move;
    s.pv[0][0] = s.bestMove;
    s.pvLength[0] = 1;
  }
  s.bestScore = score;
  return score;
}

namespace {
// Moves record i into place among the sorted records 0..i-1.
void InsertSorted(SearchState& s, int i) {
  AnalysisLine line = s.lines[i];
  int j = i - 1;
  while (j >= 0 && s.lines[j].score < line.score) {
    s.lines[j + 1] = s.lines[j];
    --j;
  }
  s.lines[j + 1] = line;
}

// UCI interfaces get every update; the console and xboard only after the
// first second.
bool AnalysisLinesDue(const Engine& e) {
  return e.out.protocol == kUci || SearchElapsed(e.search) >= 100;
}

void PrintLines(Engine& e, int shown, bool separator, bool final) {
  const SearchState& s = e.search;
  if (separator) ReportAnalysisSeparator(e, false);
  for (int i = 0; i < shown; ++i)
    ReportAnalysisLine(e, i, s.lines[i].depth, s.lines[i].score, s.lines[i].pv, s.lines[i].length);
  if (final) ReportAnalysisSeparator(e, true);
}
}  // namespace

void MultiPvAnalysis(Engine& e, int lines) {
  SearchState& s = e.search;
  Position& p = e.position;
  StartSearch(e);
  // The limits are set far out, so only input, a node limit or the depth limit ends the analysis.
  s.softLimit = s.hardLimit = 10000000;
  s.iterationDepth = kPly;
  BuildRootMoves(e);
  ReportHeader(e);
  for (int i = 0; i < s.rootCount; ++i) {
    s.lines[i].move = s.rootMoves[i].move;
    s.lines[i].score = -kInfinity;
    s.lines[i].depth = 0;
    s.lines[i].alpha = -kInfinity;
    s.lines[i].beta = kInfinity;
    s.lines[i].length = 0;
  }
  int shown = lines < s.rootCount ? lines : s.rootCount;
  for (int d = kPly; d <= e.settings.maxDepth && !s.abort && s.rootCount > 0; d += kPly) {
    s.iterationDepth = d;
    s.quiesceLimit = d / kQuiescePerDepth + kQuiesceBase;
    s.rootMovesLeft = s.rootCount;
    for (int i = 0; i < s.rootCount && !s.abort; ++i) {
      AnalysisLine& line = s.lines[i];
      // After the first iteration, a move outside the shown lines gets a null window at the score
      // of the last shown line, which only tells whether it beats that line.
      if (i >= lines && d > kPly) {
        line.alpha = s.lines[lines - 1].score - 1;
        line.beta = s.lines[lines - 1].score;
      }
      --s.rootMovesLeft;
      ReportCurrentMove(e, d + kRootDepthBonus, i + 1, s.rootCount, line.move);
      MakeMove(p, line.move);
      s.plies[0].currentMove = line.move;
      bool givesCheck = InCheck(p);
      s.plies[1].inCheck = givesCheck;
      s.plies[1].extensions = 0;
      s.plies[1].scout = false;
      int newDepth = d + kRootDepthBonus - kPly + RootExtension(line.move, givesCheck);
      int score = 0;
      for (;;) {
        s.rootAlpha = line.alpha;
        s.rootBeta = line.beta;
        score = newDepth < kPly ? -Quiesce(e, 1, -line.beta, -line.alpha)
                                : -Search(e, newDepth, 1, -line.beta, -line.alpha, true);
        if (s.abort) break;
        if (score <= line.alpha) {
          // A move outside the shown lines that fails low is not re-searched; its score stays a
          // bound.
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
      if (s.abort) break;
      line.score = score;
      line.depth = d + kRootDepthBonus;
      // Each line's window for the next iteration is centred on its new score.
      line.alpha = score - kAspiration;
      line.beta = score + kAspiration;
      bool entersBest = d == kPly || i < lines || score > s.lines[lines - 1].score;
      if (entersBest) {
        line.pv[0] = line.move;
        // The move's variation is the child's, copied from ply 1 and then checked and extended
        // from the hash.
        memcpy(&line.pv[1], s.pv[1], s.pvLength[1] * sizeof(MoveCode));
        line.length = CheckVariation(e, line.pv, s.pvLength[1] + 1);
      }
      // The first iteration leaves the records unsorted, since they have no comparable scores
      // until the pass ends.
      if (d == kPly) continue;
      // This keeps records 0..i sorted, so s.lines[lines - 1] is the last shown line among the
      // moves searched so far.
      InsertSorted(s, i);
      if (entersBest && AnalysisLinesDue(e)) PrintLines(e, shown, i > 0, false);
    }
    if (s.abort) break;
    // A full pass of insertions sorts all the records, which the first iteration needs because it
    // inserted none.
    for (int i = 1; i < s.rootCount; ++i) InsertSorted(s, i);
    if (AnalysisLinesDue(e)) PrintLines(e, shown, true, true);
  }
  if (s.rootCount > 0) {
    s.bestMove = s.lines[0].move;
    s.bestScore = s.lines[0].score;
    // The best line supplies the move, the score, the move to ponder on and the variation, just as
    // IterativeDeepening's result would.
    s.ponderMove = s.lines[0].length >= 2 ? s.lines[0].pv[1] : 0;
    memcpy(s.pv[0], s.lines[0].pv, s.lines[0].length * sizeof(MoveCode));
    s.pvLength[0] = s.lines[0].length;
  } else {
    s.bestMove = s.ponderMove = 0;
    s.pvLength[0] = 0;
    s.bestScore = InCheck(p) ? -kInfinity : 0;
  }
}

}  // namespace corvane
