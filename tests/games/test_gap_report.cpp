// The repertoire gap report on a tiny hand-made ebook and tree whose gaps
// are plain to see: replies above and below the game minimum, a reply the
// ebook has but does not answer, one it answers through a transposition,
// the share of games, the limit and the other side.
#include <gtest/gtest.h>

#include "games/gap_report.h"
#include "games_test_util.h"
#include "store/book45.h"
#include "tree_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

class GapReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ebook: each line lists the moves to a position and its candidates.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> ebook = {
        {{}, {"e4", "d4", "c4"}},
        {{"e4"}, {"c5", "e5"}},
        {{"e4", "c5"}, {"Nf3"}},
        {{"e4", "e5"}, {}},
        {{"d4"}, {"Nf6"}},
        {{"d4", "Nf6"}, {"c4"}},
        {{"c4"}, {"e6"}},
        {{"c4", "e6"}, {"d4"}},
        {{"c4", "e6", "d4"}, {"Nf6"}},
        {{"c4", "e6", "d4", "Nf6"}, {"Nc3"}},
    };
    ebookFile = (dir / "repertoire.4MD").string();
    {
      TBook45 book(prompts);
      ASSERT_TRUE(book.CreateDatabase(ebookFile));
      book.OpenDatabase(ebookFile);
      for (const auto& [line, candidates] : ebook) {
        TPositionInformation info;
        info.Board = After(line);
        for (const std::string& san : candidates) {
          info.CandidateArray[info.NumberOfCandidates++].Move = Move(info.Board, san);
        }
        book.UpdateEverything(info);
      }
    }
    // The tree: games of each position and the moves played from it.
    const std::vector<std::tuple<std::vector<std::string>, int, std::vector<std::string>>> tree = {
        {{}, 200, {"e4", "d4", "c4"}},
        {{"e4"}, 103, {"c5", "e5", "e6", "d5"}},
        {{"e4", "c5"}, 50, {"Nc3"}},
        {{"e4", "c5", "Nc3"}, 12, {}},
        {{"e4", "e5"}, 30, {}},
        {{"e4", "e6"}, 20, {}},
        {{"e4", "d5"}, 3, {}},
        {{"d4"}, 80, {"Nf6", "d5"}},
        {{"d4", "Nf6"}, 70, {"c4"}},
        {{"d4", "d5"}, 10, {}},
        {{"d4", "Nf6", "c4"}, 60, {"e6", "g6"}},
        {{"d4", "Nf6", "c4", "e6"}, 25, {}},
        {{"d4", "Nf6", "c4", "g6"}, 35, {}},
        {{"c4"}, 17, {"e6"}},
        {{"c4", "e6"}, 17, {}},
    };
    std::vector<TreeRowSpec> rows;
    for (const auto& [line, games, moves] : tree) {
      TreeRowSpec row{
          After(line), {games / 2, games / 4, games - games / 2 - games / 4, 2020}, {}, {}};
      for (const std::string& san : moves) row.Candidates.push_back(Move(row.Board, san));
      rows.push_back(row);
    }
    WriteTree(dir / "tree.GMT", rows);
  }

  TGapReport Run(TGapOptions options) {
    TBook45 book(prompts);
    book.OpenDatabaseReadOnly(ebookFile);
    TTreeBook01 tree(prompts);
    tree.OpenDatabase((dir / "tree.GMT").string());
    CountingProgress progress;
    return FindRepertoireGaps(book, tree, options, progress);
  }

  static std::vector<std::string> Lines(const TGapReport& report) {
    std::vector<std::string> lines;
    for (const TRepertoireGap& g : report.Gaps) {
      lines.push_back(g.LineText() + " " + std::to_string(g.Games) +
                      (g.ReplyIsCandidate ? " unanswered" : ""));
    }
    return lines;
  }

  TempDir dir;
  FailingPrompts prompts;
  std::string ebookFile;
};

TEST_F(GapReport, ListsUnansweredRepliesAboveTheMinimumMostPlayedFirst) {
  const TGapReport report = Run({.UserPlaysWhite = true, .MinGames = 10});
  // 1...c5 is answered, 1...d5 has 3 games, 2...e6 is answered by 3.Nc3
  // after 1.c4 e6 2.d4 Nf6, and White's own 2.Nc3 is not the opponent's.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"1.d4 Nf6 2.c4 g6 35", "1.e4 e5 30 unanswered",
                                                     "1.e4 e6 20", "1.d4 d5 10"}));
  EXPECT_EQ(report.GapsFound, 4);
  EXPECT_EQ(report.PositionsVisited, 13);
  EXPECT_FALSE(report.Stopped);
  const TRepertoireGap& g6 = report.Gaps[0];
  EXPECT_EQ(g6.Path.size(), 3u);
  EXPECT_EQ(g6.Position, After({"d4", "Nf6", "c4"}));
  EXPECT_EQ(g6.PathText, "1.d4 Nf6 2.c4 ");
  EXPECT_EQ(g6.ReplyNotation, "g6");
  EXPECT_EQ(g6.PositionGames, 60);
  EXPECT_EQ(g6.Results.Games(), 35);
}

TEST_F(GapReport, TheMinimumTheShareAndTheLimitNarrowTheList) {
  EXPECT_EQ(
      Lines(Run({.UserPlaysWhite = true, .MinGames = 11})),
      (std::vector<std::string>{"1.d4 Nf6 2.c4 g6 35", "1.e4 e5 30 unanswered", "1.e4 e6 20"}));
  // 25% of the games of the position: 30 of 103 and 35 of 60, not 20 of 103.
  EXPECT_EQ(Lines(Run({.UserPlaysWhite = true, .MinGames = 1, .MinPercent = 25})),
            (std::vector<std::string>{"1.d4 Nf6 2.c4 g6 35", "1.e4 e5 30 unanswered"}));
  const TGapReport limited = Run({.UserPlaysWhite = true, .MinGames = 10, .Limit = 1});
  EXPECT_EQ(Lines(limited), (std::vector<std::string>{"1.d4 Nf6 2.c4 g6 35"}));
  EXPECT_EQ(limited.GapsFound, 4);
}

TEST_F(GapReport, TheOtherSideHasItsOwnGaps) {
  // 2.c4 is White's move in the ebook, with no answer after it.
  EXPECT_EQ(Lines(Run({.UserPlaysWhite = false, .MinGames = 10})),
            (std::vector<std::string>{"1.d4 Nf6 2.c4 60 unanswered", "1.e4 c5 2.Nc3 12"}));
  EXPECT_TRUE(Run({.UserPlaysWhite = false, .MinGames = 61}).Gaps.empty());
}

TEST_F(GapReport, StopKeepsTheGapsFoundSoFar) {
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(ebookFile);
  TTreeBook01 tree(prompts);
  tree.OpenDatabase((dir / "tree.GMT").string());
  CountingProgress progress;
  progress.stopAfterReports = 1;
  const TGapReport report = FindRepertoireGaps(book, tree, {.MinGames = 10}, progress);
  EXPECT_TRUE(report.Stopped);
  EXPECT_EQ(report.PositionsVisited, 0);
}

}  // namespace
}  // namespace tav::games::test
