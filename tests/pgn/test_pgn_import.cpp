#include <future>
#include <random>

#include "core/board_key.h"
#include "core/fen.h"
#include "core/parser.h"
#include "pgn/pgn_importer.h"
#include "pgn_test_util.h"

namespace tav::pgn {
namespace {

using tav::test::Fixture;
using test::BoardAfter;
using test::Ebook;
using test::RecordingProgress;
using Lines = std::vector<std::string>;

std::filesystem::path PGN(const std::string& name) {
  return Fixture("pgn/" + name);
}

TEST(PGNImport, CommentsAreLaidOutOnThePositionAfterTheirMove) {
  Ebook e;
  TPGNImportSummary s = e.ImportFile(PGN("comments.pgn"));
  EXPECT_EQ(s.GamesImported, 1);
  EXPECT_EQ(s.Errors(), 0);
  EXPECT_EQ(e.Comments(""), (Lines{"Before the first move: about the starting position."}));
  EXPECT_EQ(e.Comments("e4"), (Lines{"The king's pawn. Best by test. ", "",
                                     "A second paragraph after blank lines."}));
  EXPECT_EQ(e.Comments("e4 e5"), Lines{});  // {} is empty
  // A "[" at a line start inside braces starts no game.
  Lines braces = e.Comments("e4 e5 Nf3");
  ASSERT_EQ(braces.size(), 1u);
  EXPECT_NE(braces[0].find("[Event \"not a header\"] [Site \"nor this\"]"), std::string::npos);
  EXPECT_EQ(e.Candidates("e4 e5 Nf3"), "Nc6");
  // A long comment wraps at 73 characters; the header lines follow it.
  Lines last = e.Comments("e4 e5 Nf3 Nc6");
  ASSERT_EQ(last.size(), 3u);  // no second header line: the game gives nothing for it
  EXPECT_LE(last[0].size(), 73u);
  EXPECT_EQ(last[0] + last[1],
            "A very long comment whose words will not fit on one line of seventy-three "
            "characters, so it wraps onto more lines.");
  EXPECT_EQ(last[2], "A-B Comments ");
}

TEST(PGNImport, GlyphsBecomeMoveSymbolsAndPositionRates) {
  Ebook e;
  TPGNImportSummary s = e.ImportFile(PGN("glyphs.pgn"));
  EXPECT_EQ(s.GamesImported, 3);
  // $1..$6 mark the move; the second game's $7 and $0 take e4's and e5's away.
  EXPECT_EQ(e.Candidates(""), "e4 d4");
  EXPECT_EQ(e.Candidates("e4"), "e5");
  EXPECT_EQ(e.Candidates("e4 e5"), "Nf3!!");
  EXPECT_EQ(e.Candidates("e4 e5 Nf3"), "Nc6??");
  EXPECT_EQ(e.Candidates("e4 e5 Nf3 Nc6"), "Bb5!?");
  EXPECT_EQ(e.Candidates("e4 e5 Nf3 Nc6 Bb5"), "a6?!");
  struct Case {
    const char* line;
    InformantRateType rate;
  } rates[] = {
      {"e4 e5 Nf3 Nc6 Bb5 a6 Ba4", kWhiteAd},
      {"e4 e5 Nf3 Nc6", kUnclear},
      {"e4 e5 Nf3 Nc6 Bb5", kNoRate},  // $22
      {"d4", kEqual},
      {"d4 d5", kEqual},
      {"d4 d5 c4", kEqual},
      {"d4 d5 c4 e6", kBlackAd},
      {"d4 d5 c4 e6 Nc3", kWhiteBetter},
      {"d4 d5 c4 e6 Nc3 Nf6", kBlackBetter},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5", kWhiteWins},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7", kBlackWins},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3", kWhiteWins},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O", kBlackWins},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3", kWithCompensation},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6", kWithCompensation},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6 Bh4", kWithCompensation},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6 Bh4 b6", kWithCompensation},
      {"d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6 Bh4 b6 cxd5", kNoRate},
  };
  for (const auto& r : rates) EXPECT_EQ(e.Rate(r.line), r.rate) << r.line;
  // A position rate also sets the backsolved rate of a position without
  // candidates, and only then.
  EXPECT_EQ(e.Record("e4 e5 Nf3 Nc6 Bb5 a6 Ba4").BacksolvedInformantRate, kWhiteAd);
  EXPECT_EQ(e.Record("e4 e5 Nf3 Nc6").BacksolvedInformantRate, kNoRate);
}

