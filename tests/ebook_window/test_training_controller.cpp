// Training without the window: the controller drives a real ebook move by
// move, with a fake clock, a fixed calendar and a seeded random source.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/board_key.h"
#include "ebook_test_support.h"
#include "ebook_window/training_controller.h"
#include "store/review_schedule.h"

namespace tav::test {
namespace {

// Fake view that only records what the controller tells it. The counters show how often training
// started and stopped, and the fields hold the last value sent. A gauge of -1 and a speed of
// "unset" tell "never called" apart from a real value such as 0 or "".
class TrainingViewLog : public TTrainingView {
 public:
  void TrainingStarted(bool gauge, bool hide) override {
    withGauge = gauge;
    hidden = hide;
    ++starts;
  }
  void TrainingStopped() override { ++stops; }
  void SetTrainingTimer(bool on) override { timer = on; }
  void GaugeChanged(int percent) override { gauge = percent; }
  void SpeedChanged(const std::string& text) override { speed = text; }
  void SaveTrainingSettings(const TTrainingSettings& s) override { saved = s; }
  // Returns the dragging flag, which defaults to false, so the controller never sees a drag in
  // progress unless a test sets it; no test here does.
  bool UserIsDragging() override { return dragging; }
  bool withGauge = false, hidden = false, timer = false, dragging = false;
  int starts = 0, stops = 0, gauge = -1;
  std::string speed = "unset";
  std::optional<TTrainingSettings> saved;
};

// Defaults to one success in a row with a first time credit of 1. The three-in-a-row test passes 3
// as the third argument and expects a leaf to need three passes.
TTrainingSettings Settings(std::uint8_t mode, std::uint8_t computerPlays, int n = 1,
                           int firstTimeCredit = 1) {
  return TrainingSettingsFor(mode, computerPlays, n, firstTimeCredit);
}

// Builds a real ebook holding the given lines and owns every fake the controller needs: clock,
// calendar, seeded random source, view log and scripted dialogs.
struct TrainingRig {
  using Lines = std::vector<std::vector<std::string>>;
  // Each line is played from the start and then the controller goes back to the start. Without
  // that step the next line would be played on from the end of the previous one.
  explicit TrainingRig(const Lines& lines, TEbookWindowSettings ws = {}) : ebook(std::move(ws)) {
    EXPECT_TRUE(ebook.Open());
    for (const auto& line : lines) {
      Play(*ebook.c, line);
      ebook.c->BackToStart();
    }
  }
  // Replacing the unique_ptr destroys any earlier controller, so a reference returned by an
  // earlier Start must not be used after Start is called again. The tests that restart either drop
  // the old reference or go through `training`.
  TTrainingController& Start(const TTrainingSettings& s) {
    training = std::make_unique<TTrainingController>(*ebook.c, view, dialogs, ebook.prompts, clock,
                                                     random, calendar, s);
    training->TrainNow();
    return *training;
  }
  // A move made on the board, in coordinates ("e2e4").
  void Drag(const std::string& m) {
    // A square index is rank times ten plus file, both counted from zero: "e2" gives ('2'-'1')*10
    // + ('e'-'a') = 14, and "e4" gives 34.
    const auto square = [&](int i) { return SquareType((m[i + 1] - '1') * 10 + (m[i] - 'a')); };
    // Goes through the same path as a drag on the board, so the training controller treats it as
    // the user's move and can refuse it.
    ebook.c->HandleDraggedMove({square(0), square(2), 0, kNoDiacritic});
  }
  // Reads the stored success count for the board reached from the start by `moves`; an empty list
  // means the start itself.
  int Count(const std::vector<std::string>& moves) {
    return ebook.c->Store().GetNumberOfTrainingSuccessesForBoard(After(moves));
  }
  // Separate from Count, because a row stored with 0 successes and no row at all both count as 0.
  bool HasRecord(const std::vector<std::string>& moves) {
    return ebook.c->Store().TrainingBoardExists(After(moves));
  }
  TEbookController& C() { return *ebook.c; }

