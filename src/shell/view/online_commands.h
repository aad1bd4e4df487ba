#pragma once
// The main window's online commands on the screen: the last Lichess game
// (its 200 ms timer and the loading window), the update check at start-up,
// the watched PGN files and their check, the ICC wizard with its start-up
// question, and the Dropbox window.
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/http_client.h"
#include "online/lichess_loader.h"
#include "online/update_check.h"
#include "online/watched_files.h"
#include "shell/online_hosts.h"

class QWidget;

namespace tav {

namespace online {
class TLoadingLichessLastGameDialog;
class TWatchPGNFilesWindow;
}  // namespace online

class TOnlineCommands : public QObject,
                        public pgn::TImportOptionsSource,
                        private online::TLichessLoadingView {
  Q_OBJECT

 public:
  // window: the main window, which the windows belong to; view: its busy
  // indicator.
  TOnlineCommands(QWidget& window, TMainController& main, TMainWindowView& view,
                  TProgramPreferencesRecord& preferences, const TProgramFolders& folders,
                  Prompts& prompts, FileDialogs& dialogs, UrlOpener& urls);
  ~TOnlineCommands() override;

  // After the main controller's create handler: the watched files read,
  // the start-up question and the update check hooked into the start-up.
  void Create();
  // Closing the main window: the update check and a download stopped, the
  // watched files written.
  void Shutdown();
  // Nothing is asked and nothing checked at start-up (the program ends
  // without a user).
  void SetQuiet(bool quiet) { fQuiet = quiet; }

  // Commands.
  void AskToConfigureLichess();
  void AskToLoadLastLichessGame();
  void AskToSetWatchedGameFiles();
  void CheckWatchedPGNFiles();
  void AskToRunICCWizard();
  void RunICCWizard();
  void ShowCloudStorage(const std::string& ebookFileName);
  // Start-up tasks.
  void AskIccAtStartup();
  void CheckForUpdate();

  // The "Import PGN" window before a watched file is imported, starting
  // from the stored options and keeping the choices; none on Cancel.
  std::optional<pgn::TPGNImportOptions> ImportOptions(const std::string& pgnFile) override;

  // For tests.
  online::TLichessLoader& LichessLoader() { return *fLoader; }
  const QTimer& LichessTimer() const { return fLichessTimer; }
  online::TLoadingLichessLastGameDialog* LoadingWindow() const { return fLoading; }
  online::TWatchPGNFileList& WatchedFiles() { return fWatched; }
  online::TWatchPGNFilesWindow* WatchedFilesWindow() const { return fWatchedWindow; }
  // Where the ICC wizard looks for the client's logs (the user may pick
  // another folder in the pre-wizard window).
  const std::filesystem::path& IccLogFolder() const { return fIccLogFolder; }
  // Runs after the update check's answer has been handled.
  std::function<void(bool available)> UpdateCheckAnswered;

 private:
  // TLichessLoadingView
  void ShowLoadingWindow() override;
  void HideLoadingWindow() override;
  void SetLoadingStatus(const std::string& text) override;
  void SetLoadTimerEnabled(bool enabled) override;
  void ConfigureLichess() override { AskToConfigureLichess(); }

  void UpdateAnswered(bool available);
  bool EditWatchedEntry(online::TWatchPGNFileRecord& entry);
  QWidget* DialogOwner() const;

  QWidget& fWindow;
  TMainController& fMain;
  TMainWindowView& fView;
  TProgramPreferencesRecord& fPreferences;
  TProgramFolders fFolders;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  UrlOpener& fUrls;
  bool fQuiet = false;
  bool fShutDown = false;

  online::TCurlHttpClient fHttp;
  std::unique_ptr<Clock> fClock;
  TLichessEbookWindows fLichessEbooks;
  std::unique_ptr<online::TLichessLoader> fLoader;
  QTimer fLichessTimer;
  online::TLoadingLichessLastGameDialog* fLoading = nullptr;
  std::unique_ptr<online::TUpdateCheck> fUpdateCheck;

  online::TWatchPGNFileList fWatched;
  bool fWatchedLoaded = false;
  bool fChecking = false;
  online::TWatchPGNFilesWindow* fWatchedWindow = nullptr;
  std::filesystem::path fIccLogFolder;
};

}  // namespace tav
