// The program's windows, headless (QT_QPA_PLATFORM=offscreen), each test in
// a private home, with scripted prompts that fail on any unexpected message.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <atomic>
#include <thread>

#include "../legacy_set.h"
#include "../shell_support.h"
#include "core/parser.h"
#include "games/view/game_window.h"
#include "legacy/view/legacy_windows.h"
#include "shell/ini_file.h"
#include "shell/program_info.h"
#include "shell/view/main_form.h"
#include "shell/view/single_instance.h"
#include "shell/view/small_windows.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Every test shares one QApplication, made on the first call and never deleted. argc and argv are
// static because Qt keeps using them for as long as the application lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "shell_window_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform has to be set before the QApplication is built, since that is when the platform
    // plugin is picked. The overwrite flag 1 replaces any value inherited from the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Instead of opening a browser, this records each URL in order and always reports success. Tests
// compare Opened with the page they expect.
class TRecordingUrls : public UrlOpener {
 public:
  bool Open(const std::string& url) override {
    Opened.push_back(url);
    return true;
  }
  std::vector<std::string> Opened;
};

// The main window with its welcome message answered by the test.
class TTestForm : public TTAVMainForm {
 public:
  using TTAVMainForm::TTAVMainForm;
  // Stands in for the welcome dialog. It counts each call and returns DontShowAgain as the user's
  // answer. With the default of true, the first start stores ShowWelcomeMessage as 0, so a second
  // start shows no welcome.
  bool ShowWelcome() override {
    ++Welcomes;
    return DontShowAgain;
  }
  // Counts requests instead of opening the window. The code-word test expects exactly one.
  void ShowDebugInformation() override { ++DebugWindows; }
  int Welcomes = 0;
  int DebugWindows = 0;
  bool DontShowAgain = true;
};

// Each test gets its own TTestHome. The constructor makes sure the QApplication exists before any
// widget is built, and it creates the program folder that Folders points at.
class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest() {
    App();
    fs::create_directories(home.Root() / "program");
  }
  // The home's folders, except that ProgramFolder is moved to the private "program" folder made by
  // the constructor.
  TProgramFolders Folders() {
    TProgramFolders f = home.Folders();
    f.ProgramFolder = home.Root() / "program";
    return f;
  }
  // Ends in a slash, so the tests can append names like "Ebooks/" by plain string concatenation.
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }
  fs::path Settings() { return home.Home() / ".config/tavolin"; }
  std::string KeylinePath() { return Data() + "Game Trees/KEYLINE.4MD"; }

  // One start of the program: a new record and a new window.
  TTestForm& Start(std::vector<std::string> files = {}) {
    // The old window is destroyed first, before the record it was built with is replaced.
    form.reset();
    // A fresh record each time means a second start can only know what the first one saved to the
    // INI files.
    preferences = std::make_unique<TProgramPreferencesRecord>();
    form = std::make_unique<TTestForm>(*preferences, Folders(), prompts, dialogs, urls, factory,
                                       std::move(files));
    // A failing Create is reported, but the test goes on with the form as it is. UseNoWebService
    // is applied afterwards to the record in memory.
    EXPECT_TRUE(form->Create());
    UseNoWebService(*preferences);
    return *form;
  }

  // Members are built in declaration order, so prompts exists before factory is built with it.
  // They are destroyed in reverse order, so form goes first, while the record and collaborators it
  // was given still exist.
  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TRecordingUrls urls;
  TStoreOnlyEbookFactory factory{prompts};
  std::unique_ptr<TProgramPreferencesRecord> preferences;
  std::unique_ptr<TTestForm> form;
};