  ControllerRig ebook;
  FakeClock clock;
  FixedCalendar calendar;
  // The fixed seed keeps every random pick the same from run to run.
  TTrainingRandom random{12345};
  TrainingViewLog view;
  ScriptedTrainingDialogs dialogs;
  std::unique_ptr<TTrainingController> training;
};

// With an empty ebook the start has no candidates, so TrainNow shows the message and the view is
// never told that training started.
TEST(TrainingController, NoCandidatesDoesNotStart) {
  TrainingRig rig(TrainingRig::Lines{});
  rig.ebook.prompts.Expect("message", "There are no candidates in this position.");
  TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerPlaysBlack));
  EXPECT_FALSE(t.Training());
  EXPECT_FALSE(rig.C().Training());
  EXPECT_EQ(rig.view.starts, 0);
}

// Follows a single line through the sequential coverage cycle: the computer only moves on its own
// turn, the leaf is credited first, and the rewind then credits each position back to the start.
// With one success needed, the line is complete, so the results dialog shows 1 correct and 100 %.
TEST(TrainingController, OneLineLearnedThenCompleteFreshAndAfterRewind) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  TTrainingController& t = rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysBlack));
  ASSERT_TRUE(t.Training());
  EXPECT_TRUE(rig.view.withGauge);
  EXPECT_TRUE(rig.view.hidden);
  // Starting training sets the speed text to empty, replacing the "unset" sentinel.
  EXPECT_EQ(rig.view.speed, "");
  t.TimerTick();  // the user's turn: nothing happens
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  rig.Drag("e2e4");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  t.TimerTick();  // the computer answers e5, a leaf, which gets the first time credit
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.Count({"e4", "e5"}), 1);
  t.TimerTick();  // end of line: rewind with crediting, then complete: results
  EXPECT_FALSE(t.Training());
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.Count({"e4"}), 1);
  EXPECT_EQ(rig.Count({}), 1);
  ASSERT_EQ(rig.dialogs.results.size(), 1u);
  EXPECT_EQ(rig.dialogs.results[0].PlayedCorrectly, 1);
  EXPECT_EQ(rig.dialogs.results[0].Percentage, 100);
  // Starting afresh on the complete position gives the long message.
  rig.ebook.prompts.Expect("message",
                           "Training is complete in lines beyond this position.  To continue "
                           "training beyond this position, reset training or increase the number "
                           "in a row to complete.");
  t.TrainNow();
  EXPECT_FALSE(t.Training());
}

// Each block builds its own rig, so the two ebooks and their training records never mix.
TEST(TrainingController, BothSidesPlaysAloneDoNotPlayWaitsForTheUser) {
  {
    TrainingRig rig(TrainingRig::Lines{{"e4", "e5", "Nf3"}});
    TTrainingController& t =
        rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysBothSides));
    // With the computer playing both sides, each tick plays one ply of the three-ply line. The
    // fourth tick finds the end of the line and completes.
    for (int i = 0; i < 3; ++i) t.TimerTick();
    EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 3);
    t.TimerTick();
    EXPECT_FALSE(t.Training());
    EXPECT_EQ(rig.dialogs.results.size(), 1u);
  }
  {
    TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
    // With the computer playing neither side, ticks do nothing, and both of the user's moves count
    // as correct.
    TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerDoesNotPlay));
    t.TimerTick();
    EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
    rig.Drag("e2e4");
    t.TimerTick();
    EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
    rig.Drag("e7e5");
    EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
    EXPECT_EQ(t.Results().PlayedCorrectly, 2);
  }
}

