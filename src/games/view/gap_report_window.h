#pragma once
// "Find Gaps...": the repertoire gap report of one ebook window. The user
// picks the side, the minimum games and share and the limit; the report
// runs under a modal progress window with Stop and lists the gaps, the
// most played first; a row (double click or Enter) takes the ebook window
// to the gap.
#include <QDialog>
#include <functional>
#include <vector>

#include "games/gap_report.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace tav::games {

class TGapReportWindow : public QDialog, private Progress {
  Q_OBJECT
 public:
  // What the window needs from its ebook window: its store (after a
  // write-back), and the jump to a line (moves from the standard starting
  // position) when a row is chosen.
  struct TEbookLink {
    std::function<TBook45&()> Ebook;
    std::function<void(const std::vector<ChessMoveType>&)> JumpTo;
  };

  TGapReportWindow(TProgramGameTree& tree, Prompts& prompts, TEbookLink ebook,
                   QWidget* parent = nullptr);

  // The side the report starts with (the side at the bottom of the board).
  void SetUserPlaysWhite(bool white);
  // Runs the report with the options shown; false when there is no tree.
  bool Find();
  const TGapReport& Report() const { return fReport; }
  // The moves the ebook window is taken along for a row: the path, and the
  // reply too when the ebook has it as a candidate (the user's answer is
  // what is missing there).
  std::vector<ChessMoveType> LineOfRow(int row) const;
  void JumpToRow(int row);

  QComboBox* SideBox() const { return fSide; }
  QSpinBox* MinGamesBox() const { return fMinGames; }
  QDoubleSpinBox* MinPercentBox() const { return fMinPercent; }
  QSpinBox* LimitBox() const { return fLimit; }
  QPushButton* FindButton() const { return fFind; }
  // Shown while the report runs; its button is Stop.
  QProgressDialog* ProgressDialog() const { return fProgress; }
  QLabel* StatusLabel() const { return fStatus; }
  QTreeWidget* GapList() const { return fList; }

 signals:
  // The report has looked at this many positions so far.
  void progressed(qint64 positions);

 private:
  // Progress, for the report's walk: the count in the progress window and
  // the pending events, so Stop is seen.
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override;
  void FillList();

  TProgramGameTree& fTree;
  Prompts& fPrompts;
  TEbookLink fEbook;
  TGapReport fReport;
  bool fRunning = false;

  QComboBox* fSide;
  QSpinBox* fMinGames;
  QDoubleSpinBox* fMinPercent;
  QSpinBox* fLimit;
  QPushButton* fFind;
  QProgressDialog* fProgress;
  QLabel* fStatus;
  QTreeWidget* fList;
};

}  // namespace tav::games
