#pragma once
// The ebook window's own dialogs ("Edit Numeric Assessment", "Rename
// Position", "Jump to Board"), the program's implementation of the dialog
// interface the controller uses, and the system clipboard.
#include <QDialog>
#include <memory>

#include "board/view/piece_library.h"
#include "core/interfaces.h"
#include "ebook_window/board_names.h"
#include "ebook_window/ebook_interfaces.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tav {

class TNumericAssessmentDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TNumericAssessmentDialog(QWidget* parent = nullptr);
  // Opens with the value selected; nullopt when cancelled.
  std::optional<int> Execute(int value);
  QSpinBox* ValueBox() const { return fValue; }

 private:
  QSpinBox* fValue;
};

class TRenamePositionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TRenamePositionDialog(QWidget* parent = nullptr);
  std::optional<std::string> Execute(const std::string& name);
  QLineEdit* NameEditor() const { return fName; }

 private:
  QLineEdit* fName;
};

class TJumpToBoardDialog : public QDialog {
  Q_OBJECT
 public:
  TJumpToBoardDialog(TJumpToBoard& list, QWidget* parent = nullptr);
  // The chosen name, nullopt when cancelled.
  std::optional<std::string> Execute();
  // The dialog as it is, without running it.
  QListWidget* NameList() const { return fList; }
  QPushButton* RenameButton;
  QPushButton* DeleteButton;
  QPushButton* DeleteAllButton;
  QPushButton* CancelButton;
  QPushButton* OKButton;

 private:
  void ShowNames();
  void Choose();

  TJumpToBoard& fNames;
  QListWidget* fList;
  bool fChosen = false;
};

// The dialogs on the screen, parented to the ebook window.
class TQtEbookDialogs : public TEbookDialogs {
 public:
  TQtEbookDialogs(QWidget* parent, T2DPieceLibraryPNG& library, Prompts& prompts)
      : fParent(parent), fLibrary(library), fPrompts(prompts) {}
  std::optional<int> EditNumericAssessment(int value) override;
  std::optional<std::string> EditPositionName(const std::string& name) override;
  std::optional<std::string> JumpToBoard(TJumpToBoard& list) override;
  std::optional<TSetupResult> SetUpPosition(TBook45& book, const ChessBoardType& board) override;
  void RunWithProgress(const std::string& caption, const std::string& heading,
                       const std::function<void(Progress&)>& work) override;

 private:
  QWidget* fParent;
  T2DPieceLibraryPNG& fLibrary;
  Prompts& fPrompts;
};

class TQtClipboard : public Clipboard {
 public:
  std::string Text() override;
  void SetText(const std::string& text) override;
};

}  // namespace tav
