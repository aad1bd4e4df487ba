#pragma once
// The windows of the ICC wizard: the pre-wizard window that picks the
// chess-server client (and, on this system, the folder its logs are in), the
// start-up question, and the wizard's pages.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/interfaces.h"
#include "online/icc_wizard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tav::online {

// "ICC Wizard": the wizard's explanation, the client ("ICC Interface"), and
// the folder that holds the client's PGN logs.
class TIccPreWizardDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TIccPreWizardDialog(QWidget* parent = nullptr);

  // The client chosen, none on Cancel; logFolder is shown and takes the
  // folder the user picks.
  std::optional<TIccInterface> Execute(std::filesystem::path& logFolder);

  void SetLogFolder(const std::filesystem::path& folder);
  std::filesystem::path LogFolder() const;
  TIccInterface Choice() const;
  QRadioButton* InterfaceButton(TIccInterface choice) const {
    return fInterfaces[static_cast<int>(choice)];
  }
  QPushButton* ChooseFolderButton() const { return fChooseFolder; }

 private:
  QRadioButton* fInterfaces[4] = {};
  QLineEdit* fFolder = nullptr;
  QPushButton* fChooseFolder = nullptr;
};

// The start-up question, also titled "ICC Wizard": "Yes" or "Later", and
// "Don't show this message again".
class TIccStartupDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TIccStartupDialog(QWidget* parent = nullptr);
  TIccStartupAnswer Execute();
  QCheckBox* DontShowAgainBox() const { return fDontShow; }
  QPushButton* YesButton() const { return fYes; }
  QPushButton* LaterButton() const { return fLater; }

 private:
  QCheckBox* fDontShow = nullptr;
  QPushButton* fYes = nullptr;
  QPushButton* fLater = nullptr;
};

// One page of the wizard: texts, a file with the buttons that choose it,
// a handle edit, and the page's own buttons. A page does not close on OK
// until its check passes.
class TIccWizardPage : public QDialog {
  Q_OBJECT

 public:
  explicit TIccWizardPage(QWidget* parent = nullptr);
  QLabel* AddText(const std::string& text);
  QLineEdit* AddEdit();
  // A label showing file, and under it a button per caption; a click runs
  // choose(file) and shows what it returns.
  QLabel* AddFile(
      std::string& file,
      const std::vector<
          std::pair<QString, std::function<std::optional<std::string>(const std::string&)>>>&
          buttons);
  // The page's closing buttons: each returns its own code from exec() once
  // check (run for accepting buttons) gives "".
  QPushButton* AddButton(const QString& text, int code, std::function<bool()> check = {});
  QPushButton* Button(const QString& text) const;

 private:
  QWidget* fBody = nullptr;
  QWidget* fButtonRow = nullptr;
  QList<QPushButton*> fButtons;
  bool fHasDefault = false;
};

// The wizard's pages as windows. Messages of their checks go to prompts;
// the file windows are dialogs.
class TQtIccWizardPages : public TIccWizardPages {
 public:
  TQtIccWizardPages(Prompts& prompts, FileDialogs& dialogs, QWidget* parent = nullptr)
      : fPrompts(prompts), fDialogs(dialogs), fParent(parent) {}
  TIccWatchChoice AskToWatch(const std::string& fileName) override;
  std::optional<std::string> AskHandle() override;
  std::optional<std::string> AskPGNFile(const std::string& proposal) override;
  std::optional<std::string> AskEbook(const TIccEbookPage& page) override;

  // Runs a page; tests replace it to answer pages without showing them.
  std::function<int(TIccWizardPage&)> Run = [](TIccWizardPage& page) { return page.exec(); };

 private:
  Prompts& fPrompts;
  FileDialogs& fDialogs;
  QWidget* fParent;
};

}  // namespace tav::online
