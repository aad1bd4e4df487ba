// The engine panel of a headless ebook window against real engines, corvane
// and stockfish: starting, following the moves, playing the engine's move
// and line into the ebook, copy and paste, pausing, a second window taking
// the engine over, activation, and closing with the engine running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include "../../engine_client/engine_test_support.h"
#include "core/fen.h"
#include "core/notation.h"
#include "window_rig.h"

namespace tav::test {
namespace {

constexpr int e2 = 14, e4 = 34;

// Lets the window's timers run until the condition holds.
template <class Condition>
bool Until(Condition condition) {
  return WaitUntil([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
  });
}

// The analysis of the window's position, once the engine has one with at
// least this many moves and a score.
bool AnalysesTheWindow(TestEngineHost& engine, WindowRig& rig, int moves = 1) {
  return Until([&] {
    const TEngineAnalysis a = engine.engine.GetAnalysis();
    return a.EPD == GetEPDString(rig.C().CurrentBoard()) && a.Score != kNoEngineScore &&
           int(SplitBestLine(a.BestLine).size()) >= moves;
  });
}

class EngineWindow : public ::testing::TestWithParam<const char*> {
 protected:
  // The engine of this run; "" when it is missing (a failure under CI).
  static std::string EnginePath() {
    if (std::string(GetParam()) == "corvane") return CorvanePath();
    const std::string stockfish = FindTool("stockfish");
    if (stockfish.empty() && UnderCI()) ADD_FAILURE() << "oracle missing under CI: stockfish";
    return stockfish;
  }
};

#define TAV_ENGINE_OR_SKIP(host)                                       \
  const std::string enginePath = EnginePath();                         \
  if (enginePath.empty()) GTEST_SKIP() << GetParam() << " is missing"; \
  TestEngineHost host(enginePath, GetParam())

TEST_P(EngineWindow, AnalysesPlaysPastesAndEndsWithTheWindow) {
  TAV_ENGINE_OR_SKIP(engine);
  WindowRig rig;
  rig.host.engine = &engine;
  ASSERT_TRUE(rig.Open());
  TEnginePanel& panel = *rig.w->EnginePanel();
  EXPECT_TRUE(panel.StartButton()->isVisible());
  EXPECT_FALSE(panel.PauseButton()->isVisible());
  EXPECT_FALSE(panel.PlayBestMoveButton()->isVisible());
  EXPECT_FALSE(panel.NicknameBox()->isVisible());

  // Start: the engine runs and the panel fills.
  panel.StartButton()->click();
  EXPECT_EQ(engine.starts, 1);
  EXPECT_FALSE(panel.StartButton()->isVisible());
  EXPECT_TRUE(panel.PauseButton()->isVisible());
  EXPECT_TRUE(panel.PlayBestMoveButton()->isVisible());
  EXPECT_TRUE(panel.PlayBestLineButton()->isVisible());
  ASSERT_TRUE(AnalysesTheWindow(engine, rig));
  ASSERT_TRUE(Until([&] { return panel.PrincipalBox()->toPlainText().startsWith("1."); }));
  EXPECT_EQ(panel.NicknameBox()->text(), GetParam());
  EXPECT_EQ(panel.DepthCaption()->text(), "Depth:");
  EXPECT_FALSE(panel.DepthLabel()->text().isEmpty());
  EXPECT_FALSE(panel.NodesLabel()->text().isEmpty());
  EXPECT_FALSE(panel.ScoreLabel()->text().isEmpty());
  EXPECT_NE(panel.CreditLabel()->text(), "???");
  const pid_t pid = engine.engine.GetEngineProcessId();

  // A move: the settled position goes to the engine.
  rig.Drag(e2, e4);
  ASSERT_TRUE(AnalysesTheWindow(engine, rig));
  ASSERT_TRUE(Until([&] { return panel.PrincipalBox()->toPlainText().startsWith("1..."); }));

  // The best move becomes a candidate and is played.
  panel.PlayBestMoveButton()->click();
  EXPECT_EQ(rig.C().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(StoredCandidates(rig.file, rig.C().Line().Board(1)),
            std::vector<std::string>{CoordinateMove(rig.C().Line().Move(2))});
  EXPECT_EQ(rig.w->MoveBox()->text(), "");

  // The best line: every move of it, each a candidate of the one before.
  rig.w->RunPendingTimers();
  ASSERT_TRUE(AnalysesTheWindow(engine, rig, 3));
  panel.PlayBestLineButton()->click();
  const int plies = rig.C().NumberOfPliesPlayed();
  EXPECT_GE(plies, 4);
  for (int ply = 3; ply <= plies; ++ply) {
    const std::vector<std::string> stored =
        StoredCandidates(rig.file, rig.C().Line().Board(ply - 1));
    EXPECT_EQ(stored, std::vector<std::string>{CoordinateMove(rig.C().Line().Move(ply))}) << ply;
  }

  // Copy; paste into the comment and the assessment, stored at the write-back.
  rig.w->RunPendingTimers();
  ASSERT_TRUE(AnalysesTheWindow(engine, rig));
  rig.Menu("Copy Engine Analysis");
  EXPECT_EQ(rig.clipboard.text.substr(0, 3), "pv ");
  EXPECT_NE(rig.clipboard.text.find(std::string(" ") + GetParam()), std::string::npos);
  rig.clipboard.text = "the user's";
  EXPECT_EQ(rig.w->Command("Paste Engine Analysis")->shortcut(), QKeySequence("Ctrl+G"));
  rig.w->CommentEditor()->setPlainText("My notes");
  rig.Menu("Paste Engine Analysis");
  EXPECT_EQ(rig.clipboard.text, "the user's");
  const QStringList comment = rig.w->CommentEditor()->toPlainText().split('\n');
  ASSERT_EQ(comment.size(), 2);
  EXPECT_TRUE(comment[0].startsWith("pv ")) << comment[0].toStdString();
  EXPECT_EQ(comment[1], "My notes");
  const int assessment = rig.C().PositionInformation().NumericAssessment;
  EXPECT_NE(assessment, kNoNumericAssessment);
  EXPECT_EQ(rig.w->AssessmentPane()->text().toStdString(), NumericAssessmentText(assessment));
  const ChessBoardType pasted = rig.C().CurrentBoard();
  rig.Menu("Back One Ply");
  const TPositionInformation stored = ReadRecord(rig.file, pasted);
  EXPECT_EQ(stored.NumericAssessment, assessment);
  EXPECT_EQ(stored.fComments, (std::vector<std::string>{comment[0].toStdString(), "My notes"}));

  // Pause: the engine stays, idle.
  panel.PauseButton()->click();
  EXPECT_TRUE(panel.StartButton()->isVisible());
  EXPECT_FALSE(panel.PlayBestMoveButton()->isVisible());
  EXPECT_FALSE(engine.engine.GetAnalysis().Analyzing);
  EXPECT_TRUE(engine.engine.Connected());

  // Closing the window with the engine running ends the engine.
  panel.StartButton()->click();
  ASSERT_TRUE(AnalysesTheWindow(engine, rig));
  rig.Close();
  EXPECT_FALSE(engine.engine.Connected());
  EXPECT_TRUE(NoEngineLeft(pid));
}

TEST_P(EngineWindow, ASecondWindowTakesTheEngineOver) {
  TAV_ENGINE_OR_SKIP(engine);
  WindowRig a, b;
  a.host.engine = b.host.engine = &engine;
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  b.Drag(e2, e4);
  TEnginePanel& pa = *a.w->EnginePanel();
  TEnginePanel& pb = *b.w->EnginePanel();
  pa.StartButton()->click();
  ASSERT_TRUE(AnalysesTheWindow(engine, a));

  pb.StartButton()->click();
  EXPECT_EQ(engine.starts, 1);
  EXPECT_TRUE(pa.StartButton()->isVisible());
  EXPECT_FALSE(pa.PlayBestMoveButton()->isVisible());
  EXPECT_TRUE(pb.PauseButton()->isVisible());
  ASSERT_TRUE(AnalysesTheWindow(engine, b));

  // The paused window's moves do not reach the engine.
  a.Drag(e2, e4);
  a.Menu("Back One Ply");
  EXPECT_EQ(engine.engine.GetAnalysis().EPD, GetEPDString(b.C().CurrentBoard()));

  // Activation of the window that uses the engine sends its position again.
  // (An activation also refreshes the window, whose delayed refresh sends
  // the position once more: run it before the engine is stopped.)
  b.w->activateWindow();
  ASSERT_TRUE(Until([&] { return b.w->isActiveWindow(); }));
  b.w->RunPendingTimers();
  engine.engine.StopAnalyzing();
  a.w->activateWindow();
  ASSERT_TRUE(Until([&] { return a.w->isActiveWindow(); }));
  a.w->RunPendingTimers();
  EXPECT_FALSE(engine.engine.GetAnalysis().Analyzing);
  b.w->activateWindow();
  ASSERT_TRUE(Until([&] { return b.w->isActiveWindow(); }));
  EXPECT_TRUE(engine.engine.GetAnalysis().Analyzing);
  EXPECT_EQ(engine.engine.GetAnalysis().EPD, GetEPDString(b.C().CurrentBoard()));

  // Closing the paused window leaves the engine to the other.
  const pid_t pid = engine.engine.GetEngineProcessId();
  a.Close();
  EXPECT_TRUE(engine.engine.Connected());
  EXPECT_TRUE(engine.engine.GetAnalysis().Analyzing);
  b.Close();
  EXPECT_TRUE(NoEngineLeft(pid));
}

TEST(EngineWindowWithoutEngine, PasteIsRefusedInAReadOnlyEbookAndWithoutAnEngine) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.w->SetReadOnly(true);
  rig.prompts.Expect("message", kReadOnlyMessage);
  rig.Menu("Paste Engine Analysis");
  rig.w->SetReadOnly(false);
  rig.prompts.Expect("message", "No engine is running.").Expect("message", "No engine is running.");
  rig.Menu("Paste Engine Analysis");
  rig.Menu("Copy Engine Analysis");
  // Start without an engine: the panel stays idle.
  rig.w->EnginePanel()->StartButton()->click();
  EXPECT_TRUE(rig.w->EnginePanel()->StartButton()->isVisible());
  EXPECT_EQ(rig.w->CommentEditor()->toPlainText(), "");
  EXPECT_EQ(rig.clipboard.text, "");
}

TEST(EngineWindowWithoutEngine, TheEbookKeepsTheSplitOfThePanel) {
  WindowRig rig;
  ASSERT_TRUE(rig.Open());
  rig.w->resize(700, 500);  // on the test screen, so it comes back at that size
  QSplitter& split = *rig.w->EnginePanel()->Splitter();
  split.setSizes({300, 500});
  const int right = split.sizes()[1];
  rig.Close();
  {
    QuietPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabaseReadOnly(rig.file);
    EXPECT_EQ(book.GetEbookPreferences().NormalEngineRightPanelWidth, right);
    book.CloseDatabase();
  }
  ASSERT_TRUE(rig.Open(false));
  EXPECT_EQ(rig.w->EnginePanel()->Splitter()->sizes()[1], right);
}

INSTANTIATE_TEST_SUITE_P(RealEngines, EngineWindow, ::testing::Values("corvane", "stockfish"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tav::test
