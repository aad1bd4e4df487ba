/*
 * Builds a PGN file's game index in one pass. Convert refuses names without .pgn and empty files.
 * It picks the target beside the PGN file, or in the cache folder after a permission failure, and
 * writes into a temporary file next to that target. Header tags become keys, and a game from the
 * initial position also gets a move-order key from its main line. Rows are committed in batches,
 * secondary indexes are built after the last row, and the file is then moved into place.
 */
#include "games/index_maker.h"

#include <cerrno>
#include <optional>

#include "core/errors.h"
#include "core/utils.h"
#include "games/file_replace.h"
#include "games/game_file.h"
#include "games/game_index.h"
#include "games/index_files.h"
#include "games/index_keys.h"
#include "pgn/pgn_reader.h"
#include "store/sqlite.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

// Rows written between commits.
constexpr std::int64_t kGamesPerCommit = 20000;
constexpr std::int64_t kGamesPerReport = 10;

bool IsPermissionError(int error) {
  // Only these errors send the index to the cache; any other failure to create the temporary file
  // is reported.
  return error == EACCES || error == EPERM || error == EROFS;
}

// Creates the cache folder, closed to other users.
void MakeCacheFolder(const fs::path& folder) {
  std::error_code ec;
  // Errors from creating the folder are ignored; what counts is whether a folder is there
  // afterwards, so an existing one passes.
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) {
    throw EFileProblem("The folder for PGN indexes could not be created.\r" + folder.string());
  }
  // owner_all replaces the folder's permissions with read, write and search for the owner only; a
  // failure here is ignored.
  fs::permissions(folder, fs::perms::owner_all, ec);
}

}  // namespace

TIndexSummary TPGNIndexMaker::Fail(TIndexSummary summary, const std::string& message) {
  // The summary is taken by value, so callers return the changed copy.
  summary.Error = message;
  fPrompts.Message(message);
  return summary;
}

