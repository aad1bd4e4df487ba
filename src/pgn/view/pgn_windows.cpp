/*
 * Qt windows for importing and exporting PGN, plus adapters that let a worker thread use them.
 * Each options dialog copies a form struct into its widgets with Load, runs exec, and copies the
 * widgets back with Save. The import and naming dialogs do this only on OK; the export dialog also
 * writes back on Cancel. TQtPGNWindows creates these dialogs over its parent widget.
 * UiThreadPrompts and UiThreadNaming move calls onto the user-interface thread, and the calling
 * thread waits until they finish. The import progress window polls the job on a timer. The export
 * progress window is driven by Report calls from work that runs on the user-interface thread
 * itself.
 */
#include "pgn/view/pgn_windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

namespace tav::pgn {

namespace {

// "\r\n" is replaced first; otherwise it would become two line breaks. "a\r\nb\rc" becomes
// "a\nb\nc".
QString Q(const std::string& s) {
  return QString::fromStdString(s).replace("\r\n", "\n").replace('\r', '\n');
}

// QString::toStdString yields UTF-8 bytes.
std::string S(const QString& s) {
  return s.toStdString();
}

// Runs f on the user-interface thread; from another thread it waits there.
template <class F>
void OnUiThread(F&& f) {
  // On the user-interface thread f runs directly, since a blocking queued call to that same thread
  // would deadlock.
  if (QThread::currentThread() == qApp->thread()) {
    f();
    return;
  }
  // The caller is blocked until f has run, so lambdas that capture the caller's locals by
  // reference remain valid.
  QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  // The box is a child of the dialog, so the dialog owns it.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QLabel* Bold(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

}  // namespace

// ---- "Import PGN" and "Paste PGN" --------------------------------------------

TImportOptionsDialog::TImportOptionsDialog(TImportWindowKind kind, QWidget* parent)
    : QDialog(parent) {
  // The kind sets the title, the capitalisation of the labels, and whether a file label exists.
  // fFile is created only for a file import, and Load tests it before use.
  const bool file = kind == TImportWindowKind::kImportFile;
  setWindowTitle(file ? "Import PGN" : "Paste PGN");
  auto* layout = new QVBoxLayout(this);
  if (file) {
    layout->addWidget(new QLabel("Importing From:", this));
    fFile = Bold("", this);
    fFile->setWordWrap(true);
    fFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fFile);
  }
  auto* plies = new QHBoxLayout;
  fPlies = new QSpinBox(this);
  // A form with only Kind set supplies the spin box range, so the dialog's limits come from the
  // form's rules.
  TImportOptionsForm limits;
  limits.Kind = kind;
  // The range is set before Load calls setValue, so a stored ply count outside the range is
  // clamped by QSpinBox.
  fPlies->setRange(limits.MinimumPlies(), limits.MaximumPlies());
  plies->addWidget(new QLabel(file ? "Number of Plies to Import" : "Number of plies to import"));
  plies->addWidget(fPlies);
  plies->addStretch();
  layout->addLayout(plies);
  fHeader = new QCheckBox(file ? "Put the Game Header in the Last Position's Comment"
                               : "Put the game information in the last position's comment",
                          this);
  layout->addWidget(fHeader);
  fDuplicates = new QCheckBox("Do not import duplicate comment lines", this);
  layout->addWidget(fDuplicates);
  auto* novelties = new QGroupBox("Highlight Novelties", this);
  auto* colours = new QHBoxLayout(novelties);
  fGreen = new QCheckBox("Green", novelties);
  fYellow = new QCheckBox("Yellow", novelties);
  fRed = new QCheckBox("Red", novelties);
  // The group box only groups the three colours visually. They are separate check boxes and any
  // combination can be ticked.
  for (QCheckBox* c : {fGreen, fYellow, fRed}) colours->addWidget(c);
  layout->addWidget(novelties);
  layout->addWidget(OkCancel(this));
}

// The file name is only shown. Save never writes it back.
void TImportOptionsDialog::Load(const TImportOptionsForm& form) {
  if (fFile) fFile->setText(Q(form.FileName));
  fPlies->setValue(form.NumberOfPlies);
  fHeader->setChecked(form.PutGameHeader);
  fDuplicates->setChecked(form.SuppressDuplicateCommentLines);
  fGreen->setChecked(form.Green);
  fYellow->setChecked(form.Yellow);
  fRed->setChecked(form.Red);
}

void TImportOptionsDialog::Save(TImportOptionsForm& form) const {
  form.NumberOfPlies = fPlies->value();
  form.PutGameHeader = fHeader->isChecked();
  form.SuppressDuplicateCommentLines = fDuplicates->isChecked();
  form.Green = fGreen->isChecked();
  form.Yellow = fYellow->isChecked();
  form.Red = fRed->isChecked();
}

// On Cancel the form is left untouched.
bool TImportOptionsDialog::Execute(TImportOptionsForm& form) {
  Load(form);
  if (exec() != QDialog::Accepted) return false;
  Save(form);
  return true;
}

// ---- "Name Imported Positions" -------------------------------------------------

TFENNamingDialog::TFENNamingDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Name Imported Positions");
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "This PGN file contains endgame positions and/or tactics puzzles. The starting position "
      "of each puzzle should be given a unique name.",
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  fGame = new QLabel(this);
  fGame->setFrameShape(QFrame::StyledPanel);
  fGame->setWordWrap(true);
  fGame->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fGame);
  fChoices = new QButtonGroup(this);
  const char* texts[] = {"Do Not Name Them",          "Create Sequential Names",
                         "Use White Player Names",    "Use Black Player Names",
                         "Use White and Black Names", "Use FEN Notation"};
  // Button ids start at 1, so checkedId's -1 for "none checked" cannot be mistaken for the first
  // choice.
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(texts[i], this);
    fChoices->addButton(b, i + 1);
    layout->addWidget(b);
  }
  auto* form = new QFormLayout;
  fName = new QLineEdit(this);
  fNumber = new QSpinBox(this);
  fNumber->setRange(0, 999999);
  form->addRow("Sequential Position Name", fName);
  form->addRow("Start With Number", fNumber);
  layout->addLayout(form);
  fDoNotOverwrite = new QCheckBox("Do Not Overwrite Existing Names", this);
  layout->addWidget(fDoNotOverwrite);
  fPreview = Bold("", this);
  layout->addWidget(fPreview);
  layout->addWidget(OkCancel(this));
  // textEdited and idClicked fire only on user actions, not on the programmatic setText and
  // setChecked calls in Load.
  connect(fChoices, &QButtonGroup::idClicked, this, [this] { Refresh(); });
  connect(fName, &QLineEdit::textEdited, this, [this] { Refresh(); });
  connect(fNumber, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Refresh(); });
}

