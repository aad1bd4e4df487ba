/*
 * Tests the stored list of watched PGN files and its editing. SaveWatchedFiles and
 * LoadWatchedFiles write and read the entries in one section of an INI file, and SameFile and
 * WithEbookExtension settle file names. TWatchPGNFileList holds the entries with a selection, and
 * TWatchPGNFileEditor edits one entry through file windows and prompts before Ok and Apply.
 * QueuedDialogs stands in for the file windows with queued answers and records each window's title
 * and starting folder.
 */
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "core/errors.h"
#include "online/watch_file_editor.h"
#include "online/watched_files.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::WriteFile;

// File windows that give the queued answers (nullopt: Cancel) and note
// "<open|save> <title> in <folder>".
class QueuedDialogs : public FileDialogs {
 public:
  // An answer still queued at the end means a window the test expected was never opened.
  ~QueuedDialogs() override { EXPECT_TRUE(answers.empty()) << "file window answers left over"; }
  std::optional<std::string> OpenFile(const std::string& title, const std::string& folder,
                                      const std::string&) override {
    return Next("open " + title + " in " + folder);
  }
  std::optional<std::string> SaveFile(const std::string& title, const std::string& folder,
                                      const std::string&) override {
    return Next("save " + title + " in " + folder);
  }
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> asked;

 private:
  // Every window is recorded, even one that was not expected; that one fails the test and answers
  // as Cancel.
  std::optional<std::string> Next(const std::string& what) {
    asked.push_back(what);
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected file window: " << what;
      return std::nullopt;
    }
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

TWatchPGNFileRecord Entry(const std::string& source, const std::string& target,
                          const std::string& book, pgn::TWatchPGNGamesToImport games,
                          const std::string& player) {
  return {source, target, book, games, player};
}

TEST(WatchedFiles, TheINIFileKeepsTheEntriesInOrderWithoutGapsOrEmptySources) {
  TempDir dir;
  const std::vector<TWatchPGNFileRecord> entries = {
      Entry("/logs/ICC one.pgn", "/games/My ICC Games.PGN", "/books/White.4MD",
            pgn::kImportWhiteGamesOnly, "Tester"),
      Entry("", "/games/lost.pgn", "/books/lost.4MD", pgn::kImportBlackGamesOnly, "skipped"),
      Entry("/logs/Ünïcode = log.pgn", "", "/books/Black.4MD", pgn::kImportBlackGamesOnly, ""),
  };
  // Another section of the file stays as it was.
  WriteFile(dir / kWatchedFilesFileName, "[Other]\nKey=1\n[WatchedPGNFiles]\nSourceFile9=old\n");
  // Saving rewrites the watched-files section: the old SourceFile9 goes, the other section stays,
  // and the entry with an empty source is dropped. The third entry is written as number 2, so
  // numbers run from 1 without gaps.
  SaveWatchedFiles(dir.Path(), entries);
  const std::string text = ReadFile(dir / kWatchedFilesFileName);
  EXPECT_NE(text.find("[Other]\nKey=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SourceFile9"), std::string::npos) << text;
  // Each entry has five keys that share its number, and White games only is written as 1.
  EXPECT_NE(text.find("SourceFile1=/logs/ICC one.pgn\nTargetFile1=/games/My ICC Games.PGN\n"
                      "BookFile1=/books/White.4MD\nGamesToImport1=1\nPlayerName1=Tester\n"),
            std::string::npos)
      << text;
  // Non-ASCII letters and an equals sign in a value are written as they are.
  EXPECT_NE(text.find("SourceFile2=/logs/Ünïcode = log.pgn\n"), std::string::npos) << text;

  const std::vector<TWatchPGNFileRecord> back = LoadWatchedFiles(dir.Path());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], entries[0]);
  // The dropped entry does not come back, and the others read back equal to what was saved.
  EXPECT_EQ(back[1], entries[2]);

  // Reading stops at the first missing source; a bad choice reads as all
  // games and a long player name is cut to 80 characters.
  const TIniFile ini = TIniFile::Parse(
      "[WatchedPGNFiles]\nSourceFile1=a.pgn\nBookFile1=a.4MD\nGamesToImport1=7\nPlayerName1=" +
      std::string(100, 'p') + "\nSourceFile3=c.pgn\n");
  // SourceFile2 is missing, so reading stops before SourceFile3. GamesToImport 7 is out of range
  // and reads as both colours, and the 100-character name is cut to 80.
  const std::vector<TWatchPGNFileRecord> read = ReadWatchedFiles(ini);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].GamesToImport, pgn::kImportWhiteAndBlackGames);
  EXPECT_EQ(read[0].PlayerName, std::string(80, 'p'));
  // A folder without the file reads as no entries.
  EXPECT_TRUE(LoadWatchedFiles(dir / "missing").empty());
}

