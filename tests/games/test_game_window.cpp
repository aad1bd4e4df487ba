// The game window's controller, headless: games read into the working
// ebook from small PGN texts, the walk through them, animation on a fake
// timer, "Save Game..." checked by pgn-extract and read back, and the
// working files in the private temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "core/fen.h"
#include "core/parser.h"
#include "games/game_window_controller.h"
#include "games_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::RunProgram;
using tav::test::WriteFile;

// Stands in for the host's list of games: highlighted indexes games, and -1 or any index past the
// end means no game is highlighted.
class FakeHost : public TGameWindowHost {
 public:
  std::optional<TGameLocation> HighlightedGame() override {
    if (highlighted < 0 || highlighted >= int(games.size())) return std::nullopt;
    return games[highlighted];
  }
  // Moves on only when a further game exists, so on the last game it returns false and leaves
  // highlighted as it was.
  bool HighlightNextGame() override {
    if (highlighted + 1 >= int(games.size())) return false;
    ++highlighted;
    return true;
  }
  // Keeps the last options the controller reported, so tests can check what it handed back, such
  // as the seconds to animate or the export header.
  void OptionsChanged(const TGameWindowOptions& o) override { options = o; }
  // Ignores the path: when validIndex is true, every file counts as indexed, which makes SaveGame
  // ask before appending.
  bool HasValidIndex(const fs::path&) override { return validIndex; }

  std::vector<TGameLocation> games;
  int highlighted = -1;
  TGameWindowOptions options;
  bool validIndex = false;
};

// Records what the controller asked of the view. Stopping the timer clears only timerRunning and
// keeps timerMs at its last value.
class FakeView : public TGameWindowView {
 public:
  void StartAnimationTimer(int ms) override {
    timerMs = ms;
    timerRunning = true;
  }
  void StopAnimationTimer() override { timerRunning = false; }
  void AnimationChanged(bool on) override { animating = on; }
  void ShowWindow() override { ++shown; }
  // -1 until the timer is first started; shown counts ShowWindow calls.
  int timerMs = -1;
  bool timerRunning = false;
  bool animating = false;
  int shown = 0;
};

class FakeDialogs : public TGameWindowDialogs {
 public:
  // Fills both out parameters whatever it returns, so on Cancel it is the controller that decides
  // which of the two values it keeps.
  bool AskToAnimate(int& seconds, int& after) override {
    seconds = animateSeconds;
    after = animateAfter;
    return animateOk;
  }
  // shownExport is copied before exportWindow can edit o, so it holds the options as the
  // controller passed them in. With no callback set, the window answers false.
  bool RunExportWindow(pgn::TPGNExportOptions& o) override {
    shownExport = o;
    return exportWindow ? exportWindow(o) : false;
  }
  int animateSeconds = 1;
  int animateAfter = kAfterAnimatingGameStop;
  bool animateOk = true;
  std::function<bool(pgn::TPGNExportOptions&)> exportWindow;
  pgn::TPGNExportOptions shownExport;
};

// The ebook dialogs give no value, and RunWithProgress runs its work at once.
class NoEbookDialogs : public TEbookDialogs {
 public:
  std::optional<int> EditNumericAssessment(int) override { return std::nullopt; }
  std::optional<std::string> EditPositionName(const std::string&) override { return std::nullopt; }
  std::optional<std::string> JumpToBoard(TJumpToBoard&) override { return std::nullopt; }
  std::optional<TSetupResult> SetUpPosition(TBook45&, const ChessBoardType&) override {
    return std::nullopt;
  }
  void RunWithProgress(const std::string&, const std::string&,
                       const std::function<void(Progress&)>& work) override {
    // A fresh CountingProgress on each call, so a stop set on Window::progress has no effect on
    // work run here.
    CountingProgress progress;
    work(progress);
  }
  // The ebook-level commands are the ebook window's; the game window asks none.
  bool AboutEbook(const TAboutEbook&) override { return Unexpected(); }
  std::optional<std::string> AskEbookName(const std::string&, const std::string&,
                                          const std::string&) override {
    Unexpected();
    return std::nullopt;
  }
  void ShowPragmas(const std::vector<std::string>&,
                   const std::function<std::string(const std::string&)>&) override {
    Unexpected();
  }
  // The reference it must return does not exist here, so after recording the failure the test
  // aborts.
  pgn::TPGNImportWindows& PGNWindows() override {
    Unexpected();
    std::abort();
  }

