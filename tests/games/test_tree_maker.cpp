// Making game trees from PGN: every row checked against counts that
// pgn-extract's own reading of the games gives, the game minimum, batches
// merged through the work file giving the same tree, the order of moves in
// a row, and stops, refusals and a full disk leaving nothing under the
// tree's name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "core/board_key.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "games/tree_book.h"
#include "games/tree_maker.h"
#include "games_test_util.h"
#include "store/sqlite.h"
#include "tree_test_util.h"

namespace tav::games::test {
namespace {

namespace fs = std::filesystem;

// What a position of the tree says, in a form both sides can give: the
// position as the first three FEN fields, its counts and year, and its moves
// as coordinates (from-to, and the promotion letter for moves played from it).
struct PositionFacts {
  // Games that reached the position, split by result, and the latest year among them. moves holds
  // the coordinate moves played from the position; movesInto holds only the from and to squares of
  // the moves that led into it, with no promotion letter.
  std::int64_t white = 0, black = 0, draws = 0;
  int year = 0;
  std::set<std::string> moves;
  std::set<std::string> movesInto;
  // The defaulted equality compares all six fields, so any difference in a count, the year or
  // either move set fails ExpectSameFacts for that position.
  friend bool operator==(const PositionFacts&, const PositionFacts&) = default;
};
using Facts = std::map<std::string, PositionFacts>;

// Gives gtest a readable form for failures, for example "2/1/1 2011 moves e2e4 g1f3 into".
std::ostream& operator<<(std::ostream& out, const PositionFacts& f) {
  out << f.white << "/" << f.black << "/" << f.draws << " " << f.year << " moves";
  for (const auto& m : f.moves) out << " " << m;
  out << " into";
  for (const auto& m : f.movesInto) out << " " << m;
  return out;
}

// Dropping the en passant square and both clocks makes positions that differ only in those compare
// equal. The initial FEN becomes "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq".
std::string Reduced(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling;
  in >> placement >> side >> castling;
  return placement + " " + side + " " + castling;
}

// The oracle: pgn-extract replays every game (no comments, variations or
// glyphs) and writes each move as coordinates followed by the FEN it leads to.
Facts OracleFacts(const std::string& pgnExtract, const fs::path& pgn, int plies) {
  const tav::test::RunResult run = tav::test::RunProgram(
      {pgnExtract, "-s", "-C", "-V", "-N", "--fencomments", "-Wuci", pgn.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  Facts facts;
  std::istringstream in(run.out);
  std::string line, result, movetext;
  int year = 0;
  // Runs at every "[Event " line and once at the end. Only games ending 1-0, 0-1 or 1/2-1/2 are
  // counted, so "*" games add nothing, which matches the maker's GamesWithoutResult. The state is
  // reset in either case.
  const auto finishGame = [&] {
    if (result == "1-0" || result == "0-1" || result == "1/2-1/2") {
      // The list of positions starts with the initial position, and each "{ ... }" comment adds
      // the position after the move before it. Move numbers and results start with a digit, so the
      // a-to-h test keeps only the coordinate moves.
      std::vector<std::string> fens{Reduced(kStartFEN)}, moves;
      std::istringstream words(movetext);
      std::string word;
      while (words >> word) {
        if (word == "{") {
          std::string fen, part;
          while (words >> part && part != "}") fen += (fen.empty() ? "" : " ") + part;
          fens.push_back(Reduced(fen));
        } else if (word.size() >= 4 && word[0] >= 'a' && word[0] <= 'h') {
          moves.push_back(word);
        }
      }
      // Games are cut to the ply limit, and the position list is kept one longer than the move
      // list. With 10 plies, a game of 40 moves keeps 10 moves and 11 positions, the last being
      // the one after the tenth move.
      if (int(moves.size()) > plies) moves.resize(std::size_t(plies));
      fens.resize(moves.size() + 1);
      // A game that returns to a position adds to its count and year only once. The knight shuffle
      // in the small test brings a game back to the initial position this way.
      std::set<std::string> counted;
      for (std::size_t i = 0; i < fens.size(); ++i) {
        PositionFacts& f = facts[fens[i]];
        if (counted.insert(fens[i]).second) {
          (result == "1-0" ? f.white : result == "0-1" ? f.black : f.draws) += 1;
          f.year = std::max(f.year, year);
        }
        // Moves are gathered every time the position is visited, outside the once-per-game check,
        // so a position met twice in one game records both moves played from it.
        if (i < moves.size() && i + 1 < fens.size()) f.moves.insert(moves[i]);
        if (i > 0) f.movesInto.insert(moves[i - 1].substr(0, 4));
      }
    }
    result.clear();
    movetext.clear();
    year = 0;
  };
  while (std::getline(in, line)) {
    // The first "[Event " line finds no result, so that call only resets the state.
    if (line.rfind("[Event ", 0) == 0) finishGame();
    if (line.rfind("[Result \"", 0) == 0) result = line.substr(9, line.find('"', 9) - 9);
    if (line.rfind("[Date \"", 0) == 0) {
      const std::string date = line.substr(7, 4);
      year = std::all_of(date.begin(), date.end(), ::isdigit) ? std::stoi(date) : 0;
    }
    // Non-tag lines are joined with spaces so that each brace stands as its own word for the
    // parsing above.
    if (!line.empty() && line[0] != '[') movetext += line + " ";
  }
  finishGame();
  return facts;
}

// The same facts read from the tree file through the reader.
Facts TreeFacts(const fs::path& treeFile) {
  // Each key comes from the raw rows, but its facts are read through TTreeBook01. The check
  // therefore covers both what is stored and what the reader makes of it.
  Facts facts;
  FailingPrompts prompts;
  TTreeBook01 tree(prompts);
  tree.OpenDatabase(treeFile.string());
  auto row = std::make_unique<TTreePosition>();
  for (const auto& [key, text] : TreeRows(treeFile)) {
    const ChessBoardType board = MakeChessBoardFromString(key);
    // Checks that the stored key survives a round trip through the board.
    EXPECT_EQ(MakeStringFromChessBoard(board), key);
    EXPECT_TRUE(tree.FillInEverything(board, *row));
    PositionFacts f;
    f.white = row->Results.WhiteWins;
    f.black = row->Results.BlackWins;
    f.draws = row->Results.Draws;
    f.year = row->Results.LatestYear;
    for (int i = 0; i < row->NumberOfCandidates; ++i) {
      f.moves.insert(CoordinateMove(row->CandidateArray[i].Move));
    }
    for (int i = 0; i < row->NumberOfUnCandidates; ++i) {
      const TUnMove& u = row->UnCandidateArray[i];
      f.movesInto.insert(SquareName(u.FromSquare) + SquareName(u.ToSquare));
      // Each uncandidate steps back to a position that leads here again.
      const ChessBoardType before = ApplyUnMove(board, u);
      TChessParser parser;
      parser.SetBoard(before);
      EXPECT_FALSE(parser.NotationFor({u.FromSquare, u.ToSquare, 0, 1}).empty() &&
                   parser.NotationFor({u.FromSquare, u.ToSquare, kWhiteQueen, 1}).empty());
    }
    // Positions are keyed by their reduced FEN, the same key the oracle uses.
    const std::string reduced = Reduced(GetEPDString(board));
    EXPECT_EQ(facts.count(reduced), 0u) << "two rows differ only in their en passant square";
    facts[reduced] = f;
  }
  return facts;
}

void ExpectSameFacts(const Facts& tree, const Facts& oracle) {
  // The size check catches rows the oracle lacks. The loop below catches positions that are
  // missing or that differ.
  EXPECT_EQ(tree.size(), oracle.size());
  for (const auto& [fen, f] : oracle) {
    const auto found = tree.find(fen);
    if (found == tree.end()) {
      ADD_FAILURE() << "missing from the tree: " << fen;
      continue;
    }
    EXPECT_EQ(found->second, f) << fen;
  }
}

TEST(TreeMaker, EveryRowMatchesPgnExtractsReadingOfTheGames) {
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  TempDir dir;
  const std::vector<GeneratedGame> games = GenerateGames(300, 7);
  const fs::path tree = dir / "tree.GMT";
  const TTreeSummary s = MakeTree(tree, JoinGames(games), {.Plies = 10});
  // MakeTree saved the games as "tree-games.pgn" beside "tree.GMT", so pgn-extract reads exactly
  // the text the maker read.
  const Facts oracle = OracleFacts(pgnExtract, dir / "tree-games.pgn", 10);
  ExpectSameFacts(TreeFacts(tree), oracle);
  EXPECT_EQ(s.GamesRead, 300);
  const auto unfinished = std::count_if(games.begin(), games.end(),
                                        [](const GeneratedGame& g) { return g.result == "*"; });
  // At least one unfinished game is needed so that the "*" path is actually exercised.
  EXPECT_GT(unfinished, 0);
  EXPECT_EQ(s.GamesWithoutResult, unfinished);
  EXPECT_EQ(s.GamesCounted, 300 - unfinished);
  // One row is written per distinct reduced position, so the count of written rows equals the
  // number of oracle entries.
  EXPECT_EQ(s.PositionsWritten, std::int64_t(oracle.size()));
  // Every counted game passes through the initial position, so its three counts add up to
  // GamesCounted.
  EXPECT_EQ(oracle.at(Reduced(kStartFEN)).white + oracle.at(Reduced(kStartFEN)).black +
                oracle.at(Reduced(kStartFEN)).draws,
            s.GamesCounted);
}

TEST(TreeMaker, AGameMinimumKeepsOnlyPositionsAndMovesWithThatManyGames) {
  TAV_REQUIRE_TOOL(pgnExtract, "pgn-extract");
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, JoinGames(GenerateGames(300, 11)), {.Plies = 12, .MinGames = 3});
  Facts expected = OracleFacts(pgnExtract, dir / "tree-games.pgn", 12);
  // Applies the minimum to the oracle, so the tree must keep exactly the positions with at least 3
  // games.
  std::erase_if(expected,
                [](const auto& f) { return f.second.white + f.second.black + f.second.draws < 3; });
  const Facts actual = TreeFacts(tree);
  ASSERT_EQ(actual.size(), expected.size());
  // Guards against the test passing with only a handful of rows.
  ASSERT_GT(actual.size(), 10u);
  // Every move of a row leads to (or comes from) a row of the tree, and a
  // move left out leads to a position with fewer games.
  FailingPrompts prompts;
  TTreeBook01 reader(prompts);
  reader.OpenDatabase(tree.string());
  for (const auto& [key, text] : TreeRows(tree)) {
    const ChessBoardType board = MakeChessBoardFromString(key);
    TTreePosition row;
    ASSERT_TRUE(reader.FillInEverything(board, row));
    EXPECT_GE(row.Results.Games(), 3);
    // The minimum must not leave dangling moves: every candidate and every step back has to land
    // on a stored row.
    for (int i = 0; i < row.NumberOfCandidates; ++i) {
      EXPECT_TRUE(reader.BoardExists(BoardAfterMove(board, row.CandidateArray[i].Move)));
    }
    for (int i = 0; i < row.NumberOfUnCandidates; ++i) {
      EXPECT_TRUE(reader.BoardExists(ApplyUnMove(board, row.UnCandidateArray[i])));
    }
    const PositionFacts& all = expected.at(Reduced(GetEPDString(board)));
    // The minimum drops rows but leaves the counts of the rows it keeps unchanged.
    EXPECT_EQ(row.Results.Games(), all.white + all.black + all.draws);
    std::set<std::string> kept;
    for (int i = 0; i < row.NumberOfCandidates; ++i) {
      kept.insert(CoordinateMove(row.CandidateArray[i].Move));
    }
    TChessParser parser;
    // For each move the games played that the row left out, the move is replayed, and its result
    // must have fewer than 3 games. SetBoard runs first on every pass, so each move starts from
    // this row's position.
    for (const std::string& m : all.moves) {
      parser.SetBoard(board);
      if (kept.count(m)) continue;
      ASSERT_FALSE(parser.ShortAlgebraicNotationFor(m).empty());
      parser.MakeMoveNotation();
      TTreeResults r;
      reader.GetZovuVedadiResults(parser.GetBoard(), r);
      EXPECT_LT(r.Games(), 3) << m;
    }
  }
}

TEST(TreeMaker, BatchesMergedThroughTheWorkFileGiveTheSameTree) {
  TempDir dir;
  const std::string pgn = JoinGames(GenerateGames(200, 3));
  const TTreeSummary whole = MakeTree(dir / "whole.GMT", pgn, {.Plies = 14});
  const TTreeSummary batched =
      MakeTree(dir / "batched.GMT", pgn, {.Plies = 14, .PositionsPerBatch = 60});
  // The unbatched run reports no batches. The batched run, at 60 positions per batch, must split
  // into more than 10 and still give identical rows.
  EXPECT_EQ(whole.Batches, 0);
  EXPECT_GT(batched.Batches, 10);
  EXPECT_EQ(TreeRows(dir / "batched.GMT"), TreeRows(dir / "whole.GMT"));
  // With a minimum the moves kept are those of positions with enough games
  // however the batches fell.
  MakeTree(dir / "whole3.GMT", pgn, {.Plies = 14, .MinGames = 3});
  MakeTree(dir / "batched3.GMT", pgn, {.Plies = 14, .MinGames = 3, .PositionsPerBatch = 60});
  EXPECT_EQ(TreeRows(dir / "batched3.GMT"), TreeRows(dir / "whole3.GMT"));
  // Merging must clean up its work file, so only the two kinds of file the test itself made may
  // remain.
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with(".GMT") || name.ends_with(".pgn")) << name << " was left behind";
  }
}

TEST(TreeMaker, CountsEachGameOncePerPositionAndListsTheMostPlayedMovesFirst) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  const TTreeSummary s = MakeTree(tree,
                                  "[Date \"1990.01.01\"]\n[Result \"1-0\"]\n\n1. d4 d5 1-0\n\n"
                                  "[Date \"2004.??.??\"]\n[Result \"0-1\"]\n\n1. e4 e5 0-1\n\n"
                                  "[Date \"????\"]\n[Result \"1/2-1/2\"]\n\n"
                                  "1. Nf3 Nf6 2. Ng1 Ng8 3. e4 (3. d4) c5 1/2-1/2\n\n"
                                  "[Date \"2011.05.05\"]\n[Result \"1-0\"]\n\n1. e4 c5 1-0\n\n"
                                  "[Date \"2020.01.01\"]\n[Result \"*\"]\n\n1. c4 *\n\n"
                                  "[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n"
                                  "1. Rh8+ 1-0\n",
                                  {.Plies = 6});
  // Of six games, game five is "*" and game six starts from a FEN, which leaves 4 counted.
  EXPECT_EQ(s.GamesRead, 6);
  EXPECT_EQ(s.GamesCounted, 4);
  EXPECT_EQ(s.GamesWithoutResult, 1);
  EXPECT_EQ(s.GamesNotFromStart, 1);
  FailingPrompts prompts;
  TTreeBook01 reader(prompts);
  reader.OpenDatabase(tree.string());
  TTreePosition start;
  ASSERT_TRUE(reader.FillInEverything(InitialBoard(), start));
  // The third game comes back to the initial position: counted once.
  EXPECT_EQ(start.Results, (TTreeResults{2, 1, 1, 2011}));
  std::vector<std::string> moves;
  for (int i = 0; i < start.NumberOfCandidates; ++i) {
    moves.push_back(CoordinateMove(start.CandidateArray[i].Move));
  }
  // e4 twice (one game played it after the knights went back), then Nf3 and
  // d4 once each, in square order (g1 before d2); the variation 3. d4 is not
  // a move of the game.
  EXPECT_EQ(moves, (std::vector<std::string>{"e2e4", "g1f3", "d2d4"}));
  // The only move into the initial position is game three's 2...Ng8.
  ASSERT_EQ(start.NumberOfUnCandidates, 1);  // Ng8 back home
  TTreeResults r;
  // The position after 1.e4 c5 comes from game three, drawn (its sixth ply is c5, exactly the
  // limit of 6), and game four, won by White.
  ASSERT_TRUE(reader.GetZovuVedadiResults(After({"e4", "c5"}), r));
  EXPECT_EQ(r, (TTreeResults{1, 0, 1, 2011}));
  ASSERT_TRUE(reader.GetZovuVedadiResults(After({"e4"}), r));
  EXPECT_EQ(r, (TTreeResults{1, 1, 1, 2011}));
  // The only game with 1.c4 is unfinished, so its position is never stored.
  EXPECT_FALSE(reader.BoardExists(After({"c4"})));
  TTreePosition e4;
  ASSERT_TRUE(reader.FillInEverything(After({"e4"}), e4));
  ASSERT_EQ(e4.NumberOfCandidates, 2);
  EXPECT_EQ(CoordinateMove(e4.CandidateArray[0].Move), "c7c5");  // two games
  EXPECT_EQ(CoordinateMove(e4.CandidateArray[1].Move), "e7e5");
}

