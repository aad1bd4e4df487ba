/*
 * Drives TMainController through whole program starts inside a private home, with scripted prompts
 * and file dialogs and a view that only counts calls. TShellTest places a reference ebook in a
 * program folder; Start then rebuilds the preferences, the store-only window factory and the
 * controller and calls Create. FirstStart also expects the message about the new documents folder.
 * The tests cover folder setup, the session and preference files, opening, creating and converting
 * ebooks, hand-over of files, the chess engine, the game tree and the preferences dialog. Some
 * tests build a second controller with their own window factory.
 */
#include <signal.h>

#include "core/errors.h"
#include "legacy/legacy_conversion.h"
#include "legacy_set.h"
#include "games/tree_writer.h"
#include "shell/hand_over.h"
#include "shell/ini_file.h"
#include "shell/main_controller.h"
#include "shell_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Writes an ebook whose starting position carries an opening description.
void MakeReferenceEbook(const fs::path& file) {
  // The first UpdateEverything stores the position with its code, and the second attaches the
  // comment line. The first test reads this back as code "A00" with description "Start position".
  ScriptedPrompts quiet;
  TBook45 book(quiet);
  ASSERT_TRUE(book.CreateDatabase(file.string()));
  book.OpenDatabase(file.string());
  TPositionInformation info;
  info.Board = InitialBoard();
  info.OpeningCode = "A00";
  book.UpdateEverything(info, nullptr);
  std::vector<std::string> comment = {"A00 Start position"};
  book.UpdateEverything(info, &comment);
}

// An empty ebook: once it is created, the book goes out of scope.
void MakeEbook(const fs::path& file) {
  ScriptedPrompts quiet;
  TBook45 book(quiet);
  ASSERT_TRUE(book.CreateDatabase(file.string()));
}

// Everything a start of the program needs, in a private home.
class TShellTest : public ::testing::Test {
 protected:
  // The first start copies this KEYLINE.4MD into the data folder, so it must exist before any
  // Start.
  TShellTest() {
    fs::create_directories(home.Root() / "program");
    MakeReferenceEbook(home.Root() / "program/KEYLINE.4MD");
  }
  TProgramFolders Folders() {
    TProgramFolders f = home.Folders();
    // The folders follow the private environment, but the program folder is redirected here so the
    // reference ebook is found.
    f.ProgramFolder = home.Root() / "program";
    return f;
  }
  // Ends in '/', so callers append sub-folder and file names directly.
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }

  // A new program start: a fresh preference record and controller.
  TMainController& Start() {
    // The controller was given *preferences and *factory, so it is destroyed before they are
    // replaced.
    controller.reset();
    preferences = std::make_unique<TProgramPreferencesRecord>();
    factory = std::make_unique<TStoreOnlyEbookFactory>(prompts);
    controller = std::make_unique<TMainController>(*preferences, Folders(), prompts, dialogs, view,
                                                   *factory);
    // Create does the start-up setup, such as folders, the reference ebook and the first-start
    // message. RunStartupTasks is left to each test.
    controller->Create();
    return *controller;
  }
  // The first start's message, then a quiet start-up without the welcome.
  TMainController& FirstStart() {
    // Expected before Start because Create shows this message; '\r' separates the lines of a
    // prompt.
    prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data());
    TMainController& c = Start();
    // Later RunStartupTasks calls would otherwise show the welcome and use up the view's answer.
    preferences->ShowWelcomeMessage = false;
    return c;
  }

  // Declared first, so it is destroyed last, after the controller has written its files into the
  // private home.
  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TRecordingView view;
  std::unique_ptr<TProgramPreferencesRecord> preferences;
  std::unique_ptr<TStoreOnlyEbookFactory> factory;
  std::unique_ptr<TMainController> controller;
};

