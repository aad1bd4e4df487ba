/*
 * Builds the two windows of the watched PGN files, each a view over a model object. "Watch PGN
 * File" passes every click and edit to TWatchPGNFileEditor and then redraws all its widgets from
 * the editor with ShowEditor. Load starts the editor on an entry. Execute writes the editor's
 * result back into the entry only after an OK that the editor's Ok allowed. "Watched PGN Files"
 * runs each button's action on TWatchPGNFileList and then rebuilds the list box from it with
 * ShowEntries.
 */
#include "online/view/watch_windows.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tav::online {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// ---- "Watch PGN File" -----------------------------------------------------------

TWatchPGNFileEditFileDialog::TWatchPGNFileEditFileDialog(TWatchPGNFileEditor& editor,
                                                         QWidget* parent)
    : QDialog(parent), fEditor(editor) {
  setWindowTitle("Watch PGN File");
  auto* layout = new QVBoxLayout(this);
  const char* titles[] = {"Watch This PGN File", "Move Games To This PGN File",
                          "Import Games Into This Book"};
  // Group g follows the order of titles here and of the files read in ShowEditor: 0 watched, 1
  // move-to, 2 ebook.
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(titles[g]);
    auto* row = new QHBoxLayout(box);
    fFiles[g] = new QLabel;
    // Long paths are cut off instead of widening the window; the tool tip set in ShowEditor holds
    // the whole path.
    fFiles[g]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fFiles[g]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fEdits[g] = new QPushButton("Edit");
    row->addWidget(fFiles[g], 1);
    row->addWidget(fEdits[g]);
    layout->addWidget(box);
  }
  // Each Edit button calls its editor action and then redraws every widget from the editor.
  connect(fEdits[0], &QPushButton::clicked, this, [this] {
    fEditor.EditWatchedFile();
    ShowEditor();
  });
  connect(fEdits[1], &QPushButton::clicked, this, [this] {
    fEditor.EditMoveToFile();
    ShowEditor();
  });
  connect(fEdits[2], &QPushButton::clicked, this, [this] {
    fEditor.EditEbook();
    ShowEditor();
  });

  auto* player = new QGroupBox("Import Only Games By This Player");
  auto* playerLayout = new QVBoxLayout(player);
  fPlayer = new QLineEdit;
  fPlayer->setObjectName("PlayerNameEdit");
  playerLayout->addWidget(fPlayer);
  fChoiceGroup = new QButtonGroup(this);
  const char* choices[] = {"All Games By This Player", "Only White Games By This Player",
                           "Only Black Games By This Player"};
  for (int c = 0; c < 3; ++c) {
    fChoices[c] = new QRadioButton(choices[c]);
    // Id c reaches idClicked and SetGamesChoice, so button order must match the editor's choice
    // numbers, which ShowEditor also uses to index fChoices.
    fChoiceGroup->addButton(fChoices[c], c);
    playerLayout->addWidget(fChoices[c]);
  }
  // textEdited fires only for the user's typing and not for setText, so the setText in ShowEditor
  // does not loop back here.
  connect(fPlayer, &QLineEdit::textEdited, this, [this](const QString& text) {
    fEditor.SetPlayerName(text.toStdString());
    ShowEditor();
  });
  connect(fChoiceGroup, &QButtonGroup::idClicked, this, [this](int choice) {
    fEditor.SetGamesChoice(choice);
    ShowEditor();
  });
  layout->addWidget(player);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  fOk = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // The editor decides; while Ok returns false the window stays open.
    if (fEditor.Ok()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addStretch(1);
  layout->addWidget(buttons);
  setMinimumWidth(520);
}

