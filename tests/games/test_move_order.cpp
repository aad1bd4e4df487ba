// The move-order window without its window: the candidate order of each
// "Sort By:" entry, the walk over a tree's uncandidates (transpositions,
// covered move orders, loops, lines that leave the tree, promotions, Stop),
// and the line the window keeps, plays, takes back and restores on Cancel.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/parser.h"
#include "games/move_order.h"
#include "games/tree_writer.h"
#include "games_test_util.h"
#include "tree_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

// Wraps each movetext as a separate game with a 1-0 result. The blank line after each game keeps
// them apart in the PGN text.
std::string Games(const std::vector<std::string>& movetexts) {
  std::string pgn;
  for (const std::string& m : movetexts) pgn += "[Result \"1-0\"]\n\n" + m + " 1-0\n\n";
  return pgn;
}

// Replays the SANs from the initial position, filling the line's five per-ply vectors in step. The
// UnMove is made from the board before the move, so MakeUnMove must run before MakeMoveNotation.
// The board and refresh squares are read after it.
TMoveOrderLine LineOf(const std::vector<std::string>& sans) {
  TMoveOrderLine line;
  TChessParser parser;
  for (const std::string& san : sans) {
    parser.SetNotation(san);
    // EXPECT rather than ASSERT, so an illegal SAN is reported with its text while the loop still
    // runs.
    EXPECT_TRUE(parser.NotationIsLegal()) << san;
    const ChessMoveType move = parser.GetChessMove();
    line.UnMoves.push_back(MakeUnMove(parser.GetBoard(), move));
    line.Moves.push_back(move);
    line.Notations.push_back(san);
    parser.MakeMoveNotation();
    line.Boards.push_back(parser.GetBoard());
    line.RefreshSquares.push_back({parser.RefreshSquare1(), parser.RefreshSquare2()});
  }
  return line;
}

// A clock that moves on by a fixed step each time it is read.
class SteppingClock : public Clock {
 public:
  explicit SteppingClock(int step) : fStep(step) {}
  // Every read moves time on by the step. A poll loop under test therefore sees time pass without
  // any real waiting: with step 7, fifteen reads make 105 ms.
  std::int64_t TicksMs() override { return fNow += fStep; }
  // Sleeping only advances the simulated time, so waits cost no wall time.
  void SleepMs(int ms) override { fNow += ms; }
  // Reads the time without advancing it, so recording polls does not change the timing under test.
  std::int64_t Now() const { return fNow; }

 private:
  int fStep;
  std::int64_t fNow = 0;
};

// Notes when Stop was asked for; asks to stop at the n-th time (0: never).
class PollingProgress : public Progress {
 public:
  PollingProgress(SteppingClock& clock, int stopAt) : fClock(clock), fStopAt(stopAt) {}
  void Report(std::int64_t done, std::int64_t, const std::string& text) override {
    lastDone = done;
    lastText = text;
  }
  // Logs the simulated time of every poll. With stopAt 2, the first poll answers false and the
  // second answers true. With stopAt 0, the answer is always false.
  bool StopRequested() override {
    polls.push_back(fClock.Now());
    return fStopAt > 0 && int(polls.size()) >= fStopAt;
  }
  std::vector<std::int64_t> polls;
  // Stays -1 until Report is first called.
  std::int64_t lastDone = -1;
  std::string lastText;

 private:
  SteppingClock& fClock;
  int fStopAt;
};

// Runs the search on a freshly opened tree, with the steady clock and a progress that counts. The
// bounds default to an empty TMoveOrderBounds.
TMoveOrders Walk(const fs::path& tree, const TMoveOrderLine& line, TMoveOrderBounds bounds = {}) {
  FailingPrompts prompts;
  TTreeBook01 book(prompts);
  book.OpenDatabase(tree.string());
  CountingProgress progress;
  SteadyClock clock;
  return FindAllMoveOrders(book, line, bounds, progress, clock);
}

