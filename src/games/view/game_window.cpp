/*
 * Builds the game window's widgets, menus and timers, and relays each of them to a
 * TGameWindowController that it creates with the window itself as that controller's view, dialogs
 * and progress. The controller answers through the TGameWindowView methods (ShowBoard,
 * CandidatesChanged, HeaderChanged and the rest), which redraw the board, candidate list,
 * past-moves grid, header and comment box. Every action started by a button, menu, timer or box
 * goes through Run, which turns exceptions into prompts. The widgets sit in three splitters whose
 * pane sizes Geometry saves and ApplyGeometry restores by pane index, so the order in which panes
 * are added is part of the stored preferences.
 */
#include "games/view/game_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/codes.h"
#include "core/errors.h"
#include "ebook_window/view/ebook_dialogs.h"
#include "ebook_window/view/position_display.h"
#include "ebook_window/view/rate_glyphs.h"
#include "store/sqlite.h"

namespace tav::games {
namespace {

// Font family for the past-moves grid, sized in ApplyFonts.
constexpr const char* kFigurineFamily = "DejaVu Sans";
// Sizes of the six navigation buttons under the board; with these values the row is 6 * 42 + 5 * 8
// = 292 px wide in LayoutBoardPanel.
constexpr int kButtonWidth = 42;
constexpr int kButtonHeight = 30;
constexpr int kButtonSpacing = 8;

// Converts through UTF-8, as QString::fromStdString does.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Sizes of a splitter's first panes, for the preferences.
int PaneSize(const QSplitter* splitter, int index) {
  // A missing pane reads as 0; for example, index 3 of a two-pane splitter gives 0.
  const QList<int> sizes = splitter->sizes();
  return index < sizes.size() ? sizes[index] : 0;
}

// Gives the first panes the wanted sizes and the last pane what is left of the current total, at
// least 50. For example, panes {300, 500} and wanted {200} give {200, 600}. The loop stops one
// pane short of the last, so extra wanted values are ignored.
void SetPaneSizes(QSplitter* splitter, const std::vector<int>& wanted) {
  QList<int> sizes = splitter->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  int used = 0;
  for (std::size_t i = 0; i < wanted.size() && int(i) + 1 < sizes.size(); ++i) {
    // The sizes are only a local copy, so returning here also drops any panes already set in this
    // loop.
    if (wanted[i] <= 0) return;  // nothing stored yet: the window's own sizes stay
    sizes[int(i)] = wanted[i];
    used += wanted[i];
  }
  // The floor of 50 covers stored sizes that add up to more than the splitter now has.
  sizes.back() = std::max(50, total - used);
  splitter->setSizes(sizes);
}

}  // namespace

// The ebook dialogs and clipboard are made in the initializer list, so they already exist when the
// body hands the controller references to them.
TGameWindow::TGameWindow(TGameWindowHost& host, TEngineHost& engineHost,
                         T2DPieceLibraryPNG& library, Prompts& prompts, FileDialogs& files,
                         std::filesystem::path temporaryFolder,
                         const TEbookWindowSettings& settings, const TGameWindowOptions& options,
                         QWidget* parent)
    : QMainWindow(parent),
      fHost(host),
      fLibrary(library),
      fPrompts(prompts),
      fFiles(files),
      fSettings(settings),
      fEbookDialogs(std::make_unique<TQtEbookDialogs>(this, library, prompts)),
      fClipboard(std::make_unique<TQtClipboard>()) {
  setWindowTitle("Game Window");
  TGameWindowView& view = *this;
  TGameWindowDialogs& dialogs = *this;
  Progress& progress = *this;
  // The controller gets this window three times, through its view, dialogs and progress
  // interfaces; its calls come back to the methods further down.
  fController = std::make_unique<TGameWindowController>(
      host, view, dialogs, *fEbookDialogs, prompts, progress, *fClipboard,
      std::move(temporaryFolder), settings, options);
  // Both timers are single-shot, and start() on a running QTimer restarts it, so a burst of clicks
  // or refresh requests ends in one call, 30 ms or 400 ms after the last.
  fCandidateClickTimer.setSingleShot(true);
  fCandidateClickTimer.setInterval(30);
  fDelayedRefreshTimer.setSingleShot(true);
  fDelayedRefreshTimer.setInterval(400);
  connect(&fCandidateClickTimer, &QTimer::timeout, this,
          [this] { Run([this] { fController->Ebook().HandleCandidateClicks(); }); });
  connect(&fDelayedRefreshTimer, &QTimer::timeout, this,
          [this] { Run([this] { fController->Ebook().DelayedRefresh(); }); });
  // Not single-shot: it ticks at the interval given to StartAnimationTimer until
  // StopAnimationTimer.
  connect(&fAnimationTimer, &QTimer::timeout, this,
          [this] { Run([this] { fController->AnimationTick(); }); });
  // Order matters: BuildMenus reads fEnginePanel, which BuildContent makes, and ApplyFonts touches
  // the comment box, grid, candidates and diagram.
  BuildContent(engineHost);
  BuildMenus();
  ApplyFonts();
  resize(1100, 700);
  // Runs only after all widgets exist, because NewGame calls back into the view methods that draw
  // on them.
  Run([this] { fController->NewGame(); });
}

TGameWindow::~TGameWindow() {
  // The animation timer is stopped before the controller goes, so no tick reaches a destroyed
  // controller; the engine panel is told of the closing while the controller still exists.
  fAnimationTimer.stop();
  fEnginePanel->Controller().WindowClosing();
  fController.reset();
  while (fBusyDepth > 0) SetBusy(false);
}

// Wraps every user-started action. Failed assertions are shown as errors; other std::exception
// errors are shown as messages unless sql::AlreadyShown reports them as shown already; other
// exception types pass through.
void TGameWindow::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.Message());
  } catch (const std::exception& e) {
    if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
  }
}