 private:
  // Records a non-fatal failure and returns false, so bool overrides can return its result
  // directly.
  static bool Unexpected() {
    ADD_FAILURE() << "the game window asked for an ebook-level dialog";
    return false;
  }
};

class TestClipboard : public Clipboard {
 public:
  std::string Text() override { return text; }
  void SetText(const std::string& t) override { text = t; }
  std::string text;
};

// A game window over a private temporary folder of its own.
class Window {
 public:
  // dir is declared before temp, so it is already built when temp is made from it. The folder is
  // created and limited to owner_all (0700) before the controller gets it as its working folder.
  Window() : temp(dir / "tmp") {
    fs::create_directory(temp);
    fs::permissions(temp, fs::perms::owner_all);
    c = std::make_unique<TGameWindowController>(host, view, dialogs, ebookDialogs, prompts,
                                                progress, clipboard, temp, TEbookWindowSettings{},
                                                TGameWindowOptions{});
  }
  // Writes the text inside the test folder and returns the full path, ready to pass to
  // ImportPGNGame.
  fs::path Write(const std::string& name, const std::string& text) const {
    WriteFile(dir / name, text);
    return dir / name;
  }
  // Loads the first game of a PGN text.
  void Load(const std::string& text) { ASSERT_TRUE(c->ImportPGNGame(Write("game.pgn", text))); }
  // Files left in the temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    // Names come in directory order, unsorted, so tests compare only empty or one-element lists,
    // or counts.
    for (const auto& e : fs::directory_iterator(temp)) names.push_back(e.path().filename());
    return names;
  }
  // The moves shown in the candidate list, in its order.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const TCandidateRowData& r : c->Ebook().Rows()) rows.push_back(r.MoveNotation);
    return rows;
  }
  std::string HighlightedMove() const {
    // A negative row means no candidate is highlighted, and then the result is "".
    const int row = c->Ebook().HighlightedRow();
    return row < 0 ? "" : c->Ebook().Rows()[row].MoveNotation;
  }

  TempDir dir;
  fs::path temp;
  FakeHost host;
  FakeView view;
  FakeDialogs dialogs;
  NoEbookDialogs ebookDialogs;
  ScriptedPrompts prompts;
  CountingProgress progress;
  TestClipboard clipboard;
  // c is declared last, so it is destroyed first, while the fakes it holds references to still
  // exist.
  std::unique_ptr<TGameWindowController> c;
};

// An illegal move records a failure naming the SAN, but the parser's move is still returned.
ChessMoveType Move(const ChessBoardType& board, const std::string& san) {
  TChessParser parser;
  parser.SetBoard(board);
  parser.SetNotation(san);
  EXPECT_TRUE(parser.NotationIsLegal()) << san;
  return parser.GetChessMove();
}

// A main line of five plies, e4 e5 Nf3 Nc6 Bb5, with two variations on the first move, a comment
// before it, and the glyphs $1 on e4 and $14 on Nf3.
const char* const kAnnotatedGame = R"([Event "Club Championship"]
[Site "Town"]
[Date "2020.03.15"]
[Round "2"]
[White "Alpha"]
[Black "Beta"]
[Result "1-0"]