TEST(PGNImport, ResultTagRatesTheLastPosition) {
  Ebook e;
  EXPECT_EQ(e.ImportFile(PGN("results.pgn")).GamesImported, 8);
  struct Case {
    const char* line;
    InformantRateType rate;
  } cases[] = {{"e4", kWhiteWins}, {"d4", kBlackWins}, {"c4", kEqual},     {"Nf3", kNoRate},
               {"g3", kEqual},     {"b3", kEqual},     {"f4", kBlackWins}, {"b4", kNoRate}};
  for (const auto& c : cases) EXPECT_EQ(e.Rate(c.line), c.rate) << c.line;
  // A rate the position already has stays.
  e.Import("[Result \"0-1\"]\n\n1. e4 *\n");
  EXPECT_EQ(e.Rate("e4"), kWhiteWins);
}

TEST(PGNImport, NestedVariationsBecomeCandidates) {
  Ebook e;
  TPGNImportSummary s = e.ImportFile(PGN("variations.pgn"));
  EXPECT_EQ(s.Errors(), 0);
  EXPECT_EQ(e.Candidates(""), "e4 d4 c4");
  EXPECT_EQ(e.Candidates("d4"), "d5 Nf6");
  EXPECT_EQ(e.Candidates("d4 d5"), "c4");
  EXPECT_EQ(e.Candidates("d4 Nf6"), "c4 Nf3");
  EXPECT_EQ(e.Candidates("d4 Nf6 c4"), "e6");
  EXPECT_EQ(e.Candidates("d4 Nf6 Nf3"), "g6");
  EXPECT_EQ(e.Candidates("e4"), "e5");
  EXPECT_EQ(e.Candidates("e4 e5"), "Nf3 f4");
  EXPECT_EQ(e.Candidates("e4 e5 f4"), "exf4 d5");
  EXPECT_EQ(e.Candidates("e4 e5 f4 d5"), "exd5");
  EXPECT_EQ(e.Candidates("e4 e5 Nf3"), "Nc6");
  // The last position of every line exists in the ebook.
  for (const char* end : {"c4", "d4 d5 c4", "d4 Nf6 c4 e6", "d4 Nf6 Nf3 g6", "e4 e5 f4 exf4",
                          "e4 e5 f4 d5 exd5", "e4 e5 Nf3 Nc6"}) {
    EXPECT_TRUE(e.Exists(end)) << end;
  }
  EXPECT_EQ(e.Comments("e4 e5 Nf3 Nc6"), (Lines{"?-? Variations "}));
  EXPECT_EQ(s.PositionsAdded, 18);
}

TEST(PGNImport, ReimportAddsNothingAndHeaderLinesFollowTheDuplicateRule) {
  const std::string game =
      "[Event \"Club Open\"]\n[Site \"Oslo\"]\n[Date \"2019.06.06\"]\n[Round \"3\"]\n"
      "[White \"Player A\"]\n[Black \"Player B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n";
  const Lines header{"Player A-Player B Club Open ", "1-0 Oslo Round 3 2019-06-06 "};
  Ebook e;
  TPGNImportSummary first = e.Import(game);
  EXPECT_EQ(first.CandidatesAdded, 2);
  EXPECT_EQ(first.PositionsAdded, 3);
  EXPECT_EQ(e.Comments("e4 e5"), header);
  TPGNImportSummary second = e.Import(game);
  EXPECT_EQ(second.CandidatesAdded, 0);
  EXPECT_EQ(second.PositionsAdded, 0);
  EXPECT_EQ(e.Comments("e4 e5"), header);

  TPGNImportOptions repeat;
  repeat.ImportSuppressDuplicateCommentLines = false;
  e.Import(game, repeat);
  EXPECT_EQ(e.Comments("e4 e5").size(), 4u);

  TPGNImportOptions none;
  none.ImportPutGameHeaderInLastPositionComment = false;
  Ebook quiet;
  quiet.Import(game, none);
  EXPECT_EQ(quiet.Comments("e4 e5"), Lines{});
  EXPECT_EQ(quiet.Rate("e4 e5"), kWhiteWins);

  // A game with a header and no moves counts; its first position gets the
  // header lines and the result.
  Ebook empty;
  EXPECT_EQ(empty.Import("[White \"X\"]\n[Result \"0-1\"]\n\n0-1\n").GamesImported, 1);
  EXPECT_EQ(empty.Comments(""), (Lines{"X-? ", "0-1 "}));
  EXPECT_EQ(empty.Rate(""), kBlackWins);
}

