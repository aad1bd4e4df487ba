/*
 * Drives the UCI session with no process behind it. Engine lines go in through HandleLine by hand,
 * the commands it returns are compared, and the results are read from Analysis(). A fixed clock
 * makes every log time stamp the same. The session sends positions as stop, position and go; turns
 * scores to White's view; reads numbers leniently; filters and logs lines; and tracks the
 * handshake. It converts lines to numbered short algebraic notation, keeps a secondary line and
 * further multi-pv lines, and ignores lines of searches that were replaced until their bestmoves
 * have come.
 */
#include "engine_client/uci_session.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";
const std::string kAfterNf3Nf6 = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -";

class Session : public ::testing::Test {
 protected:
  // Opens the log, then calls Begin, which puts the session in its start state as for a freshly
  // started engine.
  Session() {
    EXPECT_TRUE(log.SetLogFileName((dir / "engine.log").string()));
    session.Begin();
  }
  // Wraps AnalysePosition, expects the position to be accepted, and returns the commands the
  // session wants sent.
  std::vector<std::string> Analyse(const std::string& epd, int plies = 0,
                                   bool ignoreIfSame = true) {
    bool accepted = false;
    auto commands = session.AnalysePosition(epd, plies, ignoreIfSame, accepted);
    EXPECT_TRUE(accepted) << epd;
    return commands;
  }
  // The second field is the length of a line dropped for being too long; 0 means a normal line.
  void Line(const std::string& text) { session.HandleLine({text, 0}); }
  const TEngineAnalysis& A() const { return session.Analysis(); }
  std::string Log() const { return ReadFile(dir / "engine.log"); }

  TempDir dir;
  // 1000 ms shows in every log line as [00000001.000].
  FixedClock clock{1000};
  TEngineLog log{clock};
  TUciSession session{log};
};

TEST_F(Session, PositionsAreSentAsOurOwnFenWithStopAndInfiniteSearch) {
  using V = std::vector<std::string>;
  // Only the four EPD fields are sent, followed by " 0 0" as move counters.
  EXPECT_EQ(Analyse(kStart), (V{"stop", "position fen " + kStart + " 0 0", "go infinite"}));
  EXPECT_TRUE(A().Analyzing);
  // The same position while it is still under analysis gives no commands, and ignoreIfSame false
  // forces all three again.
  EXPECT_EQ(Analyse(kStart), V{});  // already under analysis
  EXPECT_EQ(Analyse(kStart, 0, false).size(), 3u);
  EXPECT_EQ(session.StopAnalyzing(), V{"stop"});
  EXPECT_FALSE(A().Analyzing);
  EXPECT_EQ(Analyse(kStart).size(), 3u);  // after a stop the same position goes again

  // Move counters and anything else after the four fields never reach the engine.
  EXPECT_EQ(Analyse(kAfterE4 + " 0 1\nquit"),
            (V{"stop", "position fen " + kAfterE4 + " 0 0", "go infinite"}));

  // Each rejected position still stops the engine, reports accepted as false, and clears the
  // position, the score and the line.
  for (const std::string bad : {"not a position", "8/8/8/8/8/8/8/8 w - -", ""}) {
    session.Begin();
    Analyse(kAfterE4);
    Line("info depth 3 score cp 20 pv e7e5");
    // cp 20 reported with Black to move becomes -20 from White's side.
    ASSERT_EQ(A().Score, -20);
    bool accepted = true;
    EXPECT_EQ(session.AnalysePosition(bad, 0, true, accepted), V{"stop"}) << bad;
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(A().Analyzing);
    EXPECT_EQ(A().EPD, "");
    EXPECT_EQ(A().Score, kNoEngineScore);
    EXPECT_EQ(A().PrincipalVariation, "");
  }
}

