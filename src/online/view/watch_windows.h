#pragma once
// The windows of the watched PGN files: "Watched PGN Files", the list of
// entries with its buttons, and "Watch PGN File", one entry's files and
// player filter.
#include <QDialog>
#include <QListWidget>
#include <array>
#include <functional>

#include "online/view/hinted_view.h"
#include "online/watch_file_editor.h"
#include "online/watched_files.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tav::online {

class TWatchPGNFileEditFileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TWatchPGNFileEditFileDialog(TWatchPGNFileEditor& editor, QWidget* parent = nullptr);

  // Edits the entry in place; true on OK.
  bool Execute(TWatchPGNFileRecord& entry);
  // Fills the window from the entry (the first step of Execute).
  void Load(const TWatchPGNFileRecord& entry);

  // Groups 0 watched file, 1 move-to file, 2 ebook.
  QLabel* FileLabel(int group) const { return fFiles[group]; }
  QPushButton* EditButton(int group) const { return fEdits[group]; }
  QLineEdit* PlayerNameEdit() const { return fPlayer; }
  QRadioButton* GamesButton(int choice) const { return fChoices[choice]; }
  QPushButton* OkButton() const { return fOk; }

 private:
  void ShowEditor();

  TWatchPGNFileEditor& fEditor;
  std::array<QLabel*, 3> fFiles{};
  std::array<QPushButton*, 3> fEdits{};
  QLineEdit* fPlayer = nullptr;
  std::array<QRadioButton*, 3> fChoices{};
  QButtonGroup* fChoiceGroup = nullptr;
  QPushButton* fOk = nullptr;
};

// Not modal; it works on the list it is given, which lives as long as the
// program.
class TWatchPGNFilesWindow : public QDialog {
  Q_OBJECT

 public:
  // editor runs "Watch PGN File" on an entry; checkNow is "Check Files Now...".
  TWatchPGNFilesWindow(TWatchPGNFileList& list, Prompts& prompts, TWatchPGNFileList::Editor editor,
                       std::function<void()> checkNow, QWidget* parent = nullptr);

  // The list shown again (after the entries changed elsewhere).
  void ShowEntries();

  THintedView<QListWidget>* PGNFileListBox() const { return fListBox; }
  QPushButton* Button(const QString& text) const;

 private:
  TWatchPGNFileList& fList;
  Prompts& fPrompts;
  TWatchPGNFileList::Editor fEditor;
  THintedView<QListWidget>* fListBox = nullptr;
  QList<QPushButton*> fButtons;
};

}  // namespace tav::online