TIndexSummary TPGNIndexMaker::Convert(const fs::path& pgnFile, const fs::path& cacheFolder) {
  TIndexSummary summary;
  summary.PGNFile = pgnFile;
  // Progress figures from an earlier Convert are cleared before any early return.
  fLast = TIndexProgress{};
  if (!HasPGNExtension(pgnFile)) {
    return Fail(summary, "The PGN file does not have a .PGN extension.\r" + pgnFile.string());
  }
  // The optional lets the reader be constructed inside the try and still be used after it.
  std::optional<pgn::TPGNGameReader> reader;
  try {
    reader.emplace(pgnFile, IndexReaderOptions());
  } catch (const EFileProblem&) {
    return Fail(summary,
                "The PGN file is locked or in use by another application.\r" + pgnFile.string());
  }
  const std::int64_t fileSize = reader->Scanner().FileSize();
  if (fileSize == 0) return Fail(summary, "The PGN file " + pgnFile.string() + " was empty.");

  // The index goes beside the PGN file, or to the cache when its folder
  // cannot be written. A file in the way that is not an index stays.
  const auto refuse = [&](const fs::path& inTheWay) {
    return Fail(summary,
                "A file that is not a PGN index has the index's name, so nothing was "
                "indexed; the file was left as it is.\r" +
                    inTheWay.string());
  };
  fs::path target = IndexFileBeside(pgnFile);
  std::error_code ec;
  // A file in the target's place that is not an index stops the run before anything is written.
  if (fs::exists(target, ec) && !IsGameIndexFile(target)) return refuse(target);
  std::optional<fs::path> temporary = MakeTemporaryBeside(target);
  // errno is read straight after MakeTemporaryBeside fails, before another call can change it.
  if (!temporary && IsPermissionError(errno)) {
    target = IndexFileInCache(pgnFile, cacheFolder);
    try {
      MakeCacheFolder(cacheFolder);
    } catch (const EFileProblem& e) {
      return Fail(summary, e.what());
    }
    if (fs::exists(target, ec) && !IsGameIndexFile(target)) return refuse(target);
    temporary = MakeTemporaryBeside(target);
  }
  if (!temporary) {
    return Fail(summary, "The PGN index file could not be created.\r" + target.string());
  }
  summary.IndexFile = target;

  const std::int64_t startTicks = fClock.TicksMs();
  fLast.FileSize = fileSize;
  TGameIndex01 index;
  std::string error;
  try {
    TGameIndex01::CreateDatabase(*temporary, target.string(), fileSize);
    index.OpenDatabase(*temporary, false);
    std::optional<sql::Transaction> batch;
    // The transaction is held in an optional so that a fresh one can replace it after each commit.
    batch.emplace(index.Connection());
    std::int64_t inBatch = 0;
    pgn::PGNMoveListener ignoreMoves;
    TDatabaseGameInformation game;
    try {
      while (reader->NextGame()) {
        const pgn::PGNGameHeader& h = reader->Header();
        // When the starting board cannot be set up, the game is keyed as not from the start.
        if (StartsFromInitialPosition(h) && reader->SetUpStartingBoard()) {
          // The moves are read only to fill MainLine.
          reader->ReadMoves(ignoreMoves);
          game.MoveOrder = MoveOrderKey(reader->MainLine());
        } else {
          game.MoveOrder = kNotFromStartMoveOrderKey;
        }
        game.FilePosition = reader->GameStart();
        game.WhitePlayerName = PlayerKey(h.White);
        game.BlackPlayerName = PlayerKey(h.Black);
        game.Result = ResultKey(h.Result);
        game.Date = DateKey(h.Date);
        game.ECOCode = ECOKey(h.ECO);
        index.AddGame(game);
        ++fLast.GamesIndexed;
        if (++inBatch == kGamesPerCommit) {
          batch->Commit();
          batch.emplace(index.Connection());
          inBatch = 0;
        }
        if (fLast.GamesIndexed % kGamesPerReport == 0) {
          fLast.WhitePlayerName = h.White;
          fLast.BlackPlayerName = h.Black;
          fLast.LinesRead = reader->Scanner().LinesRead();
          fLast.BytesRead = reader->Scanner().Position();
          const std::int64_t ms = fClock.TicksMs() - startTicks;
          // The rate keeps its last value until 200 ms have passed, which also keeps the division
          // away from zero; 50000 lines in 2500 ms give 20000.
          if (ms > 200) fLast.LinesPerSecond = fLast.LinesRead * 1000 / ms;
          fProgress.Report(fLast.BytesRead, fileSize, h.White + " - " + h.Black);
          if (fProgress.StopRequested()) {
            summary.Stopped = true;
            break;
          }
        }
      }
    } catch (const std::exception& e) {
      // What was read before stays: the rows written are committed below.
      error = e.what();
    }
    // Reached after the loop ends normally, after a stop and after a read error, so every row
    // added is kept.
    batch->Commit();
    summary.GamesIndexed = fLast.GamesIndexed;
    // The secondary indexes are built once, after all rows, in their own transaction.
    sql::Transaction indexes(index.Connection());
    index.CreateSecondaryIndexes();
    indexes.Commit();
    index.CloseDatabase();
    MoveIntoPlace(*temporary, target);
    summary.Made = true;
  } catch (const std::exception& e) {
    // A failure while writing discards the temporary file and its SQLite journal, so nothing is
    // moved into place and no games count as indexed.
    index.CloseDatabase();
    fs::remove(*temporary, ec);
    fs::remove(fs::path(temporary->string() + "-journal"), ec);
    summary.GamesIndexed = 0;
    // A read error caught earlier keeps its own message.
    if (error.empty()) error = e.what();
  }
  // Lines and bytes come from the scanner after a failure too, so the summary shows how far
  // reading got.
  summary.LinesRead = reader->Scanner().LinesRead();
  summary.ElapsedMs = fClock.TicksMs() - startTicks;
  fLast.LinesRead = summary.LinesRead;
  fLast.BytesRead = reader->Scanner().Position();
  if (summary.ElapsedMs > 200) fLast.LinesPerSecond = summary.LinesRead * 1000 / summary.ElapsedMs;
  summary.LinesPerSecond = fLast.LinesPerSecond;
  fProgress.Report(fLast.BytesRead, fileSize, "");
  if (!error.empty()) {
    // Made tells a partial index, which stays in place, apart from no index at all.
    return Fail(summary, (summary.Made ? "The PGN file could not be indexed completely.\r"
                                       : "The PGN file could not be indexed.\r") +
                             error);
  }
  return summary;
}

std::string IndexResultsText(const TIndexSummary& s) {
  // Whole seconds, rounded down: 2999 ms shows as 2.
  return s.IndexFile.string() + "\n" + ThousandsSeparated(s.GamesIndexed) + " games indexed\n" +
         ThousandsSeparated(s.LinesPerSecond) + " lines per second\n" +
         std::to_string(s.ElapsedMs / 1000) + " seconds";
}

}  // namespace tav::games
