/*
 * The ebook window is a Qt main window. It lays out the board, the engine panel, the controls row,
 * the moves-played grid, the candidate list and the comment in nested splitters. It hands user
 * actions to a TEbookController and a TEbookCommands, and it is itself the view the controller
 * calls back and the client of the engine panel. Most user actions pass through Run, which turns
 * exceptions into prompts and then refreshes Undo and Redo. Two single-shot timers defer the
 * controller's candidate-click handling and refreshing, and RunPendingTimers flushes them before
 * any ebook-level command. Panel sizes are kept per ebook, in one set for a normal window and one
 * for a maximized window, and they wait as pending sizes until the window is shown.
 */
#include "ebook_window/view/ebook_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "core/errors.h"
#include "ebook_window/figurines.h"
#include "ebook_window/view/ebook_dialogs.h"
#include "ebook_window/view/position_display.h"
#include "ebook_window/view/rate_glyphs.h"
#include "ebook_window/view/window_placement.h"
#include "store/sqlite.h"

namespace tav {

namespace {

// The moves-played grid's font family; ApplyFonts pairs it with the pixel size from the
// preferences.
constexpr const char* kFigurineFamily = "DejaVu Sans";
constexpr int kButtonWidth = 32;
constexpr int kButtonHeight = 30;
constexpr int kButtonSpacing = 10;
// The width of the five board buttons and their four gaps: 5 * 32 + 4 * 10 = 200 pixels. It is the
// least width of the left splitter and the least board column in PlaceFirstTime.
constexpr int kButtonRowWidth = 5 * kButtonWidth + 4 * kButtonSpacing;
// Least heights of the right panel's panes, in rows of each.
constexpr int kLeastPastMoveRows = 2;
// ApplyFonts multiplies this by the comment font's line spacing to get the comment box's least
// height.
constexpr int kLeastCommentLines = 3;

// A label that ends its text with "…" where it is narrower than the text,
// and shows the whole text in its tooltip.
class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // A minimum width of 0 lets layouts squeeze the label below the width of its text, where it then
  // elides. Keeping QLabel's height stops the row from collapsing.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  // The text is drawn here instead of by QLabel, so the label always shows the elided form while
  // text() still holds the whole string.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    // The text is elided to the width of the contents rectangle. Text that fits is drawn
    // unchanged, and longer text is cut on the right with "…".
    p.drawText(r, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

// A small heading over a pane, in the window's own font.
QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setContentsMargins(4, 2, 4, 2);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  // The placeholder-text colour makes the heading muted next to the pane's content.
  label->setForegroundRole(QPalette::PlaceholderText);
  return label;
}

// The pane with its heading above it.
QWidget* WithHeading(const QString& heading, QWidget* pane, QWidget* parent) {
  // With zero margins and spacing the pane sits flush under its heading. A stretch of 1 gives any
  // extra height to the pane, not to the heading.
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Heading(heading, panel));
  layout->addWidget(pane, 1);
  return panel;
}

// Converts a std::string to a QString, reading it as UTF-8 as fromStdString does.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Diagram warnings (such as a draw called again while drawing) go to the
// log: they come from timers and must never open a message box there.
class TLoggingPrompts : public Prompts {
 public:
  // Passing the text through "%s" keeps any '%' in it from being read as a format directive.
  void Message(const std::string& text) override { qWarning("%s", text.c_str()); }
  void Information(const std::string& text) override { Message(text); }
  void Error(const std::string& text) override { Message(text); }
  // Each question gets the answer that does not go ahead (kNo here, kCancel for Confirm), because
  // no user is asked.
  Answer Question(const std::string& text, bool) override {
    Message(text);
    return Answer::kNo;
  }
  Answer Confirm(const std::string& text) override {
    Message(text);
    return Answer::kCancel;
  }
  // No sound for diagram warnings.
  void Beep() override {}
};

// Turns a stored ebook font into a QFont. The size is used as a pixel size.
QFont FontFrom(const TEbookFont& f) {
  QFont font(Q(f.Name));
  // std::abs accepts a negative stored size, and max(1, …) lifts a size of 0 to 1 pixel. For
  // example, a size of -13 gives 13 pixels.
  font.setPixelSize(std::max(1, std::abs(f.Size)));
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

}  // namespace

// ---- the window ---------------------------------------------------------------

TEbookWindow::TEbookWindow(TEbookWindowHost& host, T2DPieceLibraryPNG& library, Prompts& prompts,
                           const TEbookWindowSettings& settings, TEbookDialogs* dialogs,
                           Clipboard* clipboard, QWidget* parent)
    : QMainWindow(parent),
      fHost(host),
      fLibrary(library),
      fPrompts(prompts),
      fSettings(settings),
      fDiagramLog(std::make_unique<TLoggingPrompts>()) {
  // The window is deleted after it closes, so the destructor runs right after closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Ebook Window");
  // A caller may pass its own dialogs and clipboard. Otherwise the window makes Qt ones and owns
  // them through fOwnDialogs and fOwnClipboard, so they live as long as the controller that holds
  // references to them.
  if (!dialogs) {
    fOwnDialogs = std::make_unique<TQtEbookDialogs>(this, library, prompts);
    dialogs = fOwnDialogs.get();
  }
  if (!clipboard) {
    fOwnClipboard = std::make_unique<TQtClipboard>();
    clipboard = fOwnClipboard.get();
  }
  fClipboard = clipboard;
  // The controller reaches the window only through its TEbookView interface.
  TEbookView& view = *this;
  // The controller is made before the commands object, which takes it by reference. Both must
  // exist before the Build steps, whose handlers capture them.
  fController =
      std::make_unique<TEbookController>(host, view, *dialogs, prompts, *clipboard, fSettings);
  fEbookCommands =
      std::make_unique<TEbookCommands>(*fController, host, *dialogs, prompts, *clipboard);
  // The controller starts these timers through StartCandidateClickTimer and
  // StartDelayedRefreshTimer. Each fires once, 30 ms or 400 ms after its last start, because
  // starting a running QTimer restarts it.
  fCandidateClickTimer.setSingleShot(true);
  fCandidateClickTimer.setInterval(30);
  fDelayedRefreshTimer.setSingleShot(true);
  fDelayedRefreshTimer.setInterval(400);
  // Timer handlers go through Run, so an exception in the controller is reported instead of
  // escaping the event loop.
  connect(&fCandidateClickTimer, &QTimer::timeout, this, [this] { CandidateClickTimerFired(); });
  connect(&fDelayedRefreshTimer, &QTimer::timeout, this, [this] { DelayedRefreshTimerFired(); });
  // Order matters here. BuildContent makes the placeholder that BuildTraining replaces. BuildMenus
  // reads fTrainingPanel, fEnginePanel and the board buttons. ApplyFonts sizes widgets made by
  // BuildContent.
  BuildContent();
  BuildTraining();
  BuildMenus();
  BuildCandidatePopup();
  ApplyFonts();
  // The placement helper is made after the content exists. It gives Restore, Normal and Frame to
  // the placement code below.
  fPlacement = new TWindowPlacement(this);
  // This is the starting size until the ebook's preferences place the window.
  resize(1111, 682);
}

// Swaps the hidden placeholder under the candidate list for the training panel. The panel is given
// the diagram, the candidate list and the rate, assessment and comment controls, and it saves its
// settings back through the host.
void TEbookWindow::BuildTraining() {
  // The panel takes the place kept for it under the candidate list.
  fTrainingPanel = new TTrainingPanel(
      fTrainingControls->parentWidget(), *fController, fPrompts, *fDiagram, {fCandidates},
      {fComment, fRateBox, fBacksolvedRate, fAssessment}, fHost.TrainingSettings(),
      [this](const TTrainingSettings& s) { fHost.SaveTrainingSettings(s); });
  // replaceWidget returns the layout item that held the placeholder, and the caller must delete
  // it.
  delete fTrainingControls->parentWidget()->layout()->replaceWidget(fTrainingControls,
                                                                    fTrainingPanel);
  // The placeholder widget itself is deleted here. From now on fTrainingControls points at the
  // training panel.
  delete fTrainingControls;
  fTrainingControls = fTrainingPanel;
}

TEbookWindow::~TEbookWindow() {
  // The engine panel is told the window is closing here as well as in closeEvent. Then the busy
  // depth is unwound, so the application-wide override cursor is not left busy once the window is
  // gone.
  fEnginePanel->Controller().WindowClosing();
  while (fBusyDepth > 0) SetBusy(false);
}

// The caption is updated whether or not opening succeeded. The result is false when the controller
// has no open book afterwards.
bool TEbookWindow::OpenDatabase(const std::string& fileName, bool createNewBook) {
  fController->OpenDatabase(fileName, createNewBook);
  SetWindowCaption();
  if (!fController->BookIsOpen()) return false;
  // Nothing to wait for on opening: the grid and the opening show at once.
  fDelayedRefreshTimer.stop();
  // The refresh runs now instead of 400 ms later, and the timer is stopped first so it does not
  // run a second time.
  DelayedRefreshTimerFired();
  return true;
}

void TEbookWindow::ShowWindow() {
  // A minimized window is restored first, because raising and activating alone would leave it
  // minimized.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// Looks up a command made by AddCommand by its text with '&' removed. Shared host actions are not
// in fCommands, and nullptr comes back when nothing matches.
QAction* TEbookWindow::Command(const QString& text) const {
  for (QAction* a : fCommands)
    if (a->text().remove('&') == text) return a;
  return nullptr;
}

void TEbookWindow::CandidateClickTimerFired() {
  Run([this] { fController->HandleCandidateClicks(); });
}

void TEbookWindow::DelayedRefreshTimerFired() {
  Run([this] { fController->DelayedRefresh(); });
}

// At most one timer is served in each round, the click timer before the refresh timer. For
// example, with both pending, round 0 runs the click handler, round 1 the refresh and round 2
// returns. The limit of 100 rounds ends handlers that keep restarting each other.
void TEbookWindow::RunPendingTimers() {
  // A handler may start the other timer again; the rounds end when none runs.
  for (int round = 0; round < 100; ++round) {
    if (fCandidateClickTimer.isActive()) {
      fCandidateClickTimer.stop();
      CandidateClickTimerFired();
    } else if (fDelayedRefreshTimer.isActive()) {
      fDelayedRefreshTimer.stop();
      DelayedRefreshTimerFired();
    } else {
      return;
    }
  }
}

// Runs a user or timer action so that failures become prompts. An assertion is shown as an error.
// Any other std::exception is shown as a message unless sql::AlreadyShown reports it was shown
// already.
void TEbookWindow::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.Message());
  } catch (const std::exception& e) {
    if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
  }
  // Undo and Redo are refreshed after every action, failed or not, because it may have changed the
  // edit history.
  UpdateUndoCommands();
}

