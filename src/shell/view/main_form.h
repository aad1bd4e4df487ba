#pragma once
// The main window: the menus, "Create New Ebook", "Open Ebook" and the
// "Open Ebooks" list, over the main controller. It lives for the whole
// session and holds the program-wide objects other windows use.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "board/view/piece_library.h"
#include "games/game_search_controller.h"
#include "shell/main_controller.h"

class QAction;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tav {

namespace games {
class TGameListWindow;
class TGameWindow;
class TQtGameSearchWindows;
}  // namespace games
class TGameWindowLink;
class TOnlineCommands;
class TWindowPlacement;

class TTAVMainForm : public QMainWindow, public TMainWindowView {
  Q_OBJECT

 public:
  TTAVMainForm(TProgramPreferencesRecord& preferences, const TProgramFolders& folders,
               Prompts& prompts, FileDialogs& dialogs, UrlOpener& urls,
               TEbookWindowFactory& factory, std::vector<std::string> commandLineFiles = {});
  ~TTAVMainForm() override;

  // The create handler: settings, preferences, the opening reference ebook,
  // the piece library, the data folders, the window's place. False when the
  // program cannot go on (the user has been told).
  bool Create();
  // Once, after the window was first shown: the welcome message, the last
  // session's ebooks, the command-line files.
  void RunStartupTasks();
  bool StartupTasksDone() const { return fStartupTasksDone; }
  // Ends without showing anything more: questions get their negative
  // answer and the welcome message stays away.
  void SetQuiet(bool quiet);

  TMainController& Controller() { return fController; }
  // The Lichess, ICC, watched-files, Dropbox and update commands.
  TOnlineCommands& Online() { return *fOnline; }
  T2DPieceLibraryPNG& PieceLibrary() { return fPieceLibrary; }
  QListWidget* EbookListBox() const { return fEbookListBox; }
  // Menu commands by their text ("&" left out), for the ebook windows' menus
  // and for tests.
  QAction* Command(const QString& text) const;

  void ShowAbout();
  // The game search of the Games menus, made on first use (its game list's
  // work file is made then); null, after a message, when it cannot be made.
  games::TGameSearchController* GameSearch();
  // The game window, made on first use.
  games::TGameWindow& GameWindow();
  // For the ebook windows' marks: whether the game window holds a game, and
  // whether ply `ply` (from 1) of that game is this move.
  bool GameIsLoaded() const;
  bool GameHasThisMove(int ply, const ChessMoveType& move) const;
  // "Select Game...": the game list window.
  void ShowGameList();
  // The game list window once the search exists, else null; a row's record.
  games::TGameListWindow* GameListWindow();
  games::TGameListRecord GameListRecord(int row) const;

  // TMainWindowView
  void EbookListChanged() override;
  void SetBusy(bool busy) override;
  void BringToFront() override;
  bool ShowWelcome() override;
  void ShowDebugInformation() override;
  void RevealDebugControls() override;
  void ApplyPreferences() override;
  bool RunPreferencesDialog() override;

 signals:
  // The window has closed and the shutdown has run.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildContent();
  void RestorePlacement();
  void StorePlacement();
  void StoreGameWindowPlacement();

  TProgramPreferencesRecord& fPreferences;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  UrlOpener& fUrls;
  std::vector<std::string> fCommandLineFiles;
  TMainController fController;
  std::unique_ptr<TOnlineCommands> fOnline;
  T2DPieceLibraryPNG fPieceLibrary;
  SteadyClock fClock;
  std::unique_ptr<games::TGameList> fGameList;
  std::unique_ptr<games::TQtGameSearchWindows> fGameWindows;
  std::unique_ptr<games::TGameSearchController> fGameSearch;
  TWindowPlacement* fPlacement = nullptr;
  std::unique_ptr<TGameWindowLink> fGameWindowLink;
  std::unique_ptr<games::TGameWindow> fGameWindow;

  QListWidget* fEbookListBox = nullptr;
  QProgressBar* fBusy = nullptr;
  QPushButton* fLegacyGroupButton = nullptr;
  QList<QAction*> fCommands;
  int fBusyDepth = 0;
  bool fStartupTasksDone = false;
  bool fQuiet = false;
};

}  // namespace tav