// A cp score is negated when Black is to move and clamped to ±9998. A mate score goes to
// kWhiteMatesScore or kBlackMatesScore with MovesUntilMate set to its size, and "mate 0" counts
// against the side to move. An unreadable value leaves no score, and a later cp wins over mate.
// For example, mate -1 after 1.e4 has Black mated in one, so White mates with 1.
TEST_F(Session, ScoresAreFromWhitesPointOfView) {
  struct Case {
    std::string epd;
    const char* line;
    int score;
    int movesUntilMate;
  } cases[] = {
      {kAfterE4, "info depth 12 score cp 35 nodes 100000 pv e7e5", -35, kNoMovesUntilMate},
      {kStart, "info depth 12 score cp 35 nodes 100000 pv e2e4", 35, kNoMovesUntilMate},
      {kStart, "info depth 5 score mate -3 pv e2e4", kBlackMatesScore, 3},
      {kStart, "info depth 5 score mate 2 pv e2e4", kWhiteMatesScore, 2},
      {kStart, "info depth 5 score mate 0 pv e2e4", kBlackMatesScore, 0},
      {kAfterE4, "info depth 5 score mate 2 pv e7e5", kBlackMatesScore, 2},
      {kAfterE4, "info depth 5 score mate -1 pv e7e5", kWhiteMatesScore, 1},
      {kStart, "info depth 5 score cp abc pv e2e4", kNoEngineScore, kNoMovesUntilMate},
      {kStart, "info depth 5 score mate x pv e2e4", kNoEngineScore, kNoMovesUntilMate},
      {kStart, "info depth 5 score mate 3 cp 50 pv e2e4", 50, kNoMovesUntilMate},
      {kStart, "info depth 5 score cp 40000 pv e2e4", 9998, kNoMovesUntilMate},
      {kStart, "info depth 5 score cp -32768 pv e2e4", -9998, kNoMovesUntilMate},
      {kAfterE4, "info depth 5 score cp -9999 pv e7e5", 9998, kNoMovesUntilMate},
  };
  for (const Case& c : cases) {
    Analyse(c.epd, 0, false);
    Line(c.line);
    EXPECT_EQ(A().Score, c.score) << c.line;
    EXPECT_EQ(A().MovesUntilMate, c.movesUntilMate) << c.line;
    // The bestmove ends each search, so the next Analyse has no old search whose lines it must
    // skip.
    session.HandleLine({"bestmove e2e4", 0});
  }
}

TEST_F(Session, NumbersThatDoNotReadFallBackAndTheRestIsKept) {
  Analyse(kStart);
  Line(
      "info depth 12 seldepth 20 multipv 1 score cp 35 upperbound nodes 100000 nps 5000 "
      "hashfull 12 tbhits 0 time 20 pv e2e4");
  EXPECT_EQ(A().Depth, 12);
  EXPECT_EQ(A().SelDepth, 20);
  EXPECT_EQ(A().MultiPv, 1);
  EXPECT_EQ(A().Nodes, 100000);
  EXPECT_EQ(A().NodesPerSecond, 5000);
  EXPECT_EQ(A().HashFull, 12);
  EXPECT_EQ(A().TimeMs, 20);
  EXPECT_TRUE(A().UpperBound);
  EXPECT_FALSE(A().LowerBound);

  // "x13", "-", a count too large to hold and "1e3" all read as 0. Score and time are absent here
  // and keep their values, and so does the bound flag, because no score came with this line.
  Line("info depth x13 seldepth - nodes 99999999999999999999 nps 1e3 pv e2e4");
  EXPECT_EQ(A().Depth, 0);
  EXPECT_EQ(A().SelDepth, 0);
  EXPECT_EQ(A().Nodes, 0);
  EXPECT_EQ(A().NodesPerSecond, 0);
  EXPECT_EQ(A().Score, 35);  // absent fields keep their values
  EXPECT_EQ(A().TimeMs, 20);
  EXPECT_TRUE(A().UpperBound);

  // Each new score sets both bound flags afresh.
  Line("info depth 14 score cp 36 lowerbound pv e2e4");
  EXPECT_TRUE(A().LowerBound);
  EXPECT_FALSE(A().UpperBound);
  Line("info depth 15 score cp 37 pv e2e4");
  EXPECT_FALSE(A().LowerBound);
}

TEST_F(Session, ProgressLinesAreNeitherUsedNorLoggedOtherLinesAreLogged) {
  Analyse(kStart);
  const auto version = A().Version;
  // Lines naming the current move, "info string" lines and the uppercase "INFO" change nothing,
  // not even Version.
  Line("info depth 5 currmove e2e4 currmovenumber 1");
  Line("info string depth 9 pv e2e4 nodes 5");
  Line("INFO depth 9");
  EXPECT_EQ(A().Version, version);
  EXPECT_EQ(A().Depth, 0);
  // The running figures of the search are taken from them, and only those.
  Line("info depth 7 nodes 500 hashfull 12 nps 3000 time 40 score cp 10");
  EXPECT_EQ(A().HashFull, 12);
  EXPECT_EQ(A().NodesPerSecond, 3000);
  EXPECT_EQ(A().TimeMs, 40);
  EXPECT_EQ(A().Depth, 0);
  EXPECT_EQ(A().Nodes, 0);
  EXPECT_EQ(A().Score, kNoEngineScore);
  // The new position leaves the old search running until its bestmove, so its figures are ignored,
  // and hashfull stays 0.
  Analyse(kAfterE4);  // the old search's figures no longer count
  Line("info hashfull 99 nps 9 time 9");
  EXPECT_EQ(A().HashFull, 0);
  Line("id author Somebody Else");
  Line("option name Hash type spin");
  // An empty text with a length of 70000 stands for a dropped line, which is logged as a notice
  // with that size.
  session.HandleLine({"", 70000});
  const std::string log = Log();
  EXPECT_EQ(log.find("currmove"), std::string::npos);
  EXPECT_EQ(log.find("hashfull"), std::string::npos);
  EXPECT_EQ(log.find("info string"), std::string::npos);
  // Other engine lines are logged with "-->" and the clock time.
  EXPECT_NE(log.find("--> [00000001.000] id author Somebody Else\n"), std::string::npos);
  EXPECT_NE(log.find("--> [00000001.000] option name Hash type spin\n"), std::string::npos);
  EXPECT_NE(log.find("--> [00000001.000] Line of 70000 bytes discarded: longer than 32768 bytes\n"),
            std::string::npos)
      << log;
}