void TEbookWindow::UpdateUndoCommands() {
  // Run can be reached before BuildMenus has made the two actions, and then there is nothing to
  // update.
  if (!fUndo || !fRedo) return;
  const TEditHistory& history = fController->History();
  const bool training = fController->Training();
  // Both commands are off while training, whatever the history holds.
  fUndo->setEnabled(!training && history.CanUndo());
  fRedo->setEnabled(!training && history.CanRedo());
  const auto tip = [](const char* what, const std::string& label) {
    // An empty label gives just "Undo". A label such as "X" gives "Undo X".
    return label.empty() ? QString(what) : QString("%1 %2").arg(what, Q(label));
  };
  fUndo->setStatusTip(tip("Undo", history.UndoLabel()));
  fRedo->setStatusTip(tip("Redo", history.RedoLabel()));
}

void TEbookWindow::RunEbookCommand(const std::function<void()>& action) {
  // Deferred timer work is finished first, so a command on the whole ebook sees the current
  // position settled. The caption is redone afterwards because the command may rename, copy or
  // delete the file.
  RunPendingTimers();
  Run(action);
  SetWindowCaption();
}

bool TEbookWindow::ImportPGNGameFrom(const std::string& pgnFile) {
  bool imported = false;
  // The flag stays false when Run caught an exception.
  RunEbookCommand([&] { imported = fEbookCommands->ImportPGNGameFrom(pgnFile); });
  return imported;
}

std::optional<pgn::TPGNImportSummary> TEbookWindow::ImportPGNThreaded(
    const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) {
  std::optional<pgn::TPGNImportSummary> summary;
  // The summary stays nullopt when Run caught an exception.
  RunEbookCommand([&] { summary = fEbookCommands->ImportPGNThreaded(request, options); });
  return summary;
}

void TEbookWindow::ShowWindowInformation() {
  const char* states[] = {"wsNormal", "wsMinimized", "wsMaximized"};
  // The index picks from states: 2 when maximized, 1 when minimized, otherwise 0.
  const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
  const QRect g = geometry();
  fPrompts.Message(std::string("WindowState = ") + states[state] + "\rWidth = " +
                   std::to_string(g.width()) + "\rHeight = " + std::to_string(g.height()) +
                   "\rLeft = " + std::to_string(g.x()) + "\rTop = " + std::to_string(g.y()));
}

void TEbookWindow::TestDrawingSpeed() {
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 100; ++i) {
    // repaint() paints at once instead of queueing a paint, so the 100 rounds time both drawing
    // and painting. elapsed() is in milliseconds.
    fDiagram->Draw();
    fDiagram->repaint();
  }
  fPrompts.Message("For 100 drawings TickCount was " + std::to_string(clock.elapsed()));
}

// The caption is the ebook's file name without its folder or a ".4MD" extension in any case. For
// example, "Openings.4md" shows as "Openings". With no file name the caption falls back to "Ebook
// Window".
void TEbookWindow::SetWindowCaption() {
  std::filesystem::path path(GetFileName());
  QString name = Q(path.filename().string());
  if (name.endsWith(".4MD", Qt::CaseInsensitive)) name.chop(4);
  setWindowTitle(name.isEmpty() ? QString("Ebook Window") : name);
}

// ---- building ---------------------------------------------------------------------