// Finds a command added by AddCommand by its text with '&' taken out, so "&Save" matches "Save";
// returns nullptr when none matches.
QAction* TGameWindow::Command(const QString& text) const {
  for (QAction* a : fCommands)
    if (a->text().remove('&') == text) return a;
  return nullptr;
}

// Fires pending single-shot timers at once instead of waiting, candidate clicks before delayed
// refreshes. Each round fires only one timer and then looks again, because an action can restart a
// timer; the cap of 100 rounds stops timers that keep restarting each other.
void TGameWindow::RunPendingTimers() {
  for (int round = 0; round < 100; ++round) {
    if (fCandidateClickTimer.isActive()) {
      fCandidateClickTimer.stop();
      Run([this] { fController->Ebook().HandleCandidateClicks(); });
    } else if (fDelayedRefreshTimer.isActive()) {
      fDelayedRefreshTimer.stop();
      Run([this] { fController->Ebook().DelayedRefresh(); });
    } else {
      return;
    }
  }
}

void TGameWindow::ShowWindow() {
  // A minimized window is restored first, as raise and activate alone would leave it minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// ---- building ---------------------------------------------------------------------

void TGameWindow::BuildContent(TEngineHost& engineHost) {
  // Left side: board over engine panel. Right side: header, commands, past moves, candidates,
  // comment. Geometry and ApplyGeometry read panes by these indexes.
  fMainSplitter = new QSplitter(Qt::Horizontal, this);
  fMainSplitter->setChildrenCollapsible(false);
  fMainSplitter->setHandleWidth(6);

  fLeftSplitter = new QSplitter(Qt::Vertical, fMainSplitter);
  fLeftSplitter->setChildrenCollapsible(false);
  fLeftSplitter->addWidget(BuildBoardPanel());
  // The engine panel reports through this window as its client and runs its actions through Run.
  TEnginePanelClient& client = *this;
  fEnginePanel = new TEnginePanel(
      engineHost, client, fPrompts, *fClipboard, [this](const auto& action) { Run(action); },
      fLeftSplitter);
  fEnginePanel->SetSettings(fSettings.Engine, fSettings.Letters);
  fLeftSplitter->addWidget(fEnginePanel);
  // The board takes what the window gains; the engine panel keeps its height.
  fLeftSplitter->setStretchFactor(0, 1);
  fLeftSplitter->setStretchFactor(1, 0);
  fLeftSplitter->setSizes({600, 150});

  fRightSplitter = new QSplitter(Qt::Vertical, fMainSplitter);
  fRightSplitter->setChildrenCollapsible(false);
  fRightSplitter->setHandleWidth(6);
  fHeader = new QPlainTextEdit(fRightSplitter);
  fHeader->setReadOnly(true);
  fHeader->setPlaceholderText("Game header");
  fHeader->setFocusPolicy(Qt::NoFocus);
  fRightSplitter->addWidget(fHeader);
  fRightSplitter->addWidget(BuildCommandsPanel());

  fPastMoves = new QTableWidget(fRightSplitter);
  fPastMoves->setColumnCount(2);
  fPastMoves->horizontalHeader()->hide();
  fPastMoves->verticalHeader()->hide();
  fPastMoves->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fPastMoves->setSelectionMode(QAbstractItemView::SingleSelection);
  fPastMoves->setShowGrid(false);
  fPastMoves->setFocusPolicy(Qt::NoFocus);
  fPastMoves->setAlternatingRowColors(true);
  connect(fPastMoves, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // Capturing row and column by reference is fine because Run calls the action before returning.
    Run([&] { fController->Ebook().PastMovesCellClicked(row, column); });
  });
  fRightSplitter->addWidget(fPastMoves);

  fCandidates = new TCandidateListBox(fRightSplitter);
  fRightSplitter->addWidget(fCandidates);
  connect(fCandidates, &TCandidateListBox::rowClicked, this,
          [this](int row) { fController->Ebook().CandidateClicked(row); });
  connect(fCandidates, &TCandidateListBox::highlightMoved, this,
          [this](int row) { fController->Ebook().SetHighlightedRow(row); });
  connect(fCandidates, &TCandidateListBox::playRequested, this,
          [this] { Run([this] { fController->PlayHighlightedCandidate(); }); });
  connect(fCandidates, &TCandidateListBox::backRequested, this,
          [this] { Run([this] { fController->BackOnePly(); }); });
  // A row's edit button: its move symbol, its place, or away with it.
  auto* popup = new QMenu(this);
  const char* symbols[] = {"(none)", "!", "!?", "!!", "?", "?!", "??"};
  for (int i = 0; i < 7; ++i) {
    const DiacriticType code = DiacriticType(i + 1);
    popup->addAction(symbols[i], this,
                     [this, code] { Run([&] { fController->Ebook().ChangeDiacriticTo(code); }); });
  }
  popup->addSeparator();
  popup->addAction("Move Down", this,
                   [this] { Run([this] { fController->Ebook().MoveCandidateDown(); }); });
  popup->addAction("Move Up", this,
                   [this] { Run([this] { fController->Ebook().MoveCandidateUp(); }); });
  popup->addAction("Delete Candidate", this,
                   [this] { Run([this] { fController->Ebook().DeleteHighlightedCandidate(); }); });
  connect(fCandidates, &TCandidateListBox::editButtonClicked, this,
          [this, popup](int row, QPoint at) {
            // The row is highlighted first, because the popup's actions work on the highlighted
            // candidate.
            fController->Ebook().SetHighlightedRow(row);
            popup->popup(at);
          });

  fComment = new QPlainTextEdit(fRightSplitter);
  fComment->setPlaceholderText("Comment");
  connect(fComment, &QPlainTextEdit::textChanged, this, [this] {
    // While the controller reports it is filling the comments from the database, text changes,
    // including the setPlainText in CommentsLoaded, are not sent back as edits.
    if (fController->Ebook().UpdatingCommentsFromDatabase()) return;
    fController->Ebook().CommentEdited(fComment->toPlainText().toStdString());
  });
  fRightSplitter->addWidget(fComment);
  // Only the past-moves, candidate and comment panes grow with the window; the header and commands
  // panes keep their height.
  fRightSplitter->setStretchFactor(2, 1);
  fRightSplitter->setStretchFactor(3, 1);
  fRightSplitter->setStretchFactor(4, 1);
  fRightSplitter->setSizes({110, 60, 160, 160, 120});

  fMainSplitter->addWidget(fLeftSplitter);
  fMainSplitter->addWidget(fRightSplitter);
  fMainSplitter->setStretchFactor(0, 1);
  fMainSplitter->setStretchFactor(1, 1);
  setCentralWidget(fMainSplitter);
}