TEST_F(TShellTest, FirstStartSetsUpFoldersReferenceEbookAndFilesThenASecondStartReadsThemBack) {
  TMainController& c = FirstStart();
  EXPECT_TRUE(prompts.Done());
  for (const auto& sub : {"Ebooks", "Ebooks/Games", "Game Trees", "EPD"})
    EXPECT_TRUE(fs::is_directory(Data() + sub)) << sub;
  // The config folder is where Shutdown writes the preferences, session and game-file INI files.
  EXPECT_TRUE(fs::is_directory(home.Home() / ".config/tavolin"));
  // The program's copy of the opening reference went into the data folder.
  EXPECT_EQ(preferences->KeylineFileName, Data() + "Game Trees/KEYLINE.4MD");
  ASSERT_TRUE(fs::exists(preferences->KeylineFileName));
  ASSERT_NE(c.Keyline(), nullptr);
  std::string code, description;
  c.Keyline()->GetKeylineInformation(InitialBoard(), code, description);
  EXPECT_EQ(code, "A00");
  EXPECT_EQ(description, "Start position");

  // The welcome shows on the first start only, even with its box left unticked.
  preferences->ShowWelcomeMessage = true;
  view.WelcomeDontShowAgain = false;
  // The welcome shows here, and its flag is cleared even though WelcomeDontShowAgain is false.
  c.RunStartupTasks({});
  EXPECT_EQ(view.WelcomesShown, 1);
  EXPECT_FALSE(preferences->ShowWelcomeMessage);
  preferences->LichessHandle = "magnus";
  c.Shutdown();
  const fs::path ini = home.Home() / ".config/tavolin/TavolinPrefs126.INI";
  TIniFile saved = TIniFile::Load(ini);
  // The key counts cover the whole record, so a field added to or dropped from the save changes
  // them.
  EXPECT_EQ(saved.Keys("Diagram2DPreferences").size(), 18u);
  EXPECT_EQ(saved.Keys("ProgramPreferences").size(), 327u);
  EXPECT_EQ(saved.ReadString("ProgramPreferences", "ShowWelcomeMessage"), "0");
  EXPECT_TRUE(fs::exists(home.Home() / ".config/tavolin/TAVebooks2.INI"));
  EXPECT_TRUE(fs::exists(home.Home() / ".config/tavolin/TAVgames.INI"));

  // The second start says nothing and finds what the first one left.
  TProgramPreferencesRecord first = *preferences;
  // A fresh record is loaded from the INI file, and the comparison uses the whole record, not a
  // few fields.
  Start().RunStartupTasks({});
  EXPECT_EQ(view.WelcomesShown, 1);
  EXPECT_TRUE(*preferences == first);
  EXPECT_EQ(preferences->LichessHandle, "magnus");
}

TEST_F(TShellTest, AMissingOrDamagedReferenceEbookIsReportedAndTheProgramGoesOn) {
  FirstStart().Shutdown();
  const std::string keyline = preferences->KeylineFileName;
  // Both the data copy and the program copy are removed, so Create has nothing to copy back.
  fs::remove(keyline);
  fs::remove(home.Root() / "program/KEYLINE.4MD");
  prompts.Expect("message", "The Keyline descriptions file could not be found here: \r" + keyline);
  EXPECT_EQ(Start().Keyline(), nullptr);
  controller->Shutdown();

  // Text that is not a database: the load fails and is reported with the file path.
  WriteFile(keyline, "this is not a database, just text long enough to be read as one....");
  prompts.Expect("message",
                 "There was a problem loading the Keyline descriptions from \r" + keyline);
  EXPECT_EQ(Start().Keyline(), nullptr);
  // Every expected prompt was used up, in order.
  EXPECT_TRUE(prompts.Done());
}

TEST_F(TShellTest, ANewEbookIsCreatedClosedAndReopenedFromTheSession) {
  TMainController& c = FirstStart();
  // Answers the next file dialog; Asked records each dialog as "kind|title|default path".
  dialogs.Answer(Data() + "Ebooks/Repertoire");
  c.AskToCreateNewEbook();
  // The save dialog suggests "New Ebook.4MD" in the Ebooks folder.
  EXPECT_EQ(dialogs.Asked[0], "save|New Ebook|" + Data() + "Ebooks/New Ebook.4MD");
  const std::string file = Data() + "Ebooks/Repertoire.4MD";
  // The chosen name had no extension, and ".4MD" was added.
  ASSERT_EQ(c.EbookNames(), std::vector<std::string>{"Repertoire"});
  EXPECT_EQ(c.EbookWindows()[0]->FileName(), file);
  EXPECT_TRUE(c.EbookWindows()[0]->Store().BoardExists(InitialBoard()));
  // Every SetBusy(true) was matched by a SetBusy(false).
  EXPECT_EQ(view.Busy, 0);
  c.Shutdown();
  EXPECT_TRUE(c.EbookWindows().empty());
  TIniFile session = TIniFile::Load(home.Home() / ".config/tavolin/TAVebooks2.INI");
  // The session stores each open ebook as BookN with a BookNReadOnly flag, starting at 1.
  EXPECT_EQ(session.ReadString("OpenBooks", "Book1"), file);
  EXPECT_EQ(session.ReadString("OpenBooks", "Book1ReadOnly"), "0");

  TMainController& again = Start();
  again.RunStartupTasks({});
  ASSERT_EQ(again.EbookNames(), std::vector<std::string>{"Repertoire"});
  EXPECT_EQ(again.EbookWindows()[0]->FileName(), file);
  EXPECT_FALSE(again.EbookWindows()[0]->ReadOnly());
}

