/*
 * Runs the Lichess download on a worker thread and drives it from the user-interface thread.
 * TLichessLoader creates a work file and starts a TLoadLichessLastGameThread, which downloads into
 * that file and publishes its progress through the shared atomic fLoadState. Each timer tick reads
 * that state. Once the state shows downloaded or failed, EndDownload stops the timer, joins the
 * worker and either shows the failure or hands the file to ImportLichessGame.
 */
#include "online/lichess_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/errors.h"

namespace tav::online {
namespace {

// Sets a flag for the life of a scope, whatever way the scope is left.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TFlagGuard() { fFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& fFlag;
};

}  // namespace

TLoadLichessLastGameThread::TLoadLichessLastGameThread(HttpClient& client, std::string url,
                                                       const THttpLimits& limits,
                                                       std::filesystem::path workFile,
                                                       std::atomic<int>& state)
    : fClient(client),
      fUrl(std::move(url)),
      fLimits(limits),
      fWorkFile(std::move(workFile)),
      fState(state) {}

// Cancelling before the join aborts a transfer that is still running rather than waiting it out.
TLoadLichessLastGameThread::~TLoadLichessLastGameThread() {
  Cancel();
  Wait();
}

void TLoadLichessLastGameThread::Start() {
  fThread = std::thread([this] { Execute(); });
}

void TLoadLichessLastGameThread::Wait() {
  if (fThread.joinable()) fThread.join();
}

void TLoadLichessLastGameThread::Execute() {
  fState = kLichessStarting;
  // There is no O_CREAT, so the work file must already exist, and O_TRUNC empties it. O_NOFOLLOW
  // makes the open fail when the path's last component is a symbolic link.
  const int fd = ::open(fWorkFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fResult.Error = THttpError::kWrite;
    fResult.Message = "The temporary PGN file could not be written.";
  } else {
    fResult = GetToFile(fClient, fUrl, fLimits, fd, &fCancel);
    // A failed close after a good download is reported as a write failure; an earlier failure
    // keeps its own reason.
    if (::close(fd) != 0 && fResult.Ok()) {
      fResult.Error = THttpError::kWrite;
      fResult.Message = "The temporary PGN file could not be written.";
    }
  }
  // The result is complete before the state that allows reading it.
  fState = fResult.Ok() ? kLichessDownloaded : kLichessFailed;
}

TLichessLoader::TLichessLoader(HttpClient& client, Prompts& prompts, Clock& clock,
                               TLichessLoadingView& view, TLichessEbooks& ebooks)
    : fClient(client), fPrompts(prompts), fClock(clock), fView(view), fEbooks(ebooks) {}

TLichessLoader::~TLichessLoader() {
  fWorker.reset();
}

void TLichessLoader::AskToLoadLastLichessGame(const TLichessSettings& settings,
                                              const std::filesystem::path& temporaryFolder) {
  // During an import only a beep answers; during a download the loading window is brought forward
  // instead of a second download starting.
  if (fImporting) {
    fPrompts.Beep();
    return;
  }
  if (fWorker) {
    fView.ShowLoadingWindow();
    return;
  }
  if (!LichessIsSetUp(settings)) {
    fPrompts.Information("Lichess integration has not been set up yet.");
    fView.ConfigureLichess();
    return;
  }
  LoadLastLichessGame(settings, temporaryFolder);
}

void TLichessLoader::LoadLastLichessGame(const TLichessSettings& settings,
                                         const std::filesystem::path& temporaryFolder) {
  if (Busy()) return;
  // The handle goes into the request's path: only a real user name does.
  if (!IsValidLichessHandle(settings.LichessHandle)) {
    fPrompts.Information(InvalidHandleMessage(settings.LichessHandle));
    fView.ConfigureLichess();
    return;
  }
  try {
    fWorkFile = std::make_unique<pgn::TPastedPGNFile>(temporaryFolder, "", "LICHESS");
  } catch (const EFileProblem&) {
    fPrompts.Information("The temporary PGN file could not be created.");
    return;
  }
  // The copy makes the import and the failure messages use the handle and files the download
  // started with.
  fSettings = settings;
  // The state is reset before the worker exists, so a kLichessDownloaded or kLichessFailed left by
  // the previous run cannot end this one at the first tick.
  fLoadState = kLichessIdle;
  fWorker = std::make_unique<TLoadLichessLastGameThread>(
      fClient, LichessLastGameAddress(settings.ServiceAddress, settings.LichessHandle), fLimits,
      fWorkFile->Path(), fLoadState);
  fWorker->Start();
  fView.SetLoadTimerEnabled(true);
  fView.SetLoadingStatus("Starting...");
  fView.ShowLoadingWindow();
}

void TLichessLoader::TimerTick() {
  // EndDownload sleeps, and the import may run its own event loop, so a tick can arrive inside
  // another one; the flag drops such a tick.
  if (fLichessTimerCalled) return;
  const TFlagGuard guard(fLichessTimerCalled);
  switch (fLoadState) {
    case kLichessIdle:
      fView.SetLoadingStatus("Idle...");
      break;
    case kLichessStarting:
      fView.SetLoadingStatus("Starting...");
      break;
    case kLichessWaiting:
      fView.SetLoadingStatus("Waiting...");
      break;
    case kLichessDownloaded:
    case kLichessFailed:
      EndDownload();
      break;
    default:
      break;
  }
}

void TLichessLoader::Cancel() {
  if (fWorker) {
    fWorker->Cancel();
    fView.SetLoadingStatus("Cancelling...");
  } else {
    fView.HideLoadingWindow();
  }
}

void TLichessLoader::EndDownload() {
  // The timer is stopped first so that no further tick reaches this download.
  fView.SetLoadTimerEnabled(false);
  if (!fWorker) return;
  fWorker->Wait();
  // The result is copied before the reset, because resetting destroys the worker that holds it.
  const THttpResult result = fWorker->Result();
  fWorker.reset();
  if (!result.Ok()) {
    // On failure the work file is released and no import runs.
    fWorkFile.reset();
    // The window stays open with the reason until the user closes it.
    fView.SetLoadingStatus(result.Error == THttpError::kCancelled
                               ? LichessDownloadFailure(result, fSettings.LichessHandle)
                               : "The process failed with \r" +
                                     LichessDownloadFailure(result, fSettings.LichessHandle));
    return;
  }
  fView.SetLoadingStatus("Completed download...");
  fClock.SleepMs(100);
  fView.SetLoadingStatus("Importing game...");
  fClock.SleepMs(100);
  ImportDownloadedGame();
}

void TLichessLoader::ImportDownloadedGame() {
  // The import may run an event loop of its own (its options and progress
  // windows); the command stays refused until it is over.
  const TFlagGuard guard(fImporting);
  // Moving the file out leaves fWorkFile empty and keeps the file only until the import returns.
  const std::unique_ptr<pgn::TPastedPGNFile> workFile = std::move(fWorkFile);
  fView.HideLoadingWindow();
  ImportLichessGame(fSettings, workFile->Path(), fEbooks, fPrompts);
}

}  // namespace tav::online