// A one-game tree is made first and its bytes are kept for comparison.
TEST(TreeMaker, StopLeavesNothingUnderTheTreesNameAndAnOlderTreeAsItWas) {
  TempDir dir;
  const fs::path tree = dir / "tree.GMT";
  MakeTree(tree, "[Result \"1-0\"]\n\n1. e4 1-0\n");
  const std::string before = tav::test::ReadFile(tree);
  const fs::path pgn = dir / "many.pgn";
  tav::test::WriteFile(pgn, JoinGames(GenerateGames(600, 5)));
  ScriptedPrompts prompts;
  CountingProgress progress;
  // The progress reporter stops the maker at its first report, long before 600 games are read.
  progress.stopAfterReports = 1;
  SteadyClock clock;
  TTreeMaker maker(prompts, progress, clock);
  const TTreeSummary s = maker.Make(tree, {pgn});
  EXPECT_TRUE(s.Stopped);
  EXPECT_FALSE(s.Made);
  // A stop is not an error: nothing is made and no error text is set.
  EXPECT_TRUE(s.Error.empty());
  EXPECT_LT(s.GamesRead, 600);
  EXPECT_EQ(tav::test::ReadFile(tree), before);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  // Only the two PGN files and the untouched old tree remain, with no work file or partial tree.
  EXPECT_EQ(left, (std::vector<std::string>{"many.pgn", "tree-games.pgn", "tree.GMT"}));
}