void TEbookWindow::BuildContent() {
  // The main splitter holds the left splitter (board panel, then engine panel) and a right widget.
  // Inside the right widget a vertical splitter holds four panes in a fixed order: controls 0,
  // moves played 1, candidates 2 and comment 3. PanelSizes, ApplyPanelSizes and PlaceFirstTime
  // index those positions.
  fMainSplitter = new QSplitter(Qt::Horizontal, this);
  // Panes cannot be dragged down to nothing.
  fMainSplitter->setChildrenCollapsible(false);
  fMainSplitter->setHandleWidth(6);

  fLeftSplitter = new QSplitter(Qt::Vertical, fMainSplitter);
  fLeftSplitter->setChildrenCollapsible(false);
  fLeftSplitter->addWidget(BuildBoardPanel());
  // The engine panel: two halves whose sizes the ebook keeps.
  TEnginePanelClient& client = *this;
  // The engine panel runs its actions through this window's Run, so they get the same error
  // handling and Undo/Redo refresh.
  fEnginePanel = new TEnginePanel(
      fHost, client, fPrompts, *fClipboard, [this](const auto& action) { Run(action); },
      fLeftSplitter);
  fEnginePanel->SetSettings(fSettings.Engine, fSettings.Letters);
  // The engine panel's own splitter. The width of its second half is saved as panel size 4.
  fEngineSplitter = fEnginePanel->Splitter();
  fLeftSplitter->addWidget(fEnginePanel);
  // The least width is max(150, 200) = 200, so the row of board buttons always fits.
  fLeftSplitter->setMinimumWidth(std::max(150, kButtonRowWidth));

  auto* right = new QWidget(fMainSplitter);
  right->setMinimumWidth(150);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  fRightSplitter = new QSplitter(Qt::Vertical, right);
  fRightSplitter->setChildrenCollapsible(false);
  fRightSplitter->setHandleWidth(6);
  rightLayout->addWidget(fRightSplitter);
  fRightSplitter->addWidget(BuildControlsPanel());

  fPastMoves = new QTableWidget(fRightSplitter);
  fPastMoves->setColumnCount(2);
  fPastMoves->horizontalHeader()->hide();
  fPastMoves->verticalHeader()->hide();
  // The grid is read-only and selects single cells. It takes no keyboard focus.
  fPastMoves->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fPastMoves->setSelectionMode(QAbstractItemView::SingleSelection);
  fPastMoves->setSelectionBehavior(QAbstractItemView::SelectItems);
  fPastMoves->setShowGrid(false);
  fPastMoves->setFocusPolicy(Qt::NoFocus);
  fPastMoves->setAlternatingRowColors(true);
  connect(fPastMoves, &QTableWidget::cellClicked, this, [this](int row, int column) {
    // Capturing by reference is fine because Run calls the lambda before returning.
    Run([&] { fController->PastMovesCellClicked(row, column); });
  });
  fRightSplitter->addWidget(WithHeading("Moves played", fPastMoves, fRightSplitter));

  auto* candidatesPanel = new QWidget(fRightSplitter);
  auto* candidatesLayout = new QVBoxLayout(candidatesPanel);
  candidatesLayout->setContentsMargins(0, 0, 0, 0);
  candidatesLayout->setSpacing(0);
  candidatesLayout->addWidget(Heading("Candidate moves", candidatesPanel));
  fCandidates = new TCandidateListBox(candidatesPanel);
  candidatesLayout->addWidget(fCandidates, 1);
  // Training puts its controls here, in place of the candidate list.
  fTrainingControls = new QWidget(candidatesPanel);
  candidatesLayout->addWidget(fTrainingControls);
  fTrainingControls->hide();
  fRightSplitter->addWidget(candidatesPanel);
  // Row clicks and highlight moves go straight to the controller. Playing and going back go
  // through Run.
  connect(fCandidates, &TCandidateListBox::rowClicked, this,
          [this](int row) { fController->CandidateClicked(row); });
  connect(fCandidates, &TCandidateListBox::highlightMoved, this,
          [this](int row) { fController->SetHighlightedRow(row); });
  connect(fCandidates, &TCandidateListBox::playRequested, this,
          [this] { Run([this] { fController->HandleSelectedMove(); }); });
  connect(fCandidates, &TCandidateListBox::backRequested, this,
          [this] { Run([this] { fController->BackOnePly(); }); });
  connect(fCandidates, &TCandidateListBox::editButtonClicked, this, [this](int row, QPoint at) {
    // The row is highlighted before the popup opens, so popup actions that act on the highlighted
    // candidate act on this row.
    fController->SetHighlightedRow(row);
    fCandidatePopup->popup(at);
  });

  fComment = new QPlainTextEdit(fRightSplitter);
  fComment->setPlaceholderText("Comment on this position");
  fComment->setToolTip("Comment on this position; it is saved when you move on");
  connect(fComment, &QPlainTextEdit::textChanged, this, [this] {
    // While the controller reports that it is filling the comment from the database, the change is
    // not taken as the user's edit. This covers the text set by CommentsLoaded.
    if (fController->UpdatingCommentsFromDatabase()) return;
    fController->CommentEdited(fComment->toPlainText().toStdString());
  });
  fRightSplitter->addWidget(WithHeading("Comment", fComment, fRightSplitter));
  // Height the window gains or loses goes mostly to the candidate list;
  // the grid and the comment take their share.
  fRightSplitter->setStretchFactor(0, 0);
  fRightSplitter->setStretchFactor(1, 1);
  fRightSplitter->setStretchFactor(2, 3);
  fRightSplitter->setStretchFactor(3, 1);

  // The controls and the candidate rows are never squeezed below what they need.
  right->setMinimumWidth(std::max(
      {150, fControlsPanel->minimumSizeHint().width(), fCandidates->minimumSizeHint().width()}));
  fMainSplitter->addWidget(fLeftSplitter);
  fMainSplitter->addWidget(right);
  // Equal stretch: width gained or lost is split evenly between the board side and the right side.
  fMainSplitter->setStretchFactor(0, 1);
  fMainSplitter->setStretchFactor(1, 1);
  setCentralWidget(fMainSplitter);
}

QWidget* TEbookWindow::BuildBoardPanel() {
  fBoardPanel = new QWidget(fLeftSplitter);
  fBoardPanel->setMinimumSize(150, 150);
  // The window filters the panel's events, so a resize lays out the diagram and buttons again. The
  // panel has no layout of its own.
  fBoardPanel->installEventFilter(this);
  fDiagram = new TChessDiagram2D(&fLibrary, fBoardPanel);
  // Diagram warnings go to the log prompts, never to the user's message boxes.
  fDiagram->SetPrompts(fDiagramLog.get());
  connect(fDiagram, &TChessDiagram2D::moveEntered, this, [this] { BoardMoveEntered(); });
  // Each entry holds the icon, the tooltip and the controller member to call. The order sets
  // fBoardButtons' indexes, and BuildMenus disables indexes 3 (forward) and 4 (next branch) during
  // training.
  const struct {
    TButtonIcon icon;
    const char* tip;
    void (TEbookController::*action)();
  } buttons[] = {
      {TButtonIcon::kBackToStart, "Back to Start (F2)", &TEbookController::BackToStart},
      {TButtonIcon::kBackToLastBranch, "Back to Last Branch (F5)",
       &TEbookController::BackToLastBranch},
      {TButtonIcon::kBackOnePly, "Back One Ply (F8)", &TEbookController::BackOnePly},
      {TButtonIcon::kPlay, "Forward One Ply (F9)", &TEbookController::HandleSelectedMove},
      {TButtonIcon::kNextBranch, "Next Branch (F6)", &TEbookController::ForwardToNextBranch},
  };
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(fBoardPanel);
    b->setIcon(ButtonIcon(buttons[i].icon));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(buttons[i].tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->resize(kButtonWidth, kButtonHeight);
    const auto action = buttons[i].action;
    connect(b, &QToolButton::clicked, this,
            [this, action] { Run([&] { ((*fController).*action)(); }); });
    fBoardButtons[i] = b;
  }
  return fBoardPanel;
}