TEST(PGNImport, PlyCapEndsTheGameWhereItStops) {
  Ebook e;
  TPGNImportOptions options;
  options.ImportNumberOfPlies = 2;
  e.Import("[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 (2. f4) Nc6 1-0\n", options);
  EXPECT_EQ(e.Candidates(""), "e4");
  EXPECT_EQ(e.Candidates("e4"), "e5");
  EXPECT_EQ(e.Candidates("e4 e5"), "");  // neither Nf3 nor the variation after the cap
  EXPECT_EQ(e.Rate("e4 e5"), kWhiteWins);
  EXPECT_EQ(e.Comments("e4 e5"), (Lines{"1-0 "}));
}

class CountingNaming : public TFENNamingPrompt {
 public:
  bool Ask(const std::string& white, const std::string& black, const std::string& fen,
           TFENNamingOptions& options) override {
    asked.push_back(white + "|" + black + "|" + fen);
    if (!answer) return false;
    options = choice;
    return true;
  }
  Lines asked;
  bool answer = true;
  TFENNamingOptions choice;
};

TEST(PGNImport, FENGamesStartFromTheirPositionAndBadOnesAreSkipped) {
  Ebook e;
  CountingNaming naming;
  RecordingProgress progress;
  TPGNImporter run(e.Book(), e.Prompts(), progress, &naming);
  TPGNImportRequest request;
  request.theFileName = PGN("fen_games.pgn").string();
  run.SetStartingValues(request, {});
  run.Execute();
  const TPGNImportSummary& s = run.Summary();
  EXPECT_TRUE(s.FinishedProperly);
  EXPECT_EQ(s.GamesImported, 2);
  EXPECT_EQ(s.GamesWithBadFEN, 3);  // unreadable, two white kings, side not to move in check
  ASSERT_EQ(naming.asked.size(), 1u);
  EXPECT_EQ(naming.asked[0], "Mate in one|Composer|6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");

  const std::string one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
  const std::string two = "6K1/5PPP/8/8/8/8/5ppp/r5k1 b - - 0 1";
  EXPECT_EQ(e.Candidates("", one), "Ra8+");
  EXPECT_EQ(e.Rate("Ra8", one), kWhiteWins);
  EXPECT_EQ(e.Rate("Ra8", two), kBlackWins);
  // Nothing of the skipped games reached the ebook.
  EXPECT_FALSE(e.Exists(""));
  std::string name;
  ASSERT_TRUE(e.Book().GetNameForThisBoard(BoardAfter("", one), name));
  EXPECT_EQ(name, "Puzzle-0001");
  ASSERT_TRUE(e.Book().GetNameForThisBoard(BoardAfter("", two), name));
  EXPECT_EQ(name, "Puzzle-0002");
  EXPECT_EQ(run.FENNaming().FENImportStartingSequentialNumber, 2);
}

TEST(PGNImport, FENNamingRules) {
  TFENNamingOptions o;
  struct Case {
    int rule;
    const char* name;
  } cases[] = {{1, ""},
               {2, "Puzzle-0007"},
               {3, "White Name"},
               {4, "Black Name"},
               {5, "White Name-Black Name"},
               {6, "8/8/8/8/8/8/k7/7K w - -"},
               {7, ""}};
  for (const auto& c : cases) {
    o.FENImportNamingInstruction = c.rule;
    EXPECT_EQ(FENPositionName(o, 7, 4, "White Name", "Black Name", "8/8/8/8/8/8/k7/7K w - -"),
              c.name);
  }
  o.FENImportNamingInstruction = kFENSequentialNames;
  EXPECT_EQ(FENPositionName(o, 7, 3, "", "", ""), "Puzzle-007");  // the window's preview
  o.FENImportStartingSequentialName = std::string(50, 'p');
  EXPECT_EQ(FENPositionName(o, 12345, 4, "", "", ""), std::string(35, 'p') + "-12345");
  o.FENImportNamingInstruction = kFENWhitePlayerNames;
  EXPECT_EQ(FENPositionName(o, 1, 4, std::string(60, 'w'), "", "").size(), 41u);

  // Unique names: the second position of the same White name gets "(2)";
  // without the rule the name moves to the later position.
  const std::string games =
      "[White \"Study\"]\n[FEN \"6k1/8/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n*\n\n"
      "[White \"Study\"]\n[FEN \"6k1/8/8/8/8/8/8/R6K w - - 0 1\"]\n\n*\n";
  TPGNImportOptions byWhite;
  byWhite.FENNaming.FENImportNamingInstruction = kFENWhitePlayerNames;
  Ebook e;
  e.Import(games, byWhite);
  std::string name;
  ASSERT_TRUE(e.Book().GetNameForThisBoard(BoardAfter("", "6k1/8/8/8/8/8/8/R5K1 w - -"), name));
  EXPECT_EQ(name, "Study");
  ASSERT_TRUE(e.Book().GetNameForThisBoard(BoardAfter("", "6k1/8/8/8/8/8/8/R6K w - -"), name));
  EXPECT_EQ(name, "Study(2)");

  TPGNImportOptions reuse;
  reuse.FENNaming.FENImportDoNotOverwriteExistingNames = false;
  Ebook f;
  f.Import(games, reuse);
  EXPECT_FALSE(f.Book().GetNameForThisBoard(BoardAfter("", "6k1/8/8/8/8/8/8/R5K1 w - -"), name));
  ASSERT_TRUE(f.Book().GetNameForThisBoard(BoardAfter("", "6k1/8/8/8/8/8/8/R6K w - -"), name));
  EXPECT_EQ(name, "Puzzle-0001");
}

