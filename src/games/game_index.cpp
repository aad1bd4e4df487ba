/*
 * Stores a PGN file's game index in an SQLite database: one tgame row per game keyed by its file
 * offset, and one row naming the PGN file and its size. CreateDatabase builds the tables in a new
 * file, OpenDatabase checks the schema version and loads the file information, AddGame fills rows
 * and CreateSecondaryIndexes adds the search indexes. TGameIndexPages pages through one key range:
 * each page restarts just after the previous page's last row in that key's sort order.
 */
#include "games/game_index.h"

#include <algorithm>
#include <array>

#include "core/errors.h"

namespace tav::games {
namespace {

// The trailing carriage return separates the message from the file name appended to it.
constexpr const char* kNotAnIndex = "There was a problem with the PGN index file.\r";

// Only the tables are made with the database; the indexes in kCreateIndexes come later through
// CreateSecondaryIndexes, so rows inserted before then update no index.
constexpr std::array<const char*, 2> kCreateTables = {
    "CREATE TABLE tgame (ffileposition UNSIGNED INTEGER PRIMARY KEY, fmoveorder CHAR(30), "
    "fwhiteplayer TEXT, fblackplayer TEXT, fresult CHAR(1), fdate CHAR(7), fecocode CHAR(3))",
    "CREATE TABLE tpgnfileinformation (ffilename TEXT, ffilesize INT)"};

constexpr std::array<const char*, 5> kCreateIndexes = {
    "CREATE INDEX igamebywhiteplayer ON tgame (fwhiteplayer)",
    "CREATE INDEX igamebyblackplayer ON tgame (fblackplayer)",
    "CREATE INDEX igamebymoveorder ON tgame (fmoveorder)",
    "CREATE INDEX igamebydate ON tgame (fdate)", "CREATE INDEX igamebyecocode ON tgame (fecocode)"};

// The statement of each key. Rows come in the order of the key with the
// offset last, and each page starts after the previous page's last row
// (:xafter1, :xafter2, :xafter3 are that row's order columns, :xafterposition
// its offset).
constexpr const char* kColumns =
    "SELECT ffileposition, fmoveorder, fwhiteplayer, fblackplayer, fresult, fdate, fecocode "
    "FROM tgame WHERE ";
// The entry for each key sits at its TGameSearchKeyNumber and Next picks it by that number, so the
// two orders must agree. The move-order entry filters on fmoveorder but sorts by White, Black and
// offset, matching OrderValues.
const std::array<std::string, 5> kKeyStatements = {
    std::string(kColumns) +
        "fwhiteplayer >= :xstartingvalue AND fwhiteplayer <= :xendingvalue AND "
        "(fwhiteplayer, fblackplayer, ffileposition) > (:xafter1, :xafter2, :xafterposition) "
        "ORDER BY fwhiteplayer, fblackplayer, ffileposition LIMIT :xlimit",
    std::string(kColumns) +
        "fblackplayer >= :xstartingvalue AND fblackplayer <= :xendingvalue AND "
        "(fblackplayer, fwhiteplayer, ffileposition) > (:xafter1, :xafter2, :xafterposition) "
        "ORDER BY fblackplayer, fwhiteplayer, ffileposition LIMIT :xlimit",
    std::string(kColumns) +
        "fecocode >= :xstartingvalue AND fecocode <= :xendingvalue AND "
        "(fecocode, fwhiteplayer, fblackplayer, ffileposition) > "
        "(:xafter1, :xafter2, :xafter3, :xafterposition) "
        "ORDER BY fecocode, fwhiteplayer, fblackplayer, ffileposition LIMIT :xlimit",
    std::string(kColumns) +
        "fdate >= :xstartingvalue AND fdate <= :xendingvalue AND "
        "(fdate, fwhiteplayer, fblackplayer, ffileposition) > "
        "(:xafter1, :xafter2, :xafter3, :xafterposition) "
        "ORDER BY fdate, fwhiteplayer, fblackplayer, ffileposition LIMIT :xlimit",
    std::string(kColumns) +
        "fmoveorder >= :xstartingvalue AND fmoveorder <= :xendingvalue AND "
        "(fwhiteplayer, fblackplayer, ffileposition) > (:xafter1, :xafter2, :xafterposition) "
        "ORDER BY fwhiteplayer, fblackplayer, ffileposition LIMIT :xlimit"};

// The move-order statement walking the games in White order, for move
// orders that most games follow; the range of White names starts at the
// last row's name.
const std::string kMoveOrderInWhiteOrder =
    "SELECT ffileposition, fmoveorder, fwhiteplayer, fblackplayer, fresult, fdate, fecocode "
    "FROM tgame INDEXED BY igamebywhiteplayer WHERE fwhiteplayer >= :xfirstwhite AND "
    "fmoveorder >= :xstartingvalue AND fmoveorder <= :xendingvalue AND "
    "(fwhiteplayer, fblackplayer, ffileposition) > (:xafter1, :xafter2, :xafterposition) "
    "ORDER BY fwhiteplayer, fblackplayer, ffileposition LIMIT :xlimit";

// The columns a key orders by, before the offset.
std::vector<const std::string*> OrderValues(TGameSearchKeyNumber key,
                                            const TGameIndex01::TRow& row) {
  // Must give the same columns, in the same order, as the left side of each statement's >
  // comparison; their positions become :xafter1, :xafter2 and :xafter3.
  switch (key) {
    case kGameSearchByWhitePlayer:
    case kGameSearchByMoveOrder:
      return {&row.WhitePlayerName, &row.BlackPlayerName};
    case kGameSearchByBlackPlayer:
      return {&row.BlackPlayerName, &row.WhitePlayerName};
    case kGameSearchByECOCode:
      return {&row.ECOCode, &row.WhitePlayerName, &row.BlackPlayerName};
    case kGameSearchByDate:
      return {&row.Date, &row.WhitePlayerName, &row.BlackPlayerName};
  }
  return {};
}

// The key column itself, where the range and the order agree.
const std::string* KeyValue(TGameSearchKeyNumber key, const TGameIndex01::TRow& row) {
  // The move-order statements sort by names, not by fmoveorder, so the last row cannot narrow the
  // move-order range; nullptr makes Next keep fStart.
  return key == kGameSearchByMoveOrder ? nullptr : OrderValues(key, row)[0];
}

}  // namespace

bool IsGameIndexFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  try {
    sql::Connection c(file.string(), sql::OpenMode::kReadOnly);
    // The version must equal kGameIndexDataVersion exactly and both tables must exist.
    return c.QueryInt("PRAGMA user_version") == kGameIndexDataVersion &&
           sql::TableExists(c, "tgame") && sql::TableExists(c, "tpgnfileinformation");
  } catch (const sql::SqliteError&) {
    return false;  // not a database at all
  }
}