QWidget* TGameWindow::BuildBoardPanel() {
  fBoardPanel = new QWidget(fLeftSplitter);
  fBoardPanel->setMinimumSize(150, 150);
  // The filter lets eventFilter lay out the board again on each resize of this panel.
  fBoardPanel->installEventFilter(this);
  fDiagram = new TChessDiagram2D(&fLibrary, fBoardPanel);
  connect(fDiagram, &TChessDiagram2D::moveEntered, this, [this] {
    const std::optional<ChessMoveType> move =
        EnteredMove(*fDiagram, fController->Ebook().CurrentBoard(), fLibrary, fSettings, this);
    // A move is played only when EnteredMove returns one.
    if (move) Run([&] { fController->Ebook().HandleDraggedMove(*move); });
  });
  // The buttons go into fBoardButtons in this order, which is also their left-to-right order in
  // LayoutBoardPanel; each one calls its controller method through a member pointer.
  const struct {
    TButtonIcon icon;
    const char* tip;
    void (TGameWindowController::*action)();
  } buttons[] = {
      {TButtonIcon::kBackToStart, "Go to the First Position (F2)",
       &TGameWindowController::GoToFirstPosition},
      {TButtonIcon::kBackToLastBranch, "Back to Last Branch (F5)",
       &TGameWindowController::BackToLastBranch},
      {TButtonIcon::kBackOnePly, "Back One Ply (F8)", &TGameWindowController::BackOnePly},
      {TButtonIcon::kPlay, "Forward One Ply (F9)",
       &TGameWindowController::PlayHighlightedCandidate},
      {TButtonIcon::kNextBranch, "Next Branch (F6)", &TGameWindowController::ForwardToNextBranch},
      {TButtonIcon::kForwardToEnd, "Forward to the End of the Game (F7)",
       &TGameWindowController::ForwardToEndOfGame},
  };
  for (int i = 0; i < 6; ++i) {
    auto* b = new QToolButton(fBoardPanel);
    b->setIcon(ButtonIcon(buttons[i].icon));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(buttons[i].tip);
    b->setFocusPolicy(Qt::NoFocus);
    const auto action = buttons[i].action;
    connect(b, &QToolButton::clicked, this,
            [this, action] { Run([&] { ((*fController).*action)(); }); });
    fBoardButtons[i] = b;
  }
  return fBoardPanel;
}

