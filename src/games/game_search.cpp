/*
 * Searches the checked game files. Each file is made ready by finding or building its index. Then
 * each key range from SearchRanges is paged through TGameIndexPages, and the rows are filtered by
 * PassesFilters. The matching games are read from the PGN file and are listed, appended to an
 * output PGN file, or both. TGameSearcher keeps the summary and progress figures as state:
 * SearchForGames resets them on each call, and ReadyToSearch and SearchFile add to them. Stop
 * requests are checked between pages and before each matching game is read.
 */
#include "games/game_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/errors.h"
#include "core/utils.h"
#include "games/game_file.h"
#include "games/index_files.h"
#include "games/index_keys.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

constexpr int kRowsPerPage = 1000;

bool Given(const std::string& a, const std::string& b) {
  return !a.empty() || !b.empty();
}

bool InRange(const std::string& value, const std::string& start, const std::string& end) {
  // Plain byte-wise string comparison, with an empty bound left open; for example start "S" with
  // no end accepts "SMITH".
  return (start.empty() || value >= start) && (end.empty() || value <= end);
}

// Both bounds of a range for the index: a missing end takes every key.
std::pair<std::string, std::string> Bounds(const std::string& start, const std::string& end) {
  return {start, end.empty() ? RangeEndFor("", kKeyCharacters) : end};
}

std::vector<std::string> UsableMoveOrders(const TGameSearchCriteria& c) {
  std::vector<std::string> orders;
  // An empty first order turns the move-order search off even when later orders are filled.
  // Otherwise the empty orders are dropped, so three orders with an empty middle one give two.
  if (!c.MoveOrderSearch || c.EncodedMoveOrders.empty() || c.EncodedMoveOrders[0].empty()) {
    return orders;
  }
  for (const std::string& order : c.EncodedMoveOrders) {
    if (!order.empty()) orders.push_back(order);
  }
  return orders;
}

}  // namespace

TGameSearchKeyNumber ChooseSearchKey(const TGameSearchCriteria& c) {
  // Keys are tried in this priority. With no range given at all, the White key is used over its
  // full range, so every game is walked and then filtered.
  if (!UsableMoveOrders(c).empty()) return kGameSearchByMoveOrder;
  if (Given(c.StartingWhitePlayerName, c.EndingWhitePlayerName)) return kGameSearchByWhitePlayer;
  if (Given(c.StartingBlackPlayerName, c.EndingBlackPlayerName)) return kGameSearchByBlackPlayer;
  if (Given(c.StartingECOCode, c.EndingECOCode)) return kGameSearchByECOCode;
  if (Given(c.StartingDate, c.EndingDate)) return kGameSearchByDate;
  return kGameSearchByWhitePlayer;
}

std::vector<std::pair<std::string, std::string>> SearchRanges(const TGameSearchCriteria& c) {
  switch (ChooseSearchKey(c)) {
    case kGameSearchByMoveOrder: {
      std::vector<std::pair<std::string, std::string>> ranges;
      for (const std::string& order : UsableMoveOrders(c)) {
        TKeyRange r = MoveOrderRange(order);
        ranges.emplace_back(std::move(r.Start), std::move(r.End));
      }
      return ranges;
    }
    case kGameSearchByWhitePlayer:
      return {Bounds(c.StartingWhitePlayerName, c.EndingWhitePlayerName)};
    case kGameSearchByBlackPlayer:
      return {Bounds(c.StartingBlackPlayerName, c.EndingBlackPlayerName)};
    case kGameSearchByECOCode:
      return {Bounds(c.StartingECOCode, c.EndingECOCode)};
    case kGameSearchByDate:
      return {Bounds(c.StartingDate, c.EndingDate)};
  }
  // Reached only for a value outside the enum; an empty result means no range is searched.
  return {};
}