// Item texts in row order; an empty list gives an empty QStringList.
QStringList ListTexts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// ScriptedPrompts fails on any message not queued with Expect, and the queued messages must come
// in this order. Done() checks that both were shown.
TEST_F(TWindowTest, FirstStartWritesEveryKeyAndASecondStartReadsItBack) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& first = Start();
  EXPECT_EQ(first.windowTitle(), "Tavolin Express");
  // The welcome is counted here and not at Start, so it belongs to the startup tasks, not to
  // Create.
  first.RunStartupTasks();
  EXPECT_EQ(first.Welcomes, 1);
  EXPECT_TRUE(first.StartupTasksDone());
  first.close();
  EXPECT_TRUE(prompts.Done());

  // 327 keys with SentinelValue last shows that the first session wrote every key, ending with the
  // sentinel.
  TIniFile ini = TIniFile::Load(Settings() / "TavolinPrefs126.INI");
  EXPECT_EQ(ini.Keys("Diagram2DPreferences").size(), 18u);
  EXPECT_EQ(ini.Keys("ProgramPreferences").size(), 327u);
  EXPECT_EQ(ini.Keys("ProgramPreferences").back(), "SentinelValue");
  EXPECT_EQ(ini.ReadString("ProgramPreferences", "ShowWelcomeMessage"), "0");
  EXPECT_EQ(ini.ReadString("ProgramPreferences", "BookFolder"), Data() + "Ebooks/");
  EXPECT_TRUE(fs::exists(Settings() / "TAVebooks2.INI"));
  EXPECT_TRUE(fs::exists(Settings() / "TAVgames.INI"));

  // Changed by hand between the sessions; the second start keeps it and
  // says nothing but the missing reference ebook.
  ini.WriteString("Diagram2DPreferences", "LightSquareTexture", "12");
  // A non-ASCII letter checks that UTF-8 values survive a read and a rewrite unchanged.
  ini.WriteString("ProgramPreferences", "KingLetter", "Ж");
  ini.Save(Settings() / "TavolinPrefs126.INI");
  // The documents folder now exists, so only the Keyline message is queued. A second folder
  // message would fail the test.
  prompts.Expect("message",
                 "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& second = Start();
  second.RunStartupTasks();
  EXPECT_EQ(second.Welcomes, 0);
  // The hand-edited texture has to reach both the record and the piece library built from it.
  EXPECT_EQ(preferences->Diagram2DPreferences.LightSquareTexture, 12);
  EXPECT_EQ(second.PieceLibrary().GetLightSquareTexture(), 12);
  EXPECT_EQ(preferences->KingLetter, "Ж");
  second.close();
  EXPECT_EQ(TIniFile::Load(Settings() / "TavolinPrefs126.INI")
                .ReadString("ProgramPreferences", "KingLetter"),
            "Ж");
}

// With KEYLINE.4MD copied in beforehand, no message is queued, so any prompt at all fails this
// test.
TEST_F(TWindowTest, AnEbookCreatedFromTheMenuIsReopenedFromTheSession) {
  fs::create_directories(home.Home() / "Documents/Tavolin");
  fs::create_directories(Data() + "Game Trees");
  fs::copy_file(fs::path(BinaryDir()) / "src/shell/view/KEYLINE.4MD", KeylinePath());
  TTestForm& first = Start();
  ASSERT_NE(first.Controller().Keyline(), nullptr);
  first.RunStartupTasks();
  EXPECT_EQ(first.EbookListBox()->count(), 0);

  // The name the next file dialog returns, given without an extension; the tooltip shows that .4MD
  // is added.
  dialogs.Answer(Data() + "Ebooks/Najdorf");
  first.Command("New Ebook...")->trigger();
  EXPECT_EQ(ListTexts(first.EbookListBox()), QStringList{"Najdorf"});
  EXPECT_EQ(first.EbookListBox()->item(0)->toolTip().toStdString(), Data() + "Ebooks/Najdorf.4MD");
  first.close();
  // Closing the main window also closes its ebook windows.
  EXPECT_TRUE(first.Controller().EbookWindows().empty());

  TTestForm& second = Start();
  // After Start the list is still empty; the session's ebooks are reopened only by
  // RunStartupTasks.
  EXPECT_EQ(second.EbookListBox()->count(), 0);
  second.RunStartupTasks();
  EXPECT_EQ(ListTexts(second.EbookListBox()), QStringList{"Najdorf"});
  EXPECT_EQ(second.Controller().EbookWindows()[0]->FileName(), Data() + "Ebooks/Najdorf.4MD");
  second.close();
}