{Start of the game} 1. e4 $1 (1. d4 d5 {A queen's pawn game}) (1. c4) 1... e5
2. Nf3 $14 Nc6 {The knight comes out} 3. Bb5 1-0
)";

TEST(GameWindow, ReadsMainLineVariationsCommentsGlyphsAndHeader) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  EXPECT_TRUE(c.GameIsLoaded());
  EXPECT_EQ(c.GameMoves().size(), 5u);
  // The game's move first, then the variations in the order read.
  EXPECT_EQ(w.Rows(), (std::vector<std::string>{"e4!", "d4", "c4"}));
  EXPECT_EQ(w.HighlightedMove(), "e4!");
  EXPECT_TRUE(c.OnTheGame());
  EXPECT_EQ(c.Ebook().CommentText(), "Start of the game");
  // The date 2020.03.15 shows as 2020-03-15 with its round, and the five plies count as 3 moves.
  EXPECT_EQ(c.HeaderSummary(),
            (std::vector<std::string>{"Town", "Club Championship", "2020-03-15 Round 2", "W: Alpha",
                                      "B: Beta", "1-0 3 moves"}));

  // Plays 1. e4; the only candidate then is the game's reply.
  c.PlayHighlightedCandidate();
  EXPECT_EQ(w.Rows(), (std::vector<std::string>{"...e5"}));
  c.PlayHighlightedCandidate();  // e5
  c.PlayHighlightedCandidate();  // Nf3: a position rate
  // $14 on Nf3 becomes the position's rate, kWhiteAd.
  EXPECT_EQ(c.Ebook().StaticRate(), kWhiteAd);
  c.PlayHighlightedCandidate();  // Nc6
  EXPECT_EQ(c.Ebook().CommentText(), "The knight comes out");
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 5);
  // Past the game's last ply no game move is left, so OnTheGame is false.
  EXPECT_FALSE(c.OnTheGame());
  // The result is the last position's rate.
  EXPECT_EQ(c.Ebook().StaticRate(), kWhiteWins);

  // Into the variation: the comment of its last position.
  c.GoToFirstPosition();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 0);
  EXPECT_EQ(w.HighlightedMove(), "e4!");
  // Row 1 is the d4 variation; playing it leaves the game.
  c.Ebook().SetHighlightedRow(1);
  c.PlayHighlightedCandidate();
  EXPECT_FALSE(c.OnTheGame());
  c.ForwardToEndOfGame();  // off the game it goes to the next branch
  // 1. d4 d5 is two plies, and its end carries the variation's comment.
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);
  EXPECT_EQ(c.Ebook().CommentText(), "A queen's pawn game");
}

TEST(GameWindow, ForwardToEndStopsWhereTheLineLeavesTheGame) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  c.PlayHighlightedCandidate();  // 1. e4
  // A move of the user's own: a new candidate after the game's move.
  c.Ebook().PlayEnteredMove("c5");
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);
  c.BackOnePly();
  EXPECT_EQ(w.Rows(), (std::vector<std::string>{"...e5", "...c5"}));
  c.Ebook().SetHighlightedRow(1);
  c.PlayHighlightedCandidate();
  // Off the game it goes to the next branch, as the ebook window does.
  w.prompts.Expect("message", "VCRNextBranchButtonClick() - There are no candidates.");
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);
  c.GoToFirstPosition();
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 5);
  c.BackToLastBranch();
  // Going back from ply 5, the last position with more than one candidate is ply 1, with e5 and
  // c5.
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 1);  // after 1. e4, with e5 and c5
}

TEST(GameWindow, GameHasThisMoveKnowsEveryPlyOfTheGame) {
  Window w;
  EXPECT_FALSE(w.c->GameIsLoaded());
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  ChessBoardType board = InitialBoard();
  int ply = 0;
  for (const char* san : {"e4", "e5", "Nf3", "Nc6", "Bb5"}) {
    const ChessMoveType m = Move(board, san);
    // Plies count from 1: each move is known only at its own ply, never at the next.
    EXPECT_TRUE(c.GameHasThisMove(++ply, m)) << san;
    EXPECT_FALSE(c.GameHasThisMove(ply + 1, m)) << san;
    board = BoardAfterMove(board, m);
  }
  // Ply 0 is before any move, and d4 is not the game's first move, so both are false.
  EXPECT_FALSE(c.GameHasThisMove(0, Move(InitialBoard(), "e4")));
  EXPECT_FALSE(c.GameHasThisMove(1, Move(InitialBoard(), "d4")));
  // The game window's own list marks the candidates that continue the game.
  EXPECT_TRUE(c.Ebook().Rows()[0].InLoadedGame);
  EXPECT_FALSE(c.Ebook().Rows()[1].InLoadedGame);
}

