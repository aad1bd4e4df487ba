// Backsolving over ebooks made by hand where the answer is plain, over the
// same ebooks stored in other orders, and over random ebooks against a
// second, straightforward recursive formulation.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "core/board_key.h"
#include "core/parser.h"
#include "store/backsolve.h"
#include "store/backsolver.h"
#include "store/record_codec.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::stringstream ss(text);
  std::vector<std::string> w;
  for (std::string x; ss >> x;) w.push_back(x);
  return w;
}

// Progress that asks to stop at the n-th report of a phase.
class StoppingProgress : public Progress {
 public:
  StoppingProgress(std::string phase = "", int nth = 1) : fPhase(std::move(phase)), fNth(nth) {}
  void Report(std::int64_t, std::int64_t, const std::string& text) override {
    fPhases.insert(text);
    if (text == fPhase && --fNth == 0) fStop = true;
  }
  bool StopRequested() override { return fStop; }
  std::set<std::string> fPhases;

 private:
  std::string fPhase;
  int fNth;
  bool fStop = false;
};

struct Values {
  InformantRateType rate;
  int assessment;
  int size;
  friend bool operator==(const Values&, const Values&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Values& v) {
    return o << InformantRateName(v.rate) << " " << v.assessment << " " << v.size;
  }
};

// An ebook made by the test. Lines are moves in text from the starting
// position (or a given one); every move becomes a candidate and every
// position a record as PGN import makes them: no rates, no assessment, size 0.
class TestBook {
 public:
  TestBook() : path(NewEbook(dir / "book.4MD")) {
    book.OpenDatabase(path);
    // Test files need not survive a power cut; the tests write thousands of rows.
    book.Connection().Execute("PRAGMA synchronous=OFF");
  }

  ChessBoardType Board(const std::string& line, const ChessBoardType& from = InitialBoard()) {
    TChessParser parser;
    parser.SetBoard(from);
    for (const std::string& m : Words(line)) EXPECT_TRUE(parser.PlayMove(m)) << line << ": " << m;
    return parser.GetBoard();
  }

  TPositionInformation Record(const ChessBoardType& board) {
    TPositionInformation info;
    info.Board = board;
    book.FillInEverything(info);
    return info;
  }

  void Line(const std::string& line, const ChessBoardType& from = InitialBoard()) {
    TChessParser parser;
    parser.SetBoard(from);
    Ensure(from);
    for (const std::string& m : Words(line)) {
      const ChessBoardType before = parser.GetBoard();
      parser.SetNotation(m);
      ASSERT_TRUE(parser.NotationIsLegal()) << line << ": " << m;
      AddCandidate(before, parser.GetChessMove());
      parser.MakeMoveNotation();
    }
  }

  void AddCandidate(const ChessBoardType& before, const ChessMoveType& move) {
    TPositionInformation info = Record(before);
    if (!CandidatesContainMove(move, info.NumberOfCandidates, info.CandidateArray)) {
      info.CandidateArray[info.NumberOfCandidates] = TCandidateRecord{};
      info.CandidateArray[info.NumberOfCandidates++].Move = move;
      book.UpdateEverything(info);
    }
    Ensure(BoardAfterMove(before, move));
  }

  void Ensure(const ChessBoardType& board) {
    if (book.BoardExists(board)) return;
    TPositionInformation info;
    info.Board = board;
    info.TotalVariationsInTree = 0;
    book.UpdateEverything(info);
  }

  void Set(const ChessBoardType& board, const std::function<void(TPositionInformation&)>& edit) {
    TPositionInformation info = Record(board);
    edit(info);
    book.UpdateEverything(info);
  }
  // As the program sets a static rate: a leaf also takes it as its backsolved rate.
  void SetStatic(const std::string& line, InformantRateType rate) {
    Set(Board(line), [&](TPositionInformation& p) { SetStaticRateByLeafRule(p, rate); });
  }
  void SetAssessment(const std::string& line, int assessment) {
    Set(Board(line), [&](TPositionInformation& p) { p.NumericAssessment = assessment; });
  }

  Values Get(const ChessBoardType& board) {
    InformantRateType rate = kNoRate;
    int assessment = kNoNumericAssessment;
    std::uint16_t size = 0;
    EXPECT_TRUE(book.GetBacksolveInformationForThisBoard(board, rate, assessment, size));
    return {rate, assessment, size};
  }
  Values Get(const std::string& line) { return Get(Board(line)); }

