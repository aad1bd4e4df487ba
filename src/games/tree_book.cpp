/*
 * Reads a game tree from SQLite without writing to it. TreeProblem checks a file's table, columns
 * and user_version, and both IsGameTreeFile and OpenDatabase rely on it before any row is read.
 * ReadRow is the one path for lookups: it finds the row by the board's key, range-checks the
 * counts and the year, and decodes the move texts. A damaged row is reported once per key, through
 * fReportedKeys, and is then treated as absent. Shown wraps statements so an SQLite failure is
 * shown through Prompts and then rethrown. TProgramGameTree frees its current tree before building
 * a new one and keeps the new one only if it opens.
 */
#include "games/tree_book.h"

#include <sqlite3.h>

#include <limits>

#include "core/board_key.h"
#include "core/errors.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

// The column order here fixes the indexes 0..5 that ReadRow reads.
const std::string kSelectRow =
    "SELECT fwhite_wins, fblack_wins, fdraws, flatest_year, fcandidate_moves, "
    "funcandidate_moves FROM tMainPosition WHERE fboard = :fboard";
// LIMIT 0 returns no rows, so preparing this only checks that every named column exists; a missing
// column makes Prepare fail with SQLITE_ERROR.
const std::string kSelectColumns =
    "SELECT fboard, fwhite_wins, fblack_wins, fdraws, flatest_year, fcandidate_moves, "
    "funcandidate_moves FROM tMainPosition LIMIT 0";

// Why a database is not a tree we can read; empty when it is one.
std::string TreeProblem(sql::Connection& connection) {
  try {
    if (!sql::TableExists(connection, "tMainPosition")) return "it has no table of positions";
    connection.Prepare(kSelectColumns);
    const std::string version = sql::ReadPragma(connection, "user_version");
    if (version != std::to_string(kGameTreeDataVersion)) {
      return "it has data version " + version + ", and this program reads version " +
             std::to_string(kGameTreeDataVersion);
    }
  } catch (const sql::SqliteError& e) {
    // Masking with 0xff keeps the primary result code, so extended codes of the same kind match as
    // well.
    if ((e.Code() & 0xff) == SQLITE_NOTADB) return "it is not a database";
    if ((e.Code() & 0xff) == SQLITE_ERROR) return "its table of positions has other columns";
    // Any other SQLite error reaches the caller: IsGameTreeFile turns it into false, and
    // OpenDatabase turns its text into the refusal reason.
    throw;
  }
  // An empty text means the file is acceptable.
  return "";
}

// A count column: an integer in 0..limit.
bool ReadCount(const sql::Statement& s, int column, std::int64_t limit, std::int64_t& out) {
  if (s.IsNull(column)) return false;
  out = s.Int(column);
  // The text comparison refuses a value that SQLite coerced to an integer; for example, stored
  // text "007" reads as 7, but "7" differs from "007", so the count is rejected.
  return out >= 0 && out <= limit && s.Text(column) == std::to_string(out);
}

}  // namespace

bool IsGameTreeFile(const fs::path& file) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  if (!fs::is_regular_file(file, ec)) return false;
  try {
    sql::Connection connection(file.string(), sql::OpenMode::kReadOnly);
    return TreeProblem(connection).empty();
  } catch (const sql::SqliteError&) {
    return false;
  }
}

template <class F>
auto TTreeBook01::Shown(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const sql::SqliteError& e) {
    fPrompts->Message(e.what());
    throw;
  }
}

void TTreeBook01::OpenDatabase(const std::string& fileName) {
  // Closing first means a refused file leaves no tree open and no stale names behind.
  CloseDatabase();
  std::error_code ec;
  if (!fs::is_regular_file(fileName, ec)) {
    throw EFileProblem("The ZovuVedadi tree does not exist.\r" + fileName);
  }
  std::string problem;
  try {
    fConnection.Open(fileName, sql::OpenMode::kReadOnly);
    problem = TreeProblem(fConnection);
  } catch (const sql::SqliteError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    // The connection is closed before the throw, so IsOpen is false after a refusal.
    fConnection.Close();
    throw EFileProblem("The file is not a ZovuVedadi tree that this program can read (" + problem +
                       "):\r" + fileName);
  }
  fFileName = fileName;
  // The path is resolved against the working directory at the time of opening.
  fExpandedFileName = fs::absolute(fileName).lexically_normal().string();
  // Reports start afresh for each file, so DamagedRecords counts only this file.
  fReportedKeys.clear();
}

