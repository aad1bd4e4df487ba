// The main window's side of the online commands without windows: the last
// Lichess game and the watched files go into ebooks opened through the main
// controller, with real ebook files in a private home.
#include "shell/online_hosts.h"
#include "shell/pgn_preferences.h"
#include "shell_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Hero wins as White: 1.e4 e5 2.Nf3 Nc6 3.Bb5; the fixture writes it as game.pgn, and it is also
// the first game of the watched log.
const char* const kGame =
    "[Event \"Rated blitz game\"]\n[White \"Hero\"]\n[Black \"Villain\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n";

// The options of an import as the preferences keep them, never cancelled.
class TStoredImportOptions : public pgn::TImportOptionsSource {
 public:
  // Only a reference is kept, so the preferences must outlive this object; the fixture declares it
  // after preferences, which keeps that order.
  explicit TStoredImportOptions(const TProgramPreferencesRecord& preferences)
      : fPreferences(preferences) {}
  // The file name is ignored and the import is never refused; each call rebuilds the options from
  // the current preferences.
  std::optional<pgn::TPGNImportOptions> ImportOptions(const std::string&) override {
    return ImportOptionsFrom(fPreferences);
  }

 private:
  const TProgramPreferencesRecord& fPreferences;
};

class TOnlineHostsTest : public ::testing::Test {
 protected:
  // Create makes the documents folder and reports the missing Keyline file, so both messages are
  // scripted before it; game.pgn can only be written once that folder exists.
  TOnlineHostsTest() {
    fs::create_directories(home.Root() / "program");
    prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
        .Expect("message", "The Keyline descriptions file could not be found here: \r" + Data() +
                               "Game Trees/KEYLINE.4MD");
    controller.Create();
    EXPECT_TRUE(prompts.Done());
    WriteFile(Data() + "game.pgn", kGame);
  }
  TProgramFolders Folders() {
    TProgramFolders f = home.Folders();
    f.ProgramFolder = home.Root() / "program";
    return f;
  }
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }
  // Creates an empty ebook database under Data()/Ebooks and returns its full path without opening
  // it in the controller.
  std::string NewEbook(const std::string& name) {
    const std::string path = Data() + "Ebooks/" + name;
    TBook45 book(prompts);
    EXPECT_TRUE(book.CreateDatabase(path));
    return path;
  }
  // The moves of an ebook's bookmark.
  static int BookmarkPlies(TBook45& book) {
    ChessMoveType move;
    // Plies are numbered from 1, so reading stops at the first one the bookmark lacks: an empty
    // bookmark gives 0, e4 e5 Nf3 gives 3.
    int plies = 0;
    while (book.ReadBookmarkPastMove(plies + 1, move)) ++plies;
    return plies;
  }

  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TRecordingView view;
  TProgramPreferencesRecord preferences;
  TStoreOnlyEbookFactory factory{prompts};
  // Members are built in declaration order, so home, prompts and factory exist before the
  // controller that takes its folders from home and its messages through prompts.
  TMainController controller{preferences, Folders(), prompts, dialogs, view, factory};
  TStoredImportOptions stored{preferences};
};

TEST_F(TOnlineHostsTest, TheLastLichessGameGoesIntoItsEbookWithTheNoveltyBookmark) {
  // The repertoire knows 1.e4 e5: the game leaves it with 2.Nf3.
  const std::string white = NewEbook("White.4MD");
  WriteFile(Data() + "known.pgn", "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n");
  TOpenEbook* window = controller.OpenEbook(white);
  ASSERT_NE(window, nullptr);
  // Importing 1.e4 e5 through the window's own importer gives the ebook a known line, so the
  // game's first unknown move is ply 3.
  pgn::TPGNImportRequest known;
  known.theFileName = Data() + "known.pgn";
  pgn::TPGNImportOptions options = ImportOptionsFrom(preferences);
  const std::optional<pgn::TPGNImportSummary> summary = window->ImportPGNThreaded(known, options);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->GamesImported, 1);

  // The importer works through the controller, so the ebook already open is found by its path
  // instead of being opened a second time.
  TLichessEbookWindows ebooks(controller);
  EXPECT_EQ(ebooks.ImportGameInto(white, Data() + "game.pgn"),
            online::TLichessEbooks::TOutcome::kImported);
  // The open ebook took the game in its window, and its bookmark leads to
  // the novelty.
  ASSERT_EQ(controller.EbookWindows().size(), 1u);
  EXPECT_EQ(controller.EbookWindows()[0], window);
  EXPECT_EQ(BookmarkPlies(window->Store()), 3);
  ChessMoveType third;
  ASSERT_TRUE(window->Store().ReadBookmarkPastMove(3, third));
  EXPECT_EQ(third.FromSquare, 6);  // g1
  EXPECT_EQ(third.ToSquare, 25);   // f3
}