void TGameIndex01::CreateDatabase(const std::filesystem::path& file,
                                  const std::string& recordedName, std::int64_t pgnFileSize) {
  std::error_code ec;
  // An empty existing file is accepted, such as one made by MakeTemporaryBeside.
  TAV_ASSERT(!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0,
             "CreateDatabase needs a new file.", "GameIndex");
  sql::Connection c(file.string(), sql::OpenMode::kCreate);
  sql::Transaction t(c);
  for (const char* statement : kCreateTables) c.Execute(statement);
  c.Execute("PRAGMA user_version=" + std::to_string(kGameIndexDataVersion) + ";");
  sql::Statement s = c.Prepare(
      "INSERT INTO tpgnfileinformation (ffilename, ffilesize) VALUES (:ffilename, :ffilesize)");
  s.Bind(":ffilename", recordedName).Bind(":ffilesize", pgnFileSize).Run();
  t.Commit();
}

void TGameIndex01::OpenDatabase(const std::filesystem::path& file, bool readOnly) {
  // Any open connection is closed first, so a failed open leaves the object closed.
  CloseDatabase();
  if (!IsGameIndexFile(file)) throw EFileProblem(kNotAnIndex + file.string());
  fConnection.Open(file.string(), readOnly ? sql::OpenMode::kReadOnly : sql::OpenMode::kReadWrite);
  fReadOnly = readOnly;
  try {
    LoadPGNFileInformation();
    // Writable connections stop SQLite waiting for data to reach the disk, which speeds bulk
    // inserts.
    if (!readOnly) fConnection.Execute("PRAGMA synchronous=OFF");
    // Searches visit the rows of many scattered pages.
    fConnection.Execute("PRAGMA cache_size=-16384");
  } catch (...) {
    // Closing before rethrowing leaves no half-opened connection behind.
    CloseDatabase();
    throw;
  }
}

