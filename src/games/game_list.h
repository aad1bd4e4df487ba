#pragma once
// The game list of the search: at most 5000 games, kept in the work file
// "$SEARCH$.$$$" in the private temporary folder, one fixed-size record per
// game in list order, so that the list window reads only the rows it draws.
//
// Record layout (128 bytes; integers little-endian, texts as a length byte
// and up to the given number of bytes, UTF-8 cut on a character boundary):
//   0   4  GameFileNumber  signed 32-bit: the game file's place in the game files list
//   4   8  RecordNumber    signed 64-bit: the game's byte offset in that file
//   12  31 Site            up to 30 bytes
//   43  31 WhitePlayerName up to 30 bytes
//   74  31 BlackPlayerName up to 30 bytes
//   105 11 Date            up to 10 bytes: the year
//   116 8  Result          up to 7 bytes
//   124 4  ECOCode         up to 3 bytes
// The offset is 64 bits wide so that games past 2 GB are found again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tav::games {

inline constexpr const char* kGameListWorkFileName = "$SEARCH$.$$$";
inline constexpr std::size_t kGameListRecordBytes = 128;
inline constexpr int kMaximumGamesInList = 5000;

struct TGameListRecord {
  std::int32_t GameFileNumber = 0;
  std::int64_t RecordNumber = 0;
  std::string Site;
  std::string WhitePlayerName;
  std::string BlackPlayerName;
  std::string Date;  // the year
  std::string Result;
  std::string ECOCode;

  std::array<std::uint8_t, kGameListRecordBytes> ToBytes() const;
  static TGameListRecord FromBytes(const std::uint8_t* bytes);
};

// White wins, draws, Black wins and unknown results of the games listed.
struct TGameStatistics {
  std::int64_t WhiteWins = 0;
  std::int64_t BlackWins = 0;
  std::int64_t Draws = 0;
  std::int64_t Unknowns = 0;

  // Counts "1-0", "0-1", "1/2-1/2" and "*"; any other result is not counted.
  void Count(const std::string& result);
  // "12-5-8" (White wins, draws, Black wins), with the unknown results as a
  // fourth part when there are any; each count with thousands separators.
  std::string Line() const;
};

// The list and its work file. Every write goes to the file at once.
class TGameList {
 public:
  // Creates (or empties) the work file in `folder`, which should be the
  // program's private temporary folder. Throws EFileProblem.
  explicit TGameList(const std::filesystem::path& folder);
  ~TGameList();
  TGameList(const TGameList&) = delete;
  TGameList& operator=(const TGameList&) = delete;

  bool CanTakeMoreGames() const { return fCount < kMaximumGamesInList; }
  // Appends a game (the caller checks CanTakeMoreGames). Throws EFileProblem.
  void AddThisGame(const TGameListRecord& record);
  // Empties the list and its file.
  void ClearTheGrid();
  int GetTotalGames() const { return fCount; }
  // The record of row `row` (from 0), read from the work file.
  TGameListRecord Record(int row) const;
  const TGameStatistics& Statistics() const { return fStatistics; }
  const std::filesystem::path& WorkFile() const { return fPath; }

 private:
  std::filesystem::path fPath;
  int fFd = -1;
  int fCount = 0;
  TGameStatistics fStatistics;
};

}  // namespace tav::games