QWidget* TEbookWindow::BuildControlsPanel() {
  // Two rows in a grid. The first holds side to move, static rate, backsolved rate, assessment,
  // certainty and the transposition markers. The second holds the move box, the position name and
  // the opening.
  fControlsPanel = new QWidget(fRightSplitter);
  auto* grid = new QGridLayout(fControlsPanel);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);

  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  fSideToMove = new QLabel(fControlsPanel);
  fSideToMove->setAlignment(Qt::AlignCenter);
  fSideToMove->setFixedSize(30, 30);
  fSideToMove->setFrameShape(QFrame::StyledPanel);
  fSideToMove->setToolTip("Side to move");
  QFont bold = fSideToMove->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  fSideToMove->setFont(bold);
  first->addWidget(fSideToMove);

  // Item 0 means no rate, and items 1 to 9 stand for rate codes 0 to 8.
  fRateBox = new QComboBox(fControlsPanel);
  fRateBox->setIconSize(QSize(22, 22));
  fRateBox->setToolTip("Informant rate of this position");
  fRateBox->addItem("–");
  fRateBox->setItemData(0, "no rate", Qt::ToolTipRole);
  for (int code = 0; code <= 8; ++code) {
    fRateBox->addItem(InformantRateIcon(code, 22), "");
    fRateBox->setItemData(code + 1, Q(InformantRateMeaning(code)), Qt::ToolTipRole);
  }
  fRateBox->setMinimumWidth(56);
  // activated fires only when the user picks an item. Item 0 maps to kNoRate and item k to code k
  // - 1; for example, item 3 sets rate 2.
  connect(fRateBox, qOverload<int>(&QComboBox::activated), this, [this](int item) {
    Run([&] {
      fController->SetStaticInformantRate(item == 0 ? kNoRate : InformantRateType(item - 1));
    });
  });
  first->addWidget(fRateBox);

  fBacksolvedRate = new TRateGlyphLabel(fControlsPanel);
  first->addWidget(fBacksolvedRate);

  fAssessment = new QLabel(" ", fControlsPanel);
  fAssessment->setMinimumWidth(52);
  fAssessment->setFrameShape(QFrame::StyledPanel);
  fAssessment->setAlignment(Qt::AlignCenter);
  fAssessment->setToolTip("Numeric assessment (hundredths of a pawn, White's view)");
  first->addWidget(fAssessment);

  first->addSpacing(6);
  auto* certaintyLabel = new QLabel("Certainty", fControlsPanel);
  first->addWidget(certaintyLabel);
  fCertainty = new QSlider(Qt::Horizontal, fControlsPanel);
  // Four steps, 0 to 3, with one tick each.
  fCertainty->setRange(0, 3);
  fCertainty->setPageStep(1);
  fCertainty->setTickPosition(QSlider::TicksBelow);
  fCertainty->setTickInterval(1);
  fCertainty->setFixedWidth(56);
  fCertainty->setToolTip("Certainty of the assessment: from 0 (none) to 3 (sure)");
  certaintyLabel->setToolTip(fCertainty->toolTip());
  connect(fCertainty, &QSlider::valueChanged, this, [this](int value) {
    // valueChanged also fires on setValue. Changes while the controller refreshes its displays are
    // not sent back as edits.
    if (!fController->RefreshingDisplays()) fController->SetCertainty(value);
  });
  first->addWidget(fCertainty);
  first->addStretch();

  fTakeBack = new QLabel(" ", fControlsPanel);
  fTakeBack->setToolTip("This position is reached by more than one move");
  fTakeBack->setFont(bold);
  first->addWidget(fTakeBack);
  fTranspositions = new QToolButton(fControlsPanel);
  fTranspositions->setText("M");
  fTranspositions->setToolTip("Other open ebooks that hold this position");
  // Hidden until DisplaysChanged finds other open ebooks that hold the position.
  fTranspositions->hide();
  connect(fTranspositions, &QToolButton::clicked, this, [this] { ShowTranspositionMenu(); });
  first->addWidget(fTranspositions);
  grid->addLayout(first, 0, 0, 1, 2);

  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  second->addWidget(new QLabel("Move", fControlsPanel));
  fMoveBox = new QLineEdit(fControlsPanel);
  fMoveBox->setMaximumWidth(110);
  fMoveBox->setPlaceholderText("e4, Nf3!?, g1f3");
  fMoveBox->setToolTip("Type a move and press Enter to play it (and add it as a candidate)");
  connect(fMoveBox, &QLineEdit::returnPressed, this, [this] {
    // The text is copied before Run, and PlayEnteredMove gets that copy.
    const std::string text = fMoveBox->text().toStdString();
    Run([&] { fController->PlayEnteredMove(text); });
  });
  second->addWidget(fMoveBox);
  fBoardName = new TElidedLabel(fControlsPanel);
  fBoardName->setToolTip("Position name");
  fBoardName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont italic = fBoardName->font();
  italic.setItalic(true);
  fBoardName->setFont(italic);
  // An Ignored horizontal policy keeps a long name from widening the panel. The label elides
  // instead.
  fBoardName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  second->addWidget(fBoardName, 1);
  // Only one of the code box and the description is shown, chosen by UseKeylineDescriptions in
  // ApplyFonts.
  fOpeningCode = new QLineEdit(fControlsPanel);
  fOpeningCode->setMaximumWidth(80);
  fOpeningCode->setPlaceholderText("Opening Code");
  fOpeningCode->setToolTip("Opening Code");
  second->addWidget(fOpeningCode);
  fOpeningDescription = new TElidedLabel(fControlsPanel);
  fOpeningDescription->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fOpeningDescription->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  fOpeningDescription->setToolTip("Opening");
  second->addWidget(fOpeningDescription, 1);
  grid->addLayout(second, 1, 0, 1, 2);
  // A fixed height keeps the controls row out of the splitter's stretching.
  fControlsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return fControlsPanel;
}

// Every command made here runs through Run and is recorded in fCommands, so Command() can find it
// later. An empty shortcut is left unset.
QAction* TEbookWindow::AddCommand(QMenu* menu, const QString& text, std::function<void()> action,
                                  const QKeySequence& shortcut) {
  QAction* a = menu->addAction(text);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  connect(a, &QAction::triggered, this, [this, action] { Run(action); });
  fCommands.push_back(a);
  return a;
}

void TEbookWindow::AddSharedCommand(QMenu* menu, const QString& text) {
  // The host's own action is added as it is, so its handling is the host's. Nothing is added when
  // the host does not share that command.
  if (QAction* a = fHost.SharedCommand(text)) menu->addAction(a);
}

// Makes a local command with its own text and shortcut that triggers the host's action named
// mainText. The command is left out when the host has no such action.
void TEbookWindow::AddForwardedCommand(QMenu* menu, const QString& text, const QString& mainText,
                                       const QKeySequence& shortcut) {
  if (QAction* shared = fHost.SharedCommand(mainText))
    AddCommand(menu, text, [shared] { shared->trigger(); }, shortcut);
}