QWidget* TGameWindow::BuildCommandsPanel() {
  fCommandsPanel = new QWidget(fRightSplitter);
  auto* row = new QHBoxLayout(fCommandsPanel);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(8);
  fSideToMove = new QLabel("W", fCommandsPanel);
  fSideToMove->setToolTip("Side to move");
  QFont bold = fSideToMove->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  fSideToMove->setFont(bold);
  row->addWidget(fSideToMove);
  fRateBox = new QComboBox(fCommandsPanel);
  fRateBox->setIconSize(QSize(22, 22));
  fRateBox->setToolTip("Informant rate of this position");
  // Item 0 means no rate; items 1 to 9 stand for codes 0 to 8, so item k is code k - 1. For
  // example, item 3 is code 2. DisplaysChanged maps back the same way.
  fRateBox->addItem("–");
  for (int code = 0; code <= 8; ++code) {
    fRateBox->addItem(InformantRateIcon(code, 22), "");
    fRateBox->setItemData(code + 1, Q(InformantRateMeaning(code)), Qt::ToolTipRole);
  }
  fRateBox->setMinimumWidth(64);
  // activated fires only on a user choice, not on setCurrentIndex, so DisplaysChanged does not
  // send a rate back.
  connect(fRateBox, qOverload<int>(&QComboBox::activated), this, [this](int item) {
    Run([&] {
      fController->Ebook().SetStaticInformantRate(item == 0 ? kNoRate
                                                            : InformantRateType(item - 1));
    });
  });
  row->addWidget(fRateBox);
  row->addWidget(new QLabel("Move", fCommandsPanel));
  fMoveBox = new QLineEdit(fCommandsPanel);
  fMoveBox->setMaximumWidth(110);
  fMoveBox->setPlaceholderText("e4, Nf3!?, g1f3");
  connect(fMoveBox, &QLineEdit::returnPressed, this, [this] {
    // The text is copied and the box cleared before playing, so the box is empty even if playing
    // the move throws.
    const std::string text = fMoveBox->text().toStdString();
    fMoveBox->clear();
    Run([&] { fController->Ebook().PlayEnteredMove(text); });
  });
  row->addWidget(fMoveBox);
  row->addStretch(1);
  fStopAnimation = new QPushButton("Stop Animation", fCommandsPanel);
  fStopAnimation->hide();
  connect(fStopAnimation, &QPushButton::clicked, this,
          [this] { Run([this] { fController->StopAnimation(); }); });
  row->addWidget(fStopAnimation);
  // A fixed vertical size policy keeps the commands row at its own height in the splitter.
  fCommandsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return fCommandsPanel;
}

