// Training in the real ebook window: the moves are made with the mouse, the
// computer answers on the training timer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "window_rig.h"

namespace tav::test {
namespace {

// Trains a two-line ebook in the real window, with the moves made by mouse drags and the
// computer's answers played by the training panel's timer. TrainingWindowRig builds the ebook as
// 1.e4 e5 and 1.e4 c5. It injects scripted dialogs, a fake clock, a fixed calendar and a seeded
// random source, then shortens the timer. Each test picks a mode with Use, starts it with "Train
// Now" and waits with WaitFor for the timer's answer. It then checks which panes and commands
// training hides or disables, and the successes stored for each board.
constexpr int e2 = 14, e4 = 34;

struct TrainingWindowRig : WindowRig {
  // An ebook of two lines that branch at Black's first move.
  TrainingWindowRig() {
    EXPECT_TRUE(Open());
    // Back to Start between the lines makes the second line branch from the first at Black's first
    // move, not follow on from it.
    for (const char* answer : {"e5", "c5"}) {
      Type("e4");
      Type(answer);
      Menu("Back to Start");
    }
    TTrainingPanel& panel = *w->Training();
    // The fakes are injected only after Open, because the window and its panel exist only from
    // then on.
    panel.UseForTests(dialogs, clock, random, calendar);
    panel.Timer().setInterval(5);
  }
  void Use(std::uint8_t mode, bool hideInformation) {
    // When hideInformation is true, training hides the comment, rates and assessment, as the
    // second test checks.
    w->Training()->Controller().SetSettings(
        TrainingSettingsFor(mode, kComputerPlaysBlack, 1, 1, hideInformation));
  }
  bool WaitFor(const std::function<bool()>& done) {
    // Keeps processing events, so the training timer can fire, for up to 10000 ms; on timeout it
    // returns false, and the callers' ASSERT then ends the test.
    return QTest::qWaitFor([&] { return done(); }, 10000);
  }
  int Count(const std::vector<std::string>& moves) {
    // An empty move list gives the starting board, whose count records a whole pass through the
    // ebook.
    return C().Store().GetNumberOfTrainingSuccessesForBoard(After(moves));
  }

  ScriptedTrainingDialogs dialogs;
  FakeClock clock;
  FixedCalendar calendar;
  // The fixed seed makes random-mode choices repeat from run to run.
  TTrainingRandom random{7};
};

TEST(TrainingWindow, ATwoLineEbookIsTrainedToCompletionWithTheMouse) {
  TrainingWindowRig rig;
  rig.Use(kTrainingSequentialCoverage, true);
  QAction* stop = rig.w->Command("Stop Training");
  EXPECT_FALSE(stop->isEnabled());
  rig.Menu("Train Now");
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_TRUE(rig.w->TrainingControls()->isVisible());
  EXPECT_TRUE(rig.w->Training()->Gauge()->isVisible());
  EXPECT_FALSE(rig.w->CandidateList()->isVisible());
  // Forward commands would play the hidden answer.
  EXPECT_FALSE(rig.w->Command("Forward One Ply")->isEnabled());
  EXPECT_FALSE(rig.w->BoardButtons()[3]->isEnabled());
  // The first line: 1.e4 e5, then back to the start.
  rig.Drag(e2, e4);
  // Both conditions are needed: the success on 1.e4 e5 is stored when the line ends, and training
  // then returns the board to the start for the next line.
  ASSERT_TRUE(rig.WaitFor([&] {
    return rig.Count({"e4", "e5"}) == 1 && rig.C().NumberOfPliesPlayed() == 0;
  }));
  EXPECT_TRUE(rig.C().Training());
  // The second: the computer now answers 1...c5, and the ebook is complete.
  rig.Drag(e2, e4);
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.C().Training(); }));
  EXPECT_EQ(rig.Count({"e4", "c5"}), 1);
  EXPECT_EQ(rig.Count({}), 1);
  // Exactly one result dialog is shown, at completion, counting one correct play per line.
  ASSERT_EQ(rig.dialogs.results.size(), 1u);
  EXPECT_EQ(rig.dialogs.results[0].PlayedCorrectly, 2);
  EXPECT_EQ(rig.dialogs.results[0].Errors, 0);
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_TRUE(rig.w->Command("Forward One Ply")->isEnabled());
  EXPECT_FALSE(rig.w->TrainingControls()->isVisible());
  EXPECT_TRUE(rig.w->CandidateList()->isVisible());
}

TEST(TrainingWindow, HiddenInformationHidesTheCandidatesRatesAndComment) {
  TrainingWindowRig rig;
  QTest::keyClicks(rig.w->CommentEditor(), "Play 1.e4.");
  for (const bool hide : {true, false}) {
    rig.Use(kTrainingRandom, hide);
    rig.Menu("Train Now");
    ASSERT_TRUE(rig.C().Training());
    EXPECT_FALSE(rig.w->CandidateList()->isVisible());
    EXPECT_EQ(rig.w->CommentEditor()->isVisible(), !hide);
    EXPECT_EQ(rig.w->RateBox()->isVisible(), !hide);
    EXPECT_EQ(rig.w->BacksolvedRateLabel()->isVisible(), !hide);
    EXPECT_EQ(rig.w->AssessmentPane()->isVisible(), !hide);
    // Random mode shows no gauge.
    EXPECT_FALSE(rig.w->Training()->Gauge()->isVisible());
    // Stopping between the two rounds lets the next "Train Now" start fresh, and it shows every
    // pane again.
    QTest::mouseClick(rig.w->Training()->StopButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.C().Training());
    EXPECT_TRUE(rig.w->CandidateList()->isVisible());
    EXPECT_TRUE(rig.w->CommentEditor()->isVisible());
    EXPECT_TRUE(rig.w->RateBox()->isVisible());
  }
}

TEST(TrainingWindow, TrainingControlsAtCommonScreenSize) {
  TrainingWindowRig rig;
  rig.Use(kTrainingRandomCoverage, true);
  rig.Menu("Train Now");
  // The fake clock moves on by 2500 before the user's move.
  rig.clock.now += 2500;
  rig.Drag(e2, e4);
  // Two plies means the user's 1.e4 and the computer's answer.
  ASSERT_TRUE(rig.WaitFor([&] { return rig.C().NumberOfPliesPlayed() == 2; }))
      << rig.C().NumberOfPliesPlayed() << " " << rig.C().Training();
  rig.w->Training()->Timer().stop();  // the picture shows the user's turn
  QTest::qWait(1500);                 // the computer's move has been animated
  rig.w->RunPendingTimers();
  rig.w->resize(1280, 800);
  // A zero wait lets the resize be laid out before the window is grabbed.
  QTest::qWait(0);
  const QImage image = rig.w->grab().toImage();
  ASSERT_EQ(image.size(), QSize(1280, 800));
  EXPECT_TRUE(image.save(QString::fromStdString((BinaryDir() / "training_1280x800.png").string())));
  EXPECT_TRUE(rig.w->Training()->SpeedLabel()->isVisible());
  EXPECT_FALSE(rig.w->Training()->SpeedLabel()->text().isEmpty());
}

}  // namespace
}  // namespace tav::test
