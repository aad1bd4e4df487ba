// Position names, board tags, the bookmark and training records.
#include <algorithm>

#include "core/board_key.h"
#include "core/parser.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

class SideTables : public ::testing::Test {
 protected:
  // Each test gets a fresh book file inside its own temporary directory, created by NewEbook and
  // then opened, so no table starts with rows from another test.
  void SetUp() override {
    NewEbook(path);
    book.OpenDatabase(path);
  }
  // This stores a position record carrying only the board. The name tests need such records,
  // because GetNameForThisBoard reports a name only for a board that also has a position record.
  void AddPosition(const ChessBoardType& board) {
    TPositionInformation info;
    info.Board = board;
    book.UpdateEverything(info);
  }
  // Members initialise in declaration order. dir must come before path, which is built from it,
  // and prompts must come before book, which takes it in its constructor.
  TempDir dir;
  std::string path = (dir / "tables.4MD").string();
  ScriptedPrompts prompts;
  TBook45 book{prompts};
  const ChessBoardType start = InitialBoard();
  const ChessBoardType afterE4 = Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  // The colour-reversed twin of afterE4.
  const ChessBoardType twinOfE4 = Fen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
};

// A board keeps at most one name and a name belongs to at most one board. Re-naming replaces the
// old name, and reusing a name takes it from its previous board.
TEST_F(SideTables, NamesMoveBetweenBoardsAndBoardsKeepOneName) {
  AddPosition(start);
  AddPosition(afterE4);
  book.UpdateBoardName(start, "Start");
  book.UpdateBoardName(start, "Initial");  // replaces the board's old name
  EXPECT_FALSE(book.BoardNameExists("Start"));
  std::string name;
  ASSERT_TRUE(book.GetNameForThisBoard(start, name));
  EXPECT_EQ(name, "Initial");

  book.UpdateBoardName(afterE4, "Initial");  // the name moves to the other board
  EXPECT_FALSE(book.BoardHasAName(start));
  ChessBoardType named;
  ASSERT_TRUE(book.GetBoardForThisName("Initial", named));
  EXPECT_EQ(named, afterE4);
  EXPECT_EQ(book.NumberOfBoardNames(), 1);

  // Names key the board as shown: the twin has no name.
  EXPECT_FALSE(book.GetNameForThisBoard(twinOfE4, name));
  // A named board without a position record has no name to show.
  const ChessBoardType lonely = Fen("4k3/8/8/8/8/8/8/R3K3 w Q -");
  book.UpdateBoardName(lonely, "Lonely");
  EXPECT_TRUE(book.BoardHasAName(lonely));
  EXPECT_FALSE(book.GetNameForThisBoard(lonely, name));

  EXPECT_TRUE(book.DeleteBoardNameByBoard(lonely));
  EXPECT_FALSE(book.DeleteBoardNameByBoard(lonely));
  EXPECT_TRUE(book.DeleteBoardName("Initial"));
  EXPECT_FALSE(book.DeleteBoardName("Initial"));
  EXPECT_EQ(book.NumberOfBoardNames(), 0);

  // A blank name must raise EAssertionFailed with this exact text. FAIL() catches the case where
  // nothing is thrown.
  try {
    book.UpdateBoardName(start, "");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "UpdateBoardName() was passed a blank board name.");
  }
}

TEST_F(SideTables, NamesAreCutTo41Characters) {
  AddPosition(start);
  AddPosition(afterE4);
  // With 'x' plus a letter added, each name is 42 characters long. Cutting to 41 leaves base + "x"
  // for both, so the second call moves that name to afterE4 and start loses its name.
  const std::string base = std::string(39, 'n') + "é";  // 40 characters, 41 bytes
  book.UpdateBoardName(start, base + "xA");
  book.UpdateBoardName(afterE4, base + "xB");  // the same name after the cut
  EXPECT_EQ(book.NumberOfBoardNames(), 1);
  std::string name;
  ASSERT_TRUE(book.GetNameForThisBoard(afterE4, name));
  EXPECT_EQ(name, base + "x");
  EXPECT_FALSE(book.BoardHasAName(start));
  // Multi-byte characters are never split.
  book.UpdateBoardName(start, std::string(40, 'm') + "éé");
  ASSERT_TRUE(book.GetNameForThisBoard(start, name));
  EXPECT_EQ(name, std::string(40, 'm') + "é");
}

