#pragma once
// "Game List": the games a search put in the list, read from the list's
// work file only for the rows the grid draws, with the count of games and
// the statistics line.
#include <QAbstractTableModel>
#include <QWidget>
#include <functional>

#include "games/game_list.h"

class QLabel;
class QPushButton;
class QTableView;

namespace tav::games {

// The grid's rows: ECO, White, Black, Result, Year, Site.
class TGameListModel : public QAbstractTableModel {
 public:
  explicit TGameListModel(const TGameList& list, QObject* parent = nullptr)
      : QAbstractTableModel(parent), fList(list) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The list changed under the model (games added, list cleared).
  void Reload();

 private:
  const TGameListRecord& RecordAt(int row) const;

  const TGameList& fList;
  mutable int fCachedRow = -1;
  mutable TGameListRecord fCached;
};

class TGameListWindow : public QWidget {
 public:
  explicit TGameListWindow(const TGameList& list, QWidget* parent = nullptr);

  // Shows the list as it stands now; "More Games..." only after a stopped search.
  void Refresh(bool showMoreGames);
  // The texts under the grid, for tests.
  QString CountText() const;
  QString StatisticsText() const;
  QTableView* Grid() const { return fGrid; }
  QPushButton* MoreGamesButton() const { return fMoreGames; }
  QPushButton* LoadGameButton() const { return fLoadGame; }
  // "Load Game" and a double click on a row run this.
  void SetLoadGameCommand(std::function<void()> command) { fLoadGameCommand = std::move(command); }
  // The highlighted row, or -1.
  int HighlightedRow() const;
  // Moves the highlight down one row; false at the last row or with none.
  bool HighlightNextRow();

 private:
  const TGameList& fList;
  TGameListModel* fModel;
  QTableView* fGrid;
  QLabel* fEmpty;
  QLabel* fCount;
  QLabel* fStatistics;
  QPushButton* fMoreGames;
  QPushButton* fLoadGame;
  std::function<void()> fLoadGameCommand;
};

}  // namespace tav::games
