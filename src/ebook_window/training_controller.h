#pragma once
// Training: the window plays one side (or both, or neither) from the
// ebook's candidates and checks the user's answers against them. In the
// coverage modes each position keeps how many times in a row it was handled
// correctly, and the computer steers towards the lines not learned yet; in
// "Review Due" it steers towards the positions whose review day has come.
// TTrainingController drives a TEbookController; the window is a view over
// both.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>

#include "core/interfaces.h"
#include "ebook_window/ebook_controller.h"
#include "store/review_schedule.h"

namespace tav {

enum TTrainingMode : std::uint8_t {
  kTrainingRandom = 0,
  kTrainingRandomCoverage = 1,
  kTrainingSequentialCoverage = 2,
  kTrainingReviewDue = 3,
};
inline constexpr int kNumberOfTrainingModes = 4;

enum TComputerPlays : std::uint8_t {
  kComputerPlaysWhite = 0,
  kComputerPlaysBlack = 1,
  kComputerPlaysBothSides = 2,
  kComputerDoesNotPlay = 3,
};

enum TTrainingRewindTo : std::uint8_t {
  kTrainingRewindToStartingPosition = 0,
  kTrainingRewindToWhereTrainingBegan = 1,
  kTrainingRewindToLastBranch = 2,
};

enum TTrainingLoopChoice : std::uint8_t {
  kTrainingLoopChoiceNextVariation = 0,
  kTrainingLoopChoiceStopTraining = 1,
  kTrainingLoopChoiceContinueTraining = 2,
};

// The settings of one mode.
struct TTrainingModeSettings {
  std::uint8_t ComputerPlays = kComputerPlaysBlack;
  bool ComputerMustPlayTopCandidate = false;
  bool HumanMustPlayTopCandidate = false;
  bool ShowNotInTheBookMessage = true;
  bool ShowNoMoreCandidatesMessage = true;
  bool ShowTrainingCompleteMessage = true;
  bool HideInformation = true;
  std::uint8_t RewindTo = kTrainingRewindToStartingPosition;
  std::int32_t HowManyInARowToComplete = 1;  // N
  std::int32_t FirstTimeCredit = 1;
  friend bool operator==(const TTrainingModeSettings&, const TTrainingModeSettings&) = default;
};

struct TTrainingSettings {
  std::uint8_t Mode = kTrainingRandom;
  std::array<TTrainingModeSettings, kNumberOfTrainingModes> Modes{};
  bool LimitedByMoves = false;
  std::int32_t LimitedNumberOfMoves = 9;  // 3..200
  bool ShowLimitedReachedMessage = true;

  TTrainingModeSettings& Current() { return Modes.at(Mode); }
  const TTrainingModeSettings& Current() const { return Modes.at(Mode); }
  friend bool operator==(const TTrainingSettings&, const TTrainingSettings&) = default;
};

bool IsCoverageMode(std::uint8_t mode);
// Modes that record (coverage counts or review days), so refuse a read-only ebook.
bool ModeRecords(std::uint8_t mode);

// The figures of the "Training Results" dialog.
struct TTrainingResults {
  int PlayedCorrectly = 0;
  int Errors = 0;
  int Percentage = 0;
  int MovesPerMinute = 0;
  int PeakSpeed = 0;
  std::int64_t Score = 0;
};

// What the review mode tells the pre-training dialog.
struct TReviewDueSummary {
  int DueToday = 0;
  std::optional<std::int64_t> NextDue;  // day number
};

// The answers of the dialogs at the end of a line.
struct TEndOfLineAnswer {
  bool Continue = true;  // "Continue Training" / "OK"; false: "Stop Here" / "Cancel"
  bool DontShowAgain = false;
};

class TTrainingDialogs {
 public:
  virtual ~TTrainingDialogs() = default;
  // The pre-training dialog; the settings as confirmed with "Start", or
  // nullopt for "Cancel". summary fills the review mode's figures.
  virtual std::optional<TTrainingSettings> PreTraining(
      const TTrainingSettings& settings,
      const std::function<TReviewDueSummary(const TTrainingSettings&)>& summary) = 0;
  // "Training": "There are no more candidate moves in this line."
  virtual TEndOfLineAnswer NoMoreCandidates() = 0;
  // "Training Complete" with this text ("Training reached the depth limit.",
  // "Training is complete in lines beyond this position.").
  virtual TEndOfLineAnswer TrainingComplete(const std::string& text) = 0;
  // "Training Repetition": "You are repeating this position."
  virtual TTrainingLoopChoice Repetition() = 0;
  // "Training Reset": OK/Cancel; true for OK.
  virtual bool ConfirmReset() = 0;
  virtual void Results(const TTrainingResults& results) = 0;
};

// What training tells the window. Every call has a default that does
// nothing.
class TTrainingView {
 public:
  virtual ~TTrainingView() = default;
  // Training started (controls shown, the candidate list hidden, and with
  // hideInformation the comment editor too) or stopped (all back).
  virtual void TrainingStarted(bool /*withGauge*/, bool /*hideInformation*/) {}
  virtual void TrainingStopped() {}
  virtual void SetTrainingTimer(bool /*enabled*/) {}
  virtual void GaugeChanged(int /*percent*/) {}
  // "" blanks the speed label.
  virtual void SpeedChanged(const std::string& /*text*/) {}
  // The settings changed (a dialog's "Don't show this message again", the
  // side after a jump to the next name): the window keeps them.
  virtual void SaveTrainingSettings(const TTrainingSettings& /*settings*/) {}
  // Whether the user is dragging a piece on the board.
  virtual bool UserIsDragging() { return false; }
};

// A Mersenne twister as training's random source; seeded for tests.
class TTrainingRandom : public Random {
 public:
  TTrainingRandom() : fEngine(std::random_device{}()) {}
  explicit TTrainingRandom(std::uint32_t seed) : fEngine(seed) {}
  int Below(int n) override { return std::uniform_int_distribution<int>(0, n - 1)(fEngine); }

