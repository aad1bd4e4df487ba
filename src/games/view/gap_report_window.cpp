/*
 * A modal "Repertoire Gaps" dialog that runs FindRepertoireGaps over an ebook and a game tree and
 * lists what it returns. Find copies the option boxes into a TGapOptions, marks the window as
 * running, and passes itself as the report's Progress. The report then calls Report and
 * StopRequested, which update the progress window and pump events so its Stop button gets through.
 * Afterwards FillList turns fReport into rows and a status line. Activating a row maps it back to
 * the same index in fReport.Gaps, and the line it builds goes to the ebook through
 * TEbookLink.JumpTo.
 */
#include "games/view/gap_report_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/utils.h"

namespace tav::games {

namespace {

// Every count in the rows and in the status line goes through this, so they all share
// ThousandsSeparated's grouping.
QString Thousands(std::int64_t n) {
  return QString::fromStdString(ThousandsSeparated(n));
}

// The order must match the header labels set on fList: games, share, results, latest year, line.
enum TGapColumn { kGamesColumn, kShareColumn, kResultsColumn, kYearColumn, kLineColumn };

}  // namespace

TGapReportWindow::TGapReportWindow(TProgramGameTree& tree, Prompts& prompts, TEbookLink ebook,
                                   QWidget* parent)
    : QDialog(parent), fTree(tree), fPrompts(prompts), fEbook(std::move(ebook)) {
  setWindowTitle("Repertoire Gaps");
  auto* layout = new QVBoxLayout(this);

  auto* options = new QHBoxLayout;
  options->addWidget(new QLabel("Side:", this));
  fSide = new QComboBox(this);
  fSide->addItems({"White", "Black"});
  options->addWidget(fSide);
  options->addSpacing(8);
  options->addWidget(new QLabel("Replies played in at least", this));
  fMinGames = new QSpinBox(this);
  fMinGames->setRange(1, 100000000);
  fMinGames->setValue(10);
  fMinGames->setGroupSeparatorShown(true);
  fMinGames->setSuffix(" games");
  options->addWidget(fMinGames);
  options->addWidget(new QLabel("and", this));
  fMinPercent = new QDoubleSpinBox(this);
  fMinPercent->setRange(0, 100);
  fMinPercent->setDecimals(1);
  fMinPercent->setSuffix(" %");
  fMinPercent->setToolTip("The reply's share of the games of the position; 0 % for any share");
  options->addWidget(fMinPercent);
  options->addSpacing(8);
  options->addWidget(new QLabel("Show:", this));
  fLimit = new QSpinBox(this);
  // Zero is the minimum, so the special value text shows "all" in place of 0, and that 0 is what
  // Find passes as the limit.
  fLimit->setRange(0, 100000);
  fLimit->setValue(200);
  fLimit->setSpecialValueText("all");
  fLimit->setToolTip("The most played gaps shown; \"all\" shows every one");
  options->addWidget(fLimit);
  options->addStretch(1);
  layout->addLayout(options);

  auto* actions = new QHBoxLayout;
  fFind = new QPushButton("Find", this);
  fFind->setDefault(true);
  fStatus = new QLabel(this);
  // With an Ignored horizontal policy, a long status text is cut off instead of widening the
  // dialog.
  fStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  actions->addWidget(fFind);
  actions->addWidget(fStatus, 1);
  layout->addLayout(actions);

  fList = new QTreeWidget(this);
  fList->setRootIsDecorated(false);
  fList->setUniformRowHeights(true);
  fList->setAlternatingRowColors(true);
  fList->setHeaderLabels({"Games", "Share", "White / Draws / Black", "Latest", "Line"});
  fList->header()->setStretchLastSection(true);
  fList->header()->setSectionResizeMode(QHeaderView::Interactive);
  fList->setColumnWidth(kGamesColumn, 70);
  fList->setColumnWidth(kShareColumn, 52);
  fList->setColumnWidth(kResultsColumn, 150);
  fList->setColumnWidth(kYearColumn, 56);
  fList->setToolTip("Double-click a gap (or press Enter) to go there in the ebook window");
  layout->addWidget(fList, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* close = new QPushButton("Close", this);
  // Only Find stays the default button, so Enter in the options runs the report rather than
  // closing the window.
  close->setAutoDefault(false);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  resize(780, 460);

  // Modal while it runs: the ebook stays as it is until the report is done.
  fProgress = new QProgressDialog("Looking through the repertoire...", "Stop", 0, 0, this);
  fProgress->setWindowTitle("Finding Gaps");
  fProgress->setWindowModality(Qt::ApplicationModal);
  fProgress->setMinimumDuration(300);
  fProgress->setAutoReset(false);
  fProgress->setAutoClose(false);
  // Leaves the window hidden and not cancelled until Find starts a run.
  fProgress->reset();

  connect(fFind, &QPushButton::clicked, this, [this] { Find(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // A row's index equals its gap's index in fReport.Gaps, because FillList adds the rows in that
  // order.
  connect(fList, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { JumpToRow(fList->indexOfTopLevelItem(item)); });
}

void TGapReportWindow::SetUserPlaysWhite(bool white) {
  // Index 0 is "White" and 1 is "Black", the order of the items added above.
  fSide->setCurrentIndex(white ? 0 : 1);
}

bool TGapReportWindow::Find() {
  // Pumping events during the report could otherwise start a second run over the first; such a
  // call returns false, the same as when no tree is open.
  if (fRunning) return false;
  TTreeBook01* tree = fTree.Tree();
  if (!tree) {
    fPrompts.Message(
        "No game tree is open. Choose one in the preferences, or with \"Select ZovuVedadi "
        "File...\" in the move-order window.");
    return false;
  }
  TGapOptions options;
  options.UserPlaysWhite = fSide->currentIndex() == 0;
  options.MinGames = fMinGames->value();
  options.MinPercent = fMinPercent->value();
  options.Limit = std::size_t(fLimit->value());
  // The running flag, the disabled button and the cleared list are set before the report starts,
  // because events are delivered while it runs.
  fRunning = true;
  fFind->setEnabled(false);
  fList->clear();
  fStatus->setText("Looking through the repertoire...");
  fProgress->reset();
  fProgress->setValue(0);  // the window shows itself once the report takes a while
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // A database problem leaves an empty report, so FillList still runs and shows 0 gaps in 0
  // positions.
  try {
    fReport = FindRepertoireGaps(fEbook.Ebook(), *tree, options, *this);
  } catch (const EDatabaseProblem& e) {
    fReport = TGapReport{};
    fPrompts.Message(e.what());
  }
  // Pairs with the busy cursor set above, on both the normal and the caught path.
  QApplication::restoreOverrideCursor();
  fProgress->reset();
  fProgress->hide();
  fRunning = false;
  fFind->setEnabled(true);
  FillList();
  return true;
}

void TGapReportWindow::FillList() {
  fList->clear();
  for (const TRepertoireGap& g : fReport.Gaps) {
    auto* item = new QTreeWidgetItem(fList);
    item->setText(kGamesColumn, Thousands(g.Games));
    item->setText(kShareColumn, QString::number(g.SharePercent()) + "%");
    item->setText(kResultsColumn, Thousands(g.Results.WhiteWins) + " / " +
                                      Thousands(g.Results.Draws) + " / " +
                                      Thousands(g.Results.BlackWins));
    // A LatestYear of 0 leaves the cell empty.
    item->setText(kYearColumn, g.Results.LatestYear ? QString::number(g.Results.LatestYear) : "");
    QString line = QString::fromStdString(g.LineText());
    // LineOfRow also takes the reply along for such a row.
    if (g.ReplyIsCandidate) line += "   (in the ebook, no answer after it)";
    item->setText(kLineColumn, line);
    for (int c : {kGamesColumn, kShareColumn, kYearColumn})
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Selecting the first row lets Enter jump to it at once.
  if (fList->topLevelItemCount() > 0) fList->setCurrentItem(fList->topLevelItem(0));

  QString status = Thousands(fReport.GapsFound) + (fReport.GapsFound == 1 ? " gap" : " gaps");
  // Example: 350 gaps found with 200 kept gives "350 gaps (the 200 most played shown) in ...
  // positions of the repertoire."
  if (fReport.Gaps.size() < std::size_t(fReport.GapsFound))
    status += QString(" (the %1 most played shown)").arg(fReport.Gaps.size());
  status += " in " + Thousands(fReport.PositionsVisited) + " positions of the repertoire.";
  if (fReport.DamagedPositions > 0)
    status += " " + Thousands(fReport.DamagedPositions) + " damaged records were skipped.";
  if (fReport.Stopped) status += " Stopped: the gaps found so far are listed.";
  fStatus->setText(status);
}

// The total and the text are ignored; only the count of positions visited is shown and emitted.
void TGapReportWindow::Report(std::int64_t done, std::int64_t, const std::string&) {
  fProgress->setLabelText("Looking through the repertoire... " + Thousands(done) + " positions");
  emit progressed(done);
}

bool TGapReportWindow::StopRequested() {
  // Until the modal progress window is up, no input reaches any window, so
  // nothing can change the ebook under the report.
  QApplication::processEvents(fProgress->isVisible() ? QEventLoop::AllEvents
                                                     : QEventLoop::ExcludeUserInputEvents);
  // Set by the progress window's Stop button.
  return fProgress->wasCanceled();
}

// A row outside the list gives no moves. Example: path e4 e5 with reply Nf3 marked as a candidate
// gives e4 e5 Nf3.
std::vector<ChessMoveType> TGapReportWindow::LineOfRow(int row) const {
  if (row < 0 || row >= int(fReport.Gaps.size())) return {};
  const TRepertoireGap& g = fReport.Gaps[std::size_t(row)];
  std::vector<ChessMoveType> line = g.Path;
  if (g.ReplyIsCandidate) line.push_back(g.Reply);
  return line;
}

void TGapReportWindow::JumpToRow(int row) {
  // Activations that arrive while the report pumps events are ignored, so the ebook does not move
  // during a run.
  if (row < 0 || row >= int(fReport.Gaps.size()) || fRunning) return;
  fEbook.JumpTo(LineOfRow(row));
}

}  // namespace tav::games