TEST_F(TShellTest, TheSessionReopensAtMostNineEbooksEachOnlyOnce) {
  FirstStart().Shutdown();
  const std::string books = Data() + "Ebooks/";
  TIniFile session;
  for (int i = 1; i <= 12; ++i) {
    std::string file = books + "Book" + std::to_string(i) + ".4MD";
    // Twelve entries: Book2 is missing, and Book4 is marked read-only.
    if (i != 2) MakeEbook(file);  // the second one has gone since
    session.WriteString("OpenBooks", "Book" + std::to_string(i), file);
    session.WriteString("OpenBooks", "Book" + std::to_string(i) + "ReadOnly", i == 4 ? "1" : "0");
  }
  // The third entry names the first ebook again by another path.
  session.WriteString("OpenBooks", "Book3", books + "../Ebooks/./Book1.4MD");
  session.Save(home.Home() / ".config/tavolin/TAVebooks2.INI");

  TMainController& c = Start();
  c.RunStartupTasks({});
  // Only the first nine entries are read. Book2 is missing and Book3 repeats Book1, which leaves
  // seven ebooks; Book10 to Book12 are never opened.
  EXPECT_EQ(c.EbookNames(), (std::vector<std::string>{"Book1", "Book4", "Book5", "Book6", "Book7",
                                                      "Book8", "Book9"}));
  // Window 1 is Book4, the read-only entry.
  EXPECT_TRUE(c.EbookWindows()[1]->ReadOnly());
  EXPECT_FALSE(c.EbookWindows()[2]->ReadOnly());
  c.Shutdown();
  TIniFile saved = TIniFile::Load(home.Home() / ".config/tavolin/TAVebooks2.INI");
  // Seven ebooks with two keys each, renumbered from 1, so Book4 is now written as Book2.
  EXPECT_EQ(saved.Keys("OpenBooks").size(), 14u);
  EXPECT_EQ(saved.ReadString("OpenBooks", "Book2"), books + "Book4.4MD");
  EXPECT_EQ(saved.ReadString("OpenBooks", "Book2ReadOnly"), "1");
}

TEST_F(TShellTest, TheOpenRoutineRefusesWhatIsNoEbook) {
  TMainController& c = FirstStart();
  const std::string dir = Data() + "Ebooks/";
  WriteFile(dir + "notes.txt", "x");
  WriteFile(dir + "old.2MD", "x");
  WriteFile(dir + "$GAME$.4MD", "x");
  WriteFile(dir + "text.4MD", "plain text, not a database at all, but long enough to be read.");
  struct Case {
    std::string file;
    std::string message;
  };
  // Each of these is refused before any window is made: the temporary name first, then a missing
  // file, a wrong extension, and an older format with no conversion hook set.
  const Case cases[] = {
      {dir + "$GAME$.4MD",
       "This file is a temporary file used by the program.  It cannot be opened.\rEbooks are "
       "usually kept in another folder."},
      {dir + "missing.4MD", "This file does not exist."},
      {dir + "notes.txt",
       "Only Tavolin ebooks (files ending in .4MD) can be opened.\r" + dir + "notes.txt"},
      // Without a conversion plugged in.
      {dir + "old.2MD",
       "This ebook is in an older format. Converting older ebooks is not available in this "
       "version of the program."},
  };
  for (const Case& k : cases) {
    prompts.Expect("message", k.message);
    // OpenEbook gives nullptr and shows exactly the expected message.
    EXPECT_EQ(c.OpenEbook(k.file), nullptr) << k.file;
  }
  // A file that is no ebook: the store says why and no window is left behind.
  prompts.Expect("message", "The file text.4MD is not an ebook.");
  EXPECT_EQ(c.OpenEbook(dir + "text.4MD"), nullptr);
  EXPECT_TRUE(c.EbookWindows().empty());
  EXPECT_EQ(view.Busy, 0);
}