  TBacksolveSummary Solve(const TBacksolveOptions& options = {},
                          const ChessBoardType& from = InitialBoard()) {
    StoppingProgress progress;
    return Backsolve(book, from, options, progress);
  }

  // Every row of the file, in key order.
  std::string Rows() {
    std::string all;
    sql::Statement s = book.Connection().Prepare("SELECT * FROM tMainPosition ORDER BY fboard");
    while (s.Step()) {
      for (int c = 0; c < s.ColumnCount(); ++c) all += s.Text(c) + "|";
      all += "\n";
    }
    return all;
  }

  // Stores the same ebook again with its rows in a shuffled order and the
  // candidates of each position in a shuffled order, so that a walk over it
  // meets the positions and their moves in another order.
  void Shuffle(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<std::string>> rows;
    {
      sql::Statement s = book.Connection().Prepare("SELECT * FROM tMainPosition");
      while (s.Step()) {
        std::vector<std::string> row;
        for (int c = 0; c < s.ColumnCount(); ++c) row.push_back(s.Text(c));
        rows.push_back(row);
      }
    }
    std::shuffle(rows.begin(), rows.end(), random);
    sql::Transaction t(book.Connection());
    book.Connection().Execute("DELETE FROM tMainPosition");
    for (auto& row : rows) {
      std::vector<std::string> snippets;
      std::stringstream ss(row[9]);
      for (std::string x; std::getline(ss, x, '~');) snippets.push_back(x);
      std::shuffle(snippets.begin(), snippets.end(), random);
      row[9].clear();
      for (std::size_t i = 0; i < snippets.size(); ++i) row[9] += (i ? "~" : "") + snippets[i];
      sql::Statement insert = book.Connection().Prepare(
          "INSERT INTO tMainPosition VALUES (:a, :b, :c, :d, :e, :f, :g, :h, :i, :j, :k)");
      const char* names[] = {":a", ":b", ":c", ":d", ":e", ":f", ":g", ":h", ":i", ":j", ":k"};
      for (int c = 0; c < 11; ++c) {
        if (c >= 1 && c <= 5)
          insert.Bind(names[c], std::int64_t(std::stoll(row[c])));
        else
          insert.Bind(names[c], row[c]);
      }
      insert.Run();
    }
    t.Commit();
  }

  // The solved values of every record, by key, in the stored frame.
  std::string SolvedValues() {
    std::string all;
    sql::Statement s = book.Connection().Prepare(
        "SELECT fboard, fbacksolved_informant_rate, fnumeric_assessment, "
        "ftotal_variations_in_tree FROM tMainPosition ORDER BY fboard");
    while (s.Step()) all += s.Text(0) + " " + s.Text(1) + " " + s.Text(2) + " " + s.Text(3) + "\n";
    return all;
  }

  TempDir dir;
  std::string path;
  ScriptedPrompts prompts;
  TBook45 book{prompts};
};

// ---- small ebooks with plain answers ----

// White picks between 1.e4 and 1.d4; after each Black picks the reply that
// is worst for White.
void TwoLevelTree(TestBook& b) {
  b.Line("e4 e5");
  b.Line("e4 c5");
  b.Line("d4 d5");
  b.Line("d4 Nf6");
  b.SetStatic("e4 e5", kWhiteAd);
  b.SetStatic("e4 c5", kEqual);
  b.SetStatic("d4 d5", kWhiteBetter);
  b.SetStatic("d4 Nf6", kBlackAd);
  b.SetAssessment("e4 e5", 30);
  b.SetAssessment("e4 c5", 10);
  b.SetAssessment("d4 d5", 80);
  b.SetAssessment("d4 Nf6", -20);
}

TEST(Backsolve, TwoLevelTreeTakesTheBestOfTheWorstReplies) {
  TestBook b;
  TwoLevelTree(b);
  const TBacksolveSummary s = b.Solve();
  EXPECT_EQ(s.PositionsVisited, 7);
  EXPECT_EQ(s.PositionsChanged, 7);
  EXPECT_EQ(s.CyclesFound, 0);
  EXPECT_FALSE(s.Stopped);
  EXPECT_EQ(b.Get(""), (Values{kEqual, 10, 7}));
  EXPECT_EQ(b.Get("e4"), (Values{kEqual, 10, 3}));
  EXPECT_EQ(b.Get("d4"), (Values{kBlackAd, -20, 3}));
  EXPECT_EQ(b.Get("e4 e5"), (Values{kWhiteAd, 30, 1}));
  // A second run finds nothing to change.
  const std::string rows = b.Rows();
  EXPECT_EQ(b.Solve().PositionsChanged, 0);
  EXPECT_EQ(b.Rows(), rows);

  // With the preference, unclear goes ahead of equal for both sides.
  b.SetStatic("e4 e5", kUnclear);
  TBacksolveOptions favor;
  favor.FavorUnclearOverEquality = true;
  b.Solve(favor);
  EXPECT_EQ(b.Get("e4").rate, kUnclear);
  EXPECT_EQ(b.Get("").rate, kUnclear);
  b.Solve();
  EXPECT_EQ(b.Get("e4").rate, kEqual);
}