// uciok is matched regardless of case, the name line is ignored, the author is capped at 255
// characters, and Begin resets all of it.
TEST_F(Session, HandshakeRepliesAndAuthor) {
  EXPECT_FALSE(session.UciInitialized());
  EXPECT_EQ(A().Copyright, "???");
  Line("id name Ignored Name");
  Line("id author Jane Doe and others");
  Line("UCIOK");
  EXPECT_TRUE(session.UciInitialized());
  EXPECT_FALSE(session.UciReady());
  Line("readyok");
  EXPECT_TRUE(session.UciReady());
  EXPECT_EQ(A().Copyright, "Jane Doe and others");
  Line("id author " + std::string(300, 'a'));
  EXPECT_EQ(A().Copyright, std::string(255, 'a'));
  session.Begin();
  EXPECT_FALSE(session.UciInitialized());
  EXPECT_FALSE(session.UciReady());
  EXPECT_EQ(A().Copyright, "???");
}

// The move number is half the ply count plus one, after the count is made to agree with the side
// to move. For example, 40 gives 21, and 23 with White to move gives 13. Checks are marked with
// "+".
TEST_F(Session, VariationsAreNumberedShortAlgebraic) {
  struct Case {
    std::string epd;
    int plies;
    const char* pv;
    const char* numbered;
    const char* best;
  } cases[] = {
      {kStart, 0, "e2e4 e7e5 g1f3", "1.e4 e5 2.Nf3", "e4 e5 Nf3"},
      {kAfterE4, 1, "e7e5 g1f3 b8c6", "1...e5 2.Nf3 Nc6", "e5 Nf3 Nc6"},
      {kAfterE4, 0, "e7e5 g1f3", "1...e5 2.Nf3", "e5 Nf3"},  // ply count made to agree
      {kAfterNf3Nf6, 23, "d2d4 d7d5 c2c4", "13.d4 d5 14.c4", "d4 d5 c4"},
      {kStart, 0, "e2e4 d7d5 e4d5 d8d5 b1c3", "1.e4 d5 2.exd5 Qxd5 3.Nc3", "e4 d5 exd5 Qxd5 Nc3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 40, "e1g1 e8c8", "21.O-O O-O-O", "O-O O-O-O"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", 0, "a1a8", "1.Ra8+", "Ra8+"},
      // Numbers and dotted words some engines put into their lines are skipped.
      {kStart, 0, "1. e2e4 e7e5 2. g1f3", "1.e4 e5 2.Nf3", "e4 e5 Nf3"},
  };
  for (const Case& c : cases) {
    Analyse(c.epd, c.plies, false);
    Line(std::string("info depth 3 score cp 10 pv ") + c.pv);
    EXPECT_EQ(A().PrincipalVariation, c.numbered) << c.pv;
    EXPECT_EQ(A().BestLine, c.best) << c.pv;
    EXPECT_EQ(A().HintMove, std::string(c.best).substr(0, std::string(c.best).find(' ')));
    // Ends the search so the next Analyse is not still waiting for a bestmove.
    Line("bestmove a1a1");
  }
}

