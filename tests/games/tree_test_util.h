#pragma once
// Helpers of the game tree tests: trees written row by row or made from PGN
// text, the rows of a tree file, boards from FEN and moves from text.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "games/tree_book.h"
#include "games/tree_maker.h"
#include "support.h"

namespace tav::games::test {

using tav::test::TempDir;

using tav::test::Fen;
// The board after playing the moves (standard notation) from the initial position.
ChessBoardType After(const std::vector<std::string>& sans);
// One move in standard notation from a position.
ChessMoveType Move(const ChessBoardType& board, const std::string& san);

// A row to write: the position, its statistics and its moves (standard
// notation from the position, and moves in notation from the position
// before for each uncandidate).
struct TreeRowSpec {
  ChessBoardType Board;
  TTreeResults Results;
  std::vector<ChessMoveType> Candidates;
  std::vector<TUnMove> UnCandidates;
};
// Writes a tree file with exactly these rows.
void WriteTree(const std::filesystem::path& file, const std::vector<TreeRowSpec>& rows);

// Makes a tree from PGN text with the maker; fails the test unless it was made.
TTreeSummary MakeTree(const std::filesystem::path& treeFile, const std::string& pgnText,
                      TTreeMakerOptions options = {});

// Every row of a tree file as stored: key -> "white|black|draws|year|candidates|uncandidates".
std::map<std::string, std::string> TreeRows(const std::filesystem::path& treeFile);

}  // namespace tav::games::test
