// The online commands in the program, headless, with real ebook windows:
// the menus of the main and ebook windows, the last Lichess game and the
// update check against a fake server on a loopback port, the watched files
// from start to end, the ICC wizard's question and pages, the Dropbox window
// from an ebook window. Modal windows are answered by a script.
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>
#include <map>

#include "../../online/fake_server.h"
#include "../shell_support.h"
#include "ebook_window/view/ebook_window.h"
#include "online/view/cloud_storage_window.h"
#include "online/view/icc_windows.h"
#include "online/view/lichess_windows.h"
#include "online/view/watch_windows.h"
#include "pgn/view/pgn_windows.h"
#include "shell/ini_file.h"
#include "shell/view/ebook_windows.h"
#include "shell/view/main_form.h"
#include "shell/view/online_commands.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
using online::test::FakeServer;

// One finished game with "Hero" as White, used by both the fake Lichess server and the
// watched-file test.
const char* const kGame =
    "[Event \"Rated blitz game\"]\n[Site \"https://lichess.org/abcd1234\"]\n[White \"Hero\"]\n"
    "[Black \"Villain\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 1-0\n\n\n";

// Records every URL it is given and reports success, so the update test can check which page was
// offered.
class TRecordingUrls : public UrlOpener {
 public:
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// ShowWelcome returns true without opening any window, so a start in these tests goes straight on.
class TQuietWelcomeForm : public TTAVMainForm {
 public:
  using TTAVMainForm::TTAVMainForm;
  bool ShowWelcome() override { return true; }
};

// Answers the modal windows that open, in order, each by its step; a
// modal window without a step left fails the test and is closed.
class TModalScript : public QObject {
 public:
  // The timer polls every 10 ms. A modal window runs its own event loop, and the timer keeps
  // firing inside it, so the script can answer the window while exec() still blocks the test.
  TModalScript() {
    connect(&fTimer, &QTimer::timeout, this, [this] { Poll(); });
    fTimer.start(10);
  }
  // Steps left over mean windows the test expected never opened.
  ~TModalScript() override {
    if (!fSteps.empty()) ADD_FAILURE() << fSteps.size() << " modal windows never opened";
  }
  // Queues a step for the next new modal window. When that window is not a W, the test fails and
  // the window is closed so its event loop can end. The method returns *this so steps can be
  // chained.
  template <class W>
  TModalScript& Then(std::function<void(W&)> step) {
    fSteps.push_back([step](QWidget* w) {
      auto* window = dynamic_cast<W*>(w);
      if (!window) {
        ADD_FAILURE() << "another window opened: " << w->windowTitle().toStdString();
        w->close();
        return;
      }
      step(*window);
    });
    return *this;
  }
  bool Done() const { return fSteps.empty(); }

 private:
  // fLast keeps a window that is still open from being answered again on the next tick. As a
  // QPointer it turns null when the window is deleted, so a later window at the same address still
  // counts as new.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // An import's progress window needs no answer.
    if (!modal || modal == fLast || dynamic_cast<pgn::TImportProgressDialog*>(modal)) return;
    fLast = modal;
    if (fSteps.empty()) {
      ADD_FAILURE() << "unexpected window: " << modal->windowTitle().toStdString();
      modal->close();
      return;
    }
    // The step is taken off the queue before it runs. A step that opens another modal window
    // re-enters Poll from that window's event loop, and that call needs the next step at the
    // front.
    auto step = fSteps.front();
    fSteps.pop_front();
    step(modal);
  }
  QTimer fTimer;
  QPointer<QWidget> fLast;
  std::deque<std::function<void(QWidget*)>> fSteps;
};