void TTreeBook01::CloseDatabase() noexcept {
  fConnection.Close();
  fFileName.clear();
  fExpandedFileName.clear();
}

void TTreeBook01::ReportDamagedRow(const std::string& key, const std::string& reason) {
  // insert().second is false for a key that was already reported, so each damaged row is reported
  // only once.
  if (!fReportedKeys.insert(key).second) return;
  fPrompts->Message("The ZovuVedadi tree " + fFileName +
                    " has a damaged record, which is skipped:\r" + reason);
}

bool TTreeBook01::ReadRow(const ChessBoardType& board, TTreePosition& row) {
  // Resetting first makes every false return leave zero statistics and counts, as the header
  // promises.
  row.Results = TTreeResults{};
  row.NumberOfCandidates = row.NumberOfUnCandidates = 0;
  const std::string key = MakeStringFromChessBoard(board);
  return Shown([&] {
    sql::Statement s = fConnection.Prepare(kSelectRow);
    s.Bind(":fboard", key);
    // A missing row is simply false and is not reported.
    if (!s.Step()) return false;
    std::int64_t white = 0, black = 0, draws = 0, year = 0;
    // Bounding the counts to int32 and the year to 65535 makes the casts below exact.
    const std::int64_t countLimit = std::numeric_limits<std::int32_t>::max();
    if (!ReadCount(s, 0, countLimit, white) || !ReadCount(s, 1, countLimit, black) ||
        !ReadCount(s, 2, countLimit, draws) || !ReadCount(s, 3, 65535, year)) {
      ReportDamagedRow(key, "A count or the year is not a number in range.");
      return false;
    }
    try {
      row.NumberOfCandidates = DecodeTreeCandidates(s.TextView(4), row.CandidateArray);
      row.NumberOfUnCandidates = DecodeTreeUnCandidates(s.TextView(5), row.UnCandidateArray);
    } catch (const EDatabaseProblem& e) {
      // The decoders may have filled part of the arrays; zeroing the counts hides those entries.
      row.NumberOfCandidates = row.NumberOfUnCandidates = 0;
      ReportDamagedRow(key, e.what());
      return false;
    }
    row.Results.WhiteWins = std::int32_t(white);
    row.Results.BlackWins = std::int32_t(black);
    row.Results.Draws = std::int32_t(draws);
    row.Results.LatestYear = std::uint16_t(year);
    return true;
  });
}

bool TTreeBook01::BoardExists(const ChessBoardType& board) {
  // fScratch holds the large arrays for lookups that only need statistics; each call overwrites
  // it.
  return ReadRow(board, fScratch);
}

bool TTreeBook01::GetZovuVedadiResults(const ChessBoardType& board, TTreeResults& results) {
  const bool found = ReadRow(board, fScratch);
  // The results are copied even when nothing was found, because ReadRow has zeroed them.
  results = fScratch.Results;
  return found;
}

bool TTreeBook01::FillInEverything(const ChessBoardType& board, TTreePosition& position) {
  return ReadRow(board, position);
}

std::int64_t TTreeBook01::NumberOfPositions() {
  return Shown(
      [&] { return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tMainPosition"); });
}

int TTreeBook01::GetDataVersion() {
  return Shown([&] { return std::stoi(sql::ReadPragma(fConnection, "user_version")); });
}

bool TProgramGameTree::Open(const std::string& fileName) {
  // The old tree is freed first, so a failed open leaves no tree open.
  fTree.reset();
  auto tree = std::make_unique<TTreeBook01>(fPrompts);
  try {
    tree->OpenDatabase(fileName);
  } catch (const EFileProblem& e) {
    // OpenDatabase only throws, so the reason is shown here.
    fPrompts.Message(e.what());
    return false;
  }
  fTree = std::move(tree);
  return true;
}

}  // namespace tav::games