TEST(PGNImport, CancellingTheNamingWindowStopsBeforeTheGameMoves) {
  Ebook e;
  CountingNaming naming;
  naming.answer = false;
  TPGNImportSummary s = e.ImportFile(PGN("fen_games.pgn"), {}, {}, nullptr, &naming);
  EXPECT_FALSE(s.FinishedProperly);
  EXPECT_EQ(s.GamesImported, 0);
  const std::string one = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
  EXPECT_TRUE(e.Book().BoardHasAName(BoardAfter("", one)));  // named all the same
  EXPECT_EQ(e.Candidates("", one), "");
}

TEST(PGNImport, PlayerFilterComparesWholeNamesInUpperCase) {
  TPGNImportRequest white;
  white.GamesToImport = kImportWhiteGamesOnly;
  white.PlayerName = "carlsen, magnus";
  Ebook e;
  TPGNImportSummary s = e.ImportFile(PGN("players.pgn"), {}, white);
  EXPECT_EQ(s.GamesImported, 2);  // One, and Four; Three's name has a trailing blank
  EXPECT_EQ(s.GamesFiltered, 2);
  EXPECT_EQ(e.Candidates(""), "e4 Nc3");
  // The skipped game's FEN and result do not carry over into game Four.
  EXPECT_EQ(e.Rate("Nc3"), kNoRate);
  EXPECT_EQ(e.Book().NumberOfBoardNames(), 0);

  TPGNImportRequest black;
  black.GamesToImport = kImportBlackGamesOnly;
  black.PlayerName = "CARLSEN, MAGNUS";
  Ebook b;
  EXPECT_EQ(b.ImportFile(PGN("players.pgn"), {}, black).GamesImported, 1);
  EXPECT_EQ(b.Candidates("", "8/8/8/8/8/8/k7/7K w - -"), "Kg2");
  EXPECT_EQ(b.Rate("Kg2 Kb3", "8/8/8/8/8/8/k7/7K w - -"), kBlackWins);
  EXPECT_FALSE(b.Exists(""));
}

TEST(PGNImport, NoveltiesAreMarkedAndTheBookmarkHoldsTheLastNoveltyLine) {
  Ebook e;
  e.Import("[Event \"base\"]\n\n1. e4 e5 2. Nf3 *\n");
  // Into an empty ebook every move would be new: none is marked.
  EXPECT_FALSE(e.Record("").CandidateArray[0].YellowHighlight);
  EXPECT_FALSE(e.Record("e4 e5").CandidateArray[0].YellowHighlight);
  // Into one with moves, the new moves get the marks asked for.
  e.Import("[Event \"base 2\"]\n\n1. e4 e6 *\n");
  EXPECT_FALSE(e.Record("e4").CandidateArray[0].YellowHighlight);
  EXPECT_TRUE(e.Record("e4").CandidateArray[1].YellowHighlight);

  TPGNImportRequest request;
  request.theNoveltyCandidateColor = {true, false, true};
  request.SaveNoveltyBookmark = true;
  e.Import("[Event \"a\"]\n\n1. e4 e5 2. Bc4 Nf6 3. d3 *\n\n[Event \"b\"]\n\n1. d4 d5 *\n", {},
           request);
  TPositionInformation afterE5 = e.Record("e4 e5");
  ASSERT_EQ(afterE5.NumberOfCandidates, 2);
  EXPECT_FALSE(afterE5.CandidateArray[0].YellowHighlight);  // from the first import
  EXPECT_FALSE(afterE5.CandidateArray[0].GreenHighlight);
  EXPECT_TRUE(afterE5.CandidateArray[1].GreenHighlight);
  EXPECT_FALSE(afterE5.CandidateArray[1].YellowHighlight);
  EXPECT_TRUE(afterE5.CandidateArray[1].RedHighlight);

  ChessBoardType board;
  ChessMoveType move;
  ASSERT_TRUE(e.Book().ReadBookmarkPosition(board));
  EXPECT_EQ(board, InitialBoard());
  ASSERT_TRUE(e.Book().ReadBookmarkPastMove(1, move));
  EXPECT_EQ(move.FromSquare, 13);  // d2-d4: game b's first move was its novelty
  EXPECT_EQ(move.ToSquare, 33);
  EXPECT_FALSE(e.Book().ReadBookmarkPastMove(2, move));

  // A later game without a novelty, from another position, does not pair
  // its board with the earlier game's line.
  const std::string puzzle = "[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# *\n";
  e.Import(puzzle);
  e.Import("[Event \"c\"]\n\n1. e4 c5 *\n\n" + puzzle, {}, request);
  ASSERT_TRUE(e.Book().ReadBookmarkPosition(board));
  EXPECT_EQ(board, InitialBoard());
  ASSERT_TRUE(e.Book().ReadBookmarkPastMove(2, move));
  EXPECT_EQ(move.ToSquare, 42);  // ...c5
  EXPECT_FALSE(e.Book().ReadBookmarkPastMove(3, move));
}

