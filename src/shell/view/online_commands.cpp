/*
 * Carries out the main window's online commands. Each command builds its dialog over whichever
 * window DialogOwner picks and hands the work to the online library. The constructor wires a
 * Lichess loader to this object as its loading view, with a 200 ms timer that ticks the loader and
 * a loading dialog whose cancel cancels it. Create reads the watched-file list and installs the
 * ICC question and update check as start-up hooks on the main controller. Shutdown, which runs
 * once, stops the timer, cancels the update check, drops the loader and writes the watched list
 * back only if it was read. The update check answers on its own thread and is queued to this
 * object's thread before any dialog shows.
 */
#include "shell/view/online_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "core/errors.h"
#include "online/icc_wizard.h"
#include "online/view/cloud_storage_window.h"
#include "online/view/icc_windows.h"
#include "online/view/lichess_windows.h"
#include "online/view/watch_windows.h"
#include "pgn/view/pgn_windows.h"
#include "shell/pgn_preferences.h"
#include "shell/program_info.h"

namespace tav {

namespace {

// Pauses let the windows draw, but no command of the user runs meanwhile.
class TDrawingClock : public Clock {
 public:
  // Ticks come straight from the steady clock; only sleeping differs from it.
  std::int64_t TicksMs() override { return fSteady.TicksMs(); }
  // Sleeps by pumping the event loop until `ms` have passed, each round capped at the time still
  // left: SleepMs(500) after 320 ms spent waits at most 180 ms more. User input is excluded, so no
  // command can start during the pause.
  void SleepMs(int ms) override {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                  static_cast<int>(ms - timer.elapsed()));
  }

 private:
  SteadyClock fSteady;
};

// The page of the help pages for the Dropbox window.
constexpr const char* kCloudStorageHelpPage = "dropbox-window";

}  // namespace

TOnlineCommands::TOnlineCommands(QWidget& window, TMainController& main, TMainWindowView& view,
                                 TProgramPreferencesRecord& preferences,
                                 const TProgramFolders& folders, Prompts& prompts,
                                 FileDialogs& dialogs, UrlOpener& urls)
    : fWindow(window),
      fMain(main),
      fView(view),
      fPreferences(preferences),
      fFolders(folders),
      fPrompts(prompts),
      fDialogs(dialogs),
      fUrls(urls),
      fHttp(online::UserAgent("tavolin")),
      fClock(std::make_unique<TDrawingClock>()),
      fLichessEbooks(main),
      fIccLogFolder(online::DefaultIccLogFolder(folders.DocumentsFolder)) {
  // The cast picks the privately inherited loading view, so the loader calls back into
  // ShowLoadingWindow, SetLoadTimerEnabled and the other overrides of this object.
  fLoader = std::make_unique<online::TLichessLoader>(
      fHttp, prompts, *fClock, static_cast<online::TLichessLoadingView&>(*this), fLichessEbooks);
  fLichessTimer.setInterval(200);
  // The tick does nothing once Shutdown has reset the loader.
  connect(&fLichessTimer, &QTimer::timeout, this, [this] {
    if (fLoader) fLoader->TimerTick();
  });
  // The dialog is parented to the main window, which owns and deletes it; its cancel callback also
  // checks for a loader that Shutdown may already have reset.
  fLoading = new online::TLoadingLichessLastGameDialog(
      [this] {
        if (fLoader) fLoader->Cancel();
      },
      &window);
}

TOnlineCommands::~TOnlineCommands() {
  // The threads go first: their answers are for this object.
  fUpdateCheck.reset();
  fLoader.reset();
}

void TOnlineCommands::Create() {
  try {
    fWatched = online::TWatchPGNFileList(online::LoadWatchedFiles(fFolders.SettingsFolder));
    // Only after a successful read does Shutdown write the list back.
    fWatchedLoaded = true;
  } catch (const EFileProblem& e) {
    // The file stays as it is: nothing is written back over it.
    fPrompts.Message(e.what());
  }
  fMain.Hooks().StartIccWizard = [this] { AskIccAtStartup(); };
  fMain.Hooks().CheckForUpdate = [this] { CheckForUpdate(); };
}