TEST_F(TShellTest, OlderEbooksBecomeNewEbooksOnRequestOneByOneOrAsAGroup) {
  TMainController& c = FirstStart();
  class TNoProgress : public Progress {
   public:
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() override { return false; }
  } progress;
  SteadyClock clock;
  // What the program plugs in, with the store-only ebooks of these tests.
  std::vector<std::string> converted;
  // The hook opens the new file with create set, runs the legacy conversion inside the store, and
  // returns whether it succeeded.
  c.Hooks().ConvertLegacyEbook = [&](TMainController& m, const std::string& oldFile,
                                     const std::string& newFile) {
    converted.push_back(fs::path(oldFile).filename().string() + " > " + newFile);
    TOpenEbook* e = m.OpenEbookWindow(newFile, true);
    bool opened = false;
    e->WorkOnStore([&](TBook45& book) {
      opened = legacy::TLegacyConversion(book, prompts, progress, clock).Run(oldFile);
    });
    return opened;
  };
  const std::string dir = Data() + "Ebooks/";
  WriteLegacySet(dir + "Old.2MD");
  const std::string question =
      "This ebook is in an older format.\rDo you want to create a new ebook out of this older "
      "ebook?";
  prompts.Expect("question", question, Answer::kNo);
  // Answering No makes no conversion and opens no file dialog.
  EXPECT_EQ(c.OpenEbook(dir + "Old.2MD"), nullptr);
  EXPECT_TRUE(converted.empty());
  EXPECT_TRUE(dialogs.Asked.empty());

  prompts.Expect("question", question, Answer::kYes);
  dialogs.Answer(dir + "Converted");
  // Even after a conversion OpenEbook gives nullptr; the converted ebook shows up in the window
  // list instead.
  EXPECT_EQ(c.OpenEbook(dir + "Old.2MD"), nullptr);
  // The save dialog suggests the old file's name with ".4MD".
  EXPECT_EQ(dialogs.Asked.back(), "save|New Ebook|" + dir + "Old.4MD");
  EXPECT_EQ(converted, std::vector<std::string>{"Old.2MD > " + dir + "Converted.4MD"});
  ASSERT_EQ(c.EbookNames(), std::vector<std::string>{"Converted"});
  TBook45& book = c.EbookWindows()[0]->Store();
  // The position after 1.e4 e5 and its name come from the legacy fixture.
  EXPECT_TRUE(book.BoardExists(Fen(kAfterE4E5)));
  std::string name;
  EXPECT_TRUE(book.GetNameForThisBoard(Fen(kAfterE4E5), name));
  EXPECT_EQ(name, "Open Game");

  // A group, as the debugging mode offers it: each older ebook becomes one
  // of the same name beside it; another extension is refused, an existing
  // ebook is replaced only when the user confirms.
  const std::string group = Data() + "Group/";
  fs::create_directories(group);
  WriteLegacySet(group + "A.2MD");
  WriteLegacySet(group + "B.2md");
  MakeEbook(group + "B.4MD");
  WriteFile(group + "notes.txt", "x");
  // The prompts come in order: notes.txt is refused for its extension, then replacing B.4MD is
  // cancelled. B.2md is accepted despite its lower-case extension, so only A is converted.
  prompts
      .Expect("message",
              "The extension of the book to be converted is not right.\r" + group + "notes.txt")
      .Expect("confirm", "Replace the existing ebook with the same name?\rB.4MD\r" + group,
              Answer::kCancel);
  converted.clear();
  c.ConvertLegacyEbooks({group + "notes.txt", group + "A.2MD", group + "B.2md"});
  EXPECT_EQ(converted, std::vector<std::string>{"A.2MD > " + group + "A.4MD"});
  EXPECT_EQ(c.EbookNames(), (std::vector<std::string>{"Converted", "A"}));
  // Cancelling the group dialog converts nothing, and that dialog starts in the Ebooks folder.
  dialogs.Answer(std::nullopt);
  c.AskToConvertLegacyEbooks();
  EXPECT_EQ(dialogs.Asked.back(), "open|Open a group of legacy ebooks|" + dir);
  EXPECT_EQ(view.Busy, 0);
}

TEST_F(TShellTest, AnOpenEbookIsNeverOpenedTwiceUnderAnyName) {
  TMainController& c = FirstStart();
  const std::string file = Data() + "Ebooks/Main.4MD";
  MakeEbook(file);
  // A symbolic link gives a second path to the same ebook.
  fs::create_directory_symlink(Data() + "Ebooks", home.Root() / "link");
  TOpenEbook* first = c.OpenEbook(file);
  ASSERT_NE(first, nullptr);
  // Paths are compared after dot segments and links are resolved, so each spelling finds the
  // window already open.
  EXPECT_EQ(c.OpenEbook(Data() + "Ebooks/../Ebooks/Main.4MD"), first);
  EXPECT_EQ(c.OpenEbook((home.Root() / "link/Main.4MD").string()), first);
  EXPECT_EQ(c.EbookWindows().size(), 1u);
  EXPECT_TRUE(c.IsEbookOpen((home.Root() / "link/Main.4MD").string()));
  EXPECT_EQ(c.FindEbookWindow(file), first);
  c.ActivateThisOpenBook(file);
  // Activating a file that no window holds throws EAssertionFailed.
  EXPECT_THROW(c.ActivateThisOpenBook(Data() + "Ebooks/Other.4MD"), EAssertionFailed);

  // Replacing a file that a window holds is refused; the window keeps it.
  dialogs.Answer((home.Root() / "link/Main").string());
  prompts.Expect("message", "This ebook is open in a window. Close it before replacing it.\r" +
                                (home.Root() / "link/Main.4MD").string());
  c.AskToCreateNewEbook();
  EXPECT_EQ(c.EbookWindows().size(), 1u);
  EXPECT_TRUE(first->Store().IsOpen());
}