void TGameIndex01::LoadPGNFileInformation() {
  sql::Statement s = fConnection.Prepare("SELECT * FROM tpgnfileinformation");
  // Only the first row is read; when there is none the fields are cleared, so no earlier file's
  // name stays.
  if (!s.Step()) {
    fFileName.clear();
    fFileSize = 0;
    throw EFileProblem("PGN index file information was not found.");
  }
  fFileName = s.Text("ffilename");
  fFileSize = s.Int("ffilesize");
}

bool TGameIndex01::GameExists(std::int64_t filePosition) {
  sql::Statement s =
      fConnection.Prepare("SELECT rowid FROM tgame WHERE ffileposition = :ffileposition");
  s.Bind(":ffileposition", filePosition);
  return s.Step();
}

void TGameIndex01::AddGame(const TDatabaseGameInformation& g) {
  TAV_ASSERT(IsOpen() && !fReadOnly, "The game index is not open for writing.", "GameIndex");
  TAV_ASSERT(g.MoveOrder.size() == 30, "A move-order key must have 30 characters.", "GameIndex");
  // A game already stored at this offset is skipped, so adding the same offset twice keeps one
  // row.
  if (GameExists(g.FilePosition)) return;
  sql::Statement s = fConnection.Prepare(
      "INSERT INTO tgame (ffileposition, fmoveorder, fwhiteplayer, fblackplayer, fresult, fdate, "
      "fecocode) VALUES (:ffileposition, :fmoveorder, :fwhiteplayer, :fblackplayer, :fresult, "
      ":fdate, :fecocode)");
  s.Bind(":ffileposition", g.FilePosition)
      .BindUncopied(":fmoveorder", g.MoveOrder)
      .BindUncopied(":fwhiteplayer", g.WhitePlayerName)
      .BindUncopied(":fblackplayer", g.BlackPlayerName)
      .BindUncopied(":fresult", g.Result)
      .BindUncopied(":fdate", g.Date)
      .BindUncopied(":fecocode", g.ECOCode)
      .Run();
}

std::int64_t TGameIndex01::NumberOfGames() {
  return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tgame");
}

int TGameIndex01::GetDataVersion() {
  return static_cast<int>(fConnection.QueryInt("PRAGMA user_version"));
}

void TGameIndex01::CreateSecondaryIndexes() {
  for (const char* statement : kCreateIndexes) fConnection.Execute(statement);
}

bool TGameIndex01::FirstAndLastOffsets(std::int64_t& first, std::int64_t& last) {
  sql::Statement s =
      fConnection.Prepare("SELECT MIN(ffileposition), MAX(ffileposition) FROM tgame");
  // MIN and MAX of an empty table give one row of NULLs, so an empty index returns false.
  if (!s.Step() || s.IsNull(0)) return false;
  first = s.Int(0);
  last = s.Int(1);
  return true;
}

std::vector<TGameIndex01::TRow> TGameIndex01::GetGamesByKey(TGameSearchKeyNumber key,
                                                            const std::string& startingValue,
                                                            const std::string& endingValue,
                                                            int limit) {
  // A fresh pager each time, so this returns only the first page of the range.
  return TGameIndexPages(*this, key, startingValue, endingValue).Next(limit);
}

