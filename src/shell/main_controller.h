#pragma once
// What the main window does, without the window: the list of open ebooks,
// the one routine that opens and creates them, the session files, the
// start-up tasks and the orderly shutdown. The Qt window (TTAVMainForm) is
// a thin view over it; tests drive it with scripted prompts and dialogs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "engine_client/engine_controller.h"
#include "games/game_files.h"
#include "games/tree_book.h"
#include "pgn/pgn_importer.h"
#include "shell/folders.h"
#include "shell/preferences.h"
#include "store/book45.h"

namespace tav {

class TMainController;

// One open ebook as the main window sees it; the ebook window implements it.
// A registered ebook stays valid until it removes itself from the list with
// RemoveEbookWindowFromListByWindow, which it does last when it closes
// (whether the user closed it or Close() was called); it frees itself after.
class TOpenEbook {
 public:
  virtual ~TOpenEbook() = default;
  // The full path it was opened with.
  virtual std::string FileName() const = 0;
  virtual TBook45& Store() = 0;
  // Runs work that changes many records of the ebook; a window writes its
  // current record back first and shows the position anew afterwards.
  virtual void WorkOnStore(const std::function<void(TBook45&)>& work) { work(Store()); }
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  // Re-reads gPreferences (fonts, letters, board settings).
  virtual void ProgramPreferencesChanged() = 0;
  // Shows the window and brings it to the front.
  virtual void Show() = 0;
  // Writes back, closes the file and leaves the list.
  virtual void Close() = 0;
  // Draws the board again (the piece library changed).
  virtual void RedrawBoard() {}
  // Imports into this ebook as its window does: one game file with the
  // "Paste PGN" window, the novelty bookmark and no summary (the last Lichess
  // game; false when nothing was imported), or a request whose options were
  // asked already (the watched files; the naming choices are kept in
  // options). Read-only ebooks and a second import into the same ebook are
  // refused with a message (nullopt). Afterwards the window shows the
  // bookmark's line when the request saves one.
  virtual bool ImportPGNGameFrom(const std::string& pgnFile) = 0;
  virtual std::optional<pgn::TPGNImportSummary> ImportPGNThreaded(
      const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) = 0;
};

// Makes ebook windows for the main window.
class TEbookWindowFactory {
 public:
  virtual ~TEbookWindowFactory() = default;
  // Creates the window and opens the ebook (with createNewBook: creates it
  // first, at the starting position). Returns null when it was not opened
  // and the user was told why; store exceptions propagate. The window is
  // not shown and not registered yet.
  virtual TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& fileName,
                                      bool createNewBook) = 0;
};

// What the controller asks of the main window on the screen.
class TMainWindowView {
 public:
  virtual ~TMainWindowView() = default;
  // The "Open Ebooks" list is to show EbookNames() again.
  virtual void EbookListChanged() = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void BringToFront() = 0;
  // The "Welcome" dialog; true when "Don't show this message again" was
  // ticked. The start-up shows it once whatever the answer.
  virtual bool ShowWelcome() = 0;
  virtual void ShowDebugInformation() = 0;
  virtual void RevealDebugControls() = 0;
  // Applies gPreferences to the program-wide objects the window holds (the
  // piece library and the windows of other parts).
  virtual void ApplyPreferences() = 0;
  // The "Preferences" dialog: true when confirmed (gPreferences then holds
  // the choices); on Cancel the piece library has its settings back.
  virtual bool RunPreferencesDialog() { return false; }
};

// Where an open request comes from; it decides what else happens.
enum class TOpenOrigin {
  kUser,         // open dialog or second instance: remembers the folder, says "read only"
  kCommandLine,  // files named when the program started: says "read only"
  kSession,      // the last session's ebooks: quiet
};

class TMainController {
 public:
  TMainController(TProgramPreferencesRecord& preferences, TProgramFolders folders, Prompts& prompts,
                  FileDialogs& dialogs, TMainWindowView& view, TEbookWindowFactory& factory);
  ~TMainController();
  TMainController(const TMainController&) = delete;
  TMainController& operator=(const TMainController&) = delete;

