/*
 * Tests fetching a user's last Lichess game and importing it: TLichessLoader requests it from a
 * FakeServer, reports through a view, and advances only when the test calls TimerTick. A game the
 * user played goes into the repertoire ebook of the user's colour, with a bookmark at the first
 * new move, and is appended to the PGN file. The temporary folder must be empty after every
 * outcome. LichessRig wires the settings, ebooks, view, a clock that never waits and the loader
 * together; RunTimer plays the part of the window's timer. Further tests cover failed or wrong
 * downloads, cancelling, re-entry during an import, handle and side rules, the set-up check and
 * the command-line tool.
 */
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/parser.h"
#include "fake_server.h"
#include "online/lichess.h"
#include "online/lichess_loader.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::RunProgram;
using tav::test::RunResult;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::WriteFile;

// Builds one PGN game with the given players and movetext, always scored 1-0 and followed by blank
// lines.
std::string Game(const std::string& white, const std::string& black, const std::string& moves) {
  return "[Event \"Rated blitz game\"]\n"
         "[Site \"https://lichess.org/AbCd1234\"]\n"
         "[Date \"2024.03.09\"]\n"
         "[White \"" +
         white +
         "\"]\n"
         "[Black \"" +
         black +
         "\"]\n"
         "[Result \"1-0\"]\n"
         "[WhiteElo \"1815\"]\n"
         "[BlackElo \"1790\"]\n"
         "[Variant \"Standard\"]\n"
         "[TimeControl \"180+0\"]\n\n" +
         moves + " 1-0\n\n\n";
}

// The user (stored as "Tester_1") had White here, with "tester_1" as
// Lichess writes it; the other game the user had Black.
const std::string kWhiteGame =
    Game("tester_1", "someone", "1. e4 { [%clk 0:03:00] } 1... e5 { [%clk 0:03:00] } 2. Nf3 Nc6");
// kWhiteGame spells the user "tester_1" while the settings hold "Tester_1", so it checks that the
// name match ignores case.
const std::string kBlackGame = Game("someone", "Tester_1", "1. d4 d5 2. c4");

// Parses SAN against board. An illegal move fails the test but still returns whatever the parser
// holds.
ChessMoveType Move(const ChessBoardType& board, const std::string& san) {
  TChessParser parser;
  parser.SetBoard(board);
  parser.SetNotation(san);
  EXPECT_TRUE(parser.NotationIsLegal()) << san;
  return parser.GetChessMove();
}

// The bookmark line of an ebook as moves from the start.
std::vector<ChessMoveType> BookmarkLine(const std::string& ebook) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(ebook);
  std::vector<ChessMoveType> line;
  ChessMoveType move;
  // Plies are counted from 1, and the line ends at the first ply for which ReadBookmarkPastMove
  // returns false.
  for (int ply = 1; book.ReadBookmarkPastMove(ply, move); ++ply) line.push_back(move);
  return line;
}

// Position counts before and after a run show whether an import added anything.
std::int64_t Positions(const std::string& ebook) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(ebook);
  return book.NumberOfPositions();
}

// Records the loader's calls to the window. showCalls shows that a second command only brings the
// window forward, and timer tells RunTimer whether ticking should go on.
class RecordingView : public TLichessLoadingView {
 public:
  void ShowLoadingWindow() override {
    shown = true;
    ++showCalls;
  }
  void HideLoadingWindow() override { shown = false; }
  void SetLoadingStatus(const std::string& text) override { statuses.push_back(text); }
  void SetLoadTimerEnabled(bool enabled) override { timer = enabled; }
  void ConfigureLichess() override { ++configureCalls; }
  bool shown = false;
  int showCalls = 0;
  bool timer = false;
  int configureCalls = 0;
  std::vector<std::string> statuses;
};

// The clock always reads 0 and SleepMs returns at once, so the test never waits on it.
class NoSleep : public Clock {
 public:
  std::int64_t TicksMs() override { return 0; }
  void SleepMs(int) override {}
};

class NoProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return false; }
};

// Two repertoire ebooks, a PGN file, a private temporary folder, a fake
// Lichess and the loader as the main window runs it.
class LichessRig {
 public:
  // Points the loader at the fake server, creates the games folder and a temporary folder readable
  // only by the owner (mode 0700), and creates both repertoire ebooks empty.
  LichessRig() : fClient(UserAgent("tavolin")) {
    settings.LichessHandle = "Tester_1";
    settings.LichessWhiteRepertoire = (dir / "White.4MD").string();
    settings.LichessBlackRepertoire = (dir / "Black.4MD").string();
    settings.LichessPGNFile = (dir / "games" / "lichess.pgn").string();
    settings.LichessAddGamesToPGNFile = true;
    settings.ServiceAddress = server.Address();
    fs::create_directory(dir / "games");
    fs::create_directory(Temporary());
    ::chmod(Temporary().c_str(), 0700);
    for (const std::string& ebook :
         {settings.LichessWhiteRepertoire, settings.LichessBlackRepertoire}) {
      ScriptedPrompts quiet;
      TBook45 book(quiet);
      EXPECT_TRUE(book.CreateDatabase(ebook));
    }
    // The White repertoire knows 1.e4 e5 already.
    WriteFile(dir / "known.pgn", "[Event \"known\"]\n\n1. e4 e5 *\n");
    // Imports 1.e4 e5 into the White ebook. That gives it 3 positions (start, after e4, after e5),
    // which later counts build on.
    ScriptedPrompts quiet;
    NoProgress none;
    TLichessEbookFiles files(quiet, none, {});
    EXPECT_EQ(files.ImportGameInto(settings.LichessWhiteRepertoire, (dir / "known.pgn").string()),
              TLichessEbooks::TOutcome::kImported);
  }

  fs::path Temporary() { return dir / "tmp"; }
  // The loader adds "?max=1" to this path when it requests the game.
  std::string GamePath() const { return "/api/games/user/Tester_1"; }

