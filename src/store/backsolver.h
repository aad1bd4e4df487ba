#pragma once
// Backsolving: carrying the judgement of the lines below a position up to
// the moves chosen from it. Works on the ebook's graph of positions (one
// record per normalised position, so transpositions and colour-reversed twins
// share a node) and changes only three values of each record: the backsolved
// rate, the numeric assessment and the subtree size.
//
// Rules, each part only when asked for:
// - Rates: a leaf (a position without legal candidates) takes its static
//   rate; any other position the rate its side to move prefers among its
//   candidates' rates (BetterInformantRate). A candidate without a record
//   counts as an unrated leaf. With IgnoreUnratedLeaves such candidates are
//   left out; a position with none left is rated as a leaf.
// - Assessments: the best numeric assessment for the side to move among the
//   candidates that have one; a leaf, or a position none of whose candidates
//   has one, keeps its own.
// - Sizes: the number of distinct positions in the subtree, the position
//   itself included (a leaf is 1), saturating at 65,535.
// - Named positions: with BacksolveNamedPositions off, a named position below
//   the starting one keeps its own values and is a leaf to the positions
//   above it, counting for its stored size.
// - Cycles: a candidate that returns to a position already on the line
//   counts as kLoop (and has no assessment). Each position of a cycle is
//   solved as if the line began there, which makes the values independent of
//   the order of the walk. A group of positions so entangled that listing its
//   lines would take too long is solved with every move inside the group
//   counting as kLoop.
#include <cstdint>
#include <vector>

#include "core/board.h"
#include "core/codes.h"
#include "core/interfaces.h"
#include "core/position_information.h"

namespace tav {

class TBook45;

struct TBacksolveOptions {
  bool Rates = true;                 // WantsInformantRatesBackSolved
  bool Assessments = true;           // WantsNumericAssessmentsBackSolved
  bool Sizes = true;                 // WantsAccumulationsBackSolved
  bool NamedPositions = true;        // BacksolveNamedPositions
  bool IgnoreUnratedLeaves = false;  // BacksolveIgnoreUnassessedLeafNodes
  bool FavorUnclearOverEquality = false;
  // Positions entered while following the lines inside one group of
  // positions that lines return to, before the group is solved the coarse
  // way instead.
  std::int64_t CycleLineBudget = 1'000'000;
};

struct TBacksolveSummary {
  std::int64_t PositionsVisited = 0;  // positions reached from the starting one
  std::int64_t PositionsChanged = 0;  // records written (and committed)
  std::int64_t CyclesFound = 0;       // groups of positions that a line can return to
  bool Stopped = false;               // stopped before the end: nothing was written
};

// The best values among a position's candidates, each given in the
// position's own frame. Shared by the full pass and the step taken on the
// way back.
class TBestCandidateValues {
 public:
  TBestCandidateValues(bool whiteOnMove, const TBacksolveOptions& options)
      : fWhiteOnMove(whiteOnMove), fOptions(&options) {}
  // A candidate leading to a position with these values; leaf: that
  // position has no candidates of its own (or no record).
  void Add(InformantRateType rate, int assessment, bool leaf);
  // A candidate that returns to a position on the line.
  void AddLoop() { Add(kLoop, kNoNumericAssessment, false); }
  // The chosen rate, or ifNone when no candidate counted.
  InformantRateType Rate(InformantRateType ifNone) const { return fAnyRate ? fRate : ifNone; }
  int Assessment(int ifNone) const {
    return fAssessment == kNoNumericAssessment ? ifNone : fAssessment;
  }

 private:
  bool fWhiteOnMove;
  const TBacksolveOptions* fOptions;
  bool fAnyRate = false;
  InformantRateType fRate = kNoRate;
  int fAssessment = kNoNumericAssessment;
};

// Backsolves every position reachable from `start` (as shown; twins and
// transpositions are the same record) in one transaction. Reads each record
// once and writes only those whose values changed. Progress reports
// positions read, then positions solved, then records written; a stop
// request ends the run without changing anything. A start position the ebook
// does not hold gives an empty summary.
// Refuses (EAssertionFailed) a read-only ebook and a store in batch mode;
// statement errors and damaged records throw, and nothing is changed.
TBacksolveSummary Backsolve(TBook45& book, const ChessBoardType& start,
                            const TBacksolveOptions& options, Progress& progress);

// The step taken for each position passed on the way back along a line:
// recomputes info's backsolved rate, numeric assessment and subtree size
// from the values its candidates' positions hold now. `line` is the line up
// to and including info's position; a candidate returning to one of its
// positions counts as kLoop. The size is one more than the sum of the
// candidates' sizes (a transposition inside the subtree counts once per way
// into it until the next full pass). Returns whether a value changed; info is
// not written. A named position keeps its values unless options say
// otherwise.
bool BacksolveStep(TBook45& book, TPositionInformation& info,
                   const std::vector<ChessBoardType>& line, const TBacksolveOptions& options);

}  // namespace tav
