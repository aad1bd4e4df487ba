/*
 * Holds the Qt dialogs of a wizard that links a game client's PGN files to the program. There is a
 * first window to pick the client interface and the log folder, and a start-up question.
 * TIccWizardPage is a general page built up from texts, an edit, a file line with chooser buttons,
 * and a row of buttons that close it with a code. TQtIccWizardPages builds one page per question,
 * runs it through Run, and turns the code the page closed with into an answer. A check given to
 * AddButton keeps the page open until the input has no problem text, which goes to fPrompts.
 */
#include "online/view/icc_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "online/view/lichess_windows.h"

namespace tav::online {

namespace {

constexpr const char* kTitle = "ICC Wizard";
constexpr const char* kPGNFilter = "PGN Files (*.PGN *.pgn)";
constexpr const char* kEbookFilter = "Tavolin Ebooks (*.4MD *.4md)";
// These are page codes for AskToWatch. AddButton lets any code other than QDialog::Rejected become
// the default button.
constexpr int kWatch = 1;
constexpr int kSkip = 2;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// For a bare name, parent_path is empty: "a.4md" gives "", and "/x/a.4md" gives "/x".
std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

// ---- the pre-wizard window ----------------------------------------------------

TIccPreWizardDialog::TIccPreWizardDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kTitle);
  auto* layout = new QVBoxLayout(this);
  QStringList lines;
  for (const std::string& line : IccPreWizardText()) lines << Q(line);
  auto* text = new QLabel(lines.join('\n'));
  layout->addWidget(text);

  auto* box = new QGroupBox("ICC Interface ");
  auto* choices = new QVBoxLayout(box);
  auto* group = new QButtonGroup(this);
  // Radio button i gets id i, and Choice casts that index to TIccInterface, so the order of the
  // names must follow the enum.
  for (std::size_t i = 0; i < IccInterfaceNames().size(); ++i) {
    fInterfaces[i] = new QRadioButton(Q(IccInterfaceNames()[i]));
    group->addButton(fInterfaces[i], static_cast<int>(i));
    choices->addWidget(fInterfaces[i]);
  }
  // One interface is always picked, because the QButtonGroup is exclusive and the first button
  // starts checked.
  fInterfaces[0]->setChecked(true);
  layout->addWidget(box);

  // The client's log folder has no fixed place on this system.
  auto* folderBox = new QGroupBox("Folder of the PGN Files");
  auto* folderRow = new QHBoxLayout(folderBox);
  fFolder = new QLineEdit;
  fFolder->setReadOnly(true);
  fFolder->setMinimumWidth(320);
  fChooseFolder = new QPushButton("Choose Folder...");
  connect(fChooseFolder, &QPushButton::clicked, this, [this] {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, "Folder of the PGN Files", fFolder->text());
    // An empty result means the folder dialog was cancelled, and the old folder stays.
    if (!chosen.isEmpty()) fFolder->setText(chosen);
  });
  folderRow->addWidget(fFolder, 1);
  folderRow->addWidget(fChooseFolder);
  layout->addWidget(folderBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addStretch(1);
  layout->addWidget(buttons);
}

void TIccPreWizardDialog::SetLogFolder(const std::filesystem::path& folder) {
  fFolder->setText(Q(folder.string()));
}

std::filesystem::path TIccPreWizardDialog::LogFolder() const {
  return fFolder->text().toStdString();
}

TIccInterface TIccPreWizardDialog::Choice() const {
  // Checks the first four buttons. If none is checked, it falls back to kIccForWindows.
  for (int i = 0; i < 4; ++i)
    if (fInterfaces[i]->isChecked()) return static_cast<TIccInterface>(i);
  return TIccInterface::kIccForWindows;
}

std::optional<TIccInterface> TIccPreWizardDialog::Execute(std::filesystem::path& logFolder) {
  // logFolder is both input and output. It fills the field, and it is written back only on OK; on
  // Cancel it stays as it was and nullopt is returned.
  SetLogFolder(logFolder);
  if (exec() != QDialog::Accepted) return std::nullopt;
  logFolder = LogFolder();
  return Choice();
}

// ---- the start-up question ----------------------------------------------------

TIccStartupDialog::TIccStartupDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kTitle);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel("It looks like ICC for Windows is recording your games to PGN files."));
  layout->addWidget(new QLabel("Would you like some help connecting these files to Tavolin?"));
  fDontShow = new QCheckBox("Don't show this message again");
  layout->addWidget(fDontShow);
  auto* buttons = new QDialogButtonBox;
  fYes = buttons->addButton("Yes", QDialogButtonBox::AcceptRole);
  fLater = buttons->addButton("Later", QDialogButtonBox::RejectRole);
  fYes->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addStretch(1);
  layout->addWidget(buttons);
}

TIccStartupAnswer TIccStartupDialog::Execute() {
  const bool yes = exec() == QDialog::Accepted;
  // The "don't show" box is reported with either answer, including Later and Escape.
  return {yes, fDontShow->isChecked()};
}

// ---- the wizard's pages -------------------------------------------------------

TIccWizardPage::TIccWizardPage(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kTitle);
  auto* layout = new QVBoxLayout(this);
  // fBody takes what the Add methods put in later. The stretch under it keeps the button row,
  // which aligns right, at the bottom.
  fBody = new QWidget;
  auto* body = new QVBoxLayout(fBody);
  body->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fBody);
  layout->addStretch(1);
  fButtonRow = new QWidget;
  auto* row = new QHBoxLayout(fButtonRow);
  row->setContentsMargins(0, 8, 0, 0);
  row->addStretch(1);
  layout->addWidget(fButtonRow);
  setMinimumWidth(480);
}