void TEbookWindow::BuildMenus() {
  // Ebook-level commands go through RunEbookCommand, which flushes timers and updates the caption.
  // Position-level commands go through Run only, by way of AddCommand.
  TEbookController& c = *fController;
  TEbookCommands& e = *fEbookCommands;
  QMenu* file = menuBar()->addMenu("&File");
  AddSharedCommand(file, "New Ebook...");
  AddSharedCommand(file, "Open Ebook...");
  file->addSeparator();
  AddCommand(file, "About This Ebook...",
             [this, &e] { RunEbookCommand([&] { e.ShowAboutEbookWindow(); }); });
  AddCommand(file, "Rename Ebook...",
             [this, &e] { RunEbookCommand([&] { e.AskToRenameEbook(); }); });
  AddCommand(file, "Copy Ebook...", [this, &e] { RunEbookCommand([&] { e.AskToCopyEbook(); }); });
  AddCommand(file, "Delete Ebook...", [this, &e] {
    bool deleted = false;
    RunEbookCommand([&] { deleted = e.AskToDeleteEbook(); });
    // The window closes only when the ebook was really deleted. A refusal or an exception leaves
    // deleted false.
    if (deleted) close();
  });
  file->addSeparator();
  AddCommand(
      file, "Close Ebook", [this] { close(); }, QKeySequence::Close);
  file->addSeparator();
  AddForwardedCommand(file, "ICC Wizard...", "ICC setup...");
  AddSharedCommand(file, "Lichess setup...");
  // Offered only when the host shares a "Dropbox..." command, but the window's own action calls
  // the host with this ebook's file name.
  if (fHost.SharedCommand("Dropbox..."))
    AddCommand(file, "Dropbox...", [this] { fHost.ShowCloudStorage(GetFileName()); });
  file->addSeparator();
  AddSharedCommand(file, "Exit");

  QMenu* edit = menuBar()->addMenu("&Edit");
  fUndo = AddCommand(
      edit, "Undo", [&c] { c.Undo(); }, QKeySequence(Qt::CTRL | Qt::Key_Z));
  fRedo = AddCommand(
      edit, "Redo", [&c] { c.Redo(); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  // Undo state and the read-only check are both refreshed each time the Edit menu opens.
  connect(edit, &QMenu::aboutToShow, this, [this] { UpdateUndoCommands(); });
  fReadOnly = AddCommand(edit, "Read Only", [this, &e] {
    RunEbookCommand([&] { e.ToggleReadOnly(); });
  });
  fReadOnly->setCheckable(true);
  connect(edit, &QMenu::aboutToShow, this,
          [this] { fReadOnly->setChecked(fController->BookIsOpen() && BookOpenedReadOnly()); });
  AddCommand(edit, "Reset to Default Settings...",
             [this, &e] { RunEbookCommand([&] { e.AskToResetEbookToDefaultSettings(); }); });
  AddCommand(edit, "Paste PGN From Clipboard...",
             [this, &e] { RunEbookCommand([&] { e.ImportPGNFromClipboard(); }); });
  edit->addSeparator();
  AddCommand(edit, "Position Name...", [&c] { c.AskToEditPositionName(); });
  AddCommand(edit, "Numeric Assessment...", [&c] { c.AskToEditAssessment(); });
  AddCommand(edit, "Delete Numeric Assessment...", [&c] { c.AskToDeleteAssessment(); });
  edit->addSeparator();
  AddCommand(edit, "Copy FEN To Clipboard", [&c] { c.CopyFENToClipboard(); });
  AddCommand(edit, "Paste FEN From Clipboard", [&c] { c.ImportFENFromClipboard(); });
  edit->addSeparator();
  TEnginePanelController& engine = fEnginePanel->Controller();
  AddCommand(edit, "Copy Engine Analysis", [&engine] { engine.CopyEngineAnalysis(); });
  AddCommand(
      edit, "Paste Engine Analysis", [&engine] { engine.GrabEngineAnalysis(); },
      QKeySequence(Qt::CTRL | Qt::Key_G));

  QMenu* go = menuBar()->addMenu("&Go");
  AddCommand(
      go, "Jump to Starting Position", [&c] { c.JumpToStartingPosition(); },
      QKeySequence(Qt::ALT | Qt::Key_F2));
  AddCommand(
      go, "Back to Start", [&c] { c.BackToStart(); }, QKeySequence(Qt::Key_F2));
  AddCommand(
      go, "Back to Last Branch", [&c] { c.BackToLastBranch(); }, QKeySequence(Qt::Key_F5));
  AddCommand(
      go, "Back One Ply", [&c] { c.BackOnePly(); }, QKeySequence(Qt::Key_F8));
  AddCommand(
      go, "Forward One Ply", [&c] { c.HandleSelectedMove(); }, QKeySequence(Qt::Key_F9));
  AddCommand(
      go, "Next Branch", [&c] { c.ForwardToNextBranch(); }, QKeySequence(Qt::Key_F6));
  go->addSeparator();
  AddCommand(
      go, "Jump to Board Name...", [&c] { c.AskToJumpToPosition(); },
      QKeySequence(Qt::ALT | Qt::Key_F3));
  AddCommand(
      go, "Jump to Next Name", [&c] { c.JumpToNextBoardName(); }, QKeySequence(Qt::Key_F3));
  AddCommand(
      go, "Jump to Previous Name", [&c] { c.JumpToPreviousBoardName(); },
      QKeySequence(Qt::SHIFT | Qt::Key_F3));

  QMenu* candidate = menuBar()->addMenu("&Candidate");
  const char* symbols[] = {"(None)", "!", "!?", "!!", "?", "?!", "??"};
  // Item i maps to DiacriticType(i + 1) with shortcut Alt+i. For example, "!?" is i = 2, which
  // gives DiacriticType 3 on Alt+2, and "(None)" is code 1 on Alt+0.
  for (int i = 0; i < 7; ++i) {
    const DiacriticType code = DiacriticType(i + 1);
    AddCommand(
        candidate, symbols[i], [&c, code] { c.ChangeDiacriticTo(code); },
        QKeySequence(Qt::ALT | (Qt::Key_0 + i)));
  }
  candidate->addSeparator();
  AddCommand(candidate, "Mark Red", [&c] { c.MarkSelectedCandidate(kMarkRed); });
  AddCommand(candidate, "Mark Yellow", [&c] { c.MarkSelectedCandidate(kMarkYellow); });
  AddCommand(candidate, "Mark Green", [&c] { c.MarkSelectedCandidate(kMarkGreen); });
  candidate->addSeparator();
  AddCommand(
      candidate, "Move Up", [&c] { c.MoveCandidateUp(); }, QKeySequence(Qt::ALT | Qt::Key_U));
  AddCommand(
      candidate, "Move Down", [&c] { c.MoveCandidateDown(); }, QKeySequence(Qt::ALT | Qt::Key_V));
  AddCommand(
      candidate, "Delete", [&c] { c.DeleteHighlightedCandidate(); },
      QKeySequence(Qt::ALT | Qt::Key_D));

  QMenu* commands = menuBar()->addMenu("C&ommands");
  AddCommand(
      commands, "Add Moves That Transpose", [&c] { c.AddMovesThatTranspose(); },
      QKeySequence(Qt::CTRL | Qt::Key_T));
  AddCommand(commands, "Set Up Position...", [&c] { c.AskToSetupPosition(); });
  AddCommand(commands, "Backsolve Now...", [&c] { c.BacksolveNow(); });
  AddSharedCommand(commands, "Find Move Orders...");
  AddSharedCommand(commands, "Find Gaps...");
  commands->addSeparator();
  // The training commands reach the training panel's controller through the panel pointer.
  TTrainingPanel* t = fTrainingPanel;
  AddCommand(commands, "Training...", [t] { t->Controller().AskToTrain(); });
  AddCommand(
      commands, "Train Now", [t] { t->Controller().TrainNow(); },
      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
  QAction* stop = AddCommand(commands, "Stop Training", [t] { t->Controller().StopTraining(); });
  QAction* complete =
      AddCommand(commands, "Complete Training", [t] { t->Controller().CompleteTraining(); });
  AddCommand(commands, "Reset Training...", [t] { t->Controller().AskToResetTraining(); });
  // Stop and Complete are off until the panel reports that training has started.
  stop->setEnabled(false);
  complete->setEnabled(false);
  // While training, the forward commands would play the hidden top
  // candidate: the user answers on the board. Undo and Redo are off too.
  const std::array<QObject*, 4> forward = {Command("Forward One Ply"), Command("Next Branch"),
                                           fBoardButtons[3], fBoardButtons[4]};
  connect(fTrainingPanel, &TTrainingPanel::trainingChanged, this,
          [this, stop, complete, forward](bool on) {
            stop->setEnabled(on);
            complete->setEnabled(on);
            // The "enabled" property works the same on the QActions and the QToolButtons.
            for (QObject* o : forward) o->setProperty("enabled", !on);
            UpdateUndoCommands();
          });
  commands->addSeparator();
  // Checked at first. EbookPreferencesChanged and ToggleWhiteBlackAtBottom keep the check in step
  // with the board.
  fWhiteAtBottom = AddCommand(commands, "White At Bottom", [this] { ToggleWhiteBlackAtBottom(); });
  fWhiteAtBottom->setCheckable(true);
  fWhiteAtBottom->setChecked(true);

  QMenu* pgn = menuBar()->addMenu("&PGN");
  AddCommand(pgn, "Import Games...", [this, &e] { RunEbookCommand([&] { e.AskToImportPGN(); }); });
  AddCommand(pgn, "Export Line as a Game...",
             [this, &e] { RunEbookCommand([&] { e.ExportLineAsPGN(); }); });
  AddCommand(pgn, "Export Tree as PGN...",
             [this, &e] { RunEbookCommand([&] { e.ExportTreeAsPGN(); }); });
  AddForwardedCommand(pgn, "Load Last Lichess Game", "Load last lichess game...",
                      QKeySequence("Ctrl+Shift+L"));

  QMenu* games = menuBar()->addMenu("&Games");
  AddSharedCommand(games, "Find Games with this Move Order...");
  for (const char* command :
       {"Show Game Window", "Select Game...", "Search for Games...", "Select Game Files...",
        "Set Watched Game Files...", "Check Watched Game Files"})
    AddSharedCommand(games, command);
  // The Games menu is dropped when the host shares none of its commands. The Window menu below
  // follows the same rule.
  if (games->isEmpty()) menuBar()->removeAction(games->menuAction());

  // The Debug menu exists only when the host reports debugging.
  if (fHost.Debugging()) {
    QMenu* debug = menuBar()->addMenu("&Debug");
    AddCommand(debug, "Get SQLite Pragmas...",
               [this, &e] { RunEbookCommand([&] { e.ShowPragmas(); }); });
    AddCommand(debug, "Ebook Window Information...", [this] { ShowWindowInformation(); });
    AddCommand(debug, "Test Drawing Speed", [this] { TestDrawingSpeed(); });
  }

  QMenu* window = menuBar()->addMenu("&Window");
  AddSharedCommand(window, "Main Window");
  AddSharedCommand(window, "Program Preferences...");
  if (window->isEmpty()) menuBar()->removeAction(window->menuAction());
}

// The pop-up opened from a candidate row's edit button. It uses the same diacritic codes as the
// Candidate menu, and its actions run through Run. These actions are not in fCommands, so
// Command() does not find them.
void TEbookWindow::BuildCandidatePopup() {
  TEbookController& c = *fController;
  fCandidatePopup = new QMenu(this);
  const char* symbols[] = {"(none)", "!", "!?", "!!", "?", "?!", "??"};
  for (int i = 0; i < 7; ++i) {
    const DiacriticType code = DiacriticType(i + 1);
    fCandidatePopup->addAction(symbols[i], this,
                               [this, &c, code] { Run([&] { c.ChangeDiacriticTo(code); }); });
  }
  fCandidatePopup->addSeparator();
  fCandidatePopup->addAction("Move Down", this,
                             [this, &c] { Run([&] { c.MoveCandidateDown(); }); });
  fCandidatePopup->addAction("Move Up", this, [this, &c] { Run([&] { c.MoveCandidateUp(); }); });
  fCandidatePopup->addAction("Delete Candidate", this,
                             [this, &c] { Run([&] { c.DeleteHighlightedCandidate(); }); });
  fCandidatePopup->addSeparator();
  fCandidatePopup->addAction("Color Code Red", this,
                             [this, &c] { Run([&] { c.MarkSelectedCandidate(kMarkRed); }); });
  fCandidatePopup->addAction("Color Code Yellow", this,
                             [this, &c] { Run([&] { c.MarkSelectedCandidate(kMarkYellow); }); });
  fCandidatePopup->addAction("Color Code Green", this,
                             [this, &c] { Run([&] { c.MarkSelectedCandidate(kMarkGreen); }); });
}

void TEbookWindow::ApplyFonts() {
  // One family across the window: the comment keeps the size and style
  // from the preferences, as the candidate rows keep their size.
  QFont comment = FontFrom(fSettings.CommentFont);
  comment.setFamily(font().family());
  fComment->setFont(comment);
  // The least height is three lines plus both frames plus 8. For example, a line spacing of 16 and
  // a frame of 1 give 48 + 2 + 8 = 58 pixels.
  fComment->setMinimumHeight(kLeastCommentLines * QFontMetrics(comment).lineSpacing() +
                             2 * fComment->frameWidth() + 8);
  // Rows are 10/8 of the candidate font's size; for example, size 16 gives 20-pixel rows.
  fCandidates->SetRowHeight(std::abs(fSettings.CandidateFont.Size) * 10 / 8);
  const int size = std::max(1, fSettings.PastMovesFontSize);
  QFont grid(kFigurineFamily);
  grid.setPixelSize(size);
  fPastMoves->setFont(grid);
  // Both columns are five times the font size. For example, size 12 gives 60-pixel columns and
  // rows of lround(15) = 15, so the grid is at least 30 pixels plus its frames.
  fPastMoves->setColumnWidth(0, 5 * size);
  fPastMoves->setColumnWidth(1, 5 * size);
  // A least section size of 1 keeps the header from raising small row heights to its own default
  // minimum.
  fPastMoves->verticalHeader()->setMinimumSectionSize(1);
  const int gridRow = int(std::lround(1.25 * size));
  fPastMoves->verticalHeader()->setDefaultSectionSize(gridRow);
  fPastMoves->setMinimumHeight(kLeastPastMoveRows * gridRow + 2 * fPastMoves->frameWidth());
  fOpeningCode->setVisible(!fSettings.UseKeylineDescriptions);
  // The description shows only when keyline descriptions are in use and there is text to show.
  fOpeningDescription->setVisible(fSettings.UseKeylineDescriptions &&
                                  !fOpeningDescription->text().isEmpty());
  fDiagram->SetAskForPromotionPiece(fSettings.AskForPromotionPiece);
  fDiagram->SetPromotionPiece(fSettings.PromotionPiece);
}

void TEbookWindow::ProgramPreferencesChanged(const TEbookWindowSettings& settings) {
  // The new settings are stored first, because the engine panel, ApplyFonts and board layout all
  // read fSettings. LayoutBoardPanel comes last and redraws the board at its current size.
  fSettings = settings;
  fEnginePanel->SetSettings(fSettings.Engine, fSettings.Letters);
  ApplyFonts();
  fController->ProgramPreferencesChanged(settings);
  LayoutBoardPanel();
}

// ---- placement --------------------------------------------------------------------------

std::array<float, 6> TEbookWindow::PanelSizes() const {
  // Starts from the stored sizes for the window's present state (maximized or normal), then takes
  // the live splitter sizes over them.
  const TEbookPreferencesRecord stored = fController->Store().EbookPreferences();
  const bool maximized = isMaximized();
  std::array<float, 6> s = {
      maximized ? stored.FullScreenLeftPanelWidth : stored.NormalLeftPanelWidth,
      maximized ? stored.FullScreenBottomPanelHeight : stored.NormalBottomPanelHeight,
      maximized ? stored.FullScreenPastMovesPanelHeight : stored.NormalPastMovesPanelHeight,
      maximized ? stored.FullScreenCommentPanelHeight : stored.NormalCommentPanelHeight,
      maximized ? stored.FullScreenEngineRightPanelWidth : stored.NormalEngineRightPanelWidth,
      maximized ? stored.FullScreenEnginePanelHeight : stored.NormalEnginePanelHeight};
  const QList<int> main = fMainSplitter->sizes();
  const QList<int> right = fRightSplitter->sizes();
  s[0] = float(main[0]);
  // Index 1 is candidates plus comment, and indexes 2 and 3 are the grid and the comment. For
  // example, right sizes {60, 100, 300, 120} give 420, 100 and 120.
  s[1] = float(right[2] + right[3]);
  s[2] = float(right[1]);
  s[3] = float(right[3]);
  // A hidden engine panel keeps the sizes the ebook had.
  if (fEnginePanel->isVisible()) {
    s[4] = float(fEngineSplitter->sizes()[1]);
    s[5] = float(fLeftSplitter->sizes()[1]);
  }
  return s;
}

void TEbookWindow::SetPanelSizes(const std::array<float, 6>& sizes) {
  // Sizes wait as pending values because the splitters have no real room until the window is
  // shown. A later call replaces earlier pending sizes.
  fPendingPanelSizes = sizes;
  if (isVisible()) ApplyPanelSizes();
}

void TEbookWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Pending sizes are applied once the base class has shown the window.
  if (fPendingPanelSizes) ApplyPanelSizes();
}

void TEbookWindow::ApplyPanelSizes() {
  // The pending sizes are cleared before use, so each set is applied once.
  const std::array<float, 6> s = *fPendingPanelSizes;
  fPendingPanelSizes.reset();
  // Activating the layout first makes the splitters' widths and heights current before the room is
  // measured.
  if (layout()) layout()->activate();
  // Stored sizes are floats. They are truncated to whole pixels, never below 1.
  const auto px = [](float v) { return std::max(1, int(v)); };
  // Each splitter gets sizes that add up to the room it has, so that it
  // keeps them as given.
  const auto room = [](const QSplitter* splitter, int count) {
    const int length =
        splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    return length - (count - 1) * splitter->handleWidth();
  };
  // The right side keeps at least 150 pixels. For example, room 994 with a left width of 400 gives
  // {400, 594}, and a left width of 900 gives {900, 150}.
  const int width = std::max(room(fMainSplitter, 2), px(s[0]) + 150);
  fMainSplitter->setSizes({px(s[0]), width - px(s[0])});
  // The controls keep their height; the candidate list takes what the
  // grid and the comment leave (at the size the ebook kept, what it had).
  const int past = px(s[2]), comment = px(s[3]);
  const int controls = fControlsPanel->sizeHint().height();
  // The candidates take what is left, but never less than their least height. For example, room
  // 600 with controls 60, grid 100 and comment 120 gives 320.
  const int candidates = std::max(fRightSplitter->widget(2)->minimumSizeHint().height(),
                                  room(fRightSplitter, 4) - controls - past - comment);
  fRightSplitter->setSizes({controls, past, candidates, comment});
  const int engineHeight = px(s[5]);
  // The board area keeps at least 150 pixels, and the engine panel's left half keeps at least 50.
  fLeftSplitter->setSizes({std::max(150, room(fLeftSplitter, 2) - engineHeight), engineHeight});
  const int engineRight = px(s[4]);
  fEngineSplitter->setSizes({std::max(50, room(fEngineSplitter, 2) - engineRight), engineRight});
}

void TEbookWindow::EbookPreferencesChanged() {
  // There are three cases. A maximized ebook uses its full-screen sizes. An ebook whose normal
  // geometry and panel sizes all still equal a default-built record is placed from scratch. Any
  // other ebook gets its stored normal geometry back.
  const TEbookPreferencesRecord p = fController->Store().GetEbookPreferences();
  const TEbookPreferencesRecord factory;
  if (p.WindowState == kWindowStateMaximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    SetPanelSizes({p.FullScreenLeftPanelWidth, p.FullScreenBottomPanelHeight,
                   p.FullScreenPastMovesPanelHeight, p.FullScreenCommentPanelHeight,
                   p.FullScreenEngineRightPanelWidth, p.FullScreenEnginePanelHeight});
  } else if (p.NormalWindowLeft == factory.NormalWindowLeft &&
             p.NormalWindowTop == factory.NormalWindowTop &&
             p.NormalWindowWidth == factory.NormalWindowWidth &&
             p.NormalWindowHeight == factory.NormalWindowHeight &&
             p.NormalLeftPanelWidth == factory.NormalLeftPanelWidth &&
             p.NormalPastMovesPanelHeight == factory.NormalPastMovesPanelHeight &&
             p.NormalCommentPanelHeight == factory.NormalCommentPanelHeight) {
    setWindowState(windowState() & ~Qt::WindowMaximized);
    PlaceFirstTime();
  } else {
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // The stored size is raised to at least 400 by 300.
    const QSize stored(std::max(400, p.NormalWindowWidth), std::max(300, p.NormalWindowHeight));
    QPoint at(p.NormalWindowLeft, p.NormalWindowTop);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->availableVirtualGeometry();
      // The position is checked against the whole desktop: more than 10 pixels left of it, beyond
      // its width, above it or below its height. If the user agrees, the window moves to (5, 5).
      const int left = at.x() - desktop.left(), top = at.y() - desktop.top();
      if ((left < -10 || left > desktop.width() || top < 0 || top > desktop.height()) &&
          fPrompts.Question("The ebook window appears to be positioned off the screen.\rDo you "
                            "want to move it to the main screen?") == Answer::kYes)
        at = QPoint(5, 5);
    }
    // Restoring fits the window onto a screen whatever the answer.
    fPlacement->Restore(QRect(at, stored));
    // A window made smaller to fit this screen keeps the proportions of its panels.
    const float x = float(width()) / float(stored.width());
    // For example, a stored width of 1200 restored at 1000 gives x = 0.83, so a stored left panel
    // of 480 becomes 400.
    const float y = float(height()) / float(stored.height());
    SetPanelSizes({p.NormalLeftPanelWidth * x, p.NormalBottomPanelHeight * y,
                   p.NormalPastMovesPanelHeight * y, p.NormalCommentPanelHeight * y,
                   p.NormalEngineRightPanelWidth * x, p.NormalEnginePanelHeight * y});
  }
  // The board's orientation and the menu check are set in all three cases.
  fDiagram->SetWhiteIsAtBottom(p.WhiteAtBottom);
  fWhiteAtBottom->setChecked(p.WhiteAtBottom);
  fDiagram->Draw();
}

void TEbookWindow::PlaceFirstTime() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1280 by 800 area is assumed.
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QMargins frame = fPlacement->Frame();
  // The window fills the available area, less its frame.
  fPlacement->Restore(QRect(available.topLeft(), available.size().shrunkBy(frame)));
  const int w = width(), h = height();
  // The board as large as the height allows, beside a right panel of at
  // least two fifths of the width.
  const int rightLeast = std::max(fMainSplitter->widget(1)->minimumWidth(), w * 2 / 5);
  const TEbookPreferencesRecord factory;
  const int engine = int(factory.NormalEnginePanelHeight) + fLeftSplitter->handleWidth();
  // The board side is the height left after the menu bar, the engine panel with its handle, the
  // buttons and 15 pixels.
  const int boardSide = h - menuBar()->sizeHint().height() - engine - kButtonHeight - 15;
  // The left width is the board side, kept between the button row's 200 pixels and what leaves the
  // right side its share. For example, a side of 500, a width of 1200, a handle of 6 and a right
  // share of 480 give clamp(500, 200, 714) = 500.
  const int left =
      std::clamp(boardSide, kButtonRowWidth,
                 std::max(kButtonRowWidth, w - fMainSplitter->handleWidth() - rightLeast));
  // The grid and the comment each take 11% of the height but no less than their least heights; for
  // example, a height of 800 gives 88.
  const int past = std::max(fRightSplitter->widget(1)->minimumSizeHint().height(), int(0.11 * h));
  const int comment =
      std::max(fRightSplitter->widget(3)->minimumSizeHint().height(), int(0.11 * h));
  SetPanelSizes({float(left), float(h), float(past), float(comment),
                 factory.NormalEngineRightPanelWidth, factory.NormalEnginePanelHeight});
}