void TFENNamingDialog::Load(const TFENNamingForm& form) {
  fForm = form;
  fGame->setText(Q("White: " + form.White + "\nBlack: " + form.Black + "\nFEN: " + form.FEN));
  // An exclusive group will not let its checked button be unchecked. Exclusivity is lifted so that
  // a Choice matching no id, such as 0, leaves every button unchecked.
  fChoices->setExclusive(false);
  for (QAbstractButton* b : fChoices->buttons()) b->setChecked(fChoices->id(b) == form.Choice);
  fChoices->setExclusive(true);
  fName->setText(Q(form.SequentialName));
  {
    // Without the blocker, valueChanged would run Refresh and Save before fDoNotOverwrite is set,
    // copying that check box's old state into fForm.
    const QSignalBlocker block(fNumber);
    fNumber->setValue(form.StartNumber);
  }
  fDoNotOverwrite->setChecked(form.DoNotOverwrite);
  Refresh();
}

void TFENNamingDialog::Save(TFENNamingForm& form) const {
  // With no button checked, checkedId is -1 and the choice is stored as 0.
  form.Choice = std::max(0, fChoices->checkedId());
  form.SequentialName = S(fName->text());
  form.StartNumber = fNumber->value();
  form.DoNotOverwrite = fDoNotOverwrite->isChecked();
}