// Without a novelty the bookmark is the starting board of the last game
// read, with no moves: pasting a puzzle the ebook holds lands on the puzzle.
TEST(PGNImport, WithoutANoveltyTheBookmarkIsTheLastGamesStartingBoard) {
  const std::string fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";
  const std::string puzzle = "[FEN \"" + fen + " 0 1\"]\n\n1. Ra8# *\n";
  const std::string game = "[Event \"a\"]\n\n1. e4 e5 *\n";
  TPGNImportRequest request;
  request.SaveNoveltyBookmark = true;
  struct Case {
    std::string text, last;
  } cases[] = {{puzzle, fen}, {game + "\n" + puzzle, fen}, {puzzle + "\n" + game, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ebook e;
    e.Import(game + "\n" + puzzle);
    e.Book().AddBookmarkPastMove(1, e.Record("").CandidateArray[0].Move);
    e.Import(c.text, {}, request);
    ChessBoardType board;
    ChessMoveType move;
    ASSERT_TRUE(e.Book().ReadBookmarkPosition(board));
    EXPECT_EQ(board, BoardAfter("", c.last));
    EXPECT_FALSE(e.Book().ReadBookmarkPastMove(1, move));
  }
}

TEST(PGNImport, AnImportIntoAnEmptyEbookLeavesNoMarksNorPlaceholderHeaderLines) {
  const std::string games =
      "[ECO \"C20\"]\n[Opening \"King's pawn game\"]\n\n1. e4 e5 *\n\n"
      "[ECO \"B20\"]\n\n1. e4 c5 *\n";
  Ebook e;
  e.Import(games);
  for (const char* line : {"", "e4"})
    for (int i = 0; i < e.Record(line).NumberOfCandidates; ++i) {
      const TCandidateRecord& c = e.Record(line).CandidateArray[i];
      EXPECT_FALSE(c.RedHighlight || c.YellowHighlight || c.GreenHighlight) << line << " " << i;
    }
  EXPECT_EQ(e.Comments("e4 e5"), Lines{});
  EXPECT_EQ(e.Comments("e4 c5"), Lines{});
  // A caller that asks for marks in an empty ebook gets them.
  TPGNImportRequest marked;
  marked.theNoveltyCandidateColor = {false, false, true};
  marked.MarkNoveltiesInEmptyEbook = true;
  Ebook asked;
  asked.Import(games, {}, marked);
  EXPECT_TRUE(asked.Record("").CandidateArray[0].RedHighlight);
  EXPECT_TRUE(asked.Record("e4").CandidateArray[1].RedHighlight);
}

TEST(PGNImport, StopIsHonouredBetweenGames) {
  Ebook e;
  RecordingProgress progress;
  progress.stopAfterReports = 2;  // asked while the second game's header is shown
  TPGNImportSummary s = e.Import(
      "[White \"1\"]\n\n1. e4 *\n\n[White \"2\"]\n\n1. d4 d5 *\n\n[White \"3\"]\n\n1. c4 *\n", {},
      {}, &progress);
  EXPECT_FALSE(s.FinishedProperly);
  EXPECT_EQ(s.GamesImported, 2);
  EXPECT_EQ(e.Candidates(""), "e4 d4");
  EXPECT_EQ(e.Comments("d4 d5"), (Lines{"2-? "}));  // the second game ran to its end
}

TEST(PGNImport, ThreadedWorkerReportsOncePerGameAndStopsWhenAsked) {
  Ebook e;
  tav::test::WriteFile(e.Dir() / "three.pgn",
                       "[White \"1\"]\n\n1. e4 *\n\n[White \"2\"]\n\n1. d4 *\n\n"
                       "[White \"3\"]\n\n1. c4 *\n");
  RecordingProgress progress;
  std::promise<void> reported, stopAsked;
  auto stopAskedFuture = stopAsked.get_future();
  progress.onReport = [&](std::size_t n) {
    if (n == 1) {
      reported.set_value();
      stopAskedFuture.wait();
    }
  };
  TPGNImporterThreaded worker(e.Book(), e.Prompts(), progress);
  TPGNImportRequest request;
  request.theFileName = (e.Dir() / "three.pgn").string();
  worker.SetStartingValues(request, {});
  std::atomic<bool> finishedCalled{false};
  worker.Start([&] { finishedCalled = true; });
  reported.get_future().wait();
  worker.AskToStop();
  stopAsked.set_value();
  worker.Wait();
  EXPECT_TRUE(worker.Finished());
  EXPECT_TRUE(finishedCalled);
  EXPECT_EQ(worker.Summary().GamesImported, 1);
  EXPECT_FALSE(worker.Summary().FinishedProperly);
  EXPECT_EQ(e.Candidates(""), "e4");
  ASSERT_FALSE(progress.reports.empty());
  for (const auto& r : progress.reports) EXPECT_NE(r.thread, std::this_thread::get_id());
  EXPECT_EQ(worker.LastProgress().GamesImported, 1);
}

TEST(PGNImport, ProgressUsesSixtyFourBitArithmetic) {
  TPGNImportProgress p;
  p.BytesReadSoFar = std::int64_t{3} << 31;   // 6 GB
  p.FileSizeInBytes = std::int64_t{1} << 33;  // 8 GB
  EXPECT_EQ(p.Percent(), 75);
  p.BytesReadSoFar = p.FileSizeInBytes;
  EXPECT_EQ(p.Percent(), 100);
  // Reports carry the byte position and size of the file.
  Ebook e;
  RecordingProgress progress;
  const std::string text = "[White \"1\"]\n\n1. e4 *\n\n[White \"2\"]\n\n1. d4 *\n";
  e.Import(text, {}, {}, &progress);
  ASSERT_EQ(progress.reports.size(), 3u);  // once per game, once at the end
  EXPECT_EQ(progress.reports[0].text, "1-?, ?");
  EXPECT_EQ(progress.reports[2].done, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(progress.reports[2].total, static_cast<std::int64_t>(text.size()));
}

TEST(PGNImport, NothingOfThePreviousGameIsWrittenOnByAStrayGlyphOrVariation) {
  Ebook e;
  e.Import("[Event \"Before\"]\n\n1. h4 *\n\n" + tav::test::ReadFile(PGN("malformed.pgn")));
  // "$14 ( 1. a3 ) $1" before the first move of the next game refers to that
  // game's first position; h4 of the game before gets no symbol.
  EXPECT_EQ(e.Candidates(""), "h4 a3 e4 d4 c4 g3 b3 h3");
  EXPECT_EQ(e.Rate(""), kWhiteAd);
  EXPECT_EQ(e.Rate("h4"), kNoRate);
  EXPECT_EQ(e.Candidates("e4 e5"), "Nf3");  // stray ")" leave the main line alone
}

TEST(PGNImport, MalformedInputImportsWhatItCanAndCountsTheRest) {
  Ebook e;
  TPGNImportSummary s = e.ImportFile(PGN("malformed.pgn"));
  EXPECT_TRUE(s.FinishedProperly);
  EXPECT_EQ(s.GamesImported, 6);
  // An unclosed variation is closed at the game's end; the result goes to
  // the main line's last position.
  EXPECT_EQ(e.Candidates("d4 d5"), "c4 Nf3");
  EXPECT_EQ(e.Candidates("d4 d5 Nf3"), "Nf6 c5");
  EXPECT_TRUE(e.Exists("d4 d5 Nf3 c5 dxc5"));
  EXPECT_EQ(e.Rate("d4 d5 c4"), kWhiteWins);
  EXPECT_EQ(e.Rate("d4 d5 Nf3 c5 dxc5"), kNoRate);
  // Illegal and misspelt moves are skipped; the game goes on.
  EXPECT_EQ(e.Candidates("c4"), "Nf6");
  EXPECT_EQ(e.Candidates("c4 Nf6 Nc3"), "e5");
  // The unclosed comment ends with its line and the next game survives.
  EXPECT_EQ(e.Comments("g3")[0], "this comment never ends g6");
  EXPECT_EQ(e.Candidates("g3"), "");  // g6 was inside the comment, so Bg7 is illegal
  EXPECT_EQ(e.Candidates("b3"), "e5");
  // The truncated game keeps what it had.
  EXPECT_EQ(e.Candidates("h3 h6"), "h4");
  EXPECT_EQ(s.UnterminatedComments, 1);
  EXPECT_EQ(s.UnbalancedVariations, 3);
  EXPECT_EQ(s.SkippedMoveTokens, 8);  // Ke7 xx9 -- exd8=Q 0-0 Bg2 Bg7 h
  EXPECT_EQ(s.Errors(), 12);
}

TEST(PGNImport, JunkBinaryBytesAndHugeLinesNeverStopTheNextGame) {
  std::mt19937 random(20240607);
  std::string junk;
  for (int i = 0; i < 200000; ++i) junk += static_cast<char>(random() & 0xFF);
  const std::string text = junk + "\n" + std::string(1 << 20, 'q') + "\n[Event \"" +
                           std::string(1 << 20, 'e') + "\"]\n" + std::string(1 << 20, '(') +
                           "\n\n[Event \"Good\"]\n\n1. e4 {" + std::string(1 << 20, 'c') +
                           "} e5 *\n\n[Event \"cut";
  Ebook e;
  TPGNImportSummary s = e.Import(text);
  EXPECT_TRUE(s.FinishedProperly);
  EXPECT_GE(s.GamesImported, 1);
  EXPECT_GT(s.Errors(), 0);
  EXPECT_EQ(e.Candidates("e4"), "e5");
  // A word longer than a line keeps a line of its own, after an empty line.
  const std::vector<std::string> comments = e.Comments("e4");
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0], "");
}

