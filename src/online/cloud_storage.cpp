/*
 * Drives the cloud storage window. It keeps the sorted local ebooks and the Dropbox items with
 * their selections and their size and date texts, and it works out which buttons are enabled. Each
 * Dropbox call runs as a task through Start. Start marks the controller busy and runs the work on
 * the runner's worker thread with a shared TTask. Then, on the user-interface thread, it clears
 * busy, calls the done handler and refreshes the buttons and the view. Done handlers install a new
 * listing, report through Fail or fall back to disconnected, and Fail may start a new sign-in.
 */
#include "online/cloud_storage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/utils.h"

namespace tav::online {

namespace fs = std::filesystem;

// How long the browser sign-in may take before it is given up.
constexpr int kSignInTimeoutMs = 10 * 60 * 1000;

// Shared by the work and done callbacks through shared_ptr, so it outlives a reset of fTask. Items
// receives listings, and SignIn holds a sign-in in progress.
struct TCloudStorageController::TTask {
  TCancelFlag Cancel;
  std::vector<TCloudItem> Items;
  TDropboxClient::TSignIn SignIn;
};

// "/Books/..x.4md" gives "x.4md", and "a/.." gives "" because erasing the leading dots leaves
// nothing.
std::string LocalNameForCloudFile(const std::string& cloudName) {
  std::string name = cloudName.substr(
      cloudName.find_last_of("/\\") == std::string::npos ? 0 : cloudName.find_last_of("/\\") + 1);
  name.erase(0, name.find_first_not_of('.'));
  if (name.find_first_not_of('.') == std::string::npos) return "";
  return name;
}

// At least one character must come before the extension, so "x.4md" counts and ".4md" does not.
bool IsEbookFileName(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext[0] == '.' && ext[1] == '4' &&
         std::toupper(static_cast<unsigned char>(ext[2])) == 'M' &&
         std::toupper(static_cast<unsigned char>(ext[3])) == 'D';
}

TCloudStorageController::TCloudStorageController(
    TDropboxClient& client, Prompts& prompts, UrlOpener& urls, TCloudStorageView& view,
    TTaskRunner& runner, std::function<bool(const std::string&)> isEbookOpen,
    std::function<std::string(std::int64_t)> formatDate, std::string helpAddress)
    : fClient(client),
      fPrompts(prompts),
      fUrls(urls),
      fView(view),
      fRunner(runner),
      fIsEbookOpen(std::move(isEbookOpen)),
      fFormatDate(std::move(formatDate)),
      fHelpAddress(std::move(helpAddress)) {}

TCloudStorageController::~TCloudStorageController() {
  // Asks a running task to stop; its worker keeps its own reference to the task.
  if (fTask) fTask->Cancel.Cancel();
}

void TCloudStorageController::Execute(const std::string& helpURL, const std::string& documentsPath,
                                      const std::string& openEbookFileName) {
  fHelpURL = helpURL;
  fDocumentsPath = documentsPath;
  // The trailing '/' lets names be appended directly to form paths.
  if (!fDocumentsPath.empty() && fDocumentsPath.back() != '/') fDocumentsPath += '/';
  fOpenEbookFileName = openEbookFileName;
  ListLocalFiles();
}

void TCloudStorageController::ListLocalFiles() {
  fLocalNames.clear();
  fFileNameList.clear();
  fLocalSelected = -1;
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read ends the listing quietly with the files found so far, possibly
  // none.
  for (fs::directory_iterator it(fDocumentsPath, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Folders whose names look like ebooks are left out.
    if (IsEbookFileName(name) && it->is_regular_file(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    fLocalNames.push_back(name);
    fFileNameList.push_back(fDocumentsPath + name);
    // The ebook to preselect is matched by its full path, built the same way as fFileNameList.
    if (fFileNameList.back() == fOpenEbookFileName) {
      fLocalSelected = static_cast<int>(fLocalNames.size()) - 1;
    }
  }
  SelectLocal(fLocalSelected);
}

void TCloudStorageController::SelectLocal(int index) {
  // An index out of range means no selection (-1).
  fLocalSelected = index >= 0 && index < static_cast<int>(fLocalNames.size()) ? index : -1;
  fLocalSize.clear();
  fLocalDate.clear();
  if (fLocalSelected >= 0) {
    struct stat st {};
    const std::string& path = fFileNameList[static_cast<std::size_t>(fLocalSelected)];
    // If stat fails, the size and date stay empty.
    if (::stat(path.c_str(), &st) == 0) {
      fLocalSize = ThousandsSeparated(st.st_size);
      fLocalDate = fFormatDate(st.st_mtime);
    }
  }
  UpdateButtons();
  fView.Refresh();
}

void TCloudStorageController::SelectCloud(int index) {
  fCloudSelected = index >= 0 && index < static_cast<int>(fCloudItems.size()) ? index : -1;
  fCloudSize.clear();
  fCloudDate.clear();
  if (fCloudSelected >= 0) {
    const TCloudItem& item = fCloudItems[static_cast<std::size_t>(fCloudSelected)];
    if (!item.IsFolder) fCloudSize = ThousandsSeparated(item.Size);
    // A zero date means none is known, so the text stays empty.
    if (item.Date() != 0) fCloudDate = fFormatDate(item.Date());
  }
  UpdateButtons();
  fView.Refresh();
}

// Every button is off while a task runs. Download is also enabled with nothing selected in the
// cloud, when it only reads the local folder again. A selected folder disables it.
void TCloudStorageController::UpdateButtons() {
  const bool idle = !fBusy;
  const bool cloudFile =
      fCloudSelected >= 0 && !fCloudItems[static_cast<std::size_t>(fCloudSelected)].IsFolder;
  fButtons.Connect = idle && !fAuthenticated;
  fButtons.Disconnect = idle && fAuthenticated;
  fButtons.Upload = idle && fAuthenticated && fLocalSelected >= 0;
  fButtons.Download = idle && fAuthenticated && (fCloudSelected < 0 || cloudFile);
  fButtons.Delete = idle && fAuthenticated;
  fButtons.Forget = idle && fAuthenticated;
}

void TCloudStorageController::Start(std::function<TDropboxResult(TTask&)> work,
                                    std::function<void(const TDropboxResult&, TTask&)> done,
                                    std::shared_ptr<TTask> task) {
  if (!task) task = std::make_shared<TTask>();
  // fTask is set before the work starts, so CancelSignIn and CancelTransfer reach this task.
  fTask = task;
  fBusy = true;
  UpdateButtons();
  fView.Refresh();
  // The work writes the result on the worker thread, and done reads it afterwards on the
  // user-interface thread.
  auto result = std::make_shared<TDropboxResult>();
  fRunner.Run([task, result, work = std::move(work)] { *result = work(*task); },
              [this, task, result, done = std::move(done)] {
                // fTask is cleared only when it still holds this task.
                if (fTask == task) fTask.reset();
                fBusy = false;
                // done runs before UpdateButtons, so the buttons show the state it leaves. If done
                // starts another task (Fail restarting the sign-in), fBusy is true again by then.
                done(*result, *task);
                UpdateButtons();
                fView.Refresh();
              });
}

void TCloudStorageController::Connect() {
  if (fBusy || fAuthenticated) return;
  // Without a stored sign-in, the browser sign-in replaces the listing.
  if (!fClient.HasStoredSignIn()) {
    StartSignIn();
    return;
  }
  Start([this](TTask& task) { return fClient.ListFolder("", task.Items, &task.Cancel); },
        [this](const TDropboxResult& r, TTask& task) {
          if (r.Ok()) {
            Connected(std::move(task.Items));
          } else {
            Fail(r, "The files in Dropbox could not be listed.");
          }
        });
}

void TCloudStorageController::StartSignIn() {
  auto task = std::make_shared<TTask>();
  // BeginSignIn fills in task->SignIn, including the address to open. If it fails, only the error
  // is shown and no task starts.
  const TDropboxResult begun = fClient.BeginSignIn(task->SignIn);
  if (!begun.Ok()) {
    fPrompts.Error(begun.Message);
    return;
  }
  const std::string url = task->SignIn.AuthorizeUrl;
  // The browser is on its way before the wait for its answer starts (the
  // listener holds its call until then); the "Authorize" window can cancel
  // from the start.
  fTask = task;
  fView.ShowSignInWindow(url);
  // If the browser cannot start, the address is shown for the user to open, and the wait goes on
  // all the same.
  if (!fUrls.Open(url)) {
    fPrompts.Information(
        "The browser could not be started. Open this address in a browser to "
        "sign in to Dropbox:\r" +
        url);
  }
  Start(
      [this](TTask& own) {
        // Waits at most kSignInTimeoutMs (10 minutes) for the browser's answer; the "Authorize"
        // window's Close cancels the wait through own.Cancel.
        TDropboxResult r = fClient.FinishSignIn(own.SignIn, kSignInTimeoutMs, &own.Cancel);
        if (r.Ok()) r = fClient.ListFolder("", own.Items, &own.Cancel);
        return r;
      },
      [this](const TDropboxResult& r, TTask& own) {
        fView.HideSignInWindow();
        if (r.Ok()) {
          Connected(std::move(own.Items));
        } else if (r.Error == TDropboxError::kAccessDenied) {
          fPrompts.Error(r.Message);
          SetDisconnected();
        } else if (r.Error == TDropboxError::kCancelled) {
          SetDisconnected();
        } else {
          Fail(r, "The sign-in to Dropbox did not succeed.");
        }
      },
      task);
}

void TCloudStorageController::CancelSignIn() {
  if (fTask) fTask->Cancel.Cancel();
}

void TCloudStorageController::CancelTransfer() {
  if (fTask) fTask->Cancel.Cancel();
}

void TCloudStorageController::Connected(std::vector<TCloudItem> items) {
  fAuthenticated = true;
  SetCloudItems(std::move(items));
}

void TCloudStorageController::SetCloudItems(std::vector<TCloudItem> items) {
  // By path, so that each folder comes before what it holds.
  std::sort(items.begin(), items.end(),
            [](const TCloudItem& a, const TCloudItem& b) { return a.Path < b.Path; });
  fCloudItems = std::move(items);
  // The old selection index no longer fits the new list, so it is cleared.
  SelectCloud(-1);
}

void TCloudStorageController::Disconnect() {
  if (fBusy) return;
  SetDisconnected();
}

void TCloudStorageController::SetDisconnected() {
  fAuthenticated = false;
  fCloudItems.clear();
  fCloudSelected = -1;
  fCloudSize.clear();
  fCloudDate.clear();
  UpdateButtons();
  fView.Refresh();
}

// A cancellation is only reported, and the state is kept. An expired or withdrawn sign-in
// disconnects and offers a new sign-in. Any other failure shows `what` with the client's message.
// Before the controller is connected (a failed Connect), the state also resets.
void TCloudStorageController::Fail(const TDropboxResult& result, const std::string& what) {
  if (result.Error == TDropboxError::kCancelled) {
    fPrompts.Information(result.Message);
    return;
  }
  if (result.Error == TDropboxError::kSignInNeeded || result.Error == TDropboxError::kNotSignedIn) {
    SetDisconnected();
    if (fPrompts.Question("The Dropbox sign-in has expired or was withdrawn.\rDo you want to sign "
                          "in again?") == Answer::kYes) {
      StartSignIn();
    }
    return;
  }
  fPrompts.Error(what + "\r" + result.Message);
  if (!fAuthenticated) SetDisconnected();
}

// The callback runs on the worker thread during a transfer and touches only fView, which hands the
// call to its own thread. `verb` is kept as a pointer, so it must outlive the transfer.
TTransferProgress TCloudStorageController::ProgressReporter(const char* verb) {
  return [this, verb](std::int64_t done, std::int64_t total) {
    fView.ShowProgress(done, total,
                       ThousandsSeparated(done) + " of " + ThousandsSeparated(total) + " " + verb);
  };
}

void TCloudStorageController::Upload() {
  if (fBusy || !fAuthenticated) return;
  // The progress area is opened, then hidden again when no local file is selected.
  fView.ShowProgress(0, 0, "");
  if (fLocalSelected < 0) {
    fView.HideProgress();
    return;
  }
  std::string folder;
  if (fCloudSelected >= 0) {
    const TCloudItem& item = fCloudItems[static_cast<std::size_t>(fCloudSelected)];
    // The target is the selected folder, or the folder of the selected file: "/Books/a.4md" gives
    // "/Books", so the path is "/Books/<name>". With nothing selected the path is "/<name>".
    folder = item.IsFolder ? item.Path : item.Path.substr(0, item.Path.rfind('/'));
  }
  const std::string name = fLocalNames[static_cast<std::size_t>(fLocalSelected)];
  const std::string local = fDocumentsPath + name;
  const std::string cloudPath = folder + "/" + name;
  // Copied now, so changing the option later does not affect an upload already running.
  const bool overwrite = fOverwrite;
  fIsUploading = true;
  Start(
      [this, local, cloudPath, overwrite, progress = ProgressReporter("uploaded")](TTask& task) {
        TDropboxResult r = fClient.Upload(local, cloudPath, overwrite, progress, &task.Cancel);
        // The tree shows the new file; a listing that fails keeps the old one.
        if (r.Ok() && !fClient.ListFolder("", task.Items, &task.Cancel).Ok()) task.Items.clear();
        return r;
      },
      [this, name](const TDropboxResult& r, TTask& task) {
        fIsUploading = false;
        fView.HideProgress();
        if (!r.Ok()) {
          Fail(r, "The file " + name + " could not be uploaded.");
          return;
        }
        // Empty Items means the new listing failed, so the old tree stays.
        if (!task.Items.empty()) SetCloudItems(std::move(task.Items));
        fPrompts.Message("File " + name + " uploaded");
      });
}

void TCloudStorageController::Download() {
  if (fBusy || !fAuthenticated) return;
  // With no file selected, Download only reads the local folder again.
  if (fCloudSelected < 0 || fCloudItems[static_cast<std::size_t>(fCloudSelected)].IsFolder) {
    ListLocalFiles();
    return;
  }
  const TCloudItem item = fCloudItems[static_cast<std::size_t>(fCloudSelected)];
  const std::string name = LocalNameForCloudFile(item.Name);
  // Names such as ".." leave nothing usable after LocalNameForCloudFile.
  if (name.empty()) {
    fPrompts.Error("The name \"" + item.Name + "\" cannot be used for a file on this computer.");
    return;
  }
  const std::string local = fDocumentsPath + name;
  std::error_code ec;
  // An error while checking counts as the file not existing.
  if (fs::exists(local, ec)) {
    if (fIsEbookOpen(local)) {
      fPrompts.Message("This ebook is open in a window. Close it before replacing it.");
      return;
    }
    if (fPrompts.Confirm("This file already exists. Is it OK to overwrite it with the file "
                         "downloaded from the cloud?") != Answer::kOk) {
      return;
    }
  }
  // The total comes from the item's size in the listing.
  fView.ShowProgress(0, item.Size, "");
  fIsDownloading = true;
  Start([this, item, local, progress = ProgressReporter("downloaded")](
            TTask& task) { return fClient.Download(item, local, progress, &task.Cancel); },
        [this, name](const TDropboxResult& r, TTask&) {
          fIsDownloading = false;
          fView.HideProgress();
          if (!r.Ok()) {
            Fail(r, "The file " + name + " could not be downloaded.");
            return;
          }
          fPrompts.Message("File " + name + " downloaded");
          // The new file is listed again, and the open ebook is selected again if there is one.
          ListLocalFiles();
        });
}

void TCloudStorageController::Delete() {
  // Folders can be deleted as well as files.
  if (fBusy || !fAuthenticated || fCloudSelected < 0) return;
  const TCloudItem item = fCloudItems[static_cast<std::size_t>(fCloudSelected)];
  if (fPrompts.Question("Are you sure you want to delete \"" + item.Name + "\" from the cloud?") !=
      Answer::kYes) {
    return;
  }
  Start(
      [this, item](TTask& task) {
        TDropboxResult r = fClient.Delete(item, &task.Cancel);
        if (r.Ok() && !fClient.ListFolder("", task.Items, &task.Cancel).Ok()) task.Items.clear();
        return r;
      },
      [this, item](const TDropboxResult& r, TTask& task) {
        if (!r.Ok()) {
          Fail(r, "\"" + item.Name + "\" could not be deleted.");
          return;
        }
        if (task.Items.empty()) {
          // Without a new listing, the item and what it held leave the tree.
          std::vector<TCloudItem> kept;
          for (const TCloudItem& i : fCloudItems) {
            // The check uses the path plus "/", so deleting "/Books" keeps "/Books2" but drops
            // "/Books/a.4md".
            if (i.Path != item.Path && i.Path.rfind(item.Path + "/", 0) != 0) kept.push_back(i);
          }
          task.Items = std::move(kept);
        }
        SetCloudItems(std::move(task.Items));
      });
}

void TCloudStorageController::Forget() {
  // No connection is needed, so a stored sign-in can be forgotten while disconnected.
  if (fBusy) return;
  if (fPrompts.Question("Are you sure you want to forget this Dropbox account?") != Answer::kYes) {
    return;
  }
  Start(
      [this](TTask&) { return fClient.Forget(); },
      [this](const TDropboxResult& r, TTask&) {
        // The controller disconnects whatever the result. A kLocalFile error is the only message
        // shown. Otherwise the clearing is confirmed, and a failed request to withdraw the sign-in
        // is reported separately.
        SetDisconnected();
        if (r.Error == TDropboxError::kLocalFile) {
          fPrompts.Error(r.Message);
          return;
        }
        fPrompts.Information("Dropbox account information has been cleared.");
        if (!r.Ok()) {
          fPrompts.Information("Dropbox could not be told to withdraw the sign-in:\r" + r.Message);
        }
      });
}

void TCloudStorageController::Help() {
  // The help page is looked up under the help address; with no page name, nothing opens.
  if (!fHelpURL.empty()) fUrls.Open(AddressWithPath(fHelpAddress, "/" + fHelpURL));
}

}  // namespace tav::online
