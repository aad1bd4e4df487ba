/*
 * Backs the Game List window with a table model and the window that shows it. The model reads a
 * record from the game list only when the grid asks for a cell. The window arranges the grid, a
 * notice for an empty list, the count, the statistics and the buttons. The model caches one record
 * because the grid asks for each of a row's six columns in turn; Reload drops that cache and
 * resets the view. Refresh calls Reload, then updates the texts and picks whether the grid or the
 * notice is shown, so it must run after the list changes.
 */
#include "games/view/game_list_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

#include "core/errors.h"
#include "core/utils.h"

namespace tav::games {
namespace {

struct TColumn {
  const char* Title;
  int Width;
};
// These are the titles and starting pixel widths in display order; the constructor adds the
// widths, 50+180+180+70+60+180 = 720, and makes the window 760 wide.
constexpr std::array<TColumn, 6> kColumns = {
    {{"ECO", 50}, {"White", 180}, {"Black", 180}, {"Result", 70}, {"Year", 60}, {"Site", 180}}};

QString Text(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

int TGameListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has rows, one for each game in the list.
  return parent.isValid() ? 0 : fList.GetTotalGames();
}

int TGameListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(kColumns.size());
}

const TGameListRecord& TGameListModel::RecordAt(int row) const {
  // Repeated calls for the same row, one per column, read the list only once.
  if (row != fCachedRow) {
    try {
      fCached = fList.Record(row);
    } catch (const EFileProblem&) {
      fCached = TGameListRecord{};
    }
    fCachedRow = row;
  }
  return fCached;
}

QVariant TGameListModel::data(const QModelIndex& index, int role) const {
  // Rows beyond the list's current total get no data.
  if (!index.isValid() || index.row() >= fList.GetTotalGames()) return {};
  // Tooltips repeat the cell's text, so a long name cut off by its column can still be read in
  // full.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const TGameListRecord& r = RecordAt(index.row());
  switch (index.column()) {
    case 0:
      return Text(r.ECOCode);
    case 1:
      return Text(r.WhitePlayerName);
    case 2:
      return Text(r.BlackPlayerName);
    case 3:
      return Text(r.Result);
    // The Year column shows the record's Date text as it is.
    case 4:
      return Text(r.Date);
    case 5:
      return Text(r.Site);
    default:
      return {};
  }
}

QVariant TGameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= int(kColumns.size()))
    return {};
  return QString(kColumns[std::size_t(section)].Title);
}

void TGameListModel::Reload() {
  beginResetModel();
  // The cached row is cleared between the begin and end calls, so the first draw after the reset
  // reads the list afresh.
  fCachedRow = -1;
  endResetModel();
}

TGameListWindow::TGameListWindow(const TGameList& list, QWidget* parent)
    : QWidget(parent, Qt::Window), fList(list) {
  setWindowTitle("Game List");
  fModel = new TGameListModel(list, this);
  fGrid = new QTableView;
  fGrid->setModel(fModel);
  fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->verticalHeader()->hide();
  // The row height follows the font, plus 6 pixels of room.
  fGrid->verticalHeader()->setDefaultSectionSize(fGrid->fontMetrics().height() + 6);
  fGrid->horizontalHeader()->setStretchLastSection(true);
  fGrid->setAlternatingRowColors(true);
  int width = 0;
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    fGrid->setColumnWidth(int(i), kColumns[i].Width);
    width += kColumns[i].Width;
  }
  fEmpty = new QLabel(
      "No games in the list yet. Choose Games > Search for Games... to find games in your "
      "PGN files.");
  fEmpty->setWordWrap(true);
  fEmpty->setAlignment(Qt::AlignCenter);
  fCount = new QLabel;
  fStatistics = new QLabel;
  fStatistics->setToolTip("White wins - draws - Black wins (- unknown results)");
  fMoreGames = new QPushButton("More Games...");
  fMoreGames->setEnabled(false);
  fMoreGames->setToolTip("The last search was stopped before it ended");
  fMoreGames->hide();

  fLoadGame = new QPushButton("Load Game");
  fLoadGame->setToolTip("Show the highlighted game in the game window");
  // The button and a double click share this; when no command has been set, they do nothing.
  const auto load = [this] {
    if (fLoadGameCommand) fLoadGameCommand();
  };
  connect(fLoadGame, &QPushButton::clicked, this, load);
  connect(fGrid, &QTableView::doubleClicked, this, load);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(fCount);
  bottom->addSpacing(16);
  bottom->addWidget(fStatistics);
  bottom->addStretch(1);
  bottom->addWidget(fMoreGames);
  bottom->addWidget(fLoadGame);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fGrid, 1);
  layout->addWidget(fEmpty, 1);
  layout->addLayout(bottom);
  resize(width + 40, 420);
  Refresh(false);
}

void TGameListWindow::Refresh(bool showMoreGames) {
  fModel->Reload();
  const int games = fList.GetTotalGames();
  // The grid and the notice share the same space in the layout, and exactly one of them is
  // visible.
  fGrid->setVisible(games > 0);
  fEmpty->setVisible(games == 0);
  fCount->setText(Text(ThousandsSeparated(games) + (games == 1 ? " game" : " games")));
  fStatistics->setText(Text("Results: " + fList.Statistics().Line()));
  fStatistics->setVisible(games > 0);
  fMoreGames->setVisible(showMoreGames);
}

int TGameListWindow::HighlightedRow() const {
  const QModelIndex current = fGrid->currentIndex();
  // A current index is not enough on its own: its row must also be selected, so a cleared
  // selection gives -1.
  const bool selected = fGrid->selectionModel()->isRowSelected(current.row(), QModelIndex());
  return current.isValid() && selected ? current.row() : -1;
}

bool TGameListWindow::HighlightNextRow() {
  const int row = HighlightedRow();
  // Returns false at the last row or when nothing is highlighted; rowCount comes from the model,
  // which follows the list's total.
  if (row < 0 || row + 1 >= fModel->rowCount()) return false;
  fGrid->selectRow(row + 1);
  return true;
}

QString TGameListWindow::CountText() const {
  return fCount->text();
}
QString TGameListWindow::StatisticsText() const {
  return fStatistics->text();
}

}  // namespace tav::games
