/*
 * Helpers for the tree tests. They turn standard notation into boards and moves with the parser,
 * write a tree file row by row through TTreeWriter, and run TTreeMaker over PGN text that is first
 * saved beside the tree. They also read the stored rows back with plain SQL, so a test can compare
 * two files column by column without going through the reader.
 */
#include "tree_test_util.h"

#include <gtest/gtest.h>

#include "core/parser.h"
#include "games/tree_writer.h"
#include "games_test_util.h"
#include "store/sqlite.h"

namespace tav::games::test {

namespace fs = std::filesystem;

// The parser starts from its own board, which the header gives as the initial position. An illegal
// move fails the test but does not stop the loop, so the board returned is the one after the last
// move that was accepted.
ChessBoardType After(const std::vector<std::string>& sans) {
  TChessParser parser;
  for (const std::string& san : sans) {
    if (!parser.PlayMove(san)) ADD_FAILURE() << "illegal move " << san;
  }
  return parser.GetBoard();
}

ChessMoveType Move(const ChessBoardType& board, const std::string& san) {
  TChessParser parser;
  parser.SetBoard(board);
  parser.SetNotation(san);
  if (!parser.NotationIsLegal()) {
    ADD_FAILURE() << "illegal move " << san;
    // On an illegal move the test is failed and a default-constructed move is returned, so the
    // caller still gets a value it can store.
    return {};
  }
  return parser.GetChessMove();
}

void WriteTree(const fs::path& file, const std::vector<TreeRowSpec>& rows) {
  TTreeWriter writer;
  writer.CreateDatabase(file);
  // Rows are written in the order given, each through one UpdateEverything call with pointers and
  // counts into the spec's vectors; Finish comes after the last row.
  for (const TreeRowSpec& r : rows) {
    writer.UpdateEverything(r.Board, r.Candidates.data(), int(r.Candidates.size()),
                            r.UnCandidates.data(), int(r.UnCandidates.size()), r.Results);
  }
  writer.Finish();
}

TTreeSummary MakeTree(const fs::path& treeFile, const std::string& pgnText,
                      TTreeMakerOptions options) {
  // The PGN goes next to the tree as "<stem>-games.pgn", so "tree.GMT" gives "tree-games.pgn". The
  // tests read that file for the oracle and expect to find it left in the directory.
  const fs::path pgn = treeFile.parent_path() / (treeFile.stem().string() + "-games.pgn");
  tav::test::WriteFile(pgn, pgnText);
  FailingPrompts prompts;
  CountingProgress progress;
  SteadyClock clock;
  TTreeMaker maker(prompts, progress, clock, options);
  const TTreeSummary summary = maker.Make(treeFile, {pgn});
  EXPECT_TRUE(summary.Made) << summary.Error;
  return summary;
}

std::map<std::string, std::string> TreeRows(const fs::path& treeFile) {
  std::map<std::string, std::string> rows;
  sql::Connection c(treeFile.string(), sql::OpenMode::kReadOnly);
  sql::Statement s = c.Prepare(
      "SELECT fboard, fwhite_wins, fblack_wins, fdraws, flatest_year, fcandidate_moves, "
      "funcandidate_moves FROM tMainPosition");
  while (s.Step()) {
    // The six stored columns are joined with "|", so two files compare equal only if every count,
    // year and move list matches byte for byte.
    rows[s.Text(0)] = s.Text(1) + "|" + s.Text(2) + "|" + s.Text(3) + "|" + s.Text(4) + "|" +
                      s.Text(5) + "|" + s.Text(6);
  }
  return rows;
}

}  // namespace tav::games::test