void TOnlineCommands::Shutdown() {
  // Runs once; the flag set here also turns away later Lichess loads, watched-file checks, update
  // checks and update dialogs.
  if (fShutDown) return;
  fShutDown = true;
  fLichessTimer.stop();
  if (fUpdateCheck) fUpdateCheck->Cancel();
  fLoader.reset();  // cancels a running download and waits for its thread
  fLoading->hide();
  if (fWatchedWindow) fWatchedWindow->hide();
  // A list that failed to load is never written over the file on disk.
  if (!fWatchedLoaded) return;
  try {
    online::SaveWatchedFiles(fFolders.SettingsFolder, fWatched.Entries());
  } catch (const EFileProblem& e) {
    fPrompts.Message(e.what());
  }
}

// A dialog belongs to the active modal window first, then the active window, then the main window,
// so one opened from inside another dialog stays above it.
QWidget* TOnlineCommands::DialogOwner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return &fWindow;
}

// ---- options of an import ---------------------------------------------------------

std::optional<pgn::TPGNImportOptions> TOnlineCommands::ImportOptions(const std::string& pgnFile) {
  // Starts from the stored options; the user's changes are stored back only when the window is
  // accepted.
  pgn::TPGNImportOptions options = ImportOptionsFrom(fPreferences);
  pgn::TQtPGNWindows windows(DialogOwner(), fPrompts);
  if (!windows.AskImportOptions(pgnFile, options)) return std::nullopt;
  StoreImportOptions(fPreferences, options);
  return options;
}

// ---- the last Lichess game ------------------------------------------------------

void TOnlineCommands::AskToConfigureLichess() {
  online::TLichessSettings settings = LichessSettingsFrom(fPreferences);
  online::TConfigureLichessDialog window(fPrompts, fDialogs, DialogOwner());
  if (window.Execute(settings, fPreferences.BookFolder, fPreferences.PGNFolder))
    StoreLichessSettings(fPreferences, settings);
}

void TOnlineCommands::AskToLoadLastLichessGame() {
  if (fShutDown) return;
  fLoader->AskToLoadLastLichessGame(LichessSettingsFrom(fPreferences),
                                    fPreferences.TemporaryFolder);
}

void TOnlineCommands::ShowLoadingWindow() {
  fLoading->show();
  fLoading->raise();
  fLoading->activateWindow();
}

void TOnlineCommands::HideLoadingWindow() {
  fLoading->hide();
}

void TOnlineCommands::SetLoadingStatus(const std::string& text) {
  fLoading->SetStatus(text);
}

void TOnlineCommands::SetLoadTimerEnabled(bool enabled) {
  if (enabled)
    fLichessTimer.start();
  else
    fLichessTimer.stop();
}

// ---- the update check ------------------------------------------------------------

void TOnlineCommands::CheckForUpdate() {
  // At most one check per object: fUpdateCheck is reset only in the destructor, so once it exists
  // every later call returns here, and quiet or shut-down runs never start one.
  if (fShutDown || fQuiet || fUpdateCheck) return;
  fUpdateCheck = std::make_unique<online::TUpdateCheck>(fHttp);
  // The answer comes on the check's thread and is handed to this one.
  fUpdateCheck->Start(online::UpdateStatusAddress(fPreferences.MakerSiteAddress, kBuildNumber),
                      [this](bool available) {
                        // Queued to this object's thread so that UpdateAnswered, and any dialog it
                        // shows, runs on the GUI thread and not on the check's thread.
                        QMetaObject::invokeMethod(
                            this, [this, available] { UpdateAnswered(available); },
                            Qt::QueuedConnection);
                      });
}

void TOnlineCommands::UpdateAnswered(bool available) {
  // After shutdown or in quiet mode the dialog is skipped, but UpdateCheckAnswered still receives
  // the answer.
  if (available && !fShutDown && !fQuiet) {
    online::TUpdateAvailableDialog window(
        fUrls, online::UpdatePageAddress(fPreferences.MakerSiteAddress, kBuildNumber),
        DialogOwner());
    window.exec();
  }
  if (UpdateCheckAnswered) UpdateCheckAnswered(available);
}

// ---- watched PGN files -------------------------------------------------------------

bool TOnlineCommands::EditWatchedEntry(online::TWatchPGNFileRecord& entry) {
  online::TWatchPGNFileEditor editor(fPrompts, fDialogs, fPreferences.PGNExportFileName,
                                     fPreferences.BookFolder);
  online::TWatchPGNFileEditFileDialog window(editor, DialogOwner());
  return window.Execute(entry);
}

