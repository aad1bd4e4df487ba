/*
 * Builds the Lichess windows and the update window. "Configure Lichess" keeps a working copy of
 * each file path in its three panels: Load fills the handle edit, panels and check box from the
 * settings, and each Edit button opens a file window through FileDialogs and redraws its panel. OK
 * copies the widgets into a scratch TLichessSettings, runs CheckLichessSetup on it, and accepts
 * only when the check returns "". Execute then stores the widgets into the caller's settings.
 * "Loading Lichess Game" passes Cancel, Escape and the close box to onCancel and never closes
 * itself.
 */
#include "online/view/lichess_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace tav::online {

namespace {

// Both letter cases of each extension are listed, so the file windows show files of either case.
constexpr const char* kEbookFilter = "Tavolin Ebooks (*.4MD *.4md)";
constexpr const char* kPGNFilter = "PGN Game Files (*.PGN *.pgn)";
// Index into fPanels. Panels 0 and 1 are the White and Black ebooks, so any test `panel ==
// kPGNPanel` is what tells the PGN panel from the ebook panels.
constexpr int kPGNPanel = 2;

// A label that shows a path: long paths do not widen the window, the whole
// path is in the tool tip.
QLabel* PathLabel() {
  auto* label = new QLabel;
  // The Ignored horizontal policy lets the label shrink below its text's width, so a long path is
  // cut off instead of widening the window.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// "\r\n" is replaced before any lone '\r', so a CRLF line end gives one break and not two; for
// example "a\r\nb\rc" becomes "a\nb\nc".
QString WindowText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

// ---- "Configure Lichess" -----------------------------------------------------

TConfigureLichessDialog::TConfigureLichessDialog(Prompts& prompts, FileDialogs& dialogs,
                                                 QWidget* parent)
    : QDialog(parent), fPrompts(prompts), fDialogs(dialogs) {
  setWindowTitle("Configure Lichess");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  fHandle = new QLineEdit;
  fHandle->setObjectName("LichessHandleEdit");
  form->addRow("Lichess Player Name:", fHandle);
  layout->addLayout(form);
  // Panels are built in index order 0, 1, 2, matching fPanels and the indices used by NameLabel,
  // FolderLabel and EditButton.
  layout->addWidget(BuildPanel(0, "Ebook for White Games"));
  layout->addWidget(BuildPanel(1, "Ebook for Black Games"));
  layout->addWidget(BuildPanel(kPGNPanel, "PGN File for Games"));
  fAddGames = new QCheckBox("Add Games to PGN File");
  layout->addWidget(fAddGames);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  fOk = buttons->button(QDialogButtonBox::Ok);
  // accepted goes to Ok and not straight to accept, so the window stays open while the setup check
  // fails.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addStretch(1);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

QWidget* TConfigureLichessDialog::BuildPanel(int panel, const QString& title) {
  auto* box = new QGroupBox(title);
  auto* grid = new QHBoxLayout(box);
  auto* texts = new QVBoxLayout;
  // A reference into fPanels, so the widgets made here are the ones ShowPanel, EditPanel and the
  // accessors reach later.
  TPanel& p = fPanels[panel];
  p.Name = PathLabel();
  QFont bold = p.Name->font();
  bold.setBold(true);
  p.Name->setFont(bold);
  p.Folder = PathLabel();
  p.Folder->setForegroundRole(QPalette::PlaceholderText);
  texts->addWidget(p.Name);
  texts->addWidget(p.Folder);
  grid->addLayout(texts, 1);
  // The PGN panel's button bears the same caption as the ebooks'.
  p.Edit = new QPushButton("Edit Ebook");
  // panel is captured by value, so each button edits its own panel.
  connect(p.Edit, &QPushButton::clicked, this, [this, panel] { EditPanel(panel); });
  grid->addWidget(p.Edit, 0, Qt::AlignVCenter);
  return box;
}

// chosen is true for a path just picked in a file window: the name line is its file name and the
// folder line comes from FolderPart. For a stored setting, LichessFilePanel decides both lines and
// is told whether this is the PGN panel. Either way the tool tips hold the full path, and Path
// becomes the new working copy.
void TConfigureLichessDialog::ShowPanel(int panel, const std::string& path, bool chosen) {
  TPanel& p = fPanels[panel];
  p.Path = path;
  TFilePanelText text;
  if (chosen) {
    // For example, "C:/Books/White.4md" gives the name "White.4md".
    text = {std::filesystem::path(path).filename().string(), FolderPart(path)};
  } else {
    text = LichessFilePanel(path, panel == kPGNPanel);
  }
  p.Name->setText(QString::fromStdString(text.Name));
  p.Folder->setText(QString::fromStdString(text.Folder));
  p.Name->setToolTip(QString::fromStdString(path));
  p.Folder->setToolTip(QString::fromStdString(path));
}

void TConfigureLichessDialog::EditPanel(int panel) {
  const std::string& current = fPanels[panel].Path;
  if (panel == kPGNPanel) {
    // The file need not exist yet: games are appended to it.
    const std::string start = current.empty() ? fPGNFolder : current;
    const auto chosen = fDialogs.SaveFile("PGN File for Games", start, kPGNFilter);
    if (!chosen) return;
    // A newly picked PGN file ticks "Add Games to PGN File". On Cancel the function returns before
    // this, so the box and the panel keep their state.
    fAddGames->setChecked(true);
    ShowPanel(panel, *chosen, true);
    return;
  }
  const std::string start = current.empty() ? fBookFolder : current;
  const auto chosen = fDialogs.OpenFile(
      panel == 0 ? "Ebook for White Games" : "Ebook for Black Games", start, kEbookFilter);
  if (chosen) ShowPanel(panel, *chosen, true);
}

void TConfigureLichessDialog::Load(const TLichessSettings& settings, const std::string& bookFolder,
                                   const std::string& pgnFolder) {
  // The folders are kept for EditPanel, which opens a file window there while a panel has no path.
  fBookFolder = bookFolder;
  fPGNFolder = pgnFolder;
  fHandle->setText(QString::fromStdString(settings.LichessHandle));
  ShowPanel(0, settings.LichessWhiteRepertoire, false);
  ShowPanel(1, settings.LichessBlackRepertoire, false);
  ShowPanel(kPGNPanel, settings.LichessPGNFile, false);
  fAddGames->setChecked(settings.LichessAddGamesToPGNFile);
  fHandle->setFocus();
}

void TConfigureLichessDialog::Store(TLichessSettings& settings) const {
  // The handle is stored with blanks removed, both into the scratch settings made in Ok and into
  // the real ones.
  settings.LichessHandle = RemoveBlanks(fHandle->text().toStdString());
  settings.LichessWhiteRepertoire = fPanels[0].Path;
  settings.LichessBlackRepertoire = fPanels[1].Path;
  settings.LichessPGNFile = fPanels[kPGNPanel].Path;
  settings.LichessAddGamesToPGNFile = fAddGames->isChecked();
}

void TConfigureLichessDialog::Ok() {
  TLichessSettings candidate;
  // A scratch copy, so the caller's settings stay untouched until the window is accepted.
  Store(candidate);
  const std::string problem = CheckLichessSetup(candidate);
  // The edit shows the blank-removed name even when the check fails.
  fHandle->setText(QString::fromStdString(candidate.LichessHandle));
  if (!problem.empty()) {
    // The problem goes to Prompts and the window stays open for another try.
    fPrompts.Information(problem);
    return;
  }
  accept();
}

bool TConfigureLichessDialog::Execute(TLichessSettings& settings, const std::string& bookFolder,
                                      const std::string& pgnFolder) {
  Load(settings, bookFolder, pgnFolder);
  // On Cancel or the close box the settings are left as they were.
  if (exec() != QDialog::Accepted) return false;
  Store(settings);
  return true;
}

// ---- "Loading Lichess Game" ---------------------------------------------------

TLoadingLichessLastGameDialog::TLoadingLichessLastGameDialog(std::function<void()> onCancel,
                                                             QWidget* parent)
    : QDialog(parent), fOnCancel(std::move(onCancel)) {
  setWindowTitle("Loading Lichess Game");
  auto* layout = new QVBoxLayout(this);
  fStatus = new QLabel;
  fStatus->setObjectName("StatusText");
  fStatus->setWordWrap(true);
  // Room for three lines, so status texts of up to that many lines do not resize the window.
  fStatus->setMinimumHeight(3 * fStatus->fontMetrics().height());
  fStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(fStatus, 1);
  auto* buttons = new QDialogButtonBox;
  fCancel = buttons->addButton(QDialogButtonBox::Cancel);
  // The lambda calls the overridden reject, so Cancel reaches onCancel like Escape and the close
  // box do.
  connect(fCancel, &QPushButton::clicked, this, [this] { reject(); });
  layout->addWidget(buttons);
  setMinimumWidth(380);
}

void TLoadingLichessLastGameDialog::SetStatus(const std::string& text) {
  fStatus->setText(WindowText(text));
}

// QDialog::reject is not called, so the window stays open unless onCancel hides it; with no
// onCancel, Cancel does nothing.
void TLoadingLichessLastGameDialog::reject() {
  if (fOnCancel) fOnCancel();
}

void TLoadingLichessLastGameDialog::closeEvent(QCloseEvent* event) {
  // Closing is Cancel: the loader hides the window when nothing runs.
  event->ignore();
  reject();
}

// ---- "Update Available" -------------------------------------------------------

TUpdateAvailableDialog::TUpdateAvailableDialog(UrlOpener& urls, std::string updatePage,
                                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Update Available");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("There is an update available.");
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox;
  fCheck = buttons->addButton("Check Update", QDialogButtonBox::ActionRole);
  fDone = buttons->addButton("Done", QDialogButtonBox::AcceptRole);
  fDone->setDefault(true);
  connect(fCheck, &QPushButton::clicked, this,
          [&urls, page = std::move(updatePage)] { urls.Open(page); });
  connect(fDone, &QPushButton::clicked, this, &QDialog::accept);
  layout->addStretch(1);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

}  // namespace tav::online
