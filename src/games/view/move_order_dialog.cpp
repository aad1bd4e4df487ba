/*
 * Three dialogs for choosing a move order through the game tree. TMoveOrderProgressDialog is the
 * Progress of the "all possible move orders" walk: Stop keeps the orders found so far, and Cancel
 * drops them. TMoveOrderListForm shows the resulting orders for reading and copying.
 * TMoveOrderDialog is the main window around fController. Each user action goes through Run, which
 * reports database and assertion errors and then calls Refresh to redraw the board, grid,
 * candidates, results and bounds from the controller. Execute starts the controller and runs the
 * modal loop. accept runs the walk if one is asked for, shows the list and closes.
 */
#include "games/view/move_order_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "board/view/chess_diagram.h"
#include "core/errors.h"
#include "core/utils.h"

namespace tav::games {

namespace {

// Text built with '\r' between parts is shown with real line breaks, both in the list's bounds
// label and in the bounds preview.
QString Q(const std::string& text) {
  return QString::fromStdString(text).replace('\r', '\n');
}

}  // namespace

// ---- progress ----

TMoveOrderProgressDialog::TMoveOrderProgressDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Finding All Move Orders");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Move Orders Found:", this));
  fFound = new QLabel("0", this);
  fFound->setMinimumWidth(80);
  row->addWidget(fFound, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  fStop = new QPushButton("Stop", this);
  fStop->setToolTip("Stop and list the move orders found so far");
  fCancel = new QPushButton("Cancel", this);
  fCancel->setToolTip("Stop and drop the move orders found");
  buttons->addWidget(fStop);
  buttons->addWidget(fCancel);
  layout->addLayout(buttons);
  // Stop does not close the window; the walk sees the flag at its next StopRequested and returns
  // what it has found.
  connect(fStop, &QPushButton::clicked, this, [this] { fDone = true; });
  // Goes to the overridden reject, which only sets a flag.
  connect(fCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Must come before each walk, because the flags from an earlier Stop or Cancel would end the new
// walk at once.
void TMoveOrderProgressDialog::Start() {
  fDone = false;
  fCancelled = false;
  fFound->setText("0");
}

// The controller's text is shown as it stands; the numbers are not used.
void TMoveOrderProgressDialog::Report(std::int64_t, std::int64_t, const std::string& text) {
  fFound->setText(QString::fromStdString(text));
}

// The walk runs on the GUI thread, so processing all events here is the only way the Stop and
// Cancel clicks reach their slots.
bool TMoveOrderProgressDialog::StopRequested() {
  QApplication::processEvents(QEventLoop::AllEvents);
  return fDone || fCancelled;
}

// The window is not closed here; TMoveOrderDialog hides it once Accept returns, and reads the flag
// through Cancelled().
void TMoveOrderProgressDialog::reject() {
  // Escape or the window's close button: the same as Cancel.
  fCancelled = true;
}

// ---- the list ----

TMoveOrderListForm::TMoveOrderListForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Move Orders");
  resize(520, 360);
  auto* layout = new QVBoxLayout(this);
  fBounds = new QLabel(this);
  fBounds->setWordWrap(true);
  layout->addWidget(fBounds);
  fMemo = new QPlainTextEdit(this);
  fMemo->setReadOnly(true);
  fMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(fMemo, 1);
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton("Copy To Clipboard", this);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  buttons->addWidget(copy);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The bounds line appears only after a walk. Example: one order found after 5000 steps gives "1
// move order found (5,000 positions walked)." with BoundsText on the next line.
void TMoveOrderListForm::SetMoveOrders(const TMoveOrders& orders, bool walked) {
  QStringList lines;
  for (const std::string& literal : orders.Literal) lines << QString::fromStdString(literal);
  fMemo->setPlainText(lines.join('\n'));
  fBounds->setVisible(walked);
  if (walked) {
    const std::int64_t found = std::int64_t(orders.Encoded.size());
    fBounds->setText(Q(ThousandsSeparated(found) + (found == 1 ? " move order" : " move orders") +
                       " found (" + ThousandsSeparated(orders.Steps) + " positions walked).\r" +
                       orders.BoundsText()));
  }
}

// The clipboard always gets the whole text; selecting it only shows the user what was copied.
void TMoveOrderListForm::CopyToClipboard() {
  fMemo->selectAll();
  QApplication::clipboard()->setText(fMemo->toPlainText());
}

// ---- the window ----

TMoveOrderDialog::TMoveOrderDialog(TProgramGameTree& tree, T2DPieceLibraryPNG& library,
                                   Prompts& prompts, Clock& clock, FileDialogs& fileDialogs,
                                   QWidget* parent)
    : QDialog(parent),
      fController(prompts, clock, tree),
      fPrompts(prompts),
      fFileDialogs(fileDialogs) {
  setWindowTitle("Select Move Order");
  setModal(true);
  auto* outer = new QHBoxLayout(this);

  // Left: the board with Back and Reset under it.
  auto* left = new QVBoxLayout;
  fDiagram = new TChessDiagram2D(&library, this);
  fDiagram->setObjectName("MoveOrderDlg2DDiagram");
  fDiagram->setMinimumSize(240, 240);
  // Promotions are never asked for; BoardMoveEntered picks the queen for the side that moves.
  fDiagram->SetAskForPromotionPiece(false);
  fDiagram->SetPromotionPiece(kWhiteQueen);
  left->addWidget(fDiagram, 1);
  auto* navigation = new QHBoxLayout;
  auto* back = new QPushButton("Back", this);
  auto* reset = new QPushButton("Reset", this);
  navigation->addStretch(1);
  navigation->addWidget(back);
  navigation->addWidget(reset);
  navigation->addStretch(1);
  left->addLayout(navigation);
  outer->addLayout(left, 3);

  // Right: the grid, the tree's candidates, results, options and buttons.
  auto* right = new QVBoxLayout;
  fGrid = new QTableWidget(0, 2, this);
  fGrid->setHorizontalHeaderLabels({"White", "Black"});
  fGrid->verticalHeader()->hide();
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  fGrid->setColumnWidth(0, 100);
  fGrid->setColumnWidth(1, 70);
  fGrid->horizontalHeader()->setStretchLastSection(true);
  right->addWidget(fGrid, 2);

  auto* candidateRow = new QHBoxLayout;
  candidateRow->addWidget(new QLabel("Sort By:", this));
  fSortBy = new QComboBox(this);
  // An item's index is the order index passed to SetOrder and stored in SortBy, and Execute clamps
  // to this same table.
  for (const char* name : kTreeCandidateOrderNames) fSortBy->addItem(name);
  candidateRow->addWidget(fSortBy, 1);
  auto* unMoves = new QPushButton("UnMoves...", this);
  candidateRow->addWidget(unMoves);
  right->addLayout(candidateRow);
  fCandidates = new QListWidget(this);
  // Lets eventFilter turn the arrow keys into play and back.
  fCandidates->installEventFilter(this);
  right->addWidget(fCandidates, 3);

  auto* results = new QGroupBox("Game Results", this);
  auto* resultsLayout = new QGridLayout(results);
  const char* names[] = {"White:", "Black:", "Draws:"};
  // Pointers to the members let one loop create and place each label and value pair in columns 0
  // to 5.
  QLabel** values[] = {&fWhite, &fBlack, &fDraws};
  for (int i = 0; i < 3; ++i) {
    resultsLayout->addWidget(new QLabel(names[i], results), 0, 2 * i);
    *values[i] = new QLabel("0", results);
    (*values[i])->setMinimumWidth(60);
    resultsLayout->addWidget(*values[i], 0, 2 * i + 1);
  }
  right->addWidget(results);

  fAllOrders = new QCheckBox("All Possible Move Orders", this);
  right->addWidget(fAllOrders);
  fBoundsLabel = new QLabel(this);
  fBoundsLabel->setWordWrap(true);
  fBoundsLabel->setStyleSheet("color: palette(mid);");
  right->addWidget(fBoundsLabel);
  fSelectTree = new QPushButton("Select ZovuVedadi File...", this);
  right->addWidget(fSelectTree);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  right->addWidget(buttons);
  outer->addLayout(right, 2);
  resize(760, 520);

  // Created once as children and reused on every accept.
  fProgress = new TMoveOrderProgressDialog(this);
  fList = new TMoveOrderListForm(this);

  connect(fDiagram, &TChessDiagram2D::moveEntered, this, [this] { BoardMoveEntered(); });
  // Each board or list action goes through Run, so errors are shown and the view is redrawn
  // afterwards.
  connect(back, &QPushButton::clicked, this, [this] { Run([&] { fController.Back(); }); });
  connect(reset, &QPushButton::clicked, this, [this] { Run([&] { fController.Reset(); }); });
  connect(fGrid, &QTableWidget::cellClicked, this,
          [this](int row, int column) { Run([&] { fController.ClickGrid(row, column); }); });
  connect(fCandidates, &QListWidget::itemClicked, this, [this] { PlaySelectedCandidate(); });
  connect(fSortBy, &QComboBox::activated, this, [this](int index) {
    // Stored before the controller call, so the choice is written back by Execute even if SetOrder
    // throws.
    fSettings.SortBy = index;
    Run([&] { fController.SetOrder(index); });
  });
  connect(unMoves, &QPushButton::clicked, this, [this] { fController.ShowUnMoves(); });
  connect(fSelectTree, &QPushButton::clicked, this, [this] { SelectTreeFile(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Database problems become a message and assertion failures an error. Refresh runs in every case,
// so the view matches whatever state the controller is left in.
template <class F>
void TMoveOrderDialog::Run(F&& f) {
  try {
    f();
  } catch (const EDatabaseProblem& e) {
    fPrompts.Message(e.what());
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.what());
  }
  Refresh();
}

void TMoveOrderDialog::SetBounds(const TMoveOrderBounds& bounds) {
  fBounds = bounds;
  // Redraws so the bounds preview reflects the new limits.
  Refresh();
}

bool TMoveOrderDialog::Execute(const std::vector<ChessMoveType>* ebookLine,
                               TMoveOrderSettings& settings) {
  // The dialog works on a copy. It is written back whether the user accepts or cancels, so the
  // sort order and the chosen tree file are kept either way.
  fSettings = settings;
  // A stored index past the table becomes the last entry, and a negative one becomes 0.
  fSettings.SortBy = std::clamp(settings.SortBy, 0, int(kTreeCandidateOrderNames.size()) - 1);
  fController.Begin(fSettings.SortBy, ebookLine);
  fSortBy->setCurrentIndex(fSettings.SortBy);
  fAllOrders->setChecked(false);
  Refresh();
  const bool accepted = exec() == QDialog::Accepted;
  settings = fSettings;
  return accepted;
}

bool TMoveOrderDialog::AcceptLine() {
  // A walk happens only when the box is ticked and the controller has tree options. Otherwise
  // Accept runs without showing the progress window.
  const bool walk = fAllOrders->isChecked() && fController.TreeOptionsEnabled();
  if (!walk) {
    fController.Accept(false, *fProgress);
    return true;
  }
  // Accept blocks until the walk ends, while StopRequested keeps the Stop and Cancel buttons
  // working. Only Cancel makes this return false; Stop keeps the orders found.
  fProgress->Start();
  fProgress->show();
  const TMoveOrders& result = fController.Accept(true, *fProgress, fBounds);
  const bool cancelled = fProgress->Cancelled();
  fProgress->hide();
  (void)result;
  return !cancelled;
}

void TMoveOrderDialog::accept() {
  bool accepted = false;
  try {
    accepted = AcceptLine();
  } catch (const EDatabaseProblem& e) {
    fPrompts.Message(e.what());
    return;
  }
  if (!accepted) {
    // Cancel in the progress window: the walk is dropped and the window
    // closes as Cancel closes it.
    reject();
    return;
  }
  // The checkbox is read again to decide whether the list shows the walk's counts and bounds.
  fList->SetMoveOrders(fController.Result(), fAllOrders->isChecked());
  // Until the game search takes the move orders, the list shows them to
  // read and copy, the single one too.
  if (fShowList)
    fShowList(*fList);
  else
    fList->exec();
  QDialog::accept();
}

void TMoveOrderDialog::reject() {
  // The controller is told first, and the view is redrawn from its state before the window closes;
  // accept's Cancel path ends here too.
  fController.Cancel();
  Refresh();
  QDialog::reject();
}

void TMoveOrderDialog::BoardMoveEntered() {
  ChessMoveType move = fDiagram->GetChessMove();
  // A pawn reaching the last rank becomes a queen.
  const PieceType piece = GetPiece(fController.Line().Current(), move.FromSquare);
  if (move.PromotionPiece == 0 && ((piece == kWhitePawn && RankOf(move.ToSquare) == 7) ||
                                   (piece == kBlackPawn && RankOf(move.ToSquare) == 0)))
    move.PromotionPiece = piece == kWhitePawn ? kWhiteQueen : kBlackQueen;
  Run([&] { fController.PlayDraggedMove(move); });
}

void TMoveOrderDialog::PlaySelectedCandidate() {
  Run([&] { fController.PlayCandidate(fCandidates->currentRow()); });
}

void TMoveOrderDialog::SelectTreeFile() {
  Run([&] { fController.SelectTreeFile(fFileDialogs, fSettings.TreeFolder, fSettings.TreeFile); });
  fAllOrders->setChecked(false);
}

bool TMoveOrderDialog::eventFilter(QObject* watched, QEvent* event) {
  // Right plays the selected candidate and Left steps back. Returning true keeps the list from
  // also handling those keys; other keys go to the base class.
  if (watched == fCandidates && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Right) {
      PlaySelectedCandidate();
      return true;
    }
    if (key == Qt::Key_Left) {
      Run([&] { fController.Back(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMoveOrderDialog::Refresh() {
  const TMoveOrderLine& line = fController.Line();
  fDiagram->SetBoard(line.Current());
  fDiagram->Draw();

  // The grid is rebuilt in full and scrolled to the bottom, so the latest moves stay in view.
  const std::vector<TMoveOrderGridRow> rows = fController.Grid();
  fGrid->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    fGrid->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(rows[r].White)));
    fGrid->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[r].Black)));
  }
  if (!rows.empty()) fGrid->scrollToBottom();

  fCandidates->clear();
  for (int i = 0; i < fController.NumberOfCandidates(); ++i) {
    const TZovuVedadiTreeCandidate& c = fController.Candidate(i);
    // The three counts are summed as 64-bit values before being grouped for the tooltip.
    const std::int64_t games = std::int64_t(c.WhiteWins) + c.BlackWins + c.Draws;
    auto* item = new QListWidgetItem(QString::fromStdString(c.Notation), fCandidates);
    item->setToolTip(QString("%1 games: %2 White wins, %3 draws, %4 Black wins; latest %5")
                         .arg(QString::fromStdString(ThousandsSeparated(games)))
                         .arg(QString::fromStdString(ThousandsSeparated(c.WhiteWins)))
                         .arg(QString::fromStdString(ThousandsSeparated(c.Draws)))
                         .arg(QString::fromStdString(ThousandsSeparated(c.BlackWins)))
                         .arg(c.LatestYear));
  }
  // Selecting the top candidate makes a Right arrow press play it.
  if (fCandidates->count() > 0) fCandidates->setCurrentRow(0);

  fWhite->setText(QString::fromStdString(fController.WhiteWinsText()));
  fBlack->setText(QString::fromStdString(fController.BlackWinsText()));
  fDraws->setText(QString::fromStdString(fController.DrawsText()));

  const bool tree = fController.TreeOptionsEnabled();
  fAllOrders->setEnabled(tree);
  fSortBy->setEnabled(tree);
  // Without a tree the walk can't run, so the box is unticked as well as disabled.
  if (!tree) fAllOrders->setChecked(false);
  TMoveOrders bounds;
  bounds.MaxPlies = WalkMaxPlies(fBounds, line.Plies());
  // The preview shows at least one move order, so a stored 0 is shown as 1.
  bounds.MaxMoveOrders = std::max(1, fBounds.MaxMoveOrders);
  fBoundsLabel->setText(Q(bounds.BoundsText()));
  fBoundsLabel->setEnabled(tree);
}

}  // namespace tav::games
