// The line of an ebook window: plies appended and taken back, the
// past-moves grid, repetitions and the notation written again.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/notation.h"
#include "core/parser.h"
#include "ebook_test_support.h"
#include "ebook_window/line.h"

namespace tav::test {
namespace {

// Appends moves given as text from the line's current position, as the
// window plays them.
void PlayOn(TLine& line, const std::vector<std::string>& moves) {
  // The notation is taken before MakeMoveNotation because it is written relative to the position
  // before the move; Append then gets the board after it.
  TChessParser parser;
  parser.SetBoard(line.CurrentBoard());
  for (const std::string& m : moves) {
    parser.SetNotation(m);
    ASSERT_TRUE(parser.NotationIsLegal()) << m;
    const ChessMoveType move = parser.GetChessMove();
    const std::string notation = parser.NotationFor(move);
    parser.MakeMoveNotation();
    line.Append(move, parser.GetBoard(), notation);
  }
}

// Board(i) is the board after i plies, with Board(0) the start. Move, Notation and UnMove count
// plies from 1.
TEST(Line, PliesKeepTheirBoardsMovesNotationAndTakeBackRecords) {
  TLine line;
  EXPECT_EQ(line.Plies(), 0);
  EXPECT_EQ(line.StartingBoard(), InitialBoard());
  PlayOn(line, {"e4", "e5", "Nf3"});
  ASSERT_EQ(line.Plies(), 3);
  EXPECT_EQ(line.Board(0), InitialBoard());
  EXPECT_EQ(line.Board(2), After({"e4", "e5"}));
  EXPECT_EQ(line.CurrentBoard(), After({"e4", "e5", "Nf3"}));
  EXPECT_EQ(line.Notation(3), "Nf3");
  EXPECT_EQ(CoordinateMove(line.Move(3)), "g1f3");
  // The take-back record for ply 2 is made from the board before that ply, which is the board
  // after 1.e4.
  EXPECT_EQ(line.UnMove(2), MakeUnMove(After({"e4"}), line.Move(2)));
  ASSERT_EQ(line.Moves().size(), 3u);
  EXPECT_EQ(CoordinateMove(line.Moves()[0]), "e2e4");

  // Back to ply 1 and on with another move: ply 2 is the new one.
  line.BackTo(1);
  EXPECT_EQ(line.CurrentBoard(), After({"e4"}));
  PlayOn(line, {"c5"});
  EXPECT_EQ(line.Plies(), 2);
  EXPECT_EQ(line.Notation(2), "c5");
  EXPECT_EQ(line.UnMove(2), MakeUnMove(After({"e4"}), line.Move(2)));

  // Plies outside the line are internal errors, not stale values.
  EXPECT_THROW(line.Move(0), EAssertionFailed);
  EXPECT_THROW(line.Notation(3), EAssertionFailed);
  EXPECT_THROW(line.Board(3), EAssertionFailed);
  EXPECT_THROW(line.BackTo(3), EAssertionFailed);

  // Start clears every ply and sets a new starting board, which need not be the initial one.
  line.Start(After({"d4"}));
  EXPECT_EQ(line.Plies(), 0);
  EXPECT_EQ(line.CurrentBoard(), After({"d4"}));
  EXPECT_TRUE(line.Moves().empty());
}

TEST(Line, HoldsFiveHundredPliesAndCutsLongNotation) {
  TLine line;
  const std::vector<std::string> dance = {"Nf3", "Nf6", "Ng1", "Ng8"};
  // Each four-move dance returns to the start, so only the ply count grows, up to kMaxPlies.
  for (int i = 0; i < kMaxPlies / 4; ++i) PlayOn(line, dance);
  EXPECT_EQ(line.Plies(), kMaxPlies);
  EXPECT_TRUE(line.Full());
  const ChessMoveType nf3 = line.Move(1);
  EXPECT_THROW(line.Append(nf3, After({"Nf3"}), "Nf3"), EAssertionFailed);
  line.BackTo(0);
  // After BackTo(0) there is room again; a 300-character notation is stored cut to
  // kMaxNotationLength.
  line.Append(nf3, After({"Nf3"}), std::string(300, 'x'));
  EXPECT_EQ(line.Notation(1), std::string(kMaxNotationLength, 'x'));
}

TEST(Line, RepetitionsLeaveOutTheStartAndTheCurrentPosition) {
  TLine line;
  PlayOn(line, {"Nf3", "Nf6", "Ng1", "Ng8"});
  // Back at the start: the starting position itself does not count.
  EXPECT_FALSE(line.RepeatsBeforeCurrent(line.CurrentBoard()));
  PlayOn(line, {"Nf3"});
  // The position after the first Nf3 occurred earlier in the line, before the current ply.
  EXPECT_TRUE(line.RepeatsBeforeCurrent(line.CurrentBoard()));
  EXPECT_FALSE(line.RepeatsBeforeCurrent(After({"e4"})));
}

TEST(Line, GridAndTheCellsThatGoBack) {
  TLine line;
  // An empty line still has one row with a blank cell, and (-1,-1) marks that there is no last
  // ply.
  TPastMovesGrid empty = line.Grid();
  ASSERT_EQ(empty.Rows.size(), 1u);
  EXPECT_EQ(empty.Rows[0][0].Text, "");
  EXPECT_EQ(empty.LastPlyCell, std::make_pair(-1, -1));

  PlayOn(line, {"e4", "e5", "Nf3"});
  const TPastMovesGrid grid = line.Grid();
  ASSERT_EQ(grid.Rows.size(), 2u);
  EXPECT_EQ(grid.Rows[0][0].Text, "1. e4");
  EXPECT_EQ(grid.Rows[0][1].Text, "e5");
  EXPECT_EQ(grid.Rows[1][0].Text, "2. Nf3");
  EXPECT_EQ(grid.Rows[1][0].Ply, 3);
  // Each row holds a move number, White in column 0 and Black in column 1; Ply 0 marks an empty
  // cell.
  EXPECT_EQ(grid.Rows[1][1].Ply, 0);
  EXPECT_EQ(grid.LastPlyCell, std::make_pair(1, 0));

  TLine black;
  black.Start(After({"e4"}));
  PlayOn(black, {"c5", "Nf3", "d6", "d4"});
  struct Case {
    const TLine& line;
    int row, column;
    std::optional<int> ply;
  };
  // A cell with a move gives the number of plies played before that move, and empty or
  // out-of-range cells give nullopt. In the line starting with Black to move, row 0 column 0 is
  // blank yet still gives 0, and c5 sits in column 1.
  const Case cases[] = {
      {line, 0, 0, 0},
      {line, 0, 1, 1},
      {line, 1, 0, 2},
      {line, 1, 1, std::nullopt},
      {line, -1, 0, std::nullopt},
      {line, 0, 2, std::nullopt},
      {black, 0, 0, 0},
      {black, 0, 1, 0},
      {black, 1, 0, 1},
      {black, 2, 0, 3},
      {black, 2, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.line.EarlierPlyOfCell(c.row, c.column), c.ply) << c.row << "," << c.column;
}

TEST(Line, SymbolsAndOtherPieceLettersRewriteTheNotation) {
  TLine line;
  PlayOn(line, {"e4", "e5", "Nf3", "Nc6"});
  TChessParser parser;
  // Diacritic 2 is stored on the move itself, and the notation of ply 3 is rewritten with its "!".
  line.SetDiacritic(3, 2, parser);  // "!"
  EXPECT_EQ(line.Notation(3), "Nf3!");
  EXPECT_EQ(line.Move(3).Diacritic, 2);
  TChessParser german;
  german.SetPieceLetters(TPieceLetters{"K", "D", "T", "L", "S"});
  // Renotate rewrites every ply with the given parser's piece letters and keeps each move's
  // symbol; pawn moves have no letter, so they stay the same.
  line.Renotate(german);
  EXPECT_EQ(line.Notation(3), "Sf3!");
  EXPECT_EQ(line.Notation(4), "Sc6");
  EXPECT_EQ(line.Notation(1), "e4");
}

}  // namespace
}  // namespace tav::test
