#pragma once
// The writer side of the game tree format: a new tree file with its table
// and data version, and rows written through one prepared statement. The
// program itself never writes a tree it reads; trees are made by
// `tavolin-cli mktree` (TTreeMaker) into a file of their own.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/board.h"
#include "games/tree_book.h"
#include "store/sqlite.h"

namespace tav::games {

class TTreeWriter {
 public:
  TTreeWriter() = default;
  TTreeWriter(const TTreeWriter&) = delete;
  TTreeWriter& operator=(const TTreeWriter&) = delete;

  // Makes a new tree in `file` (an existing file of that name is deleted
  // first; EFileProblem "A tree book already exists that cannot be deleted.
  // \r" + the name when it cannot be), with the table and data version 104,
  // and keeps it open for writing. Writes are not synced as they go: a
  // caller that keeps the file calls Finish, which closes it and flushes it
  // to the disk.
  void CreateDatabase(const std::filesystem::path& file);
  // Closes the file and flushes it to the disk; throws when either fails.
  void Finish();
  bool IsOpen() const { return fConnection.IsOpen(); }

  // Writes the row of a position as it stands (the key is not normalised):
  // updates the row when the position exists, inserts it otherwise. More
  // than 150 candidates or uncandidates is an EAssertionFailed.
  void UpdateEverything(const ChessBoardType& board, const ChessMoveType* candidates,
                        int numberOfCandidates, const TUnMove* unCandidates,
                        int numberOfUnCandidates, const TTreeResults& results);
  // Inserts the row of a position that is not in the tree yet (bulk
  // writing; a key given twice is an SqliteError).
  void InsertPosition(const std::string& key, const ChessMoveType* candidates,
                      int numberOfCandidates, const TUnMove* unCandidates, int numberOfUnCandidates,
                      const TTreeResults& results);

  sql::Connection& Connection() { return fConnection; }

 private:
  void Write(const std::string& sql, const std::string& key, const ChessMoveType* candidates,
             int numberOfCandidates, const TUnMove* unCandidates, int numberOfUnCandidates,
             const TTreeResults& results);

  sql::Connection fConnection;
  std::filesystem::path fFile;
};

}  // namespace tav::games
