#pragma once
// Loading the last Lichess game: the download on a worker thread of its
// own, and the main window's part, which starts it, follows its state from a
// 200 ms timer on the user-interface thread and then imports the game. One
// download at a time.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/interfaces.h"
#include "online/http_client.h"
#include "online/lichess.h"
#include "pgn/pasted_pgn.h"

namespace tav::online {

// The worker's progress as the timer reads it (kLichessWaiting is shown
// but never set).
enum TLichessLoadState : int {
  kLichessIdle = 0,
  kLichessStarting = 1,
  kLichessWaiting = 2,
  kLichessDownloaded = 3,
  kLichessFailed = 4,
};

// Downloads into an existing work file, replacing what it holds, and sets
// the state as it goes: kLichessStarting, then kLichessDownloaded or
// kLichessFailed (cancelled included).
class TLoadLichessLastGameThread {
 public:
  TLoadLichessLastGameThread(HttpClient& client, std::string url, const THttpLimits& limits,
                             std::filesystem::path workFile, std::atomic<int>& state);
  ~TLoadLichessLastGameThread();  // cancels and waits
  TLoadLichessLastGameThread(const TLoadLichessLastGameThread&) = delete;
  TLoadLichessLastGameThread& operator=(const TLoadLichessLastGameThread&) = delete;

  void Start();
  // Callable from any thread; aborts the transfer.
  void Cancel() { fCancel.Cancel(); }
  void Wait();
  // Valid once the state is kLichessDownloaded or kLichessFailed.
  const THttpResult& Result() const { return fResult; }

 private:
  void Execute();

  HttpClient& fClient;
  std::string fUrl;
  THttpLimits fLimits;
  std::filesystem::path fWorkFile;
  std::atomic<int>& fState;
  TCancelFlag fCancel;
  THttpResult fResult;
  std::thread fThread;
};

// What the loader asks of the main window.
class TLichessLoadingView {
 public:
  virtual ~TLichessLoadingView() = default;
  // The "Loading Lichess Game" window: shown (not modally) or brought forward.
  virtual void ShowLoadingWindow() = 0;
  virtual void HideLoadingWindow() = 0;
  virtual void SetLoadingStatus(const std::string& text) = 0;
  // The 200 ms timer that calls TLichessLoader::TimerTick.
  virtual void SetLoadTimerEnabled(bool enabled) = 0;
  // Runs the "Configure Lichess" window.
  virtual void ConfigureLichess() = 0;
};

class TLichessLoader {
 public:
  TLichessLoader(HttpClient& client, Prompts& prompts, Clock& clock, TLichessLoadingView& view,
                 TLichessEbooks& ebooks);
  ~TLichessLoader();  // cancels a running download
  TLichessLoader(const TLichessLoader&) = delete;
  TLichessLoader& operator=(const TLichessLoader&) = delete;

  // The menu command: asks for the set-up when it is missing; while a
  // download runs, only brings its window forward.
  void AskToLoadLastLichessGame(const TLichessSettings& settings,
                                const std::filesystem::path& temporaryFolder);
  // Starts the download into a new private work file in temporaryFolder.
  void LoadLastLichessGame(const TLichessSettings& settings,
                           const std::filesystem::path& temporaryFolder);
  // The timer's tick; a tick that arrives while one is handled is dropped.
  void TimerTick();
  // The loading window's "Cancel" (or its closing): aborts a running
  // download; otherwise hides the window.
  void Cancel();

  // A download or its import is under way.
  bool Busy() const { return fWorker != nullptr || fImporting; }
  int State() const { return fLoadState; }
  void SetLimits(const THttpLimits& limits) { fLimits = limits; }

 private:
  void EndDownload();
  void ImportDownloadedGame();

  HttpClient& fClient;
  Prompts& fPrompts;
  Clock& fClock;
  TLichessLoadingView& fView;
  TLichessEbooks& fEbooks;
  THttpLimits fLimits = kLichessLimits;

  std::atomic<int> fLoadState{kLichessIdle};
  bool fLichessTimerCalled = false;
  bool fImporting = false;
  TLichessSettings fSettings;  // as they were when the download started
  std::unique_ptr<pgn::TPastedPGNFile> fWorkFile;
  std::unique_ptr<TLoadLichessLastGameThread> fWorker;
};

}  // namespace tav::online