TEST_F(SideTables, NextAndPreviousNamesFollowByteOrder) {
  // These names mix upper and lower case, digits, a space and two-byte UTF-8 letters, so that byte
  // order differs from any case-folded or numeric order.
  std::vector<std::string> names = {"b", "Zebra", "a", "B", "é", "Ö", "10", "9", "a b"};
  TChessParser parser;
  ChessBoardType board = start;
  for (const std::string& n : names) {
    book.UpdateBoardName(board, n);
    // Each name is put on a different board, here the board after the first legal move. If they
    // all went on one board, each name would replace the last. No position records are added,
    // which shows that naming does not need them.
    board = BoardAfterMove(board, [&] {
      parser.SetBoard(board);
      return parser.LegalMoves().front();
    }());
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());  // std::string compares bytes as unsigned
  std::vector<std::string> forward;
  // The walk starts from the empty string. GetBoardNameAfter overwrites n with the next name and
  // returns false after the last one.
  for (std::string n; book.GetBoardNameAfter(n);) forward.push_back(n);
  EXPECT_EQ(forward, expected);
  std::vector<std::string> backward;
  // No UTF-8 name contains byte 0xFF, so "\xff" sorts after every stored name and the backward
  // walk starts at the largest.
  for (std::string n = "\xff"; book.GetBoardNameBefore(n);) backward.push_back(n);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  std::string last = expected.back();
  // When there is no next name, the call must return false and leave its argument unchanged.
  EXPECT_FALSE(book.GetBoardNameAfter(last));
  EXPECT_EQ(last, expected.back());
}

TEST_F(SideTables, TagsKeyTheBoardAsGivenAndReplaceEachOther) {
  book.AddBoardTag(afterE4, 1);
  book.AddBoardTag(afterE4, 7);
  EXPECT_EQ(book.NumberOfBoardTags(), 1);
  // The second AddBoardTag for the same board overwrites the first, so one row remains and it
  // holds 7.
  EXPECT_EQ(RawInt(path, "SELECT ftag_number FROM tBoardTag"), 7);
  // The stored key is the board exactly as passed in. That is why the colour-reversed twin finds
  // no tag on the next lines.
  EXPECT_EQ(RawText(path, "SELECT fboard FROM tBoardTag"), MakeStringFromChessBoard(afterE4));
  EXPECT_TRUE(book.BoardTagExists(afterE4));
  EXPECT_FALSE(book.BoardTagExists(twinOfE4));
  EXPECT_TRUE(book.DeleteBoardTag(afterE4));
  EXPECT_FALSE(book.DeleteBoardTag(afterE4));
  book.AddBoardTag(start, 1);
  book.AddBoardTag(afterE4, 1);
  book.DeleteAllBoardTags();
  EXPECT_EQ(book.NumberOfBoardTags(), 0);
}

TEST_F(SideTables, TrainingCountsAreSharedByTwins) {
  EXPECT_EQ(book.GetNumberOfTrainingSuccessesForBoard(afterE4), 0);
  EXPECT_FALSE(book.TrainingBoardExists(afterE4));
  // Training records, unlike names and tags, treat a board and its colour-reversed twin as one
  // position. A success for either one adds to the same count.
  book.AddOneTrainingSuccessToBoard(afterE4);
  EXPECT_EQ(book.GetNumberOfTrainingSuccessesForBoard(afterE4), 1);
  book.AddOneTrainingSuccessToBoard(twinOfE4);
  EXPECT_EQ(book.GetNumberOfTrainingSuccessesForBoard(afterE4), 2);
  EXPECT_EQ(book.NumberOfTrainingPositions(), 1);
  book.SetThisBoardsTrainingSuccessTo(start, 5);
  EXPECT_EQ(book.NumberOfTrainingPositions(), 2);
  // Clearing the count through the twin makes TrainingBoardExists false for afterE4. Even so,
  // TrainingDeleteBoard is expected to find a record to delete afterwards.
  book.RemoveAllTrainingSuccessFromBoard(twinOfE4);
  EXPECT_FALSE(book.TrainingBoardExists(afterE4));
  EXPECT_TRUE(book.TrainingDeleteBoard(afterE4));
  book.ResetTraining();
  EXPECT_EQ(book.GetNumberOfTrainingSuccessesForBoard(start), 0);
  EXPECT_EQ(book.NumberOfTrainingPositions(), 0);
}