TEST(MoveOrderSort, EachEntryOrdersByTheExchangePassWithoutSwappingTies) {
  // Statistics of the positions the candidates lead to: W, B, D, year.
  const std::vector<std::array<int, 4>> stats = {
      {10, 0, 0, 2000},  // A: 10 games, all won by White
      {2, 6, 2, 2010},   // B: 10 games
      {5, 5, 10, 2010},  // C: 20 games
      {0, 0, 0, 0},      // D: no games
      {3, 1, 0, 2015},   // E: 4 games
  };
  struct Case {
    const char* what;
    int order;
    bool whiteOnMove;
    std::string expected;
  };
  // Worked through pass by pass: a stable sort would give CABED for the
  // number of games; the exchange pass moves A behind B when C comes up.
  const std::vector<Case> cases = {
      {"Number of Games", kSortTreeByNumberOfGames, true, "CBAED"},
      {"Year", kSortTreeByYear, true, "ECBAD"},
      {"Best Wins, White to move", kSortTreeByBestWins, true, "AECBD"},
      {"Best Wins, Black to move", kSortTreeByBestWins, false, "BCEDA"},
      {"Best Win/Draw, White to move", kSortTreeByBestWinDraw, true, "ACEBD"},
  };
  // The candidates are rebuilt in A-to-E order for every case, so each sort order starts from the
  // same input.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TZovuVedadiTreeCandidate> candidates;
    for (std::size_t i = 0; i < stats.size(); ++i) {
      TZovuVedadiTreeCandidate t;
      t.Notation = std::string(1, char('A' + i));
      t.WhiteWins = stats[i][0];
      t.BlackWins = stats[i][1];
      t.Draws = stats[i][2];
      t.LatestYear = std::uint16_t(stats[i][3]);
      candidates.push_back(t);
    }
    // Sorts the array in place. The order then read back from Notation is the result.
    SortTreeCandidates(candidates.data(), int(candidates.size()), c.order, c.whiteOnMove);
    std::string order;
    for (const auto& t : candidates) order += t.Notation;
    EXPECT_EQ(order, c.expected);
  }
  // The name table is indexed by the same order constants that SortTreeCandidates takes.
  EXPECT_STREQ(kTreeCandidateOrderNames[kSortTreeByBestWinDraw], "Best Win/Draw");
}

TEST(MoveOrderWalk, TwoTranspositionsGiveThreeMoveOrdersInTheTreesOrder) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, Games({"1. d4 Nf6 2. c4 e6 3. Nc3", "1. d4 Nf6 2. c4 e6 3. Nf3",
                        "1. c4 e6 2. d4 Nf6", "1. d4 e6 2. c4 Nf6"}));
  // The line is one of the tree's games. The other three games reach its final position by
  // different move orders, except for the 3.Nf3 game.
  const TMoveOrders found = Walk(tree, LineOf({"d4", "Nf6", "c4", "e6"}));
  // The final position's uncandidates are ...e6 (two games) and ...Nf6 (two
  // games, after e7 in square order); before 2...Nf6, 2.c4 comes before 2.d4.
  EXPECT_EQ(found.Literal, (std::vector<std::string>{"1.d4 Nf6 2.c4 e6 ", "1.d4 e6 2.c4 Nf6 ",
                                                     "1.c4 e6 2.d4 Nf6 "}));
  // chr(48 + square): d2 "=", d4 "Q", g8 "|", f6 "g", c2 "<", c4 "P", e7 "p", e6 "f".
  EXPECT_EQ(found.Encoded, (std::vector<std::string>{"=Q|g<Ppf", "=Qpf<P|g", "<Ppf=Q|g"}));
  // A search that runs to its end sets none of the three flags.
  EXPECT_FALSE(found.Stopped || found.DepthBoundReached || found.CountBoundReached);
  // Left unset, the depth bound comes out at 24 plies for this four-ply line.
  EXPECT_EQ(found.MaxPlies, 24);
  // The count bound is printed with a thousands separator.
  EXPECT_EQ(found.BoundsText(), "Move orders of at most 24 plies, at most 2,000 move orders.");
}

TEST(MoveOrderWalk, AMoveOrderThatBeginsWithAnotherIsCoveredByTheShorterOne) {
  // With one knight game, 1.e4 has more games than the longer path, and with two the order flips.
  // The result must be the same either way.
  for (const int knightGames : {1, 2}) {
    SCOPED_TRACE(knightGames == 1 ? "the shorter found first" : "the longer found first");
    TempDir dir;
    const fs::path tree = dir / "tree.GMT";
    std::vector<std::string> games = {"1. e4"};
    for (int i = 0; i < knightGames; ++i) games.push_back("1. e4 Nf6 2. Nf3 Ng8 3. Ng1");
    MakeTree(tree, Games(games));
    const TMoveOrders found = Walk(tree, LineOf({"e4"}));
    // The longer order "1.e4 Nf6 2.Nf3 Ng8 3.Ng1" starts with "1.e4 ", so it is not listed.
    EXPECT_EQ(found.Literal, (std::vector<std::string>{"1.e4 "}));
    EXPECT_EQ(found.Encoded, (std::vector<std::string>{">R"}));
  }
}