TEST(WatchedFiles, FilesAreTheSameByIdentityNotByTheirNamesLetters) {
  TempDir dir;
  WriteFile(dir / "Games.pgn", "a");
  WriteFile(dir / "games.pgn", "b");
  ASSERT_EQ(::link((dir / "Games.pgn").c_str(), (dir / "hard link.pgn").c_str()), 0);
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "Games.pgn", dir / "sub" / "soft.pgn");
  const std::string games = (dir / "Games.pgn").string();
  EXPECT_TRUE(SameFile(games, (dir / "hard link.pgn").string()));
  EXPECT_TRUE(SameFile(games, (dir / "sub" / "soft.pgn").string()));
  EXPECT_TRUE(SameFile(games, (dir / "sub" / ".." / "Games.pgn").string()));
  // On this file system, names that differ only in case are two files.
  EXPECT_FALSE(SameFile(games, (dir / "games.pgn").string()));
  // Files that do not exist yet compare by their resolved paths.
  EXPECT_TRUE(SameFile((dir / "new.pgn").string(), (dir / "sub" / ".." / "new.pgn").string()));
  EXPECT_FALSE(SameFile((dir / "new.pgn").string(), (dir / "New.pgn").string()));
  // Two empty names never count as the same file.
  EXPECT_FALSE(SameFile("", ""));
}

TEST(WatchedFiles, AnEbookNameGetsItsExtensionWithoutASecondFileBesideAnExistingOne) {
  TempDir dir;
  const std::string base = (dir / "Rep").string();
  // A name with no extension, or another one, gets ".4MD" unless only "Rep.4md" exists beside it,
  // in which case the lower-case extension is used. An explicit ".4md" stays, and once both files
  // exist ".4MD" wins.
  EXPECT_EQ(WithEbookExtension(base), base + ".4MD");
  EXPECT_EQ(WithEbookExtension(base + ".pgn"), base + ".4MD");
  EXPECT_EQ(WithEbookExtension(base + ".4md"), base + ".4md");
  WriteFile(dir / "Rep.4md", "");
  EXPECT_EQ(WithEbookExtension(base), base + ".4md");
  EXPECT_EQ(WithEbookExtension(base + ".txt"), base + ".4md");
  WriteFile(dir / "Rep.4MD", "");
  EXPECT_EQ(WithEbookExtension(base), base + ".4MD");
}

