#pragma once
// One PGN import as a window runs it: the worker thread, the figures its
// progress window shows (with an estimate of the time left), Stop, and the
// summary's texts. Only one import at a time may write to an ebook, in this
// whole process: a job holds a claim on its ebook file while it runs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/interfaces.h"
#include "pgn/pgn_importer.h"
#include "pgn/pgn_option_forms.h"
#include "pgn/pgn_options.h"
#include "store/book45.h"

namespace tav::pgn {

// A claim on an ebook file for an import (the same file under any name or
// link is one claim). Released when the object goes.
class TImportClaim {
 public:
  explicit TImportClaim(const std::string& ebookFile);
  ~TImportClaim();
  TImportClaim(const TImportClaim&) = delete;
  TImportClaim& operator=(const TImportClaim&) = delete;
  // False when another import holds the file already.
  bool Claimed() const { return fClaimed; }
  // Whether an import into this file runs now.
  static bool Running(const std::string& ebookFile);

 private:
  std::string fKey;
  bool fClaimed = false;
};

inline constexpr const char* kImportAlreadyRunning =
    "PGN games are being imported into this ebook already.\rWait until that import has ended.";

// What the progress window shows.
struct TImportProgressTexts {
  std::string Games;     // "1,234"
  std::string NewMoves;  // "56,789"
  std::string Players;   // "White - Black, Site" of the game being read
  int Percent = 0;       // by bytes read
  std::string TimeLeft;  // "About 1:15 left", or "" while too early to tell
};
TImportProgressTexts ImportProgressTexts(const TPGNImportProgress& progress,
                                         std::int64_t elapsedMs);

// What the summary window ("PGN Import Summary") shows, one text a line.
struct TImportSummaryTexts {
  std::string Message;  // "" when it ran to the end, else why it ended early
  std::string ImportingFrom;
  std::string LinesRead;        // with separators
  std::string GamesImported;    // plain digits
  std::string PositionsAdded;   // with separators
  std::string CandidatesAdded;  // with separators
  std::string Skipped;          // what was left out while reading, "" when nothing
  std::string TimeElapsed;      // "1:15"
};
TImportSummaryTexts ImportSummaryTexts(const TPGNImportSummary& summary);

class TPGNImportJob {
 public:
  // prompts and naming are called on the worker thread (a window passes
  // implementations that ask on the user-interface thread and wait).
  TPGNImportJob(TBook45& book, const TPGNImportRequest& request, const TPGNImportOptions& options,
                Prompts& prompts, TFENNamingPrompt* naming);
  ~TPGNImportJob();  // stops and waits when still running

  void Start();
  // The "Stop" button: the import ends after the game being read; what was
  // read before stays in the ebook.
  void Stop();
  bool Stopping() const { return fStopping; }
  bool Finished() const { return fWorker.Finished(); }
  void Wait();

  const std::string& FileName() const { return fFileName; }
  TPGNImportProgress LastProgress() const { return fWorker.LastProgress(); }
  std::int64_t ElapsedMs() const;
  TImportProgressTexts ProgressTexts() const {
    return ImportProgressTexts(LastProgress(), ElapsedMs());
  }
  // After Finished.
  const TPGNImportSummary& Summary() const { return fWorker.Summary(); }
  const TFENNamingOptions& FENNaming() const { return fWorker.FENNaming(); }

 private:
  class NoProgress : public Progress {
   public:
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() override { return false; }
  };
  NoProgress fNoProgress;
  std::string fFileName;
  TPGNImporterThreaded fWorker;
  std::atomic<bool> fStopping{false};
  std::chrono::steady_clock::time_point fStarted;
};

// The windows around an import: the options, the progress window with
// "Stop", the summary, and what the worker thread asks.
class TPGNImportWindows : public TPGNOptionWindows {
 public:
  // Shows the progress of a started job until it has finished.
  virtual void RunProgress(TPGNImportJob& job) = 0;
  virtual void ShowSummary(const TPGNImportSummary& summary) = 0;
  // For the worker thread: each call is shown on the user-interface thread
  // while the worker waits.
  virtual Prompts& WorkerPrompts() = 0;
  virtual TFENNamingPrompt& WorkerNaming() = 0;
  // Runs the tree export with its progress window ("Stop" included);
  // work does the export and reports to the progress it is given.
  virtual void RunExport(const std::function<void(Progress&)>& work) = 0;
};

// The import of a window into its ebook: claims the ebook (refusing, with
// kImportAlreadyRunning, when another import holds it), runs the job with
// its progress window, shows the summary when the request asks for it (else
// only an error, through prompts), and keeps the naming choices in options.
// prompts are the store's own (shown on the user-interface thread); while
// the worker runs, the store speaks through the worker's. Nullopt when it
// was refused.
std::optional<TPGNImportSummary> RunPGNImport(TBook45& book, const TPGNImportRequest& request,
                                              TPGNImportOptions& options,
                                              TPGNImportWindows& windows, Prompts& prompts);

}  // namespace tav::pgn