// A wrong drag is refused without moving the board and writes a zero record for the position. The
// line then still runs to its end, but the rewind credits nothing, so training is not complete and
// goes on.
TEST(TrainingController, WrongAnswerKeepsTheBoardAndTheLineIsNotCreditedOnTheRewind) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  TTrainingController& t = rig.Start(Settings(kTrainingRandomCoverage, kComputerPlaysBlack));
  rig.ebook.prompts.Expect("message", "Not in the book.");
  rig.Drag("d2d4");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.view.gauge, 0);
  EXPECT_EQ(t.EarliestCorrectlyPlayedPosition(), 9999);
  EXPECT_TRUE(rig.HasRecord({}));  // set to 0
  rig.Drag("e2e4");                // a second try in the same position
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  EXPECT_FALSE(rig.C().HasThisBoard(After({"d4"})));  // training adds nothing
  t.TimerTick();
  t.TimerTick();  // end of line
  EXPECT_TRUE(t.Training());
  EXPECT_EQ(rig.Count({}), 0);
  EXPECT_FALSE(rig.HasRecord({"e4"}));
  EXPECT_EQ(t.Results().PlayedCorrectly, 0);
  EXPECT_EQ(t.Results().Errors, 1);
  EXPECT_EQ(t.Results().Percentage, 0);
}

// The computer plays White. On each pass the user's e5 adds one to the leaf and the rewind adds
// one to the start. Only the third pass reaches three in a row, so training ends then and the
// results dialog shows once.
TEST(TrainingController, ThreeInARowWithFirstTimeCreditOneCompletesALeafAfterThreePasses) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  TTrainingController& t =
      rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysWhite, 3, 1));
  for (int pass = 1; pass <= 3; ++pass) {
    t.TimerTick();  // e4
    rig.Drag("e7e5");
    EXPECT_EQ(rig.Count({"e4", "e5"}), pass);
    t.TimerTick();  // end of line
    EXPECT_EQ(rig.Count({}), pass);
    EXPECT_EQ(t.Training(), pass < 3);
  }
  EXPECT_EQ(rig.dialogs.results.size(), 1u);
}

// The first half checks that the computer plays the first row shown, not the first move stored.
// The second half checks the human top-candidate rule through both drags and typed moves.
TEST(TrainingController, TheTopCandidateIsTheFirstRowShown) {
  // Sorted by assessment, d4 (stored second) is the first row.
  TEbookWindowSettings ws;
  ws.SortCandidatesBy = kSortCandidatesByNumericAssessment;
  TrainingRig rig(TrainingRig::Lines{{"e4"}, {"d4"}}, ws);
  Play(rig.C(), {"d4"});
  // Queued answer that the next AskToEditAssessment consumes, giving d4 an assessment of 50 so it
  // sorts above e4.
  rig.ebook.dialogs.assessments.push_back(50);
  rig.C().AskToEditAssessment();
  rig.C().BackToStart();
  ASSERT_EQ(RowTexts(rig.C()), (std::vector<std::string>{"d4", "e4"}));
  TTrainingController& t = rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysWhite));
  t.TimerTick();
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4"}));
  t.StopTraining();
  rig.C().BackToStart();
  TTrainingSettings s = Settings(kTrainingRandom, kComputerPlaysBlack);
  // With this flag set, any book move other than the top row is refused. The typed-move path uses
  // its own wording for the same refusal.
  s.Current().HumanMustPlayTopCandidate = true;
  rig.Start(s);
  rig.ebook.prompts.Expect("message", "Not the top candidate.");
  rig.Drag("e2e4");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  rig.ebook.prompts.Expect("message", "That move is not the top candidate.");
  rig.C().PlayEnteredMove("e4");
  rig.ebook.prompts.Expect("message", "That move is not in the book.");
  rig.C().PlayEnteredMove("c4");
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  rig.C().PlayEnteredMove("d4");  // typed moves count nothing
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  EXPECT_EQ(rig.training->Results().PlayedCorrectly, 0);
}

