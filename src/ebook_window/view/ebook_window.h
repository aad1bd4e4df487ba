#pragma once
// TEbookWindow: the window of one open ebook, a view over TEbookController.
// Left: the board with its five buttons and the engine panel; right: the
// controls panel, the past-moves grid, the candidate list and the comment
// editor, with splitters whose sizes each ebook keeps in its own settings.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

#include "board/view/chess_diagram.h"
#include "board/view/piece_library.h"
#include "ebook_window/ebook_commands.h"
#include "ebook_window/ebook_controller.h"
#include "ebook_window/view/candidate_list.h"
#include "ebook_window/view/engine_panel.h"
#include "ebook_window/view/rate_glyphs.h"
#include "ebook_window/view/training_panel.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QSplitter;
class QTableWidget;
class QToolButton;

namespace tav {

class TEbookWindow;
class TWindowPlacement;

// What the main window does for its ebook windows.
class TEbookWindowHost : public TEbookHost, public TEngineHost, public TEbookCommandsHost {
 public:
  // The program's engine (TEngineHost); a host without one has none.
  TChessEngineController* ChessEngine() override { return nullptr; }
  bool StartChessEngine() override { return false; }
  void StopChessEngine() override {}
  virtual void MakeMeTheFocusedEbookWindow(TEbookWindow* window) = 0;
  virtual void DropMeAsTheFocusedEbookWindow(TEbookWindow* window) = 0;
  // Called last while the window closes; the window deletes itself after.
  virtual void RemoveEbookWindowFromListByWindow(TEbookWindow* window) = 0;
  // The main window's commands that the ebook window's menus offer too
  // ("New Ebook...", "Open Ebook...", "Exit", "Main Window", "Program
  // Preferences...", the online and game search commands, and "Find Move
  // Orders...", "Find Gaps...", "Find Games with this Move Order..." on this
  // window); null for a command the host does not have.
  virtual QAction* SharedCommand(const QString& /*text*/) { return nullptr; }
  // The "Dropbox" window with this ebook preselected (offered when the host
  // has the command "Dropbox...").
  virtual void ShowCloudStorage(const std::string& /*ebookFileName*/) {}
  // The debugging mode shows the debugging commands.
  virtual bool Debugging() { return false; }
  // The training settings of the program preferences, and keeping them.
  virtual TTrainingSettings TrainingSettings() { return {}; }
  virtual void SaveTrainingSettings(const TTrainingSettings& /*settings*/) {}
};

class TEbookWindow : public QMainWindow, private TEbookView, private TEnginePanelClient {
  Q_OBJECT

 public:
  // dialogs and clipboard may be null: the window then uses the screen's.
  TEbookWindow(TEbookWindowHost& host, T2DPieceLibraryPNG& library, Prompts& prompts,
               const TEbookWindowSettings& settings, TEbookDialogs* dialogs = nullptr,
               Clipboard* clipboard = nullptr, QWidget* parent = nullptr);
  ~TEbookWindow() override;

  // Opens (with createNewBook first creates) the ebook; false when it was
  // not opened (the user has been told why). Store exceptions propagate.
  bool OpenDatabase(const std::string& fileName, bool createNewBook);
  std::string GetFileName() const { return fController->GetFileName(); }
  TBook45& Store() { return fController->Store(); }
  bool BookOpenedReadOnly() const { return fController->BookOpenedReadOnly(); }
  void SetReadOnly(bool readOnly) { fController->SetReadOnly(readOnly); }
  void ProgramPreferencesChanged(const TEbookWindowSettings& settings);
  // Work on the ebook that changes many records; see TEbookController.
  void WorkOnStore(const std::function<void(TBook45&)>& work) { fController->WorkOnStore(work); }
  // Applies the window settings the ebook keeps (placement, panel sizes,
  // board orientation).
  void EbookPreferencesChanged();
  // Shows the window and brings it to the front.
  void ShowWindow();
  TEbookController& Controller() { return *fController; }
  // The ebook-level commands; the imports other parts of the program start
  // (the last Lichess game, the watched files) go through them too.
  TEbookCommands& Commands() { return *fEbookCommands; }
  bool ImportPGNGameFrom(const std::string& pgnFile);
  std::optional<pgn::TPGNImportSummary> ImportPGNThreaded(const pgn::TPGNImportRequest& request,
                                                          pgn::TPGNImportOptions& options);