TEST(WatchedFiles, TheListAddsEditsAndRemovesWithTheSelectionWhereTheUserExpectsIt) {
  ScriptedPrompts prompts;
  TWatchPGNFileList list;
  // -1 means no selection, and an empty list starts with none.
  EXPECT_EQ(list.Selected(), -1);
  int n = 0;
  // Each add checks that the new entry starts empty, then fills it with the next numbered log.
  auto adds = [&](TWatchPGNFileRecord& r) {
    EXPECT_EQ(r, TWatchPGNFileRecord{});  // a new entry starts empty
    r.SourceFile = "/logs/" + std::to_string(++n) + ".pgn";
    r.TargetBook = "/b.4MD";
    return true;
  };
  // Changes its copy and returns false, and the list must not keep the change.
  auto cancels = [](TWatchPGNFileRecord& r) {
    r.SourceFile = "changed";
    return false;
  };
  EXPECT_FALSE(list.AddFile(cancels));
  EXPECT_EQ(list.GetNumberOfRows(), 0);
  // Editing with nothing selected adds.
  EXPECT_TRUE(list.EditFile(adds));
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_TRUE(list.AddFile(adds));
  EXPECT_TRUE(list.AddFile(adds));
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/logs/1.pgn", "/logs/2.pgn", "/logs/3.pgn"}));
  // Later adds do not move the selection off the first row.
  EXPECT_EQ(list.Selected(), 0);

  list.Select(1);
  EXPECT_FALSE(list.EditFile(cancels));
  // GetInfo counts from 1, so selected row 1 is GetInfo(2), and the cancelled edit left it
  // unchanged.
  EXPECT_EQ(list.GetInfo(2).SourceFile, "/logs/2.pgn");
  EXPECT_TRUE(list.EditFile([](TWatchPGNFileRecord& r) {
    EXPECT_EQ(r.SourceFile, "/logs/2.pgn");
    r.PlayerName = "Tester";
    return true;
  }));
  EXPECT_EQ(list.GetInfo(2).PlayerName, "Tester");

  // Removing the last entry selects the new last one.
  list.Select(2);
  EXPECT_TRUE(list.RemoveFile(prompts));
  // Removing row 2 of 3 selects row 1, removing row 0 keeps row 0 selected, and removing the only
  // row leaves -1.
  EXPECT_EQ(list.Selected(), 1);
  list.Select(0);
  EXPECT_TRUE(list.RemoveFile(prompts));
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/logs/2.pgn"}));
  EXPECT_TRUE(list.RemoveFile(prompts));
  EXPECT_EQ(list.Selected(), -1);
  prompts.Expect("message", "No file is highlighted.");
  EXPECT_FALSE(list.RemoveFile(prompts));

  list.AddARow(Entry("/x.pgn", "", "/x.4MD", pgn::kImportWhiteAndBlackGames, ""));
  // With one row only GetInfo(1) is valid, and 0 and 2 throw.
  EXPECT_THROW(list.GetInfo(0), EAssertionFailed);
  EXPECT_THROW(list.GetInfo(2), EAssertionFailed);
}