TEST_F(TShellTest, ReplacingAnExistingEbookAsksFirst) {
  TMainController& c = FirstStart();
  const std::string dir = Data() + "Ebooks/";
  // Plain text under an ebook name, to show whether the file is replaced.
  WriteFile(dir + "Old.4MD", "keep me");
  dialogs.Answer(dir + "Old.4MD");
  prompts.Expect("confirm", "Replace the existing ebook with the same name?\rOld.4MD\r" + dir,
                 Answer::kCancel);
  c.AskToCreateNewEbook();
  // Cancel leaves the old bytes untouched and opens no window.
  EXPECT_EQ(ReadFile(dir + "Old.4MD"), "keep me");
  EXPECT_TRUE(c.EbookWindows().empty());

  dialogs.Answer(dir + "Old.4MD");
  prompts.Expect("confirm", "Replace the existing ebook with the same name?\rOld.4MD\r" + dir,
                 Answer::kOk);
  c.AskToCreateNewEbook();
  ASSERT_EQ(c.EbookWindows().size(), 1u);
  // The replacement is a new ebook holding only the starting position.
  EXPECT_EQ(c.EbookWindows()[0]->Store().NumberOfPositions(), 1);
}

TEST_F(TShellTest, NewEbookNamesGetTheExtensionAddedAndTheFolderIsRemembered) {
  TMainController& c = FirstStart();
  fs::create_directories(home.Root() / "elsewhere");
  const std::string other = (home.Root() / "elsewhere").string();
  struct Case {
    std::string chosen;
    std::string created;
  };
  // ".4MD" is added unless the name already ends in it in any case; the dot in "6.Bg5" is not
  // taken as an extension.
  const Case cases[] = {
      {other + "/Sicilian 6.Bg5", other + "/Sicilian 6.Bg5.4MD"},
      {other + "/lower.4md", other + "/lower.4md"},
      {other + "/Plain", other + "/Plain.4MD"},
  };
  for (const Case& k : cases) {
    dialogs.Answer(k.chosen);
    c.AskToCreateNewEbook();
    EXPECT_TRUE(fs::exists(k.created)) << k.created;
    // Each creation makes the chosen file's folder, with a trailing '/', the remembered
    // BookFolder.
    EXPECT_EQ(preferences->BookFolder, other + "/");
  }
  EXPECT_EQ(c.EbookNames(), (std::vector<std::string>{"Sicilian 6.Bg5", "lower", "Plain"}));
  // Cancelling creates nothing.
  dialogs.Answer(std::nullopt);
  c.AskToCreateNewEbook();
  EXPECT_EQ(c.EbookWindows().size(), 3u);
}

TEST_F(TShellTest, TheCodeWordSwitchesDebuggingOnAndCreatesNothing) {
  TMainController& c = FirstStart();
  // The code word switches debugging on instead of creating an ebook.
  dialogs.Answer(Data() + "Ebooks/veldtquirk");
  c.AskToCreateNewEbook();
  EXPECT_TRUE(c.Debugging());
  EXPECT_TRUE(view.DebugControls);
  EXPECT_EQ(view.DebugWindows, 1);
  EXPECT_FALSE(fs::exists(Data() + "Ebooks/veldtquirk.4MD"));
  // In the open dialog the code word also works in capitals and with the extension, and it opens
  // another debug window.
  dialogs.Answer("/somewhere/VELDTQUIRK.4MD");
  c.AskToOpenEbook();
  EXPECT_EQ(view.DebugWindows, 2);
  // Asked[1] is the open dialog, which starts in the Ebooks folder.
  EXPECT_EQ(dialogs.Asked[1], "open|Open Ebook|" + Data() + "Ebooks/");
}

TEST_F(TShellTest, CommandLineAndHandedOverFilesOpenThroughTheSameChecks) {
  TMainController& c = FirstStart();
  const std::string a = Data() + "Ebooks/A.4MD";
  MakeEbook(a);
  prompts.Expect("message", "This file does not exist.");
  // The missing file is reported, and the second copy of a is not opened again.
  c.RunStartupTasks({a, Data() + "Ebooks/none.4MD", a});
  EXPECT_EQ(c.EbookNames(), std::vector<std::string>{"A"});
  // RunStartupTasks applies the preferences to the view once.
  EXPECT_EQ(view.PreferencesApplied, 1);

  // An empty hand-over only brings the window to the front.
  c.HandOver("");
  EXPECT_EQ(view.BroughtToFront, 1);
  const std::string b = (home.Root() / "B.4MD").string();
  MakeEbook(b);
  c.HandOver(b);
  EXPECT_EQ(view.BroughtToFront, 2);
  EXPECT_EQ(c.EbookNames(), (std::vector<std::string>{"A", "B"}));
  // An ebook handed over from another folder makes that folder the BookFolder.
  EXPECT_EQ(preferences->BookFolder, home.Root().string() + "/");
  // Already open, so no second window appears.
  c.HandOver(a);
  EXPECT_EQ(c.EbookWindows().size(), 2u);
}

// A file name that is no UTF-8 (here Latin-1) opens as the bytes it is,
// and the session brings it back unchanged.
TEST_F(TShellTest, FileNamesThatAreNoUtf8OpenAndComeBackAsTheyAre) {
  TMainController& c = FirstStart();
  // The name carries a byte that is not valid UTF-8.
  const std::string file = Data() + "Ebooks/R\xE9pertoire.4MD";
  MakeEbook(file);
  TOpenEbook* e = c.OpenEbook(file);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName(), file);
  EXPECT_EQ(c.EbookNames(), std::vector<std::string>{"R\xE9pertoire"});
  c.Shutdown();
  Start().RunStartupTasks({});
  ASSERT_EQ(controller->EbookWindows().size(), 1u);
  EXPECT_EQ(controller->EbookWindows().front()->FileName(), file);
}