TEST(GameWindow, FENGameStartsFromItsPositionAndShowsTheFEN) {
  Window w;
  // White king and pawn against the black king, White to move.
  const std::string fen = "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1";
  w.Load("[Event \"Endgame\"]\n[SetUp \"1\"]\n[FEN \"" + fen +
         "\"]\n[Result \"*\"]\n\n1. Kd2 Kd4 *\n");
  TGameWindowController& c = *w.c;
  EXPECT_TRUE(c.InitialBoard() == tav::test::Fen(fen));
  EXPECT_TRUE(c.Ebook().CurrentBoard() == tav::test::Fen(fen));
  EXPECT_EQ(w.Rows(), (std::vector<std::string>{"Kd2"}));
  // With a FEN, the summary holds the Event and then the FEN itself.
  EXPECT_EQ(c.HeaderSummary(), (std::vector<std::string>{"Endgame", fen}));
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);
}

TEST(GameWindow, BadFENIsRefusedWithOneMessageAndTheGameOnShowStays) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  c.PlayHighlightedCandidate();
  const fs::path working = c.WorkingEbookFile();
  // An unreadable text, a board with no kings, and a position where the side not to move is in
  // check.
  for (const char* fen : {"not a position", "8/8/8/8/8/8/8/8 w - - 0 1",
                          "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1" /* Black in check, White to move */}) {
    SCOPED_TRACE(fen);
    w.prompts.Expect("message",
                     "There was a problem interpreting the FEN starting position.\rThe game Gamma "
                     "- Delta (Puzzle, ?, ????.?\?.?\?) was not loaded.");
    EXPECT_FALSE(c.ImportPGNGame(
        w.Write("bad.pgn",
                std::string("[Event \"Puzzle\"]\n[White \"Gamma\"]\n[Black \"Delta\"]\n[FEN \"") +
                    fen + "\"]\n\n1. Kd2 *\n")));
    EXPECT_TRUE(w.prompts.Done());
    // The refused game changes nothing: same working file, header, moves and ply, and no extra
    // file is left in the folder.
    EXPECT_EQ(c.WorkingEbookFile(), working);
    EXPECT_EQ(c.Header().WhitePlayerName, "Alpha");
    EXPECT_EQ(c.GameMoves().size(), 5u);
    EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 1);
    EXPECT_EQ(w.TempFiles(), std::vector<std::string>{working.filename()});
  }
}

// 1. Nf3 Nf6 2. Ng1 Ng8 ... for this many plies.
std::string KnightShuffle(int plies) {
  // The four moves return to the start position, so any ply count is legal.
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string text = "[Event \"Long\"]\n[Result \"1/2-1/2\"]\n\n";
  for (int i = 0; i < plies; ++i) {
    // A move number comes before each White ply: i = 0 gives "1. " and i = 2 gives "2. ".
    if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
    // A line break follows every twelfth ply (i = 11, 23, ...), so lines stay short.
    text += std::string(moves[i % 4]) + (i % 12 == 11 ? "\n" : " ");
  }
  return text + " 1/2-1/2\n";
}