TEST(MoveOrderWalk, APositionStandsOnTheStackAtMostThreeTimes) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, Games({"1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8 5. Nf3 Nf6 6. Ng1 Ng8 7. e4"}),
           {.Plies = 20});
  // The game's knight shuffle returns to the initial position three times before 7.e4.
  const TMoveOrders found = Walk(tree, LineOf({"e4"}));
  // The initial position is expanded the first three times it is on the
  // stack; the fourth time it is not, but it is the start, so the loop
  // gone round three times still counts.
  EXPECT_EQ(found.Literal, (std::vector<std::string>{
                               "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.Nf3 Nf6 6.Ng1 Ng8 7.e4 ",
                               "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.e4 ",
                               "1.Nf3 Nf6 2.Ng1 Ng8 3.e4 ", "1.e4 "}));
}

TEST(MoveOrderWalk, ALineThatLeavesTheTreeIsWalkedBackAlongItsOwnMoves) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, Games({"1. d4 d5", "1. Nf3 d5 2. d4"}));
  // The line leaves the tree at 2.c4. The result is the line itself, walked back from its final
  // position.
  const TMoveOrders found = Walk(tree, LineOf({"d4", "d5", "c4", "e6"}));
  EXPECT_EQ(found.Literal, (std::vector<std::string>{"1.d4 d5 2.c4 e6 "}));

  // Only the line's own positions step back along the line: a position the
  // walk reached by another move that the tree does not hold is a dead end.
  const fs::path only = dir / "only.GMT";
  // A hand-written tree with a single position: the line's final one, with statistics, no
  // candidates, and two uncandidates. One goes back along the line (…d5), and one reaches a
  // position the tree lacks (…e6 after 1.d4 d5 2.e4).
  const ChessBoardType final = After({"e4", "e6", "d4", "d5"});
  WriteTree(only,
            {{final,
              {1, 0, 0, 2000},
              {},
              {MakeUnMove(After({"e4", "e6", "d4"}), Move(After({"e4", "e6", "d4"}), "d5")),
               MakeUnMove(After({"d4", "d5", "e4"}), Move(After({"d4", "d5", "e4"}), "e6"))}}});
  const TMoveOrders walked = Walk(only, LineOf({"e4", "e6", "d4", "d5"}));
  EXPECT_EQ(walked.Literal, (std::vector<std::string>{"1.e4 e6 2.d4 d5 "}));
  // The count of steps pins how far the walk went, so a dead end that was wrongly followed would
  // change it.
  EXPECT_EQ(walked.Steps, 5);
}

TEST(MoveOrderWalk, APromotionReadsAsAQueenAndTheEncodedTextNeverMarksIt) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, Games({"1. e4 d5 2. exd5 c6 3. dxc6 Nf6 4. cxb7 Bd7 5. bxa8=N"}));
  const TMoveOrders found =
      Walk(tree, LineOf({"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Bd7", "bxa8=N"}));
  TChessParser parser;
  parser.SetBoard(After({"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Bd7"}));
  // Square 61 is b7 and 70 is a8. The walk writes the promotion as this queen move even though the
  // game promoted to a knight.
  const std::string queen = parser.NotationFor({61, 70, kWhiteQueen, 1});
  ASSERT_EQ(found.Literal.size(), 1u);
  EXPECT_EQ(found.Literal[0], "1.e4 d5 2.exd5 c6 3.dxc6 Nf6 4.cxb7 Bd7 5." + queen + " ");
  // Nine plies at two characters each, with no mark for the promoted piece.
  EXPECT_EQ(found.Encoded[0].size(), 18u);
  EXPECT_EQ(found.Encoded[0].substr(16), "mv");  // b7 a8: 48 + 61, 48 + 70
}

