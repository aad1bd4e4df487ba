// The game window headless: a real search puts games in the game list, the
// list's "Load Game" shows the highlighted one in the game window, whose
// buttons step through it, into a variation and to its end; animation runs
// on the window's timer until the window closes; "Save Game..." writes the
// game; the window at two screen sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../../board/view/qt_test_environment.h"
#include "games/game_search.h"
#include "games/view/game_list_window.h"
#include "games/view/game_window.h"
#include "games_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::BinaryDir;
using tav::test::ReadFile;
using tav::test::TScriptedDialogs;
using tav::test::WriteFile;

// Two games in PGN. The first has no Site or Date tag. The second opens with a comment and has a
// variation with its own comment at move 2. Its main line runs 5 moves (10 plies), which the tests
// expect to reach with the end button.
const char* const kGames = R"([Event "First"]
[White "Anand"]
[Black "Carlsen"]
[Result "1/2-1/2"]

1. d4 Nf6 2. c4 e6 1/2-1/2

[Event "Second"]
[Site "Wijk aan Zee"]
[Date "2013.01.20"]
[White "Carlsen"]
[Black "Aronian"]
[Result "1-0"]

{A Ruy Lopez} 1. e4 e5 2. Nf3 (2. Bc4 Nf6 {the Berlin idea}) 2... Nc6 3. Bb5 a6 4. Ba4
Nf6 5. O-O Be7 1-0
)";

// The main window's part: the game list and the game files.
class Host : public TGameWindowHost, public TEngineHost {
 public:
  // Serves as both the window host and the engine host of the game window. It keeps references to
  // the list and its window, so both must outlive it.
  Host(TGameList& list, TGameListWindow& window, std::vector<TGameFile> files)
      : fList(list), fWindow(window), fFiles(std::move(files)) {}
  // Maps the list window's highlighted row to its list record, then uses the record's
  // GameFileNumber to index fFiles. `at` throws for a number outside the files given. With no
  // highlight it yields nullopt, and the first test expects "No game is highlighted." in that
  // case.
  std::optional<TGameLocation> HighlightedGame() override {
    const int row = fWindow.HighlightedRow();
    if (row < 0) return std::nullopt;
    const TGameListRecord r = fList.Record(row);
    return TGameLocation{fFiles.at(r.GameFileNumber).FileName, r.RecordNumber};
  }
  // Passes on the list window's answer unchanged. At the last row the first test expects a beep
  // and the same game.
  bool HighlightNextGame() override { return fWindow.HighlightNextRow(); }
  // Records the options the window reports, so tests can inspect them.
  void OptionsChanged(const TGameWindowOptions& o) override { options = o; }
  // Engine stubs: there is no index, no engine, and starting one fails, so the window runs without
  // an engine.
  bool HasValidIndex(const fs::path&) override { return false; }
  TChessEngineController* ChessEngine() override { return nullptr; }
  bool StartChessEngine() override { return false; }
  void StopChessEngine() override {}
  TGameWindowOptions options;

 private:
  TGameList& fList;
  TGameListWindow& fWindow;
  std::vector<TGameFile> fFiles;
};