TEST(TreeMaker, RefusesToReplaceAFileThatIsNotATreeAndBadLimits) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  tav::test::WriteFile(pgn, "[Result \"1-0\"]\n\n1. e4 1-0\n");
  const fs::path ebook = dir / "repertoire.GMT";
  tav::test::WriteFile(ebook, "precious");
  struct Case {
    const char* what;
    fs::path target;
    TTreeMakerOptions options;
    std::string message;
  };
  // The first case expects the message and the path joined by "\r". The others check the plies
  // range of 1 to 500 and the minimum of at least 1 game.
  const std::vector<Case> cases = {
      {"a file in the way",
       ebook,
       {},
       "A file that is not a ZovuVedadi tree has the tree's name, so nothing was made; the file "
       "was left as it is.\r" +
           ebook.string()},
      {"no plies", dir / "a.GMT", {.Plies = 0}, "The number of plies must lie between 1 and 500."},
      {"too many plies",
       dir / "a.GMT",
       {.Plies = 501},
       "The number of plies must lie between 1 and 500."},
      {"no games",
       dir / "a.GMT",
       {.MinGames = 0},
       "The minimum number of games must be at least 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    // Each case must show exactly its message, and the summary's Error must carry the same text.
    prompts.Expect("message", c.message);
    CountingProgress progress;
    SteadyClock clock;
    TTreeMaker maker(prompts, progress, clock, c.options);
    const TTreeSummary s = maker.Make(c.target, {pgn});
    EXPECT_FALSE(s.Made);
    EXPECT_EQ(s.Error, c.message);
  }
  // The file that is not a tree is left as it was, and no tree was created for the bad limits.
  EXPECT_EQ(tav::test::ReadFile(ebook), "precious");
  EXPECT_FALSE(fs::exists(dir / "a.GMT"));
}