// Many move orders: four white moves in any order against the same replies
// (the twelve orders where c4 does not follow Nc3 are games).
fs::path ManyOrdersTree(const TempDir& dir) {
  // Every one of the 24 white-move orders is written as a game, while Black's replies always come
  // in the same order.
  const fs::path tree = dir / "many.GMT";
  const std::vector<std::string> white = {"d4", "c4", "Nf3", "Nc3"};
  const std::vector<std::string> black = {"Nf6", "e6", "d5", "Be7"};
  std::vector<int> order = {0, 1, 2, 3};
  std::string pgn;
  do {
    std::string movetext;
    for (int i = 0; i < 4; ++i) {
      movetext += std::to_string(i + 1) + ". " + white[order[i]] + " " + black[i] + " ";
    }
    pgn += "[Result \"1-0\"]\n\n" + movetext + "1-0\n\n";
  } while (std::next_permutation(order.begin(), order.end()));
  MakeTree(tree, pgn);
  return tree;
}

TEST(MoveOrderWalk, StopIsAskedAtLeastEvery100MsAndKeepsWhatWasFound) {
  TempDir dir;
  const fs::path tree = ManyOrdersTree(dir);
  const TMoveOrderLine line = LineOf({"d4", "Nf6", "c4", "e6", "Nf3", "d5", "Nc3", "Be7"});
  FailingPrompts prompts;
  TTreeBook01 book(prompts);
  book.OpenDatabase(tree.string());
  {
    // Each clock read costs 7 ms, so the gap check below measures how often the search polls in
    // terms of clock reads.
    SteppingClock clock(7);
    PollingProgress never(clock, 0);
    const TMoveOrders all = FindAllMoveOrders(book, line, {}, never, clock);
    EXPECT_EQ(all.Encoded.size(), 12u);
    // The last report gives the count of move orders found, 12.
    EXPECT_EQ(never.lastDone, 12);
    // At least three polls, so the gap check covers more than the first interval.
    ASSERT_GT(never.polls.size(), 2u);
    std::int64_t last = 0;
    for (const std::int64_t t : never.polls) {
      // Gaps are measured from time 0, so the first poll must also come within 100 ms.
      EXPECT_LE(t - last, 100);
      last = t;
    }
  }
  // Stopped at any depth: what was found stays, the line is untouched.
  for (const int stopAt : {1, 2, 5, 9}) {
    SCOPED_TRACE(stopAt);
    SteppingClock clock(7);
    PollingProgress stopping(clock, stopAt);
    // The copy shows that stopping leaves the caller's line unchanged.
    const TMoveOrderLine copy = line;
    const TMoveOrders some = FindAllMoveOrders(book, line, {}, stopping, clock);
    EXPECT_TRUE(some.Stopped);
    EXPECT_LT(some.Encoded.size(), 12u);
    // Literal and Encoded grow together, so a stop never leaves one longer than the other.
    EXPECT_EQ(some.Encoded.size(), some.Literal.size());
    EXPECT_EQ(line, copy);
    EXPECT_NE(some.BoundsText().find("The search was stopped"), std::string::npos);
  }
}

TEST(MoveOrderWalk, BoundsOnDepthAndCountEndTheWalkAndSaySo) {
  TempDir dir;
  const fs::path tree = ManyOrdersTree(dir);
  const TMoveOrderLine line = LineOf({"d4", "Nf6", "c4", "e6", "Nf3", "d5", "Nc3", "Be7"});
  // With at most 5 move orders, the walk ends on the fifth.
  const TMoveOrders counted = Walk(tree, line, {.MaxMoveOrders = 5});
  EXPECT_EQ(counted.Encoded.size(), 5u);
  EXPECT_TRUE(counted.CountBoundReached);
  // The default depth bound grows with the line: 24 plies for the four-ply line earlier, 28 here
  // for eight plies. "\r" separates the two sentences.
  EXPECT_EQ(counted.BoundsText(),
            "Move orders of at most 28 plies, at most 5 move orders.\rThe search ended at 5 move "
            "orders.");
  // Six plies are fewer than the line's own eight, so no move order fits.
  const TMoveOrders shallow = Walk(tree, line, {.MaxPlies = 6});
  EXPECT_TRUE(shallow.Encoded.empty());
  EXPECT_TRUE(shallow.DepthBoundReached);
  EXPECT_EQ(shallow.BoundsText(),
            "Move orders of at most 6 plies, at most 2,000 move orders.\rLonger move orders were "
            "not followed.");
}

// ---- the controller ----