// Every menu command runs through Run and is recorded for Command; an empty shortcut is left
// unset.
QAction* TGameWindow::AddCommand(QMenu* menu, const QString& text, std::function<void()> action,
                                 const QKeySequence& shortcut) {
  QAction* a = menu->addAction(text);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  connect(a, &QAction::triggered, this, [this, action] { Run(action); });
  fCommands.push_back(a);
  return a;
}

void TGameWindow::BuildMenus() {
  // The lambdas hold this reference; the controller lives until the destructor resets it.
  TGameWindowController& c = *fController;
  QMenu* commands = menuBar()->addMenu("&Commands");
  AddCommand(commands, "New Game", [&c] { c.NewGame(); });
  AddCommand(
      commands, "Save Game...", [&c] { c.SaveGame(); }, QKeySequence::Save);
  commands->addSeparator();
  AddCommand(
      commands, "Load Next Game", [&c] { c.LoadNextGame(); }, QKeySequence("Ctrl+N"));
  AddCommand(commands, "Animate Game...", [&c] { c.AskToAnimateGame(); });
  commands->addSeparator();
  AddCommand(commands, "Search For Games...", [this] {
    // A list command that was never set is skipped, so the menu item then does nothing.
    if (fListCommands.SearchForGames) fListCommands.SearchForGames();
  });
  AddCommand(commands, "Select Game...", [this] {
    if (fListCommands.SelectGame) fListCommands.SelectGame();
  });
  AddCommand(commands, "Select Game Files..", [this] {
    if (fListCommands.SelectGameFiles) fListCommands.SelectGameFiles();
  });
  commands->addSeparator();
  AddCommand(commands, "Make This the Last Position in the Game",
             [&c] { c.MakeThisTheLastPosition(); });
  AddCommand(commands, "Copy FEN to Clipboard", [&c] { c.Ebook().CopyFENToClipboard(); });

  QMenu* go = menuBar()->addMenu("&Go");
  AddCommand(
      go, "Go to the First Position", [&c] { c.GoToFirstPosition(); }, QKeySequence(Qt::Key_F2));
  AddCommand(
      go, "Back to Last Branch", [&c] { c.BackToLastBranch(); }, QKeySequence(Qt::Key_F5));
  AddCommand(
      go, "Back One Ply", [&c] { c.BackOnePly(); }, QKeySequence(Qt::Key_F8));
  AddCommand(
      go, "Forward One Ply", [&c] { c.PlayHighlightedCandidate(); }, QKeySequence(Qt::Key_F9));
  AddCommand(
      go, "Next Branch", [&c] { c.ForwardToNextBranch(); }, QKeySequence(Qt::Key_F6));
  AddCommand(
      go, "Forward to the End of the Game", [&c] { c.ForwardToEndOfGame(); },
      QKeySequence(Qt::Key_F7));

  QMenu* engine = menuBar()->addMenu("&Engine");
  TEnginePanelController& panel = fEnginePanel->Controller();
  AddCommand(engine, "Start Engine", [&panel] { panel.StartChessEngineConversation(); });
  AddCommand(engine, "Pause Engine", [&panel] { panel.PauseChessEngineConversation(); });
  AddCommand(engine, "Copy Engine Analysis", [&panel] { panel.CopyEngineAnalysis(); });
  AddCommand(
      engine, "Paste Engine Analysis", [&panel] { panel.GrabEngineAnalysis(); },
      QKeySequence(Qt::CTRL | Qt::Key_G));
}

void TGameWindow::ApplyFonts() {
  fComment->setFont(QFont(Q(fSettings.CommentFont.Name)));
  // Candidate rows are |size| * 10 / 8 high in integer steps; for example, a size of -16 gives 20.
  fCandidates->SetRowHeight(std::abs(fSettings.CandidateFont.Size) * 10 / 8);
  // The grid size is at least 1. Both columns are 5 sizes wide and rows are round(1.25 * size), so
  // a size of 12 gives 60 px columns and 15 px rows. A minimum section size of 1 lets rows be that
  // small.
  const int size = std::max(1, fSettings.PastMovesFontSize);
  QFont grid(kFigurineFamily);
  grid.setPixelSize(size);
  fPastMoves->setFont(grid);
  fPastMoves->setColumnWidth(0, 5 * size);
  fPastMoves->setColumnWidth(1, 5 * size);
  fPastMoves->verticalHeader()->setMinimumSectionSize(1);
  fPastMoves->verticalHeader()->setDefaultSectionSize(int(std::lround(1.25 * size)));
  fDiagram->SetAskForPromotionPiece(fSettings.AskForPromotionPiece);
  fDiagram->SetPromotionPiece(fSettings.PromotionPiece);
}