// Members are built in declaration order, so `dir` exists before `temp` and `list`. They are
// destroyed in reverse, so `window` goes before the `host` it references. The load lambda captures
// `this`, so a Rig must stay where it was built.
struct Rig {
  Rig() : temp(dir / "tmp") {
    fs::create_directory(temp);
    // The temporary directory is limited to owner permissions.
    fs::permissions(temp, fs::perms::owner_all);
    pgn = WriteAndIndex(dir, "games.pgn", kGames);
    // The search as the main window runs it, into the game list.
    TGameListWindowSink sink(list);
    FailingPrompts quiet;
    CountingProgress progress;
    SteadyClock clock;
    // The search runs with prompts that fail the test if used, plus a counting progress and a
    // steady clock.
    TGameSearcher searcher(quiet, progress, clock, dir / "cache", nullptr, true);
    const TSearchSummary s = searcher.SearchForGames({{pgn.string(), true}}, {}, &sink);
    // Both games of kGames must reach the list before the window is built.
    EXPECT_EQ(list.GetTotalGames(), 2);
    // Fills the grid from the list so that rows can be selected.
    listWindow.Refresh(false);
    // The single file entry is number 0, which every record of this search refers to.
    host = std::make_unique<Host>(list, listWindow, std::vector<TGameFile>{{pgn.string(), true}});
    window =
        std::make_unique<TGameWindow>(*host, *host, tav::test::DefaultLibrary(), prompts, files,
                                      temp, TEbookWindowSettings{}, TGameWindowOptions{});
    // "Load Game" in the list window reaches the game window's controller through this lambda.
    listWindow.SetLoadGameCommand([this] { window->Controller().LoadGame(); });
  }
  // `button` indexes BoardButtons in the order of the enum below. Running pending timers applies
  // deferred updates before the caller's checks.
  void Click(int button) {
    window->BoardButtons()[std::size_t(button)]->click();
    window->RunPendingTimers();
  }
  std::string Header() const { return window->HeaderMemo()->toPlainText().toStdString(); }
  std::string Comment() const { return window->CommentEditor()->toPlainText().toStdString(); }
  int Plies() const { return window->Controller().Ebook().NumberOfPliesPlayed(); }

  TempDir dir;
  fs::path temp;
  fs::path pgn;
  TGameList list{dir.Path()};
  TGameListWindow listWindow{list};
  ScriptedPrompts prompts;
  TScriptedDialogs files;
  std::unique_ptr<Host> host;
  std::unique_ptr<TGameWindow> window;
};

// Positions of the board buttons, as Click indexes them.
enum { kStart, kLastBranch, kBack, kPlay, kNextBranch, kEnd };

TEST(GameWindowView, LoadsAGameOfTheSearchAndStepsThroughIt) {
  Rig rig;
  TGameWindow& w = *rig.window;
  rig.prompts.Expect("message", "No game is highlighted.");  // nothing highlighted yet
  rig.listWindow.LoadGameButton()->click();
  ASSERT_TRUE(rig.prompts.Done());

  rig.listWindow.Grid()->selectRow(1);
  rig.listWindow.LoadGameButton()->click();
  w.RunPendingTimers();
  EXPECT_TRUE(w.isVisible());
  // Site, Event, date with dashes, players, then the result and the move count: 10 plies give "5
  // moves".
  EXPECT_EQ(rig.Header(), "Wijk aan Zee\nSecond\n2013-01-20\nW: Carlsen\nB: Aronian\n1-0 5 moves");
  EXPECT_EQ(rig.Comment(), "A Ruy Lopez");
  ASSERT_EQ(w.CandidateList()->Count(), 1);
  EXPECT_EQ(w.CandidateList()->HighlightedRow(), 0);

  // Two plays reach the position after 1. e4 e5. At that branch point the game's Nf3 is listed
  // before the variation's Bc4.
  rig.Click(kPlay);
  rig.Click(kPlay);
  EXPECT_EQ(rig.Plies(), 2);
  // The game's move first, its variation second.
  ASSERT_EQ(w.CandidateList()->Count(), 2);
  EXPECT_EQ(w.CandidateList()->Items()[0].fMoveNotation, "Nf3");
  EXPECT_EQ(w.CandidateList()->Items()[1].fMoveNotation, "Bc4");
  EXPECT_TRUE(w.CandidateList()->Items()[0].fIsInLoadedGame);
  EXPECT_EQ(w.PastMovesGrid()->item(0, 0)->text().toStdString(), "1. e4");
  EXPECT_EQ(w.PastMovesGrid()->item(0, 1)->text().toStdString(), "e5");
  EXPECT_TRUE(w.Diagram()->GetBoard() == w.Controller().Ebook().CurrentBoard());

  // Into the variation with a click on its row, then to its end.
  emit w.CandidateList()->rowClicked(1);
  w.RunPendingTimers();
  EXPECT_EQ(rig.Plies(), 3);
  rig.Click(kEnd);
  EXPECT_EQ(rig.Plies(), 4);
  EXPECT_EQ(rig.Comment(), "the Berlin idea");
  rig.Click(kLastBranch);
  EXPECT_EQ(rig.Plies(), 2);
  rig.Click(kStart);
  EXPECT_EQ(rig.Plies(), 0);
  rig.Click(kEnd);
  EXPECT_EQ(rig.Plies(), 10);
  // Row 4 holds move 5, and column 1 holds Black's reply, Be7, in the grid's own notation.
  EXPECT_EQ(w.PastMovesGrid()->item(4, 1)->text().toStdString(), "\u265De7");
  // At the end of the 1-0 game the box is expected at one past kWhiteWins.
  EXPECT_EQ(w.RateBox()->currentIndex(), kWhiteWins + 1);
  rig.Click(kBack);
  EXPECT_EQ(rig.Plies(), 9);

  // "Load Next Game" at the list's last game: a beep, the game stays.
  rig.prompts.Expect("beep", "");
  // The second game is the last row, so there is no next game. The header's Event stays "Second".
  w.Command("Load Next Game")->trigger();
  EXPECT_EQ(w.Controller().Header().Event, "Second");

  // "Save Game..." writes the game to the file chosen.
  rig.files.Answer((rig.dir / "saved.pgn").string());
  w.Command("Save Game...")->trigger();
  const std::string saved = ReadFile(rig.dir / "saved.pgn");
  EXPECT_NE(saved.find("[White \"Carlsen\"]"), std::string::npos);
  // The saved movetext keeps the variation and its comment inline. After the variation Black's
  // move is written without the "2..." of the input.
  EXPECT_NE(saved.find("2. Nf3 (2. Bc4 Nf6 {the Berlin idea}) Nc6"), std::string::npos) << saved;
}