// Builds a 120-move pv. The numbered line is cut after the last whole move that fits in 255
// characters, while BestLine keeps all 120 moves, giving 119 spaces.
TEST_F(Session, ALongLineIsCutAfterItsLastWholeMoveThatFits) {
  std::string pv;
  for (int i = 0; i < 30; ++i) pv += " g1f3 g8f6 f3g1 f6g8";
  Analyse(kStart);
  Line("info depth 30 score cp 0 pv" + pv);
  const std::string numbered = A().PrincipalVariation;
  EXPECT_LE(numbered.size(), 255u);
  EXPECT_GT(numbered.size(), 240u);
  std::string last = numbered.substr(numbered.rfind(' ') + 1);
  last = last.substr(last.find('.') + 1);  // without its move number
  EXPECT_TRUE(last == "Nf3" || last == "Nf6" || last == "Ng1" || last == "Ng8") << numbered;
  EXPECT_EQ(numbered.substr(0, 32), "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.");
  EXPECT_EQ(std::count(A().BestLine.begin(), A().BestLine.end(), ' '), 119);
}

// The numbered line uses the user's letters, while the engine's promotions are still read from its
// own lowercase q, r, b and n.
TEST_F(Session, PromotionLettersOfTheEngineAreReadWhateverTheUsersLetters) {
  TPieceLetters german;
  german.King = "K";
  german.Queen = "D";
  german.Rook = "T";
  german.Bishop = "L";
  german.Knight = "S";
  session.SetPieceLetters(german);
  struct Case {
    const char* pv;
    const char* numbered;
  } cases[] = {{"a7a8q h5g4", "1.a8=D Kg4"},
               {"a7a8r", "1.a8=T"},
               {"a7a8b", "1.a8=L"},
               {"a7a8n h5g4 e1d2", "1.a8=S Kg4 2.Kd2"}};
  for (const Case& c : cases) {
    Analyse("8/P7/8/7k/8/8/8/4K3 w - -", 0, false);
    Line(std::string("info depth 1 score cp 900 pv ") + c.pv);
    EXPECT_EQ(A().PrincipalVariation, c.numbered) << c.pv;
    Line("bestmove a7a8q");
  }
}

TEST_F(Session, EachLineIsReadFromTheAnalysedPositionAndStopsAtItsFirstIllegalMove) {
  Analyse(kStart);
  Line("info depth 1 score cp 10 nodes 10 pv e2e4 e7e5 g1f3");
  Line("info depth 2 score cp 12 nodes 20 pv e2e4 e7e5 g1f3 b8c6");
  EXPECT_EQ(A().PrincipalVariation, "1.e4 e5 2.Nf3 Nc6");
  // e1e3 is illegal, so the line keeps only the moves before it, and the rejected move is logged.
  Line("info depth 3 score cp 14 nodes 30 pv e2e4 e7e5 e1e3 g8f6");
  EXPECT_EQ(A().PrincipalVariation, "1.e4 e5");
  EXPECT_EQ(A().BestLine, "e4 e5");
  EXPECT_EQ(A().Depth, 3);
  EXPECT_NE(Log().find("ParsePrincipleVariation() Notation is illegal. >e1e3<"), std::string::npos);

  // A first move that is not legal here: the line is not about this board at all.
  Line("info depth 9 score cp 500 nodes 90 pv e7e5 g1f3");
  EXPECT_EQ(A().PrincipalVariation, "1.e4 e5");
  EXPECT_EQ(A().Score, 14);
  EXPECT_EQ(A().Depth, 3);
  EXPECT_EQ(A().Nodes, 30);
  Line("info depth 9 score cp 500 nodes 90 pv zz99 e2e4");
  EXPECT_EQ(A().Score, 14);
}

// When the first move of the line changes, the line shown before it is kept, with its score and
// nodes in brackets; a mate shows as 9999 there.
TEST_F(Session, TheSecondaryVariationKeepsTheLineBeforeTheFirstMoveChanged) {
  Analyse(kStart);
  Line("info depth 1 score cp 20 nodes 100 pv e2e4 e7e5");
  EXPECT_EQ(A().SecondaryVariation, "");
  // Same first move, different reply: nothing to keep.
  Line("info depth 2 score cp 22 nodes 200 pv e2e4 c7c5");
  EXPECT_EQ(A().SecondaryVariation, "");
  Line("info depth 3 score cp 25 nodes 300 pv d2d4 d7d5");
  EXPECT_EQ(A().PrincipalVariation, "1.d4 d5");
  EXPECT_EQ(A().SecondaryVariation, "1.e4 c5 [22/200]");
  Line("info depth 4 score cp 26 nodes 400 pv d2d4 g8f6");
  EXPECT_EQ(A().SecondaryVariation, "1.e4 c5 [22/200]");
  Line("info depth 5 score mate 4 nodes 500 pv g1f3");
  Line("info depth 6 score cp 30 nodes 600 pv c2c4");
  EXPECT_EQ(A().SecondaryVariation, "1.Nf3 [9999/500]");

  // A new position starts without one.
  Line("bestmove c2c4");
  Analyse(kAfterE4, 1);
  EXPECT_EQ(A().SecondaryVariation, "");
  Line("info depth 1 score cp 20 nodes 100 pv e7e5");
  Line("info depth 2 score cp 10 nodes 200 pv c7c5");
  // The kept score is from White's side: cp 20 with Black to move shows as -20.
  EXPECT_EQ(A().SecondaryVariation, "1...e5 [-20/100]");
}