  // Parts of the program that are not part of the shell plug in here; each
  // may stay empty.
  struct THooks {
    // Converts an older ".2MD" ebook into the named new ebook window.
    std::function<bool(TMainController&, const std::string& oldFile, const std::string& newFile)>
        ConvertLegacyEbook;
    std::function<void()> StartIccWizard;
    std::function<void()> CheckForUpdate;
  };
  THooks& Hooks() { return fHooks; }

  // The window's create handler: settings folder, preferences, the opening
  // reference ebook (installed from the program's folder when missing), the
  // engine client (not connected), the data folders.
  void Create();
  // Run once, after the window was first shown. Command-line files are the
  // program's arguments that are not options.
  void RunStartupTasks(const std::vector<std::string>& commandLineFiles);
  // Closing the main window: session files, preferences, every ebook
  // closed, the engine disconnected.
  void Shutdown();
  bool ShutDown() const { return fShutDown; }

  // Commands.
  void AskToCreateNewEbook();
  void AskToOpenEbook();
  // The debugging mode's "Open a group of legacy ebooks...": each older
  // ebook chosen becomes a new ebook of the same name beside it.
  void AskToConvertLegacyEbooks();
  void ConvertLegacyEbooks(const std::vector<std::string>& oldFiles);
  void ResetPreferencesToDefaults();
  // "Preferences...": confirmed, the preferences apply to every open window
  // at once and are saved; cancelled, every board is drawn again with the
  // settings it had.
  void EditPreferences();
  void PreferencesChanged();
  // An open ebook's file was renamed: the list shows the new name.
  void EbookRenamed() { fView.EbookListChanged(); }
  // Runs the engine the preferences name (the Winboard kind is driven by the
  // same UCI client). False, after telling the user, when it does not run.
  bool StartChessEngine();
  // Disconnects the engine if it is connected, ignoring errors.
  void StopChessEngine();
  // A second instance handed over a path ("" only brings the window up).
  void HandOver(const std::string& path);

  // The one way an ebook is opened: refuses program work files, missing
  // files and other extensions, converts older ebooks on request, and
  // brings an ebook that is open already to the front instead of opening it
  // twice (the same file under any name). Returns the ebook's window.
  TOpenEbook* OpenEbook(const std::string& fileName, TOpenOrigin origin = TOpenOrigin::kUser,
                        bool readOnly = false);
  // Creates the window and registers it; null when it was not opened.
  TOpenEbook* OpenEbookWindow(const std::string& fileName, bool createNewBook,
                              bool readOnly = false);

  // The list of open ebooks, in the order they were opened.
  const std::vector<TOpenEbook*>& EbookWindows() const { return fEbookWindowsList; }
  // Each ebook's file name without folder and extension.
  std::vector<std::string> EbookNames() const;
  bool IsEbookOpen(const std::string& fileName) const;
  TOpenEbook* FindEbookWindow(const std::string& fileName) const;
  void ActivateThisOpenBook(const std::string& fileName);
  void ShowEbookAt(int index);
  void RemoveEbookWindowFromListByWindow(TOpenEbook* window);
  void MakeMeTheFocusedEbookWindow(TOpenEbook* window) { fFocusedEbookWindow = window; }
  void DropMeAsTheFocusedEbookWindow(TOpenEbook* window);
  TOpenEbook* FocusedEbookWindow() const { return fFocusedEbookWindow; }
  std::vector<std::string> GetOtherEbooksContainingThisBoard(const ChessBoardType& board,
                                                             const std::string& ebookToIgnore);