TEST_F(TWindowTest, CommandsOfPartsNotBuiltYetAreVisibleAndDisabled) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& f = Start();
  // One row per menu command. An empty shortcut means none, since an empty QKeySequence prints as
  // "".
  struct Case {
    const char* text;
    bool enabled;
    const char* shortcut;
  };
  const Case cases[] = {
      {"New Ebook...", true, "Ctrl+N"},
      {"Open Ebook...", true, "Ctrl+O"},
      {"Preferences...", true, ""},
      {"Reset Preferences to Defaults...", true, ""},
      {"ICC setup...", true, "Ctrl+Q"},
      {"Lichess setup...", true, ""},
      {"Dropbox...", true, ""},
      {"Exit", true, ""},
      {"Show Game Window", true, ""},
      {"Select Game...", true, ""},
      {"Search for Games...", true, ""},
      {"Select Game Files...", true, ""},
      {"Set Watched Game Files...", true, ""},
      {"Check Watched Game Files", true, ""},
      {"Load last lichess game...", true, "Ctrl+Shift+L"},
      {"Online Help", true, ""},
      {"About Tavolin...", true, ""},
  };
  for (const Case& c : cases) {
    QAction* a = f.Command(c.text);
    ASSERT_NE(a, nullptr) << c.text;
    EXPECT_TRUE(a->isVisible()) << c.text;
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.text;
    EXPECT_EQ(a->shortcut().toString().toStdString(), c.shortcut) << c.text;
  }
  QStringList menus;
  // Menu titles carry '&' mnemonic markers; they are removed before comparing.
  for (QAction* a : f.menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_EQ(menus, (QStringList{"File", "Games", "Help"}));

  // The help command goes through the UrlOpener, so it is recorded, not opened.
  f.Command("Online Help")->trigger();
  EXPECT_EQ(urls.Opened, std::vector<std::string>{kHelpPageUrl});
  f.close();
}

TEST_F(TWindowTest, TheGameWindowShowsAGameWhoseMovesTheEbookWindowsSee) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& f = Start();
  EXPECT_FALSE(f.GameIsLoaded());
  f.Command("Show Game Window")->trigger();
  games::TGameWindow& w = f.GameWindow();
  EXPECT_TRUE(w.isVisible());
  const fs::path pgn = home.Root() / "game.pgn";
  WriteFile(pgn, "[White \"A\"]\n\n1. e4 e5 *\n");
  ASSERT_TRUE(w.Controller().ImportPGNGame(pgn));
  TChessParser parser;
  parser.SetBoard(InitialBoard());
  // The parser is never advanced from the starting position, so this turns only first-move
  // notation into moves.
  const auto move = [&](const char* san) {
    parser.SetNotation(san);
    EXPECT_TRUE(parser.NotationIsLegal());
    return parser.GetChessMove();
  };
  EXPECT_TRUE(f.GameIsLoaded());
  // Arguments are ply and move. The game is "1. e4 e5", so ply 1 matches e4 but not d4, and ply 3
  // does not exist.
  EXPECT_TRUE(f.GameHasThisMove(1, move("e4")));
  EXPECT_FALSE(f.GameHasThisMove(1, move("d4")));
  EXPECT_FALSE(f.GameHasThisMove(3, move("e4")));
  // Counts files in the temporary folder whose names start with "$GAME$"; rfind with position 0 is
  // a prefix test.
  const auto workingFiles = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(Folders().TemporaryFolder))
      n += e.path().filename().string().rfind("$GAME$", 0) == 0;
    return n;
  };
  EXPECT_EQ(workingFiles(), 1);
  // The size given here is read back from the record after close, which shows that closing stores
  // it.
  w.resize(900, 640);
  f.close();
  EXPECT_EQ(preferences->GameWindowWidth, 900);
  EXPECT_EQ(workingFiles(), 0) << "the working ebook goes with the program";
}

TEST_F(TWindowTest, TheWindowComesBackWhereItWas) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& first = Start();
  first.show();
  first.resize(720, 480);
  // Closing stores the size in the record; the next Start builds its window from that record.
  first.close();
  EXPECT_EQ(preferences->MainWindowWidth, 720);
  EXPECT_EQ(preferences->MainWindowHeight, 480);

  prompts.Expect("message",
                 "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& second = Start();
  EXPECT_EQ(second.size(), QSize(720, 480));
  second.close();
}

// The window is activated twice to check that activation does not add the text again.
TEST_F(TWindowTest, TheAboutWindowShowsItsTextOnceHoweverOftenItIsActivated) {
  TAboutWindow about(urls);
  EXPECT_EQ(about.size(), QSize(691, 354));
  for (int i = 0; i < 2; ++i) {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&about, &activate);
  }
  const QStringList lines = about.TextLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "This is build 126");
  EXPECT_EQ(lines[1], "  ");
  EXPECT_EQ(lines.count("This is build 126"), 1);
  EXPECT_EQ(lines.count("Stockfish engine used by kind permission of the Stockfish team."), 1);
  // Six piece sets, one credit line each.
  EXPECT_EQ(lines.filter(" pieces").size(), 6);

  QLabel* link = nullptr;
  for (QLabel* l : about.findChildren<QLabel*>())
    if (l->text().contains("Log in to download updates")) link = l;
  ASSERT_NE(link, nullptr);
  // Emitting the signal directly acts as a click on the link; the "login" argument opens the
  // log-in page.
  emit link->linkActivated("login");
  EXPECT_EQ(urls.Opened, std::vector<std::string>{kLogInPageUrl});
}

