/*
 * Runs training sessions over a TEbookController: the computer plays its side from the ebook's
 * candidates on each timer tick, and the user's moves are checked through the TTrainingMoveCheck
 * overrides. Coverage modes keep per-board success counts in the ebook's TBook45 store, and the
 * review mode records answers in a TReviewSchedule and steers towards due positions. A session
 * starts with StartTraining, which registers this object with the ebook. Each line ends in
 * EndOfLine, which asks the dialogs, rewinds while crediting inside one transaction and restarts
 * without clearing the session figures. Store exceptions are routed to StoreFailed, which tells
 * the user and stops training.
 */
#include "ebook_window/training_controller.h"

#include <algorithm>
#include <cmath>

#include "core/board_key.h"
#include "core/errors.h"
#include "ebook_window/flag_scope.h"
#include "store/book45.h"
#include "store/sqlite.h"

namespace tav {

namespace {

constexpr const char* kUnit = "EbookForm";
// Sentinel above any ply count: while fTrainingEarliestCorrectlyPlayedPosition holds it, Rewind's
// test `plies >= earliest` is false, so no coverage credit is given.
constexpr int kNoEarliestPly = 9999;
constexpr const char* kTrainingReadOnlyMessage =
    "This book was opened \"read only\" so training cannot be recorded.";

}  // namespace

bool IsCoverageMode(std::uint8_t mode) {
  return mode == kTrainingRandomCoverage || mode == kTrainingSequentialCoverage;
}

bool ModeRecords(std::uint8_t mode) {
  return IsCoverageMode(mode) || mode == kTrainingReviewDue;
}

TTrainingController::TTrainingController(TEbookController& ebook, TTrainingView& view,
                                         TTrainingDialogs& dialogs, Prompts& prompts, Clock& clock,
                                         Random& random, Calendar& calendar,
                                         const TTrainingSettings& settings)
    : fEbook(ebook),
      fView(view),
      fDialogs(dialogs),
      fPrompts(prompts),
      fClock(clock),
      fRandom(random),
      fCalendar(calendar),
      fSettings(settings) {}

// Clears the registration made by StartTraining, so the ebook keeps no pointer to this object once
// it is gone.
TTrainingController::~TTrainingController() {
  if (fTraining) fEbook.SetTraining(nullptr);
}

// ---- rules ------------------------------------------------------------------------

int TTrainingController::N() const {
  // A setting of 0 or below counts as 1, so ShowGauge never divides by zero.
  return IsCoverageMode(fSettings.Mode) ? std::max(1, fSettings.Current().HowManyInARowToComplete)
                                        : 1;
}

bool TTrainingController::Writable() const {
  return !fEbook.BookOpenedReadOnly();
}

bool TTrainingController::ComputersTurn() const {
  // For every ComputerPlays value this is the exact negation of HumansTurn; kComputerDoesNotPlay
  // and unknown values leave every move to the user.
  const bool white = fEbook.CurrentBoard().WhiteOnMove;
  switch (fSettings.Current().ComputerPlays) {
    case kComputerPlaysWhite:
      return white;
    case kComputerPlaysBlack:
      return !white;
    case kComputerPlaysBothSides:
      return true;
    default:
      return false;
  }
}

bool TTrainingController::HumansTurn() const {
  const bool white = fEbook.CurrentBoard().WhiteOnMove;
  switch (fSettings.Current().ComputerPlays) {
    case kComputerPlaysWhite:
      return !white;
    case kComputerPlaysBlack:
      return white;
    case kComputerPlaysBothSides:
      return false;
    default:
      return true;
  }
}

bool TTrainingController::DepthLimitReached() const {
  // Plies are turned into full moves by rounding up: with a limit of 9, 17 plies give (17+1)/2 = 9
  // and the limit is reached, while 16 plies give 8 and it is not.
  return fSettings.LimitedByMoves &&
         (fEbook.NumberOfPliesPlayed() + 1) / 2 >= fSettings.LimitedNumberOfMoves;
}

bool TTrainingController::Complete() {
  // The review test reads fLeadingToDue, so RefreshReviewTargets must have run for the current
  // walk. The random mode is never complete.
  if (Coverage())
    return fEbook.Store().GetNumberOfTrainingSuccessesForBoard(fEbook.CurrentBoard()) >= N();
  if (Review()) return !fLeadingToDue.contains(BoardKey(fEbook.CurrentBoard()));
  return false;
}

int TTrainingController::CountOf(int storedIndex) const {
  // storedIndex is a place in CandidateArray, not a row of the shown list.
  return fEbook.PositionInformation().CandidateArray[storedIndex].TrainingHowManyInARowCorrect;
}

int TTrainingController::TopCandidate() const {
  // The top candidate is the first row the user sees.
  const auto& rows = fEbook.Rows();
  // Returns -1 on an empty list; callers test storedIndex < 0 first, so -1 never matches a real
  // candidate.
  return rows.empty() ? -1 : rows.front().Index;
}

std::vector<int> TTrainingController::Available() {
  std::vector<int> available;
  const bool computers = ComputersTurn();
  // Keeps the list's row order, so available.front() is the first shown row still open. In review
  // only the computer's choices are filtered; on the user's turn every row stays.
  for (const TCandidateRowData& row : fEbook.Rows()) {
    if (Coverage() && CountOf(row.Index) >= N()) continue;
    if (Review() && computers) {
      const ChessMoveType move = fEbook.PositionInformation().CandidateArray[row.Index].Move;
      if (!fLeadingToDue.contains(BoardKey(BoardAfterMove(fEbook.CurrentBoard(), move)))) continue;
    }
    available.push_back(row.Index);
  }
  return available;
}

// ---- records ----------------------------------------------------------------------

void TTrainingController::SetCount(const ChessBoardType& board, int count) {
  // In review mode and on a read-only book nothing is written, because review answers go to the
  // schedule instead of the counts.
  if (Writable() && !Review()) fEbook.Store().SetThisBoardsTrainingSuccessTo(board, count);
}

void TTrainingController::RemoveAll(const ChessBoardType& board) {
  if (Writable() && !Review()) fEbook.Store().RemoveAllTrainingSuccessFromBoard(board);
}

void TTrainingController::Credit(const ChessBoardType& board) {
  if (!Writable() || Review()) return;
  TBook45& store = fEbook.Store();
  // A board already stored gains one. A new board starts at FirstTimeCredit in coverage: with
  // FirstTimeCredit 3 and N 3 it is complete at once.
  if (store.TrainingBoardExists(board))
    store.AddOneTrainingSuccessToBoard(board);
  else
    store.SetThisBoardsTrainingSuccessTo(board,
                                         Coverage() ? fSettings.Current().FirstTimeCredit : 1);
}

void TTrainingController::RecordReview(const ChessBoardType& board, bool correct) {
  if (!Writable()) return;
  TReviewSchedule schedule(fEbook.Store(), fPrompts);
  // Other modes keep the schedule up to date once the user reviews.
  if (Review() || schedule.TableExists()) schedule.RecordAnswer(board, correct, fCalendar.Today());
}

void TTrainingController::CreditByCoverage() {
  TAV_ASSERT(fSettings.Mode < kNumberOfTrainingModes, "TrainingMode is hosed.", kUnit);
  const TPositionInformation& p = fEbook.PositionInformation();
  if (p.NumberOfCandidates == 0) return;
  // Reads stored places 0..NumberOfCandidates-1, not shown rows. The empty case returned above, so
  // CountOf(0) is valid.
  int most = CountOf(0), least = CountOf(0);
  for (int i = 1; i < p.NumberOfCandidates; ++i) {
    most = std::max(most, CountOf(i));
    least = std::min(least, CountOf(i));
  }
  const ChessBoardType board = fEbook.CurrentBoard();
  TBook45& store = fEbook.Store();
  const bool exists = store.TrainingBoardExists(board);
  int count = 0;
  // Example: candidate counts 2, 0 and 3 give 0 on the computer's turn. On the user's turn, a
  // stored count of 1 becomes min(1+1, 3) = 2, and a new board takes 3.
  if (ComputersTurn())
    count = least;  // learned only when every line from it is learned
  else
    count = exists ? std::min(store.GetNumberOfTrainingSuccessesForBoard(board) + 1, most) : most;
  if (DepthLimitReached()) count = N();
  // A zero is written only over an existing record, so no new zero rows are created.
  if (count > 0 || exists) SetCount(board, count);
}

void TTrainingController::MarkError() {
  const ChessBoardType board = fEbook.CurrentBoard();
  // Coverage wipes the board's record before writing 0, so the run "in a row" starts again.
  if (Coverage()) RemoveAll(board);
  SetCount(board, 0);
  fTrainingEarliestCorrectlyPlayedPosition = kNoEarliestPly;
  // Only the first wrong answer in a position counts as a failed review; later tries here add
  // nothing.
  if (!fMadeAnIncorrectTrainingMoveInThisPosition) RecordReview(board, false);
  fMadeAnIncorrectTrainingMoveInThisPosition = true;
  if (Coverage()) {
    fGauge = 0;
    fView.GaugeChanged(0);
  }
}

// ---- speed ------------------------------------------------------------------------

void TTrainingController::NoteTime() {
  fTrainingSessionTickCountAtStartOfTrainingMove = fClock.TicksMs();
}

void TTrainingController::RecordDuration() {
  // Clamped to at least 1 ms because 0 marks an empty slot in the five-move ring.
  const std::int64_t duration =
      std::max<std::int64_t>(1, fClock.TicksMs() - fTrainingSessionTickCountAtStartOfTrainingMove);
  fTrainingSessionTotalTicksSpentOnMove += duration;
  auto& slots = fTrainingSessionTickCountsForLastFiveMoves;
  auto empty = std::find(slots.begin(), slots.end(), 0);
  if (empty != slots.end()) {
    *empty = duration;
  } else {
    // When all five slots are full the oldest duration is dropped and the newest goes last.
    std::rotate(slots.begin(), slots.begin() + 1, slots.end());
    slots.back() = duration;
  }
  const int speed = Speed();
  fTrainingSpeedPeak = std::max(fTrainingSpeedPeak, speed);
  fView.SpeedChanged("Speed: " + std::to_string(speed));
}

int TTrainingController::Speed() const {
  std::int64_t sum = 0;
  int k = 0;
  for (std::int64_t d : fTrainingSessionTickCountsForLastFiveMoves)
    if (d != 0) {
      sum += d;
      ++k;
    }
  // Moves per minute over the filled slots: durations of 3000, 2000 and 1000 ms give 3 × 60000 /
  // 6000 = 30.
  return k == 0 ? 0 : int(std::lround(k * 60000.0 / double(sum)));
}

TTrainingResults TTrainingController::Results() const {
  TTrainingResults r;
  r.PlayedCorrectly = fTrainingSessionNumberPlayedCorrectly;
  r.Errors = fTrainingSessionNumberPlayedIncorrectly;
  // Example: 9 correct and 1 error give lround(900 / 10) = 90.
  r.Percentage = r.PlayedCorrectly == 0
                     ? 0
                     : int(std::lround(r.PlayedCorrectly * 100.0 / (r.PlayedCorrectly + r.Errors)));
  r.MovesPerMinute = Speed();
  r.PeakSpeed = fTrainingSpeedPeak;
  // Each error costs ten correct moves and the score can go negative: 30 moves per minute with 9
  // correct and 1 error gives 30 × (9 − 10) = −30.
  r.Score = std::int64_t(r.MovesPerMinute) * (r.PlayedCorrectly - 10 * std::int64_t(r.Errors));
  return r;
}

void TTrainingController::ShowGauge() {
  if (!Coverage()) return;
  const int count = fEbook.Store().GetNumberOfTrainingSuccessesForBoard(fEbook.CurrentBoard());
  // Capped at 100 and truncated: N 3 with a count of 2 gives 200 / 3 = 66.
  fGauge = std::min(count, N()) * 100 / N();
  fView.GaugeChanged(fGauge);
}

// ---- starting and stopping ----------------------------------------------------------

void TTrainingController::SettingsChanged() {
  fView.SaveTrainingSettings(fSettings);
}

TReviewDueSummary TTrainingController::ReviewDueSummary(const TTrainingSettings& settings) {
  // Reads the review mode of the settings the dialog is editing, not fSettings. The user answers
  // the side the computer does not play; both-sides and no-computer map to kBoth.
  const std::uint8_t plays = settings.Modes[kTrainingReviewDue].ComputerPlays;
  const TReviewSide side = plays == kComputerPlaysWhite   ? TReviewSide::kBlack
                           : plays == kComputerPlaysBlack ? TReviewSide::kWhite
                                                          : TReviewSide::kBoth;
  const TDueWalk walk =
      WalkDuePositions(fEbook.Store(), fPrompts, fEbook.CurrentBoard(), side, fCalendar.Today());
  return {int(walk.Due.size()), walk.NextDue};
}

void TTrainingController::RefreshReviewTargets() {
  const std::uint8_t plays = fSettings.Current().ComputerPlays;
  // With both sides played by the computer the user answers nothing.
  if (plays == kComputerPlaysBothSides) {
    fLeadingToDue.clear();
    return;
  }
  const TReviewSide side = plays == kComputerPlaysWhite   ? TReviewSide::kBlack
                           : plays == kComputerPlaysBlack ? TReviewSide::kWhite
                                                          : TReviewSide::kBoth;
  const TDueWalk walk =
      WalkDuePositions(fEbook.Store(), fPrompts, fEbook.CurrentBoard(), side, fCalendar.Today());
  fLeadingToDue = {walk.LeadingToDue.begin(), walk.LeadingToDue.end()};
}

void TTrainingController::AskToTrain() {
  const std::optional<TTrainingSettings> chosen = fDialogs.PreTraining(
      fSettings, [this](const TTrainingSettings& s) { return ReviewDueSummary(s); });
  if (!chosen) return;
  fSettings = *chosen;
  SettingsChanged();
  TrainNow();
}

void TTrainingController::TrainNow() {
  // Recording modes refuse a read-only book; the random mode may still run, because Credit and
  // SetCount write nothing there.
  if (ModeRecords(fSettings.Mode) && fEbook.BookOpenedReadOnly()) {
    fPrompts.Message(kTrainingReadOnlyMessage);
    return;
  }
  if (fTraining) StopTraining();
  // Kept for kTrainingRewindToWhereTrainingBegan, and taken before StartTraining so it is the
  // board the session began on.
  fTrainingStartPosition = fEbook.CurrentBoard();
  try {
    StartTraining(true);
  } catch (const std::exception& e) {
    StoreFailed(e);
  }
}

void TTrainingController::StartTraining(bool fresh) {
  // The candidates' counts as they are now.
  fEbook.GetPositionInformation();
  if (fEbook.Rows().empty()) {
    fPrompts.Message("There are no candidates in this position.");
    return;
  }
  // Must run before Complete, which in review reads fLeadingToDue.
  if (Review()) RefreshReviewTargets();
  if ((Coverage() || Review()) && Complete()) {
    // fresh is false only when resuming after a rewind, so a completed session ends with the
    // results dialog instead of a message.
    if (!fresh)
      fDialogs.Results(Results());
    else if (Review())
      fPrompts.Message("There are no positions due for review in lines beyond this position.");
    else
      fPrompts.Message(
          "Training is complete in lines beyond this position.  To continue training beyond "
          "this position, reset training or increase the number in a row to complete.");
    StopTraining();
    return;
  }
  fView.TrainingStarted(Coverage(), fSettings.Current().HideInformation);
  if (fresh) {
    fView.SpeedChanged("");
    // Crediting during rewinds then covers only plies from here on, until MarkError or a correct
    // answer earlier in the line moves this mark.
    fTrainingEarliestCorrectlyPlayedPosition = fEbook.NumberOfPliesPlayed();
    fTrainingSessionNumberPlayedCorrectly = 0;
    fTrainingSessionNumberPlayedIncorrectly = 0;
    fTrainingSessionTotalTicksSpentOnMove = 0;
    fTrainingSessionTickCountsForLastFiveMoves = {};
    fTrainingSpeedPeak = 0;
  }
  fMadeAnIncorrectTrainingMoveInThisPosition = false;
  fTraining = true;
  fEbook.SetTraining(this);
  fEbook.RefreshDisplays();
  ShowGauge();
  fView.SetTrainingTimer(true);
  // When the computer moves first, TimerTick notes the time after its move.
  if (HumansTurn()) NoteTime();
}

void TTrainingController::StopTraining() {
  fTraining = false;
  fEbook.SetTraining(nullptr);
  fView.SetTrainingTimer(false);
  fView.TrainingStopped();
  // Reloads the candidates now that training is off, then redraws.
  fEbook.GetPositionInformation();
  fEbook.RefreshDisplays();
}

void TTrainingController::StoreFailed(const std::exception& e) {
  if (!sql::AlreadyShown(e)) {
    // Assertion failures carry their own text; any other exception shows what().
    const auto* assertion = dynamic_cast<const EAssertionFailed*>(&e);
    fPrompts.Message(assertion ? assertion->Message() : std::string(e.what()));
  }
  // StopTraining reads the store again and may itself throw; that second error is shown but not
  // passed on.
  try {
    StopTraining();
  } catch (const std::exception& again) {
    if (!sql::AlreadyShown(again)) fPrompts.Message(again.what());
  }
}

// ---- the computer's move --------------------------------------------------------------

void TTrainingController::PlayStored(int storedIndex) {
  const auto& rows = fEbook.Rows();
  // storedIndex comes from Available, which is built from these rows, so a row matches.
  for (int r = 0; r < int(rows.size()); ++r)
    if (rows[r].Index == storedIndex) fEbook.SetHighlightedRow(r);
  fEbook.PlayHighlightedCandidate();
  fEbook.RefreshDisplays();
}

void TTrainingController::TimerTick() {
  // Skips the tick while the user is moving or dragging, and while a tick is already running.
  if (!fTraining || fTrainingMakeAMoveHasBeenCalled || fEbook.UserIsMakingAMove() ||
      fView.UserIsDragging())
    return;
  // The guard holds fTrainingMakeAMoveHasBeenCalled for the rest of this call, and the test above
  // returns early while it is set.
  TFlagScope guard(fTrainingMakeAMoveHasBeenCalled);
  try {
    const std::vector<int> available = Available();
    // The end of a line is checked before the turn, so it is found on either side's turn.
    if (available.empty() || ((Coverage() || Review()) && Complete())) {
      EndOfLine();
      return;
    }
    if (!ComputersTurn()) return;
    // The default choice is the first open row: the top candidate in random mode when it must be
    // played, sequential coverage, and the first line to a due position in review.
    int pick = available.front();
    switch (fSettings.Mode) {
      case kTrainingRandom:
        if (!fSettings.Current().ComputerMustPlayTopCandidate)
          pick = available[fRandom.Below(int(available.size()))];
        break;
      case kTrainingRandomCoverage:
        pick = available[fRandom.Below(int(available.size()))];
        break;
      case kTrainingSequentialCoverage:
        if (DepthLimitReached()) {
          // No move is played; the board is marked complete so the next tick ends the line.
          SetCount(fEbook.CurrentBoard(), N());  // the next tick finds the board complete
          return;
        }
        break;
      default:
        break;  // review: the first line that leads to a due position
    }
    PlayStored(pick);
    // A leaf reached by the computer is credited at once, since nobody answers there.
    if (fEbook.PositionInformation().NumberOfCandidates == 0) Credit(fEbook.CurrentBoard());
    ShowGauge();
    if (HumansTurn()) NoteTime();
    if (LineRepeats()) {
      // Copied before StopTraining reloads the ebook state, so the board to walk back to is kept.
      const ChessBoardType repeated = fEbook.CurrentBoard();
      StopTraining();
      {
        TBook45Transaction transaction(fEbook.Store());
        WalkBackToRepeatedBoard(repeated);
        transaction.Commit();
      }
      if (Rewind()) StartTraining(false);
    }
  } catch (const std::exception& e) {
    StoreFailed(e);
  }
}

bool TTrainingController::LineRepeats() const {
  return fEbook.PositionRepeatsInLine(fEbook.CurrentBoard());
}

void TTrainingController::WalkBackToRepeatedBoard(const ChessBoardType& repeated) {
  // The first step is unconditional, because the current board is itself the repeated one and
  // would end the loop at once.
  if (fEbook.NumberOfPliesPlayed() > 0) fEbook.BackOnePly();
  // Ply 0 ends the walk, so it ends also when the board left the line.
  while (fEbook.NumberOfPliesPlayed() > 0 && !(fEbook.CurrentBoard() == repeated)) {
    // Positions with 0 or 1 candidates offer no choice, so passing them counts as a success.
    if (fEbook.PositionInformation().NumberOfCandidates < 2) Credit(fEbook.CurrentBoard());
    fEbook.BackOnePly();
  }
}

// ---- the user's move ------------------------------------------------------------------

bool TTrainingController::CheckDraggedMove(int storedIndex) {
  try {
    // A negative index means the move is not in the book.
    if (storedIndex < 0) {
      ++fTrainingSessionNumberPlayedIncorrectly;
      if (fSettings.Current().ShowNotInTheBookMessage) fPrompts.Message("Not in the book.");
      MarkError();
      return false;
    }
    // Lowers the crediting mark to the earliest ply answered right first time since the last
    // error.
    if (!fMadeAnIncorrectTrainingMoveInThisPosition &&
        fEbook.NumberOfPliesPlayed() < fTrainingEarliestCorrectlyPlayedPosition)
      fTrainingEarliestCorrectlyPlayedPosition = fEbook.NumberOfPliesPlayed();
    if (fSettings.Current().HumanMustPlayTopCandidate && storedIndex != TopCandidate()) {
      ++fTrainingSessionNumberPlayedIncorrectly;
      fPrompts.Message("Not the top candidate.");
      MarkError();
      return false;
    }
  } catch (const std::exception& e) {
    StoreFailed(e);
    return false;
  }
  // Kept for AfterDraggedMove, which runs once the board has moved on but must record the review
  // against the position that was answered.
  fAnsweredBoard = fEbook.CurrentBoard();
  return true;
}

void TTrainingController::AfterDraggedMove() {
  try {
    // The first branch is a first-try correct answer; the second is a correct move made after a
    // wrong one, where coverage wipes the record of the board reached.
    if (!fMadeAnIncorrectTrainingMoveInThisPosition) {
      if (fEbook.PositionInformation().NumberOfCandidates == 0) Credit(fEbook.CurrentBoard());
      ++fTrainingSessionNumberPlayedCorrectly;
      RecordDuration();
      RecordReview(fAnsweredBoard, true);
      if (HumansTurn()) NoteTime();
    } else if (Coverage()) {
      RemoveAll(fEbook.CurrentBoard());
    }
    // Cleared so that the next position starts without an error.
    fMadeAnIncorrectTrainingMoveInThisPosition = false;
    ShowGauge();
    if (!LineRepeats()) return;
    switch (fDialogs.Repetition()) {
      case kTrainingLoopChoiceStopTraining:
        StopTraining();
        break;
      case kTrainingLoopChoiceNextVariation: {
        StopTraining();
        {
          TBook45Transaction transaction(fEbook.Store());
          // The repeated board counts as learned before one ply back and a rewind to the next
          // variation.
          Credit(fEbook.CurrentBoard());
          transaction.Commit();
        }
        fEbook.BackOnePly();
        if (Rewind()) StartTraining(false);
        break;
      }
      default:
        break;
    }
  } catch (const std::exception& e) {
    StoreFailed(e);
  }
}

bool TTrainingController::CheckEnteredMove(int storedIndex) {
  try {
    // Entered moves are not counted in the session figures and do not go through MarkError.
    if (storedIndex >= 0) {
      if (fSettings.Current().HumanMustPlayTopCandidate && storedIndex != TopCandidate()) {
        fPrompts.Message("That move is not the top candidate.");
        return false;
      }
      return true;
    }
    // Reached only for a move not in the book: the count is zeroed without the other effects of
    // MarkError.
    SetCount(fEbook.CurrentBoard(), 0);
    if (fSettings.Current().ShowNotInTheBookMessage)
      fPrompts.Message("That move is not in the book.");
  } catch (const std::exception& e) {
    StoreFailed(e);
  }
  return false;
}

// ---- the end of a line ------------------------------------------------------------------

void TTrainingController::EndOfLine() {
  // Training is stopped first, so every Cancel below leaves it stopped with no rewind.
  StopTraining();
  TTrainingModeSettings& mode = fSettings.Current();
  const bool noCandidates = fEbook.PositionInformation().NumberOfCandidates == 0;
  if (mode.ShowNoMoreCandidatesMessage && noCandidates) {
    const TEndOfLineAnswer answer = fDialogs.NoMoreCandidates();
    if (answer.DontShowAgain) {
      mode.ShowNoMoreCandidatesMessage = false;
      SettingsChanged();
    }
    if (!answer.Continue) return;
  }
  bool limitShown = false;
  if (fSettings.LimitedByMoves && fSettings.ShowLimitedReachedMessage && DepthLimitReached()) {
    const TEndOfLineAnswer answer = fDialogs.TrainingComplete("Training reached the depth limit.");
    if (answer.DontShowAgain) {
      fSettings.ShowLimitedReachedMessage = false;
      SettingsChanged();
    }
    if (!answer.Continue) return;
    limitShown = true;
  }
  // Skipped after the depth-limit dialog, and at a leaf, where NoMoreCandidates already spoke.
  if (!limitShown && !noCandidates && Coverage() && mode.ShowTrainingCompleteMessage) {
    const TEndOfLineAnswer answer =
        fDialogs.TrainingComplete("Training is complete in lines beyond this position.");
    if (answer.DontShowAgain) {
      mode.ShowTrainingCompleteMessage = false;
      SettingsChanged();
    }
    if (!answer.Continue) return;
  }
  if (!Rewind()) return;
  if (!fEbook.BoardName().empty() && Coverage() && Complete() &&
      fPrompts.Question("Load the next named position?") == Answer::kYes) {
    fEbook.JumpToNextBoardName();
    // The user plays the side to move there.
    mode.ComputerPlays =
        fEbook.CurrentBoard().WhiteOnMove ? kComputerPlaysBlack : kComputerPlaysWhite;
    SettingsChanged();
  }
  StartTraining(false);
}

bool TTrainingController::Rewind() {
  try {
    // The crediting of one rewind is kept whole or not at all.
    TBook45Transaction transaction(fEbook.Store());
    const auto credit = [&] {
      // Credits only plies at or after the mark: with 6 plies played and the mark at 2, the
      // positions at plies 6 down to 2 are credited.
      if (Coverage() && fEbook.NumberOfPliesPlayed() >= fTrainingEarliestCorrectlyPlayedPosition)
        CreditByCoverage();
    };
    const auto step = [&] {
      fEbook.BackOnePly();
      credit();
    };
    // The position the line ended on is credited before the first step back.
    credit();
    switch (fSettings.Current().RewindTo) {
      case kTrainingRewindToWhereTrainingBegan:
        // Stops at ply 0 if the start board is no longer on the line.
        while (fEbook.NumberOfPliesPlayed() > 0 &&
               !(fEbook.CurrentBoard() == fTrainingStartPosition))
          step();
        break;
      case kTrainingRewindToLastBranch:
        // Stops at the first earlier position with a choice of candidates that is not yet
        // complete.
        while (fEbook.NumberOfPliesPlayed() > 0 &&
               !(fEbook.PositionInformation().NumberOfCandidates > 1 && !Complete()))
          step();
        break;
      default:
        while (fEbook.NumberOfPliesPlayed() > 0) step();
        break;
    }
    transaction.Commit();
  } catch (const std::exception& e) {
    StoreFailed(e);
    return false;
  }
  // Runs only after a successful commit; the new position starts without an error.
  fMadeAnIncorrectTrainingMoveInThisPosition = false;
  fEbook.GetPositionInformation();
  fEbook.RefreshDisplays();
  return true;
}

// ---- commands ---------------------------------------------------------------------------

void TTrainingController::CompleteTraining() {
  try {
    // The board is set to N before one ply back, so the gauge then shows the previous position.
    if (Coverage()) SetCount(fEbook.CurrentBoard(), N());
    fEbook.BackOnePly();
    ShowGauge();
  } catch (const std::exception& e) {
    StoreFailed(e);
  }
}

void TTrainingController::AskToResetTraining() {
  if (fEbook.BookOpenedReadOnly()) {
    fPrompts.Message(kTrainingReadOnlyMessage);
    return;
  }
  if (!fDialogs.ConfirmReset()) return;
  try {
    // The counts and the review schedule are reset together or not at all.
    TBook45Transaction transaction(fEbook.Store());
    fEbook.Store().ResetTraining();
    TReviewSchedule(fEbook.Store(), fPrompts).Reset();
    transaction.Commit();
    fEbook.GetPositionInformation();
    fEbook.RefreshDisplays();
  } catch (const std::exception& e) {
    // Errors are reported here without calling StopTraining, and the success message is skipped.
    if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
    return;
  }
  fPrompts.Message("Training has been reset for this ebook.");
}

}  // namespace tav