void TEbookWindow::ToggleWhiteBlackAtBottom() {
  const bool whiteAtBottom = !fDiagram->GetWhiteIsAtBottom();
  fDiagram->SetWhiteIsAtBottom(whiteAtBottom);
  fDiagram->Draw();
  fWhiteAtBottom->setChecked(whiteAtBottom);
  // The orientation is stored with the ebook, so it returns when the ebook opens again.
  fController->Store().SetWhiteAtBottom(whiteAtBottom);
}

// ---- the board ------------------------------------------------------------------------------

bool TEbookWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only resizes of the board panel matter here. Every event is still passed on.
  if (watched == fBoardPanel && event->type() == QEvent::Resize) LayoutBoardPanel();
  return QMainWindow::eventFilter(watched, event);
}

void TEbookWindow::LayoutBoardPanel() {
  const int width = fBoardPanel->width(), height = fBoardPanel->height();
  // The board is square: the panel's width, or its height less 10 and a button row, whichever is
  // smaller, and at least 16. For example, a 500 by 600 panel gives min(500, 560) = 500.
  const int side = std::max(16, std::min(width, height - 10 - kButtonHeight));
  // A piece still sliding was aimed at the old squares.
  fDiagram->FinishAnimation();
  // The last argument is half the spare width.
  fDiagram->SetSize(side, side, 0, (width - side) / 2);
  fDiagram->Draw();
  const int row = 5 * kButtonWidth + 4 * kButtonSpacing;
  // The button row is centred under the board, 5 pixels below it, with each button 42 pixels right
  // of the one before.
  int x = (width - row) / 2;
  const int y = fDiagram->geometry().bottom() + 1 + 5;
  for (QToolButton* b : fBoardButtons) {
    b->setGeometry(x, y, kButtonWidth, kButtonHeight);
    x += kButtonWidth + kButtonSpacing;
  }
}