void TGameWindow::ProgramPreferencesChanged(const TEbookWindowSettings& settings) {
  // The settings are copied first because ApplyFonts and the engine panel read fSettings; the
  // board is laid out again afterwards.
  fSettings = settings;
  fEnginePanel->SetSettings(fSettings.Engine, fSettings.Letters);
  ApplyFonts();
  Run([&] { fController->SetSettings(settings); });
  LayoutBoardPanel();
}

// ---- placement ----------------------------------------------------------------------

void TGameWindow::ApplyGeometry(const TGameWindowGeometry& g) {
  // A stored size of 100 px or less in either direction leaves the window where it is; State 2 is
  // what Geometry writes for maximized.
  if (g.Width > 100 && g.Height > 100) setGeometry(g.Left, g.Top, g.Width, g.Height);
  if (g.State == 2) setWindowState(Qt::WindowMaximized);
  if (g.LeftPanelWidth > 0) SetPaneSizes(fMainSplitter, {g.LeftPanelWidth});
  // The board pane gets the rest of the splitter, at least 150. For example, a height of 700 and
  // an engine height of 200 give {500, 200}.
  if (g.EnginePanelHeight > 0)
    fLeftSplitter->setSizes(
        {std::max(150, fLeftSplitter->height() - g.EnginePanelHeight), g.EnginePanelHeight});
  if (g.EngineRightPanelWidth > 0) SetPaneSizes(fEnginePanel->Splitter(), {0});
  // The comment pane, last, gets what remains. For example, 110, 60, 160 and 160 in a 700 px
  // splitter leave 210. If any stored height is 0, the right side keeps its own layout.
  SetPaneSizes(fRightSplitter, {g.HeaderMemoHeight, g.CommandsPanelHeight, g.PastMovesPanelHeight,
                                g.CandidatePanelHeight});
}

TGameWindowGeometry TGameWindow::Geometry() const {
  TGameWindowGeometry g;
  g.State = isMaximized() ? 2 : 0;
  // For a maximized window, normalGeometry gives the restored size and place to store.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  g.Left = r.x();
  g.Top = r.y();
  g.Width = r.width();
  g.Height = r.height();
  g.LeftPanelWidth = PaneSize(fMainSplitter, 0);
  g.EnginePanelHeight = PaneSize(fLeftSplitter, 1);
  g.EngineRightPanelWidth = PaneSize(fEnginePanel->Splitter(), 1);
  g.HeaderMemoHeight = PaneSize(fRightSplitter, 0);
  g.CommandsPanelHeight = PaneSize(fRightSplitter, 1);
  g.PastMovesPanelHeight = PaneSize(fRightSplitter, 2);
  g.CandidatePanelHeight = PaneSize(fRightSplitter, 3);
  return g;
}

bool TGameWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning the base class result lets the resize go on to the panel as usual.
  if (watched == fBoardPanel && event->type() == QEvent::Resize) LayoutBoardPanel();
  return QMainWindow::eventFilter(watched, event);
}

