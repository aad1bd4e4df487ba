#pragma once
// Checking the watched PGN files: each entry's file is imported into its
// ebook, and then the games that were imported are moved out of the watched
// file into the entry's move-to file, so that no game is imported twice.
//
// Moving never loses a game: a watched file's games move only when every
// entry that watches it was imported to the end; exactly the bytes the
// imports read are appended to the move-to file, which is synced before the
// watched file is rewritten; whatever a chess-server client appended to the
// watched file meanwhile stays in it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "online/watched_files.h"
#include "pgn/pgn_importer.h"
#include "pgn/pgn_options.h"
#include "store/book45.h"

namespace tav::online {

// What the check asks of the program: ebook windows, the "Import PGN"
// options window and the import itself (tavolin-cli opens the files
// instead and uses the stored options).
class TWatchCheckHost {
 public:
  virtual ~TWatchCheckHost() = default;
  // The main window's busy indicator.
  virtual void SetBusy(bool busy) = 0;
  // Lets pending window events run.
  virtual void ProcessEvents() = 0;
  // Whether an ebook window holds exactly this path.
  virtual bool IsEbookOpen(const std::string& ebook) = 0;
  // Opens the ebook in a new window, first creating a new ebook when
  // `create`. False when it was not opened (the user was told why).
  virtual bool OpenEbook(const std::string& ebook, bool create) = 0;
  // Brings the ebook's window forward.
  virtual void ActivateEbook(const std::string& ebook) = 0;
  // The "Import PGN" options window: the options chosen, or none on Cancel.
  virtual std::optional<pgn::TPGNImportOptions> AskImportOptions(const std::string& pgnFile) = 0;
  // Imports into the ebook's window; returns when the import has ended
  // (after its summary window when the request asks for one).
  virtual pgn::TPGNImportSummary Import(const std::string& ebook,
                                        const pgn::TPGNImportRequest& request,
                                        const pgn::TPGNImportOptions& options) = 0;
};

enum class TWatchEntryOutcome {
  kNotReached,      // the check ended before this entry
  kBlankName,       // no watched file or no ebook
  kEbookNotOpened,  // the ebook could not be opened or created
  kSourceMissing,   // the watched file does not exist
  kImported,        // imported to the end of the file
  kInterrupted,     // the import was stopped or failed; its games stay
};

struct TWatchEntryReport {
  TWatchEntryOutcome Outcome = TWatchEntryOutcome::kNotReached;
  std::string Ebook;  // the ebook as opened (with its ".4MD" extension)
  pgn::TPGNImportSummary Summary;
};

// The outcome of moving one watched file's games.
struct TMoveGamesResult {
  bool Moved = false;
  std::int64_t BytesMoved = 0;
  std::int64_t BytesKept = 0;  // appended to the watched file during the import
  std::string Message;         // why nothing (or not everything) was done
};

struct TWatchMoveReport {
  std::string SourceFile;
  std::string TargetFile;
  TMoveGamesResult Result;
};

struct TWatchCheckReport {
  bool Cancelled = false;                  // Cancel in the options window: nothing was moved
  bool Ended = false;                      // an ebook's folder could not be created
  std::vector<TWatchEntryReport> Entries;  // one per entry, in list order
  std::vector<TWatchMoveReport> Moves;     // one per watched file whose games were due to move
};

// The whole check over the entries in list order; every problem is told
// through prompts as it is met.
TWatchCheckReport CheckWatchedPGNFiles(const std::vector<TWatchPGNFileRecord>& entries,
                                       TWatchCheckHost& host, Prompts& prompts);

// Opens each ebook file itself (creating a new ebook when asked) and imports
// on the calling thread with the stored options, as tavolin-cli does
// without windows. Progress reports each game and can stop the import.
class TWatchEbookFiles : public TWatchCheckHost {
 public:
  TWatchEbookFiles(Prompts& prompts, Progress& progress, const pgn::TPGNImportOptions& options)
      : fPrompts(prompts), fProgress(progress), fOptions(options) {}
  void SetBusy(bool) override {}
  void ProcessEvents() override {}
  bool IsEbookOpen(const std::string& ebook) override { return fBooks.count(ebook) != 0; }
  bool OpenEbook(const std::string& ebook, bool create) override;
  void ActivateEbook(const std::string&) override {}
  std::optional<pgn::TPGNImportOptions> AskImportOptions(const std::string&) override {
    return fOptions;
  }
  pgn::TPGNImportSummary Import(const std::string& ebook, const pgn::TPGNImportRequest& request,
                                const pgn::TPGNImportOptions& options) override;
  // The options after the imports (the sequential name's next number).
  const pgn::TPGNImportOptions& Options() const { return fOptions; }

 private:
  Prompts& fPrompts;
  Progress& fProgress;
  pgn::TPGNImportOptions fOptions;
  std::map<std::string, std::unique_ptr<TBook45>> fBooks;
};

// Appends the first importedBytes bytes of the watched file to the target
// (created when missing, its read-only mark cleared), syncs it, and then
// rewrites the watched file with only what follows those bytes. Lines stay
// whole: a target that does not end a line gets a line break first, and so
// does a moved range that ends inside a line.
TMoveGamesResult MoveImportedGames(const std::string& sourceFile, const std::string& targetFile,
                                   std::int64_t importedBytes);

}  // namespace tav::online
