/*
 * Keeps two imports from writing to one ebook at once, turns the importer's progress and summary
 * into display texts, and runs one threaded import. RunPGNImport takes a process-wide claim on the
 * ebook, points the store's prompts at the worker's, starts a TPGNImportJob, lets the window show
 * progress, waits for the worker, then restores the prompts and reports the summary. Claims are
 * keys in one set guarded by one mutex. A claim removes its key on destruction only if it was the
 * one that inserted it.
 */
#include "pgn/pgn_import_job.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "core/utils.h"

namespace tav::pgn {

namespace {

std::mutex gClaimsMutex;
// The function-local static is built on first use, so the set exists whenever any claim is made.
std::set<std::string>& Claims() {
  static std::set<std::string> claims;
  return claims;
}

// The file's identity: device and inode, so that every name of a file is
// one key; the absolute path for a file that cannot be looked at.
std::string FileKey(const std::string& file) {
  struct stat st {};
  // Device and inode make a hard link or symlink to the same file give the same key.
  if (::stat(file.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  std::error_code ec;
  // Only used when stat fails, so two names of such a file may give two keys.
  return std::filesystem::absolute(file, ec).lexically_normal().string();
}

// The estimate waits until the import has run a little: the first games
// come from the start of a file and say little about the rest.
constexpr std::int64_t kEstimateAfterMs = 2000;

}  // namespace

TImportClaim::TImportClaim(const std::string& ebookFile) : fKey(FileKey(ebookFile)) {
  std::lock_guard<std::mutex> lock(gClaimsMutex);
  // insert returns false in second when the key is already held, and a refused claim then holds
  // nothing.
  fClaimed = Claims().insert(fKey).second;
}

TImportClaim::~TImportClaim() {
  // Without this check, a refused claim would erase the key of the import that holds the file.
  if (!fClaimed) return;
  std::lock_guard<std::mutex> lock(gClaimsMutex);
  Claims().erase(fKey);
}

bool TImportClaim::Running(const std::string& ebookFile) {
  const std::string key = FileKey(ebookFile);
  std::lock_guard<std::mutex> lock(gClaimsMutex);
  return Claims().count(key) != 0;
}

TImportProgressTexts ImportProgressTexts(const TPGNImportProgress& progress,
                                         std::int64_t elapsedMs) {
  TImportProgressTexts t;
  t.Games = ThousandsSeparated(progress.GamesImported);
  t.NewMoves = ThousandsSeparated(progress.CandidatesAdded);
  if (!progress.WhitePlayerName.empty() || !progress.BlackPlayerName.empty())
    t.Players = progress.WhitePlayerName + " - " + progress.BlackPlayerName +
                (progress.Site.empty() ? "" : ", " + progress.Site);
  t.Percent = progress.Percent();
  const std::int64_t done = progress.BytesReadSoFar;
  // The floor of 1 keeps the division defined; with an empty file, done < total never holds, so no
  // estimate is shown.
  const std::int64_t total = std::max<std::int64_t>(1, progress.FileSizeInBytes);
  if (elapsedMs >= kEstimateAfterMs && done > 0 && done < total) {
    // Linear extrapolation from the rate so far: 3000 ms for 25 of 100 bytes gives 3000 * 75 / 25
    // = 9000 ms left.
    const double left = double(elapsedMs) * double(total - done) / double(done);
    // FormatElapsed drops partial seconds, so adding 999 rounds up: 8400 ms becomes 9399, shown as
    // "0:09".
    t.TimeLeft = "About " + FormatElapsed(std::int64_t(left) + 999) + " left";
  }
  return t;
}

TImportSummaryTexts ImportSummaryTexts(const TPGNImportSummary& s) {
  TImportSummaryTexts t;
  if (!s.Error.empty())
    t.Message = "The import was interrupted.\r" + s.Error;
  else if (!s.FinishedProperly)
    t.Message = "The import was interrupted.";
  t.ImportingFrom = s.FileName;
  t.LinesRead = ThousandsSeparated(s.LinesRead);
  t.GamesImported = std::to_string(s.GamesImported);
  t.PositionsAdded = ThousandsSeparated(s.PositionsAdded);
  t.CandidatesAdded = ThousandsSeparated(s.CandidatesAdded);
  const struct {
    std::int64_t count;
    const char* what;
  } skipped[] = {{s.SkippedMoveTokens, "moves that were not legal"},
                 {s.GamesWithBadFEN, "games whose FEN gave no position"},
                 {s.CandidatesRefused, "moves beyond a position's 30 candidates"},
                 {s.UnterminatedComments, "comments without an end"},
                 {s.UnbalancedVariations, "unbalanced variations"},
                 {s.CommentErrors, "comments that could not be stored"}};
  // "what: count", which reads right for one as for many.
  for (const auto& k : skipped) {
    // Zero counts are left out, so Skipped stays empty when nothing was skipped.
    if (k.count == 0) continue;
    if (!t.Skipped.empty()) t.Skipped += "; ";
    t.Skipped += std::string(k.what) + ": " + ThousandsSeparated(k.count);
  }
  t.TimeElapsed = FormatElapsed(s.ElapsedMs);
  return t;
}

TPGNImportJob::TPGNImportJob(TBook45& book, const TPGNImportRequest& request,
                             const TPGNImportOptions& options, Prompts& prompts,
                             TFENNamingPrompt* naming)
    : fFileName(request.theFileName), fWorker(book, prompts, fNoProgress, naming) {
  fWorker.SetStartingValues(request, options);
}

TPGNImportJob::~TPGNImportJob() {
  // Asking to stop first keeps the destructor from waiting for the rest of the file.
  Stop();
  Wait();
}

void TPGNImportJob::Start() {
  fStarted = std::chrono::steady_clock::now();
  fWorker.Start();
}

void TPGNImportJob::Stop() {
  fStopping = true;
  fWorker.AskToStop();
}

void TPGNImportJob::Wait() {
  fWorker.Wait();
}

std::int64_t TPGNImportJob::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               fStarted)
      .count();
}

std::optional<TPGNImportSummary> RunPGNImport(TBook45& book, const TPGNImportRequest& request,
                                              TPGNImportOptions& options,
                                              TPGNImportWindows& windows, Prompts& prompts) {
  // The claim lives until the function returns, so it is still held while the summary is shown.
  TImportClaim claim(book.GetExpandedFileName());
  if (!claim.Claimed()) {
    prompts.Message(kImportAlreadyRunning);
    return std::nullopt;
  }
  TPGNImportSummary summary;
  {
    // The store's own messages come from the worker thread too meanwhile.
    struct PromptsSwap {
      TBook45& book;
      Prompts& back;
      // Restores the store's own prompts on any exit from the block, including an exception.
      ~PromptsSwap() { book.SetPrompts(back); }
    } swap{book, prompts};
    book.SetPrompts(windows.WorkerPrompts());
    // The job is declared after swap, so it is stopped and joined before the prompts are restored.
    TPGNImportJob job(book, request, options, windows.WorkerPrompts(), &windows.WorkerNaming());
    job.Start();
    windows.RunProgress(job);
    // Summary and FENNaming are read only after the worker thread has been joined.
    job.Wait();
    summary = job.Summary();
    // Keeps the naming choices from this import, such as an advanced sequential number, for the
    // next import.
    options.FENNaming = job.FENNaming();
  }
  if (request.ShowResultDialog)
    windows.ShowSummary(summary);
  else if (!summary.Error.empty())
    prompts.Error(summary.Error);  // an import without its summary still says why it failed
  return summary;
}

}  // namespace tav::pgn