 private:
  std::mt19937 fEngine;
};

class TTrainingController : private TTrainingMoveCheck {
 public:
  TTrainingController(TEbookController& ebook, TTrainingView& view, TTrainingDialogs& dialogs,
                      Prompts& prompts, Clock& clock, Random& random, Calendar& calendar,
                      const TTrainingSettings& settings);
  ~TTrainingController() override;
  TTrainingController(const TTrainingController&) = delete;
  TTrainingController& operator=(const TTrainingController&) = delete;

  void SetSettings(const TTrainingSettings& settings) { fSettings = settings; }
  const TTrainingSettings& Settings() const { return fSettings; }

  // ---- commands ----
  // "Training...": the pre-training dialog, then training afresh.
  void AskToTrain();
  // "Train Now": training afresh with the current settings.
  void TrainNow();
  void StopTraining();
  // "Complete Training": the current board counts as learned; one ply back.
  void CompleteTraining();
  // "Reset Training...".
  void AskToResetTraining();
  // The training timer (the computer's move).
  void TimerTick();

  // ---- state ----
  bool Training() const { return fTraining; }
  TTrainingResults Results() const;
  int Gauge() const { return fGauge; }
  int Speed() const;
  int PeakSpeed() const { return fTrainingSpeedPeak; }
  int EarliestCorrectlyPlayedPosition() const { return fTrainingEarliestCorrectlyPlayedPosition; }
  bool ComputersTurn() const;
  bool HumansTurn() const;
  // The review mode's figures for the pre-training dialog.
  TReviewDueSummary ReviewDueSummary(const TTrainingSettings& settings);

  // After the computer's move repeated a board of the line: the walk back
  // to the board's earlier place (or to the line's start when it is not on
  // the line any more), crediting single-candidate positions on the way.
  void WalkBackToRepeatedBoard(const ChessBoardType& repeated);

 private:
  // TTrainingMoveCheck
  bool CheckDraggedMove(int storedIndex) override;
  void AfterDraggedMove() override;
  bool CheckEnteredMove(int storedIndex) override;

  void StartTraining(bool fresh);
  void Begin();
  bool Coverage() const { return IsCoverageMode(fSettings.Mode); }
  bool Review() const { return fSettings.Mode == kTrainingReviewDue; }
  int N() const;
  bool Writable() const;
  bool DepthLimitReached() const;
  // Whether the current board is complete (coverage: count >= N; review:
  // no due position reached from it).
  bool Complete();
  // Stored candidate places of the available candidates, in the order the
  // list shows them.
  std::vector<int> Available();
  int TopCandidate() const;
  int CountOf(int storedIndex) const;
  void Credit(const ChessBoardType& board);
  void SetCount(const ChessBoardType& board, int count);
  void RemoveAll(const ChessBoardType& board);
  void RecordReview(const ChessBoardType& board, bool correct);
  void CreditByCoverage();
  void MarkError();
  void NoteTime();
  void RecordDuration();
  void ShowGauge();
  void EndOfLine();
  // Rewinds by the mode's setting, crediting in one transaction; false when
  // the store failed (training has stopped and the user was told).
  bool Rewind();
  bool LineRepeats() const;
  void StoreFailed(const std::exception& e);
  void PlayStored(int storedIndex);
  void RefreshReviewTargets();
  void SettingsChanged();

  TEbookController& fEbook;
  TTrainingView& fView;
  TTrainingDialogs& fDialogs;
  Prompts& fPrompts;
  Clock& fClock;
  Random& fRandom;
  Calendar& fCalendar;
  TTrainingSettings fSettings;

  bool fTraining = false;
  ChessBoardType fTrainingStartPosition{};
  int fTrainingEarliestCorrectlyPlayedPosition = 9999;
  int fTrainingSessionNumberPlayedCorrectly = 0;
  int fTrainingSessionNumberPlayedIncorrectly = 0;
  std::int64_t fTrainingSessionTotalTicksSpentOnMove = 0;
  std::int64_t fTrainingSessionTickCountAtStartOfTrainingMove = 0;
  std::array<std::int64_t, 5> fTrainingSessionTickCountsForLastFiveMoves{};
  int fTrainingSpeedPeak = 0;
  bool fMadeAnIncorrectTrainingMoveInThisPosition = false;
  bool fTrainingMakeAMoveHasBeenCalled = false;
  int fGauge = 0;
  // Review: the position the user answered and normalised keys of the
  // positions that lead to a due one.
  ChessBoardType fAnsweredBoard{};
  std::unordered_set<std::string> fLeadingToDue;
};

}  // namespace tav
