#pragma once
// The PGN windows (Qt 6 Widgets) over the plain forms of pgn_option_forms.h
// and the import job: "Import PGN", "Paste PGN", "Name Imported Positions",
// the two "Export PGN" windows, the import's progress and summary windows,
// and the tree export's progress window. Each window only copies between
// its form and its controls.
#include <QDialog>
#include <atomic>

#include "core/interfaces.h"
#include "pgn/pgn_import_job.h"
#include "pgn/pgn_option_forms.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tav::pgn {

class TImportOptionsDialog : public QDialog {
 public:
  TImportOptionsDialog(TImportWindowKind kind, QWidget* parent = nullptr);
  // Shows the form; true on OK with the controls copied back into it.
  bool Execute(TImportOptionsForm& form);
  void Load(const TImportOptionsForm& form);
  void Save(TImportOptionsForm& form) const;
  QSpinBox* PliesBox() const { return fPlies; }

 private:
  QLabel* fFile = nullptr;
  QSpinBox* fPlies;
  QCheckBox* fHeader;
  QCheckBox* fDuplicates;
  QCheckBox* fGreen;
  QCheckBox* fYellow;
  QCheckBox* fRed;
};

class TFENNamingDialog : public QDialog {
 public:
  explicit TFENNamingDialog(QWidget* parent = nullptr);
  bool Execute(TFENNamingForm& form);
  void Load(const TFENNamingForm& form);
  void Save(TFENNamingForm& form) const;
  QLabel* PreviewLabel() const { return fPreview; }
  QButtonGroup* Choices() const { return fChoices; }
  QLineEdit* NameBox() const { return fName; }
  QSpinBox* NumberBox() const { return fNumber; }

 private:
  void Refresh();
  TFENNamingForm fForm;
  QLabel* fGame;
  QButtonGroup* fChoices;
  QLineEdit* fName;
  QSpinBox* fNumber;
  QCheckBox* fDoNotOverwrite;
  QLabel* fPreview;
};

class TExportOptionsDialog : public QDialog {
 public:
  TExportOptionsDialog(TExportWindowKind kind, QWidget* parent = nullptr);
  // The options are stored into when the window closes, by OK or Cancel;
  // a file chosen with "PGN File..." at once. True on OK.
  bool Execute(TPGNExportOptions& options);
  void Load(const TExportOptionsForm& form);
  void Save(TExportOptionsForm& form) const;

 private:
  void ChooseFile();
  TExportOptionsForm fForm;
  TPGNExportOptions* fOptions = nullptr;
  QLabel* fExportTo;
  QLabel* fFolder = nullptr;
  QCheckBox* fComments;
  QRadioButton* fAppend;
  QRadioButton* fErase;
  QLineEdit *fEvent, *fSite, *fYear, *fMonth, *fDay, *fRound, *fWhite, *fBlack, *fECO;
  QComboBox* fResult;
};

// "Importing PGN": the file, the games and new moves so far, the game being
// read, a bar by bytes, the time left and "Stop". Closes itself when the
// job has finished; closing it otherwise asks the job to stop.
class TImportProgressDialog : public QDialog {
 public:
  explicit TImportProgressDialog(TPGNImportJob& job, QWidget* parent = nullptr);
  void Refresh();
  QPushButton* StopButton() const { return fStop; }

 protected:
  void reject() override;

 private:
  TPGNImportJob& fJob;
  QLabel *fGames, *fMoves, *fPlayers, *fTimeLeft;
  QProgressBar* fBar;
  QPushButton* fStop;
};

// "PGN Import Summary".
class TImportSummaryDialog : public QDialog {
 public:
  explicit TImportSummaryDialog(const TPGNImportSummary& summary, QWidget* parent = nullptr);
};

// "Export Ebook to PGN": positions written, a bar and "Stop"; the export
// reports to it and sees Stop while it lets the window's events run.
class TExportProgressDialog : public QDialog, public Progress {
 public:
  explicit TExportProgressDialog(QWidget* parent = nullptr);
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override { return fStopRequested; }

 protected:
  void reject() override { fStopRequested = true; }

 private:
  QLabel* fPositions;
  QProgressBar* fBar;
  bool fStopRequested = false;
  qint64 fLastEvents = 0;
};

// The program's PGN windows. Prompts are the program's message boxes; the
// worker's prompts and naming window run on the user-interface thread while
// the worker waits.
class TQtPGNWindows : public TPGNImportWindows {
 public:
  TQtPGNWindows(QWidget* parent, Prompts& prompts);
  bool AskImportOptions(const std::string& fileName, TPGNImportOptions& options) override;
  bool AskPasteOptions(TPGNImportOptions& options) override;
  bool AskExportTreeOptions(TPGNExportOptions& options) override;
  bool AskExportLineOptions(TPGNExportOptions& options) override;
  void RunProgress(TPGNImportJob& job) override;
  void ShowSummary(const TPGNImportSummary& summary) override;
  Prompts& WorkerPrompts() override { return fWorkerPrompts; }
  TFENNamingPrompt& WorkerNaming() override { return fNaming; }
  void RunExport(const std::function<void(Progress&)>& work) override;

 private:
  class UiThreadPrompts : public Prompts {
   public:
    explicit UiThreadPrompts(Prompts& prompts) : fPrompts(prompts) {}
    void Message(const std::string& text) override;
    void Information(const std::string& text) override;
    void Error(const std::string& text) override;
    Answer Question(const std::string& text, bool cancel) override;
    Answer Confirm(const std::string& text) override;
    void Beep() override;

   private:
    Prompts& fPrompts;
  };
  class UiThreadNaming : public TFENNamingPrompt {
   public:
    explicit UiThreadNaming(QWidget*& parent) : fParent(parent) {}
    bool Ask(const std::string& white, const std::string& black, const std::string& fen,
             TFENNamingOptions& options) override;

   private:
    QWidget*& fParent;
  };
  bool AskImport(TImportWindowKind kind, const std::string& fileName, TPGNImportOptions& options);

  QWidget* fParent;
  UiThreadPrompts fWorkerPrompts;
  UiThreadNaming fNaming;
};

}  // namespace tav::pgn