void TWatchPGNFileEditFileDialog::ShowEditor() {
  const std::string* files[] = {&fEditor.WatchThisPGNFile(), &fEditor.MoveGamesToThisPGNFile(),
                                &fEditor.ImportGamesIntoThisBook()};
  for (int g = 0; g < 3; ++g) {
    fFiles[g]->setText(Q(*files[g]));
    fFiles[g]->setToolTip(Q(*files[g]));
  }
  // The text is replaced only when it differs, so a redraw while the user types leaves the edit
  // and its cursor alone.
  if (fPlayer->text().toStdString() != fEditor.PlayerName())
    fPlayer->setText(Q(fEditor.PlayerName()));
  for (int c = 0; c < 3; ++c) fChoices[c]->setEnabled(fEditor.GamesChoiceEnabled());
  // GamesChoice indexes fChoices directly, so it must be 0, 1 or 2.
  fChoices[fEditor.GamesChoice()]->setChecked(true);
}

void TWatchPGNFileEditFileDialog::Load(const TWatchPGNFileRecord& entry) {
  fEditor.Begin(entry);
  // Clearing first makes ShowEditor put in the editor's player name for this entry, instead of
  // keeping text left over from the last run.
  fPlayer->clear();
  ShowEditor();
}

bool TWatchPGNFileEditFileDialog::Execute(TWatchPGNFileRecord& entry) {
  Load(entry);
  if (exec() != QDialog::Accepted) return false;
  // Apply runs only after an accepted exec, so Cancel leaves the entry unchanged.
  fEditor.Apply(entry);
  return true;
}

// ---- "Watched PGN Files" -----------------------------------------------------

TWatchPGNFilesWindow::TWatchPGNFilesWindow(TWatchPGNFileList& list, Prompts& prompts,
                                           TWatchPGNFileList::Editor editor,
                                           std::function<void()> checkNow, QWidget* parent)
    : QDialog(parent), fList(list), fPrompts(prompts), fEditor(std::move(editor)) {
  setWindowTitle("Watched PGN Files");
  auto* layout = new QHBoxLayout(this);
  fListBox = new THintedView<QListWidget>;
  fListBox->setObjectName("PGNFileListBox");
  fListBox->SetEmptyHint(
      "No PGN files are watched yet.\n\nClick \"Add File...\" and choose the PGN file your chess "
      "server's program saves your games to, or run the ICC wizard.");
  layout->addWidget(fListBox, 1);
  auto* column = new QVBoxLayout;
  // column is captured by reference and the lambda is used only inside this constructor. Each
  // button is kept in fButtons so Button can find it by caption.
  auto add = [&](const QString& text, std::function<void()> action) {
    auto* b = new QPushButton(text);
    connect(b, &QPushButton::clicked, this, std::move(action));
    column->addWidget(b);
    fButtons << b;
  };
  add("Add File...", [this] {
    fList.AddFile(fEditor);
    ShowEntries();
  });
  add("Edit File...", [this] {
    fList.EditFile(fEditor);
    ShowEntries();
  });
  add("Remove File", [this] {
    fList.RemoveFile(fPrompts);
    ShowEntries();
  });
  // checkNow runs as given, with no ShowEntries afterwards.
  add("Check Files Now...", std::move(checkNow));
  column->addStretch(1);
  add("Close", [this] { close(); });
  layout->addLayout(column);
  // Only the user's selection changes reach the list, because ShowEntries blocks this signal while
  // it rebuilds.
  connect(fListBox, &QListWidget::currentRowChanged, this, [this](int row) { fList.Select(row); });
  connect(fListBox, &QListWidget::itemDoubleClicked, this, [this] {
    fList.EditFile(fEditor);
    ShowEntries();
  });
  resize(640, 320);
  ShowEntries();
}

// A linear search by caption; nullptr when no button has that text.
QPushButton* TWatchPGNFilesWindow::Button(const QString& text) const {
  for (QPushButton* b : fButtons)
    if (b->text() == text) return b;
  return nullptr;
}

void TWatchPGNFilesWindow::ShowEntries() {
  // The selection is read before clear, and the blocker keeps clear, addItem and setCurrentRow
  // from calling fList.Select and overwriting it.
  const int selected = fList.Selected();
  const QSignalBlocker block(fListBox);
  fListBox->clear();
  for (const std::string& line : fList.Lines()) fListBox->addItem(Q(line));
  fListBox->setCurrentRow(selected);
}

}  // namespace tav::online