TEST(PGNImport, TokensAreJudgedWithoutTheirMarks) {
  Ebook e;
  const std::string fen = "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1";
  TPGNImportOptions options;
  options.FENNaming.FENImportNamingInstruction = kFENDoNotName;
  TPGNImportSummary s =
      e.Import("[FEN \"" + fen + "\"]\n\n1. exd8=Q+! Kh7 2. Qd3+?! Kg8 3. Qd8+!! *\n", options);
  EXPECT_EQ(s.SkippedMoveTokens, 0);
  EXPECT_EQ(e.Candidates("", fen), "exd8=Q+");
  EXPECT_EQ(e.Candidates("exd8=Q+ Kh7 Qd3+ Kg8", fen), "Qd8+");
  for (const char* token : {"exd8=Q+!", "Nbxd2#?!", "O-O-O+", "0-0", "Qh4xe1+!!"}) {
    EXPECT_TRUE(MayBeMoveToken(token)) << token;
  }
  for (const char* token : {"Nb1xd2xx", "12", "--", "*", "x", ""}) {
    EXPECT_FALSE(MayBeMoveToken(token)) << token;
  }
}

TEST(PGNImport, MovesAreReadWithStandardLettersWhateverTheProgramShows) {
  // The window's parser shows German letters; the import is not affected by
  // them and does not change them.
  TChessParser shown;
  shown.SetPieceLetters("K", "D", "S", "L", "T");
  Ebook e;
  TPGNImportSummary s = e.Import("[Event \"x\"]\n\n1. Nf3 Sf6 2. Lb5 Nf6 *\n");
  EXPECT_EQ(e.Candidates(""), "Nf3");
  EXPECT_EQ(e.Candidates("Nf3"), "Nf6");
  EXPECT_EQ(s.SkippedMoveTokens, 2);
  EXPECT_EQ(shown.GetPieceLetters().Queen, "D");
}