// After 1.e4 e5 2.Bc4 the line ends. Rewinding to the last branch stops after 1...e5, two plies
// in, where 2.Nf3 is still open, so training goes on from there.
TEST(TrainingController, LastBranchRewindStopsAtAnOpenBranch) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5", "Nf3"}, {"e4", "e5", "Bc4"}});
  TTrainingSettings s = Settings(kTrainingRandom, kComputerPlaysBlack);
  s.Current().RewindTo = kTrainingRewindToLastBranch;
  TTrainingController& t = rig.Start(s);
  rig.Drag("e2e4");
  t.TimerTick();
  rig.Drag("f1c4");
  t.TimerTick();  // end of line
  EXPECT_TRUE(t.Training());
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
}

// Two in a row are needed, and the limit is three moves. After 3.Bb5, five plies in, the board
// counts as complete, so it receives the full two credits and a6 is never played.
TEST(TrainingController, DepthLimitStopsTheComputerInSequential) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}});
  TTrainingSettings s = Settings(kTrainingSequentialCoverage, kComputerPlaysBlack, 2);
  s.LimitedByMoves = true;
  s.LimitedNumberOfMoves = 3;
  s.ShowLimitedReachedMessage = true;
  // The scripted answer to the depth-limit dialog: Cancel, then "don't show again". Cancel stops
  // training where it stands, and the second flag is written back through SaveTrainingSettings.
  rig.dialogs.answers.push_back({false, true});  // Cancel, don't show again
  TTrainingController& t = rig.Start(s);
  rig.Drag("e2e4");
  t.TimerTick();
  rig.Drag("g1f3");
  t.TimerTick();
  rig.Drag("f1b5");
  t.TimerTick();  // at move 3 the board counts as complete instead of a6
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 5);
  EXPECT_EQ(rig.Count({"e4", "e5", "Nf3", "Nc6", "Bb5"}), 2);
  t.TimerTick();  // end of line: the depth message, cancelled
  EXPECT_EQ(rig.dialogs.seen, std::vector<std::string>{"Training reached the depth limit."});
  EXPECT_FALSE(t.Training());
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 5);
  ASSERT_TRUE(rig.view.saved);
  EXPECT_FALSE(rig.view.saved->ShowLimitedReachedMessage);
}

// Speed is moves per minute over the last five durations, rounded. Second move: 2 × 60000 / 3001 ≈
// 40. Sixth move: 5 moves over 1+1000+2000+2000+1000 = 6001 ms ≈ 50, which is the peak. Seventh
// move: 5 over 7000 ms ≈ 43.
TEST(TrainingController, SpeedWindowPeakAndResultFigures) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4"}});
  TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerDoesNotPlay));
  const std::vector<std::string> moves = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"};
  // 0 ms counts as 1 ms; the sixth and seventh durations push the first two out.
  const std::vector<int> waits = {3000, 0, 1000, 2000, 2000, 1000, 1000};
  const std::vector<int> speeds = {20, 40, 45, 40, 37, 50, 43};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    // The fake clock is advanced before each drag, so each wait becomes the duration of that move.
    rig.clock.now += waits[i];
    rig.Drag(moves[i]);
    EXPECT_EQ(t.Speed(), speeds[i]) << i;
  }
  EXPECT_EQ(rig.view.speed, "Speed: 43");
  rig.ebook.prompts.Expect("message", "Not in the book.");
  rig.Drag("h7h6");
  const TTrainingResults r = t.Results();
  EXPECT_EQ(r.PlayedCorrectly, 7);
  EXPECT_EQ(r.Errors, 1);
  // 7 correct out of 8 tries is 87.5 %, which is rounded up.
  EXPECT_EQ(r.Percentage, 88);  // 700 / 8 = 87.5
  EXPECT_EQ(r.MovesPerMinute, 43);
  EXPECT_EQ(r.PeakSpeed, 50);
  EXPECT_EQ(r.Score, 43 * (7 - 10));
}