bool PassesFilters(const TGameSearchCriteria& c, const TGameIndex01::TRow& row) {
  // Every range is checked, including the one the index already selected by, and an empty bound
  // lets every value through.
  if (!InRange(row.WhitePlayerName, c.StartingWhitePlayerName, c.EndingWhitePlayerName) ||
      !InRange(row.BlackPlayerName, c.StartingBlackPlayerName, c.EndingBlackPlayerName) ||
      !InRange(row.ECOCode, c.StartingECOCode, c.EndingECOCode) ||
      !InRange(row.Date, c.StartingDate, c.EndingDate)) {
    return false;
  }
  // The index holds results as W, B or D. Any other code passes whatever boxes are ticked, while a
  // B row with BlackWins off is dropped.
  if (row.Result == "W") return c.WhiteWins;
  if (row.Result == "B") return c.BlackWins;
  if (row.Result == "D") return c.Draws;
  return true;
}

TGameListRecord ListRecordFor(int fileNumber, std::int64_t offset, const pgn::PGNGameHeader& h) {
  TGameListRecord r;
  r.GameFileNumber = fileNumber;
  r.RecordNumber = offset;
  r.Site = h.Site;
  r.WhitePlayerName = h.White;
  r.BlackPlayerName = h.Black;
  // Only the first four characters of the date are kept, so 1989.05.12 becomes 1989.
  r.Date = CutToCharacters(h.Date, 4);
  // An empty result is listed as *, which TGameStatistics counts as unknown.
  r.Result = h.Result.empty() ? "*" : h.Result;
  r.ECOCode = h.ECO;
  return r;
}

// The PGN file the games found are appended to.
class TGameSearcher::Output {
 public:
  explicit Output(const std::string& fileName) : fFileName(fileName) {
    fFd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fFd < 0) throw EFileProblem("The PGN file could not be opened for writing.\r" + fileName);
    // The first game begins after a blank line when the file holds text.
    const off_t size = ::lseek(fFd, 0, SEEK_END);
    // Reads up to the last two bytes to choose the separator. No text gets none, and text not
    // ending in a newline gets "\n\n". A blank line already there gets none, and a single newline
    // gets one more.
    std::string tail(size >= 2 ? 2 : size > 0 ? 1 : 0, '\n');
    if (!tail.empty() && ::pread(fFd, tail.data(), tail.size(), size - off_t(tail.size())) < 0) {
      Failed();
    }
    fSeparator = tail.empty()                          ? ""
                 : tail.back() != '\n'                 ? "\n\n"
                 : tail.size() == 2 && tail[0] == '\n' ? ""
                                                       : "\n";
  }
  ~Output() {
    if (fFd >= 0) ::close(fFd);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const std::string& gameText) {
    Put(fSeparator + gameText + "\n");
    // Each game ends with a newline and each later game starts with one, which leaves one blank
    // line between games.
    fSeparator = "\n";
  }
  // Closes the file; a failing close is reported like a failing write.
  void Close() {
    const int fd = fFd;
    // fFd is cleared before close, so the destructor never closes it a second time, even when
    // close fails and throws.
    fFd = -1;
    if (::close(fd) != 0) Failed();
  }

 private:
  void Put(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fFd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Failed();
      done += static_cast<std::size_t>(n);
    }
  }
  [[noreturn]] void Failed() {
    throw EFileProblem("There was a problem writing the PGN file.\r" + fFileName);
  }
  std::string fFileName;
  int fFd = -1;
  std::string fSeparator;
};

bool TGameSearcher::Stopped() {
  // Interrupted is sticky: once it is set, here or by Cancel or an error, Progress is no longer
  // asked.
  if (!fSummary.Interrupted && fProgress.StopRequested()) fSummary.Interrupted = true;
  return fSummary.Interrupted;
}