TEST_F(TOnlineHostsTest, NothingIsImportedIntoAReadOnlyOrMissingEbook) {
  const std::string white = NewEbook("White.4MD");
  TLichessEbookWindows ebooks(controller);
  // The missing file is reported while ImportGameInto tries to open it, which is why the outcome
  // is kNotOpened rather than kNotImported.
  prompts.Expect("message", "This file does not exist.");
  EXPECT_EQ(ebooks.ImportGameInto(Data() + "Ebooks/Gone.4MD", Data() + "game.pgn"),
            online::TLichessEbooks::TOutcome::kNotOpened);

  TOpenEbook* window = controller.OpenEbook(white);
  ASSERT_NE(window, nullptr);
  // Taken before the refused import, so an equal count afterwards shows the read-only ebook gained
  // nothing.
  const std::int64_t positions = window->Store().NumberOfPositions();
  window->SetReadOnly(true);
  prompts.Expect(
      "message",
      "This book was opened \"read only\" and cannot be updated by importing PGN games.");
  EXPECT_EQ(ebooks.ImportGameInto(white, Data() + "game.pgn"),
            online::TLichessEbooks::TOutcome::kNotImported);
  EXPECT_EQ(window->Store().NumberOfPositions(), positions);
  EXPECT_TRUE(prompts.Done());
}

TEST_F(TOnlineHostsTest, TheWatchedFilesCheckOpensAndCreatesEbooksThroughTheMainController) {
  const std::string log = Data() + "icc.pgn";
  const std::string other =
      "[White \"Villain\"]\n[Black \"Hero\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n";
  WriteFile(log, std::string(kGame) + "\n" + other);
  const std::string existing = NewEbook("Black.4MD");
  ASSERT_NE(controller.OpenEbook(existing), nullptr);
  // The first entry names a new ebook, without extension, in a folder that does not exist yet and
  // keeps White games; the second uses the open Black ebook and keeps Black games. Each takes one
  // of the two games, and both move games on to kept.pgn.
  const std::vector<online::TWatchPGNFileRecord> entries = {
      {log, Data() + "kept.pgn", Data() + "Ebooks/New/White", pgn::kImportWhiteGamesOnly, "hero"},
      {log, Data() + "kept.pgn", existing, pgn::kImportBlackGamesOnly, "hero"},
  };
  int eventRuns = 0;
  // The callback counts how often the host lets events run during the check; the two entries give
  // at least two runs.
  TWatchCheckWindows host(controller, view, stored, [&] { ++eventRuns; });
  const online::TWatchCheckReport report = online::CheckWatchedPGNFiles(entries, host, prompts);
  EXPECT_TRUE(prompts.Done());
  // A busy count back at 0 means every busy state the host began was ended.
  EXPECT_EQ(view.Busy, 0);
  EXPECT_GE(eventRuns, 2);
  ASSERT_EQ(report.Entries.size(), 2u);
  EXPECT_EQ(report.Entries[0].Summary.GamesImported, 1);
  EXPECT_EQ(report.Entries[1].Summary.GamesImported, 1);
  // The new ebook got its extension and a window of its own.
  ASSERT_EQ(controller.EbookWindows().size(), 2u);
  EXPECT_EQ(controller.EbookWindows()[1]->FileName(), Data() + "Ebooks/New/White.4MD");
  // The games left the watched file for the move-to file.
  EXPECT_EQ(ReadFile(log), "");
  EXPECT_NE(ReadFile(Data() + "kept.pgn").find("[Black \"Hero\"]"), std::string::npos);
}

TEST_F(TOnlineHostsTest, TheWizardAddsGameFilesAndTheSetUpKeepsItsAddress) {
  TMainGameFiles games(controller);
  games.AddFile("/games/icc.pgn");
  ASSERT_EQ(controller.GameFiles().GetNumberOfFiles(), 1);
  EXPECT_TRUE(controller.GameFiles().GetChecked(0));
  EXPECT_EQ(games.GameFiles(), std::vector<std::string>{"/games/icc.pgn"});

  preferences.LichessServiceAddress = "http://127.0.0.1:8080";
  online::TLichessSettings s = LichessSettingsFrom(preferences);
  EXPECT_EQ(s.ServiceAddress, "http://127.0.0.1:8080");
  s.LichessHandle = "hero";
  s.LichessAddGamesToPGNFile = true;
  // StoreLichessSettings writes the handle and the flag back but leaves LichessServiceAddress as
  // it was, so the changed address is not kept.
  s.ServiceAddress = "https://elsewhere.example";
  StoreLichessSettings(preferences, s);
  EXPECT_EQ(preferences.LichessHandle, "hero");
  EXPECT_TRUE(preferences.LichessAddGamesToPGNFile);
  EXPECT_EQ(preferences.LichessServiceAddress, "http://127.0.0.1:8080");
}

}  // namespace
}  // namespace tav::test
