#pragma once
// The "Dropbox" window: the ebooks on this computer and the files in
// Dropbox side by side, the buttons of the cloud storage controller, a
// progress area with "Stop" while a transfer runs, and the "Authorize"
// window while the user signs in in the browser.
#include <QDialog>
#include <QThreadPool>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/cloud_storage.h"
#include "online/view/hinted_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tav::online {

// Work on a pool thread, then its done step on the user-interface thread.
class TQtTaskRunner : public QObject, public TTaskRunner {
  Q_OBJECT

 public:
  ~TQtTaskRunner() override;
  void Run(std::function<void()> work, std::function<void()> done) override;
  // Waits until every work step has returned (done steps still to run are
  // dropped with the runner).
  void WaitForDone();

 private:
  QThreadPool fPool;
};

// "Authorize": says that the sign-in goes on in the browser, with the
// address to open by hand; "Close" gives the sign-in up.
class TAuthorizeWindow : public QDialog {
  Q_OBJECT

 public:
  TAuthorizeWindow(std::function<void()> onClose, QWidget* parent);
  void SetAddress(const std::string& url);
  QPushButton* CloseButton() const { return fClose; }

 public slots:
  void reject() override;

 private:
  std::function<void()> fOnClose;
  QLineEdit* fAddress = nullptr;
  QPushButton* fClose = nullptr;
};

// Dates as the user reads them: the locale's short date and long time.
std::string LocalDateText(std::int64_t unixSeconds);

class TCloudStorageWindow : public QDialog, public TCloudStorageView {
  Q_OBJECT

 public:
  using TTreeView = THintedView<QTreeWidget>;

  // isEbookOpen: whether an ebook window holds the file; helpAddress: the
  // base of the help pages.
  TCloudStorageWindow(TDropboxClient& client, Prompts& prompts, UrlOpener& urls,
                      std::function<bool(const std::string&)> isEbookOpen, std::string helpAddress,
                      QWidget* parent = nullptr);
  ~TCloudStorageWindow() override;

  // Lists the ebooks of documentsPath (openEbookFileName selected) and runs
  // the window; true when it was closed with "Done".
  bool Execute(const std::string& helpURL, const std::string& documentsPath,
               const std::string& openEbookFileName);
  // The first step of Execute, for tests.
  void Begin(const std::string& helpURL, const std::string& documentsPath,
             const std::string& openEbookFileName);

  TCloudStorageController& Controller() { return *fController; }
  TQtTaskRunner& Runner() { return fRunner; }
  TTreeView* LocalFilesTreeView() const { return fLocal; }
  TTreeView* CloudFilesTreeView() const { return fCloud; }
  QPushButton* Button(const QString& text) const;
  QCheckBox* OverwriteBox() const { return fOverwrite; }
  QLabel* LocalSizeLabel() const { return fLocalSize; }
  QLabel* LocalDateLabel() const { return fLocalDate; }
  QLabel* CloudSizeLabel() const { return fCloudSize; }
  QLabel* CloudDateLabel() const { return fCloudDate; }
  QWidget* ProgressArea() const { return fProgressArea; }
  QProgressBar* ProgressBar() const { return fBar; }
  QLabel* ProgressLabel() const { return fProgressText; }
  TAuthorizeWindow* AuthorizeWindow() const { return fAuthorize; }

 public slots:
  void done(int result) override;

 private:
  // TCloudStorageView
  void Refresh() override;
  void ShowProgress(std::int64_t done, std::int64_t total, const std::string& text) override;
  void HideProgress() override;
  void ShowSignInWindow(const std::string& url) override;
  void HideSignInWindow() override;

  QWidget* BuildSide(const QString& title, TTreeView*& tree, QLabel*& size, QLabel*& date);
  void ShowLocalFiles();
  void ShowCloudFiles();

  TQtTaskRunner fRunner;
  std::unique_ptr<TCloudStorageController> fController;
  TTreeView* fLocal = nullptr;
  TTreeView* fCloud = nullptr;
  QLabel* fLocalSize = nullptr;
  QLabel* fLocalDate = nullptr;
  QLabel* fCloudSize = nullptr;
  QLabel* fCloudDate = nullptr;
  QCheckBox* fOverwrite = nullptr;
  QWidget* fProgressArea = nullptr;
  QProgressBar* fBar = nullptr;
  QLabel* fProgressText = nullptr;
  TAuthorizeWindow* fAuthorize = nullptr;
  QList<QPushButton*> fButtons;
  // What the two trees show now, to rebuild them only when it changed.
  std::vector<std::string> fShownLocal;
  std::vector<std::string> fShownCloud;
};

}  // namespace tav::online