TEST(Backsolve, FromTheCurrentPositionOnlyTheSubtreeChanges) {
  TestBook b;
  TwoLevelTree(b);
  const Values before = b.Get("");
  const TBacksolveSummary s = b.Solve({}, b.Board("d4"));
  EXPECT_EQ(s.PositionsVisited, 3);
  EXPECT_EQ(b.Get("d4"), (Values{kBlackAd, -20, 3}));
  EXPECT_EQ(b.Get(""), before);
  EXPECT_EQ(b.Get("e4").size, 0);
  // A position the ebook does not hold: nothing to do.
  EXPECT_EQ(b.Solve({}, b.Board("h4")).PositionsVisited, 0);
}

TEST(Backsolve, TranspositionsAreCountedOnce) {
  TestBook b;
  b.Line("e4 e5 Nf3");
  b.Line("Nf3 e5 e4");
  b.Line("Nf3 d5");
  b.SetStatic("e4 e5 Nf3", kEqual);
  b.SetStatic("Nf3 d5", kWhiteAd);
  b.SetAssessment("e4 e5 Nf3", 15);
  EXPECT_EQ(b.Solve().PositionsVisited, 7);
  // start, e4, e4 e5, Nf3, Nf3 e5, Nf3 d5 and the shared position.
  EXPECT_EQ(b.Get(""), (Values{kEqual, 15, 7}));
  EXPECT_EQ(b.Get("e4"), (Values{kEqual, 15, 3}));
  EXPECT_EQ(b.Get("Nf3"), (Values{kEqual, 15, 4}));
  EXPECT_EQ(b.Get("Nf3 e5 e4"), (Values{kEqual, 15, 1}));
}

TEST(Backsolve, SizesSaturate) {
  // Named positions left unsolved keep their stored sizes and count with
  // them: two of 40,000, one reached by a transposition.
  TestBook b;
  b.Line("e4 e5 Nf3");
  b.Line("Nf3 e5 e4");
  b.Line("d4 d5");
  for (const char* line : {"e4 e5 Nf3", "d4 d5"}) {
    b.Set(b.Board(line), [](TPositionInformation& p) { p.TotalVariationsInTree = 40000; });
    b.book.UpdateBoardName(b.Board(line), line);
  }
  TBacksolveOptions options;
  options.NamedPositions = false;
  b.Solve(options);
  EXPECT_EQ(b.Get("e4 e5 Nf3").size, 40000);
  EXPECT_EQ(b.Get("e4 e5").size, 40001);
  EXPECT_EQ(b.Get("e4").size, 40002);
  EXPECT_EQ(b.Get("d4").size, 40001);
  EXPECT_EQ(b.Get("").size, 65535);
}

TEST(Backsolve, ColourReversedTwinsShareTheirValues) {
  // The position after 1.e4 and, with White to move, its colour-reversed
  // twin (a black pawn on e5) are one record: backsolving from either
  // writes the same values, seen flipped from the other.
  const ChessBoardType twin = Fen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const auto build = [](TestBook& b) {
    b.Line("e4 Nf6");
    b.Line("e4 e5");
    b.SetStatic("e4 Nf6", kBlackAd);
    b.SetStatic("e4 e5", kEqual);
    b.SetAssessment("e4 Nf6", -40);
    b.SetAssessment("e4 e5", 25);
  };
  TestBook fromStart, fromTwin;
  build(fromStart);
  build(fromTwin);
  EXPECT_EQ(BoardKey(twin), BoardKey(fromStart.Board("e4")));
  fromStart.Solve({}, fromStart.Board("e4"));
  EXPECT_EQ(fromTwin.Solve({}, twin).PositionsVisited, 3);
  EXPECT_EQ(fromStart.SolvedValues(), fromTwin.SolvedValues());
  EXPECT_EQ(fromStart.Get("e4"), (Values{kBlackAd, -40, 3}));
  EXPECT_EQ(fromTwin.Get(twin), (Values{kWhiteAd, 40, 3}));
  // The twin's own candidates (White's Nf3 and e4) lead to the twins of the
  // positions after 1.e4 Nf6 and 1.e4 e5.
  EXPECT_EQ(fromTwin.Get(fromTwin.Board("Nf3", twin)), (Values{kWhiteAd, 40, 1}));
}