TEST(GameWindow, GameLongerThan500PliesLoadsItsFirst500) {
  Window w;
  // Exactly one information message is allowed, for ply 501.
  w.prompts.Expect("information",
                   "The game is longer than 500 plies: its first 500 plies were loaded.");
  w.Load(KnightShuffle(501));
  EXPECT_TRUE(w.prompts.Done());
  TGameWindowController& c = *w.c;
  EXPECT_EQ(c.GameMoves().size(), 500u);
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 500);
  // After 500 plies the loaded game has nothing left, so the position is off the game.
  EXPECT_FALSE(c.OnTheGame());

  // This window sets no expected prompt, so the game loads with no message at all.
  Window exact;  // 500 plies: no message
  exact.Load(KnightShuffle(500));
  EXPECT_EQ(exact.c->GameMoves().size(), 500u);
}

TEST(GameWindow, StopWhileLoadingKeepsTheMovesReadSoFar) {
  Window w;
  // Progress stops on its second report, and only two plies are kept.
  w.progress.stopAfterReports = 2;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  EXPECT_EQ(c.GameMoves().size(), 2u);
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);
  // The loaded game ends at ply 2, so the last position has no candidates.
  EXPECT_TRUE(c.Ebook().Rows().empty());
}

// Three games without Event tags; the offset of each one's first header line.
struct ThreeGames {
  std::string text;
  std::vector<std::int64_t> offsets;
};
ThreeGames GamesWithoutEvent() {
  ThreeGames g;
  const char* games[] = {
      "[White \"One\"]\n[Black \"X\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 1-0\n\n",
      "[White \"Two\"]\n[Black \"Y\"]\n[Result \"0-1\"]\n\n1. d4 {a comment} d5 2. c4 0-1\n\n",
      "[White \"Three\"]\n[Black \"Z\"]\n[Result \"*\"]\n\n1. c4 *\n"};
  for (const char* game : games) {
    // Each offset is the text's size before its game is appended, so the first is 0.
    g.offsets.push_back(std::int64_t(g.text.size()));
    g.text += game;
  }
  return g;
}

TEST(GameWindow, LoadsAGameWithoutEventTagsFromTheMiddleOfAFile) {
  Window w;
  const ThreeGames g = GamesWithoutEvent();
  const fs::path file = w.Write("games.pgn", g.text);
  // Each location is the file and its byte offset; highlighting index 1 picks the second game.
  w.host.games = {{file, g.offsets[0]}, {file, g.offsets[1]}, {file, g.offsets[2]}};
  w.host.highlighted = 1;
  w.c->LoadGame();
  TGameWindowController& c = *w.c;
  EXPECT_EQ(w.view.shown, 1);
  EXPECT_EQ(c.Header().WhitePlayerName, "Two");
  // 0-1 is read as kBlackWon; the game has three plies, d4 d5 c4.
  EXPECT_EQ(c.Header().Result, kBlackWon);
  EXPECT_EQ(c.GameMoves().size(), 3u);
  EXPECT_EQ(w.Rows(), (std::vector<std::string>{"d4"}));
  // Only the game itself: the one-game copy is gone, the next game is not read.
  EXPECT_EQ(w.TempFiles(), std::vector<std::string>{c.WorkingEbookFile().filename()});

  // "Load Next Game", then nothing after the last one.
  c.LoadNextGame();
  EXPECT_EQ(c.Header().WhitePlayerName, "Three");
  EXPECT_EQ(c.GameMoves().size(), 1u);
  // On the last game HighlightNextGame fails, so the next load beeps and keeps the game on show.
  w.prompts.Expect("beep", "");
  c.LoadNextGame();
  EXPECT_EQ(c.Header().WhitePlayerName, "Three");

  w.host.highlighted = -1;
  w.prompts.Expect("message", "No game is highlighted.");
  c.LoadGame();
}