TEST(GameWindowView, AnimationStopsWhenTheWindowCloses) {
  Rig rig;
  TGameWindow& w = *rig.window;
  rig.listWindow.Grid()->selectRow(0);
  rig.listWindow.LoadGameButton()->click();
  // OK in the "Animate Game" window.
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
  });
  w.Command("Animate Game...")->trigger();
  EXPECT_TRUE(w.AnimationTimer().isActive());
  // A 1000 ms interval is expected with the dialog's settings left as they are.
  EXPECT_EQ(w.AnimationTimer().interval(), 1000);
  EXPECT_TRUE(w.StopAnimationButton()->isVisibleTo(&w));
  EXPECT_FALSE(w.RateBox()->isEnabled());
  // Ticks directly instead of waiting a second; one tick plays one ply.
  w.Controller().AnimationTick();  // what the timer runs
  EXPECT_EQ(rig.Plies(), 1);
  // Closing must stop the timer, hide the stop button and re-enable the rate box.
  w.close();
  EXPECT_FALSE(w.AnimationTimer().isActive());
  EXPECT_FALSE(w.StopAnimationButton()->isVisibleTo(&w));
  EXPECT_TRUE(w.RateBox()->isEnabled());
}

TEST(GameWindowView, RendersAtCommonScreenSizes) {
  Rig rig;
  TGameWindow& w = *rig.window;
  rig.listWindow.Grid()->selectRow(1);
  rig.listWindow.LoadGameButton()->click();
  // Three plays put the board mid-game before rendering.
  for (int i = 0; i < 3; ++i) rig.Click(kPlay);
  for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
    w.resize(size);
    // Processes pending events so the layout follows the resize before the grab.
    QTest::qWait(0);
    w.RunPendingTimers();
    const QImage image = w.grab().toImage();
    ASSERT_EQ(image.size(), size);
    const QString name = QString("game_window_%1x%2.png").arg(size.width()).arg(size.height());
    // Saves each rendering as a PNG in the binary directory for inspection.
    EXPECT_TRUE(image.save(QString::fromStdString((BinaryDir() / name.toStdString()).string())));
    // The diagram must take more than a third of the height, for example more than 200 px at
    // 800x600.
    EXPECT_GT(w.Diagram()->height(), size.height() / 3);
  }
}

}  // namespace
}  // namespace tav::games::test