// The knights go out and back: 1.Nf3 Nf6 2.Ng1 Ng8 is the starting
// position again. Exits: 1.e4 (equal), 1.Nf3 e5 (Black slightly better) and
// 1.Nf3 Nf6 2.d4 (unclear).
void KnightsCycle(TestBook& b) {
  b.Line("Nf3 Nf6 Ng1 Ng8");
  b.Line("e4");
  b.Line("Nf3 e5");
  b.Line("Nf3 Nf6 d4");
  b.SetStatic("e4", kEqual);
  b.SetStatic("Nf3 e5", kBlackAd);
  b.SetStatic("Nf3 Nf6 d4", kUnclear);
  b.SetAssessment("e4", 20);
  b.SetAssessment("Nf3 e5", -30);
}

TEST(Backsolve, ACycleCountsAsLoopFromWhereverTheLineBegins) {
  TestBook b;
  KnightsCycle(b);
  const TBacksolveSummary s = b.Solve();
  EXPECT_EQ(s.PositionsVisited, 7);
  EXPECT_EQ(s.CyclesFound, 1);
  // From the start: after 1.Nf3 Nf6 White would rather repeat than play the
  // unclear 2.d4, so Black answers 1.Nf3 with 1...e5; White plays 1.e4.
  EXPECT_EQ(b.Get(""), (Values{kEqual, 20, 7}));
  // From 1.Nf3 the same: 1...e5 is better for Black than letting White repeat.
  EXPECT_EQ(b.Get("Nf3"), (Values{kBlackAd, -30, 7}));
  // From 1.Nf3 Nf6, 2.Ng1 leads to the start, where 1.e4 is equal, which
  // White prefers to the unclear 2.d4.
  EXPECT_EQ(b.Get("Nf3 Nf6"), (Values{kEqual, 20, 7}));
  EXPECT_EQ(b.Get("Nf3 Nf6 Ng1"), (Values{kEqual, 20, 7}));
}

TEST(Backsolve, ACycleTooEntangledToFollowCountsEveryMoveInsideAsALoop) {
  TestBook b;
  KnightsCycle(b);
  TBacksolveOptions coarse;
  coarse.CycleLineBudget = 0;
  EXPECT_EQ(b.Solve(coarse).CyclesFound, 1);
  EXPECT_EQ(b.Get(""), (Values{kLoop, 20, 7}));
  EXPECT_EQ(b.Get("Nf3"), (Values{kBlackAd, -30, 7}));
  EXPECT_EQ(b.Get("Nf3 Nf6"), (Values{kLoop, kNoNumericAssessment, 7}));
  EXPECT_EQ(b.Get("Nf3 Nf6 Ng1"), (Values{kLoop, kNoNumericAssessment, 7}));
}

TEST(Backsolve, TheResultDoesNotDependOnTheOrderOfTheWalk) {
  TestBook b;
  KnightsCycle(b);
  b.Line("Nc3 Nc6 Nb1 Nb8");  // a second cycle through the start
  b.Line("Nf3 Nc6 Ng1 Nb8");  // and lines joining the two
  b.Line("Nc3 Nf6 Nb1 Ng8");
  b.Line("Nc3 Nc6 d4");
  b.SetStatic("Nc3 Nc6 d4", kWhiteAd);
  b.Solve();
  const std::string expected = b.SolvedValues();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    TestBook shuffled;
    KnightsCycle(shuffled);
    shuffled.Line("Nc3 Nc6 Nb1 Nb8");
    shuffled.Line("Nf3 Nc6 Ng1 Nb8");
    shuffled.Line("Nc3 Nf6 Nb1 Ng8");
    shuffled.Line("Nc3 Nc6 d4");
    shuffled.SetStatic("Nc3 Nc6 d4", kWhiteAd);
    shuffled.Shuffle(seed);
    // Starting elsewhere in the cycle reaches the same positions.
    const ChessBoardType start = seed % 2 ? InitialBoard() : shuffled.Board("Nc3 Nc6");
    EXPECT_EQ(shuffled.Solve({}, start).CyclesFound, 1);
    EXPECT_EQ(shuffled.SolvedValues(), expected);
  }
}