TSearchSummary TGameSearcher::SearchForGames(const std::vector<TGameFile>& files,
                                             const TGameSearchCriteria& criteria,
                                             TGameListSink* list) {
  fSummary = TSearchSummary{};
  fLast = TSearchProgress{};
  const std::int64_t start = fClock.TicksMs();
  // When games go only to the PGN file, the sink is dropped, so nothing is listed or counted as
  // more matched.
  if (!criteria.GamesGoToList()) list = nullptr;
  std::optional<Output> output;
  if (criteria.GamesGoToPGNFile()) {
    // Appending to a file being searched would change it under its index.
    std::error_code ec;
    for (const TGameFile& f : files) {
      // The error_code form of equivalent returns false when either path is missing, so a new
      // output file passes this check.
      if (f.Checked && fs::equivalent(f.FileName, criteria.PGNFileName, ec)) {
        fPrompts.Message(
            "The PGN file for the games found cannot be one of the game files "
            "searched.\r" +
            criteria.PGNFileName);
        fSummary.Interrupted = true;
        return fSummary;
      }
    }
    try {
      // The output opens before any file is searched, so a file that cannot be opened ends the
      // search before any game is found.
      output.emplace(criteria.PGNFileName);
    } catch (const EFileProblem& e) {
      fPrompts.Message(e.what());
      fSummary.Interrupted = true;
      return fSummary;
    }
    fSummary.PGNFileName = criteria.PGNFileName;
  }
  try {
    // i counts every entry, unchecked ones too, so the file number in a list record is the file's
    // place in files.
    for (std::size_t i = 0; i < files.size() && !Stopped(); ++i) {
      const TGameFile& f = files[i];
      if (!f.Checked) continue;
      fs::path indexFile;
      if (!ReadyToSearch(f.FileName, indexFile)) continue;
      SearchFile(static_cast<int>(i), f.FileName, indexFile, criteria, list,
                 output ? &*output : nullptr);
    }
    // Close runs only when the loop ends or stops; after an exception, the Output destructor
    // closes the file without checking.
    if (output) output->Close();
  } catch (const EFileProblem& e) {
    // The output file or the work file failed: what was written stays.
    fPrompts.Message(e.what());
    fSummary.Interrupted = true;
  }
  fSummary.ListFull = list && !list->CanTakeMoreGames();
  fSummary.ElapsedMs = fClock.TicksMs() - start;
  return fSummary;
}

bool TGameSearcher::ReadyToSearch(const fs::path& file, fs::path& indexFile) {
  const auto skip = [&](const std::string& message) {
    fPrompts.Message(message);
    fSummary.SkippedFiles.push_back(file.string());
    return false;
  };
  std::error_code ec;
  if (!HasPGNExtension(file)) {
    return skip("This file is not a PGN file and was skipped: \r" + file.string());
  }
  if (!fs::exists(file, ec)) return skip("This PGN file does not exist.\r" + file.string());
  bool indexed = false;
  // At most two passes: a lookup, indexing, then a second lookup whose result is either used or
  // skipped.
  for (;;) {
    TIndexLookup lookup;
    try {
      lookup = FindGameIndex(file, fCacheFolder);
    } catch (const EFileProblem&) {
      return skip("The PGN file could not be opened.\r" + file.string());
    }
    if (lookup.State == TIndexState::kOkay) {
      indexFile = lookup.IndexFile;
      return true;
    }
    if (lookup.State == TIndexState::kNotAnIndex) {
      return skip("There was a problem with the PGN index file.\r" + lookup.IndexFile.string());
    }
    // A file that is still not indexed after indexing it is left alone.
    if (indexed) return skip("This file was skipped: \r" + file.string());
    if (fAskBeforeIndexing) {
      const std::string question =
          lookup.State == TIndexState::kMissing
              ? file.string() + " is not indexed. Create indexes now?"
              : file.string() + " has changed since it was indexed. Index it again now?";
      const Answer answer = fPrompts.Question(question, true);
      // Cancel ends the whole search and does not add the file to SkippedFiles.
      if (answer == Answer::kCancel) {
        fSummary.Interrupted = true;
        return false;
      }
      if (answer != Answer::kYes) return skip("This file was skipped: \r" + file.string());
    }
    // A missing maker, or one that reports no index, skips the file with no message here.
    if (!fIndexMaker || !fIndexMaker(file)) {
      fSummary.SkippedFiles.push_back(file.string());
      return false;
    }
    indexed = true;
  }
}

