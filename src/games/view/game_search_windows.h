#pragma once
// The windows of the game search in Qt: the game files window, "Search for
// Games", the progress windows of indexing and searching (with Stop), and
// TQtGameSearchWindows, which gives them to the search controller.
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "core/interfaces.h"
#include "games/game_files.h"
#include "games/game_list.h"
#include "games/game_search_controller.h"
#include "games/search_form.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tav::games {

class TGameListWindow;

// The PGN files searches look through, each with its check mark and its
// number of games once indexed.
class TGameFilesWindow : public QDialog {
 public:
  TGameFilesWindow(TGameFilesList& files, Prompts& prompts, FileDialogs& dialogs,
                   std::string pgnFolder, QWidget* parent = nullptr);

  // "Search for Games..." was pressed: the window closed to let the search run.
  bool SearchWasAsked() const { return fSearchAsked; }
  // "Show First Game" or a double click on a file: the window closed to show
  // that file's first game; empty otherwise.
  const std::string& FirstGameAsked() const { return fFirstGameAsked; }
  QListWidget* List() const { return fList; }
  void AddFile();
  void RemoveFile();

 private:
  void Fill();
  void ItemChanged(QListWidgetItem* item);

  TGameFilesList& fFiles;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  std::string fPGNFolder;
  QListWidget* fList;
  QLabel* fEmpty;
  bool fSearchAsked = false;
  std::string fFirstGameAsked;
  bool fFilling = false;
};

// "Search for Games": the boxes of a TSearchForm; OK runs the form's checks
// and leaves the criteria.
class TSearchForGamesDialog : public QDialog {
 public:
  TSearchForGamesDialog(TSearchForm& form, Prompts& prompts, FileDialogs& dialogs,
                        std::string& pgnExportFileName, QWidget* parent = nullptr);

  const TGameSearchCriteria& Criteria() const { return fCriteria; }
  void accept() override;
  void Reset();

  // The boxes, for tests: white from/to, black from/to, ECO from/to, years from/to.
  QLineEdit* Box(int i) const { return fBoxes[i]; }
  QCheckBox* ResultBox(int i) const { return fResults[i]; }
  QCheckBox* MoveOrderSearchBox() const { return fMoveOrderSearch; }
  // 0 list, 1 PGN file, 2 both.
  void SetWhereToPutGames(int where);
  QString MoveOrderMemo() const;

 private:
  void Load();
  void Store();

  TSearchForm& fForm;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  std::string& fPGNExportFileName;
  TGameSearchCriteria fCriteria;
  QLineEdit* fBoxes[8] = {};
  QCheckBox* fResults[3] = {};
  QCheckBox* fMoveOrderSearch = nullptr;
  QPlainTextEdit* fMemo = nullptr;
  QButtonGroup* fWhere = nullptr;
};

// A progress window with Stop for work that runs on the user-interface
// thread: each report redraws it and lets the window's events through (at
// most every 50 ms), so Stop is seen between games.
class TSearchProgressWindow : public QDialog, public Progress {
 public:
  explicit TSearchProgressWindow(QWidget* parent = nullptr);

  // Shows the window with empty counters. `withBar`: done/total is a share
  // shown as a bar (indexing); without it done is a count of games found.
  void Start(const QString& caption, const QString& heading, bool withBar);
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override;
  QPushButton* StopButton() const { return fStop; }
  QString CountText() const;

 protected:
  void reject() override;

 private:
  QLabel* fHeading;
  QLabel* fCount;
  QLabel* fDetail;
  QProgressBar* fBar;
  QPushButton* fStop;
  QElapsedTimer fSinceEvents;
  bool fWithBar = false;
  bool fStopped = false;
};

// The windows of the search, as the controller asks for them; the game
// list window lives as long as this object.
class TQtGameSearchWindows : public TGameSearchWindows {
 public:
  TQtGameSearchWindows(QWidget* parent, TGameFilesList& files, TGameList& list, Prompts& prompts,
                       FileDialogs& dialogs, std::string& pgnFolder,
                       std::string& pgnExportFileName);
  ~TQtGameSearchWindows() override;

  // What "Search for Games..." of the game files window runs.
  void SetSearchCommand(std::function<void()> search) { fSearch = std::move(search); }
  // What "Show First Game" of the game files window runs, with the file.
  void SetFirstGameCommand(std::function<void(const std::string&)> show) {
    fFirstGame = std::move(show);
  }
  TGameListWindow& GameListWindow();

  void ShowGameFilesWindow() override;
  bool RunSearchWindow(TSearchForm& form, TGameSearchCriteria& criteria) override;
  Progress& ShowIndexingProgress(const std::string& pgnFile) override;
  void HideIndexingProgress() override;
  void ShowIndexResults(const TIndexSummary& summary) override;
  Progress& ShowSearchProgress(const std::string& caption, const std::string& pgnFileName) override;
  void HideSearchProgress() override;
  void ShowSearchResults(const std::string& text) override;
  void ShowGameList(bool showMoreGames) override;

 private:
  QWidget* fParent;
  TGameFilesList& fFiles;
  TGameList& fList;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  std::string& fPGNFolder;
  std::string& fPGNExportFileName;
  std::function<void()> fSearch;
  std::function<void(const std::string&)> fFirstGame;
  std::unique_ptr<TSearchProgressWindow> fIndexing;
  std::unique_ptr<TSearchProgressWindow> fSearching;
  std::unique_ptr<TGameListWindow> fGameList;
};

}  // namespace tav::games
