// The engine panel's controller over a scripted engine that answers every
// search with the lines of a file: starting, taking the engine over,
// pausing, positions, playing the engine's move and line, copy and paste,
// closing, and an engine that ends on its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "../engine_client/engine_test_support.h"
#include "core/fen.h"
#include "core/parser.h"
#include "ebook_test_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

const std::string kLine = "info depth 12 seldepth 18 score cp 34 nodes 1234567 pv e2e4 e7e5 g1f3\n";

// A window with a position: moves are played on its own parser.
class FakeClient : public TEnginePanelClient {
 public:
  ChessBoardType CurrentBoard() const override { return parser.GetBoard(); }
  int NumberOfPliesPlayed() const override { return plies; }
  bool PlayEngineMove(const std::string& notation) override {
    tried.push_back(notation);
    if (refused.count(notation) || !parser.PlayMove(notation)) return false;
    ++plies;
    return true;
  }
  bool CanPasteEngineAnalysis() override { return !readOnly; }
  void PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) override {
    pasted.emplace_back(line, assessment);
  }

  TChessParser parser;
  int plies = 0;
  bool readOnly = false;
  std::set<std::string> refused;
  std::vector<std::string> tried;
  std::vector<std::pair<std::string, std::optional<int>>> pasted;
};

class FakeView : public TEnginePanelView {
 public:
  void ShowEngineState(bool r) override { running = r; }
  void ShowAnalysis(const TEngineDisplay& d) override { shown = d; }
  bool running = false;
  TEngineDisplay shown;
};

// One window's panel.
struct Window {
  explicit Window(TEngineHost& host) : panel(host, client, view, prompts, clipboard) {}
  // Refreshes until the panel shows a line (the engine answers at once).
  bool ShowsALine() {
    return WaitUntil([&] {
      panel.Refresh();
      return !view.shown.PrincipalVariation.empty();
    });
  }
  FakeClient client;
  FakeView view;
  ScriptedPrompts prompts;
  MemoryClipboard clipboard;
  TEnginePanelController panel;
};

// The scripted engine in a folder of its own, with its reply file.
class EnginePanel : public ::testing::Test {
 protected:
  EnginePanel() {
    fs::copy_file(EngineFixture("reply_file.sh"), dir / "engine.sh");
    Reply(kLine);
  }
  void Reply(const std::string& lines) { WriteFile(dir / "reply", lines); }

  TempDir dir;
  TestEngineHost host{(dir / "engine.sh").string()};
};

TEST_F(EnginePanel, StartTakeOverPauseAndClose) {
  Window a(host);
  a.panel.StartChessEngineConversation();
  EXPECT_EQ(host.starts, 1);
  EXPECT_TRUE(a.panel.Running());
  EXPECT_TRUE(a.view.running);
  ASSERT_TRUE(a.ShowsALine());
  const TEngineDisplay& d = a.view.shown;
  EXPECT_EQ(d.PrincipalVariation, "1.e4 e5 2.Nf3");
  EXPECT_EQ(d.ScoreText, "+34");
  EXPECT_EQ(d.Glyph, kWhiteAd);
  EXPECT_EQ(d.DepthText, "12/18");
  EXPECT_EQ(d.NodesText, "1M");
  EXPECT_EQ(d.Nickname, "Tester");
  EXPECT_EQ(d.Credit, "Reply File");
  const pid_t pid = host.engine.GetEngineProcessId();

  // A second window takes the one engine over: the first pauses.
  Window b(host);
  b.panel.StartChessEngineConversation();
  EXPECT_EQ(host.starts, 1);
  EXPECT_FALSE(a.panel.Running());
  EXPECT_FALSE(a.view.running);
  EXPECT_TRUE(b.panel.Running());
  ASSERT_TRUE(b.ShowsALine());

  // Pause: the engine stops analysing and stays.
  b.panel.PauseChessEngineConversation();
  EXPECT_FALSE(b.view.running);
  EXPECT_FALSE(host.engine.GetAnalysis().Analyzing);
  EXPECT_TRUE(host.engine.Connected());
  // A paused window blanks its panel on the next position.
  b.panel.SendPositionToEngine();
  EXPECT_EQ(b.view.shown, TEngineDisplay{});

  // Closing a window that does not use the engine leaves it; closing the one
  // that uses it ends the engine.
  a.panel.WindowClosing();
  EXPECT_EQ(host.stops, 0);
  b.panel.StartChessEngineConversation();
  b.panel.WindowClosing();
  EXPECT_EQ(host.stops, 1);
  EXPECT_FALSE(host.engine.Connected());
  EXPECT_TRUE(NoEngineLeft(pid));
}

TEST_F(EnginePanel, AStartThatFailsLeavesThePanelIdle) {
  TestEngineHost missing((dir / "none").string());
  Window w(missing);
  w.panel.StartChessEngineConversation();
  EXPECT_FALSE(w.panel.Running());
  EXPECT_FALSE(w.view.running);
  // Copy and paste say there is no engine.
  w.prompts.Expect("message", "No engine is running.").Expect("message", "No engine is running.");
  w.panel.CopyEngineAnalysis();
  w.panel.GrabEngineAnalysis();
  EXPECT_EQ(w.clipboard.text, "");
  EXPECT_TRUE(w.client.pasted.empty());
}