struct EditorRig {
  // The editor is declared last, so every member it is given exists when it is built, but
  // bookFolder is filled in only afterwards, in the body. The export folder itself is never
  // created.
  EditorRig() : editor(prompts, dialogs, (dir / "export" / "out.pgn").string(), bookFolder) {
    fs::create_directories(dir / "logs");
    fs::create_directories(dir / "books");
    // Two names that differ only in case, used by the identity checks.
    WriteFile(dir / "logs" / "Games.pgn", "");
    WriteFile(dir / "logs" / "games.pgn", "");
    bookFolder = (dir / "books").string() + "/";
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  TempDir dir;
  ScriptedPrompts prompts;
  QueuedDialogs dialogs;
  std::string bookFolder;
  TWatchPGNFileEditor editor;
};

TEST(WatchPGNFileEditor, OkChecksEachFileInTurnAndRefusesTheSameFileByIdentity) {
  EditorRig rig;
  TWatchPGNFileEditor& e = rig.editor;
  e.Begin({});
  struct Step {
    std::function<void()> change;
    const char* refusal;  // nullptr: accepted
  };
  const std::string watched = rig.Path("logs/Games.pgn");
  ASSERT_EQ(::link(watched.c_str(), rig.Path("logs/linked.pgn").c_str()), 0);
  // Each step changes one thing and then presses Ok. The refusals come in a fixed order: no
  // watched file, no ebook, a watched file that does not exist, then the move-to file.
  const Step steps[] = {
      {[] {}, "The PGN file to watch has not been selected."},
      {[&] {
         // A missing file can be chosen; Ok refuses it, but only after the ebook check.
         rig.dialogs.answers.push_back(rig.Path("logs/missing.pgn"));
         e.EditWatchedFile();
       },
       "The ebook has not been selected."},
      {[&] {
         rig.dialogs.answers.push_back(rig.Path("books/Rep.4MD"));
         e.EditEbook();
       },
       "The PGN file to watch does not exist."},
      {[&] {
         rig.dialogs.answers.push_back(watched);
         e.EditWatchedFile();
       },
       nullptr},
      // A hard link to the watched file is the same file; the choice is
      // kept, with the message, and OK refuses it.
      {[&] {
         rig.dialogs.answers.push_back(rig.Path("logs/linked.pgn"));
         // The message comes as soon as the link is chosen, and again from Ok.
         rig.prompts.Expect("message",
                            "The watched file cannot be the same file the games are moved to.");
         e.EditMoveToFile();
       },
       "The watched file cannot be the same file the games are moved to."},
      // On Linux a name that differs in letter case is another file.
      {[&] {
         rig.dialogs.answers.push_back(rig.Path("logs/games.pgn"));
         e.EditMoveToFile();
       },
       nullptr},
  };
  for (const Step& step : steps) {
    step.change();
    if (step.refusal) rig.prompts.Expect("message", step.refusal);
    EXPECT_EQ(e.Ok(), step.refusal == nullptr) << (step.refusal ? step.refusal : "accepted");
  }
  // Choosing an ebook in the book folder leaves bookFolder as it began.
  EXPECT_EQ(rig.bookFolder, rig.Path("books") + "/");
  TWatchPGNFileRecord entry;
  e.Apply(entry);
  // The colour choice and player keep their empty-entry values: both colours and no player.
  EXPECT_EQ(entry, Entry(watched, rig.Path("logs/games.pgn"), rig.Path("books/Rep.4MD"),
                         pgn::kImportWhiteAndBlackGames, ""));
  // The PGN windows start in the export file's folder, then in the chosen
  // file's; the ebook window in the ebook folder.
  EXPECT_EQ(rig.dialogs.asked[0], "open Watch This PGN File in " + rig.Path("export") + "/");
  EXPECT_EQ(rig.dialogs.asked[1], "open Select Ebook in " + rig.Path("books") + "/");
  EXPECT_EQ(rig.dialogs.asked[2], "open Watch This PGN File in " + rig.Path("logs") + "/");
  EXPECT_EQ(rig.dialogs.asked[3],
            "save Move Games To This PGN File in " + rig.Path("export") + "/");
}

TEST(WatchPGNFileEditor, ThePlayerFilterAndALeftBlankMoveToFile) {
  EditorRig rig;
  TWatchPGNFileEditor& e = rig.editor;
  e.Begin(Entry(rig.Path("logs/Games.pgn"), rig.Path("kept.pgn"), rig.Path("books/R.4MD"),
                pgn::kImportBlackGamesOnly, "Tester"));
  // A player name enables the colour choice.
  EXPECT_TRUE(e.GamesChoiceEnabled());
  EXPECT_EQ(e.GamesChoice(), pgn::kImportBlackGamesOnly);
  // Emptying the player's edit selects all games and closes the choice.
  e.SetPlayerName("");
  EXPECT_FALSE(e.GamesChoiceEnabled());
  EXPECT_EQ(e.GamesChoice(), pgn::kImportWhiteAndBlackGames);
  // While the choice is disabled, changes to it are ignored.
  e.SetGamesChoice(pgn::kImportWhiteGamesOnly);
  EXPECT_EQ(e.GamesChoice(), pgn::kImportWhiteAndBlackGames);
  // An 85-character name enables the choice again, and Apply later cuts the name to 80.
  e.SetPlayerName(std::string(85, 'x'));
  e.SetGamesChoice(pgn::kImportWhiteGamesOnly);

  // Cancelling the move-to window asks whether to leave it blank: No keeps
  // the file, Yes empties it; a name without extension gets ".PGN".
  rig.dialogs.answers = {std::nullopt, std::nullopt, rig.Path("moved")};
  rig.prompts.Expect("question", "Do you want to leave this file name blank?", Answer::kNo)
      .Expect("question", "Do you want to leave this file name blank?", Answer::kYes);
  e.EditMoveToFile();
  EXPECT_EQ(e.MoveGamesToThisPGNFile(), rig.Path("kept.pgn"));
  e.EditMoveToFile();
  EXPECT_EQ(e.MoveGamesToThisPGNFile(), "");
  e.EditMoveToFile();
  // The missing extension is added in upper case.
  EXPECT_EQ(e.MoveGamesToThisPGNFile(), rig.Path("moved") + ".PGN");

  ASSERT_TRUE(e.Ok());
  TWatchPGNFileRecord entry;
  e.Apply(entry);
  EXPECT_EQ(entry.GamesToImport, pgn::kImportWhiteGamesOnly);
  EXPECT_EQ(entry.PlayerName, std::string(80, 'x'));
}

}  // namespace
}  // namespace tav::online::test