void TFENNamingDialog::Refresh() {
  // The widgets are copied into fForm first, so Preview and SequentialControlsEnabled see what is
  // currently entered.
  Save(fForm);
  fPreview->setText(Q(fForm.Preview()));
  fName->setEnabled(fForm.SequentialControlsEnabled());
  fNumber->setEnabled(fForm.SequentialControlsEnabled());
}

bool TFENNamingDialog::Execute(TFENNamingForm& form) {
  Load(form);
  if (exec() != QDialog::Accepted) return false;
  Save(form);
  return true;
}

// ---- "Export PGN" --------------------------------------------------------------

TExportOptionsDialog::TExportOptionsDialog(TExportWindowKind kind, QWidget* parent)
    : QDialog(parent) {
  // Kind is set first because ChooseFile and Execute read it from fForm.
  fForm.Kind = kind;
  setWindowTitle("Export PGN");
  auto* layout = new QVBoxLayout(this);
  auto* file = new QHBoxLayout;
  auto* where = new QVBoxLayout;
  where->addWidget(new QLabel("Export To:", this));
  fExportTo = Bold("", this);
  fExportTo->setWordWrap(true);
  where->addWidget(fExportTo);
  // Only the tree export has a folder label. fFolder stays unset otherwise and is tested before
  // use.
  if (kind == TExportWindowKind::kTree) {
    where->addWidget(new QLabel("In Folder:", this));
    fFolder = new QLabel(this);
    fFolder->setWordWrap(true);
    where->addWidget(fFolder);
  }
  file->addLayout(where, 1);
  auto* choose = new QPushButton("PGN File...", this);
  connect(choose, &QPushButton::clicked, this, [this] { ChooseFile(); });
  file->addWidget(choose, 0, Qt::AlignTop);
  layout->addLayout(file);
  fComments = new QCheckBox("Export Comments", this);
  layout->addWidget(fComments);
  auto* mode = new QHBoxLayout;
  fAppend = new QRadioButton("Append", this);
  fErase = new QRadioButton("Erase", this);
  mode->addWidget(fAppend);
  mode->addWidget(fErase);
  mode->addStretch();
  layout->addLayout(mode);
  auto* tags = new QFormLayout;
  // For a positive length, the width is capped at length plus 4 widths of "0"; the year field gets
  // 8. A length of 0 leaves the default width.
  auto edit = [this](int length) {
    auto* e = new QLineEdit(this);
    if (length > 0) e->setMaximumWidth(e->fontMetrics().horizontalAdvance('0') * (length + 4));
    return e;
  };
  fEvent = edit(0);
  fSite = edit(0);
  fYear = edit(4);
  fMonth = edit(2);
  fDay = edit(2);
  fRound = edit(2);
  fWhite = edit(0);
  fBlack = edit(0);
  fECO = edit(5);
  auto* date = new QHBoxLayout;
  for (QLineEdit* e : {fYear, fMonth, fDay}) date->addWidget(e);
  date->addStretch();
  tags->addRow("Event", fEvent);
  tags->addRow("Site", fSite);
  tags->addRow("Date", date);
  tags->addRow("Round", fRound);
  tags->addRow("White", fWhite);
  tags->addRow("Black", fBlack);
  tags->addRow("ECO", fECO);
  fResult = new QComboBox(this);
  // The items come from the form's own list, so ResultItem indexes the same entries.
  for (const char* item : TExportOptionsForm::kResultItems) fResult->addItem(item);
  tags->addRow("Result", fResult);
  layout->addLayout(tags);
  layout->addWidget(OkCancel(this));
}