TEST(HandOver, ArgumentsBecomeAbsolutePathsAndASplitPathIsJoined) {
  TempDir dir;
  WriteFile(dir / "My Book.4MD", "x");
  const std::string d = dir.Path().string();
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> texts;
  };
  // No arguments give a single empty text. A relative path is made absolute against the given
  // folder, with ".." removed. "My" and "Book.4MD" become one path, matching the file written
  // above, while a.4MD and /b.4MD stay two paths.
  const Case cases[] = {
      {{}, {""}},
      {{"book.4MD"}, {d + "/book.4MD"}},
      {{"sub/../book.4MD"}, {d + "/book.4MD"}},
      {{"/abs/x.4MD"}, {"/abs/x.4MD"}},
      {{"My", "Book.4MD"}, {d + "/My Book.4MD"}},
      {{"a.4MD", "/b.4MD"}, {d + "/a.4MD", "/b.4MD"}},
  };
  for (const Case& k : cases) EXPECT_EQ(HandOverTexts(k.arguments, dir.Path()), k.texts);
}

TEST_F(TShellTest, TheGameFilesListIsKeptAcrossSessions) {
  FirstStart().Shutdown();
  // Index 2 is missing, so reading stops after index 1 and the entry at index 3 is lost.
  WriteFile(home.Home() / ".config/tavolin/TAVgames.INI",
            "[GameFiles]\nPGNFile0=/g/one.pgn\nPGNFileChecked0=1\nPGNFile1=/g/two.pgn\n"
            "PGNFileChecked1=0\nPGNFile3=/g/after-a-gap.pgn\n");
  TMainController& c = Start();
  c.RunStartupTasks({});
  ASSERT_EQ(c.GameFiles().GetNumberOfFiles(), 2);
  EXPECT_TRUE(c.GameFiles().GetChecked(0));
  EXPECT_FALSE(c.GameFiles().GetChecked(1));
  c.GameFiles().AddFile("/g/three.pgn");
  c.Shutdown();
  // Written back as indexes 0 to 2; the added file is checked.
  EXPECT_EQ(ReadFile(home.Home() / ".config/tavolin/TAVgames.INI"),
            "[GameFiles]\nPGNFile0=/g/one.pgn\nPGNFileChecked0=1\nPGNFile1=/g/two.pgn\n"
            "PGNFileChecked1=0\nPGNFile2=/g/three.pgn\nPGNFileChecked2=1\n");
}

TEST_F(TShellTest, ResettingThePreferencesAsksAndAppliesTheDefaults) {
  TMainController& c = FirstStart();
  preferences->PastMovesFontSize = 60;
  prompts.Expect("question",
                 "Are you sure you want to reset all preferences to their default "
                 "settings?",
                 Answer::kNo);
  c.ResetPreferencesToDefaults();
  // Answering No leaves the preferences as they were.
  EXPECT_EQ(preferences->PastMovesFontSize, 60);

  // Answering Yes resets the preferences. The missing Installer.INI in the config folder is
  // reported, then the restart notice follows.
  prompts
      .Expect("question",
              "Are you sure you want to reset all preferences to their default settings?",
              Answer::kYes)
      .Expect("message", "The installer information could not be found in " +
                             (home.Home() / ".config/tavolin/Installer.INI").string() + ".")
      .Expect("message",
              "The program will need to be restarted before some of the changes will take "
              "effect.");
  c.ResetPreferencesToDefaults();
  // 24 is the default that replaces the 60.
  EXPECT_EQ(preferences->PastMovesFontSize, 24);
  EXPECT_EQ(view.PreferencesApplied, 1);
}

TEST_F(TShellTest, OtherEbooksHoldingAPositionAreFound) {
  TMainController& c = FirstStart();
  for (const char* name : {"One", "Two", "Three"}) {
    dialogs.Answer(Data() + "Ebooks/" + name);
    c.AskToCreateNewEbook();
  }
  const std::string one = Data() + "Ebooks/One.4MD";
  // The given file is left out, and the others come in the order they were opened; the empty board
  // is in none of them.
  EXPECT_EQ(c.GetOtherEbooksContainingThisBoard(InitialBoard(), one),
            (std::vector<std::string>{Data() + "Ebooks/Two.4MD", Data() + "Ebooks/Three.4MD"}));
  EXPECT_TRUE(c.GetOtherEbooksContainingThisBoard(EmptyBoard(), one).empty());
  // Focus moves to window 1; dropping window 0 from focus does not take focus from window 1.
  c.MakeMeTheFocusedEbookWindow(c.EbookWindows()[1]);
  c.DropMeAsTheFocusedEbookWindow(c.EbookWindows()[0]);
  EXPECT_EQ(c.FocusedEbookWindow(), c.EbookWindows()[1]);
  c.EbookWindows()[1]->Close();
  // Closing the focused window clears the focus and removes it from the list.
  EXPECT_EQ(c.FocusedEbookWindow(), nullptr);
  EXPECT_EQ(c.EbookNames(), (std::vector<std::string>{"One", "Three"}));
}