class TOnlineCommandsTest : public ::testing::Test {
 protected:
  // The process makes only one QApplication, on the offscreen platform. Each test gets a new home
  // holding the data folders and the KEYLINE.4MD copied from the build tree.
  TOnlineCommandsTest() {
    static int argc = 1;
    static char name[] = "shell_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      new QApplication(argc, argv);
    }
    fs::create_directories(home.Root() / "program");
    fs::create_directories(Data() + "Game Trees");
    fs::create_directories(Data() + "Ebooks");
    fs::copy_file(fs::path(BinaryDir()) / "src/shell/view/KEYLINE.4MD",
                  Data() + "Game Trees/KEYLINE.4MD");
  }
  // Closes the main window if a test left it open.
  ~TOnlineCommandsTest() override {
    if (form) form->close();
  }
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }
  // The folder where TAVwatchpgn.INI is read at start and written at the end.
  fs::path Settings() { return home.Home() / ".config/tavolin"; }

  // Any earlier form is destroyed first. Each start gets a new, empty preferences record, so only
  // the files on disk carry over from one start to the next.
  TTAVMainForm& Start() {
    form.reset();
    preferences = std::make_unique<TProgramPreferencesRecord>();
    TProgramFolders folders = home.Folders();
    folders.ProgramFolder = home.Root() / "program";
    form =
        std::make_unique<TQuietWelcomeForm>(*preferences, folders, prompts, dialogs, urls, windows);
    windows.SetMainForm(form.get());
    EXPECT_TRUE(form->Create());
    // This runs after Create, so the preferences that Create filled in are the ones changed.
    UseNoWebService(*preferences);
    return *form;
  }
  // Creates an empty ebook file without opening a window and returns its path.
  std::string NewEbook(const std::string& name) {
    const std::string path = Data() + "Ebooks/" + name;
    TBook45 book(prompts);
    EXPECT_TRUE(book.CreateDatabase(path));
    return path;
  }
  // Windows closed with deleteLater are deleted first, so only ebook windows that still exist and
  // are visible are counted.
  static std::vector<TEbookWindow*> Shown() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TEbookWindow*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TEbookWindow*>(w); e && e->isVisible()) shown.push_back(e);
    return shown;
  }

  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TRecordingUrls urls;
  TEbookWindows windows{prompts};
  std::unique_ptr<TProgramPreferencesRecord> preferences;
  std::unique_ptr<TTAVMainForm> form;
};

TEST_F(TOnlineCommandsTest, TheEbookWindowsMenusReachTheMainWindowsCommands) {
  TTAVMainForm& f = Start();
  f.RunStartupTasks();
  const std::string book = NewEbook("Najdorf.4MD");
  ASSERT_NE(f.Controller().OpenEbook(book), nullptr);
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow& w = *Shown()[0];
  // A command counts when either the ebook window or the main window has it.
  for (const char* text :
       {"ICC Wizard...", "Lichess setup...", "Dropbox...", "Load Last Lichess Game",
        "Set Watched Game Files...", "Check Watched Game Files"})
    EXPECT_NE(w.Command(text) ? w.Command(text) : f.Command(text), nullptr) << text;
  EXPECT_EQ(w.Command("Load Last Lichess Game")->shortcut(), QKeySequence("Ctrl+Shift+L"));

  // "Dropbox..." of an ebook window preselects its ebook.
  TModalScript script;
  // The Dropbox window is expected to have the ebook's own file selected in its local file tree.
  script.Then<online::TCloudStorageWindow>([&](online::TCloudStorageWindow& dropbox) {
    QTreeWidgetItem* current = dropbox.LocalFilesTreeView()->currentItem();
    EXPECT_TRUE(current && current->text(0) == "Najdorf.4MD");
    EXPECT_TRUE(dropbox.Button("Connect")->isEnabled());
    dropbox.Button("Done")->click();
  });
  w.Command("Dropbox...")->trigger();

  // The Lichess command before the set-up: the set-up window comes.
  prompts.Expect("information", "Lichess integration has not been set up yet.");
  script.Then<online::TConfigureLichessDialog>(
      [](online::TConfigureLichessDialog& window) { window.reject(); });
  w.Command("Load Last Lichess Game")->trigger();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(prompts.Done());
}