TGameIndexPages::TGameIndexPages(TGameIndex01& index, TGameSearchKeyNumber key,
                                 std::string startingValue, std::string endingValue)
    : fIndex(index), fKey(key), fStart(std::move(startingValue)), fEnd(std::move(endingValue)) {
  TAV_ASSERT(key >= kGameSearchByWhitePlayer && key <= kGameSearchByMoveOrder,
             "Unknown search key.", "GameIndex");
  if (key != kGameSearchByMoveOrder) return;
  // Sorting the games of a move order costs their number; walking in White
  // order costs the games passed over until a page is full. The walk wins
  // when matches are dense: matches^2 > page * games.
  sql::Connection& c = index.fConnection;
  sql::Statement count = c.Prepare(
      "SELECT COUNT(*) FROM tgame WHERE fmoveorder >= :xstartingvalue AND "
      "fmoveorder <= :xendingvalue");
  count.Bind(":xstartingvalue", fStart).Bind(":xendingvalue", fEnd);
  const std::int64_t matches = count.Step() ? count.Int(0) : 0;
  const std::int64_t games = c.QueryInt("SELECT MAX(rowid) FROM tgame");
  // For example, 50,000 matches among 1,000,000 games give 2.5e9 > 1e9, so the walk is used;
  // 20,000 matches give 4e8 and the sorted range is used. 1000 is fixed here, whatever limit Next
  // later gets.
  fWalkInWhiteOrder = matches * matches > 1000 * games;
}

std::vector<TGameIndex01::TRow> TGameIndexPages::Next(int limit) {
  // The choice made in the constructor holds for every page, so all pages follow one sort order.
  const bool walk = fWalkInWhiteOrder;
  sql::Statement s =
      fIndex.fConnection.Prepare(walk ? kMoveOrderInWhiteOrder : kKeyStatements[fKey]);
  // -1 and empty strings compare below every stored row with a non-negative offset, so the first
  // page starts at the beginning of the range.
  const TGameIndex01::TRow none{-1, "", "", "", "", "", ""};
  const TGameIndex01::TRow& from = fLast ? *fLast : none;
  const std::vector<const std::string*> order = OrderValues(fKey, from);
  // Starting the range at the last row's key lets the key's index skip the
  // rows of earlier pages.
  if (walk) {
    // White names restart at the last row's name; the move-order bounds still filter every row.
    s.Bind(":xfirstwhite", from.WhitePlayerName);
    s.Bind(":xstartingvalue", fStart);
  } else {
    const std::string* last = fLast ? KeyValue(fKey, from) : nullptr;
    // For example, a White range "A" to "M" whose last page ended at "Karpov" restarts at
    // "Karpov"; rows already returned are excluded by the comparison on names and offset.
    s.Bind(":xstartingvalue", last ? std::max(fStart, *last) : fStart);
  }
  s.Bind(":xendingvalue", fEnd).Bind(":xafterposition", from.FilePosition).Bind(":xlimit", limit);
  // Binds :xafter1 onward in the order of OrderValues; keys with two order columns bind two.
  for (std::size_t i = 0; i < order.size(); ++i) {
    s.Bind(":xafter" + std::to_string(i + 1), *order[i]);
  }
  std::vector<TGameIndex01::TRow> rows;
  while (s.Step()) {
    TGameIndex01::TRow r;
    r.FilePosition = s.Int(0);
    r.MoveOrder = s.Text(1);
    r.WhitePlayerName = s.Text(2);
    r.BlackPlayerName = s.Text(3);
    r.Result = s.Text(4);
    r.Date = s.Text(5);
    r.ECOCode = s.Text(6);
    rows.push_back(std::move(r));
  }
  // An empty page keeps fLast, so another call asks for the same place and is empty again.
  if (!rows.empty()) fLast = rows.back();
  return rows;
}

}  // namespace tav::games