TEST_F(EnginePanel, OnlyAnAnalysisOfTheCurrentPositionIsPlayed) {
  Window w(host);
  w.panel.StartChessEngineConversation();
  ASSERT_TRUE(w.ShowsALine());

  // The user moves; until the position is sent, the engine's move belongs
  // to the position before and is not played.
  ASSERT_TRUE(w.client.PlayEngineMove("d4"));
  w.client.tried.clear();
  w.panel.Refresh();
  EXPECT_EQ(w.view.shown.PrincipalVariation, "");
  w.prompts.Expect("beep", "").Expect("beep", "");
  w.panel.PlayBestMove();
  w.panel.PlayBestLine();
  EXPECT_TRUE(w.client.tried.empty());

  // Sent: the engine's move is played from the new position.
  Reply("info depth 10 score cp -20 nodes 500 pv d7d5 c2c4\n");
  w.panel.SendPositionToEngine();
  ASSERT_TRUE(w.ShowsALine());
  EXPECT_EQ(w.view.shown.PrincipalVariation, "1...d5 2.c4");
  EXPECT_EQ(w.view.shown.Glyph, kEqual);
  w.panel.PlayBestMove();
  EXPECT_EQ(w.client.tried, std::vector<std::string>{"d5"});
  EXPECT_EQ(w.client.plies, 2);
}

TEST_F(EnginePanel, TheBestLineIsPlayedMoveByMoveAndARefusedMoveDoesNotEndIt) {
  Reply("info depth 9 score cp 25 nodes 900 pv e2e4 e7e5 g1f3 b8c6\n");
  Window w(host);
  w.panel.StartChessEngineConversation();
  ASSERT_TRUE(w.ShowsALine());
  w.panel.PlayBestLine();
  EXPECT_EQ(w.client.tried, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
  EXPECT_EQ(w.client.plies, 4);

  // Back at the start: a move the window refuses; the next ones are still
  // tried, and those that fit the gap are played (Nf3 does not, Nc6 does).
  w.client.parser.SetBoard(InitialBoard());
  w.client.plies = 0;
  w.client.tried.clear();
  w.client.refused = {"e5"};
  w.panel.PlayBestLine();
  EXPECT_EQ(w.client.tried, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
  EXPECT_EQ(w.client.plies, 2);
}

TEST_F(EnginePanel, CopyAndPaste) {
  Window w(host);
  w.panel.StartChessEngineConversation();
  ASSERT_TRUE(w.ShowsALine());
  w.panel.CopyEngineAnalysis();
  EXPECT_EQ(w.clipboard.text, "pv 1.e4 e5 2.Nf3 +34 Tester");
  w.clipboard.text = "the user's";
  w.panel.GrabEngineAnalysis();
  // The paste never goes through the clipboard.
  EXPECT_EQ(w.clipboard.text, "the user's");
  using P = std::vector<std::pair<std::string, std::optional<int>>>;
  EXPECT_EQ(w.client.pasted, (P{{"pv 1.e4 e5 2.Nf3 +34 Tester 1,234,567", 34}}));

  // Without the node count; a window that refuses the paste gets nothing.
  w.panel.SetSettings({34, 67, 133, false});
  w.panel.GrabEngineAnalysis();
  w.client.readOnly = true;
  w.panel.GrabEngineAnalysis();
  EXPECT_EQ(w.client.pasted.back(), P::value_type("pv 1.e4 e5 2.Nf3 +34 Tester", 34));
  EXPECT_EQ(w.client.pasted.size(), 2u);

  // No score yet: the assessment is left alone.
  w.client.readOnly = false;
  Reply("info depth 3 nodes 10 pv e2e4\n");
  w.panel.PauseChessEngineConversation();
  w.panel.StartChessEngineConversation();
  ASSERT_TRUE(w.ShowsALine());
  w.panel.GrabEngineAnalysis();
  EXPECT_EQ(w.client.pasted.back(), P::value_type("pv 1.e4 Tester", std::nullopt));

  // A paused window pastes nothing: the engine may be about another position.
  w.panel.PauseChessEngineConversation();
  w.prompts.Expect("message", "No engine is running.").Expect("message", "No engine is running.");
  w.panel.CopyEngineAnalysis();
  w.panel.GrabEngineAnalysis();
  EXPECT_EQ(w.client.pasted.size(), 3u);
}

TEST_F(EnginePanel, AnEngineThatEndsOnItsOwnLeavesThePanelIdle) {
  Window w(host);
  w.panel.StartChessEngineConversation();
  ASSERT_TRUE(w.ShowsALine());
  const pid_t pid = host.engine.GetEngineProcessId();
  host.prompts.Expect("information",
                      "Problem with PeekNamedPipe(...)  GetLastError=" + std::to_string(EPIPE));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  ASSERT_TRUE(WaitUntil([&] {
    w.panel.Refresh();
    return !w.panel.Running();
  }));
  EXPECT_FALSE(w.view.running);
  EXPECT_EQ(w.view.shown, TEngineDisplay{});
  EXPECT_TRUE(host.prompts.Done());
  // Starting again starts the engine again.
  w.panel.StartChessEngineConversation();
  EXPECT_EQ(host.starts, 2);
  EXPECT_TRUE(w.ShowsALine());
}

}  // namespace
}  // namespace tav::test