  // For the menus and for tests: a command by its menu text ("&" left out).
  QAction* Command(const QString& text) const;
  // Runs the pending one-shot timers now (candidate click, delayed refresh).
  void RunPendingTimers();

  TChessDiagram2D* Diagram() const { return fDiagram; }
  TCandidateListBox* CandidateList() const { return fCandidates; }
  QLineEdit* MoveBox() const { return fMoveBox; }
  QTableWidget* PastMovesGrid() const { return fPastMoves; }
  QPlainTextEdit* CommentEditor() const { return fComment; }
  QComboBox* RateBox() const { return fRateBox; }
  TRateGlyphLabel* BacksolvedRateLabel() const { return fBacksolvedRate; }
  QLabel* AssessmentPane() const { return fAssessment; }
  QSlider* CertaintyBar() const { return fCertainty; }
  QLabel* SideToMovePane() const { return fSideToMove; }
  QLabel* BoardNameLabel() const { return fBoardName; }
  QLabel* TakeBackIndicator() const { return fTakeBack; }
  QToolButton* TranspositionButton() const { return fTranspositions; }
  QLineEdit* OpeningCodeBox() const { return fOpeningCode; }
  QLabel* OpeningDescriptionLabel() const { return fOpeningDescription; }
  const std::array<QToolButton*, 5>& BoardButtons() const { return fBoardButtons; }
  QSplitter* MainSplitter() const { return fMainSplitter; }
  QSplitter* RightSplitter() const { return fRightSplitter; }
  TEnginePanel* EnginePanel() const { return fEnginePanel; }
  QWidget* TrainingControls() const { return fTrainingControls; }
  TTrainingPanel* Training() const { return fTrainingPanel; }
  // The pop-up menu of a candidate row's edit button.
  QMenu* CandidatePopupMenu() const { return fCandidatePopup; }

 signals:
  // The position has settled after a change (the engine panel sends it on).
  void positionSettled();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // TEbookView
  void SetBusy(bool busy) override;
  void Log(const std::string& text) override;
  void ShowBoard(const ChessBoardType& board, const std::vector<std::string>& commands) override;
  void ShowMove(const ChessBoardType& before, const ChessMoveType& move,
                const ChessBoardType& after, SquareType r1, SquareType r2, bool animate) override;
  void ShowScriptCommands(const std::vector<std::string>& commands) override;
  void CandidatesChanged() override;
  void HighlightChanged() override;
  void DisplaysChanged() override;
  void CommentsLoaded() override;
  void PastMovesChanged() override;
  void OpeningChanged() override;
  std::string OpeningCodeBoxText() const override;
  void MoveBoxCleared() override;
  void StartDelayedRefreshTimer() override;
  void StartCandidateClickTimer() override;
  void PositionSettled() override;
  void ApplyEbookPreferences() override;
  void SaveWindowSizes() override;
  void LeaveHost() override;

  // TEnginePanelClient
  ChessBoardType CurrentBoard() const override;
  int NumberOfPliesPlayed() const override;
  bool PlayEngineMove(const std::string& notation) override;
  bool CanPasteEngineAnalysis() override;
  void PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) override;

