#pragma once
// The move-order window ("Select Move Order") over TMoveOrderController, its
// progress window ("Finding All Move Orders", with Stop and Cancel) and the
// list window ("Move Orders") that shows and copies the result.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "games/move_order.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tav {
class T2DPieceLibraryPNG;
class TChessDiagram2D;
}  // namespace tav

namespace tav::games {

// Shown while the walk runs; the walk asks it whether to stop. Stop keeps
// the move orders found so far; Cancel drops them and the move-order window
// is left as Cancel leaves it.
class TMoveOrderProgressDialog : public QDialog, public Progress {
  Q_OBJECT
 public:
  explicit TMoveOrderProgressDialog(QWidget* parent = nullptr);
  // Clears the stop request and shows "0".
  void Start();
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  // Lets pending window events run, so a click on Stop or Cancel is seen.
  bool StopRequested() override;
  bool Cancelled() const { return fCancelled; }
  QLabel* FoundLabel() const { return fFound; }
  QPushButton* StopButton() const { return fStop; }
  QPushButton* CancelButton() const { return fCancel; }

 protected:
  void reject() override;

 private:
  QLabel* fFound;
  QPushButton* fStop;
  QPushButton* fCancel;
  bool fDone = false;
  bool fCancelled = false;
};

class TMoveOrderListForm : public QDialog {
  Q_OBJECT
 public:
  explicit TMoveOrderListForm(QWidget* parent = nullptr);
  // The readable move orders, one a line, and the bounds of the walk when
  // there was one.
  void SetMoveOrders(const TMoveOrders& orders, bool walked);
  QPlainTextEdit* Memo() const { return fMemo; }
  QLabel* BoundsLabel() const { return fBounds; }
  // "Copy To Clipboard": the memo's whole text.
  void CopyToClipboard();

 private:
  QPlainTextEdit* fMemo;
  QLabel* fBounds;
};

// What the window reads from and keeps in the program preferences.
struct TMoveOrderSettings {
  int SortBy = kSortTreeByNumberOfGames;  // SortZovuVedadiTreeCandidatesBy
  std::string TreeFile;                   // ZovuVedadiTreeFileName
  std::string TreeFolder;                 // where "Select ZovuVedadi File..." starts
};

class TMoveOrderDialog : public QDialog {
  Q_OBJECT
 public:
  TMoveOrderDialog(TProgramGameTree& tree, T2DPieceLibraryPNG& library, Prompts& prompts,
                   Clock& clock, FileDialogs& fileDialogs, QWidget* parent = nullptr);

  // Shows the window modally, with an ebook window's line replayed first
  // when one is given. True on OK with the result filled (and shown in the
  // list window), false on Cancel with the window's line as it was. The
  // settings come back as the user left them (sort order, tree file).
  bool Execute(const std::vector<ChessMoveType>* ebookLine, TMoveOrderSettings& settings);
  const TMoveOrders& Result() const { return fController.Result(); }
  TMoveOrderController& Controller() { return fController; }
  // The walk's bounds (shown beside "All Possible Move Orders").
  void SetBounds(const TMoveOrderBounds& bounds);

  TChessDiagram2D* Diagram() const { return fDiagram; }
  QListWidget* CandidatePane() const { return fCandidates; }
  QTableWidget* PastMovesGrid() const { return fGrid; }
  QComboBox* SortByComboBox() const { return fSortBy; }
  QCheckBox* AllPossibleMoveOrdersCheckBox() const { return fAllOrders; }
  QLabel* WhiteLabel() const { return fWhite; }
  QLabel* BlackLabel() const { return fBlack; }
  QLabel* DrawsLabel() const { return fDraws; }
  QLabel* BoundsLabel() const { return fBoundsLabel; }
  TMoveOrderProgressDialog* ProgressDialog() const { return fProgress; }
  TMoveOrderListForm* ListForm() const { return fList; }
  // Called once the list window is up (tests close it from here); by
  // default the list window runs modally.
  void SetShowList(std::function<void(TMoveOrderListForm&)> show) { fShowList = std::move(show); }

  // OK as the button does it; false when a Cancel in the progress window
  // dropped the walk.
  bool AcceptLine();

 public slots:
  // OK and Cancel.
  void accept() override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void BoardMoveEntered();
  void PlaySelectedCandidate();
  void SelectTreeFile();
  void ShowUnMoves();
  template <class F>
  void Run(F&& f);

  TMoveOrderController fController;
  Prompts& fPrompts;
  FileDialogs& fFileDialogs;
  TMoveOrderSettings fSettings;
  TMoveOrderBounds fBounds;
  std::function<void(TMoveOrderListForm&)> fShowList;

  TChessDiagram2D* fDiagram;
  QListWidget* fCandidates;
  QTableWidget* fGrid;
  QComboBox* fSortBy;
  QCheckBox* fAllOrders;
  QLabel* fWhite;
  QLabel* fBlack;
  QLabel* fDraws;
  QLabel* fBoundsLabel;
  QPushButton* fSelectTree;
  TMoveOrderProgressDialog* fProgress;
  TMoveOrderListForm* fList;
};

}  // namespace tav::games