// The names sort the start ("A…") before the d4 position ("B…"). Once the start is complete, the
// next name is offered, and answering yes loads the d4 position.
TEST(TrainingController, ACompleteNamedPositionOffersTheNextName) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}, {"d4", "d5"}});
  rig.C().Store().UpdateBoardName(After({}), "A Start");
  rig.C().Store().UpdateBoardName(After({"d4"}), "B Queen's Pawn");
  TTrainingController& t = rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysBlack));
  rig.Drag("e2e4");
  t.TimerTick();
  rig.ebook.prompts.Expect("question", "Load the next named position?", Answer::kYes);
  t.TimerTick();  // end of line: the start is complete and named
  EXPECT_EQ(rig.C().CurrentBoard(), After({"d4"}));
  EXPECT_TRUE(t.Training());
  // The user plays the side to move there.
  EXPECT_EQ(t.Settings().Current().ComputerPlays, kComputerPlaysWhite);
  ASSERT_TRUE(rig.view.saved);
  EXPECT_EQ(rig.view.saved->Current().ComputerPlays, kComputerPlaysWhite);
  EXPECT_TRUE(t.HumansTurn());
}

// ---- mends ----

TEST(TrainingController, ReadOnlyEbookRecordsNothing) {
  // In a read-only ebook, the coverage and review modes and the reset are refused with the same
  // message. Random mode still runs, but nothing it does may add a training row.
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  rig.C().SetReadOnly(true);
  const char* refused = "This book was opened \"read only\" so training cannot be recorded.";
  for (std::uint8_t mode :
       {kTrainingRandomCoverage, kTrainingSequentialCoverage, kTrainingReviewDue}) {
    rig.ebook.prompts.Expect("message", refused);
    EXPECT_FALSE(rig.Start(Settings(mode, kComputerPlaysBlack)).Training());
  }
  rig.ebook.prompts.Expect("message", refused);
  rig.training->AskToResetTraining();
  // Random mode runs and writes neither the error mark nor the leaf's credit.
  TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerPlaysBlack));
  ASSERT_TRUE(t.Training());
  rig.ebook.prompts.Expect("message", "Not in the book.");
  rig.Drag("d2d4");
  rig.ebook.prompts.Expect("message", "That move is not in the book.");
  rig.C().PlayEnteredMove("c4");
  rig.Drag("e2e4");
  t.TimerTick();
  t.CompleteTraining();
  t.TimerTick();
  EXPECT_EQ(rig.C().Store().NumberOfTrainingPositions(), 0);
}

// Each of the 400 draws starts from the start position and plays one computer move, so each count
// should be near 100.
TEST(TrainingController, RandomPicksAreUniformAmongTheCandidates) {
  TrainingRig rig(TrainingRig::Lines{{"e4"}, {"d4"}, {"c4"}, {"Nf3"}});
  TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerPlaysWhite));
  std::map<std::string, int> seen;
  const int draws = 400;
  for (int i = 0; i < draws; ++i) {
    t.TimerTick();
    ASSERT_EQ(rig.C().NumberOfPliesPlayed(), 1);
    ++seen[rig.C().Line().Notation(1)];
    // Going back a ply makes the next tick a fresh draw from the same position.
    rig.C().BackOnePly();
  }
  ASSERT_EQ(seen.size(), 4u);
  // Chi-square with three degrees of freedom: 16.3 is the 0.1 % point.
  double chi = 0;
  // This sums (observed − 100)² / 100 over the four moves. For example, counts of 110, 90, 100 and
  // 100 give 1 + 1 = 2.
  for (const auto& [move, n] : seen) chi += (n - draws / 4.0) * (n - draws / 4.0) / (draws / 4.0);
  EXPECT_LT(chi, 16.3);
  // With coverage only the open candidates are drawn (random mode credited
  // every leaf it reached).
  t.StopTraining();
  rig.C().Store().ResetTraining();
  for (const char* done : {"e4", "d4", "c4"})
    rig.C().Store().SetThisBoardsTrainingSuccessTo(After({done}), 1);
  TTrainingController& c = rig.Start(Settings(kTrainingRandomCoverage, kComputerPlaysWhite));
  c.TimerTick();
  EXPECT_EQ(rig.C().CurrentBoard(), After({"Nf3"}));
}