TEST_F(TWindowTest, TheWelcomeOffersTheVideosAndCanBeSwitchedOff) {
  TWelcomeDialog welcome(urls);
  EXPECT_EQ(welcome.windowTitle(), "Welcome");
  EXPECT_FALSE(welcome.DontShowAgain());
  // The button is found by its text and clicked as a user would.
  for (QPushButton* b : welcome.findChildren<QPushButton*>())
    if (b->text() == "Watch Videos") b->click();
  EXPECT_EQ(urls.Opened, std::vector<std::string>{kVideoPageUrl});
  // Every check box must carry this text; clicking it turns DontShowAgain from false to true.
  for (QCheckBox* c : welcome.findChildren<QCheckBox*>()) {
    EXPECT_EQ(c->text(), "Don't show this message again");
    c->click();
  }
  EXPECT_TRUE(welcome.DontShowAgain());
}

// Giving "VeldtQuirk" as the name of a new ebook acts as the code word. No ebook file is made, the
// debug window is requested once, and the hidden legacy button appears.
TEST_F(TWindowTest, TheCodeWordRevealsTheDebuggingControls) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& f = Start();
  QPushButton* legacy = nullptr;
  for (QPushButton* b : f.findChildren<QPushButton*>())
    if (b->text() == "Open a group of legacy ebooks...") legacy = b;
  ASSERT_NE(legacy, nullptr);
  EXPECT_FALSE(legacy->isVisibleTo(&f));
  dialogs.Answer(Data() + "Ebooks/VeldtQuirk");
  f.Command("New Ebook...")->trigger();
  EXPECT_EQ(f.DebugWindows, 1);
  EXPECT_TRUE(legacy->isVisibleTo(&f));
  EXPECT_FALSE(fs::exists(Data() + "Ebooks/VeldtQuirk.4MD"));

  // The button converts the older ebooks chosen, each into a new ebook
  // beside it, and sums up what it did.
  const std::string old = Data() + "Old Books/Najdorf.2MD";
  fs::create_directories(fs::path(old).parent_path());
  WriteLegacySet(old);
  dialogs.Answer(old);
  legacy->click();
  // Dialogs records each request as "kind|title|starting folder"; the legacy dialog starts in the
  // ebook folder.
  EXPECT_EQ(dialogs.Asked.back(), "open|Open a group of legacy ebooks|" + Data() + "Ebooks/");
  EXPECT_EQ(f.Controller().EbookNames(), std::vector<std::string>{"Najdorf"});
  TBook45& book = f.Controller().EbookWindows()[0]->Store();
  EXPECT_EQ(book.GetFileName(), Data() + "Old Books/Najdorf.4MD");
  std::string name;
  // The position after 1. e4 e5 must carry the name converted from the legacy set.
  EXPECT_TRUE(book.GetNameForThisBoard(Fen(kAfterE4E5), name));
  EXPECT_EQ(name, "Open Game");
  legacy::TLegacySummaryWindow* summary = nullptr;
  // The summary is a separate top-level window, found among the visible ones.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<legacy::TLegacySummaryWindow*>(w); s && s->isVisible()) summary = s;
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->Heading(), "The older ebook Najdorf.2MD was converted into Najdorf.4MD.");
  EXPECT_EQ(summary->Lines(),
            (QStringList{"Positions converted: 4 of 4", "Position names added: 1 of 1"}));
  summary->close();
  f.close();
}

TEST_F(TWindowTest, TheDebugWindowNamesTheFoldersAndIsNoMacintosh) {
  // Four fields: the settings folder with a trailing slash, the documents folder, the ebook
  // session file and the running executable.
  TDebugInformationWindow window(Folders(), prompts);
  EXPECT_EQ(window.windowTitle(), "Debug Information");
  const QStringList fields = window.Fields();
  ASSERT_EQ(fields.size(), 4);
  EXPECT_EQ(fields[0].toStdString(), Settings().string() + "/");
  EXPECT_EQ(fields[1].toStdString(), (home.Home() / "Documents/").string());
  EXPECT_EQ(fields[2].toStdString(), (Settings() / "TAVebooks2.INI").string());
  EXPECT_EQ(fields[3], QApplication::applicationFilePath());
  // Outside the Mac, GetFiles only shows this message, and the settings folder is never created.
  prompts.Expect("message", "This is not a Macintosh.");
  window.GetFiles();
  EXPECT_FALSE(fs::exists(Settings()));
}