TEST(GameWindow, AnimationPlaysTheGameOnTheTimerAndStops) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  // Animation starts from the first position, wherever the window stands.
  c.ForwardToEndOfGame();
  w.dialogs.animateSeconds = 2;
  c.AskToAnimateGame();
  EXPECT_EQ(w.host.options.NumberOfSecondsToAnimate, 2);
  EXPECT_TRUE(c.Animating());
  EXPECT_TRUE(w.view.timerRunning);
  EXPECT_TRUE(w.view.animating);
  // Two seconds become a 2000 ms timer and are also reported to the host.
  EXPECT_EQ(w.view.timerMs, 2000);
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 0);
  for (int ply = 1; ply <= 5; ++ply) {
    c.AnimationTick();
    EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), ply);
  }
  EXPECT_TRUE(c.Animating());
  // The sixth tick finds no game move left and, with kAfterAnimatingGameStop, stops the timer and
  // the animation.
  c.AnimationTick();  // the end of the game: stop
  EXPECT_FALSE(c.Animating());
  EXPECT_FALSE(w.view.timerRunning);
  EXPECT_FALSE(w.view.animating);
  c.AnimationTick();  // a late tick does nothing
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 5);
}

TEST(GameWindow, AfterAnimationRestartsOrLoadsTheNextGame) {
  Window w;
  const ThreeGames g = GamesWithoutEvent();
  const fs::path file = w.Write("games.pgn", g.text);
  w.host.games = {{file, g.offsets[1]}, {file, g.offsets[2]}};
  w.host.highlighted = 0;
  w.c->LoadGame();
  TGameWindowController& c = *w.c;

  // Zero seconds still gives a timer of 100 ms.
  w.dialogs.animateSeconds = 0;  // at least 100 ms between moves
  w.dialogs.animateAfter = kAfterAnimatingGameRestartGame;
  c.AskToAnimateGame();
  EXPECT_EQ(w.view.timerMs, 100);
  for (int i = 0; i < 3; ++i) c.AnimationTick();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 3);
  c.AnimationTick();
  // The fourth tick, past c4, restarts the game at ply 0 and keeps animating.
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 0);
  EXPECT_TRUE(c.Animating());
  c.StopAnimation();
  EXPECT_FALSE(w.view.timerRunning);

  w.dialogs.animateAfter = kAfterAnimatingGameNextGame;
  c.AskToAnimateGame();
  // Three ticks play d4 d5 c4; the fourth loads the next game from the host's list.
  for (int i = 0; i < 4; ++i) c.AnimationTick();
  EXPECT_EQ(c.Header().WhitePlayerName, "Three");
  EXPECT_TRUE(c.Animating());
  c.AnimationTick();  // 1. c4
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 1);
  // No game follows Three, so the animation stops instead of loading one.
  c.AnimationTick();  // the list's last game is over
  EXPECT_FALSE(c.Animating());
  EXPECT_FALSE(w.view.timerRunning);

  // Cancel keeps the choice clicked, not the seconds.
  w.dialogs.animateOk = false;
  w.dialogs.animateSeconds = 9;
  w.dialogs.animateAfter = kAfterAnimatingGameStop;
  c.AskToAnimateGame();
  EXPECT_FALSE(c.Animating());
  // Seconds stay at the 0 set earlier, not 9, while the Stop choice is kept.
  EXPECT_EQ(c.Options().NumberOfSecondsToAnimate, 0);
  EXPECT_EQ(c.Options().AfterAnimatingGame, kAfterAnimatingGameStop);
}

TEST(GameWindow, ClosingMidAnimationLeavesNoTimerAndNoFiles) {
  Window w;
  w.Load(kAnnotatedGame);
  w.c->AskToAnimateGame();
  w.c->AnimationTick();
  ASSERT_TRUE(w.view.timerRunning);
  // Closing stops the timer and the animation; the controller stays usable, as the next call
  // shows.
  w.c->WindowClosing();
  EXPECT_FALSE(w.view.timerRunning);
  EXPECT_FALSE(w.c->Animating());

  w.c->AskToAnimateGame();
  ASSERT_TRUE(w.view.timerRunning);
  const fs::path working = w.c->WorkingEbookFile();
  EXPECT_EQ(working.parent_path(), w.temp);
  // The working ebook sits in the private folder and its name begins with "$GAME$".
  EXPECT_EQ(working.filename().string().rfind("$GAME$", 0), 0u);
  // Destroying the controller stops the timer and removes its working file.
  w.c.reset();
  EXPECT_FALSE(w.view.timerRunning);
  EXPECT_TRUE(w.TempFiles().empty());
}