TEST(TreeMaker, AFullDiskLeavesNoTreeAndSaysWhy) {
  TempDir dir;
  const fs::path pgn = dir / "games.pgn";
  tav::test::WriteFile(pgn, JoinGames(GenerateGames(300, 9)));
  const fs::path tree = dir / "tree.GMT";
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "through the work file" : "from memory");
    // Each run uses a file size limit of 40000. The lambda is true only if the maker reports
    // failure, sets an error and shows text starting "The tree could not be made.\r".
    EXPECT_TRUE(RunWithFileSizeLimit(40000, [&] {
      tav::test::ScriptedPrompts prompts;
      std::string shown;
      // Capture keeps the last text shown by any of the three calls. It answers no to questions
      // and cancels confirmations.
      struct Capture : public Prompts {
        std::string* text;
        void Message(const std::string& t) override { *text = t; }
        void Information(const std::string& t) override { *text = t; }
        void Error(const std::string& t) override { *text = t; }
        Answer Question(const std::string&, bool) override { return Answer::kNo; }
        Answer Confirm(const std::string&) override { return Answer::kCancel; }
        void Beep() override {}
      } capture;
      capture.text = &shown;
      CountingProgress progress;
      SteadyClock clock;
      TTreeMaker maker(capture, progress, clock,
                       {.Plies = 30, .PositionsPerBatch = batched ? 500u : 1000000u});
      const TTreeSummary s = maker.Make(tree, {pgn});
      return !s.Made && !s.Error.empty() && shown.rfind("The tree could not be made.\r", 0) == 0;
    }));
    EXPECT_FALSE(fs::exists(tree));
    // After a failure, neither the tree nor any work file may remain, only the PGN the test wrote.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      EXPECT_EQ(entry.path().filename(), "games.pgn");
    }
  }
}

}  // namespace
}  // namespace tav::games::test