TEST_F(TOnlineCommandsTest, TheLastLichessGameComesIntoTheRepertoireOfTheUsersColour) {
  FakeServer server;
  // The fake server answers the user's games path with kGame as PGN.
  server.Serve("/api/games/user/hero", 200, kGame, "application/x-chess-pgn");
  TTAVMainForm& f = Start();
  f.RunStartupTasks();
  const std::string white = NewEbook("White.4MD"), black = NewEbook("Black.4MD");
  // Set up in its window: the two ebooks and a PGN file that is new.
  TModalScript script;
  script.Then<online::TConfigureLichessDialog>([&](online::TConfigureLichessDialog& window) {
    window.HandleEdit()->setText("hero");
    // The three answers are taken in the order the three edit buttons ask: the White ebook, the
    // Black ebook, then the new PGN file.
    dialogs.Answer(white).Answer(black).Answer(Data() + "lichess.pgn");
    for (int panel = 0; panel < 3; ++panel) window.EditButton(panel)->click();
    window.OkButton()->click();
  });
  f.Command("Lichess setup...")->trigger();
  // The game comes in as the ebook window imports one game file: its
  // "Paste PGN" window first.
  script.Then<pgn::TImportOptionsDialog>([](pgn::TImportOptionsDialog& window) {
    EXPECT_EQ(window.windowTitle(), "Paste PGN");
    window.accept();
  });
  EXPECT_EQ(preferences->LichessHandle, "hero");
  EXPECT_EQ(preferences->LichessBlackRepertoire, black);
  EXPECT_TRUE(preferences->LichessAddGamesToPGNFile);

  // Points the loader at the fake server on the loopback port.
  preferences->LichessServiceAddress = server.Address();
  TOnlineCommands& online = f.Online();
  f.Command("Load last lichess game...")->trigger();
  EXPECT_TRUE(online.LoadingWindow()->isVisible());
  EXPECT_TRUE(online.LichessTimer().isActive());
  // While the download runs, a 200 ms timer watches the loader and the loading window stays shown.
  EXPECT_EQ(online.LichessTimer().interval(), 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !online.LichessLoader().Busy(); }, 20000));
  EXPECT_FALSE(online.LichessTimer().isActive());
  EXPECT_FALSE(online.LoadingWindow()->isVisible());
  // Only the last game is asked for.
  EXPECT_EQ(server.LastPath(), "/api/games/user/hero?max=1");

  // The user had White: the White repertoire opened on the game's novelty.
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow& window = *Shown()[0];
  EXPECT_EQ(window.GetFileName(), white);
  // Hero played White, so the White ebook opens. It was empty, so the novelty is 1.e4 and the
  // window stands one ply in.
  EXPECT_EQ(window.Controller().NumberOfPliesPlayed(), 1);
  EXPECT_EQ(window.Controller().Line().Notation(1), "e4");
  EXPECT_GE(window.Store().NumberOfPositions(), 6);
  // The game is added to the PGN file, starting with a newline.
  EXPECT_EQ(ReadFile(Data() + "lichess.pgn").substr(0, 15), "\n[Event \"Rated ");
  EXPECT_TRUE(prompts.Done());
}

TEST_F(TOnlineCommandsTest, CancelStopsTheDownloadAndTheWindowSaysSo) {
  FakeServer server;
  // The server keeps this request open until Release, so the cancel comes while the download is
  // still running.
  server.Hold("/api/games/user/hero");
  TTAVMainForm& f = Start();
  preferences->LichessHandle = "hero";
  preferences->LichessWhiteRepertoire = NewEbook("White.4MD");
  preferences->LichessBlackRepertoire = NewEbook("Black.4MD");
  preferences->LichessServiceAddress = server.Address();
  TOnlineCommands& online = f.Online();
  f.Command("Load last lichess game...")->trigger();
  ASSERT_TRUE(server.WaitUntilHolding());
  // A second command while one runs only brings the window forward.
  f.Command("Load last lichess game...")->trigger();
  online.LoadingWindow()->CancelButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !online.LichessLoader().Busy(); }, 20000));
  server.Release();
  EXPECT_EQ(online.LoadingWindow()->StatusText()->text().toStdString(),
            "The download was cancelled; nothing was imported.");
  EXPECT_TRUE(online.LoadingWindow()->isVisible());
  // Closing it now only hides it; nothing was opened.
  online.LoadingWindow()->close();
  EXPECT_FALSE(online.LoadingWindow()->isVisible());
  EXPECT_TRUE(Shown().empty());
  // The second command started no request of its own.
  EXPECT_EQ(server.Requests(), 1);
}

