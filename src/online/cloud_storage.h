#pragma once
// The "Dropbox" window without the window: the ebooks in the local folder,
// the files in Dropbox, the buttons' states, the transfers with their
// progress, and every message. Transfers and the sign-in run away from the
// user-interface thread through a task runner; the controller's state
// changes only on that thread, when a task is done.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "online/dropbox_client.h"

namespace tav::online {

// Runs work on a worker thread, then done on the user-interface thread.
class TTaskRunner {
 public:
  virtual ~TTaskRunner() = default;
  virtual void Run(std::function<void()> work, std::function<void()> done) = 0;
};

// What the controller asks of the window.
class TCloudStorageView {
 public:
  virtual ~TCloudStorageView() = default;
  // Buttons, labels, lists or selections changed: show them again.
  virtual void Refresh() = 0;
  // The progress area: shown at the given values, or hidden. Called from a
  // worker thread during transfers; the view hands it to its own thread.
  virtual void ShowProgress(std::int64_t done, std::int64_t total, const std::string& text) = 0;
  virtual void HideProgress() = 0;
  // The "Authorize" window while the user signs in in the browser; its
  // "Close" calls TCloudStorageController::CancelSignIn.
  virtual void ShowSignInWindow(const std::string& url) = 0;
  virtual void HideSignInWindow() = 0;
};

struct TCloudButtons {
  bool Connect = true;
  bool Disconnect = false;
  bool Upload = false;
  bool Download = false;
  bool Delete = false;
  bool Forget = false;
  friend bool operator==(const TCloudButtons&, const TCloudButtons&) = default;
};

// The local file name for a file in the cloud: the part after the last "/"
// or "\", without leading dots; "" when nothing usable is left (".", "..").
std::string LocalNameForCloudFile(const std::string& cloudName);
// Whether a name ends in ".4MD" in any letter case.
bool IsEbookFileName(const std::string& name);

class TCloudStorageController {
 public:
  // isEbookOpen: whether an ebook window holds this file. formatDate: a
  // date and time as the user reads them (Unix seconds).
  TCloudStorageController(TDropboxClient& client, Prompts& prompts, UrlOpener& urls,
                          TCloudStorageView& view, TTaskRunner& runner,
                          std::function<bool(const std::string&)> isEbookOpen,
                          std::function<std::string(std::int64_t)> formatDate,
                          std::string helpAddress);
  ~TCloudStorageController();

  // Before the window is shown: the help page's name ("" hides the help
  // button), the local folder and the ebook to preselect.
  void Execute(const std::string& helpURL, const std::string& documentsPath,
               const std::string& openEbookFileName);

  // What the window shows.
  const TCloudButtons& Buttons() const { return fButtons; }
  bool HelpVisible() const { return !fHelpURL.empty(); }
  const std::string& DocumentsPath() const { return fDocumentsPath; }
  bool Authenticated() const { return fAuthenticated; }
  bool IsDownloading() const { return fIsDownloading; }
  bool IsUploading() const { return fIsUploading; }
  // A task is running: the buttons wait for it.
  bool Busy() const { return fBusy; }
  // Local files: names without folder, their full paths, the selection (-1: none).
  const std::vector<std::string>& LocalNames() const { return fLocalNames; }
  const std::vector<std::string>& FileNameList() const { return fFileNameList; }
  int LocalSelected() const { return fLocalSelected; }
  const std::string& LocalSizeText() const { return fLocalSize; }
  const std::string& LocalDateText() const { return fLocalDate; }
  // Cloud items by path (folders before what they hold), the selection.
  const std::vector<TCloudItem>& CloudItems() const { return fCloudItems; }
  int CloudSelected() const { return fCloudSelected; }
  const std::string& CloudSizeText() const { return fCloudSize; }
  const std::string& CloudDateText() const { return fCloudDate; }
  bool Overwrite() const { return fOverwrite; }

  // The user's actions.
  void SelectLocal(int index);
  void SelectCloud(int index);
  void SetOverwrite(bool overwrite) { fOverwrite = overwrite; }
  void Connect();
  void Disconnect();
  void Upload();
  void Download();
  void Delete();
  void Forget();
  void Help();
  // "Close" of the "Authorize" window.
  void CancelSignIn();
  // "Stop" of the progress area.
  void CancelTransfer();
  // The list of local ebooks read again.
  void ListLocalFiles();

 private:
  struct TTask;
  // Runs work with a task (a new one unless given) as the running task.
  void Start(std::function<TDropboxResult(TTask&)> work,
             std::function<void(const TDropboxResult&, TTask&)> done,
             std::shared_ptr<TTask> task = nullptr);
  void StartSignIn();
  void Connected(std::vector<TCloudItem> items);
  void SetCloudItems(std::vector<TCloudItem> items);
  void SetDisconnected();
  void UpdateButtons();
  // Tells a failure; a sign-in that needs renewing offers to sign in again.
  void Fail(const TDropboxResult& result, const std::string& what);
  TTransferProgress ProgressReporter(const char* verb);

  TDropboxClient& fClient;
  Prompts& fPrompts;
  UrlOpener& fUrls;
  TCloudStorageView& fView;
  TTaskRunner& fRunner;
  std::function<bool(const std::string&)> fIsEbookOpen;
  std::function<std::string(std::int64_t)> fFormatDate;
  std::string fHelpAddress;

  std::string fHelpURL;
  std::string fDocumentsPath;  // ends with "/"
  std::string fOpenEbookFileName;
  TCloudButtons fButtons;
  bool fAuthenticated = false;
  bool fIsDownloading = false;
  bool fIsUploading = false;
  bool fBusy = false;
  bool fOverwrite = false;
  std::vector<std::string> fLocalNames;
  std::vector<std::string> fFileNameList;
  int fLocalSelected = -1;
  std::string fLocalSize;
  std::string fLocalDate;
  std::vector<TCloudItem> fCloudItems;
  int fCloudSelected = -1;
  std::string fCloudSize;
  std::string fCloudDate;
  // The task that runs, shared with its worker (cancel flag, results).
  std::shared_ptr<TTask> fTask;
};

}  // namespace tav::online
