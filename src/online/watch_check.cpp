/*
 * Imports each watched PGN file into its ebook and then moves the bytes those imports read into
 * the entry's move-to file. CheckWatchedPGNFiles walks the entries in order through the host (open
 * or create the ebook, ask for options, import) and keeps one report per entry. It then groups the
 * entries by watched file and calls MoveImportedGames for each group whose entries were all
 * imported. MoveImportedGames appends the range with AppendRange, then syncs and closes the
 * target, and only after that shifts the rest of the watched file to its start with KeepTail.
 * TWatchEbookFiles is a host that keeps its opened ebooks in a map and runs each import directly.
 */
#include "online/watch_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/board.h"
#include "core/errors.h"
#include "core/output_file.h"
#include "core/position_information.h"

namespace tav::online {
namespace {

namespace fs = std::filesystem;

// Block size for copying between files, 65536 bytes, so a large range is read and written in
// pieces rather than held whole in memory.
constexpr std::size_t kCopyBlock = 1 << 16;

// Gives the text for the current errno, so it must be called before any later system call can
// overwrite errno.
std::string Reason() {
  return std::strerror(errno);
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// `which` ends with a space and `direction` completes the last sentence; e.g. ("The target PGN
// file ", "/g.pgn", "to") ends with "No games were moved to this file."
std::string CannotOpen(const char* which, const std::string& path, const char* direction) {
  return std::string(which) + Quoted(path) + " could not be opened.  " +
         "It may be in use by another program. \r\rNo games were moved " + direction +
         " this file.";
}

// Owns one file descriptor and closes it on destruction unless it is negative; copying is deleted
// so no descriptor is closed twice.
class TFd {
 public:
  explicit TFd(int fd) : fFd(fd) {}
  ~TFd() {
    if (fFd >= 0) ::close(fFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fFd; }
  bool Ok() const { return fFd >= 0; }
  // Closes and reports whether the close succeeded.
  bool Close() {
    // fFd becomes -1 before the close so the destructor does not close the descriptor again; the
    // result matters because MoveImportedGames treats a failed close as an unsaved target.
    const int fd = fFd;
    fFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int fFd;
};

// Loops over partial pwrite results, advancing data and offset, and retries on EINTR; a write of
// zero bytes counts as failure so the loop cannot spin forever.
bool PWriteAll(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Reads [from, to) of the file; false on a read error or a short file.
bool ReadRange(int fd, std::int64_t from, std::int64_t to, std::string& out) {
  // The string is sized to the whole range and filled by pread at rising offsets; reaching end of
  // file before `to` returns zero and so gives false. Example: from 10 to 20 reads 10 bytes.
  out.resize(static_cast<std::size_t>(to - from));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(from) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Returns -1 when fstat fails; every caller treats a negative size as an error.
std::int64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Only a regular file counts, and a missing path gives false through the error_code instead of an
// exception.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Appends [0, bytes) of the source to the target, keeping lines whole.
bool AppendRange(int source, int target, std::int64_t bytes) {
  // The target's size decides whether its last byte is read; an empty target needs no leading line
  // break.
  const std::int64_t targetSize = SizeOf(target);
  if (targetSize < 0) return false;
  std::string block;
  bool newLineFirst = false;
  if (targetSize > 0) {
    if (!ReadRange(target, targetSize - 1, targetSize, block)) return false;
    newLineFirst = block[0] != '\n';
  }
  // This goes before any copied byte, so a target ending in "1-0" with no newline gets "\n" and
  // the first moved game starts on its own line.
  if (newLineFirst && !WriteAll(target, "\n", 1)) return false;
  // Starts as '\n' so a range that holds only a skipped byte order mark adds no line break.
  char last = '\n';
  for (std::int64_t at = 0; at < bytes;) {
    const std::int64_t end = std::min<std::int64_t>(bytes, at + kCopyBlock);
    if (!ReadRange(source, at, end, block)) return false;
    std::size_t skip = 0;
    // A byte order mark belongs at the start of a file only.
    if (at == 0 && targetSize > 0 && block.compare(0, 3, "\xEF\xBB\xBF") == 0) skip = 3;
    if (!WriteAll(target, block.data() + skip, block.size() - skip)) return false;
    // Tracks the last byte written, so the final break is added only when the range ends inside a
    // line, e.g. a range cut after "1. e4".
    if (block.size() > skip) last = block.back();
    at = end;
  }
  return last == '\n' || WriteAll(target, "\n", 1);
}

// Moves what follows the first `bytes` bytes of the file to its start and
// cuts the file after it. What a client appends while this runs is taken
// along, up to the moment of the cut.
bool KeepTail(int fd, std::int64_t bytes, std::int64_t& kept) {
  // readTo is where the uncopied rest of the file starts and written is how much sits at the
  // front. Example: a 1000-byte file with bytes 600 copies [600, 1000) to offset 0; if 50 bytes
  // arrived meanwhile, a second pass copies [1000, 1050) to offset 400, keeping 450.
  std::int64_t readTo = bytes;
  std::int64_t written = 0;
  std::string block;
  while (true) {
    const std::int64_t size = SizeOf(fd);
    if (size < 0) return false;
    // The loop ends only when a fresh size shows nothing beyond what was already copied.
    if (size <= readTo) break;
    if (!ReadRange(fd, readTo, size, block)) return false;
    if (!PWriteAll(fd, block.data(), block.size(), static_cast<off_t>(written))) return false;
    written += static_cast<std::int64_t>(block.size());
    readTo = size;
  }
  // kept is set before the truncate, so it holds the tail's length even when the truncate or the
  // sync fails.
  kept = written;
  // Cutting at written drops the old bytes that now lie after the moved tail, and fsync writes the
  // result to disk.
  return ::ftruncate(fd, static_cast<off_t>(written)) == 0 && ::fsync(fd) == 0;
}

// A watched file and the entries that watch it.
struct TSourceGroup {
  std::string Source;
  std::string Target;  // the first move-to file named by its entries
  // Cleared when any entry for this file did not import to the end; then none of its games move.
  bool AllImported = true;
  // The fewest bytes any of its imports read; starting at the maximum lets the first imported
  // entry set it.
  std::int64_t Bytes = std::numeric_limits<std::int64_t>::max();
};

// Keeps the host busy for the guard's lifetime, so every return from CheckWatchedPGNFiles, the
// early ones too, clears it.
class TBusyGuard {
 public:
  explicit TBusyGuard(TWatchCheckHost& host) : fHost(host) { fHost.SetBusy(true); }
  ~TBusyGuard() { fHost.SetBusy(false); }
  TBusyGuard(const TBusyGuard&) = delete;
  TBusyGuard& operator=(const TBusyGuard&) = delete;

 private:
  TWatchCheckHost& fHost;
};

}  // namespace

TMoveGamesResult MoveImportedGames(const std::string& sourceFile, const std::string& targetFile,
                                   std::int64_t importedBytes) {
  TMoveGamesResult result;
  struct stat st {};
  // A missing target is first created empty (O_EXCL never replaces an existing file); an existing
  // target without the owner's write bit gets that bit, its other mode bits kept.
  if (::stat(targetFile.c_str(), &st) != 0) {
    const int fd = ::open(targetFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
  } else if ((st.st_mode & S_IWUSR) == 0) {
    ::chmod(targetFile.c_str(), (st.st_mode & 07777) | S_IWUSR);
  }
  // O_APPEND sends every write to the target's end.
  TFd target(::open(targetFile.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
  if (!target.Ok()) {
    result.Message = CannotOpen("The target PGN file ", targetFile, "to");
    return result;
  }
  // The source is opened for writing as well because KeepTail rewrites it in place.
  TFd source(::open(sourceFile.c_str(), O_RDWR | O_CLOEXEC));
  if (!source.Ok()) {
    result.Message = CannotOpen("The watched PGN file ", sourceFile, "from");
    return result;
  }
  const std::int64_t sourceSize = SizeOf(source.Get());
  // A watched file now shorter than what the imports read was cut or replaced, so its bytes no
  // longer match what was imported.
  if (sourceSize < importedBytes) {
    result.Message = "The watched PGN file " + Quoted(sourceFile) +
                     " changed while its games were imported.\r\rNo games were moved from this "
                     "file.";
    return result;
  }
  // Nothing was read, so nothing moves; the whole file counts as kept and Moved is still true.
  if (importedBytes <= 0) {
    result.Moved = true;
    result.BytesKept = sourceSize;
    return result;
  }
  // The size before appending, so a failed copy can cut the target back to it.
  const std::int64_t targetSize = SizeOf(target.Get());
  if (!AppendRange(source.Get(), target.Get(), importedBytes) || ::fsync(target.Get()) != 0) {
    // errno is read at once, before ftruncate or fsync can change it.
    const std::string reason = Reason();
    // Nothing half-copied stays behind in the target.
    if (targetSize >= 0 && ::ftruncate(target.Get(), static_cast<off_t>(targetSize)) == 0) {
      ::fsync(target.Get());
    }
    result.Message = "The games could not be written to the target PGN file " + Quoted(targetFile) +
                     ": " + reason + ".\r\rNo games were moved from " + Quoted(sourceFile) + ".";
    return result;
  }
  // The target is closed, and the close checked, before the source is touched, so the watched file
  // is rewritten only after the moved games are saved.
  if (!target.Close()) {
    result.Message = "The target PGN file " + Quoted(targetFile) +
                     " could not be saved: " + Reason() + ".\r\rNo games were moved from " +
                     Quoted(sourceFile) + ".";
    return result;
  }
  // Set before KeepTail so that, even when emptying the watched file fails, the result shows the
  // games reached the target.
  result.BytesMoved = importedBytes;
  if (!KeepTail(source.Get(), importedBytes, result.BytesKept)) {
    result.Message = "The games were added to " + Quoted(targetFile) + ", but the watched file " +
                     Quoted(sourceFile) + " could not be emptied: " + Reason() + ".";
    return result;
  }
  result.Moved = true;
  return result;
}

TWatchCheckReport CheckWatchedPGNFiles(const std::vector<TWatchPGNFileRecord>& entries,
                                       TWatchCheckHost& host, Prompts& prompts) {
  TBusyGuard busy(host);
  TWatchCheckReport report;
  // Each report starts as kNotReached, so entries after an early return keep that outcome.
  report.Entries.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    host.ProcessEvents();
    const TWatchPGNFileRecord& entry = entries[i];
    TWatchEntryReport& out = report.Entries[i];
    if (entry.SourceFile.empty() || entry.TargetBook.empty()) {
      prompts.Message("One of the entries had a blank file name.");
      out.Outcome = TWatchEntryOutcome::kBlankName;
      continue;
    }
    out.Ebook = entry.TargetBook;
    try {
      // An ebook already open under the given name is used as it is; otherwise the name gets its
      // ebook extension and its folder is created when needed.
      if (!host.IsEbookOpen(out.Ebook)) {
        out.Ebook = WithEbookExtension(out.Ebook);
        const fs::path folder = fs::path(out.Ebook).parent_path();
        std::error_code ec;
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
          fs::create_directories(folder, ec);
          if (!fs::is_directory(folder, ec)) {
            prompts.Error("Cannot create " + folder.string());
            // A folder that cannot be created ends the whole check before any games are moved.
            report.Ended = true;
            return report;
          }
        }
        if (!host.IsEbookOpen(out.Ebook) &&
            !host.OpenEbook(out.Ebook, !fs::exists(out.Ebook, ec))) {
          out.Outcome = TWatchEntryOutcome::kEbookNotOpened;
          continue;
        }
      }
      host.ActivateEbook(out.Ebook);
      if (!IsExistingFile(entry.SourceFile)) {
        prompts.Message("This file does not exist. " + entry.SourceFile);
        out.Outcome = TWatchEntryOutcome::kSourceMissing;
        continue;
      }
      const std::optional<pgn::TPGNImportOptions> options = host.AskImportOptions(entry.SourceFile);
      // Cancel stops the check at this entry with no moves at all, and the later entries stay
      // kNotReached.
      if (!options) {
        report.Cancelled = true;
        return report;
      }
      pgn::TPGNImportRequest request;
      request.theFileName = entry.SourceFile;
      request.theNoveltyCandidateColor = options->NoveltyHighlightColors;
      request.SaveNoveltyBookmark = true;
      request.GamesToImport = entry.GamesToImport;
      request.PlayerName = entry.PlayerName;
      request.ShowResultDialog = true;
      out.Summary = host.Import(out.Ebook, request, *options);
      // Only an import that finished with no error counts as kImported; any other outcome keeps
      // the file's games where they are.
      out.Outcome = out.Summary.FinishedProperly && out.Summary.Error.empty()
                        ? TWatchEntryOutcome::kImported
                        : TWatchEntryOutcome::kInterrupted;
    } catch (const EDatabaseProblem& e) {
      prompts.Error(e.what());
      out.Outcome = TWatchEntryOutcome::kEbookNotOpened;
    } catch (const EFileProblem& e) {
      prompts.Error(e.what());
      out.Outcome = TWatchEntryOutcome::kEbookNotOpened;
    }
  }

  // Entries that watch one file (the ICC wizard makes one for White and one
  // for Black) move its games once, when all of them were imported.
  std::vector<TSourceGroup> groups;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TWatchPGNFileRecord& entry = entries[i];
    // An entry with a source but no ebook still joins a group, and its kBlankName outcome stops
    // that group's move.
    if (entry.SourceFile.empty()) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const TSourceGroup& g) {
      // Exact equality is tried before SameFile, so two spellings of one file form a single group.
      return g.Source == entry.SourceFile || SameFile(g.Source, entry.SourceFile);
    });
    if (group == groups.end()) {
      groups.push_back({entry.SourceFile, "", true, std::numeric_limits<std::int64_t>::max()});
      group = groups.end() - 1;
    }
    // The first non-empty move-to file among the group's entries is used; later ones are ignored.
    if (group->Target.empty()) group->Target = entry.TargetFile;
    const TWatchEntryReport& done = report.Entries[i];
    if (done.Outcome == TWatchEntryOutcome::kImported) {
      // Example: a White entry that read 900 bytes and a Black entry that read 850 move 850, the
      // part both imports covered.
      group->Bytes = std::min(group->Bytes, done.Summary.BytesRead);
    } else {
      group->AllImported = false;
    }
  }
  for (const TSourceGroup& group : groups) {
    // A group with no move-to file, or whose watched file is gone, gets no move report.
    if (group.Target.empty() || !IsExistingFile(group.Source)) continue;
    TWatchMoveReport move{group.Source, group.Target, {}};
    if (SameFile(group.Source, group.Target)) {
      move.Result.Message =
          "The watched file cannot be the same file the games are moved to.\r" + group.Source;
    } else if (!group.AllImported) {
      move.Result.Message = "The games of " + Quoted(group.Source) +
                            " were not moved, because its import did not run to the end.";
    } else {
      host.ProcessEvents();
      move.Result = MoveImportedGames(group.Source, group.Target, group.Bytes);
    }
    if (!move.Result.Message.empty()) prompts.Message(move.Result.Message);
    report.Moves.push_back(std::move(move));
  }
  return report;
}

bool TWatchEbookFiles::OpenEbook(const std::string& ebook, bool create) {
  // A new ebook is created, opened and given the initial board as its first position before it is
  // checked for read-only.
  auto book = std::make_unique<TBook45>(fPrompts);
  if (create) {
    if (!book->CreateDatabase(ebook)) return false;
    book->OpenDatabase(ebook);
    TPositionInformation start;
    start.Board = InitialBoard();
    book->UpdateEverything(start);
  } else {
    book->OpenDatabase(ebook);
  }
  // A read-only ebook is refused, and the unique_ptr goes out of scope, so the book is not kept.
  if (book->GetReadOnly()) {
    fPrompts.Information(
        "This book was opened \"read only\" and cannot be updated by importing "
        "PGN games.");
    return false;
  }
  // Stored under the exact path, which is the key IsEbookOpen looks up.
  fBooks[ebook] = std::move(book);
  return true;
}

pgn::TPGNImportSummary TWatchEbookFiles::Import(const std::string& ebook,
                                                const pgn::TPGNImportRequest& request,
                                                const pgn::TPGNImportOptions& options) {
  // fBooks.at throws std::out_of_range for an ebook that OpenEbook did not store;
  // CheckWatchedPGNFiles imports only after opening or finding the ebook.
  pgn::TPGNImporter importer(*fBooks.at(ebook), fPrompts, fProgress);
  importer.SetStartingValues(request, options);
  importer.Execute();
  // FENNaming is copied back so that later AskImportOptions calls and Options() return the value
  // the import left.
  fOptions.FENNaming = importer.FENNaming();
  return importer.Summary();
}

}  // namespace tav::online