TEST(Backsolve, UnratedLeavesMakeNoRateUnlessIgnored) {
  TestBook b;
  b.Line("e4");
  b.Line("d4");
  b.Line("c4 e5");
  b.SetStatic("e4", kWhiteAd);
  b.SetStatic("c4 e5", kEqual);
  b.Solve();
  EXPECT_EQ(b.Get("").rate, kNoRate);
  TBacksolveOptions ignore;
  ignore.IgnoreUnratedLeaves = true;
  b.Solve(ignore);
  EXPECT_EQ(b.Get("").rate, kWhiteAd);
  // Only leaves are left out: a position with candidates that comes out
  // unrated still makes its parent unrated.
  b.Line("c4 e5 Nc3");
  b.Line("c4 e5 g3");
  b.SetStatic("c4 e5 g3", kEqual);
  b.Solve(ignore);
  EXPECT_EQ(b.Get("c4").rate, kEqual);
  b.Solve();
  EXPECT_EQ(b.Get("c4").rate, kNoRate);
  // With every candidate left out, a position is rated as a leaf: by its
  // own static rate.
  b.SetStatic("c4 e5 g3", kNoRate);
  b.SetStatic("c4 e5", kUnclear);
  b.Solve(ignore);
  EXPECT_EQ(b.Get("c4 e5").rate, kUnclear);
  EXPECT_EQ(b.Get("").rate, kWhiteAd);
  b.SetStatic("c4 e5", kNoRate);
  b.Solve(ignore);
  EXPECT_EQ(b.Get("").rate, kNoRate);
  b.SetStatic("e4", kNoRate);
  b.SetStatic("", kWhiteBetter);
  b.Solve(ignore);
  EXPECT_EQ(b.Get("").rate, kNoRate) << "1.c4 has candidates";
}

TEST(Backsolve, ANamedPositionIsALeafUnlessNamedPositionsAreSolved) {
  TestBook b;
  b.Line("e4 e5");
  b.Line("d4");
  b.SetStatic("e4 e5", kBlackBetter);
  b.SetAssessment("e4 e5", -150);
  b.SetStatic("d4", kBlackAd);
  b.Set(b.Board("e4"), [](TPositionInformation& p) {
    p.BacksolvedInformantRate = kEqual;
    p.NumericAssessment = 5;
    p.TotalVariationsInTree = 10;
  });
  b.book.UpdateBoardName(b.Board("e4"), "King's pawn");
  TBacksolveOptions options;
  options.NamedPositions = false;
  b.Solve(options);
  EXPECT_EQ(b.Get("e4"), (Values{kEqual, 5, 10}));
  EXPECT_EQ(b.Get(""), (Values{kEqual, 5, 12}));
  EXPECT_EQ(b.Get("e4 e5").size, 0) << "not reached";
  // The starting position is solved even when it is named.
  EXPECT_EQ(b.Solve(options, b.Board("e4")).PositionsVisited, 2);
  EXPECT_EQ(b.Get("e4"), (Values{kBlackBetter, -150, 2}));
  b.Solve();
  EXPECT_EQ(b.Get(""), (Values{kBlackAd, -150, 4}));
}