TEST(PGNImport, TextIsStoredAsUtf8) {
  Ebook e;
  e.Import("[White \"J\xF6rg\"]\n[Black \"Ren\xC3\xA9\"]\n\n1. e4 {caf\xE9} *\n");
  EXPECT_EQ(e.Comments("e4"), (Lines{"caf\xC3\xA9", "J\xC3\xB6rg-Ren\xC3\xA9 "}));
}

TEST(PGNImport, TwinPositionsShareOneRecordAndNoWriteIsLost) {
  // X and its left-right mirror X' are one row of the ebook. Game A stores
  // a comment through X', game B a move through X, game C a move through X'.
  const std::string x = "8/8/8/8/8/8/8/3K3k w - - 0 1";
  const std::string mirror = "8/8/8/8/8/8/8/k3K3 w - - 0 1";
  TPGNImportOptions options;
  options.ImportPutGameHeaderInLastPositionComment = false;
  options.FENNaming.FENImportNamingInstruction = kFENDoNotName;
  Ebook e;
  e.Import("[FEN \"" + mirror + "\"]\n\n{Twin} *\n\n[FEN \"" + x + "\"]\n\n1. Kc2 *\n\n[FEN \"" +
               mirror + "\"]\n\n1. Ke2 *\n",
           options);
  EXPECT_EQ(e.Candidates("", x), "Kc2 Kd2");
  EXPECT_EQ(e.Candidates("", mirror), "Kf2 Ke2");
  EXPECT_EQ(e.Comments("", x), Lines{"Twin"});
  EXPECT_EQ(e.Book().NumberOfPositions(), 3);
}

