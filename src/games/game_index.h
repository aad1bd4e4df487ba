#pragma once
// TGameIndex01: the index of one PGN file (".GM4"), an SQLite database with
// one row per game: the byte offset of the game's first "[" and the keys
// searches select by (move order, players, result, date, ECO code).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/sqlite.h"

namespace tav::games {

// The format version the index keeps in its user_version.
inline constexpr int kGameIndexDataVersion = 104;

// One game as the index stores it (TDatabaseGameInformation).
struct TDatabaseGameInformation {
  std::int64_t FilePosition = 0;  // offset of the game's first "[" in the PGN file
  std::string MoveOrder;          // exactly 30 characters
  std::string WhitePlayerName;
  std::string BlackPlayerName;
  std::string Result;
  std::string ECOCode;
  std::string Date;
};

// The keys a search can select by (TGameSearcheKeyNumber).
enum TGameSearchKeyNumber {
  kGameSearchByWhitePlayer = 0,
  kGameSearchByBlackPlayer = 1,
  kGameSearchByECOCode = 2,
  kGameSearchByDate = 3,
  kGameSearchByMoveOrder = 4,
};

// True when the file is an SQLite database with the index's two tables and
// its format version; any other file (or none) gives false. Never writes.
bool IsGameIndexFile(const std::filesystem::path& file);

class TGameIndex01 {
 public:
  TGameIndex01() = default;
  ~TGameIndex01() { CloseDatabase(); }
  TGameIndex01(const TGameIndex01&) = delete;
  TGameIndex01& operator=(const TGameIndex01&) = delete;

  // Makes a new index in `file`, which must be missing or empty: the two
  // tables, the format version and the information row (`recordedName` and
  // the PGN file's size). The five secondary indexes are made by
  // CreateSecondaryIndexes once the rows are in. Throws on any failure.
  static void CreateDatabase(const std::filesystem::path& file, const std::string& recordedName,
                             std::int64_t pgnFileSize);

  // Opens an index; throws EFileProblem when the file is not an index
  // ("There was a problem with the PGN index file.") and SqliteError when it
  // cannot be read.
  void OpenDatabase(const std::filesystem::path& file, bool readOnly);
  void CloseDatabase() noexcept { fConnection.Close(); }
  bool IsOpen() const { return fConnection.IsOpen(); }
  bool ReadOnly() const { return fReadOnly; }

  // The information row: the index name as created and the PGN file's size
  // when it was indexed.
  const std::string& PGNFileInformationName() const { return fFileName; }
  std::int64_t FileSize() const { return fFileSize; }

  // Adds a game unless a game at its offset is indexed already. MoveOrder
  // must be exactly 30 characters.
  void AddGame(const TDatabaseGameInformation& game);
  bool GameExists(std::int64_t filePosition);
  std::int64_t NumberOfGames();
  int GetDataVersion();
  // The five indexes over the key columns.
  void CreateSecondaryIndexes();
  // Offsets of the first and the last game, for the staleness check; false
  // without games.
  bool FirstAndLastOffsets(std::int64_t& first, std::int64_t& last);

  // One row of a key search: the game's offset and its keys.
  struct TRow {
    std::int64_t FilePosition = 0;
    std::string MoveOrder;
    std::string WhitePlayerName;
    std::string BlackPlayerName;
    std::string Result;
    std::string Date;
    std::string ECOCode;
  };
  // The first page (at most `limit` rows) of the games whose key lies in
  // [startingValue, endingValue], in the order of TGameIndexPages.
  std::vector<TRow> GetGamesByKey(TGameSearchKeyNumber key, const std::string& startingValue,
                                  const std::string& endingValue, int limit = 1000);

  sql::Connection& Connection() { return fConnection; }

 private:
  friend class TGameIndexPages;
  void LoadPGNFileInformation();

  sql::Connection fConnection;
  bool fReadOnly = false;
  std::string fFileName;
  std::int64_t fFileSize = 0;
};

// The games of one key range, page by page, in the order of the key (white:
// White then Black; black: Black then White; ECO and date: the key, then
// White and Black; move order: White then Black), with the offset last so
// that the order is total. Each page starts after the previous page's last
// row, so no game is returned twice or left out however many match.
class TGameIndexPages {
 public:
  TGameIndexPages(TGameIndex01& index, TGameSearchKeyNumber key, std::string startingValue,
                  std::string endingValue);
  // The next rows, at most `limit`; empty at the end.
  std::vector<TGameIndex01::TRow> Next(int limit = 1000);

 private:
  TGameIndex01& fIndex;
  TGameSearchKeyNumber fKey;
  std::string fStart;
  std::string fEnd;
  std::optional<TGameIndex01::TRow> fLast;
  // A move order that most games follow is found fastest by walking the
  // games in White order; a rare one by its own index and a sort.
  bool fWalkInWhiteOrder = false;
};

}  // namespace tav::games