class MoveOrderWindow : public ::testing::Test {
 protected:
  // ASSERT inside a helper ends only the helper. A failed open is still recorded as a test
  // failure.
  void OpenTree(const fs::path& file) { ASSERT_TRUE(program.Open(file.string())); }
  std::vector<std::string> CandidateNotations() {
    std::vector<std::string> n;
    for (int i = 0; i < controller.NumberOfCandidates(); ++i) {
      n.push_back(controller.Candidate(i).Notation);
    }
    return n;
  }

  TempDir dir;
  tav::test::ScriptedPrompts prompts;
  SteadyClock clock;
  // The program and controller hold the prompts, clock and program declared above them. Members
  // are built in declaration order, so this order must stay.
  TProgramGameTree program{prompts};
  TMoveOrderController controller{prompts, clock, program};
  CountingProgress progress;
};

TEST_F(MoveOrderWindow, WithoutATreeTheOptionsAreOffAndOkGivesTheLinesOwnMoveOrder) {
  EXPECT_FALSE(controller.TreeOptionsEnabled());
  // Begin with nullptr starts from an empty line.
  controller.Begin(kSortTreeByNumberOfGames, nullptr);
  EXPECT_EQ(controller.NumberOfCandidates(), 0);
  EXPECT_EQ(controller.WhiteWinsText(), "0");
  // No ply: one empty move order.
  EXPECT_EQ(controller.Accept(false, progress).Encoded, (std::vector<std::string>{""}));
  EXPECT_EQ(controller.Result().Literal, (std::vector<std::string>{""}));
  // Accept(true) asks for the walk over the tree. With no tree open, it finds no move order at
  // all.
  EXPECT_TRUE(controller.Accept(true, progress).Encoded.empty());
  const std::vector<ChessMoveType> line = MovesOf({"e4", "c5", "Nf3"});
  controller.Begin(kSortTreeByNumberOfGames, &line);
  const TMoveOrders& one = controller.Accept(false, progress);
  // With no tree, OK returns the line's own encoded order: e2e4, c7c5, g1f3.
  EXPECT_EQ(one.Encoded, (std::vector<std::string>{">RnZ6I"}));
  EXPECT_EQ(one.Literal, (std::vector<std::string>{"1.e4 c5 2.Nf3 "}));
}

TEST_F(MoveOrderWindow, CandidatesCarryTheirPositionsStatisticsInTheChosenOrder) {
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree,
           "[Date \"2001.01.01\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
           "[Date \"2002.01.01\"]\n[Result \"1-0\"]\n\n1. e4 c5 1-0\n\n"
           "[Date \"2003.01.01\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
           "[Date \"1999.01.01\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n\n"
           "[Date \"1998.01.01\"]\n[Result \"0-1\"]\n\n1. c4 e5 0-1\n");
  OpenTree(tree);
  EXPECT_TRUE(controller.TreeOptionsEnabled());
  controller.Begin(kSortTreeByNumberOfGames, nullptr);
  // The tree lists c4 before d4 (one game each, c2 before d2); a tie never swaps.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"e4", "c4", "d4"}));
  // e4 had the 2001 and 2002 White wins and the 1999 draw. Its latest year is 2002.
  EXPECT_EQ(controller.Candidate(0).WhiteWins, 2);
  EXPECT_EQ(controller.Candidate(0).Draws, 1);
  EXPECT_EQ(controller.Candidate(0).LatestYear, 2002);
  // These texts total the current position: 5 games, with Black's wins from 2003 and 1998.
  EXPECT_EQ(controller.WhiteWinsText(), "2");
  EXPECT_EQ(controller.BlackWinsText(), "2");
  EXPECT_EQ(controller.DrawsText(), "1");
  controller.SetOrder(kSortTreeByYear);
  // Ordered by latest year: d4 2003, e4 2002, c4 1998.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"d4", "e4", "c4"}));
  controller.SetOrder(kSortTreeByBestWins);
  // By White's wins: e4 has 2, while c4 and d4 have 0 each and keep their order.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"e4", "c4", "d4"}));
  // Plays 1.e4 and reloads the candidates of the new position.
  ASSERT_TRUE(controller.PlayCandidate(0));
  // After 1.e4 Black's wins count: none; e5 has a draw.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"e5", "c5"}));
  controller.SetOrder(kSortTreeByBestWinDraw);
  // e5 has a draw where c5 has only a White win, so e5 leads.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"e5", "c5"}));
  EXPECT_EQ(controller.Order(), kSortTreeByBestWinDraw);

  // ShowUnMoves reports the count, then each uncandidate by its squares.
  prompts.Expect("message", "This position has 1 UnMoves.").Expect("message", "e2 e4");
  controller.ShowUnMoves();
  prompts.Expect("beep", "");
  // An index outside the candidates beeps and plays nothing.
  EXPECT_FALSE(controller.PlayCandidate(-1));
}