QLabel* TIccWizardPage::AddText(const std::string& text) {
  auto* label = new QLabel(WindowText(text));
  label->setWordWrap(true);
  fBody->layout()->addWidget(label);
  return label;
}

QLineEdit* TIccWizardPage::AddEdit() {
  auto* edit = new QLineEdit;
  fBody->layout()->addWidget(edit);
  // Focus goes to the edit so the user can type at once.
  edit->setFocus();
  return edit;
}

QLabel* TIccWizardPage::AddFile(
    std::string& file,
    const std::vector<
        std::pair<QString, std::function<std::optional<std::string>(const std::string&)>>>&
        buttons) {
  auto* label = new QLabel(Q(file));
  // The Ignored width keeps a long path from widening the page. The tooltip holds the whole path.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  label->setToolTip(Q(file));
  fBody->layout()->addWidget(label);
  auto* row = new QHBoxLayout;
  for (const auto& [caption, choose] : buttons) {
    auto* b = new QPushButton(caption);
    // file is captured by reference, so it must outlive the page. The callers keep it as a local
    // next to the page and read it after Run. A chooser that returns nullopt leaves the file and
    // the label as they were.
    connect(b, &QPushButton::clicked, this, [&file, label, choose] {
      if (const std::optional<std::string> chosen = choose(file)) {
        file = *chosen;
        label->setText(Q(file));
        label->setToolTip(Q(file));
      }
    });
    row->addWidget(b);
    fButtons << b;
  }
  row->addStretch(1);
  // The cast works because fBody's layout is the QVBoxLayout made in the constructor.
  static_cast<QVBoxLayout*>(fBody->layout())->addLayout(row);
  return label;
}

QPushButton* TIccWizardPage::AddButton(const QString& text, int code, std::function<bool()> check) {
  auto* b = new QPushButton(text);
  // code is the value the page closes with, and it becomes Run's result. A check that returns
  // false keeps the page open.
  connect(b, &QPushButton::clicked, this, [this, code, check] {
    if (!check || check()) done(code);
  });
  // The first button that goes on is the one Enter presses.
  if (code != QDialog::Rejected && !fHasDefault) {
    b->setDefault(true);
    fHasDefault = true;
  }
  fButtonRow->layout()->addWidget(b);
  fButtons << b;
  return b;
}

QPushButton* TIccWizardPage::Button(const QString& text) const {
  for (QPushButton* b : fButtons)
    if (b->text() == text) return b;
  return nullptr;
}

TIccWatchChoice TQtIccWizardPages::AskToWatch(const std::string& fileName) {
  TIccWizardPage page(fParent);
  page.AddText("Do you want to \"Watch\" this PGN file?");
  QLabel* name = page.AddText(fileName);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  page.AddButton("Watch this file", kWatch);
  page.AddButton("Skip this file", kSkip);
  page.AddButton("Cancel", QDialog::Rejected);
  // Cancel, Escape and any other code all give kCancel.
  switch (Run(page)) {
    case kWatch:
      return TIccWatchChoice::kWatch;
    case kSkip:
      return TIccWatchChoice::kSkip;
    default:
      return TIccWatchChoice::kCancel;
  }
}

std::optional<std::string> TQtIccWizardPages::AskHandle() {
  TIccWizardPage page(fParent);
  page.AddText("What is your ICC handle?");
  QLineEdit* edit = page.AddEdit();
  // The check shows the problem text and keeps the page open. An empty text means the handle is
  // accepted.
  page.AddButton("OK", QDialog::Accepted, [&] {
    const std::string problem = IccHandleProblem(edit->text().toStdString());
    if (!problem.empty()) fPrompts.Message(problem);
    return problem.empty();
  });
  page.AddButton("Cancel", QDialog::Rejected);
  if (Run(page) != QDialog::Accepted) return std::nullopt;
  // The edit belongs to page, so its text is read here, before page is destroyed at the end of the
  // function.
  return edit->text().toStdString();
}

std::optional<std::string> TQtIccWizardPages::AskPGNFile(const std::string& proposal) {
  TIccWizardPage page(fParent);
  std::string file = proposal;
  page.AddText("Choose a PGN file to store the games after the moves are imported.");
  page.AddFile(file, {{"Choose PGN File...", [this](const std::string& current) {
                         // The save dialog starts at the current file, and its answer replaces
                         // that file.
                         return fDialogs.SaveFile("Choose PGN File", current, kPGNFilter);
                       }}});
  page.AddButton("OK", QDialog::Accepted, [&] {
    const std::string problem = IccPGNFileProblem(file);
    if (!problem.empty()) fPrompts.Message(problem);
    return problem.empty();
  });
  page.AddButton("Cancel", QDialog::Rejected);
  if (Run(page) != QDialog::Accepted) return std::nullopt;
  return file;
}

std::optional<std::string> TQtIccWizardPages::AskEbook(const TIccEbookPage& ebookPage) {
  TIccWizardPage page(fParent);
  std::string file = ebookPage.Proposal;
  page.AddText(ebookPage.Explanation);
  page.AddText(ebookPage.Request);
  page.AddFile(file, {{"Create New Ebook...",
                       [this](const std::string& current) {
                         return fDialogs.SaveFile("Create New Ebook", current, kEbookFilter);
                       }},
                      {"Choose Existing Ebook...", [this](const std::string& current) {
                         // The open dialog starts in the folder of the current file, not at the
                         // file itself.
                         return fDialogs.OpenFile("Choose Existing Ebook", FolderOf(current),
                                                  kEbookFilter);
                       }}});
  // OK has no check, so the file is returned as proposed or as chosen, even if it was never
  // changed.
  page.AddButton("OK", QDialog::Accepted);
  page.AddButton("Cancel", QDialog::Rejected);
  if (Run(page) != QDialog::Accepted) return std::nullopt;
  return file;
}

}  // namespace tav::online
