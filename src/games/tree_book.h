#pragma once
// TTreeBook01: a game tree (".GMT"), the read-only database of the positions
// of a collection of games. Each row is keyed by the 70-character board key
// of the position exactly as played (not normalised: position 70 is "y" with
// White to move, "n" with Black to move, and a position and its
// colour-reversed twin are different rows) and holds the White wins, Black
// wins and draws of the games that reached it, the latest year of those
// games, the moves played from it and the moves that led into it.
//
// The reader never writes: the file is opened read-only, and a file that is
// not a tree of data version 104 with its table is refused. A row whose move
// texts or counts are damaged is reported once (through Prompts) and then
// treated as absent. A failing statement is shown with SQLite's text and
// passed on to the caller.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "core/board.h"
#include "core/interfaces.h"
#include "games/tree_codec.h"
#include "store/sqlite.h"

namespace tav::games {

inline constexpr int kGameTreeDataVersion = 104;

// The statistics of one tree position.
struct TTreeResults {
  std::int32_t WhiteWins = 0;
  std::int32_t BlackWins = 0;
  std::int32_t Draws = 0;
  std::uint16_t LatestYear = 0;

  std::int64_t Games() const { return std::int64_t(WhiteWins) + BlackWins + Draws; }
  friend bool operator==(const TTreeResults&, const TTreeResults&) = default;
};

// Everything a tree row holds, decoded (candidates without notation or
// statistics of their own).
struct TTreePosition {
  TTreeResults Results;
  int NumberOfCandidates = 0;
  TTreeCandidateArray CandidateArray{};
  int NumberOfUnCandidates = 0;
  TTreeUnCandidateArray UnCandidateArray{};
};

// True when the file is an SQLite database of data version 104 with the
// tree's table and columns. Never writes.
bool IsGameTreeFile(const std::filesystem::path& file);

class TTreeBook01 {
 public:
  explicit TTreeBook01(Prompts& prompts) : fPrompts(&prompts) {}
  ~TTreeBook01() { CloseDatabase(); }
  TTreeBook01(const TTreeBook01&) = delete;
  TTreeBook01& operator=(const TTreeBook01&) = delete;

  // Opens a tree read-only. A missing file, a file that is not a database,
  // one without the tree's table and columns, and one of another data
  // version are refused with EFileProblem, whose text says why (and names
  // the file); nothing is shown and the file is left as it was.
  void OpenDatabase(const std::string& fileName);
  void CloseDatabase() noexcept;
  bool IsOpen() const { return fConnection.IsOpen(); }
  const std::string& FileName() const { return fFileName; }
  const std::string& ExpandedFileName() const { return fExpandedFileName; }

  // Whether the tree holds a well-formed row for the position.
  bool BoardExists(const ChessBoardType& board);
  // The position's statistics; false and all 0 when the tree does not hold
  // it (or its row is damaged).
  bool GetZovuVedadiResults(const ChessBoardType& board, TTreeResults& results);
  // The whole row, decoded; false with all counts 0 when absent or damaged.
  bool FillInEverything(const ChessBoardType& board, TTreePosition& position);
  std::int64_t NumberOfPositions();
  int GetDataVersion();

  // How many damaged rows were met (each is reported once).
  std::int64_t DamagedRecords() const { return std::int64_t(fReportedKeys.size()); }

  // The connection, for tests and diagnostics.
  sql::Connection& Connection() { return fConnection; }

 private:
  // Reads and checks the row of the position.
  bool ReadRow(const ChessBoardType& board, TTreePosition& row);
  void ReportDamagedRow(const std::string& key, const std::string& reason);
  template <class F>
  auto Shown(F&& f) -> decltype(f());

  Prompts* fPrompts;
  std::string fFileName;
  std::string fExpandedFileName;
  sql::Connection fConnection;
  TTreePosition fScratch;  // rows read only for their statistics
  std::set<std::string> fReportedKeys;
};

// The one program-wide game tree: none at start; opening another frees the
// current one first.
class TProgramGameTree {
 public:
  explicit TProgramGameTree(Prompts& prompts) : fPrompts(prompts) {}
  // The open tree, or null.
  TTreeBook01* Tree() { return fTree.get(); }
  // Opens a tree in place of the current one; false, after showing why,
  // when it cannot be opened (no tree is open then).
  bool Open(const std::string& fileName);
  void Close() { fTree.reset(); }

 private:
  Prompts& fPrompts;
  std::unique_ptr<TTreeBook01> fTree;
};

}  // namespace tav::games