TEST(GameWindow, WorkingEbooksHaveNamesOfTheirOwnAndOnlyTheLastStays) {
  Window w;
  w.Load(kAnnotatedGame);
  const fs::path first = w.c->WorkingEbookFile();
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(ModeOf(w.temp) & 0777, 0700u);
  Window other;  // another running program with the same folder
  // The second controller uses other's fakes but w's folder; other's own controller stays on its
  // own folder.
  other.temp = w.temp;
  auto second = std::make_unique<TGameWindowController>(
      other.host, other.view, other.dialogs, other.ebookDialogs, other.prompts, other.progress,
      other.clipboard, w.temp, TEbookWindowSettings{}, TGameWindowOptions{});
  ASSERT_TRUE(second->ImportPGNGame(w.Write("two.pgn", KnightShuffle(4))));
  EXPECT_NE(second->WorkingEbookFile(), first);
  w.Load(KnightShuffle(6));
  EXPECT_NE(w.c->WorkingEbookFile(), first);
  // Loading another game gives a new name and removes the previous working file; the other
  // controller's file stays.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(w.TempFiles().size(), 2u);
  // The other program's game is untouched.
  second->ForwardToEndOfGame();
  EXPECT_EQ(second->Ebook().NumberOfPliesPlayed(), 4);
  second.reset();
  // Destroying the second controller removes only its own file.
  EXPECT_EQ(w.TempFiles().size(), 1u);
}

TEST(GameWindow, MakeThisTheLastPositionTruncatesTheGame) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  c.PlayHighlightedCandidate();
  c.PlayHighlightedCandidate();
  c.MakeThisTheLastPosition();
  // At ply 2 the game is cut to its first two moves, and no candidates remain.
  EXPECT_EQ(c.GameMoves().size(), 2u);
  EXPECT_TRUE(c.Ebook().Rows().empty());
  c.GoToFirstPosition();
  c.ForwardToEndOfGame();
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 2);

  c.GoToFirstPosition();
  // At the first position every move is cut.
  c.MakeThisTheLastPosition();
  EXPECT_TRUE(c.GameMoves().empty());
  EXPECT_TRUE(c.Ebook().Rows().empty());
}

TEST(GameWindow, NewGameStartsEmptyFromTheInitialPosition) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  c.NewGame();
  EXPECT_FALSE(c.GameIsLoaded());
  EXPECT_TRUE(c.GameMoves().empty());
  EXPECT_TRUE(c.Ebook().Rows().empty());
  EXPECT_TRUE(c.Ebook().CurrentBoard() == InitialBoard());
  EXPECT_TRUE(c.HeaderSummary().empty());
  EXPECT_EQ(c.Header().DateYear, "????");
  EXPECT_EQ(c.Header().Result, kGameResultUnknown);
  c.Ebook().PlayEnteredMove("e4");
  EXPECT_EQ(c.Ebook().NumberOfPliesPlayed(), 1);
}