  void CandidateClickTimerFired();
  void DelayedRefreshTimerFired();
  void BuildContent();
  QWidget* BuildBoardPanel();
  QWidget* BuildControlsPanel();
  void BuildMenus();
  void BuildTraining();
  void BuildCandidatePopup();
  QAction* AddCommand(QMenu* menu, const QString& text, std::function<void()> action,
                      const QKeySequence& shortcut = {});
  void AddSharedCommand(QMenu* menu, const QString& text);
  // An entry of this window that runs a main-window command of another text.
  void AddForwardedCommand(QMenu* menu, const QString& text, const QString& mainText,
                           const QKeySequence& shortcut = {});
  // Runs a command; the store's errors and assertions are shown.
  void Run(const std::function<void()>& action);
  void LayoutBoardPanel();
  void BoardMoveEntered();
  void ApplyFonts();
  void SetWindowCaption();
  void ToggleWhiteBlackAtBottom();
  // Runs an ebook-level command that may write many positions: pending
  // timers run first, and the window shows what the ebook holds afterwards.
  void RunEbookCommand(const std::function<void()>& action);
  void ShowWindowInformation();
  void TestDrawingSpeed();
  void ShowTranspositionMenu();
  std::array<float, 6> PanelSizes() const;
  // Panel sizes are applied once the window has its size (at the latest
  // when it is shown).
  void SetPanelSizes(const std::array<float, 6>& sizes);
  void ApplyPanelSizes();
  // A window whose ebook never kept a placement fills most of the screen,
  // with room for the board and ten candidate rows at 1280×800.
  void PlaceFirstTime();
  void UpdateUndoCommands();

  TEbookWindowHost& fHost;
  T2DPieceLibraryPNG& fLibrary;
  Prompts& fPrompts;
  TEbookWindowSettings fSettings;
  std::unique_ptr<TEbookDialogs> fOwnDialogs;
  std::unique_ptr<Clipboard> fOwnClipboard;
  Clipboard* fClipboard = nullptr;
  std::unique_ptr<Prompts> fDiagramLog;
  std::unique_ptr<TEbookController> fController;
  TWindowPlacement* fPlacement = nullptr;
  std::unique_ptr<TEbookCommands> fEbookCommands;

  QSplitter* fMainSplitter = nullptr;
  QSplitter* fLeftSplitter = nullptr;
  QSplitter* fRightSplitter = nullptr;
  QSplitter* fEngineSplitter = nullptr;
  QWidget* fBoardPanel = nullptr;
  TChessDiagram2D* fDiagram = nullptr;
  std::array<QToolButton*, 5> fBoardButtons{};
  TEnginePanel* fEnginePanel = nullptr;
  QWidget* fControlsPanel = nullptr;
  QLabel* fSideToMove = nullptr;
  QComboBox* fRateBox = nullptr;
  TRateGlyphLabel* fBacksolvedRate = nullptr;
  QLabel* fAssessment = nullptr;
  QSlider* fCertainty = nullptr;
  QLineEdit* fMoveBox = nullptr;
  QLabel* fBoardName = nullptr;
  QLineEdit* fOpeningCode = nullptr;
  QLabel* fOpeningDescription = nullptr;
  QLabel* fTakeBack = nullptr;
  QToolButton* fTranspositions = nullptr;
  QTableWidget* fPastMoves = nullptr;
  TCandidateListBox* fCandidates = nullptr;
  QWidget* fTrainingControls = nullptr;
  TTrainingPanel* fTrainingPanel = nullptr;
  QPlainTextEdit* fComment = nullptr;
  QMenu* fCandidatePopup = nullptr;
  QAction* fWhiteAtBottom = nullptr;
  QAction* fUndo = nullptr;
  QAction* fRedo = nullptr;
  QAction* fReadOnly = nullptr;
  QList<QAction*> fCommands;
  QTimer fCandidateClickTimer;
  QTimer fDelayedRefreshTimer;
  std::optional<std::array<float, 6>> fPendingPanelSizes;
  int fBusyDepth = 0;
  bool fClosed = false;
  bool fLeftHost = false;
};

}  // namespace tav