TEST_F(MoveOrderWindow, ADamagedTreesCandidatesAreReported) {
  const fs::path tree = dir / "tree.GMT";
  const ChessBoardType start = InitialBoard();
  // The start position lists three candidates: e4 (whose position is not written), d4, and e2e5,
  // which is illegal.
  WriteTree(
      tree,
      {{start, {12345, 0, 0, 2000}, {Move(start, "e4"), Move(start, "d4"), {14, 44, 0, 1}}, {}},
       {After({"d4"}), {1, 0, 0, 2000}, {}, {}}});
  OpenTree(tree);
  prompts.Expect("error", "Cannot find board after e4")
      .Expect("error", "Illegal candidate move ><");
  // Begin reports both problems, the missing board first.
  controller.Begin(kSortTreeByNumberOfGames, nullptr);
  // The illegal candidate is dropped. e4 stays with zero games and sorts behind d4's one game.
  EXPECT_EQ(CandidateNotations(), (std::vector<std::string>{"d4", "e4"}));
  EXPECT_EQ(controller.Candidate(1).Games(), 0);
  // Large counts are printed with thousands separators.
  EXPECT_EQ(controller.WhiteWinsText(), "12,345");
}

TEST_F(MoveOrderWindow, PlayingTakingBackAndTheGridNeverTouchTheSavedLine) {
  const std::vector<ChessMoveType> ebookLine = MovesOf({"d4", "Nf6", "c4", "e6"});
  controller.Begin(kSortTreeByNumberOfGames, &ebookLine);
  EXPECT_EQ(controller.Line(), LineOf({"d4", "Nf6", "c4", "e6"}));
  // One grid row per move number, with White's and Black's move.
  const std::vector<TMoveOrderGridRow> grid = controller.Grid();
  ASSERT_EQ(grid.size(), 2u);
  EXPECT_EQ(grid[1].White, "2.c4");
  EXPECT_EQ(grid[1].Black, "e6");
  // Moves use square indices of rank*10+file: {6,6} stays on g1, and {6,25} is g1 to f3.
  EXPECT_FALSE(controller.PlayDraggedMove({6, 6, 0, 1}));    // no move
  EXPECT_FALSE(controller.PlayDraggedMove({14, 44, 0, 1}));  // e2e5 is no move
  EXPECT_TRUE(controller.PlayDraggedMove({6, 25, 0, 1}));    // Nf3
  EXPECT_EQ(controller.Line().Notations.back(), "Nf3");
  EXPECT_TRUE(controller.Back());
  EXPECT_EQ(controller.Line(), LineOf({"d4", "Nf6", "c4", "e6"}));
  // Clicking a cell cuts the line back to the plies before it. Row 1, column 0 is ply 2, so two
  // plies remain.
  controller.ClickGrid(1, 0);  // 2.c4: two plies remain
  EXPECT_EQ(controller.Line(), LineOf({"d4", "Nf6"}));
  // A cell beyond the line's end does not extend the line.
  controller.ClickGrid(1, 1);  // never forward
  EXPECT_EQ(controller.Line().Plies(), 2);
  // Reset clears the line, and returns false with a beep when the line is already empty.
  EXPECT_TRUE(controller.Reset());
  EXPECT_EQ(controller.Line().Plies(), 0);
  prompts.Expect("beep", "").Expect("beep", "");
  EXPECT_FALSE(controller.Back());
  EXPECT_FALSE(controller.Reset());
  controller.ClickGrid(0, 0);
  EXPECT_EQ(controller.Line().Plies(), 0);
}