TEST_F(TOnlineCommandsTest, TheUpdateCheckRunsBesideTheStartUpAndOffersTheUpdatePage) {
  FakeServer server;
  // The update file is held so that the start-up finishes before any answer comes.
  server.Hold("/tavupdates/build126.txt");
  TTAVMainForm& f = Start();
  preferences->MakerSiteAddress = server.Address();
  bool answered = false, available = true;
  f.Online().UpdateCheckAnswered = [&](bool a) {
    answered = true;
    available = a;
  };
  // The start-up is over while the site has not answered yet.
  f.RunStartupTasks();
  EXPECT_TRUE(f.StartupTasksDone());
  ASSERT_TRUE(server.WaitUntilHolding());
  EXPECT_FALSE(answered);
  server.Release();  // "late" is no update
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
  EXPECT_FALSE(available);

  // The next start finds an update.
  FakeServer site;
  // The answer still counts as "available" with extra bytes before the word and a CRLF after it.
  site.Serve("/tavupdates/build126.txt", 200,
             "\xEF\xBB\xBF"
             "AVAILABLE\r\n");
  TTAVMainForm& g = Start();
  preferences->MakerSiteAddress = site.Address();
  answered = false;
  g.Online().UpdateCheckAnswered = [&](bool a) {
    answered = true;
    available = a;
  };
  // The script is queued before the start. The update window opens only once the site has
  // answered.
  TModalScript script;
  script.Then<online::TUpdateAvailableDialog>([](online::TUpdateAvailableDialog& window) {
    window.CheckUpdateButton()->click();
    window.DoneButton()->click();
  });
  g.RunStartupTasks();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
  EXPECT_TRUE(available);
  // "Check Update" opens the update page under the site's own address.
  EXPECT_EQ(urls.opened, std::vector<std::string>{site.Address() + "/updates/build126"});
}

TEST_F(TOnlineCommandsTest, WatchedFilesAreReadAtTheStartCheckedAndWrittenAtTheEnd) {
  const std::string log = Data() + "icc.pgn", kept = Data() + "kept.pgn";
  WriteFile(log, kGame);
  const std::string book = NewEbook("White.4MD");
  fs::create_directories(Settings());
  // The watch list is written before the start. The start reads it, which is why one row is there
  // at once.
  TIniFile ini;
  ini.WriteString("WatchedPGNFiles", "SourceFile1", log);
  ini.WriteString("WatchedPGNFiles", "TargetFile1", kept);
  ini.WriteString("WatchedPGNFiles", "BookFile1", book);
  ini.WriteString("WatchedPGNFiles", "GamesToImport1", "1");
  ini.WriteString("WatchedPGNFiles", "PlayerName1", "hero");
  ini.Save(Settings() / "TAVwatchpgn.INI");

  TTAVMainForm& f = Start();
  f.RunStartupTasks();
  TOnlineCommands& online = f.Online();
  ASSERT_EQ(online.WatchedFiles().GetNumberOfRows(), 1);
  f.Command("Set Watched Game Files...")->trigger();
  online::TWatchPGNFilesWindow* window = online.WatchedFilesWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->PGNFileListBox()->item(0)->text().toStdString(), log);

  // "Check Files Now...": the "Import PGN" window, then the ebook opens in a
  // window and gets the game, which then leaves the watched file; the
  // summary is shown.
  TModalScript script;
  // Checking the files runs an import that asks for its options and then shows a summary. No other
  // modal window may come in between.
  script
      .Then<pgn::TImportOptionsDialog>([](pgn::TImportOptionsDialog& options) {
        EXPECT_EQ(options.windowTitle(), "Import PGN");
        options.accept();
      })
      .Then<pgn::TImportSummaryDialog>([&](pgn::TImportSummaryDialog& summary) {
        // Summary rows are collected by label text, so the checks do not depend on row order.
        std::map<QString, QString> rows;  // label, value
        auto* form = summary.findChild<QFormLayout*>();
        for (int r = 0; r < form->rowCount(); ++r)
          rows[static_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget())->text()] =
              static_cast<QLabel*>(form->itemAt(r, QFormLayout::FieldRole)->widget())->text();
        EXPECT_EQ(rows["Importing From:"].toStdString(), log);
        EXPECT_EQ(rows["Games Imported:"], "1");
        summary.accept();
      });
  window->Button("Check Files Now...")->click();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(prompts.Done());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0]->GetFileName(), book);
  EXPECT_EQ(Shown()[0]->Controller().Line().Notation(1), "e4");
  // The imported game leaves the watched file and is appended to the target file.
  EXPECT_EQ(ReadFile(log), "");
  EXPECT_NE(ReadFile(kept).find("[White \"Hero\"]"), std::string::npos);

  // An entry removed in the window is gone from the file at the end.
  window->Button("Remove File")->click();
  f.close();
  EXPECT_EQ(
      TIniFile::Load(Settings() / "TAVwatchpgn.INI").ReadString("WatchedPGNFiles", "SourceFile1"),
      "");
}