TEST_F(Session, FurtherMultiPvLinesAreKeptBesideTheFirst) {
  using V = std::vector<TEngineVariation>;
  Analyse(kAfterE4, 1);
  Line("info depth 8 multipv 1 score cp 20 nodes 100 pv e7e5 g1f3");
  // Mate -2 with Black to move means White mates in 2, as the expected lines below show.
  Line("info depth 8 multipv 3 score mate -2 nodes 120 pv g8f6");
  Line("info depth 8 multipv 2 score cp 10 nodes 110 pv c7c5 g1f3 b8c6");
  Line("info depth 8 multipv 4 score cp -50 nodes 130 pv a7a6");
  // The first line alone feeds the values of the display.
  EXPECT_EQ(A().PrincipalVariation, "1...e5 2.Nf3");
  EXPECT_EQ(A().Score, -20);
  EXPECT_EQ(A().Nodes, 100);
  EXPECT_EQ(A().SecondaryVariation, "");
  EXPECT_EQ(A().MultiPv, 1);
  EXPECT_EQ(A().MultiPvLines, 4);
  // Lines 2 and 3 from White's side; a fourth is not kept.
  EXPECT_EQ(A().OtherLines,
            (V{{-10, kNoMovesUntilMate, "1...c5 2.Nf3 Nc6"}, {kWhiteMatesScore, 2, "1...Nf6"}}));
  // A line from another position is not taken; a deeper one replaces its line.
  Line("info depth 9 multipv 2 score cp 15 pv e2e4");
  Line("info depth 9 multipv 3 score cp 40 nodes 200 pv b8c6");
  EXPECT_EQ(A().OtherLines,
            (V{{-10, kNoMovesUntilMate, "1...c5 2.Nf3 Nc6"}, {-40, kNoMovesUntilMate, "1...Nc6"}}));
  // A new position starts without them.
  Analyse(kStart);
  EXPECT_TRUE(A().OtherLines.empty());
}

TEST_F(Session, LinesOfASupersededSearchAreNeverShownAgainstTheNewBoard) {
  Analyse(kStart);
  Line("info depth 5 score cp 31 nodes 500 pv e2e4 e7e5");
  EXPECT_EQ(A().Score, 31);

  // The old search still runs until its bestmove; its lines would fit the new board.
  Analyse(kAfterNf3Nf6, 2);
  EXPECT_EQ(A().Score, kNoEngineScore);
  EXPECT_EQ(A().PrincipalVariation, "");
  Line("info depth 6 score cp 777 nodes 600 pv e2e4 e7e5");
  EXPECT_EQ(A().Score, kNoEngineScore);
  EXPECT_EQ(A().Depth, 0);
  EXPECT_EQ(A().PrincipalVariation, "");
  Line("bestmove e2e4");
  Line("info depth 1 score cp 15 nodes 50 pv d2d4 d7d5");
  EXPECT_EQ(A().Score, 15);
  EXPECT_EQ(A().PrincipalVariation, "2.d4 d5");

  // Two positions in quick succession: two bestmoves to wait for.
  Analyse(kStart);
  Analyse(kAfterNf3Nf6, 2);
  Line("info depth 6 score cp 777 pv e2e4");
  Line("bestmove d2d4");
  Line("info depth 6 score cp 777 pv e2e4");
  EXPECT_EQ(A().Score, kNoEngineScore);
  Line("bestmove e2e4");
  Line("info depth 2 score cp 16 pv d2d4");
  EXPECT_EQ(A().Score, 16);

  // A search that already ended by itself leaves nothing to wait for.
  Line("bestmove d2d4");
  Analyse(kStart);
  Line("info depth 2 score cp 17 pv e2e4");
  EXPECT_EQ(A().Score, 17);

  // Paused: nothing changes until the next position.
  session.StopAnalyzing();
  Line("info depth 3 score cp 99 pv e2e4");
  EXPECT_EQ(A().Score, 17);
  Line("bestmove e2e4");
  Analyse(kStart);
  Line("info depth 2 score cp 18 pv e2e4");
  EXPECT_EQ(A().Score, 18);
}

}  // namespace
}  // namespace tav::test