TEST_F(MoveOrderWindow, CancelRestoresTheLineAsItWasUnMovesIncluded) {
  const fs::path tree = ManyOrdersTree(dir);
  OpenTree(tree);
  const std::vector<ChessMoveType> first = MovesOf({"Nf3", "Nf6", "c4"});
  controller.Begin(kSortTreeByNumberOfGames, &first);
  // OK keeps the line played. This is the line Cancel later restores.
  controller.Accept(false, progress);  // OK keeps the line played
  const TMoveOrderLine kept = controller.Line();
  ASSERT_EQ(kept, LineOf({"Nf3", "Nf6", "c4"}));

  // Shown again from an ebook window's line, played on, walked, stopped, then cancelled.
  const std::vector<ChessMoveType> ebookLine =
      MovesOf({"d4", "Nf6", "c4", "e6", "Nf3", "d5", "Nc3", "Be7"});
  const std::vector<ChessMoveType> ebookCopy = ebookLine;
  controller.Begin(kSortTreeByNumberOfGames, &ebookLine);
  ASSERT_TRUE(controller.Back());
  ASSERT_TRUE(controller.PlayCandidate(0));
  CountingProgress stop;
  // The walk is stopped after two progress reports.
  stop.stopAfterReports = 2;
  EXPECT_TRUE(controller.Accept(true, stop).Stopped);
  controller.Cancel();
  // Cancel returns to the line kept at the last Accept, not to the ebook line given to Begin.
  EXPECT_EQ(controller.Line(), kept);
  EXPECT_EQ(controller.Line().UnMoves, kept.UnMoves);
  // The ebook window's vector has been neither moved from nor changed.
  EXPECT_EQ(ebookLine.size(), ebookCopy.size());
  EXPECT_TRUE(std::equal(ebookLine.begin(), ebookLine.end(), ebookCopy.begin(),
                         [](const auto& a, const auto& b) { return MovesAreEqual(a, b); }));
  // The candidates are those of the restored position again.
  ASSERT_EQ(controller.NumberOfCandidates(), 1);
  EXPECT_EQ(controller.Candidate(0).Notation, "e6");
}

TEST_F(MoveOrderWindow, FiveHundredPliesAreTheMost) {
  std::vector<std::string> sans;
  // 125 rounds of four plies make 500 plies.
  for (int i = 0; i < 125; ++i) sans.insert(sans.end(), {"Nf3", "Nf6", "Ng1", "Ng8"});
  const std::vector<ChessMoveType> line = MovesOf(sans);
  controller.Begin(kSortTreeByNumberOfGames, &line);
  EXPECT_EQ(controller.Line().Plies(), 500);
  prompts.Expect("message", "No more moves can be played.");
  EXPECT_FALSE(controller.PlayDraggedMove({6, 25, 0, 1}));
  // The encoded move order is held to 254 characters, 127 plies at two each, even though the line
  // has 500 plies.
  EXPECT_EQ(controller.Accept(false, progress).Encoded[0].size(), 254u);
}

TEST_F(MoveOrderWindow, AnIllegalMoveInTheEbookLineIsAnInternalError) {
  std::vector<ChessMoveType> line = MovesOf({"e4"});
  // e2e4 again, though e2 is already empty.
  line.push_back({14, 34, 0, 1});
  EXPECT_THROW(controller.Begin(kSortTreeByNumberOfGames, &line), EAssertionFailed);
}

class OneFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> OpenFile(const std::string&, const std::string&,
                                      const std::string& filter) override {
    // Checks the filter the controller offers for tree files.
    EXPECT_EQ(filter, "ZovuVedadi Trees (*.GMT *.gmt)");
    // Returns the preset path, as if the user had picked it.
    return file;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> file;
};

TEST_F(MoveOrderWindow, SelectingATreeFileOpensItInPlaceOfTheCurrentOne) {
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, Games({"1. e4"}));
  OneFileDialogs dialogs;
  dialogs.file = tree.string();
  std::string preference = "old.GMT";
  const std::string question =
      "Would you like to open a ZovuVedadi tree database for game statistics and move orders?";
  // Answering No ends the selection without opening anything, and the preference stays unchanged.
  prompts.Expect("question", question, Answer::kNo);
  EXPECT_FALSE(controller.SelectTreeFile(dialogs, dir.Path().string(), preference));
  EXPECT_EQ(preference, "old.GMT");
  prompts.Expect("question", question, Answer::kYes);
  EXPECT_TRUE(controller.SelectTreeFile(dialogs, dir.Path().string(), preference));
  // On success the preference takes the opened file's path.
  EXPECT_EQ(preference, tree.string());
  EXPECT_TRUE(controller.TreeOptionsEnabled());
  // The new tree's only move from the start, 1.e4, is listed at once.
  EXPECT_EQ(controller.NumberOfCandidates(), 1);
}

}  // namespace
}  // namespace tav::games::test
