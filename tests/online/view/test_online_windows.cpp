// The online windows headless (QT_QPA_PLATFORM=offscreen), with scripted
// prompts and file dialogs; the Dropbox window against the fake Dropbox on a
// loopback port. The look test leaves pictures of every window in the build
// folder.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "fake_dropbox.h"
#include "online/view/cloud_storage_window.h"
#include "online/view/icc_windows.h"
#include "online/view/lichess_windows.h"
#include "online/view/watch_windows.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::BinaryDir;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::TScriptedDialogs;
using tav::test::WriteFile;

// Global gtest environment that builds the one QApplication every test needs before any test runs
// and deletes it after all have run. The platform variable is set before the QApplication is
// constructed so that it takes effect. argc and argv are static because Qt requires them to stay
// valid for the whole life of the QApplication.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "online_view_tests";
    static char* argv[] = {name, nullptr};
    fApp = new QApplication(argc, argv);
  }
  void TearDown() override { delete fApp; }

 private:
  QApplication* fApp = nullptr;
};
// Registering while the namespace's constants are initialized puts the environment in place before
// the tests run; gtest owns and deletes the environment object. The comma expression only gives
// the registration a bool to initialize.
const bool kRegistered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

// UrlOpener that opens nothing: it keeps each URL in call order in opened and always reports
// success, so tests can check which pages a window asked for.
class RecordingUrls : public UrlOpener {
 public:
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// Converts to std::string so EXPECT_EQ can compare with string literals and print readable text on
// failure.
std::string S(const QString& text) {
  return text.toStdString();
}

// ---- "Configure Lichess" ---------------------------------------------------------

TEST(ConfigureLichessWindow, PanelsShowTheFilesAndTheButtonsChooseThem) {
  TempDir dir;
  const std::string white = (dir / "White.4MD").string();
  WriteFile(white, "x");
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TConfigureLichessDialog window(prompts, dialogs);
  TLichessSettings settings;
  settings.LichessHandle = "hero";
  settings.LichessWhiteRepertoire = white;
  // Gone.4MD is never written, so the Black panel gets a path that does not exist and shows "<not
  // set>" with an empty folder.
  settings.LichessBlackRepertoire = (dir / "Gone.4MD").string();
  settings.LichessPGNFile = "/games/lichess.pgn";
  // The two trailing arguments are the default ebook and PGN folders; here every panel has its own
  // setting, so they do not show.
  window.Load(settings, "/books/", "/pgn/");
  EXPECT_EQ(window.windowTitle(), "Configure Lichess");
  EXPECT_EQ(S(window.HandleEdit()->text()), "hero");
  EXPECT_EQ(S(window.NameLabel(0)->text()), "White.4MD");
  // The folder label keeps the trailing separator: the TempDir path plus "/".
  EXPECT_EQ(S(window.FolderLabel(0)->text()), dir.Path().string() + "/");
  EXPECT_EQ(S(window.NameLabel(1)->text()), "<not set>");
  EXPECT_EQ(S(window.FolderLabel(1)->text()), "");
  // The PGN panel shows the folder of a file that does not exist yet.
  EXPECT_EQ(S(window.NameLabel(2)->text()), "<not set>");
  EXPECT_EQ(S(window.FolderLabel(2)->text()), "/games/");
  EXPECT_FALSE(window.AddGamesBox()->isChecked());
  for (int panel = 0; panel < 3; ++panel)
    EXPECT_EQ(S(window.EditButton(panel)->text()), "Edit Ebook");

  // The Black ebook's window starts at the ebook chosen before; the PGN
  // file, which may be new, checks the box.
  dialogs.Answer((dir / "Black.4MD").string()).Answer("/pgn/new games.pgn");
  window.EditButton(1)->click();
  window.EditButton(2)->click();
  // Each entry in Asked is "kind|title|starting path". The open window starts at the earlier Black
  // setting even though that file does not exist.
  EXPECT_EQ(dialogs.Asked[0], "open|Ebook for Black Games|" + (dir / "Gone.4MD").string());
  EXPECT_EQ(dialogs.Asked[1], "save|PGN File for Games|/games/lichess.pgn");
  EXPECT_EQ(S(window.NameLabel(1)->text()), "Black.4MD");
  EXPECT_EQ(S(window.NameLabel(2)->text()), "new games.pgn");
  EXPECT_TRUE(window.AddGamesBox()->isChecked());
  // A cancelled file window changes nothing.
  dialogs.Answer(std::nullopt);
  window.EditButton(0)->click();
  EXPECT_EQ(S(window.NameLabel(0)->text()), "White.4MD");

  TLichessSettings stored;
  // Store copies the panels into a fresh settings object, so the edited values are checked without
  // the loaded settings getting in the way.
  window.Store(stored);
  EXPECT_EQ(stored.LichessBlackRepertoire, (dir / "Black.4MD").string());
  EXPECT_EQ(stored.LichessPGNFile, "/pgn/new games.pgn");
  EXPECT_TRUE(stored.LichessAddGamesToPGNFile);
}

TEST(ConfigureLichessWindow, OkChecksInOrderAndKeepsTheWindowOpenUntilAllIsSet) {
  TempDir dir;
  const std::string white = (dir / "W.4MD").string(), black = (dir / "B.4MD").string();
  WriteFile(white, "x");
  WriteFile(black, "x");
  struct Case {
    const char* handle;
    std::string white, black;
    bool addGames;
    std::string pgn;
    const char* refusal;  // "" when OK closes the window
  };
  // The checks run in a fixed order, and each case fails only the first: blank handle, missing
  // White ebook, Black set to a folder rather than a file, adding games with the PGN name "a.pg"
  // taken as not set, and only then the form of the handle. The last case has blanks in the handle
  // that are removed, leaving "myhero", which passes.
  const Case cases[] = {
      {"  ", white, black, false, "", "The Lichess handle must be filled in."},
      {"hero", "", black, false, "", "The White repertoire ebook does not exist."},
      {"hero", white, dir.Path().string(), false, "", "The Black repertoire ebook does not exist."},
      {"hero", white, black, true, "a.pg", "The PGN file must be set."},
      {"he/ro", white, black, false, "",
       "\"he/ro\" is not a Lichess user name: it must be 2 to 30 letters, digits, \"_\" or "
       "\"-\"."},
      {" my hero ", white, black, true, "/g/x.pgn", ""},
  };
  for (const Case& c : cases) {
    ScriptedPrompts prompts;
    TScriptedDialogs dialogs;
    TConfigureLichessDialog window(prompts, dialogs);
    TLichessSettings s;
    s.LichessHandle = c.handle;
    s.LichessWhiteRepertoire = c.white;
    s.LichessBlackRepertoire = c.black;
    s.LichessAddGamesToPGNFile = c.addGames;
    s.LichessPGNFile = c.pgn;
    window.Load(s, "", "");
    // The result is set to Rejected first so that Accepted afterwards can only come from OK
    // passing every check.
    window.setResult(QDialog::Rejected);
    // Only a refused case expects a prompt; Done then shows whether every expected prompt was
    // asked.
    if (*c.refusal) prompts.Expect("information", c.refusal);
    window.OkButton()->click();
    EXPECT_TRUE(prompts.Done()) << c.handle;
    EXPECT_EQ(window.result(), *c.refusal ? QDialog::Rejected : QDialog::Accepted) << c.handle;
    // Blanks leave the name at once, shown in the edit.
    EXPECT_EQ(S(window.HandleEdit()->text()), online::RemoveBlanks(c.handle));
  }
}

// ---- "Loading Lichess Game" and "Update Available" -----------------------------------

TEST(LoadingLichessGameWindow, CancelAndClosingBothCallCancelAndLeaveTheRestToIt) {
  int cancels = 0;
  // The only thing the dialog does on cancel is call this callback; the counter records each call.
  TLoadingLichessLastGameDialog window([&] { ++cancels; });
  window.show();
  // A carriage return in the status is shown as a line break in the label.
  window.SetStatus("The process failed with \rLichess is limiting requests.");
  EXPECT_EQ(S(window.StatusText()->text()),
            "The process failed with \nLichess is limiting requests.");
  window.CancelButton()->click();
  EXPECT_EQ(cancels, 1);
  // The window stays open: closing it is left to the cancel callback.
  EXPECT_TRUE(window.isVisible());
  // Closing through the window system also calls the callback once, and the window stays visible,
  // so the close itself is held back.
  window.close();
  EXPECT_EQ(cancels, 2);
  EXPECT_TRUE(window.isVisible());
  // Escape goes the same way, making three calls from three routes.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(cancels, 3);
  // Hidden by hand, since nothing in the dialog closes it.
  window.hide();
}

TEST(UpdateAvailableWindow, CheckUpdateOpensTheUpdatePageAndDoneCloses) {
  RecordingUrls urls;
  TUpdateAvailableDialog window(urls, "https://www.tavolinexpress.com/updates/build126");
  EXPECT_EQ(window.windowTitle(), "Update Available");
  // findChild gives the first QLabel under the window; the message only has to appear somewhere in
  // its text.
  EXPECT_NE(window.findChild<QLabel*>()->text().indexOf("There is an update available."), -1);
  window.show();
  // Check Update hands the URL to the opener exactly as it was given to the constructor.
  window.CheckUpdateButton()->click();
  EXPECT_EQ(urls.opened,
            std::vector<std::string>{"https://www.tavolinexpress.com/updates/build126"});
  // Done accepts the dialog, which also hides it.
  window.DoneButton()->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_FALSE(window.isVisible());
}

// ---- watched PGN files -----------------------------------------------------------

TEST(WatchPGNFileWindow, ThePlayerChoicesFollowTheEditAndOkAppliesTheEntry) {
  TempDir dir;
  const std::string log = (dir / "log.pgn").string();
  WriteFile(log, "");
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  std::string bookFolder = "/books/";
  // The book folder is passed as a variable rather than a literal because the editor changes it:
  // choosing an ebook moves it to that ebook's folder, as checked below. The default export file
  // gives the starting folder of the first file window.
  TWatchPGNFileEditor editor(prompts, dialogs, "/exports/out.pgn", bookFolder);
  TWatchPGNFileEditFileDialog window(editor);
  TWatchPGNFileRecord entry;
  window.Load(entry);
  EXPECT_EQ(window.windowTitle(), "Watch PGN File");
  // With no player name the three game choices are disabled and the first, all games, is chosen.
  for (int c = 0; c < 3; ++c) EXPECT_FALSE(window.GamesButton(c)->isEnabled());
  EXPECT_TRUE(window.GamesButton(0)->isChecked());

  QTest::keyClicks(window.PlayerNameEdit(), "hero");
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(window.GamesButton(c)->isEnabled());
  // Choice 2 is the third button, which Apply turns into kImportBlackGamesOnly.
  window.GamesButton(2)->click();
  EXPECT_EQ(editor.GamesChoice(), 2);

  // OK refuses while the ebook is missing, then the three files are chosen.
  prompts.Expect("message", "The PGN file to watch has not been selected.");
  window.OkButton()->click();
  // The three answers go to the three Edit buttons in order: the file to watch, the file games
  // move to, and the ebook.
  dialogs.Answer(log).Answer((dir / "moved.pgn").string()).Answer((dir / "Rep.4MD").string());
  window.EditButton(0)->click();
  window.EditButton(1)->click();
  window.EditButton(2)->click();
  // The first file window opens in the folder of the default export file, with its trailing
  // separator.
  EXPECT_EQ(dialogs.Asked[0], "open|Watch This PGN File|/exports/");
  EXPECT_EQ(S(window.FileLabel(0)->text()), log);
  EXPECT_EQ(S(window.FileLabel(2)->text()), (dir / "Rep.4MD").string());
  // Choosing Rep.4MD has moved the shared book folder to the TempDir, with a trailing separator.
  EXPECT_EQ(bookFolder, dir.Path().string() + "/");
  // Rejected is set first so that Accepted can only come from this OK.
  window.setResult(QDialog::Rejected);
  window.OkButton()->click();
  ASSERT_EQ(window.result(), QDialog::Accepted);
  // OK only closes the window; the fields reach the record through Apply.
  editor.Apply(entry);
  EXPECT_EQ(entry.SourceFile, log);
  EXPECT_EQ(entry.TargetFile, (dir / "moved.pgn").string());
  EXPECT_EQ(entry.GamesToImport, pgn::kImportBlackGamesOnly);
  EXPECT_EQ(entry.PlayerName, "hero");

  // Emptying the player's name takes the choice back to all games.
  window.PlayerNameEdit()->selectAll();
  QTest::keyClick(window.PlayerNameEdit(), Qt::Key_Delete);
  EXPECT_TRUE(window.GamesButton(0)->isChecked());
  EXPECT_FALSE(window.GamesButton(2)->isEnabled());
}

TEST(WatchedPGNFilesWindow, TheButtonsWorkOnTheListAndItsSelection) {
  ScriptedPrompts prompts;
  // Each record lists the watched file, an empty second field, the ebook, then two empty fields.
  TWatchPGNFileList list({{"/a.pgn", "", "/A.4MD", {}, {}}, {"/b.pgn", "", "/B.4MD", {}, {}}});
  int checks = 0;
  std::vector<std::string> edited;
  // The edit callback records which record it was given, rewrites its source file and returns true
  // to keep the change; the check callback only counts its calls.
  TWatchPGNFilesWindow window(
      list, prompts,
      [&](TWatchPGNFileRecord& r) {
        edited.push_back(r.SourceFile);
        r.SourceFile = "/c.pgn";
        return true;
      },
      [&] { ++checks; });
  EXPECT_EQ(window.windowTitle(), "Watched PGN Files");
  QListWidget* box = window.PGNFileListBox();
  ASSERT_EQ(box->count(), 2);
  // The list starts with its first row selected.
  EXPECT_EQ(box->currentRow(), 0);
  box->setCurrentRow(1);
  window.Button("Edit File...")->click();
  EXPECT_EQ(edited, std::vector<std::string>{"/b.pgn"});
  // After editing, the row shows the source file that the callback wrote.
  EXPECT_EQ(S(box->item(1)->text()), "/c.pgn");
  window.Button("Add File...")->click();
  EXPECT_EQ(box->count(), 3);
  // Removing the last entry selects the new last one.
  box->setCurrentRow(2);
  window.Button("Remove File")->click();
  EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(box->currentRow(), 1);
  // These two removals empty the list, so the next Remove has no selection and warns instead.
  window.Button("Remove File")->click();
  window.Button("Remove File")->click();
  prompts.Expect("message", "No file is highlighted.");
  window.Button("Remove File")->click();
  // The window removes rows from the list it was given, so the caller's list ends up empty as
  // well.
  EXPECT_EQ(list.GetNumberOfRows(), 0);
  window.Button("Check Files Now...")->click();
  EXPECT_EQ(checks, 1);
  EXPECT_NE(window.Button("Close"), nullptr);
}

// ---- the ICC wizard ------------------------------------------------------------

TEST(IccWindows, ThePreWizardOffersTheClientsAndTheLogFolder) {
  TIccPreWizardDialog window;
  EXPECT_EQ(window.windowTitle(), "ICC Wizard");
  window.SetLogFolder("/home/me/Documents/My Chess Database");
  // Without a click the choice is the first interface, kIccForWindows.
  EXPECT_EQ(window.Choice(), TIccInterface::kIccForWindows);
  window.InterfaceButton(TIccInterface::kDasher)->click();
  EXPECT_EQ(window.Choice(), TIccInterface::kDasher);
  EXPECT_EQ(window.LogFolder(), fs::path("/home/me/Documents/My Chess Database"));
  EXPECT_EQ(S(window.InterfaceButton(TIccInterface::kNotListed)->text()), "(Interface not listed)");
  // The first QLabel of the window holds the whole introduction; only its opening and closing
  // words are checked.
  const QString text = window.findChild<QLabel*>()->text();
  EXPECT_TRUE(text.startsWith("This is the ICC Setup Wizard."));
  EXPECT_TRUE(text.endsWith("the list of files in the Games menu."));

  TIccStartupDialog question;
  question.DontShowAgainBox()->setChecked(true);
  // Later rejects the question even with the box checked.
  question.LaterButton()->click();
  EXPECT_EQ(question.result(), QDialog::Rejected);
}

TEST(IccWindows, EachPageChecksItsAnswerBeforeItCloses) {
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  // Run stands in for showing each page modally: the test drives the page and returns its result
  // as if the user had closed it.
  TQtIccWizardPages pages(prompts, dialogs);

  // The handle: blank, with blanks, too short, then accepted.
  std::vector<QString> typed = {"", "my hero", "ab", "hero"};
  // Every typed handle is followed by OK; the first three are refused with a message each and the
  // page stays open, while "hero" is accepted and closes it.
  pages.Run = [&](TIccWizardPage& page) {
    auto* edit = page.findChild<QLineEdit*>();
    for (const QString& t : typed) {
      edit->setText(t);
      page.Button("OK")->click();
    }
    return page.result();
  };
  prompts.Expect("message", "The ICC handle cannot be left blank.")
      .Expect("message", "The ICC handle cannot contain blanks.")
      .Expect("message", "The ICC handle must be an actual handle.");
  EXPECT_EQ(pages.AskHandle(), "hero");
  EXPECT_TRUE(prompts.Done());

  // The PGN file: the proposal, changed by "Choose PGN File...".
  dialogs.Answer("/games/icc.pgn");
  pages.Run = [&](TIccWizardPage& page) {
    page.Button("Choose PGN File...")->click();
    page.Button("OK")->click();
    return page.result();
  };
  // The argument is the proposed file, which the page shows and which the save window starts from;
  // the chosen file replaces it.
  EXPECT_EQ(pages.AskPGNFile("/pgn/My ICC Games.PGN"), "/games/icc.pgn");
  EXPECT_EQ(dialogs.Asked.back(), "save|Choose PGN File|/pgn/My ICC Games.PGN");

  // An ebook: a new one or an existing one; Cancel gives none.
  dialogs.Answer("/books/Old.4MD");
  pages.Run = [&](TIccWizardPage& page) {
    page.Button("Choose Existing Ebook...")->click();
    page.Button("OK")->click();
    return page.result();
  };
  // An ebook page takes an explanation, a question and a proposed ebook.
  const TIccEbookPage white{"explanation", "Choose an ebook ... as WHITE.",
                            "/books/My White Repertoire.4MD"};
  EXPECT_EQ(pages.AskEbook(white), "/books/Old.4MD");
  // The open window starts in the folder of the proposed ebook, given without a trailing
  // separator.
  EXPECT_EQ(dialogs.Asked.back(), "open|Choose Existing Ebook|/books");
  pages.Run = [&](TIccWizardPage& page) {
    page.Button("Cancel")->click();
    return page.result();
  };
  // Cancel rejects the page, and AskEbook then gives no ebook at all.
  EXPECT_EQ(pages.AskEbook(white), std::nullopt);

  pages.Run = [&](TIccWizardPage& page) {
    page.Button("Skip this file")->click();
    return page.result();
  };
  // Skip this file closes the page with the kSkip choice.
  EXPECT_EQ(pages.AskToWatch("log.pgn"), TIccWatchChoice::kSkip);
}

// ---- Dropbox ---------------------------------------------------------------------

struct DropboxRig {
  // Members are built in the order they are declared, not the order written here: settingsDir
  // before file, then http, dropbox and file before client, and window last. Reordering the
  // declarations would hand half-built objects to the constructors. The window asks whether an
  // ebook is open by comparing with openEbook when it asks, so a test may set openEbook after the
  // rig is built.
  DropboxRig()
      : file(settingsDir / kDropboxFileName),
        client(http, dropbox.Settings(), file),
        browser(dropbox),
        window(
            client, prompts, browser, [this](const std::string& f) { return f == openEbook; },
            "https://help.example/tavolin") {}
  // The books folder with a trailing separator, the form the window takes.
  std::string Books() const { return books.Path().string() + "/"; }
  // Lets the window's task finish and its done step run.
  void Settle() {
    // Waits up to 20 seconds for the controller to finish its task, then runs the events still
    // queued so the window's done step, which updates the tree and buttons, has run before the
    // test checks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Controller().Busy(); }, 20000));
    QApplication::processEvents();
  }
  // Searches the whole tree, nested items included, in iterator order, and returns the first item
  // whose first column matches, or nullptr.
  QTreeWidgetItem* CloudItem(const QString& name) {
    for (QTreeWidgetItemIterator it(window.CloudFilesTreeView()); *it; ++it)
      if ((*it)->text(0) == name) return *it;
    return nullptr;
  }
  TempDir settingsDir;
  TempDir books;
  FakeDropbox dropbox;
  TCurlHttpClient http{"tavolin-test"};
  // The Dropbox settings file lives in its own TempDir under kDropboxFileName.
  TDropboxFile file;
  TDropboxClient client;
  ScriptedPrompts prompts;
  ScriptedBrowser browser;
  std::string openEbook;
  TCloudStorageWindow window;
};

TEST(DropboxWindow, SignInListUploadAndDownloadWithTheButtonsOfEachState) {
  DropboxRig rig;
  // Najdorf is 2500 bytes so its size label shows a thousands separator.
  WriteFile(rig.books / "Najdorf.4MD", std::string(2500, 'n'));
  // A lower-case extension still counts as an ebook; the journal file beside it does not, as the
  // count of two below shows.
  WriteFile(rig.books / "Dragon.4md", "d");
  WriteFile(rig.books / "Dragon.4md-journal", "j");
  rig.dropbox.AddFolder("/Books");
  rig.dropbox.AddFile("/Books/Caro.4MD", std::string(1234, 'c'), "2020-01-02T03:04:05Z");
  rig.openEbook = rig.Books() + "Najdorf.4MD";
  TCloudStorageWindow& w = rig.window;
  w.Begin("dropbox-window", rig.Books(), rig.openEbook);

  // The ebooks of the folder, the window's own selected with its size.
  QTreeWidget* local = w.LocalFilesTreeView();
  ASSERT_EQ(local->topLevelItemCount(), 2);
  EXPECT_EQ(S(local->topLevelItem(0)->text(0)), "Dragon.4md");
  // The tree is sorted by name, and the window's open ebook starts selected with its size shown.
  EXPECT_EQ(local->currentItem(), local->topLevelItem(1));
  EXPECT_EQ(S(w.LocalSizeLabel()->text()), "2,500");
  EXPECT_FALSE(w.LocalDateLabel()->text().isEmpty());
  // Before sign-in only Connect is enabled among these buttons.
  for (const char* b : {"Disconnect", "Upload", "Download", "Delete", "Forget"})
    EXPECT_FALSE(w.Button(b)->isEnabled()) << b;
  EXPECT_TRUE(w.Button("Connect")->isEnabled());
  EXPECT_FALSE(w.ProgressArea()->isVisible());

  // Sign-in in the browser; the "Authorize" window shows meanwhile.
  w.Button("Connect")->click();
  EXPECT_NE(w.AuthorizeWindow(), nullptr);
  rig.Settle();
  EXPECT_FALSE(w.AuthorizeWindow()->isVisible());
  ASSERT_TRUE(w.Controller().Authenticated());
  EXPECT_TRUE(w.Button("Upload")->isEnabled());
  EXPECT_FALSE(w.Button("Connect")->isEnabled());
  // The folder holds its file in the tree.
  QTreeWidgetItem* caro = rig.CloudItem("Caro.4MD");
  ASSERT_NE(caro, nullptr);
  ASSERT_NE(caro->parent(), nullptr);
  EXPECT_EQ(S(caro->parent()->text(0)), "Books");
  w.CloudFilesTreeView()->setCurrentItem(caro);
  EXPECT_EQ(S(w.CloudSizeLabel()->text()), "1,234");
  EXPECT_EQ(S(w.CloudDateLabel()->text()), LocalDateText(1577934245));
  // Selecting a folder disables Download, and it also makes /Books the folder the upload below
  // goes into.
  w.CloudFilesTreeView()->setCurrentItem(caro->parent());
  EXPECT_FALSE(w.Button("Download")->isEnabled());

  // Upload into the selected folder.
  rig.prompts.Expect("message", "File Najdorf.4MD uploaded");
  w.Button("Upload")->click();
  rig.Settle();
  EXPECT_TRUE(rig.prompts.Done());
  EXPECT_EQ(rig.dropbox.Content("/Books/Najdorf.4MD"), std::string(2500, 'n'));
  EXPECT_FALSE(w.ProgressArea()->isVisible());
  EXPECT_NE(rig.CloudItem("Najdorf.4MD"), nullptr);

  // Download of a file that is open here is refused; another comes in
  // with its cloud date.
  w.CloudFilesTreeView()->setCurrentItem(rig.CloudItem("Najdorf.4MD"));
  // The open-ebook check refuses a download of Najdorf.4MD because it matches openEbook; no task
  // is started, so no Settle is needed.
  rig.prompts.Expect("message", "This ebook is open in a window. Close it before replacing it.");
  w.Button("Download")->click();
  w.CloudFilesTreeView()->setCurrentItem(rig.CloudItem("Caro.4MD"));
  rig.prompts.Expect("message", "File Caro.4MD downloaded");
  w.Button("Download")->click();
  rig.Settle();
  EXPECT_TRUE(rig.prompts.Done());
  // The download adds Caro.4MD, bringing the local tree to three ebooks.
  EXPECT_EQ(local->topLevelItemCount(), 3);
  EXPECT_EQ(fs::file_size(rig.books / "Caro.4MD"), 1234u);

  // Help opens the window's page; Disconnect goes back to the first state.
  w.Button("Help")->click();
  // Help opens the help address joined by "/" to the page name passed to Begin.
  EXPECT_EQ(rig.browser.opened.back(), "https://help.example/tavolin/dropbox-window");
  // Disconnect takes effect at once, with no task to wait for: Connect comes back and the cloud
  // tree is emptied.
  w.Button("Disconnect")->click();
  EXPECT_TRUE(w.Button("Connect")->isEnabled());
  EXPECT_EQ(w.CloudFilesTreeView()->topLevelItemCount(), 0);
}

TEST(DropboxWindow, TheProgressAreaShowsWhatATransfersThreadReports) {
  DropboxRig rig;
  TCloudStorageWindow& w = rig.window;
  // An empty page name hides Help. isVisibleTo is used because the window itself is never shown.
  w.Begin("", rig.Books(), "");
  EXPECT_FALSE(w.Button("Help")->isVisibleTo(&w));
  // A report from a transfer's thread reaches the window's own thread.
  std::thread([&] {
    static_cast<TCloudStorageView&>(w).ShowProgress(250, 1000, "250 of 1,000 uploaded");
  }).join();
  QApplication::processEvents();
  EXPECT_TRUE(w.ProgressArea()->isVisibleTo(&w));
  EXPECT_EQ(w.ProgressBar()->value(), 250);
  EXPECT_EQ(S(w.ProgressLabel()->text()), "250 of 1,000 uploaded");
  // Hiding from the window's own thread takes effect without running events.
  static_cast<TCloudStorageView&>(w).HideProgress();
  EXPECT_FALSE(w.ProgressArea()->isVisibleTo(&w));
}

// ---- the look ------------------------------------------------------------------

// The texts of the window's visible buttons and labels that are drawn
// narrower or lower than they need (cut off).
std::vector<std::string> CutOff(QWidget& window) {
  // Checks every descendant widget that would be visible if the window were shown, and only
  // buttons and labels among them, against minimumSizeHint. A widget narrower or lower than its
  // hint adds its text to the result, so an empty result means nothing is drawn too small.
  std::vector<std::string> cut;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window)) continue;
    const QSize need = w->minimumSizeHint();
    const bool labelled = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
    if (!labelled || (w->width() >= need.width() && w->height() >= need.height())) continue;
    auto* button = qobject_cast<QAbstractButton*>(w);
    cut.push_back(S(button ? button->text() : qobject_cast<QLabel*>(w)->text()));
  }
  return cut;
}