  // The opening reference ebook, or null when it could not be opened.
  TBook45* Keyline() { return fKeyline.get(); }
  // The game tree the preference ZovuVedadiTreeFileName names (its own
  // setting, apart from the opening reference); exists after Create, with
  // no tree open when the file is missing or could not be opened.
  games::TProgramGameTree& GameTree() { return *fGameTree; }
  // The engine client every window shares (gChessEngine); exists after Create.
  TChessEngineController* ChessEngine() { return fChessEngine.get(); }
  // The game files searches look through, kept in TAVgames.INI.
  games::TGameFilesList& GameFiles() { return fGameFiles; }
  bool Debugging() const { return fDebugging; }
  const TProgramFolders& Folders() const { return fFolders; }
  TProgramPreferencesRecord& Preferences() { return fPreferences; }
  Prompts& GetPrompts() { return fPrompts; }
  FileDialogs& Dialogs() { return fDialogs; }

  // The code word that switches the debugging mode on when a chosen file
  // name holds it.
  static constexpr const char* kDebugCodeWord = "VELDTQUIRK";

 private:
  void SwitchOnDebugging();
  void OpenKeyline();
  void OpenGameTree();
  void CheckDataFolders();
  void ReopenSession();
  void LoadGameFiles();
  void SaveSession();
  void CloseEveryEbook();
  std::string AskForNewEbookName(const std::string& title, const std::string& proposed);
  bool CanReplace(const std::string& fileName);
  // False, after saying so, when no conversion is plugged in.
  bool CanConvertLegacyEbooks();
  void ConvertLegacyEbook(const std::string& oldFile);
  void RunLegacyConversion(const std::string& oldFile, const std::string& newFile);

  TProgramPreferencesRecord& fPreferences;
  TProgramFolders fFolders;
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  TMainWindowView& fView;
  TEbookWindowFactory& fFactory;
  THooks fHooks;

  std::vector<TOpenEbook*> fEbookWindowsList;
  TOpenEbook* fFocusedEbookWindow = nullptr;
  std::unique_ptr<TBook45> fKeyline;
  std::unique_ptr<games::TProgramGameTree> fGameTree;
  SteadyClock fClock;
  std::unique_ptr<TChessEngineController> fChessEngine;
  std::string fEngineLogFile;
  games::TGameFilesList fGameFiles;
  bool fStartupTasksNeedDone = true;
  bool fDebugging = false;
  bool fShutDown = false;
};

// The ebook of a window that is not built yet: the store alone, so that
// ebooks can be created, opened, listed and kept across sessions.
class TStoreOnlyEbook : public TOpenEbook {
 public:
  TStoreOnlyEbook(TMainController& host, Prompts& prompts)
      : fHost(host), fPrompts(prompts), fBook(prompts) {}
  std::string FileName() const override { return fFileName; }
  TBook45& Store() override { return fBook; }
  bool ReadOnly() const override { return fBook.GetReadOnly(); }
  void SetReadOnly(bool readOnly) override { fBook.SetReadOnly(readOnly); }
  void ProgramPreferencesChanged() override {}
  void Show() override {}
  void Close() override;
  // On the calling thread, without windows: the stored options (one game
  // file) and no summary; read-only is refused.
  bool ImportPGNGameFrom(const std::string& pgnFile) override;
  std::optional<pgn::TPGNImportSummary> ImportPGNThreaded(const pgn::TPGNImportRequest& request,
                                                          pgn::TPGNImportOptions& options) override;
  // Opens (with createNewBook first creates, writing the starting position).
  bool Open(const std::string& fileName, bool createNewBook);

 private:
  TMainController& fHost;
  Prompts& fPrompts;
  TBook45 fBook;
  std::string fFileName;
};

class TStoreOnlyEbookFactory : public TEbookWindowFactory {
 public:
  explicit TStoreOnlyEbookFactory(Prompts& prompts) : fPrompts(prompts) {}
  TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& fileName,
                              bool createNewBook) override;

 private:
  Prompts& fPrompts;
};

// Uppercase extension with its dot (".4MD"), ASCII letters only.
std::string UpperExtension(const std::string& fileName);

}  // namespace tav
