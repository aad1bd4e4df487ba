#pragma once
// TGameWindow: one game at a time, a view over TGameWindowController. Left:
// the board with its six buttons and the engine panel; right: the header
// summary, the commands (side to move, rate, "Move", "Stop Animation"), the
// moves played, the candidate list and the comment editor. Its "Animate
// Game" window and its loading progress window live here too.
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "board/view/chess_diagram.h"
#include "board/view/piece_library.h"
#include "ebook_window/view/candidate_list.h"
#include "ebook_window/view/engine_panel.h"
#include "games/game_window_controller.h"

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;

namespace tav::games {

// The window's place and panel sizes as the preferences keep them.
struct TGameWindowGeometry {
  int State = 0;  // 0 normal, 2 maximized
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int LeftPanelWidth = 0;
  int EnginePanelHeight = 0;
  int EngineRightPanelWidth = 0;
  int CommandsPanelHeight = 0;
  int HeaderMemoHeight = 0;
  int PastMovesPanelHeight = 0;
  int CandidatePanelHeight = 0;
};

// The commands of the game list that the window's menu offers too.
struct TGameListCommands {
  std::function<void()> SearchForGames;
  std::function<void()> SelectGame;
  std::function<void()> SelectGameFiles;
};

class TGameWindow : public QMainWindow,
                    private TGameWindowView,
                    private TGameWindowDialogs,
                    private TEnginePanelClient,
                    private Progress {
  Q_OBJECT

 public:
  // files: where "Save Game..." asks for its file.
  TGameWindow(TGameWindowHost& host, TEngineHost& engineHost, T2DPieceLibraryPNG& library,
              Prompts& prompts, FileDialogs& files, std::filesystem::path temporaryFolder,
              const TEbookWindowSettings& settings, const TGameWindowOptions& options,
              QWidget* parent = nullptr);
  ~TGameWindow() override;

  TGameWindowController& Controller() { return *fController; }
  void SetListCommands(TGameListCommands commands) { fListCommands = std::move(commands); }
  void ShowWindow() override;
  void ProgramPreferencesChanged(const TEbookWindowSettings& settings);
  void ApplyGeometry(const TGameWindowGeometry& geometry);
  TGameWindowGeometry Geometry() const;

  // For the menu and for tests: a command by its menu text ("&" left out).
  QAction* Command(const QString& text) const;
  // Runs the pending one-shot timers now (candidate click, delayed refresh).
  void RunPendingTimers();
  TChessDiagram2D* Diagram() const { return fDiagram; }
  TCandidateListBox* CandidateList() const { return fCandidates; }
  QTableWidget* PastMovesGrid() const { return fPastMoves; }
  QPlainTextEdit* CommentEditor() const { return fComment; }
  QPlainTextEdit* HeaderMemo() const { return fHeader; }
  QComboBox* RateBox() const { return fRateBox; }
  QLabel* SideToMovePane() const { return fSideToMove; }
  QPushButton* StopAnimationButton() const { return fStopAnimation; }
  QTimer& AnimationTimer() { return fAnimationTimer; }
  const std::array<QToolButton*, 6>& BoardButtons() const { return fBoardButtons; }
  TEnginePanel* EnginePanel() const { return fEnginePanel; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // TGameWindowView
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
  void StartDelayedRefreshTimer() override;
  void StartCandidateClickTimer() override;
  void PositionSettled() override;
  void HeaderChanged() override;
  void AnimationChanged(bool animating) override;
  void StartAnimationTimer(int ms) override;
  void StopAnimationTimer() override;

  // TGameWindowDialogs
  bool AskToAnimate(int& seconds, int& afterAnimating) override;
  bool RunExportWindow(pgn::TPGNExportOptions& options) override;

  // TEnginePanelClient
  ChessBoardType CurrentBoard() const override;
  int NumberOfPliesPlayed() const override;
  bool PlayEngineMove(const std::string& notation) override;
  bool CanPasteEngineAnalysis() override;
  void PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) override;

  // Progress: the "Loading PGN Game" window.
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override;

  void BuildContent(TEngineHost& engineHost);
  QWidget* BuildBoardPanel();
  QWidget* BuildCommandsPanel();
  void BuildMenus();
  QAction* AddCommand(QMenu* menu, const QString& text, std::function<void()> action,
                      const QKeySequence& shortcut = {});
  void Run(const std::function<void()>& action);
  void LayoutBoardPanel();
  void ApplyFonts();

  TGameWindowHost& fHost;
  T2DPieceLibraryPNG& fLibrary;
  Prompts& fPrompts;
  FileDialogs& fFiles;
  TEbookWindowSettings fSettings;
  std::unique_ptr<Prompts> fDiagramLog;
  std::unique_ptr<TEbookDialogs> fEbookDialogs;
  std::unique_ptr<Clipboard> fClipboard;
  std::unique_ptr<TGameWindowController> fController;
  TGameListCommands fListCommands;

  QSplitter* fMainSplitter = nullptr;
  QSplitter* fLeftSplitter = nullptr;
  QSplitter* fRightSplitter = nullptr;
  QWidget* fBoardPanel = nullptr;
  TChessDiagram2D* fDiagram = nullptr;
  std::array<QToolButton*, 6> fBoardButtons{};
  TEnginePanel* fEnginePanel = nullptr;
  QPlainTextEdit* fHeader = nullptr;
  QWidget* fCommandsPanel = nullptr;
  QLabel* fSideToMove = nullptr;
  QComboBox* fRateBox = nullptr;
  QLineEdit* fMoveBox = nullptr;
  QPushButton* fStopAnimation = nullptr;
  QTableWidget* fPastMoves = nullptr;
  TCandidateListBox* fCandidates = nullptr;
  QPlainTextEdit* fComment = nullptr;
  QProgressDialog* fLoading = nullptr;
  QList<QAction*> fCommands;
  QTimer fCandidateClickTimer;
  QTimer fDelayedRefreshTimer;
  QTimer fAnimationTimer;
  int fBusyDepth = 0;
};

}  // namespace tav::games