// The line ends on the board it started from, so walking it could repeat forever. The test expects
// the controller to keep training and to stay within the line's five plies.
TEST(TrainingController, LoopedLineWalkBackAlwaysEnds) {
  TrainingRig rig(TrainingRig::Lines{{"Nf3", "Nf6", "Ng1", "Ng8", "Nf3"}});
  TTrainingController& t = rig.Start(Settings(kTrainingRandom, kComputerPlaysBothSides));
  for (int i = 0; i < 40; ++i) t.TimerTick();  // loops are found, walked back and restarted
  EXPECT_TRUE(t.Training());
  EXPECT_LE(rig.C().NumberOfPliesPlayed(), 5);
  // The user repeating a board is asked what to do.
  t.StopTraining();
  rig.C().JumpToStartingPosition();
  TTrainingController& user = rig.Start(Settings(kTrainingRandom, kComputerDoesNotPlay));
  rig.dialogs.loopChoice = kTrainingLoopChoiceStopTraining;
  // The fifth drag repeats the board reached after the first one. That opens the scripted
  // repetition dialog, and its answer stops training.
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}) rig.Drag(m);
  EXPECT_EQ(rig.dialogs.seen, std::vector<std::string>{"repetition"});
  EXPECT_FALSE(user.Training());
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 5);
  // A remembered board no longer on the line: the walk ends at the line's start.
  rig.C().JumpToStartingPosition();
  Play(rig.C(), {"Nf3", "Nf6"});
  // The board after 1.e4 is not on the current line, so the walk back ends at ply 0.
  user.WalkBackToRepeatedBoard(After({"e4"}));
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
}

TEST(TrainingController, StoreErrorWhileCreditingStopsTrainingAndCreditsNothing) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  TTrainingController& t = rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysBlack));
  rig.Drag("e2e4");
  t.TimerTick();  // e5: the leaf's credit is written now
  const std::int64_t before = rig.C().Store().NumberOfTrainingPositions();
  // The rewind writes two rows; the second one fails.
  rig.C().Store().Connection().Execute(
      "CREATE TRIGGER tFull BEFORE INSERT ON tTraining WHEN (SELECT count(*) FROM tTraining) >= "
      "2 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  rig.ebook.prompts.Expect("message", "database or disk is full");
  // The store's error text is shown as a message, and training stops in both the training
  // controller and the ebook controller.
  t.TimerTick();
  EXPECT_FALSE(t.Training());
  EXPECT_FALSE(rig.C().Training());
  EXPECT_EQ(rig.C().Store().NumberOfTrainingPositions(), before);
  EXPECT_FALSE(rig.HasRecord({"e4"}));
  // The window goes on working.
  rig.C().JumpToStartingPosition();
  Play(rig.C(), {"d4"});
  EXPECT_TRUE(rig.C().HasThisBoard(After({"d4"})));
}

TEST(TrainingController, ResetTrainingAndCompleteTraining) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  TTrainingController& t = rig.Start(Settings(kTrainingRandomCoverage, kComputerPlaysBlack, 3));
  rig.Drag("e2e4");
  // CompleteTraining credits the current position with the full number in a row (3) and rewinds to
  // the start.
  t.CompleteTraining();
  EXPECT_EQ(rig.Count({"e4"}), 3);
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  rig.ebook.prompts.Expect("message", "Training has been reset for this ebook.");
  t.AskToResetTraining();
  EXPECT_EQ(rig.C().Store().NumberOfTrainingPositions(), 0);
}