void TExportOptionsDialog::Load(const TExportOptionsForm& form) {
  fForm = form;
  fExportTo->setText(Q(form.ExportToText()));
  if (fFolder) fFolder->setText(Q(form.FolderText()));
  fComments->setChecked(form.ExportComments);
  // Auto-exclusivity is turned off while both flags are set exactly as the form gives them, then
  // turned back on.
  fAppend->setAutoExclusive(false);
  fErase->setAutoExclusive(false);
  fAppend->setChecked(form.Append);
  fErase->setChecked(form.Erase);
  fAppend->setAutoExclusive(true);
  fErase->setAutoExclusive(true);
  fEvent->setText(Q(form.Event));
  fSite->setText(Q(form.Site));
  fYear->setText(Q(form.Year));
  fMonth->setText(Q(form.Month));
  fDay->setText(Q(form.Day));
  fRound->setText(Q(form.Round));
  fWhite->setText(Q(form.White));
  fBlack->setText(Q(form.Black));
  fECO->setText(Q(form.ECO));
  fResult->setCurrentIndex(form.ResultItem);
}

void TExportOptionsDialog::Save(TExportOptionsForm& form) const {
  // The file name comes from fForm because it changes only through ChooseFile.
  form.FileName = fForm.FileName;
  form.ExportComments = fComments->isChecked();
  form.Append = fAppend->isChecked();
  form.Erase = fErase->isChecked();
  form.Event = S(fEvent->text());
  form.Site = S(fSite->text());
  form.Year = S(fYear->text());
  form.Month = S(fMonth->text());
  form.Day = S(fDay->text());
  form.Round = S(fRound->text());
  form.White = S(fWhite->text());
  form.Black = S(fBlack->text());
  form.ECO = S(fECO->text());
  form.ResultItem = fResult->currentIndex();
}