// Every window at its own size fits the smallest screen; each is drawn at
// two screen sizes with nothing cut off, the lists that can be empty both
// filled and empty. The pictures stay in the build folder.
TEST(OnlineWindowsLook, EveryWindowFitsTheScreenAndShowsEveryText) {
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  RecordingUrls urls;
  TConfigureLichessDialog lichess(prompts, dialogs);
  TLichessSettings settings;
  settings.LichessHandle = "hero";
  // The long PGN path and the long status below make these windows as wide as real use can make
  // them.
  settings.LichessPGNFile = "/home/me/Documents/Tavolin/Ebooks/Games/lichess.pgn";
  lichess.Load(settings, "", "");
  TLoadingLichessLastGameDialog loading([] {});
  loading.SetStatus(
      "The process failed with \rLichess has no player named \"nobody\" (the server "
      "answered 404 Not Found).");
  TUpdateAvailableDialog update(urls, "https://www.tavolinexpress.com/updates/build126");
  std::string folder = "/books/";
  TWatchPGNFileEditor editor(prompts, dialogs, "", folder);
  TWatchPGNFileEditFileDialog watch(editor);
  watch.Load({"/home/me/icc/log.pgn", "/home/me/games.pgn", "/books/Rep.4MD",
              pgn::kImportWhiteGamesOnly, "hero"});
  TWatchPGNFileList list({{"/home/me/icc/log.pgn", "", "/books/W.4MD", {}, {}},
                          {"/home/me/icc/blitz.pgn", "", "/books/B.4MD", {}, {}}});
  // Empty edit callbacks are enough here, since no button is clicked.
  TWatchPGNFilesWindow watched(list, prompts, {}, [] {});
  TWatchPGNFileList none;
  TWatchPGNFilesWindow watchedEmpty(none, prompts, {}, [] {});
  TIccPreWizardDialog icc;
  icc.SetLogFolder("/home/me/Documents/My Chess Database");
  TIccStartupDialog question;
  TIccWizardPage page;
  std::string file = "/books/My White Repertoire.4MD";
  page.AddText(
      "The moves of the games will be imported into an ebook that you choose. It is "
      "usually an ebook containing your repertoire. Here you choose the ebook that will "
      "get the moves from the games where you played White.");
  page.AddText("Choose an ebook that will get the moves from your games as WHITE.");
  page.AddFile(file, {{"Create New Ebook...", {}}, {"Choose Existing Ebook...", {}}});
  page.AddButton("OK", QDialog::Accepted);
  page.AddButton("Cancel", QDialog::Rejected);

  // A signed-in Dropbox window with a folder and a top-level file; expandAll opens the folders so
  // the nested item is drawn and checked as well.
  DropboxRig rig;
  WriteFile(rig.books / "Najdorf.4MD", std::string(2500, 'n'));
  WriteFile(rig.books / "Caro-Kann Advance.4MD", std::string(25000, 'c'));
  rig.dropbox.AddFolder("/Books");
  rig.dropbox.AddFile("/Books/Old.4MD", "o");
  rig.dropbox.AddFile("/Top.4MD", "t");
  rig.window.Begin("dropbox-window", rig.Books(), rig.Books() + "Najdorf.4MD");
  rig.window.Button("Connect")->click();
  rig.Settle();
  rig.window.CloudFilesTreeView()->expandAll();
  // Before signing in, with no ebooks in the folder.
  DropboxRig empty;
  empty.window.Begin("dropbox-window", empty.Books(), "");

  const std::vector<std::pair<const char*, QWidget*>> windows = {
      {"configure_lichess", &lichess},
      {"loading_lichess", &loading},
      {"update_available", &update},
      {"watch_pgn_file", &watch},
      {"watched_pgn_files", &watched},
      {"watched_pgn_files_empty", &watchedEmpty},
      {"icc_wizard", &icc},
      {"icc_startup", &question},
      {"icc_wizard_page", &page},
      {"dropbox", &rig.window},
      {"dropbox_empty", &empty.window}};
  // Each window has to have a title and, at the size adjustSize gives it, fit 800 by 600. It is
  // then drawn at that size, at 800 by 600 and at 1280 by 800, with no cut-off text, and each grab
  // is saved in the build folder as online_<name>_<width>x<height>.png.
  for (const auto& [name, window] : windows) {
    EXPECT_FALSE(window->windowTitle().isEmpty()) << name;
    window->adjustSize();
    EXPECT_LE(window->width(), 800) << name;
    EXPECT_LE(window->height(), 600) << name;
    for (const QSize size : {window->size(), QSize(800, 600), QSize(1280, 800)}) {
      window->resize(size);
      window->show();
      QApplication::processEvents();
      EXPECT_EQ(CutOff(*window), std::vector<std::string>()) << name << " at " << size.width();
      const QImage image = window->grab().toImage();
      EXPECT_EQ(image.size(), size) << name;
      const QString picture =
          QString("online_%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height());
      EXPECT_TRUE(
          image.save(QString::fromStdString((BinaryDir() / picture.toStdString()).string())));
    }
    // Hidden before the next window so only one is on screen at a time.
    window->hide();
  }

  // The empty lists say how to fill them, by the state of the window.
  EXPECT_NE(S(empty.window.LocalFilesTreeView()->EmptyHint()).find(empty.Books()),
            std::string::npos);
  // Before sign-in the empty cloud list tells the user to click Connect; after sign-in it says the
  // Dropbox has no files.
  EXPECT_NE(S(empty.window.CloudFilesTreeView()->EmptyHint()).find("Click Connect"),
            std::string::npos);
  empty.window.Button("Connect")->click();
  empty.Settle();
  EXPECT_NE(S(empty.window.CloudFilesTreeView()->EmptyHint()).find("no files in your Dropbox"),
            std::string::npos);
  // The empty watched-files list points to Add File....
  EXPECT_NE(S(watchedEmpty.PGNFileListBox()->EmptyHint()).find("Add File..."), std::string::npos);
}

}  // namespace
}  // namespace tav::online::test