TEST(GameWindow, SaveGameIsReadByPgnExtractAndLoadsBackEqual) {
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  const fs::path out = w.dir / "saved.pgn";
  // Sets the output file and AppendOrErase = 1, then answers OK.
  w.dialogs.exportWindow = [&](pgn::TPGNExportOptions& o) {
    o.PGNExportFileName = out.string();
    o.PGNExportAppendOrErase = 1;
    return true;
  };
  c.SaveGame();
  // The export window showed the game's own header.
  EXPECT_EQ(w.dialogs.shownExport.PGNExportWhite, "Alpha");
  // The month comes from the game's 2020.03.15 date as "03".
  EXPECT_EQ(w.dialogs.shownExport.PGNExportDateMonth, "03");
  EXPECT_EQ(w.dialogs.shownExport.PGNExportGameResult, pgn::kExportResultWhiteWon);
  // The header given to the export window is also stored in the host's options.
  EXPECT_EQ(w.host.options.Export.PGNExportEvent, "Club Championship");

  const fs::path log = w.dir / "pgn-extract.log";
  const tav::test::RunResult r =
      RunProgram({pgnExtract, "-s", "-o" + (w.dir / "checked.pgn").string(), "-l" + log.string(),
                  out.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(log), "");
  EXPECT_NE(ReadFile(w.dir / "checked.pgn").find("[White \"Alpha\"]"), std::string::npos);

  Window back;
  ASSERT_TRUE(back.c->ImportPGNGame(out));
  TGameWindowController& b = *back.c;
  ASSERT_EQ(b.GameMoves().size(), c.GameMoves().size());
  for (std::size_t i = 0; i < c.GameMoves().size(); ++i)
    EXPECT_TRUE(MovesAreEqual(b.GameMoves()[i], c.GameMoves()[i])) << i;
  EXPECT_EQ(b.HeaderSummary(), c.HeaderSummary());
  c.GoToFirstPosition();
  // Walks both games in step, comparing candidates, comment and rate at each position, including
  // the last, then stops once c is off the game.
  for (;;) {
    EXPECT_EQ(back.Rows(), w.Rows()) << c.Ebook().NumberOfPliesPlayed();
    EXPECT_EQ(b.Ebook().CommentText(), c.Ebook().CommentText());
    EXPECT_EQ(b.Ebook().StaticRate(), c.Ebook().StaticRate());
    if (!c.OnTheGame()) break;
    c.PlayHighlightedCandidate();
    b.PlayHighlightedCandidate();
  }
  EXPECT_EQ(b.Ebook().NumberOfPliesPlayed(), 5);
}

TEST(GameWindow, SaveGameCancelledOrRefusedKeepsTheExportHeader) {
  Window w;
  w.Load(kAnnotatedGame);
  TGameWindowController& c = *w.c;
  TGameWindowOptions options;
  options.Export.PGNExportWhite = "Before";
  options.Export.PGNExportFileName = (w.dir / "first.pgn").string();
  c.SetOptions(options);
  w.dialogs.exportWindow = [&](pgn::TPGNExportOptions& o) {
    // Picks a new file name but answers Cancel.
    o.PGNExportFileName = (w.dir / "chosen.pgn").string();
    return false;
  };
  c.SaveGame();
  EXPECT_EQ(w.host.options.Export.PGNExportWhite, "Before");
  // What the window stores stays, even on Cancel.
  EXPECT_EQ(w.host.options.Export.PGNExportFileName, (w.dir / "chosen.pgn").string());
  EXPECT_FALSE(fs::exists(w.dir / "chosen.pgn"));

  // A file with a valid index: only Yes adds the game.
  w.host.validIndex = true;
  w.dialogs.exportWindow = [](pgn::TPGNExportOptions&) { return true; };
  for (Answer answer : {Answer::kNo, Answer::kCancel}) {
    w.prompts.Expect("question",
                     "Adding this game means the file must be re-indexed before the next "
                     "search.  Add the game anyway?",
                     answer);
    c.SaveGame();
    EXPECT_EQ(w.host.options.Export.PGNExportWhite, "Before");
    EXPECT_FALSE(fs::exists(w.dir / "chosen.pgn"));
  }
  w.prompts.Expect("question",
                   "Adding this game means the file must be re-indexed before the next "
                   "search.  Add the game anyway?",
                   Answer::kYes);
  c.SaveGame();
  // Once written, the game's own header replaces "Before" in the stored options.
  EXPECT_EQ(w.host.options.Export.PGNExportWhite, "Alpha");
  EXPECT_NE(ReadFile(w.dir / "chosen.pgn").find("1. e4 $1 (1. d4 d5"), std::string::npos);
}

}  // namespace
}  // namespace tav::games::test
