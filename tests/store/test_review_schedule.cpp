// The review schedule: SM-2 style intervals, its table made on first use
// only, due lists by date, and the walk that finds the due positions.
#include <gtest/gtest.h>

#include "core/parser.h"
#include "store/review_schedule.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

ChessBoardType After(const std::vector<std::string>& moves) {
  TChessParser parser;
  for (const std::string& m : moves) EXPECT_TRUE(parser.PlayMove(m)) << m;
  return parser.GetBoard();
}

bool HasTable(const std::string& file) {
  return RawInt(file, "SELECT count(*) FROM sqlite_master WHERE name = 'tReviewSchedule'") == 1;
}

// Stores each line's positions with their moves as candidates.
void AddLines(TBook45& book, const std::vector<std::vector<std::string>>& lines) {
  for (const auto& line : lines) {
    TChessParser parser;
    for (const std::string& m : line) {
      TPositionInformation info;
      info.Board = parser.GetBoard();
      book.FillInEverything(info);
      parser.SetNotation(m);
      ASSERT_TRUE(parser.NotationIsLegal()) << m;
      const ChessMoveType move = parser.GetChessMove();
      parser.MakeMoveNotation();
      bool known = false;
      for (int i = 0; i < info.NumberOfCandidates; ++i)
        known = known || MovesAreEqual(info.CandidateArray[i].Move, move);
      if (!known) info.CandidateArray[info.NumberOfCandidates++].Move = move;
      info.TotalVariationsInTree = 1;
      book.UpdateEverything(info);
    }
    TPositionInformation leaf;
    leaf.Board = parser.GetBoard();
    leaf.TotalVariationsInTree = 1;
    if (!book.BoardExists(leaf.Board)) book.UpdateEverything(leaf);
  }
}

TEST(ReviewSchedule, IntervalsGrowOnSuccessAndResetOnError) {
  TReviewEntry e;
  std::vector<int> intervals;
  for (int i = 0; i < 4; ++i) {
    e = NextReview(e, true, 100);
    intervals.push_back(e.Interval);
  }
  EXPECT_EQ(intervals, (std::vector<int>{1, 3, 8, 20}));
  EXPECT_EQ(e.Due, 120);
  e = NextReview(e, false, 200);
  EXPECT_EQ(e.Interval, 1);
  EXPECT_EQ(e.Due, 201);
  EXPECT_EQ(e.EasePercent, 230);
  EXPECT_EQ(e.Lapses, 1);
  for (int i = 0; i < 10; ++i) e = NextReview(e, false, 200);
  EXPECT_EQ(e.EasePercent, kMinimumEasePercent);
  // A low ease still lengthens the interval by a day at least.
  EXPECT_EQ(NextReview(e, true, 0).Interval, 2);
  EXPECT_EQ(DayText(*DayFromText("2026-12-13")), "2026-12-13");
  EXPECT_EQ(*DayFromText("1970-01-02"), 1);
  for (const char* bad : {"2026-02-30", "2026-1-01", "2026-01-01x", ""})
    EXPECT_FALSE(DayFromText(bad)) << bad;
}

TEST(ReviewSchedule, TableOnFirstUseOnlyAndDueListsByDate) {
  TempDir dir;
  const std::string file = NewEbook(dir / "r.4MD");
  ScriptedPrompts prompts;
  {
    TBook45 book(prompts);
    book.OpenDatabase(file);
    TReviewSchedule schedule(book, prompts);
    // Reading and training records leave the schema as it was.
    EXPECT_FALSE(schedule.Entry(After({})));
    EXPECT_TRUE(schedule.DueEntries(100).empty());
    EXPECT_FALSE(schedule.NextDueAfter(0));
    book.SetThisBoardsTrainingSuccessTo(After({}), 1);
    schedule.Reset();
  }
  EXPECT_FALSE(HasTable(file));
  {
    TBook45 book(prompts);
    book.OpenDatabase(file);
    TReviewSchedule schedule(book, prompts);
    schedule.RecordAnswer(After({}), true, 100);            // due 101
    schedule.RecordAnswer(After({"e4", "e5"}), false, 99);  // due 100
    // Twins share the entry, as training counts do.
    EXPECT_TRUE(schedule.Entry(After({"e4", "e5"})));
    EXPECT_TRUE(schedule.DueEntries(99).empty());
    ASSERT_EQ(schedule.DueEntries(100).size(), 1u);
    EXPECT_EQ(schedule.DueEntries(100)[0].first, After({"e4", "e5"}));
    EXPECT_EQ(schedule.DueEntries(101).size(), 2u);
    EXPECT_EQ(schedule.NextDueAfter(100), 101);
    EXPECT_TRUE(schedule.IsDue(After({}), 101));
  }
  // The ebook opens as before with the extra table, which it keeps.
  {
    TBook45 book(prompts);
    book.OpenDatabase(file);
    EXPECT_EQ(TReviewSchedule(book, prompts).DueEntries(101).size(), 2u);
    book.SetReadOnly(true);
    EXPECT_THROW(TReviewSchedule(book, prompts).RecordAnswer(After({}), true, 1), EAssertionFailed);
  }
  EXPECT_TRUE(HasTable(file));
}

TEST(ReviewSchedule, TheWalkFindsDuePositionsOfTheUsersSide) {
  TempDir dir;
  const std::string file = NewEbook(dir / "r.4MD");
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(file);
  AddLines(book, {{"e4", "e5", "Nf3"}, {"e4", "c5", "Nc3"}, {"d4"}});
  // Nothing answered yet: every position of the side with candidates is due.
  TDueWalk white = WalkDuePositions(book, prompts, InitialBoard(), TReviewSide::kWhite, 50);
  ASSERT_EQ(white.Due.size(), 3u);
  EXPECT_TRUE(white.Due[0].Path.empty());
  EXPECT_EQ(white.Due[1].Board, After({"e4", "e5"}));
  EXPECT_EQ(white.Due[1].Path.size(), 2u);
  EXPECT_EQ(WalkDuePositions(book, prompts, InitialBoard(), TReviewSide::kBlack, 50).Due.size(),
            1u);
  EXPECT_EQ(WalkDuePositions(book, prompts, InitialBoard(), TReviewSide::kBoth, 50).Due.size(), 4u);
  TReviewSchedule schedule(book, prompts);
  schedule.RecordAnswer(After({"e4", "e5"}), true, 50);
  schedule.RecordAnswer(After({"e4", "c5"}), true, 50);
  white = WalkDuePositions(book, prompts, InitialBoard(), TReviewSide::kWhite, 50);
  ASSERT_EQ(white.Due.size(), 1u);  // the start
  EXPECT_EQ(white.NextDue, 51);
  // The positions leading to a due one: only the start now, not the lines below.
  EXPECT_EQ(white.LeadingToDue.size(), 1u);
  EXPECT_EQ(WalkDuePositions(book, prompts, InitialBoard(), TReviewSide::kWhite, 51).Due.size(),
            3u);
}

}  // namespace
}  // namespace tav::test