TEST_F(SideTables, BookmarksRoundTrip) {
  ChessBoardType board;
  ChessMoveType move;
  EXPECT_FALSE(book.ReadBookmarkPosition(board));

  // Zero moves: the position row only.
  book.SaveBookmark(afterE4, {});
  ASSERT_TRUE(book.ReadBookmarkPosition(board));
  EXPECT_EQ(board, afterE4);
  EXPECT_FALSE(book.ReadBookmarkPastMove(1, move));

  // A line with a promotion and annotation symbols, stored ply by ply.
  const std::vector<ChessMoveType> line = {
      {14, 34, 0, 2}, {64, 44, 0, 1}, {16, 25, 0, 7}, {61, 70, 11, 4}};
  book.SaveBookmark(start, line);
  ASSERT_TRUE(book.ReadBookmarkPosition(board));
  EXPECT_EQ(board, start);
  std::vector<ChessMoveType> read;
  // Plies are numbered from 1, and reading stops at the first ply that is missing.
  for (int ply = 1; book.ReadBookmarkPastMove(ply, move); ++ply) read.push_back(move);
  ASSERT_EQ(read.size(), line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ(read[i].FromSquare, line[i].FromSquare);
    EXPECT_EQ(read[i].ToSquare, line[i].ToSquare);
    EXPECT_EQ(read[i].PromotionPiece, line[i].PromotionPiece);
    EXPECT_EQ(read[i].Diacritic, line[i].Diacritic);
  }
  book.DeleteBookmark();
  EXPECT_FALSE(book.ReadBookmarkPosition(board));
  EXPECT_FALSE(book.ReadBookmarkPastMove(1, move));
}

TEST_F(SideTables, AFailedBookmarkSaveKeepsTheOldBookmark) {
  book.SaveBookmark(start, {{14, 34, 0, 1}});
  // The trigger makes every insert into tBookmarkPosition fail with this text, so a save fails
  // while writing.
  RawExecute(path,
             "CREATE TRIGGER t BEFORE INSERT ON tBookmarkPosition "
             "BEGIN SELECT RAISE(ABORT, 'no space left'); END");
  // The user is expected to see the SQLite error text as a message before the exception reaches
  // the caller.
  prompts.Expect("message", "no space left");
  EXPECT_THROW(book.SaveBookmark(afterE4, {{14, 34, 0, 1}, {64, 44, 0, 1}}), sql::SqliteError);
  ChessBoardType board;
  ChessMoveType move;
  // The old position and its single move must survive the failed save. Its earlier removal of the
  // old bookmark therefore has to be undone as a unit with the failed insert.
  ASSERT_TRUE(book.ReadBookmarkPosition(board));
  EXPECT_EQ(board, start);
  EXPECT_TRUE(book.ReadBookmarkPastMove(1, move));
  EXPECT_FALSE(book.ReadBookmarkPastMove(2, move));
}

TEST_F(SideTables, DamagedKeysAndMovesAreDatabaseProblems) {
  // Each case plants one malformed row with raw SQL, then runs the read that must reject it.
  const struct {
    const char* sql;
    std::function<void()> read;
  } cases[] = {
      {"INSERT INTO tBookmarkPosition VALUES ('short')",
       [&] {
         ChessBoardType b;
         book.ReadBookmarkPosition(b);
       }},
      {"INSERT INTO tBookmarkPosition VALUES (printf('%.64c', '~') || 'yyyy!y')",
       [&] {
         ChessBoardType b;
         book.ReadBookmarkPosition(b);
       }},
      {"INSERT INTO tBoardName VALUES (printf('%.70c', 'x'), 'bad')",
       [&] {
         ChessBoardType b;
         book.GetBoardForThisName("bad", b);
       }},
      {"INSERT INTO tBookmarkPastMoves VALUES (1, 12, 300, 0, 1)",
       [&] {
         ChessMoveType m;
         book.ReadBookmarkPastMove(1, m);
       }},
      {"INSERT INTO tBookmarkPastMoves VALUES (1, 12, 28, 0, 1)",
       [&] {
         ChessMoveType m;
         book.ReadBookmarkPastMove(1, m);
       }},
      {"INSERT INTO tBookmarkPastMoves VALUES (1, 12, 22, 6, 1)",
       [&] {
         ChessMoveType m;
         book.ReadBookmarkPastMove(1, m);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // All three tables are emptied first, so each read sees only the row planted for its case.
    RawExecute(path, "DELETE FROM tBookmarkPosition");
    RawExecute(path, "DELETE FROM tBookmarkPastMoves");
    RawExecute(path, "DELETE FROM tBoardName");
    RawExecute(path, c.sql);
    try {
      c.read();
      ADD_FAILURE() << "read without complaint";
    } catch (const EDatabaseProblem& e) {
      // Rejecting bad data is not enough: the error must be an EDatabaseProblem whose text
      // mentions "damaged".
      EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tav::test