// The lines were added as edits: training neither undoes them nor becomes a
// step of its own, and its credits outlive an undo afterwards.
TEST(TrainingController, UndoIsOffWhileTrainingAndTheEditsBeforeItStayUndoable) {
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5"}});
  // Adding the lines was recorded as edits, so there is something to undo before training begins.
  const std::size_t depth = rig.C().History().UndoDepth();
  ASSERT_GT(depth, 0u);
  TTrainingController& t = rig.Start(Settings(kTrainingSequentialCoverage, kComputerPlaysBlack));
  rig.Drag("e2e4");
  // During training, Undo and Redo each only beep and leave the board and the stored candidates as
  // they were.
  rig.ebook.prompts.Expect("beep", "").Expect("beep", "");
  rig.C().Undo();
  rig.C().Redo();
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 1);
  EXPECT_EQ(StoredCandidates(rig.ebook.file, After({"e4"})), std::vector<std::string>{"e7e5"});
  t.TimerTick();
  t.TimerTick();  // end of line: credited, complete
  ASSERT_FALSE(t.Training());
  EXPECT_EQ(rig.Count({"e4"}), 1);
  EXPECT_EQ(rig.C().History().UndoDepth(), depth);
  // After training, the first undo takes back the last line edit. The training credit written
  // meanwhile stays.
  rig.C().Undo();  // the last edit: 1...e5 added
  EXPECT_TRUE(StoredCandidates(rig.ebook.file, After({"e4"})).empty());
  EXPECT_EQ(rig.Count({"e4"}), 1);
}

// ---- review ----

TEST(TrainingController, ReviewDueDrillsOnlyTheDuePositions) {
  // White's repertoire: 1.e4 e5 2.Nf3 and 1.e4 c5 2.Nc3.
  TrainingRig rig(TrainingRig::Lines{{"e4", "e5", "Nf3"}, {"e4", "c5", "Nc3"}});
  // Review mode drills only positions that are due by the schedule, for the side the user plays;
  // it shows no gauge.
  TTrainingController& t = rig.Start(Settings(kTrainingReviewDue, kComputerPlaysBlack));
  ASSERT_TRUE(t.Training());
  EXPECT_FALSE(rig.view.withGauge);
  // Everything is new, so due: three positions for White.
  EXPECT_EQ(t.ReviewDueSummary(t.Settings()).DueToday, 3);
  rig.Drag("e2e4");
  t.TimerTick();  // the first line leading to a due position
  ASSERT_EQ(rig.C().CurrentBoard(), After({"e4", "e5"}));
  rig.Drag("g1f3");
  t.TimerTick();  // end of line: back to the start, where the user answers again
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 0);
  TReviewSchedule schedule(rig.C().Store(), rig.ebook.prompts);
  // A first correct answer makes the position due on the next calendar day.
  EXPECT_EQ(schedule.Entry(After({"e4", "e5"}))->Due, rig.calendar.today + 1);
  EXPECT_FALSE(schedule.Entry(After({"e4", "c5"})));
  rig.Drag("e2e4");
  // The start has now been answered correctly twice, and its interval has grown to 3 days.
  EXPECT_EQ(schedule.Entry(After({}))->Interval, 3);
  t.TimerTick();  // only c5 leads to a due position now
  EXPECT_EQ(rig.C().CurrentBoard(), After({"e4", "c5"}));
  rig.ebook.prompts.Expect("message", "Not in the book.");
  rig.Drag("g1f3");
  rig.Drag("b1c3");
  // A wrong answer before the right one counts as a lapse.
  EXPECT_EQ(schedule.Entry(After({"e4", "c5"}))->Lapses, 1);
  t.TimerTick();  // nothing is due any more: results
  EXPECT_FALSE(t.Training());
  EXPECT_EQ(rig.dialogs.results.size(), 1u);
  const TReviewDueSummary summary = t.ReviewDueSummary(t.Settings());
  EXPECT_EQ(summary.DueToday, 0);
  EXPECT_EQ(summary.NextDue, rig.calendar.today + 1);
  rig.calendar.today += 1;
  // Next day the two positions after Black's replies are due again. The start is not due, because
  // its interval is 3 days.
  EXPECT_EQ(t.ReviewDueSummary(t.Settings()).DueToday, 2);  // the start answered twice: 3 days
}

}  // namespace
}  // namespace tav::test
