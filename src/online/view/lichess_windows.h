#pragma once
// The windows of the last Lichess game and of the update check: "Configure
// Lichess" (the user name and the three files), "Loading Lichess Game" (the
// download's status and "Cancel") and "Update Available".
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/interfaces.h"
#include "online/lichess.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::online {

// UTF-8 to QString; a "\r" (or "\r\n") becomes a line break.
QString WindowText(const std::string& text);

class TConfigureLichessDialog : public QDialog {
  Q_OBJECT

 public:
  TConfigureLichessDialog(Prompts& prompts, FileDialogs& dialogs, QWidget* parent = nullptr);

  // Shows the settings, runs the window and, on OK, writes the user name,
  // the three files and the check box back into settings. bookFolder and
  // pgnFolder: where the file windows start while no file is chosen.
  bool Execute(TLichessSettings& settings, const std::string& bookFolder,
               const std::string& pgnFolder);

  // The steps of Execute, for tests: fill the window, and after OK take
  // its values.
  void Load(const TLichessSettings& settings, const std::string& bookFolder,
            const std::string& pgnFolder);
  void Store(TLichessSettings& settings) const;

  QLineEdit* HandleEdit() const { return fHandle; }
  QCheckBox* AddGamesBox() const { return fAddGames; }
  // Panels 0 White ebook, 1 Black ebook, 2 PGN file.
  QLabel* NameLabel(int panel) const { return fPanels[panel].Name; }
  QLabel* FolderLabel(int panel) const { return fPanels[panel].Folder; }
  QPushButton* EditButton(int panel) const { return fPanels[panel].Edit; }
  QPushButton* OkButton() const { return fOk; }

 private:
  struct TPanel {
    QLabel* Name = nullptr;
    QLabel* Folder = nullptr;
    QPushButton* Edit = nullptr;
    std::string Path;  // the working copy
  };
  QWidget* BuildPanel(int panel, const QString& title);
  void ShowPanel(int panel, const std::string& path, bool chosen);
  void EditPanel(int panel);
  void Ok();

  Prompts& fPrompts;
  FileDialogs& fDialogs;
  std::string fBookFolder;
  std::string fPGNFolder;
  QLineEdit* fHandle = nullptr;
  QCheckBox* fAddGames = nullptr;
  QPushButton* fOk = nullptr;
  TPanel fPanels[3];
};

// Shown while the game downloads; "Cancel", Escape and the close box all
// call onCancel, which decides whether the window goes.
class TLoadingLichessLastGameDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TLoadingLichessLastGameDialog(std::function<void()> onCancel, QWidget* parent = nullptr);
  void SetStatus(const std::string& text);
  QLabel* StatusText() const { return fStatus; }
  QPushButton* CancelButton() const { return fCancel; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> fOnCancel;
  QLabel* fStatus = nullptr;
  QPushButton* fCancel = nullptr;
};

// "There is an update available." with "Check Update", which opens the
// update page, and "Done".
class TUpdateAvailableDialog : public QDialog {
  Q_OBJECT

 public:
  TUpdateAvailableDialog(UrlOpener& urls, std::string updatePage, QWidget* parent = nullptr);
  QPushButton* CheckUpdateButton() const { return fCheck; }
  QPushButton* DoneButton() const { return fDone; }

 private:
  QPushButton* fCheck = nullptr;
  QPushButton* fDone = nullptr;
};

}  // namespace tav::online