void TOnlineCommands::AskToSetWatchedGameFiles() {
  // Made on first use and kept, parented to the main window; each call refreshes its entries from
  // fWatched and brings it to the front.
  if (!fWatchedWindow) {
    fWatchedWindow = new online::TWatchPGNFilesWindow(
        fWatched, fPrompts, [this](online::TWatchPGNFileRecord& e) { return EditWatchedEntry(e); },
        [this] { CheckWatchedPGNFiles(); }, &fWindow);
  }
  fWatchedWindow->ShowEntries();
  fWatchedWindow->show();
  fWatchedWindow->raise();
  fWatchedWindow->activateWindow();
}

void TOnlineCommands::CheckWatchedPGNFiles() {
  // A check already running, for instance one re-entered through the event pumping below, or a
  // shut-down object only beeps.
  if (fChecking || fShutDown) {
    fPrompts.Beep();
    return;
  }
  fChecking = true;
  // Clears fChecking when the function leaves, by return or by exception, so a failed check does
  // not block every later one.
  struct TRunning {
    bool& flag;
    ~TRunning() { flag = false; }
  } running{fChecking};
  // The host pumps events without user input during the check, so windows redraw while files are
  // read.
  TWatchCheckWindows host(fMain, fView, *this,
                          [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
  online::CheckWatchedPGNFiles(fWatched.Entries(), host, fPrompts);
}

// ---- the ICC wizard ----------------------------------------------------------------

void TOnlineCommands::AskToRunICCWizard() {
  online::TIccPreWizardDialog window(DialogOwner());
  // The pre-wizard window may change this copy; an empty folder keeps the one already held.
  std::filesystem::path folder = fIccLogFolder;
  const std::optional<online::TIccInterface> choice = window.Execute(folder);
  if (!choice) return;
  if (!folder.empty()) fIccLogFolder = folder;
  // Only an interface that needs it, as judged with the user through fPrompts, goes on to the
  // wizard.
  if (online::IccInterfaceNeedsWizard(*choice, fPrompts)) RunICCWizard();
}

void TOnlineCommands::RunICCWizard() {
  const online::TIccWizardSettings settings{fIccLogFolder, fPreferences.PGNFolder,
                                            fPreferences.BookFolder};
  online::TQtIccWizardPages pages(fPrompts, fDialogs, DialogOwner());
  TMainGameFiles gameFiles(fMain);
  online::RunICCWizard(
      settings, fWatched, gameFiles, pages, fPrompts, [this] { CheckWatchedPGNFiles(); },
      fPreferences.ShowICCMessageDuringStartup);
  // The wizard works on fWatched, so an open watched-files window is refreshed to show its
  // changes.
  if (fWatchedWindow) fWatchedWindow->ShowEntries();
}

void TOnlineCommands::AskIccAtStartup() {
  // In quiet mode the start-up question is never asked and the wizard never runs.
  if (fQuiet) return;
  const bool run = online::AskIccAtStartup(
      fPreferences.ShowICCMessageDuringStartup, fIccLogFolder,
      [this] {
        online::TIccStartupDialog window(DialogOwner());
        return window.Execute();
      },
      fPrompts);
  if (run) RunICCWizard();
}

// ---- Dropbox ---------------------------------------------------------------------

void TOnlineCommands::ShowCloudStorage(const std::string& ebookFileName) {
  // The Dropbox settings file lives in the settings folder; if it cannot be read, the user sees
  // the error and no window opens.
  const online::TDropboxFile file(fFolders.SettingsFolder / online::kDropboxFileName);
  online::TDropboxSettings settings;
  try {
    settings = file.LoadSettings();
  } catch (const EFileProblem& e) {
    fPrompts.Error(e.what());
    return;
  }
  online::TDropboxClient client(fHttp, settings, file);
  // The window asks the main controller by file name whether an ebook is open, and its help links
  // start from the maker site's /help address.
  online::TCloudStorageWindow window(
      client, fPrompts, fUrls, [this](const std::string& f) { return fMain.IsEbookOpen(f); },
      online::AddressWithPath(fPreferences.MakerSiteAddress, "/help"), DialogOwner());
  window.Execute(kCloudStorageHelpPage, fPreferences.BookFolder, ebookFileName);
}

}  // namespace tav