void TEbookWindow::BoardMoveEntered() {
  const std::optional<ChessMoveType> move =
      EnteredMove(*fDiagram, fController->CurrentBoard(), fLibrary, fSettings, this);
  // With no move from EnteredMove, nothing is played.
  if (move) Run([&] { fController->HandleDraggedMove(*move); });
}

// ---- TEbookView ---------------------------------------------------------------------------------

void TEbookWindow::SetBusy(bool busy) {
  // The busy state nests. Only the first true sets the busy cursor and only the matching last
  // false restores it; a false at depth 0 is ignored. For example, true, true, false leaves the
  // cursor busy, and a second false restores it.
  if (busy) {
    if (fBusyDepth++ == 0) QApplication::setOverrideCursor(Qt::BusyCursor);
  } else if (fBusyDepth > 0 && --fBusyDepth == 0) {
    QApplication::restoreOverrideCursor();
  }
}

void TEbookWindow::Log(const std::string& text) {
  qWarning("%s: %s", "EbookForm", text.c_str());
}

void TEbookWindow::ShowBoard(const ChessBoardType& board,
                             const std::vector<std::string>& commands) {
  // Drawing errors are logged, never prompted, because the controller calls these while it updates
  // the view.
  try {
    ShowBoardOn(*fDiagram, board, commands);
  } catch (const std::exception& e) {
    Log(std::string("Drawing the board: ") + e.what());
  }
}