void TExportOptionsDialog::ChooseFile() {
  const bool tree = fForm.Kind == TExportWindowKind::kTree;
  QFileDialog dialog(this, "PGN File", Q(fForm.FileName), "PGN files (*.PGN *.pgn)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Choosing an existing file asks no overwrite question here.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // For a tree export, a name typed without a suffix gets ".PGN".
  if (tree) dialog.setDefaultSuffix("PGN");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // fOptions is set only while Execute is running exec, and the button can be pressed only then,
  // so the dereference has a target.
  fForm.ChooseFile(S(dialog.selectedFiles().first()), *fOptions);
  fExportTo->setText(Q(fForm.ExportToText()));
  if (fFolder) fFolder->setText(Q(fForm.FolderText()));
}

// fOptions points at the caller's options during exec so ChooseFile can use them. Save and
// StoreInto run whether or not OK was pressed, so edits reach options on Cancel too; only the
// return value reports the choice.
bool TExportOptionsDialog::Execute(TPGNExportOptions& options) {
  fOptions = &options;
  Load(TExportOptionsForm::Load(fForm.Kind, options));
  const bool ok = exec() == QDialog::Accepted;
  Save(fForm);
  fForm.StoreInto(options);
  fOptions = nullptr;
  return ok;
}

// ---- progress and summary --------------------------------------------------------

TImportProgressDialog::TImportProgressDialog(TPGNImportJob& job, QWidget* parent)
    : QDialog(parent), fJob(job) {
  setWindowTitle("Importing PGN");
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Importing From:", this));
  auto* file = Bold(Q(std::filesystem::path(job.FileName()).filename().string()), this);
  file->setToolTip(Q(job.FileName()));
  layout->addWidget(file);
  auto* figures = new QFormLayout;
  fGames = new QLabel(this);
  fMoves = new QLabel(this);
  fPlayers = new QLabel(this);
  // Plain text, so player names containing markup characters are shown as written.
  fPlayers->setTextFormat(Qt::PlainText);
  figures->addRow("Games imported:", fGames);
  figures->addRow("New moves:", fMoves);
  figures->addRow("Reading:", fPlayers);
  layout->addLayout(figures);
  fBar = new QProgressBar(this);
  fBar->setRange(0, 100);
  layout->addWidget(fBar);
  auto* bottom = new QHBoxLayout;
  fTimeLeft = new QLabel(this);
  bottom->addWidget(fTimeLeft, 1);
  fStop = new QPushButton("Stop", this);
  connect(fStop, &QPushButton::clicked, this, [this] { reject(); });
  bottom->addWidget(fStop);
  layout->addLayout(bottom);
  // Every 100 ms the job's figures are polled, and Refresh also closes the window once the job has
  // finished.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { Refresh(); });
  timer->start(100);
  Refresh();
}

void TImportProgressDialog::Refresh() {
  const TImportProgressTexts t = fJob.ProgressTexts();
  fGames->setText(Q(t.Games));
  fMoves->setText(Q(t.NewMoves));
  const QString players = Q(t.Players);
  // Long player strings are cut with an ellipsis at 360 pixels, so the window does not grow.
  fPlayers->setText(fPlayers->fontMetrics().elidedText(players, Qt::ElideRight, 360));
  fBar->setValue(t.Percent);
  fTimeLeft->setText(fJob.Stopping() ? QString("Stopping after this game...") : Q(t.TimeLeft));
  // The check on isVisible keeps the Refresh call in the constructor from accepting before exec
  // has opened the window.
  if (fJob.Finished() && isVisible()) accept();
}

// QDialog::reject is not called. The window stays open until the job has finished and Refresh
// accepts it, and disabling Stop makes repeated presses do nothing.
void TImportProgressDialog::reject() {
  // Stop, Escape and the close box: the import stops between games and
  // the window closes when it has.
  fJob.Stop();
  fStop->setEnabled(false);
  Refresh();
}

TImportSummaryDialog::TImportSummaryDialog(const TPGNImportSummary& summary, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("PGN Import Summary");
  const TImportSummaryTexts t = ImportSummaryTexts(summary);
  auto* layout = new QVBoxLayout(this);
  // The message row and the "Left Out" row appear only when their text is not empty.
  if (!t.Message.empty()) {
    auto* message = Bold(Q(t.Message), this);
    message->setWordWrap(true);
    layout->addWidget(message);
  }
  auto* rows = new QFormLayout;
  auto* from = new QLabel(Q(t.ImportingFrom), this);
  from->setWordWrap(true);
  rows->addRow("Importing From:", from);
  rows->addRow("Lines Read:", new QLabel(Q(t.LinesRead), this));
  rows->addRow("Games Imported:", new QLabel(Q(t.GamesImported), this));
  rows->addRow("Positions Added:", new QLabel(Q(t.PositionsAdded), this));
  rows->addRow("New Moves:", new QLabel(Q(t.CandidatesAdded), this));
  if (!t.Skipped.empty()) {
    auto* skipped = new QLabel(Q(t.Skipped), this);
    skipped->setWordWrap(true);
    rows->addRow("Left Out:", skipped);
  }
  rows->addRow("Time Elapsed:", new QLabel(Q(t.TimeElapsed), this));
  layout->addLayout(rows);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(ok);
}

TExportProgressDialog::TExportProgressDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Export Ebook to PGN");
  setMinimumWidth(360);
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QFormLayout;
  fPositions = new QLabel("0", this);
  row->addRow("Positions:", fPositions);
  layout->addLayout(row);
  fBar = new QProgressBar(this);
  layout->addWidget(fBar);
  auto* stop = new QPushButton("Stop", this);
  // Stop only sets fStopRequested; the dialog itself never ends the work.
  connect(stop, &QPushButton::clicked, this, [this] { fStopRequested = true; });
  layout->addWidget(stop, 0, Qt::AlignRight);
}

// The third argument is unused.
void TExportProgressDialog::Report(std::int64_t done, std::int64_t total, const std::string&) {
  fPositions->setText(QLocale::c().toString(qlonglong(done)));
  // The range is capped at 1 << 30 so the conversion to int cannot overflow.
  fBar->setRange(0, int(std::min<std::int64_t>(total, 1 << 30)));
  fBar->setValue(int(std::min<std::int64_t>(done, total)));
  // The window's events (Stop among them) run now and then.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The work runs on the user-interface thread, so without this the Stop click and repaints would
  // never be handled. They are processed at most once every 50 ms.
  if (now - fLastEvents >= 50) {
    fLastEvents = now;
    QApplication::processEvents();
  }
}

// ---- the program's windows ------------------------------------------------------------