void TGameWindow::LayoutBoardPanel() {
  const int width = fBoardPanel->width(), height = fBoardPanel->height();
  // The board is square: the smaller of the width and the height left after the 30 px buttons and
  // a 10 px gap, at least 16. For example, a 400×500 panel gives min(400, 460) = 400.
  const int side = std::max(16, std::min(width, height - 10 - kButtonHeight));
  // Any running animation is finished before the diagram is resized and redrawn.
  fDiagram->FinishAnimation();
  // The last argument is half of the width the board leaves unused.
  fDiagram->SetSize(side, side, 0, (width - side) / 2);
  fDiagram->Draw();
  const int row = 6 * kButtonWidth + 5 * kButtonSpacing;
  int x = (width - row) / 2;
  // The button row is centred under the board and 5 px below its bottom edge.
  const int y = fDiagram->geometry().bottom() + 1 + 5;
  for (QToolButton* b : fBoardButtons) {
    b->setGeometry(x, y, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonSpacing;
  }
}

// ---- TGameWindowView ------------------------------------------------------------------

void TGameWindow::SetBusy(bool busy) {
  // Busy calls nest: only the first true sets the override cursor, and only the matching last
  // false restores it. For example, true, true, false leaves the busy cursor, and an extra false
  // is ignored.
  if (busy) {
    if (fBusyDepth++ == 0) QApplication::setOverrideCursor(Qt::BusyCursor);
  } else if (fBusyDepth > 0 && --fBusyDepth == 0) {
    QApplication::restoreOverrideCursor();
  }
}

void TGameWindow::Log(const std::string& text) {
  qWarning("%s: %s", "GameWindow", text.c_str());
}

void TGameWindow::ShowBoard(const ChessBoardType& board, const std::vector<std::string>& commands) {
  try {
    // Drawing errors are only logged, so the controller carries on when a board cannot be drawn.
    ShowBoardOn(*fDiagram, board, commands);
  } catch (const std::exception& e) {
    Log(std::string("Drawing the board: ") + e.what());
  }
}

void TGameWindow::ShowMove(const ChessBoardType& before, const ChessMoveType& move,
                           const ChessBoardType& after, SquareType r1, SquareType r2,
                           bool animate) {
  try {
    ShowMoveOn(*fDiagram, before, move, after, r1, r2, animate);
  } catch (const std::exception& e) {
    Log(std::string("Showing a move: ") + e.what());
  }
}

void TGameWindow::ShowScriptCommands(const std::vector<std::string>& commands) {
  // Redraws the current board with the given script commands.
  ShowBoard(fController->Ebook().CurrentBoard(), commands);
}

void TGameWindow::CandidatesChanged() {
  // The rows are replaced before the highlight is set, so the highlight refers to the new rows.
  fCandidates->SetRows(fController->Ebook().Rows(), fSettings.Letters);
  fCandidates->SetHighlightedRow(fController->Ebook().HighlightedRow());
}

void TGameWindow::HighlightChanged() {
  fCandidates->SetHighlightedRow(fController->Ebook().HighlightedRow());
}

void TGameWindow::DisplaysChanged() {
  const TEbookController& c = fController->Ebook();
  fSideToMove->setText(Q(c.SideToMoveText()));
  const int rate = c.StaticRate();
  // The blocker keeps the box's signals quiet while the index follows the controller; a rate above
  // 8 shows item 0.
  const QSignalBlocker block(fRateBox);
  fRateBox->setCurrentIndex(rate <= 8 ? rate + 1 : 0);
}

void TGameWindow::CommentsLoaded() {
  fComment->setPlainText(Q(fController->Ebook().CommentText()));
}

void TGameWindow::PastMovesChanged() {
  const TEbookController& c = fController->Ebook();
  FillPastMovesGrid(*fPastMoves, TPastMovesGrid{c.PastMovesGrid(), c.LastPlyCell()},
                    fSettings.Letters);
}

void TGameWindow::StartDelayedRefreshTimer() {
  fDelayedRefreshTimer.start();
}

void TGameWindow::StartCandidateClickTimer() {
  fCandidateClickTimer.start();
}

void TGameWindow::PositionSettled() {
  fEnginePanel->Controller().SendPositionToEngine();
}

void TGameWindow::HeaderChanged() {
  QStringList lines;
  for (const std::string& line : fController->HeaderSummary()) lines << Q(line);
  // The title shows the players unless both names are "?"; for example, two "?" names give plain
  // "Game Window".
  fHeader->setPlainText(lines.join('\n'));
  const TPGNHeader& h = fController->Header();
  const bool named = h.WhitePlayerName != "?" || h.BlackPlayerName != "?";
  setWindowTitle(named ? Q(h.WhitePlayerName + " - " + h.BlackPlayerName) + " — Game Window"
                       : QString("Game Window"));
}

void TGameWindow::AnimationChanged(bool animating) {
  // During an animation only Stop Animation stays usable: the rate box and menu bar are disabled.
  fStopAnimation->setVisible(animating);
  fRateBox->setEnabled(!animating);
  menuBar()->setEnabled(!animating);
}

void TGameWindow::StartAnimationTimer(int ms) {
  fAnimationTimer.start(ms);
}

void TGameWindow::StopAnimationTimer() {
  fAnimationTimer.stop();
}

// ---- TGameWindowDialogs -----------------------------------------------------------------

bool TGameWindow::AskToAnimate(int& seconds, int& afterAnimating) {
  QDialog dialog(this);
  dialog.setWindowTitle("Animate Game");
  auto* secondsBox = new QSpinBox(&dialog);
  // The radio ids 0 to 2 are the afterAnimating values. A choice is written on click even if the
  // dialog is then cancelled, while seconds is written only on OK.
  secondsBox->setRange(0, 600);
  secondsBox->setValue(seconds);
  auto* after = new QGroupBox("After Animation", &dialog);
  auto* afterLayout = new QVBoxLayout(after);
  auto* group = new QButtonGroup(&dialog);
  const char* choices[] = {"Stop", "Animate this game again", "Animate next game"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(choices[i], after);
    radio->setChecked(i == afterAnimating);
    group->addButton(radio, i);
    afterLayout->addWidget(radio);
  }
  // A click stores the choice at once.
  connect(group, &QButtonGroup::idClicked, &dialog,
          [&afterAnimating](int id) { afterAnimating = id; });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QFormLayout(&dialog);
  layout->addRow("Seconds between moves", secondsBox);
  layout->addRow(after);
  layout->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  seconds = secondsBox->value();
  return true;
}

bool TGameWindow::RunExportWindow(pgn::TPGNExportOptions& options) {
  // The file is chosen here; the header values and the append or replace
  // choice are the stored export options, filled from the game.
  const std::filesystem::path current(options.PGNExportFileName);
  // The dialog opens in the folder of the current export file; on cancel the options are left as
  // they were.
  const std::optional<std::string> file =
      fFiles.SaveFile("Save Game", current.parent_path().string(), "PGN files (*.pgn *.PGN)");
  if (!file) return false;
  options.PGNExportFileName = *file;
  return true;
}

// ---- TEnginePanelClient -------------------------------------------------------------------

ChessBoardType TGameWindow::CurrentBoard() const {
  return fController->Ebook().CurrentBoard();
}

int TGameWindow::NumberOfPliesPlayed() const {
  return fController->Ebook().NumberOfPliesPlayed();
}

bool TGameWindow::PlayEngineMove(const std::string& notation) {
  // Success is judged by the ply count changing. Exceptions from PlayEnteredMove go to the caller,
  // as there is no Run here.
  const int before = NumberOfPliesPlayed();
  fController->Ebook().PlayEnteredMove(notation);
  return NumberOfPliesPlayed() != before;
}

bool TGameWindow::CanPasteEngineAnalysis() {
  return fController->Ebook().CanPasteEngineAnalysis();
}

void TGameWindow::PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) {
  fController->Ebook().PasteEngineAnalysis(line, assessment);
}