  void Load() { loader.AskToLoadLastLichessGame(settings, Temporary()); }
  // Ticks as the 200 ms timer would until the download and import are over.
  void RunTimer() {
    for (int i = 0; i < 1000 && loader.Busy(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (view.timer) loader.TimerTick();
    }
    ASSERT_FALSE(loader.Busy());
    EXPECT_FALSE(view.timer);
  }
  bool TemporaryIsEmpty() { return fs::is_empty(Temporary()); }

  TempDir dir;
  FakeServer server;
  TLichessSettings settings;
  ScriptedPrompts prompts;
  RecordingView view;
  NoSleep clock;
  NoProgress progress;
  // Members are built in declaration order. loader comes last, so the client, prompts, clock, view
  // and ebooks it is handed already exist.
  TLichessEbookFiles ebooks{prompts, progress, {}};

 private:
  TCurlHttpClient fClient;

 public:
  TLichessLoader loader{fClient, prompts, clock, view, ebooks};
};

TEST(Lichess, TheUsersGameGoesIntoTheRepertoireOfTheirColourWithTheNoveltyBookmark) {
  LichessRig rig;
  rig.server.Serve(rig.GamePath(), 200, kWhiteGame, "application/x-chess-pgn");
  const std::int64_t blackBefore = Positions(rig.settings.LichessBlackRepertoire);
  rig.Load();
  // Load returns with the window shown and the timer running; the download and import finish only
  // through later ticks.
  EXPECT_TRUE(rig.view.shown);
  EXPECT_TRUE(rig.view.timer);
  rig.RunTimer();
  EXPECT_EQ(rig.server.LastPath(), "/api/games/user/Tester_1?max=1");
  // rfind(…, 0) == 0 checks that the User-Agent begins with "tavolin/".
  EXPECT_EQ(rig.server.LastUserAgent().rfind("tavolin/", 0), 0u);
  EXPECT_FALSE(rig.view.shown);
  ASSERT_GE(rig.view.statuses.size(), 2u);
  EXPECT_EQ(rig.view.statuses[rig.view.statuses.size() - 2], "Completed download...");
  EXPECT_EQ(rig.view.statuses.back(), "Importing game...");

  // The novelty is 2.Nf3: the bookmark line runs up to it.
  ChessBoardType b = InitialBoard();
  const std::vector<ChessMoveType> line = BookmarkLine(rig.settings.LichessWhiteRepertoire);
  // The bookmark line is 1.e4 e5 2.Nf3, ending at the first move the ebook did not know.
  ASSERT_EQ(line.size(), 3u);
  EXPECT_TRUE(MovesAreEqual(line[0], Move(b, "e4")));
  // 3 known positions plus those after 2.Nf3 and 2...Nc6 make 5, so moves after the novelty are
  // stored too.
  EXPECT_EQ(Positions(rig.settings.LichessWhiteRepertoire), 5);
  EXPECT_EQ(Positions(rig.settings.LichessBlackRepertoire), blackBefore);
  // The PGN file did not exist, so it holds a newline followed by the game.
  EXPECT_EQ(ReadFile(rig.settings.LichessPGNFile), "\n" + kWhiteGame);
  EXPECT_TRUE(rig.TemporaryIsEmpty());

  // The next game, where the user had Black, goes into the Black ebook, and
  // the PGN file keeps both.
  LichessRig black;
  black.server.Serve(black.GamePath(), 200, kBlackGame, "application/x-chess-pgn");
  WriteFile(black.settings.LichessPGNFile, kWhiteGame);
  black.Load();
  black.RunTimer();
  const std::vector<ChessMoveType> blackLine = BookmarkLine(black.settings.LichessBlackRepertoire);
  // The Black ebook starts empty, so the first move is already new and the bookmark line is just
  // 1.d4.
  ASSERT_EQ(blackLine.size(), 1u);  // an empty ebook: the first move is new
  EXPECT_TRUE(MovesAreEqual(blackLine[0], Move(b, "d4")));
  // The start position plus the positions after d4, d5 and c4 make 4.
  EXPECT_EQ(Positions(black.settings.LichessBlackRepertoire), 4);
  // Appending to an existing file adds a newline followed by the new game.
  EXPECT_EQ(ReadFile(black.settings.LichessPGNFile), kWhiteGame + "\n" + kBlackGame);
}

TEST(Lichess, AFailedDownloadImportsNothingAndTheWindowSaysWhy) {
  const struct {
    int status;  // 0: a server that never answers in time
    const char* told;
  } cases[] = {
      {404, "Lichess has no player named \"Tester_1\" (the server answered 404 Not Found)."},
      {429,
       "Lichess is limiting requests (the server answered 429 Too Many Requests). Please wait a "
       "minute before trying again."},
      {500,
       "Lichess could not answer just now (the server answered 500 Internal Server Error). "
       "Please try again later."},
      {0, "The server did not answer within 0.3 seconds."},
  };
  for (const auto& c : cases) {
    LichessRig rig;
    if (c.status) {
      rig.server.Serve(rig.GamePath(), c.status, kWhiteGame, "application/x-chess-pgn");
    } else {
      rig.server.Hold(rig.GamePath());
      // 300 matches the 0.3 seconds in the expected message, and 1 << 20 matches the
      // 1,048,576-byte limit tested below.
      rig.loader.SetLimits({2000, 300, 1 << 20});
    }
    const std::int64_t before = Positions(rig.settings.LichessWhiteRepertoire);
    rig.Load();
    rig.RunTimer();
    // After a failure the window stays open with the reason, and nothing is imported or written.
    EXPECT_TRUE(rig.view.shown) << c.status;
    EXPECT_EQ(rig.view.statuses.back(), std::string("The process failed with \r") + c.told);
    EXPECT_EQ(Positions(rig.settings.LichessWhiteRepertoire), before);
    EXPECT_FALSE(fs::exists(rig.settings.LichessPGNFile));
    EXPECT_TRUE(rig.TemporaryIsEmpty());
    // "Cancel" now closes the window.
    rig.loader.Cancel();
    EXPECT_FALSE(rig.view.shown);
  }
}

TEST(Lichess, AnAnswerThatIsNoGameOfTheUserImportsNothingAndSaysWhich) {
  // The game padded with 1 MiB of spaces is larger than the loader's limit.
  const std::string big = kWhiteGame + std::string(1 << 20, ' ');
  const struct {
    std::string body;
    std::string information;  // "" when the window tells instead
    std::string status;
  } cases[] = {
      {"", "Nothing was downloaded from lichess.", ""},
      {"<html><body>Not a game</body></html>",
       "The downloaded file does not contain a game played by Tester_1.", ""},
      {Game("someone", "other", "1. e4 e5"),
       "The downloaded file does not contain a game played by Tester_1.", ""},
      // The first line that quotes the user decides.
      {"[Annotator \"Tester_1\"]\n" + kWhiteGame,
       "The downloaded file does not contain a game played by Tester_1.", ""},
      {big, "",
       "The process failed with \rThe answer was larger than 1,048,576 bytes. That is no single "
       "game, so nothing was imported."},
  };
  for (const auto& c : cases) {
    LichessRig rig;
    rig.server.Serve(rig.GamePath(), 200, c.body, "application/x-chess-pgn");
    // Only cases with an information text expect a prompt. The oversized answer is reported in the
    // window's status instead.
    if (!c.information.empty()) rig.prompts.Expect("information", c.information);
    const std::int64_t before = Positions(rig.settings.LichessWhiteRepertoire);
    rig.Load();
    rig.RunTimer();
    if (!c.status.empty()) {
      EXPECT_EQ(rig.view.statuses.back(), c.status);
    }
    EXPECT_EQ(Positions(rig.settings.LichessWhiteRepertoire), before);
    EXPECT_TRUE(rig.TemporaryIsEmpty());
    // Done confirms that every expected prompt was used.
    EXPECT_TRUE(rig.prompts.Done());
  }
}

TEST(Lichess, CancelAbortsTheTransferAndAnotherCommandOnlyBringsTheWindowForward) {
  LichessRig rig;
  // The server sends the first 40 bytes of the game and then holds the connection, so the download
  // is still running when the test acts.
  rig.server.HoldAfter(rig.GamePath(), kWhiteGame.substr(0, 40));
  rig.Load();
  ASSERT_TRUE(rig.server.WaitUntilHolding());
  rig.loader.TimerTick();
  EXPECT_EQ(rig.view.statuses.back(), "Starting...");
  // One download at a time.
  rig.Load();
  EXPECT_EQ(rig.view.showCalls, 2);
  EXPECT_EQ(rig.server.Requests(), 1);

  rig.loader.Cancel();
  EXPECT_EQ(rig.view.statuses.back(), "Cancelling...");
  // Cancel only asks the transfer to stop. Ticking must continue until the loader reports the
  // cancellation, and the White ebook keeps its 3 positions.
  rig.RunTimer();  // the server still holds the rest of the game
  EXPECT_EQ(rig.view.statuses.back(), "The download was cancelled; nothing was imported.");
  EXPECT_EQ(Positions(rig.settings.LichessWhiteRepertoire), 3);
  EXPECT_FALSE(fs::exists(rig.settings.LichessPGNFile));
  EXPECT_TRUE(rig.TemporaryIsEmpty());
  // The second Cancel, after the run has ended, closes the window.
  rig.loader.Cancel();
  EXPECT_FALSE(rig.view.shown);

  // The state was reset: the next download runs as the first.
  rig.server.Release();
  rig.server.Serve("/api/games/user/tester_2", 200, Game("tester_2", "x", "1. c4"),
                   "application/x-chess-pgn");
  rig.settings.LichessHandle = "tester_2";
  rig.Load();
  rig.RunTimer();
  // The new game adds only the position after 1.c4 to the 3 already there, so 4 shows a normal run
  // after a cancelled one.
  EXPECT_EQ(Positions(rig.settings.LichessWhiteRepertoire), 4);
}

TEST(Lichess, ABadHandleOrAMissingSetUpIsRefusedBeforeAnyRequest) {
  LichessRig rig;
  rig.server.Serve("/api/games/user/:name", 200, kWhiteGame, "application/x-chess-pgn");
  for (const std::string& handle : std::vector<std::string>{
           "a", "x/../../admin", "name?max=100", "bad name", std::string(31, 'a'), "magnus%2F"}) {
    rig.settings.LichessHandle = handle;
    rig.prompts.Expect("information", InvalidHandleMessage(handle));
    rig.Load();
  }
  rig.settings.LichessHandle = "";
  rig.prompts.Expect("information", "Lichess integration has not been set up yet.");
  rig.Load();
  rig.settings.LichessHandle = "Tester_1";
  rig.settings.LichessPGNFile = "";
  rig.prompts.Expect("information", "Lichess integration has not been set up yet.");
  rig.Load();
  // Each of the 8 refusals (6 bad handles, an empty handle and a missing PGN file) opens the
  // Lichess configuration, and none of them reaches the server.
  EXPECT_EQ(rig.view.configureCalls, 8);
  EXPECT_FALSE(rig.loader.Busy());
  EXPECT_EQ(rig.server.Requests(), 0);
}

// An ebook host that, while the game is imported, gets a timer tick and
// the menu command again, as a window's own event loop would let happen.
class ReentrantEbooks : public TLichessEbooks {
 public:
  // Simulates a window event loop during the import: it ticks the timer and repeats the menu
  // command, then records which ebook it was given and the text of the game file.
  TOutcome ImportGameInto(const std::string& ebook, const std::string& pgnFile) override {
    loader->TimerTick();
    loader->AskToLoadLastLichessGame(*settings, temporary);
    seen = ebook;
    seenText = ReadFile(pgnFile);
    return outcome;
  }
  TLichessLoader* loader = nullptr;
  const TLichessSettings* settings = nullptr;
  fs::path temporary;
  std::string seen;
  std::string seenText;
  TOutcome outcome = TOutcome::kImported;
};

TEST(Lichess, TheImportStepsTellWhatFailedAndNothingRunsTwice) {
  LichessRig rig;
  rig.server.Serve(rig.GamePath(), 200, kBlackGame, "application/x-chess-pgn");
  ScriptedPrompts prompts;
  ReentrantEbooks ebooks;
  TCurlHttpClient client("test");
  // A second loader uses these ebooks and its own prompts, so the test can check exactly which
  // prompts appear.
  TLichessLoader loader(client, prompts, rig.clock, rig.view, ebooks);
  ebooks.loader = &loader;
  ebooks.settings = &rig.settings;
  ebooks.temporary = rig.Temporary();
  // The PGN file's folder does not exist, so appending must fail. The failure is reported with a
  // beep and the folder, ending in "/".
  rig.settings.LichessPGNFile = (rig.dir / "no folder" / "x.pgn").string();

  prompts.Expect("beep", "");
  prompts.Expect("information", "This PGN file could not be updated with this game: " +
                                    (rig.dir / "no folder").string() + "/");
  loader.AskToLoadLastLichessGame(rig.settings, rig.Temporary());
  for (int i = 0; i < 1000 && loader.Busy(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    loader.TimerTick();
  }
  // The user had Black, so the Black repertoire is used. The game file holds the game alone, and
  // the re-entrant command causes no second request.
  EXPECT_EQ(ebooks.seen, rig.settings.LichessBlackRepertoire);
  EXPECT_EQ(ebooks.seenText, kBlackGame);
  EXPECT_EQ(rig.server.Requests(), 1);

  // Each failed ebook outcome gives a beep and a message naming the ebook's folder.
  for (const auto& [outcome, text] :
       {std::pair{TLichessEbooks::TOutcome::kNotOpened, "This ebook could not be opened: "},
        std::pair{TLichessEbooks::TOutcome::kNotFound, "This ebook could not be found: "}}) {
    ebooks.outcome = outcome;
    prompts.Expect("beep", "");
    prompts.Expect("information", text + rig.dir.Path().string() + "/");
    loader.AskToLoadLastLichessGame(rig.settings, rig.Temporary());
    for (int i = 0; i < 1000 && loader.Busy(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      loader.TimerTick();
    }
  }
  EXPECT_TRUE(prompts.Done());
}

TEST(Lichess, TheSideIsTheTagOfTheFirstLineQuotingTheUser) {
  const struct {
    std::string text;
    TLichessSide side;
  } cases[] = {
      {"[White \"Tester_1\"]\n[Black \"x\"]\n", TLichessSide::kWhite},
      {"[White \"x\"]\r\n[Black \"TESTER_1\"]\r\n", TLichessSide::kBlack},
      {"  [Black \"tester_1\"]", TLichessSide::kBlack},
      // Other tags than White and Black, even ones that begin alike.
      {"[WhiteTeam \"Tester_1\"]\n[White \"Tester_1\"]\n", TLichessSide::kNone},
      {"[Event \"Tester_1\"]\n[White \"Tester_1\"]\n", TLichessSide::kNone},
      // The name must be the quoted value, not a part of it.
      {"[White \"Tester_12\"]\n[Black \"Tester_1x\"]\n", TLichessSide::kNone},
      {"1. e4 {\"Tester_1\" [White} e5\n[White \"Tester_1\"]", TLichessSide::kNone},
      {"", TLichessSide::kNone},
  };
  // The first line whose quoted value equals the user, ignoring case, decides the side. Only White
  // and Black tags count; a WhiteTeam or Event line, or a quote inside a move comment, found first
  // gives kNone. CRLF line ends and leading spaces are accepted.
  for (const auto& c : cases) EXPECT_EQ(FindLichessSide(c.text, "Tester_1"), c.side) << c.text;
}

TEST(Lichess, HandlesAddressesAndTheSetUpChecks) {
  for (const std::string& good :
       std::vector<std::string>{"ab", "Tester_1", "a-b_c", std::string(30, 'z')}) {
    // Handles from 2 to 30 characters of letters, digits, '-' and '_' are accepted. Dots, slashes,
    // spaces and non-ASCII letters are refused.
    EXPECT_TRUE(IsValidLichessHandle(good)) << good;
  }
  for (const std::string& bad :
       std::vector<std::string>{"", "a", std::string(31, 'z'), "a b", "a/b", "a?b", "é_é", "a.b"}) {
    EXPECT_FALSE(IsValidLichessHandle(bad)) << bad;
  }
  // The trailing slash of the base address is not doubled, and the handle is percent-encoded, for
  // example "/" becomes %2F and " " becomes %20.
  EXPECT_EQ(LichessLastGameAddress("https://lichess.org/", "Tester_1"),
            "https://lichess.org/api/games/user/Tester_1?max=1");
  EXPECT_EQ(LichessLastGameAddress("http://127.0.0.1:8080", "a/b?c d"),
            "http://127.0.0.1:8080/api/games/user/a%2Fb%3Fc%20d?max=1");
  EXPECT_EQ(RemoveBlanks(" Test er_1 "), "Tester_1");

  TempDir dir;
  WriteFile(dir / "W.4MD", "");
  WriteFile(dir / "B.4MD", "");
  const std::string w = (dir / "W.4MD").string(), b = (dir / "B.4MD").string();
  const struct {
    TLichessSettings s;
    std::string refusal;
  } cases[] = {
      {{"  ", w, b, "", false}, "The Lichess handle must be filled in."},
      {{"a", w, b, "", false}, InvalidHandleMessage("a")},
      {{"me", "", b, "", false}, "The White repertoire ebook does not exist."},
      {{"me", w, (dir / "none.4MD").string(), "", false},
       "The Black repertoire ebook does not exist."},
      {{"me", w, b, "a.pg", true}, "The PGN file must be set."},
      {{" m e ", w, b, "a.pg", false}, ""},
      {{"me", w, b, (dir / "new.pgn").string(), true}, ""},
  };
  // Each case is checked on a copy, because CheckLichessSetup can change the settings it checks.
  for (auto c : cases) {
    EXPECT_EQ(CheckLichessSetup(c.s), c.refusal) << c.s.LichessHandle;
  }
  TLichessSettings spaced{" m e ", w, b, "", false};
  CheckLichessSetup(spaced);
  // The check removes blanks from the handle it was given, turning " m e " into "me".
  EXPECT_EQ(spaced.LichessHandle, "me");

  EXPECT_EQ(LichessFilePanel(w, false).Name, "W.4MD");
  EXPECT_EQ(LichessFilePanel(w, false).Folder, dir.Path().string() + "/");
  // A missing PGN file is shown as "<not set>" with its folder kept, whereas a missing ebook gets
  // an empty folder.
  EXPECT_EQ(LichessFilePanel("/nowhere/x.pgn", true).Name, "<not set>");
  EXPECT_EQ(LichessFilePanel("/nowhere/x.pgn", true).Folder, "/nowhere/");
  EXPECT_EQ(LichessFilePanel("/nowhere/x.4MD", false).Folder, "");
}

std::string Cli() {
  return (tav::test::BinaryDir() / "src/cli/tavolin-cli").string();
}

TEST(LichessCli, LichessLastLoadsTheGameWithoutAWindow) {
  LichessRig rig;
  rig.server.Serve(rig.GamePath(), 200, kWhiteGame, "application/x-chess-pgn");
  rig.server.Serve("/api/games/user/nobody", 404, "{\"error\":\"Not found\"}", "application/json");
  const std::vector<std::string> files = {"--white",    rig.settings.LichessWhiteRepertoire,
                                          "--black",    rig.settings.LichessBlackRepertoire,
                                          "--base-url", rig.server.Address()};
  std::vector<std::string> argv = {Cli(), "lichess-last", "Tester_1"};
  argv.insert(argv.end(), files.begin(), files.end());
  argv.insert(argv.end(), {"--pgn", rig.settings.LichessPGNFile});
  RunResult ok = RunProgram(argv);
  ASSERT_EQ(ok.status, 0) << ok.err;
  // The tool reports the ebook, the 2 positions added (after Nf3 and Nc6) and the PGN file it
  // appended to.
  EXPECT_EQ(ok.out, "The game went into the White repertoire " +
                        rig.settings.LichessWhiteRepertoire +
                        " (2 positions added)\nand was "
                        "appended to " +
                        rig.settings.LichessPGNFile + "\n");
  EXPECT_EQ(BookmarkLine(rig.settings.LichessWhiteRepertoire).size(), 3u);
  EXPECT_EQ(ReadFile(rig.settings.LichessPGNFile), "\n" + kWhiteGame);

  argv = {Cli(), "lichess-last", "nobody"};
  argv.insert(argv.end(), files.begin(), files.end());
  RunResult missing = RunProgram(argv);
  // A handle unknown to the server exits with 1 and prints the same wording as the window.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "tavolin-cli lichess-last: Lichess has no player named \"nobody\" (the server "
            "answered 404 Not Found).\n");

  argv = {Cli(), "lichess-last", "../admin"};
  argv.insert(argv.end(), files.begin(), files.end());
  RunResult bad = RunProgram(argv);
  // An invalid handle exits with 2 before any request, so the server's total stays at 2.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "tavolin-cli lichess-last: " + InvalidHandleMessage("../admin") + "\n");
  EXPECT_EQ(rig.server.Requests(), 2);
}

}  // namespace
}  // namespace tav::online::test
