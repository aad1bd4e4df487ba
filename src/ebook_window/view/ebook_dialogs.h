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
#include "pgn/view/pgn_windows.h"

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
// "About This Book": the ebook's file and counts, "OK" and "Reset to
// Default Settings...".
class TAboutEbookDialog : public QDialog {
  Q_OBJECT
 public:
  TAboutEbookDialog(const TAboutEbook& about, QWidget* parent = nullptr);
  // True when "Reset to Default Settings..." closed it.
  bool Execute();
};

// "Copy Ebook" and "Rename Ebook": one name box.
class TEbookNameDialog : public QDialog {
  Q_OBJECT
 public:
  TEbookNameDialog(const std::string& caption, const std::string& label, QWidget* parent = nullptr);
  std::optional<std::string> Execute(const std::string& name);
  QLineEdit* NameEditor() const { return fName; }

 private:
  QLineEdit* fName;
};

class TQtEbookDialogs : public TEbookDialogs {
 public:
  TQtEbookDialogs(QWidget* parent, T2DPieceLibraryPNG& library, Prompts& prompts)
      : fParent(parent), fLibrary(library), fPrompts(prompts), fPGN(parent, prompts) {}
  std::optional<int> EditNumericAssessment(int value) override;
  std::optional<std::string> EditPositionName(const std::string& name) override;
  std::optional<std::string> JumpToBoard(TJumpToBoard& list) override;
  std::optional<TSetupResult> SetUpPosition(TBook45& book, const ChessBoardType& board) override;
  void RunWithProgress(const std::string& caption, const std::string& heading,
                       const std::function<void(Progress&)>& work) override;
  bool AboutEbook(const TAboutEbook& about) override;
  std::optional<std::string> AskEbookName(const std::string& caption, const std::string& label,
                                          const std::string& name) override;
  void ShowPragmas(const std::vector<std::string>& lines,
                   const std::function<std::string(const std::string&)>& send) override;
  pgn::TPGNImportWindows& PGNWindows() override { return fPGN; }

 private:
  QWidget* fParent;
  T2DPieceLibraryPNG& fLibrary;
  Prompts& fPrompts;
  pgn::TQtPGNWindows fPGN;
};

class TQtClipboard : public Clipboard {
 public:
  std::string Text() override;
  void SetText(const std::string& text) override;
};

}  // namespace tav