// ---- Progress -----------------------------------------------------------------------------

void TGameWindow::Report(std::int64_t done, std::int64_t total, const std::string&) {
  // The progress dialog is made on the first report and reused afterwards. It is window-modal,
  // appears only after 500 ms, and is neither closed nor reset by Qt itself.
  if (!fLoading) {
    fLoading = new QProgressDialog("Loading PGN Game...", "Stop", 0, 1000, this);
    fLoading->setWindowTitle("Loading PGN Game");
    fLoading->setWindowModality(Qt::WindowModal);
    fLoading->setMinimumDuration(500);
    fLoading->setAutoClose(false);
    fLoading->setAutoReset(false);
  }
  // The value runs on a scale of 0 to 1000. For example, 3 of 8 gives 375. A total of 0 shows 0,
  // and since done then is at least total, the dialog is reset at once.
  fLoading->setValue(total > 0 ? int(std::min<std::int64_t>(1000, done * 1000 / total)) : 0);
  if (done >= total) fLoading->reset();
}

bool TGameWindow::StopRequested() {
  // Events run only while the window is up, so that its Stop button is seen.
  if (!fLoading || !fLoading->isVisible()) return false;
  // Processing events here is what lets a click on Stop reach the dialog before wasCanceled is
  // read.
  QApplication::processEvents();
  return fLoading->wasCanceled();
}

// ---- window events ----------------------------------------------------------------------

void TGameWindow::closeEvent(QCloseEvent* event) {
  // The window is hidden, not destroyed: it lives for the whole run.
  fCandidateClickTimer.stop();
  fDelayedRefreshTimer.stop();
  // Each step runs in its own Run, so a failure in the controller's closing does not stop the
  // engine from being paused.
  Run([this] { fController->WindowClosing(); });
  Run([this] { fEnginePanel->Controller().PauseChessEngineConversation(); });
  event->accept();
}

}  // namespace tav::games