TEST(Backsolve, EachPartRunsOnlyWhenAskedFor) {
  struct Case {
    const char* name;
    bool rates, assessments, sizes;
  } cases[] = {{"rates off", false, true, true},
               {"assessments off", true, false, true},
               {"sizes off", true, true, false},
               {"all off", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBook b;
    TwoLevelTree(b);
    b.Set(b.Board(""), [](TPositionInformation& p) {
      p.BacksolvedInformantRate = kBlackWins;
      p.NumericAssessment = 999;
      p.TotalVariationsInTree = 42;
    });
    TBacksolveOptions options;
    options.Rates = c.rates;
    options.Assessments = c.assessments;
    options.Sizes = c.sizes;
    b.Solve(options);
    const Values v = b.Get("");
    EXPECT_EQ(v.rate, c.rates ? kEqual : kBlackWins);
    EXPECT_EQ(v.assessment, c.assessments ? 10 : 999);
    EXPECT_EQ(v.size, c.sizes ? 7 : 42);
    EXPECT_EQ(b.Get("e4").rate, c.rates ? kEqual : kNoRate);
    EXPECT_EQ(b.Get("e4").assessment, c.assessments ? 10 : kNoNumericAssessment);
    EXPECT_EQ(b.Get("e4").size, c.sizes ? 3 : 0);
  }
}

TEST(Backsolve, AStoppedRunChangesNothing) {
  // Enough positions for the writing to report more than once.
  TestBook b;
  {
    TBook45Batch batch(b.book);
    TChessParser parser;
    std::mt19937 random(7);
    for (int line = 0; line < 600; ++line) {
      ChessBoardType board = InitialBoard();
      for (int ply = 0; ply < 14; ++ply) {
        parser.SetBoard(board);
        const std::vector<ChessMoveType> moves = parser.LegalMoves();
        if (moves.empty()) break;
        const ChessMoveType m = moves[random() % moves.size()];
        b.AddCandidate(board, m);
        board = BoardAfterMove(board, m);
      }
    }
    batch.End();
  }
  ASSERT_GT(b.book.NumberOfPositions(), 4096 + 100);
  const std::string before = b.Rows();
  for (const char* phase :
       {"Reading positions", "Following the moves", "Following the lines", "Solving", "Writing"}) {
    for (int nth : {1, 2}) {
      SCOPED_TRACE(std::string(phase) + " " + std::to_string(nth));
      StoppingProgress progress(phase, nth);
      const TBacksolveSummary s = Backsolve(b.book, InitialBoard(), {}, progress);
      EXPECT_TRUE(s.Stopped);
      EXPECT_EQ(s.PositionsChanged, 0);
      EXPECT_EQ(b.Rows(), before);
      EXPECT_FALSE(b.book.Connection().InTransaction());
    }
  }
  StoppingProgress never;
  EXPECT_GT(Backsolve(b.book, InitialBoard(), {}, never).PositionsChanged, 4096);
  EXPECT_EQ(never.fPhases, (std::set<std::string>{"Reading positions", "Following the moves",
                                                  "Following the lines", "Solving", "Writing"}));
  EXPECT_NE(b.Rows(), before);
}

TEST(Backsolve, ReadOnlyEbooksAndBatchesAreRefused) {
  TestBook b;
  TwoLevelTree(b);
  const std::string before = b.Rows();
  b.book.SetReadOnly(true);
  EXPECT_THROW(b.Solve(), EAssertionFailed);
  b.book.SetReadOnly(false);
  {
    TBook45Batch batch(b.book);
    EXPECT_THROW(b.Solve(), EAssertionFailed);
  }
  EXPECT_EQ(b.Rows(), before);
}

TEST(Backsolve, IllegalCandidatesAreLeftOut) {
  TestBook b;
  b.Line("e4");
  b.SetStatic("e4", kWhiteAd);
  // A stored candidate that is no legal move (e2-e5) leading nowhere.
  b.Set(InitialBoard(), [](TPositionInformation& p) {
    p.CandidateArray[p.NumberOfCandidates] = TCandidateRecord{};
    p.CandidateArray[p.NumberOfCandidates++].Move = {14, 44, 0, 1};
  });
  b.Solve();
  EXPECT_EQ(b.Get(""), (Values{kWhiteAd, kNoNumericAssessment, 2}));
}

TEST(Backsolve, DamagedRecordsStopTheRunBeforeAnythingIsWritten) {
  TestBook b;
  TwoLevelTree(b);
  b.book.Connection()
      .Prepare("UPDATE tMainPosition SET fstatic_informant_rate = 17 WHERE fboard = :key")
      .Bind(":key", BoardKey(b.Board("d4 d5")))
      .Run();
  const std::string before = b.Rows();
  EXPECT_THROW(b.Solve(), EDatabaseProblem);
  EXPECT_EQ(b.Rows(), before);
}

// ---- the step taken on the way back ----

TEST(BacksolveStep, WalkingBackCarriesTheLeafUp) {
  TestBook b;
  TwoLevelTree(b);
  // Walk back along 1.d4 Nf6, writing each position that changed.
  const std::vector<ChessBoardType> line = {InitialBoard(), b.Board("d4"), b.Board("d4 Nf6")};
  for (int ply = 2; ply >= 0; --ply) {
    TPositionInformation info = b.Record(line[ply]);
    const std::vector<ChessBoardType> upTo(line.begin(), line.begin() + ply + 1);
    if (BacksolveStep(b.book, info, upTo, {})) b.book.UpdateEverything(info);
  }
  EXPECT_EQ(b.Get("d4 Nf6"), (Values{kBlackAd, -20, 1}));
  EXPECT_EQ(b.Get("d4"), (Values{kBlackAd, -20, 2}));  // d5 has not been solved: size 0
  // The start sees 1.e4 unsolved (no rate), so it has no rate.
  EXPECT_EQ(b.Get(""), (Values{kNoRate, -20, 3}));
  // A full pass and then a step change nothing more.
  b.Solve();
  TPositionInformation start = b.Record(InitialBoard());
  EXPECT_FALSE(BacksolveStep(b.book, start, {InitialBoard()}, {}));
}

TEST(BacksolveStep, AMoveBackToThePathIsALoop) {
  TestBook b;
  KnightsCycle(b);
  b.Solve();
  // Along 1.Nf3 Nf6 2.Ng1 the move 2...Ng8 returns to the start.
  const std::vector<ChessBoardType> line = {InitialBoard(), b.Board("Nf3"), b.Board("Nf3 Nf6"),
                                            b.Board("Nf3 Nf6 Ng1")};
  TPositionInformation info = b.Record(line[3]);
  EXPECT_TRUE(BacksolveStep(b.book, info, line, {}));
  EXPECT_EQ(info.BacksolvedInformantRate, kLoop);
  // Named positions keep their values unless they are solved.
  b.book.UpdateBoardName(line[3], "back home soon");
  info = b.Record(line[3]);
  TBacksolveOptions options;
  options.NamedPositions = false;
  EXPECT_FALSE(BacksolveStep(b.book, info, line, options));
}

// ---- random ebooks against a recursive formulation ----

// Lines of random moves from the starting position. With onlyForward, only
// pawn moves and captures, which no line can undo, so the ebook has no
// cycles; otherwise knights may also go back and forth.
void RandomEbook(TestBook& b, unsigned seed, int lines, int plies, bool onlyForward) {
  std::mt19937 random(seed);
  TChessParser parser;
  std::set<std::string> seen;
  for (int line = 0; line < lines; ++line) {
    ChessBoardType board = InitialBoard();
    const int length = 1 + int(random() % plies);
    for (int ply = 0; ply < length; ++ply) {
      parser.SetBoard(board);
      std::vector<ChessMoveType> forward, knights;
      for (const ChessMoveType& m : parser.LegalMoves()) {
        const PieceType piece = WhiteCodeOf(GetPiece(board, m.FromSquare));
        if (piece == kWhitePawn || GetPiece(board, m.ToSquare) != 0)
          forward.push_back(m);
        else if (piece == kWhiteKnight)
          knights.push_back(m);
      }
      // Few choices per position, so that lines meet; knights mostly, when
      // they may go back.
      const bool knight = !onlyForward && !knights.empty() && random() % 10 < 9;
      const std::vector<ChessMoveType>& moves = knight ? knights : forward;
      if (moves.empty()) break;
      const ChessMoveType m = moves[random() % std::min<std::size_t>(moves.size(), knight ? 2 : 4)];
      b.AddCandidate(board, m);
      board = BoardAfterMove(board, m);
      seen.insert(BoardKey(board));
    }
  }
  // Static rates (some missing) and assessments (some missing) all over.
  for (const std::string& key : seen) {
    const ChessBoardType board = MakeChessBoardFromString(key);
    b.Set(board, [&](TPositionInformation& p) {
      p.StaticInformantRate = InformantRateType(random() % 10);
      p.NumericAssessment = random() % 3 ? int(random() % 401) - 200 : kNoNumericAssessment;
    });
  }
}

// Backsolving written the plain way: recursion over the positions as shown
// (every value from White's point of view, so nothing is flipped), each
// position's inputs read through the store, a set of keys for the line and
// one for counting.
class Recursive {
 public:
  Recursive(TestBook& b, const TBacksolveOptions& o) : fBook(b), fOptions(o) {}

  struct Result {
    InformantRateType rate;
    int assessment;
    bool leaf;
  };

  std::vector<ChessBoardType> Successors(const ChessBoardType& board) {
    TPositionInformation info = fBook.Record(board);
    std::vector<ChessBoardType> next;
    TChessParser parser;
    parser.SetBoard(board);
    for (int i = 0; i < info.NumberOfCandidates; ++i)
      if (!parser.NotationFor(info.CandidateArray[i].Move).empty())
        next.push_back(BoardAfterMove(board, info.CandidateArray[i].Move));
    return next;
  }

  Result Value(const ChessBoardType& board, std::set<std::string>& line) {
    const TPositionInformation info = fBook.Record(board);
    const std::vector<ChessBoardType> next = Successors(board);
    if (next.empty()) return {info.StaticInformantRate, info.NumericAssessment, true};
    std::vector<Result> options;
    for (const ChessBoardType& n : next) {
      const std::string key = BoardKey(n);
      if (line.count(key)) {
        options.push_back({kLoop, kNoNumericAssessment, false});
      } else {
        line.insert(key);
        options.push_back(Value(n, line));
        line.erase(key);
      }
    }
    const bool white = board.WhiteOnMove;
    std::vector<InformantRateType> rates;
    int assessment = kNoNumericAssessment;
    for (const Result& r : options) {
      if (!(fOptions.IgnoreUnratedLeaves && r.leaf && r.rate == kNoRate)) rates.push_back(r.rate);
      if (r.assessment != kNoNumericAssessment &&
          (assessment == kNoNumericAssessment ||
           (white ? r.assessment > assessment : r.assessment < assessment)))
        assessment = r.assessment;
    }
    InformantRateType rate = info.StaticInformantRate;
    if (!rates.empty()) {
      rate = rates[0];
      for (InformantRateType r : rates)
        rate = BetterInformantRate(rate, r, white, fOptions.FavorUnclearOverEquality);
    }
    return {rate, assessment == kNoNumericAssessment ? info.NumericAssessment : assessment, false};
  }

  int Size(const ChessBoardType& board) {
    std::set<std::string> reached = {BoardKey(board)};
    std::vector<ChessBoardType> pending = {board};
    while (!pending.empty()) {
      const ChessBoardType b = pending.back();
      pending.pop_back();
      for (const ChessBoardType& n : Successors(b))
        if (reached.insert(BoardKey(n)).second) pending.push_back(n);
    }
    return int(std::min<std::size_t>(reached.size(), 65535));
  }

  // Every position reachable from the start, as shown on some line, with
  // its values.
  std::map<std::string, Values> All() {
    std::map<std::string, Values> all;
    std::vector<ChessBoardType> pending = {InitialBoard()};
    std::set<std::string> seen = {BoardKey(InitialBoard())};
    while (!pending.empty()) {
      const ChessBoardType b = pending.back();
      pending.pop_back();
      std::set<std::string> line = {BoardKey(b)};
      const Result r = Value(b, line);
      all[MakeStringFromChessBoard(b)] = {r.rate, r.assessment, Size(b)};
      for (const ChessBoardType& n : Successors(b))
        if (seen.insert(BoardKey(n)).second) pending.push_back(n);
    }
    return all;
  }

 private:
  TestBook& fBook;
  TBacksolveOptions fOptions;
};

void CheckAgainstRecursion(bool onlyForward, int lines, int plies) {
  int loops = 0, positions = 0, cycles = 0;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    TBacksolveOptions options;
    options.IgnoreUnratedLeaves = seed % 2 == 0;
    options.FavorUnclearOverEquality = seed >= 3;
    SCOPED_TRACE("seed " + std::to_string(seed));
    TestBook b;
    RandomEbook(b, seed, lines, plies, onlyForward);
    const std::map<std::string, Values> expected = Recursive(b, options).All();
    const TBacksolveSummary s = b.Solve(options);
    EXPECT_EQ(s.PositionsVisited, std::int64_t(expected.size()));
    if (onlyForward) {
      EXPECT_EQ(s.CyclesFound, 0);
    }
    for (const auto& [key, values] : expected) {
      EXPECT_EQ(b.Get(MakeChessBoardFromString(key)), values) << key;
      loops += values.rate == kLoop;
    }
    positions += int(expected.size());
    cycles += int(s.CyclesFound);
  }
  // The ebooks are large enough to mean something, and loops do come out.
  EXPECT_GT(positions, 4 * 40);
  if (!onlyForward) {
    EXPECT_GT(cycles, 0);
    EXPECT_GT(loops, 0);
  }
}

TEST(Backsolve, AgreesWithARecursiveFormulationOnRandomAcyclicEbooks) {
  CheckAgainstRecursion(true, 60, 8);
}

TEST(Backsolve, AgreesWithARecursiveFormulationOnRandomEbooksWithCycles) {
  CheckAgainstRecursion(false, 40, 10);
}

}  // namespace
}  // namespace tav::test