TEST_F(TWindowTest, TheSplashFadesFromBlackToWhite) {
  TSplashWindow splash;
  // Rows 2 and height-3 are read so that no edge pixel is tested. The top must be near black, the
  // bottom near white.
  EXPECT_EQ(splash.size(), QSize(541, 328));
  const QImage picture = splash.grab().toImage();
  EXPECT_LT(QColor(picture.pixel(5, 2)).lightness(), 20);
  EXPECT_GT(QColor(picture.pixel(5, picture.height() - 3)).lightness(), 235);
  // "Build 126" stands at the lower left, dark on the light part.
  int dark = 0;
  // The box runs from x 24 to 199 and over 50 rows, 8800 pixels in all. More than 100 of them must
  // be dark for the build text to count as present.
  for (int y = picture.height() - 70; y < picture.height() - 20; ++y)
    for (int x = 24; x < 200; ++x) dark += QColor(picture.pixel(x, y)).lightness() < 90;
  EXPECT_GT(dark, 100);
  EXPECT_FALSE(ProgramIcon(64).isNull());
}

// The child is started in "work" with the relative name split into two arguments. Its request has
// to become the one file "work/sub/Handed Over.4MD" in this process.
TEST_F(TWindowTest, ASecondProcessHandsARelativePathToTheFirst) {
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + Data())
      .Expect("message",
              "The Keyline descriptions file could not be found here: \r" + KeylinePath());
  TTestForm& first = Start();
  first.RunStartupTasks();
  // This process claims the single-instance guard first, so the child finds a listener. Text
  // handed over goes to the form's controller.
  EnsurePrivateFolder(Folders().TemporaryFolder);
  TSingleInstance guard(Folders().TemporaryFolder);
  ASSERT_TRUE(guard.Claim());
  guard.SetReceiver([&first](const std::string& text) { first.Controller().HandOver(text); });

  const fs::path work = home.Root() / "work";
  fs::create_directories(work / "sub");
  {
    ScriptedPrompts quiet;
    // A separate prompts object keeps messages from building the book out of the test's script.
    TBook45 book(quiet);
    ASSERT_TRUE(book.CreateDatabase((work / "sub/Handed Over.4MD").string()));
  }
  const fs::path before = fs::current_path();
  // The child inherits this working directory, which its relative path is resolved against. It is
  // restored once the child has ended.
  fs::current_path(work);
  RunResult second;
  std::atomic<bool> ended{false};
  // RunProgram blocks until the child exits, so it runs on a thread while the main thread pumps Qt
  // events for the receiver.
  std::thread run([&] {
    second =
        RunProgram({(BinaryDir() / "src/shell/view/tavolin").string(), "sub/Handed", "Over.4MD"});
    ended = true;
  });
  // This process answers while the other one waits for it.
  while (!ended) QApplication::processEvents(QEventLoop::AllEvents, 50);
  run.join();
  // The window may open after the child ends, so the test waits up to 100 rounds of 50 ms, about
  // five seconds.
  for (int i = 0; i < 100 && first.Controller().EbookWindows().empty(); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  fs::current_path(before);

  EXPECT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(first.Controller().EbookWindows().size(), 1u);
  EXPECT_EQ(first.Controller().EbookWindows()[0]->FileName(),
            (work / "sub/Handed Over.4MD").string());
  EXPECT_EQ(ListTexts(first.EbookListBox()), QStringList{"Handed Over"});
  first.close();
}

// With no guard claimed, HandOver gives up after its 200 timeout and reports false. Claim then
// succeeds, so the failed hand-over did not take the guard.
TEST_F(TWindowTest, AHandOverWithoutAnyoneListeningEnds) {
  EnsurePrivateFolder(Folders().TemporaryFolder);
  TSingleInstance lonely(Folders().TemporaryFolder);
  EXPECT_FALSE(lonely.HandOver({"/x.4MD"}, 200));
  EXPECT_TRUE(lonely.Claim());
}

}  // namespace
}  // namespace tav::test