// An ebook window whose close fails.
class TFailingEbook : public TStoreOnlyEbook {
 public:
  using TStoreOnlyEbook::TStoreOnlyEbook;
  // Every close fails with EDatabaseProblem.
  void Close() override { throw EDatabaseProblem("disk gone"); }
};

class TFailingFactory : public TEbookWindowFactory {
 public:
  explicit TFailingFactory(Prompts& p) : fPrompts(p) {}
  TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& file,
                              bool create) override {
    auto e = std::make_unique<TFailingEbook>(host, fPrompts);
    // A file that fails to open gives nullptr, and no window is kept.
    if (!e->Open(file, create)) return nullptr;
    fMade.push_back(std::unique_ptr<TFailingEbook>(e.get()));
    return e.release();
  }
  std::vector<std::unique_ptr<TFailingEbook>> fMade;

 private:
  Prompts& fPrompts;
};

TEST_F(TShellTest, AnEbookThatFailsToCloseDoesNotStopTheShutdown) {
  FirstStart();
  TFailingFactory failing(prompts);
  // A second controller with the failing factory, sharing the fixture's preferences, prompts,
  // dialogs and view.
  TMainController c(*preferences, Folders(), prompts, dialogs, view, failing);
  const std::string file = Data() + "Ebooks/Bad.4MD";
  MakeEbook(file);
  ASSERT_NE(c.OpenEbookWindow(file, false), nullptr);
  // The failure is shown with a blank line before the file name, and the shutdown goes on.
  prompts.Expect("message", "Ebook had an error while closing.\r\r" + file);
  c.Shutdown();
  EXPECT_TRUE(c.EbookWindows().empty());
  // The preferences and the session were still written, and the session still lists the ebook.
  EXPECT_TRUE(fs::exists(home.Home() / ".config/tavolin/TavolinPrefs126.INI"));
  EXPECT_EQ(TIniFile::Load(home.Home() / ".config/tavolin/TAVebooks2.INI")
                .ReadString("OpenBooks", "Book1"),
            file);
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

TEST_F(TShellTest, TheEngineNamedInThePreferencesRunsAndStopsWithTheProgram) {
  // Needs a stockfish program; the variable stockfish is used below as its path.
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  TMainController& c = FirstStart();
  ASSERT_NE(c.ChessEngine(), nullptr);
  // The engine object exists from the start, but nothing is running yet.
  EXPECT_FALSE(c.ChessEngine()->Connected());

  preferences->ChessEngineUCIFileName = Data() + "none/stockfish";
  prompts.Expect("message", "The engine file does not exist.\r" + Data() + "none/stockfish");
  // A missing engine file is reported, and the start fails.
  EXPECT_FALSE(c.StartChessEngine());

  preferences->ChessEngineUCIFileName = stockfish;
  preferences->ChessEngineNicknameUCI = "Fish";
  preferences->LogChessEngine = true;
  c.PreferencesChanged();
  ASSERT_TRUE(c.StartChessEngine());
  EXPECT_EQ(c.ChessEngine()->GetEngineNickname(), "Fish");
  // The process ID of the first engine, used below to show that it has ended.
  const pid_t first = c.ChessEngine()->GetEngineProcessId();
  EXPECT_GT(first, 0);

  // Another engine file while connected: the engine is restarted with it.
  const fs::path other = home.Root() / "other-stockfish";
  // A link to the same program gives another file name, which makes a restart necessary.
  fs::create_symlink(stockfish, other);
  preferences->ChessEngineUCIFileName = other.string();
  c.PreferencesChanged();
  ASSERT_TRUE(c.ChessEngine()->Connected());
  EXPECT_EQ(c.ChessEngine()->GetEngineFileName(), other.string());
  const pid_t second = c.ChessEngine()->GetEngineProcessId();
  EXPECT_NE(second, first);
  // kill with signal 0 only checks for the process; the nonzero result shows the first engine has
  // ended.
  EXPECT_NE(kill(first, 0), 0);

  c.Shutdown();
  EXPECT_EQ(c.ChessEngine(), nullptr);
  EXPECT_NE(kill(second, 0), 0);
  // With LogChessEngine set, the log in the temporary folder records the engine's "uciok" reply.
  EXPECT_NE(ReadFile(preferences->TemporaryFolder + "UCI engine log file.TXT").find("uciok"),
            std::string::npos);
}

// The game tree is its own setting: a tree named there opens at start-up and
// when the preferences change; a missing one is no error (none ships), a
// file that is no tree is reported, and the opening reference stays.
TEST_F(TShellTest, TheGameTreeNamedInThePreferencesIsOpenedApartFromTheOpeningReference) {
  FirstStart();
  EXPECT_EQ(controller->GameTree().Tree(), nullptr);  // the default tree is not there
  const std::string tree = Data() + "Game Trees/masters.GMT";
  {
    games::TTreeWriter writer;
    writer.CreateDatabase(tree);
    // The six games read back below match the counts 3, 2 and 1 written here.
    writer.UpdateEverything(InitialBoard(), nullptr, 0, nullptr, 0, {3, 2, 1, 2011});
    writer.Finish();
  }
  preferences->ZovuVedadiTreeFileName = tree;
  // Shutdown saves the tree setting, so the next Start opens the tree.
  controller->Shutdown();
  TMainController& c = Start();
  ASSERT_NE(c.GameTree().Tree(), nullptr);
  games::TTreeResults r;
  EXPECT_TRUE(c.GameTree().Tree()->GetZovuVedadiResults(InitialBoard(), r));
  EXPECT_EQ(r.Games(), 6);
  ASSERT_NE(c.Keyline(), nullptr);
  // The opening reference stays separate from the tree.
  EXPECT_NE(preferences->KeylineFileName, tree);

  const std::string notes = Data() + "Game Trees/notes.GMT";
  WriteFile(notes, "not a tree");
  preferences->ZovuVedadiTreeFileName = notes;
  prompts.Expect("message",
                 "The file is not a ZovuVedadi tree that this program can read (it is not a "
                 "database):\r" +
                     notes);
  // PreferencesChanged reopens the tree, reports the bad file and leaves no tree open.
  c.PreferencesChanged();
  EXPECT_EQ(c.GameTree().Tree(), nullptr);
  preferences->ZovuVedadiTreeFileName = tree;
  c.PreferencesChanged();
  EXPECT_NE(c.GameTree().Tree(), nullptr);
  c.Shutdown();
  // Shutdown closes the tree.
  EXPECT_EQ(c.GameTree().Tree(), nullptr);
  EXPECT_TRUE(prompts.Done());
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// An open ebook that counts how often its board was drawn again.
class TCountingEbook : public TStoreOnlyEbook {
 public:
  using TStoreOnlyEbook::TStoreOnlyEbook;
  // Counts redraws instead of drawing.
  void RedrawBoard() override { ++Redrawn; }
  int Redrawn = 0;
};

class TCountingFactory : public TEbookWindowFactory {
 public:
  explicit TCountingFactory(Prompts& prompts) : fPrompts(prompts) {}
  TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& fileName,
                              bool createNewBook) override {
    auto e = std::make_unique<TCountingEbook>(host, fPrompts);
    if (!e->Open(fileName, createNewBook)) return nullptr;
    // Keeps a plain pointer to each window so the test can read its count.
    Made.push_back(e.get());
    return e.release();
  }
  std::vector<TCountingEbook*> Made;

 private:
  Prompts& fPrompts;
};

TEST_F(TShellTest, PreferencesConfirmedApplyAndAreSavedCancelledRedrawEveryBoard) {
  FirstStart();
  TCountingFactory counting(prompts);
  // A controller with the counting factory, sharing the fixture's preferences and view.
  TMainController c(*preferences, Folders(), prompts, dialogs, view, counting);
  const std::string a = (home.Root() / "a.4MD").string(), b = (home.Root() / "b.4MD").string();
  ASSERT_TRUE(c.OpenEbookWindow(a, true));
  ASSERT_TRUE(c.OpenEbookWindow(b, true));

  // A cancelled dialog redraws every open board once, applies nothing and saves nothing.
  view.PreferencesDialog = [] { return false; };
  c.EditPreferences();
  for (TCountingEbook* e : counting.Made) EXPECT_EQ(e->Redrawn, 1);
  EXPECT_EQ(view.PreferencesApplied, 0);
  // No shutdown has happened yet, so no preferences file exists until a confirmed dialog saves
  // one.
  EXPECT_FALSE(fs::exists(Folders().PreferencesFile()));

  view.PreferencesDialog = [&] {
    preferences->PastMovesFontSize = 33;
    return true;
  };
  // A confirmed dialog applies the change to the view and writes it to the preferences file at
  // once.
  c.EditPreferences();
  EXPECT_EQ(view.PreferencesApplied, 1);
  TProgramPreferencesRecord saved;
  LoadPreferencesFromINIFile(saved, Folders().PreferencesFile());
  EXPECT_EQ(saved.PastMovesFontSize, 33);

  // A renamed ebook: the list shows it again.
  const int changes = view.ListChanges;
  // A rename asks the view to show the list again.
  c.EbookRenamed();
  EXPECT_EQ(view.ListChanges, changes + 1);
}

}  // namespace
}  // namespace tav::test