TEST_F(TOnlineCommandsTest, TheIccQuestionAtTheStartAndTheWizardFromTheMenu) {
  // The program finds the ICC log folder under Documents at start, before the wizard runs.
  const fs::path logs = home.Home() / "Documents/My Chess Database";
  fs::create_directories(logs);
  WriteFile(logs / "hero-blitz.pgn", kGame);
  TTAVMainForm& f = Start();
  EXPECT_EQ(f.Online().IccLogFolder(), logs);

  // At the start: "Later", and not again.
  TModalScript script;
  // "Don't show again" followed by "Later" stores false in ShowICCMessageDuringStartup.
  script.Then<online::TIccStartupDialog>([](online::TIccStartupDialog& window) {
    window.DontShowAgainBox()->setChecked(true);
    window.LaterButton()->click();
  });
  f.RunStartupTasks();
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(preferences->ShowICCMessageDuringStartup);

  // From the menu: the client, then one page after another.
  auto click = [](const char* button) {
    return std::function<void(online::TIccWizardPage&)>(
        [button](online::TIccWizardPage& page) { page.Button(button)->click(); });
  };
  // The modal windows must open in this order: the client dialog, the page where "Watch this file"
  // is clicked, the page that takes the handle, then three more pages that are confirmed with OK.
  script
      .Then<online::TIccPreWizardDialog>(
          [](online::TIccPreWizardDialog& window) { window.accept(); })
      .Then(click("Watch this file"))
      .Then<online::TIccWizardPage>([](online::TIccWizardPage& page) {
        page.findChild<QLineEdit*>()->setText("hero");
        page.Button("OK")->click();
      })
      .Then(click("OK"))
      .Then(click("OK"))
      .Then(click("OK"));
  // The prompts are expected in this order, each with its answer. The "Yes" adds the ICC games
  // file to the game files.
  prompts
      .Expect("question",
              "Everything is set up.  \rDo you want to check the watched PGN files now?",
              Answer::kNo)
      .Expect("question",
              "It is recommended that this file be added to the Games menu.\rMy ICC Games.PGN\rAdd "
              "this file so you can search and view the games in it?",
              Answer::kYes)
      .Expect("message", "The ICC Wizard is done.");
  f.Command("ICC setup...")->trigger();
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(prompts.Done());
  const online::TWatchPGNFileList& watched = f.Online().WatchedFiles();
  // The wizard adds two rows, numbered from 1. Row 1 sends the log's White games to the White
  // repertoire, and row 2 imports only Black games for "hero".
  ASSERT_EQ(watched.GetNumberOfRows(), 2);
  EXPECT_EQ(watched.GetInfo(1).SourceFile, (logs / "hero-blitz.pgn").string());
  EXPECT_EQ(watched.GetInfo(1).TargetBook, preferences->BookFolder + "My White Repertoire.4MD");
  EXPECT_EQ(watched.GetInfo(2).GamesToImport, pgn::kImportBlackGamesOnly);
  EXPECT_EQ(watched.GetInfo(2).PlayerName, "hero");
  ASSERT_EQ(f.Controller().GameFiles().GetNumberOfFiles(), 1);
  EXPECT_EQ(f.Controller().GameFiles().GetGameFileNameFromItem(0),
            preferences->PGNFolder + "My ICC Games.PGN");
}

}  // namespace
}  // namespace tav::test