// An import into an ebook without positions skips reading positions it has
// not written itself; the same games imported into an ebook that holds a
// position already (where every position is read) give the same tree.
TEST(PGNImport, AnEmptyEbookEndsWithTheSameTreeAsAFilledOne) {
  // Positions come back after many others, so that the importer no longer
  // holds them in memory, and by transposition.
  std::string games =
      "[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 {Ruy} 4. Ba4 Nf6 1-0\n\n"
      "[Event \"d\"]\n\n1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 $14 *\n\n";
  for (const char* filler :
       {"a3 a6 b3 b6 c3 c6 f3 f6", "h3 h6 g3 g6 f3 f6 c3 c6", "Na3 Na6 Rb1 Rb8 Ra1 Ra8 Nb1 Nb8",
        "b4 b5 a4 a5 h4 h5 g4 g5", "g3 g6 Bg2 Bg7 Nh3 Nh6 O-O O-O", "c4 c5 Nc3 Nc6 g3 g6 Bg2 Bg7",
        "e3 e6 d3 d6 Ne2 Ne7 Nd2 Nd7"}) {
    games += std::string("[Event \"filler\"]\n\n") + filler + " *\n\n";
  }
  games +=
      "[Event \"b\"]\n\n1. Nf3 Nc6 2. e4 e5 3. Bb5 $1 Nf6 (3... a6 4. Bxc6) 0-1\n\n"
      "[Event \"c\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 d6 1/2-1/2\n\n"
      "[Event \"e\"]\n\n1. c4 e6 2. d4 Nf6 3. Nc3 Bb4 4. Qc2 {Classical} *\n";
  Ebook empty;
  Ebook filled;
  TPositionInformation elsewhere;
  elsewhere.Board = BoardAfter("", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  filled.Book().UpdateEverything(elsewhere);
  for (Ebook* e : {&empty, &filled}) ASSERT_TRUE(e->Import(games).FinishedProperly);
  const auto a = test::TreeView(empty.Book(), InitialBoard());
  EXPECT_GT(a.size(), 60u);
  EXPECT_EQ(a, test::TreeView(filled.Book(), InitialBoard()));
  EXPECT_EQ(empty.Book().NumberOfPositions() + 1, filled.Book().NumberOfPositions());
  EXPECT_EQ(empty.Candidates("e4 e5 Nf3 Nc6 Bb5"), "a6 Nf6");
  EXPECT_EQ(empty.Candidates("e4 e5 Nf3 Nc6 Bb5 a6 Ba4"), "Nf6 d6");
}

TEST(PGNImport, ACommentThatCannotBeStoredIsReportedOnceAndTheErrorEndsTheImport) {
  Ebook e;
  e.Book().SetReadOnly(true);
  const std::string refused = "UpdateEverything() Ebook was opened \"Read Only\" (Book45)";
  e.Prompts()
      .Expect("message", refused)
      .Expect("message",
              "There was a problem interpreting a comment in the PGN file.  Move this window and "
              "note the game information.");
  TPGNImportSummary s = e.Import("[Event \"a\"]\n\n{one} {two} *\n");
  EXPECT_TRUE(e.Prompts().Done());
  EXPECT_EQ(s.CommentErrors, 2);
  EXPECT_FALSE(s.FinishedProperly);
  EXPECT_NE(s.Error.find("Read Only"), std::string::npos);
}

TEST(PGNImport, EmptyAndMissingFiles) {
  Ebook e;
  TPGNImportSummary empty = e.Import("");
  EXPECT_TRUE(empty.FinishedProperly);
  EXPECT_EQ(empty.GamesImported, 0);
  TPGNImportSummary missing = e.ImportFile(e.Dir() / "none.pgn");
  EXPECT_FALSE(missing.FinishedProperly);
  EXPECT_NE(missing.Error.find("could not be opened"), std::string::npos);
}

TEST(PGNImport, FormatsTheElapsedTime) {
  EXPECT_EQ(FormatElapsed(75000), "1:15");
  EXPECT_EQ(FormatElapsed(5400), "0:05");
  EXPECT_EQ(FormatElapsed(3600000), "60:00");
}

}  // namespace
}  // namespace tav::pgn
