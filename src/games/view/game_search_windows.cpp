/*
 * Builds the Qt dialogs of the game search and TQtGameSearchWindows, which opens them for the
 * controller. The dialogs are the list of PGN files to search, the Search for Games form, and a
 * progress window used for indexing and searching. The files dialog and the search dialog are made
 * and run modally on each call; they leave their outcome in the objects they were given, or in
 * flags read after exec returns. The progress windows and the game list window are created on
 * first use and then reused. Long work runs on the caller's thread, and the progress window keeps
 * the Stop button working by pumping events from Report and StopRequested.
 */
#include "games/view/game_search_windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/utils.h"
#include "games/view/game_list_window.h"

namespace tav::games {
namespace {

QString Text(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string Utf8(const QString& s) {
  return s.toUtf8().toStdString();
}

// Shows a text whose lines are "\n"-separated in a modal box with this caption.
void ShowText(QWidget* parent, const QString& caption, const std::string& text) {
  // exec blocks until the box is closed, so the caller carries on only after the text has been
  // seen.
  QMessageBox box(QMessageBox::Information, caption, Text(text), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

// ---- game files window ----------------------------------------------------

TGameFilesWindow::TGameFilesWindow(TGameFilesList& files, Prompts& prompts, FileDialogs& dialogs,
                                   std::string pgnFolder, QWidget* parent)
    : QDialog(parent),
      fFiles(files),
      fPrompts(prompts),
      fDialogs(dialogs),
      fPGNFolder(std::move(pgnFolder)) {
  setWindowTitle("Game Files");
  auto* heading = new QLabel("PGN files to search (only checked files are searched):");
  fList = new QListWidget;
  fList->setSelectionMode(QAbstractItemView::SingleSelection);
  // Long names are cut in the middle (the whole name is the row's tooltip),
  // never hidden behind a scroll bar.
  fList->setTextElideMode(Qt::ElideMiddle);
  fList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fEmpty = new QLabel("No game files yet. Click Add File... to choose a PGN file of games.");
  fEmpty->setWordWrap(true);
  fEmpty->setAlignment(Qt::AlignCenter);
  fEmpty->setMinimumHeight(120);

  auto* add = new QPushButton("Add File...");
  auto* remove = new QPushButton("Remove File");
  auto* search = new QPushButton("Search for Games...");
  auto* firstGame = new QPushButton("Show First Game");
  firstGame->setToolTip("Show the highlighted file's first game in the game window");
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  connect(add, &QPushButton::clicked, this, [this] { AddFile(); });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveFile(); });
  // The Search button only sets a flag and closes the dialog; ShowGameFilesWindow starts the
  // search after exec returns, so this dialog is gone before any progress window appears.
  connect(search, &QPushButton::clicked, this, [this] {
    fSearchAsked = true;
    accept();
  });
  // The button and a double click share this; with no current row, currentRow is -1 and only a
  // message is shown.
  const auto showFirstGame = [this] {
    const int row = fList->currentRow();
    if (row < 0 || row >= fFiles.GetNumberOfFiles()) {
      fPrompts.Message("No file is highlighted.");
      return;
    }
    // The file name is kept for ShowGameFilesWindow, which acts on it once the dialog has closed;
    // a non-empty name is what marks the request.
    fFirstGameAsked = fFiles.GetGameFileNameFromItem(row);
    accept();
  };
  connect(firstGame, &QPushButton::clicked, this, showFirstGame);
  connect(fList, &QListWidget::itemDoubleClicked, this, showFirstGame);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(fList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { ItemChanged(i); });

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, remove, search, firstGame}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* lists = new QVBoxLayout;
  lists->addWidget(heading);
  lists->addWidget(fList, 1);
  lists->addWidget(fEmpty, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(620, 320);
  Fill();
}

void TGameFilesWindow::Fill() {
  // setFlags and setCheckState below emit itemChanged for each row; this flag makes ItemChanged
  // ignore those signals, so filling the list never writes the files list's own states back to it.
  fFilling = true;
  fList->clear();
  for (int row = 0; row < fFiles.GetNumberOfFiles(); ++row) {
    // Rows are added in the files list's order, so a row number in this widget is also that file's
    // index in the files list.
    auto* item = new QListWidgetItem(Text(fFiles.Line(row)), fList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(fFiles.GetChecked(row) ? Qt::Checked : Qt::Unchecked);
    const QString name = Text(fFiles.GetGameFileNameFromItem(row));
    // A file that is no longer on the disk stays in the list; only its tooltip marks it.
    item->setToolTip(QFileInfo::exists(name) ? name : name + "\nThis file does not exist.");
  }
  fList->setVisible(fFiles.GetNumberOfFiles() > 0);
  fEmpty->setVisible(fFiles.GetNumberOfFiles() == 0);
  fFilling = false;
}

void TGameFilesWindow::ItemChanged(QListWidgetItem* item) {
  if (fFilling) return;
  fFiles.SetChecked(fList->row(item), item->checkState() == Qt::Checked);
}

void TGameFilesWindow::AddFile() {
  fFiles.AskToAddFile(fDialogs, fPGNFolder);
  Fill();
  // After the list is rebuilt, the last row becomes current; when no files remain, nothing is made
  // current.
  if (fFiles.GetNumberOfFiles() > 0) fList->setCurrentRow(fFiles.GetNumberOfFiles() - 1);
}

void TGameFilesWindow::RemoveFile() {
  const QList<QListWidgetItem*> selected = fList->selectedItems();
  // When no row is selected, the index passed is -1.
  fFiles.RemoveFile(selected.isEmpty() ? -1 : fList->row(selected.front()), fPrompts);
  Fill();
}

// ---- "Search for Games" -----------------------------------------------------

TSearchForGamesDialog::TSearchForGamesDialog(TSearchForm& form, Prompts& prompts,
                                             FileDialogs& dialogs, std::string& pgnExportFileName,
                                             QWidget* parent)
    : QDialog(parent),
      fForm(form),
      fPrompts(prompts),
      fDialogs(dialogs),
      fPGNExportFileName(pgnExportFileName) {
  setWindowTitle("Search for Games");

  auto* ranges = new QGroupBox("Games with");
  auto* grid = new QGridLayout(ranges);
  // Each row has its label in column 0, the from box in column 1, a "to" label in column 2 and the
  // to box in column 3; columns 1 and 3 take the spare width.
  const char* rows[] = {"White player:", "Black player:", "ECO code:", "Years:"};
  const char* tips[] = {
      "Names from the first box to the second; a first box alone finds every name "
      "beginning with it",
      "Names from the first box to the second; a first box alone finds every name "
      "beginning with it",
      "Codes such as B20 to B99; a first box alone finds the codes beginning with it",
      "Four-digit years; a first box alone finds that year"};
  const int widths[] = {30, 30, 3, 4};
  for (int r = 0; r < 4; ++r) {
    grid->addWidget(new QLabel(rows[r]), r, 0);
    for (int side = 0; side < 2; ++side) {
      auto* box = new QLineEdit;
      // The Years boxes allow 10 characters; the other rows take their limit from widths, for
      // example 3 for ECO codes.
      box->setMaxLength(r == 3 ? 10 : widths[r]);
      box->setToolTip(tips[r]);
      box->setPlaceholderText(side == 0 ? "from" : "to");
      // Boxes are stored in pairs, from box then to box: the Black player's to box goes in slot 2
      // * 1 + 1 = 3, the slot that Load and Store match with EndingBlackPlayerName.
      fBoxes[2 * r + side] = box;
      grid->addWidget(box, r, 1 + 2 * side);
    }
    grid->addWidget(new QLabel("to"), r, 2);
  }
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);

  auto* results = new QGroupBox("Results");
  auto* resultRow = new QHBoxLayout(results);
  const char* resultTexts[] = {"1-0", "0-1", "Draw"};
  for (int i = 0; i < 3; ++i) {
    fResults[i] = new QCheckBox(resultTexts[i]);
    resultRow->addWidget(fResults[i]);
  }
  resultRow->addStretch(1);

  auto* moveOrder = new QGroupBox("Move order");
  auto* moveLayout = new QVBoxLayout(moveOrder);
  fMoveOrderSearch = new QCheckBox("Move Order Search");
  fMoveOrderSearch->setToolTip("Find the games that begin with the move order below");
  fMemo = new QPlainTextEdit;
  fMemo->setReadOnly(true);
  fMemo->setFixedHeight(fMemo->fontMetrics().lineSpacing() * 3 + 12);
  fMemo->setToolTip(
      "The move order of the ebook window's line (Find Games with this Move Order...)");
  moveLayout->addWidget(fMoveOrderSearch);
  moveLayout->addWidget(fMemo);

  auto* where = new QGroupBox("Put the games found in");
  auto* whereRow = new QHBoxLayout(where);
  fWhere = new QButtonGroup(this);
  const char* whereTexts[] = {"List", "PGN File", "List and PGN File"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(whereTexts[i]);
    // The button ids 0, 1 and 2 are the values cast to and from TWhereToPutGames in Load and
    // Store.
    fWhere->addButton(b, i);
    whereRow->addWidget(b);
  }
  whereRow->addStretch(1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(reset, &QPushButton::clicked, this, [this] { Reset(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ranges);
  layout->addWidget(results);
  layout->addWidget(moveOrder);
  layout->addWidget(where);
  layout->addWidget(buttons);
  Load();
}

void TSearchForGamesDialog::Load() {
  const std::string* texts[] = {&fForm.StartingWhitePlayerName,
                                &fForm.EndingWhitePlayerName,
                                &fForm.StartingBlackPlayerName,
                                &fForm.EndingBlackPlayerName,
                                &fForm.StartingECOCode,
                                &fForm.EndingECOCode,
                                &fForm.StartingYear,
                                &fForm.EndingYear};
  for (int i = 0; i < 8; ++i) fBoxes[i]->setText(Text(*texts[i]));
  fResults[0]->setChecked(fForm.WhiteWins);
  fResults[1]->setChecked(fForm.BlackWins);
  fResults[2]->setChecked(fForm.Draws);
  fMoveOrderSearch->setChecked(fForm.MoveOrderSearch);
  // The Move Order Search box can be ticked only when the form holds encoded move orders; its
  // checked state is still loaded from the form either way.
  fMoveOrderSearch->setEnabled(!fForm.EncodedMoveOrders.empty());
  fMemo->setPlainText(Text(fForm.MoveOrderMemo()));
  // The form's value is used as a button id, so it must be 0, 1 or 2.
  fWhere->button(int(fForm.WhereToPutGames))->setChecked(true);
}

void TSearchForGamesDialog::Store() {
  std::string* texts[] = {&fForm.StartingWhitePlayerName,
                          &fForm.EndingWhitePlayerName,
                          &fForm.StartingBlackPlayerName,
                          &fForm.EndingBlackPlayerName,
                          &fForm.StartingECOCode,
                          &fForm.EndingECOCode,
                          &fForm.StartingYear,
                          &fForm.EndingYear};
  for (int i = 0; i < 8; ++i) *texts[i] = Utf8(fBoxes[i]->text());
  fForm.WhiteWins = fResults[0]->isChecked();
  fForm.BlackWins = fResults[1]->isChecked();
  fForm.Draws = fResults[2]->isChecked();
  fForm.MoveOrderSearch = fMoveOrderSearch->isChecked();
  // checkedId is -1 when no button is checked; Load always checks one, and the group is exclusive,
  // so a value from 0 to 2 is stored.
  fForm.WhereToPutGames = TWhereToPutGames(fWhere->checkedId());
}

void TSearchForGamesDialog::SetWhereToPutGames(int where) {
  // where must be 0, 1 or 2, the ids given to the buttons above.
  fWhere->button(where)->setChecked(true);
}

QString TSearchForGamesDialog::MoveOrderMemo() const {
  return fMemo->toPlainText();
}

void TSearchForGamesDialog::Reset() {
  // The boxes are stored first, so any field that fForm.Reset leaves alone keeps what the dialog
  // showed; Load then shows the reset form.
  Store();
  fForm.Reset();
  Load();
}

void TSearchForGamesDialog::accept() {
  // The widgets are stored into the form before it is checked, so edits survive a refusal; the
  // dialog closes only when AcceptSearchForm returns true, and RunSearchWindow then reads
  // Criteria().
  Store();
  if (AcceptSearchForm(fForm, fPrompts, fDialogs, fPGNExportFileName, fCriteria)) QDialog::accept();
}

// ---- progress ---------------------------------------------------------------

TSearchProgressWindow::TSearchProgressWindow(QWidget* parent) : QDialog(parent) {
  setModal(true);
  fHeading = new QLabel;
  fHeading->setWordWrap(true);
  fCount = new QLabel;
  fDetail = new QLabel;
  fDetail->setMinimumWidth(360);
  fBar = new QProgressBar;
  // The bar counts from 0 to 1000, parts per thousand of the work, so 64-bit counts are scaled
  // into an int range.
  fBar->setRange(0, 1000);
  fStop = new QPushButton("Stop");
  fStop->setToolTip("Stops after the game being read; what was found so far is kept");
  // Clicking Stop only raises the flag; the work notices it at its next StopRequested call.
  connect(fStop, &QPushButton::clicked, this, [this] { fStopped = true; });
  auto* stopRow = new QHBoxLayout;
  stopRow->addStretch(1);
  stopRow->addWidget(fStop);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fHeading);
  layout->addWidget(fBar);
  layout->addWidget(fCount);
  layout->addWidget(fDetail);
  layout->addLayout(stopRow);
}

void TSearchProgressWindow::Start(const QString& caption, const QString& heading, bool withBar) {
  setWindowTitle(caption);
  fHeading->setText(heading);
  fHeading->setVisible(!heading.isEmpty());
  fWithBar = withBar;
  fBar->setVisible(withBar);
  fBar->setValue(0);
  fCount->setText(withBar ? QString() : "Games found: 0");
  fDetail->clear();
  // The flag is reset for each run because the same window is reused.
  fStopped = false;
  fStop->setEnabled(true);
  adjustSize();
  show();
  // This makes sure the window is painted before the caller starts work that blocks the event
  // loop.
  QApplication::processEvents();
  fSinceEvents.start();
}

void TSearchProgressWindow::Report(std::int64_t done, std::int64_t total, const std::string& text) {
  if (fWithBar) {
    // The value is done * 1000 / total, capped at 1000: 250 of 1000 bytes gives 250, a quarter of
    // the bar; a total of 0 leaves the bar empty.
    fBar->setValue(total > 0 ? int(std::min<std::int64_t>(1000, done * 1000 / total)) : 0);
  } else {
    fCount->setText(Text("Games found: " + ThousandsSeparated(done)));
  }
  // Long texts such as file paths are cut in the middle to fit the label's current width.
  fDetail->setText(
      fDetail->fontMetrics().elidedText(Text(text), Qt::ElideMiddle, fDetail->width()));
  // Events are pumped at most once every 50 ms, which keeps the window responsive and lets a Stop
  // click arrive without doing that work on every call.
  if (fSinceEvents.elapsed() >= 50) {
    QApplication::processEvents();
    fSinceEvents.restart();
  }
}

bool TSearchProgressWindow::StopRequested() {
  if (fSinceEvents.elapsed() >= 50) {
    QApplication::processEvents();
    fSinceEvents.restart();
  }
  // Once a stop is seen, the button is disabled; the flag stays set until the next Start.
  if (fStopped) fStop->setEnabled(false);
  return fStopped;
}

QString TSearchProgressWindow::CountText() const {
  return fCount->text();
}

void TSearchProgressWindow::reject() {
  // Escape or closing the window asks the work to stop instead of hiding the window; the
  // controller's Hide calls take it down.
  fStopped = true;
}

// ---- the windows of the controller ------------------------------------------

TQtGameSearchWindows::TQtGameSearchWindows(QWidget* parent, TGameFilesList& files, TGameList& list,
                                           Prompts& prompts, FileDialogs& dialogs,
                                           std::string& pgnFolder, std::string& pgnExportFileName)
    : fParent(parent),
      fFiles(files),
      fList(list),
      fPrompts(prompts),
      fDialogs(dialogs),
      fPGNFolder(pgnFolder),
      fPGNExportFileName(pgnExportFileName) {}

TQtGameSearchWindows::~TQtGameSearchWindows() = default;

TGameListWindow& TQtGameSearchWindows::GameListWindow() {
  // The window is made on first use and kept for the life of this object; later calls return the
  // same window.
  if (!fGameList) fGameList = std::make_unique<TGameListWindow>(fList, fParent);
  return *fGameList;
}

void TQtGameSearchWindows::ShowGameFilesWindow() {
  TGameFilesWindow window(fFiles, fPrompts, fDialogs, fPGNFolder, fParent);
  window.exec();
  // The request flags are read after exec returns, and each callback runs only when it has been
  // set.
  if (window.SearchWasAsked() && fSearch) fSearch();
  if (!window.FirstGameAsked().empty() && fFirstGame) fFirstGame(window.FirstGameAsked());
}

bool TQtGameSearchWindows::RunSearchWindow(TSearchForm& form, TGameSearchCriteria& criteria) {
  TSearchForGamesDialog window(form, fPrompts, fDialogs, fPGNExportFileName, fParent);
  // Cancel leaves criteria untouched and returns false.
  if (window.exec() != QDialog::Accepted) return false;
  criteria = window.Criteria();
  return true;
}

Progress& TQtGameSearchWindows::ShowIndexingProgress(const std::string& pgnFile) {
  // The window is created once and reused; Start resets its title, bar and stop flag for each
  // file.
  if (!fIndexing) fIndexing = std::make_unique<TSearchProgressWindow>(fParent);
  fIndexing->Start("Indexing PGN Files", Text("Indexing " + pgnFile), true);
  return *fIndexing;
}

void TQtGameSearchWindows::HideIndexingProgress() {
  // This only hides the window, which is kept for the next run.
  if (fIndexing) fIndexing->hide();
}

void TQtGameSearchWindows::ShowIndexResults(const TIndexSummary& summary) {
  ShowText(fParent, "Indexing Results", IndexResultsText(summary));
}

Progress& TQtGameSearchWindows::ShowSearchProgress(const std::string& caption,
                                                   const std::string& pgnFileName) {
  if (!fSearching) fSearching = std::make_unique<TSearchProgressWindow>(fParent);
  std::string heading = caption;
  // When there is a target PGN file, its name goes on a second line under the caption.
  if (!pgnFileName.empty()) heading += "\nGames go to " + pgnFileName;
  fSearching->Start("Searching for Games", Text(heading), false);
  return *fSearching;
}

void TQtGameSearchWindows::HideSearchProgress() {
  if (fSearching) fSearching->hide();
}

void TQtGameSearchWindows::ShowSearchResults(const std::string& text) {
  ShowText(fParent, "Search Results", text);
}

void TQtGameSearchWindows::ShowGameList(bool showMoreGames) {
  TGameListWindow& window = GameListWindow();
  // Refresh runs before the window is shown, so the grid, the counts and the More Games button
  // match the list as it is now.
  window.Refresh(showMoreGames);
  window.show();
  // raise and activateWindow bring a list window that is already open to the front.
  window.raise();
  window.activateWindow();
}

}  // namespace tav::games