void TQtPGNWindows::UiThreadPrompts::Message(const std::string& text) {
  // Each prompt forwards to fPrompts on the user-interface thread and waits there, so text can be
  // captured by reference.
  OnUiThread([&] { fPrompts.Message(text); });
}
void TQtPGNWindows::UiThreadPrompts::Information(const std::string& text) {
  OnUiThread([&] { fPrompts.Information(text); });
}
void TQtPGNWindows::UiThreadPrompts::Error(const std::string& text) {
  OnUiThread([&] { fPrompts.Error(text); });
}
Answer TQtPGNWindows::UiThreadPrompts::Question(const std::string& text, bool cancel) {
  Answer a = Answer::kNo;
  // The answer is carried out of the lambda through a, which the blocking call has filled in by
  // the time it is returned.
  OnUiThread([&] { a = fPrompts.Question(text, cancel); });
  return a;
}
Answer TQtPGNWindows::UiThreadPrompts::Confirm(const std::string& text) {
  Answer a = Answer::kCancel;
  OnUiThread([&] { a = fPrompts.Confirm(text); });
  return a;
}
void TQtPGNWindows::UiThreadPrompts::Beep() {
  OnUiThread([&] { fPrompts.Beep(); });
}

bool TQtPGNWindows::UiThreadNaming::Ask(const std::string& white, const std::string& black,
                                        const std::string& fen, TFENNamingOptions& options) {
  bool ok = false;
  OnUiThread([&] {
    TFENNamingForm form = TFENNamingForm::Load(white, black, fen, options);
    // The dialog is parented to the active modal window when there is one, such as the import
    // progress window, so it appears above it; otherwise it uses fParent.
    TFENNamingDialog dialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                              : fParent);
    ok = dialog.Execute(form);
    // options change only when the dialog was accepted.
    if (ok) form.StoreInto(options);
  });
  return ok;
}

TQtPGNWindows::TQtPGNWindows(QWidget* parent, Prompts& prompts)
    : fParent(parent), fWorkerPrompts(prompts), fNaming(fParent) {}

bool TQtPGNWindows::AskImport(TImportWindowKind kind, const std::string& fileName,
                              TPGNImportOptions& options) {
  // options are written only after OK, so a cancelled window leaves them as they were.
  TImportOptionsForm form = TImportOptionsForm::Load(kind, fileName, options);
  TImportOptionsDialog dialog(kind, fParent);
  if (!dialog.Execute(form)) return false;
  form.StoreInto(options);
  return true;
}

bool TQtPGNWindows::AskImportOptions(const std::string& fileName, TPGNImportOptions& options) {
  return AskImport(TImportWindowKind::kImportFile, fileName, options);
}

bool TQtPGNWindows::AskPasteOptions(TPGNImportOptions& options) {
  // A paste has no file, so the name passed is empty.
  return AskImport(TImportWindowKind::kPaste, "", options);
}

bool TQtPGNWindows::AskExportTreeOptions(TPGNExportOptions& options) {
  TExportOptionsDialog dialog(TExportWindowKind::kTree, fParent);
  return dialog.Execute(options);
}

bool TQtPGNWindows::AskExportLineOptions(TPGNExportOptions& options) {
  TExportOptionsDialog dialog(TExportWindowKind::kLine, fParent);
  return dialog.Execute(options);
}

void TQtPGNWindows::RunProgress(TPGNImportJob& job) {
  TImportProgressDialog dialog(job, fParent);
  // Nothing else may use the ebook while the worker writes it.
  dialog.setWindowModality(Qt::ApplicationModal);
  // A job that has already finished skips the window. One that finishes after exec starts is
  // closed by the next timer tick.
  if (!job.Finished()) dialog.exec();
}

void TQtPGNWindows::ShowSummary(const TPGNImportSummary& summary) {
  TImportSummaryDialog dialog(summary, fParent);
  dialog.exec();
}

void TQtPGNWindows::RunExport(const std::function<void(Progress&)>& work) {
  TExportProgressDialog dialog(fParent);
  // The window is shown and events run once so it is painted before work takes over this thread.
  // work receives the dialog as its Progress and runs to completion before the window is hidden.
  dialog.show();
  QApplication::processEvents();
  work(dialog);
  dialog.hide();
}

}  // namespace tav::pgn