void TEbookWindow::ShowMove(const ChessBoardType& before, const ChessMoveType& move,
                            const ChessBoardType& after, SquareType r1, SquareType r2,
                            bool animate) {
  try {
    ShowMoveOn(*fDiagram, before, move, after, r1, r2, animate);
  } catch (const std::exception& e) {
    Log(std::string("Showing a move: ") + e.what());
  }
}

void TEbookWindow::ShowScriptCommands(const std::vector<std::string>& commands) {
  try {
    // The list is checked before "CC" is added. Drawing is skipped only when the diagram had no
    // commands and none are given.
    const bool had = !fDiagram->Commands().List().empty();
    fDiagram->AddCommand("CC");
    for (const std::string& command : commands) fDiagram->AddCommand(command);
    if (had || !commands.empty()) fDiagram->Draw();
  } catch (const std::exception& e) {
    Log(std::string("Drawing the script commands: ") + e.what());
  }
}

void TEbookWindow::CandidatesChanged() {
  // Rows come first, then the highlight, so the highlight indexes the new rows.
  fCandidates->SetRows(fController->Rows(), fSettings.Letters);
  fCandidates->SetHighlightedRow(fController->HighlightedRow());
}

void TEbookWindow::HighlightChanged() {
  fCandidates->SetHighlightedRow(fController->HighlightedRow());
}

void TEbookWindow::DisplaysChanged() {
  const TEbookController& c = *fController;
  fSideToMove->setText(Q(c.SideToMoveText()));
  const int rate = c.StaticRate();
  TAV_ASSERT(rate <= 10, "ShowStaticRate() has a bad rate.", "EbookForm");
  {
    const QSignalBlocker block(fRateBox);
    // Rates 0 to 8 select items 1 to 9. A rate above 8, up to the asserted 10, selects item 0. The
    // blocker keeps signals from this change from reaching handlers.
    fRateBox->setCurrentIndex(rate <= 8 ? rate + 1 : 0);
  }
  fBacksolvedRate->SetRate(c.BacksolvedRate());
  const std::string assessment = c.AssessmentText();
  // An empty assessment is shown as a single space.
  fAssessment->setText(assessment.empty() ? QString(" ") : Q(assessment));
  {
    const QSignalBlocker block(fCertainty);
    // Blocked so the change does not reach the valueChanged handler and SetCertainty.
    fCertainty->setValue(c.Certainty());
  }
  fBoardName->setText(Q(c.BoardName()));
  fBoardName->setToolTip(fBoardName->text().isEmpty() ? QString("Position name")
                                                      : "Position name: " + fBoardName->text());
  fTakeBack->setText(Q(c.MultipleTakeBackText()));
  // The "M" button shows only when other open ebooks hold this position.
  fTranspositions->setVisible(!c.OtherEbooksWithCurrentPosition().empty());
}

void TEbookWindow::CommentsLoaded() {
  fComment->setPlainText(Q(fController->CommentText()));
}

void TEbookWindow::PastMovesChanged() {
  FillPastMovesGrid(*fPastMoves,
                    TPastMovesGrid{fController->PastMovesGrid(), fController->LastPlyCell()},
                    fSettings.Letters);
}

void TEbookWindow::OpeningChanged() {
  fOpeningCode->setText(Q(fController->OpeningCodeShown()));
  fOpeningDescription->setText(Q(fController->KeylineDescriptionText()));
  fOpeningDescription->setToolTip(fOpeningDescription->text());
  // The visibility follows the same rule as in ApplyFonts.
  fOpeningDescription->setVisible(fSettings.UseKeylineDescriptions &&
                                  !fOpeningDescription->text().isEmpty());
}

std::string TEbookWindow::OpeningCodeBoxText() const {
  return fOpeningCode->text().toStdString();
}

void TEbookWindow::MoveBoxCleared() {
  fMoveBox->clear();
}

void TEbookWindow::StartDelayedRefreshTimer() {
  // Starting it again restarts the 400 ms wait.
  fDelayedRefreshTimer.start();
}

void TEbookWindow::StartCandidateClickTimer() {
  fCandidateClickTimer.start();
}

void TEbookWindow::PositionSettled() {
  // The engine gets the position before the signal goes out.
  fEnginePanel->Controller().SendPositionToEngine();
  emit positionSettled();
}

void TEbookWindow::ApplyEbookPreferences() {
  EbookPreferencesChanged();
}

void TEbookWindow::SaveWindowSizes() {
  // A maximized window saves its state and its full-screen panel sizes. A normal one also saves
  // the placement helper's normal rectangle. Both are then written out by SaveEbookPreferences.
  TBook45& book = fController->Store();
  const std::array<float, 6> s = PanelSizes();
  if (isMaximized()) {
    book.SetWindowState(kWindowStateMaximized);
    book.SetMaximizedWindowSizePreferences(s[0], s[1], s[2], s[3], s[4], s[5]);
  } else {
    book.SetWindowState(kWindowStateNormal);
    const QRect g = fPlacement->Normal();
    book.SetNormalWindowSizePreferences(g.x(), g.y(), g.width(), g.height(), s[0], s[1], s[2], s[3],
                                        s[4], s[5]);
  }
  book.SaveEbookPreferences();
}

void TEbookWindow::LeaveHost() {
  // fLeftHost makes this run once, whether reached from closeEvent or otherwise.
  if (fLeftHost) return;
  fLeftHost = true;
  fHost.DropMeAsTheFocusedEbookWindow(this);
  fHost.RemoveEbookWindowFromListByWindow(this);
}

void TEbookWindow::ShowTranspositionMenu() {
  QMenu menu(this);
  for (const std::string& file : fController->OtherEbooksWithCurrentPosition()) {
    // Each entry is the file name without its folder or ".4MD". exec blocks until the menu closes,
    // and the menu opens just below the button.
    QString name = Q(std::filesystem::path(file).filename().string());
    if (name.endsWith(".4MD", Qt::CaseInsensitive)) name.chop(4);
    menu.addAction(name);
  }
  menu.exec(fTranspositions->mapToGlobal(QPoint(0, fTranspositions->height())));
}

// ---- TEnginePanelClient -------------------------------------------------------------------

ChessBoardType TEbookWindow::CurrentBoard() const {
  return fController->CurrentBoard();
}

int TEbookWindow::NumberOfPliesPlayed() const {
  return fController->NumberOfPliesPlayed();
}

// Not wrapped in Run here, so exceptions from the controller reach the caller.
bool TEbookWindow::PlayEngineMove(const std::string& notation) {
  // The move goes through the "Move" box, as if typed there.
  const int before = fController->NumberOfPliesPlayed();
  fMoveBox->setText(Q(notation));
  fController->PlayEnteredMove(notation);
  // A move counts as played only if the number of plies changed.
  return fController->NumberOfPliesPlayed() != before;
}

bool TEbookWindow::CanPasteEngineAnalysis() {
  return fController->CanPasteEngineAnalysis();
}

void TEbookWindow::PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) {
  fController->PasteEngineAnalysis(line, assessment);
}

// ---- window events ----------------------------------------------------------------------------

void TEbookWindow::closeEvent(QCloseEvent* event) {
  // fClosed makes the shutdown steps run once. The timers are stopped so no deferred handler runs
  // on a closing window.
  if (!fClosed) {
    fClosed = true;
    fCandidateClickTimer.stop();
    fDelayedRefreshTimer.stop();
    Run([this] { fEnginePanel->Controller().WindowClosing(); });
    // An open book is closed by the controller, and a window with no book leaves the host
    // directly.
    if (fController->BookIsOpen())
      fController->Close();
    else
      LeaveHost();
  }
  // The close is always accepted.
  event->accept();
}

void TEbookWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only activation changes matter, and only while the window is still open with a book.
  if (event->type() != QEvent::ActivationChange || fClosed || !fController->BookIsOpen()) return;
  if (isActiveWindow()) {
    fHost.MakeMeTheFocusedEbookWindow(this);
    // Refreshing and the engine's activation run in separate Run calls, so a failure in one does
    // not skip the other.
    Run([this] { fController->RefreshDisplays(); });
    Run([this] { fEnginePanel->Controller().WindowActivated(); });
  } else {
    fHost.DropMeAsTheFocusedEbookWindow(this);
  }
}

}  // namespace tav