void TGameSearcher::SearchFile(int fileNumber, const fs::path& file, const fs::path& indexFile,
                               const TGameSearchCriteria& criteria, TGameListSink* list,
                               Output* output) {
  fLast.FileName = file.string();
  fProgress.Report(fLast.GamesInList + fLast.GamesInPGNFile, 0, fLast.FileName);
  TGameIndex01 index;
  std::optional<TGameFileReader> reader;
  try {
    index.OpenDatabase(indexFile, true);
    reader.emplace(file);
  } catch (const std::exception&) {
    fPrompts.Message("There was a problem opening the PGN file or its index.\r" + file.string());
    fSummary.SkippedFiles.push_back(file.string());
    return;
  }
  const TGameSearchKeyNumber key = ChooseSearchKey(criteria);
  pgn::PGNGameHeader header;
  std::string text;
  for (const auto& [start, end] : SearchRanges(criteria)) {
    std::optional<TGameIndexPages> pages;
    for (;;) {
      if (Stopped()) return;
      std::vector<TGameIndex01::TRow> rows;
      try {
        // The pager is made inside the try, so an SQLite error from its constructor is caught too.
        if (!pages) pages.emplace(index, key, start, end);
        rows = pages->Next(kRowsPerPage);
      } catch (const sql::SqliteError& e) {
        fPrompts.Message("There was a problem with the PGN index file.\r" + indexFile.string() +
                         "\r" + e.what());
        fSummary.SkippedFiles.push_back(file.string());
        return;
      }
      if (rows.empty()) break;
      for (const TGameIndex01::TRow& row : rows) {
        if (!PassesFilters(criteria, row)) continue;
        // Once the list is full, matching games still count as MoreGamesMatched. With no PGN
        // output they are only counted, and no game is read.
        const bool toList = list && list->CanTakeMoreGames();
        if (list && !toList) ++fSummary.MoreGamesMatched;
        if (!toList && !output) continue;  // only counted
        if (Stopped()) return;
        if (toList) {
          // If the header or the text cannot be read, the game is neither listed nor written, even
          // when only one of the two reads failed.
          if (!reader->ReadHeader(row.FilePosition, header)) {
            ++fSummary.DamagedGames;
            continue;
          }
        }
        if (output && !reader->ReadGameText(row.FilePosition, text)) {
          ++fSummary.DamagedGames;
          continue;
        }
        if (toList) {
          // AddThisGame may throw EFileProblem, which leaves this file and ends the search in
          // SearchForGames.
          list->AddThisGame(ListRecordFor(fileNumber, row.FilePosition, header));
          ++fSummary.GamesInList;
          ++fLast.GamesInList;
        }
        if (output) {
          output->Write(text);
          ++fSummary.GamesInPGNFile;
          ++fLast.GamesInPGNFile;
        }
        fProgress.Report(fLast.GamesInList + fLast.GamesInPGNFile, 0, fLast.FileName);
      }
    }
  }
}

std::string SearchResultsText(const TSearchSummary& s, int gamesInList) {
  // gamesInList is the list's whole total, which includes games kept from before the search. The
  // seconds are truncated, so 2,999 ms shows 2.
  std::string text = "Games added to the PGN file: " + ThousandsSeparated(s.GamesInPGNFile) +
                     "\nGames in the list: " + ThousandsSeparated(gamesInList) +
                     "\nSeconds: " + std::to_string(s.ElapsedMs / 1000) +
                     "\nPGN file: " + s.PGNFileName;
  // An interruption takes the place of the list-full line.
  if (s.Interrupted) {
    text += "\nThe search was interrupted.";
  } else if (s.ListFull) {
    text += "\nThe List Is Full.";
    if (s.MoreGamesMatched > 0) {
      text += " " + ThousandsSeparated(s.MoreGamesMatched) + " more " +
              (s.MoreGamesMatched == 1 ? "game" : "games") + " matched.";
    }
  }
  if (s.DamagedGames > 0) {
    text += "\n" + ThousandsSeparated(s.DamagedGames) + " damaged " +
            (s.DamagedGames == 1 ? "game was" : "games were") + " skipped.";
  }
  return text;
}

}  // namespace tav::games
