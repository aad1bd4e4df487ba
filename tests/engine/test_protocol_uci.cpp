// Scripted UCI sessions with the corvane binary: the handshake, positions,
// searches with every kind of limit, the held best move of "go infinite" and
// "go ponder", options, and hostile input.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "corvane_session.h"
#include "support.h"

namespace tav::test {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

std::string BestMoveOf(const std::string& line) {
  // "bestmove e2e4 ponder e7e5" -> "e2e4"
  size_t end = line.find(' ', 9);
  return line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
}

// The node count of the statistics line that ends a search.
long FinalNodes(const CorvaneSession& s) {
  long nodes = -1;
  for (const std::string& l : s.Lines())
    if (StartsWith(l, "info nps ")) {
      size_t at = l.find(" nodes ");
      nodes = at == std::string::npos ? -1 : std::stol(l.substr(at + 7));
    }
  return nodes;
}

// Starts a session in UCI mode.
void Handshake(CorvaneSession& s) {
  s.Send("uci");
  s.WaitForPrefix("uciok");
}

TEST(CorvaneUci, HandshakeListsIdAndExactlyTheSixOptions) {
  CorvaneSession s;
  s.Send("uci");
  s.WaitForPrefix("uciok");
  std::vector<std::string> lines = s.Lines();
  auto id = std::find(lines.begin(), lines.end(), "id name Corvane 1.0.1");
  ASSERT_NE(id, lines.end());
  ASSERT_TRUE(StartsWith(*(id + 1), "id author "));
  const std::vector<std::string> options(id + 2, lines.end() - 1);
  EXPECT_EQ(options, (std::vector<std::string>{
                         "option name Hash type spin min 1 max 1024 default 32",
                         "option name MultiPV type spin min 1 max 20 default 1",
                         "option name NalimovPath type string default tb",
                         "option name NalimovCache type spin min 1 max 128 default 1",
                         "option name Clear Hash type button",
                         "option name Reductions type check default false",
                     }));
  EXPECT_EQ(lines.back(), "uciok");
  s.Send("isready");
  s.WaitForPrefix("readyok");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, DepthSearchesGiveLegalBestMoves) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  struct Case {
    const char* position;  // the words after "position"
    const char* fen;       // the same position for the oracle
  };
  const Case cases[] = {
      {"startpos moves e2e4 e7e5 g1f3",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
      {"fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - moves e2e4",
       "8/2p5/3p4/KP5r/1R2Pp1k/8/6P1/8 b - e3 0 1"},
      {"fen 4k3/P7/8/8/8/8/8/4K3 w - -", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1"},
      {"fen 6k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "6k1/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
  };
  CorvaneSession s;
  Handshake(s);
  for (const Case& c : cases) {
    s.Send(std::string("position ") + c.position);
    s.Send("go depth 4");
    std::string line = s.WaitForPrefix("bestmove ");
    std::vector<std::string> legal = StockfishLegalMoves(stockfish, c.fen);
    ASSERT_FALSE(legal.empty()) << c.fen;
    EXPECT_NE(std::find(legal.begin(), legal.end(), BestMoveOf(line)), legal.end())
        << c.position << " -> " << line;
  }
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, EveryGoGetsOneBestMoveAndNoResultLines) {
  // Checkmated, stalemated, mate in one, a repeated position, and a plain one.
  struct Case {
    const char* position;
    const char* best;  // expected best move, "" for any
  };
  const Case cases[] = {
      {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "0000"},
      {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0000"},
      {"fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"},
      {"startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", ""},
      {"startpos", ""},
  };
  CorvaneSession s;
  Handshake(s);
  for (const Case& c : cases) {
    size_t from = s.Lines().size();
    s.Send(std::string("position ") + c.position);
    s.Send("go depth 3");
    std::string line = s.WaitForPrefix("bestmove ");
    s.Send("isready");
    s.WaitForPrefix("readyok");
    if (*c.best) {
      EXPECT_EQ(BestMoveOf(line), c.best) << c.position;
    }
    EXPECT_EQ(s.CountPrefix("bestmove", from), 1) << c.position;
  }
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  for (const std::string& l : s.Lines()) {
    EXPECT_FALSE(StartsWith(l, "1-0") || StartsWith(l, "0-1") || StartsWith(l, "1/2-1/2") ||
                 StartsWith(l, "offer draw"))
        << l;
  }
}

TEST(CorvaneUci, MateInOneIsReportedAsMate) {
  CorvaneSession s;
  Handshake(s);
  s.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  s.Send("go depth 5");
  s.WaitForPrefix("bestmove d1d8");
  bool mate = false;
  for (const std::string& l : s.Lines()) mate |= l.find(" score mate 1 ") != std::string::npos;
  EXPECT_TRUE(mate);
}

TEST(CorvaneUci, InfiniteSearchHoldsTheBestMoveUntilStop) {
  CorvaneSession s;
  Handshake(s);
  // The depth limit ends the search by itself; the best move must still wait.
  s.Send("position startpos moves e2e4 e7e5");
  s.Send("go infinite depth 3");
  s.Send("isready");
  s.WaitForPrefix("readyok");
  s.Send("isready");
  s.WaitForPrefix("readyok");
  EXPECT_EQ(s.CountPrefix("bestmove"), 0);
  s.Send("stop");
  std::string line = s.WaitForPrefix("bestmove ");
  EXPECT_NE(line.find(" ponder "), std::string::npos) << line;
  // A search that does not end by itself stops on "stop".
  s.Send("go infinite");
  s.WaitForPrefix("info depth 2");
  s.Send("stop");
  s.WaitForPrefix("bestmove ");
  EXPECT_EQ(s.CountPrefix("bestmove"), 2);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, PonderSearchRunsAndAnswersAfterPonderhit) {
  CorvaneSession s;
  Handshake(s);
  // The ponder search really runs: its info lines come before "ponderhit".
  s.Send("position startpos moves e2e4 e7e5 g1f3");
  s.Send("go ponder wtime 60000 btime 60000");
  s.WaitForPrefix("info depth 3");
  EXPECT_EQ(s.CountPrefix("bestmove"), 0);
  s.Send("ponderhit");
  s.WaitForPrefix("bestmove ");
  // A ponder search that ends by itself waits for "ponderhit" too.
  s.Send("position startpos moves d2d4");
  s.Send("go ponder depth 2");
  s.Send("isready");
  s.WaitForPrefix("readyok");
  EXPECT_EQ(s.CountPrefix("bestmove"), 1);
  s.Send("ponderhit");
  s.WaitForPrefix("bestmove ");
  // And "stop" ends pondering with a best move as well.
  s.Send("go ponder");
  s.WaitForPrefix("info depth 2");
  s.Send("stop");
  s.WaitForPrefix("bestmove ");
  EXPECT_EQ(s.CountPrefix("bestmove"), 3);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, ClockSearchEndsWellWithinTheTimeLeft) {
  CorvaneSession s;
  Handshake(s);
  s.Send("position startpos moves e2e4");
  auto start = std::chrono::steady_clock::now();
  s.Send("go wtime 3000 btime 3000 winc 0 binc 0");
  s.WaitForPrefix("bestmove ");
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  EXPECT_LT(ms, 3000);
}

TEST(CorvaneUci, MovetimeAppliesToItsOwnGoOnly) {
  CorvaneSession s;
  Handshake(s);
  s.Send("position startpos");
  s.Send("go movetime 1");
  s.WaitForPrefix("bestmove ");
  size_t from = s.Lines().size();
  s.Send("go depth 7");
  s.WaitForPrefix("bestmove ");
  EXPECT_GT(s.CountPrefix("info depth 7", from), 0);
}

TEST(CorvaneUci, MultiPvLinesOfMatesSayMate) {
  CorvaneSession s;
  Handshake(s);
  s.Send("setoption name MultiPV value 3");
  s.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  s.Send("go infinite depth 4");
  s.WaitFor([](const std::string& l) { return StartsWith(l, "info multipv 1 depth 4"); });
  s.Send("stop");
  s.WaitForPrefix("bestmove d1d8");
  bool mate = false;
  for (const std::string& l : s.Lines())
    if (StartsWith(l, "info multipv 1 ")) {
      EXPECT_EQ(l.find("score cp 32"), std::string::npos) << l;
      mate |= l.find(" score mate 1 ") != std::string::npos;
    }
  EXPECT_TRUE(mate);
}

TEST(CorvaneUci, OptionsAndNumbersAreRangeChecked) {
  TempDir dir;
  CorvaneSession s({"-l", (dir / "log.txt").string()});
  Handshake(s);
  s.Send("setoption name Hash value 0");
  s.Send("setoption name Hash value many");
  s.Send("setoption name MultiPV value 99");
  s.Send("setoption name MultiPV value 1");
  s.Send("setoption name Clear Hash");
  s.Send("setoption name NoSuchOption value 3");
  s.Send("setoption name Reductions value maybe");
  s.Send("position startpos");
  size_t from = s.Lines().size();
  s.Send("go depth -5");
  s.WaitForPrefix("bestmove ");
  EXPECT_EQ(s.CountPrefix("info depth 2", from), 0);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  std::string log = ReadFile(dir / "log.txt");
  EXPECT_NE(log.find("Total hash size 1M"), std::string::npos);
  EXPECT_NE(log.find("Invalid value for Hash: many"), std::string::npos);
  EXPECT_NE(log.find("Ignored: setoption name NoSuchOption value 3"), std::string::npos);
  EXPECT_NE(log.find("Invalid value for Reductions: maybe"), std::string::npos);
}

TEST(CorvaneUci, ReductionsOptionAndKeyShrinkTheTreeAtTheSameDepth) {
  // The same searches with the option off, on, and on by the configuration
  // file (which the handshake then shows as the default).
  TempDir dir;
  WriteFile(dir / "on.cfg", "REDUCTIONS 1\n");
  struct Run {
    std::vector<std::string> args;
    std::vector<std::string> options;
  };
  const Run runs[] = {
      {{}, {}},
      {{}, {"setoption name Reductions value true"}},
      {{"-c", (dir / "on.cfg").string()}, {}},
      {{"-c", (dir / "on.cfg").string()}, {"setoption name Reductions value false"}}};
  std::vector<long> nodes;
  for (const Run& r : runs) {
    CorvaneSession s(r.args);
    Handshake(s);
    for (const std::string& o : r.options) s.Send(o);
    s.Send("position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQK2R w KQ - 0 7");
    s.Send("go depth 7");
    s.WaitForPrefix("bestmove ");
    nodes.push_back(FinalNodes(s));
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
    bool onByFile = !r.args.empty();
    EXPECT_EQ(s.CountPrefix(std::string("option name Reductions type check default ") +
                            (onByFile ? "true" : "false")),
              1);
  }
  EXPECT_LT(nodes[1], nodes[0] * 2 / 3);
  EXPECT_EQ(nodes[2], nodes[1]);
  EXPECT_EQ(nodes[3], nodes[0]);
}

TEST(CorvaneUci, HostileInputIsHandledSafely) {
  TempDir dir;
  CorvaneSession s({"-l", (dir / "log.txt").string()});
  Handshake(s);
  s.Send(std::string(50000, 'x'));  // longer than any line the engine keeps
  s.Send("position startpos moves " + std::string(12000, 'e'));
  s.Send("%s%s%s%n%n%n");  // never a format
  s.Send("position fen %s%n w - -");
  s.Send("position startpos moves e2e4 e7e9 d2d4");  // illegal move: the rest is ignored
  s.Send("go depth 2");
  std::string line = s.WaitForPrefix("bestmove ");
  EXPECT_TRUE(StartsWith(line, "bestmove ")) << line;
  s.Send("isready");
  s.WaitForPrefix("readyok");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  std::string log = ReadFile(dir / "log.txt");
  EXPECT_NE(log.find("Input line too long"), std::string::npos);
  EXPECT_NE(log.find("Unknown command, %s%s%s%n%n%n"), std::string::npos);
  EXPECT_NE(log.find("Illegal move e7e9"), std::string::npos);
}

TEST(CorvaneUci, EndOfInputDuringASearchStillAnswersAndExits) {
  CorvaneSession s;
  Handshake(s);
  s.Send("position startpos");
  s.Send("go infinite");
  s.WaitForPrefix("info depth 2");
  EXPECT_EQ(s.Finish(), 0);
  EXPECT_EQ(s.CountPrefix("bestmove "), 1);
}

TEST(CorvaneUci, LaterNalimovPathRetriesAfterAFailedOne) {
  for (bool disabled : {false, true}) {
    TempDir dir;
    std::vector<std::string> args = {"-l", (dir / "log.txt").string()};
    if (disabled) args.push_back("-x");
    CorvaneSession s(args);
    Handshake(s);
    s.Send("setoption name NalimovPath value " + (dir / "none").string());
    s.Send("setoption name NalimovPath value " + dir.Path().string());
    s.Send("isready");
    s.WaitForPrefix("readyok");
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
    std::string log = ReadFile(dir / "log.txt");
    size_t tries = 0;
    for (size_t at = log.find("Initializing tablebases: "); at != std::string::npos;
         at = log.find("Initializing tablebases: ", at + 1))
      ++tries;
    EXPECT_EQ(tries, disabled ? 0u : 2u) << log;
  }
}

TEST(CorvaneUci, GoNodesAndGoMateEndTheSearchByThemselves) {
  // A mate in two (the first position of corvane_mate_in_two.epd).
  const std::string mateInTwo =
      "position fen r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - -";
  struct Case {
    std::string position;
    const char* go;
    long minNodes, maxNodes;  // of the whole search, -1 for any
    const char* best;         // "" for any
    const char* last;         // text of the last variation line, "" for any
  };
  const Case cases[] = {
      // Stops at the count, within a quiescence search of it.
      {"position startpos", "go nodes 20000", 20000, 22000, "", ""},
      {"position startpos moves e2e4 e7e5", "go nodes 1", 1, 2000, "", ""},
      // Stops as soon as the mate is proved, well before any depth limit.
      {mateInTwo, "go mate 2", -1, -1, "d5d8", " score mate 2 "},
      // No mate at all: the search ends by itself after three plies.
      {"position startpos", "go mate 1", -1, -1, "", "info depth 3 "},
  };
  for (const Case& c : cases) {
    CorvaneSession s;
    Handshake(s);
    s.Send(c.position);
    s.Send(c.go);
    std::string line = s.WaitForPrefix("bestmove ", 60);
    if (*c.best) EXPECT_EQ(BestMoveOf(line), c.best) << c.go;
    long nodes = FinalNodes(s);
    if (c.minNodes >= 0) {
      EXPECT_GE(nodes, c.minNodes) << c.go;
      EXPECT_LE(nodes, c.maxNodes) << c.go;
    }
    std::string last;
    for (const std::string& l : s.Lines())
      if (StartsWith(l, "info depth ") && l.find(" pv ") != std::string::npos) last = l;
    if (*c.last) EXPECT_NE(last.find(c.last), std::string::npos) << c.go << ": " << last;
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
  }
}

TEST(CorvaneUci, ClocksOfGoGiveTheTimeAllocation) {
  // The side to move reads its own clock and increment. With an increment
  // and no moves to go the low clock is not halved (it was: 0.21 and 0.05
  // for the first two); sudden death and movestogo keep the halving.
  struct Case {
    const char* position;
    const char* go;
    const char* allocated;
  };
  const Case cases[] = {
      {"position startpos", "go wtime 9000 btime 9000 winc 100 binc 100", "0.34"},
      {"position startpos moves e2e4", "go wtime 9000 btime 3000 winc 100 binc 50", "0.08"},
      {"position startpos", "go wtime 9000 btime 9000", "0.18"},
      {"position startpos", "go wtime 9000 btime 9000 winc 100 binc 100 movestogo 20", "0.27"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    CorvaneSession s({"-l", (dir / "log.txt").string()});
    Handshake(s);
    s.Send(c.position);
    s.Send(std::string(c.go) + " depth 2");
    s.WaitForPrefix("bestmove ");
    s.Send("quit");
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_NE(ReadFile(dir / "log.txt").find(std::string("Time allocated: ") + c.allocated + "\n"),
              std::string::npos)
        << c.go;
  }
}

TEST(CorvaneUci, AfterUciOnlyUciLinesReachStandardOutput) {
  // No configuration file in the working folder: not an error worth a line
  // on every start, only a note in the log.
  TempDir dir;
  CorvaneSession s({"-l", (dir / "log.txt").string()}, dir.Path());
  for (const char* line : {"uci", "setoption name Hash value 8", "isready", "ucinewgame",
                           "position startpos moves e2e4", "go depth 4", "isready",
                           "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", "go nodes 5000",
                           "no such command", "position startpos", "go wtime 500 btime 500"})
    s.Send(line);
  s.Send("isready");
  s.WaitForPrefix("bestmove ");
  s.WaitForPrefix("bestmove ");
  s.WaitForPrefix("bestmove ");
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
  const std::vector<std::string>& lines = s.Lines();
  auto id = std::find(lines.begin(), lines.end(), "id name Corvane 1.0.1");
  ASSERT_NE(id, lines.end());
  for (auto l = id; l != lines.end(); ++l) {
    bool uci = false;
    for (const char* start : {"id ", "option name ", "uciok", "readyok", "info ", "bestmove "})
      uci |= StartsWith(*l, start);
    EXPECT_TRUE(uci) << *l;
  }
  EXPECT_EQ(s.Errors(), "");
  EXPECT_NE(ReadFile(dir / "log.txt").find("No configuration file corvane.cfg: defaults used"),
            std::string::npos);
}

TEST(CorvaneUci, APositionLongerThanTheGameHistoryKeepsEveryMove) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  // 901 plies of knight moves back and forth: Black is to move after g1f3.
  std::string position = "position startpos moves";
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 901; ++i) position += std::string(" ") + shuffle[i % 4];
  CorvaneSession s;
  Handshake(s);
  s.Send(position);
  s.Send("go depth 3");
  std::string move = BestMoveOf(s.WaitForPrefix("bestmove "));
  std::vector<std::string> legal =
      StockfishLegalMoves(stockfish, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1");
  EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, APositionThatCannotBeSetUpAsSentIsNeverSearched) {
  std::string tooLong = "position startpos moves";
  const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  while (tooLong.size() <= 10240) tooLong += std::string(" ") + shuffle[tooLong.size() % 4];
  const std::string cases[] = {
      "position startpos moves e2e4 e7e9 d2d4",  // an illegal move
      "position fen 8/8/8 w - -",                // a bad FEN
      "position somewhere",                      // neither startpos nor fen
      tooLong,                                   // more than a line holds
  };
  CorvaneSession s;
  Handshake(s);
  for (const std::string& c : cases) {
    // A position the engine could search comes first, so a refusal is seen.
    s.Send("position startpos moves e2e4");
    s.Send(c);
    size_t from = s.Lines().size();
    s.Send("go depth 3");
    EXPECT_EQ(s.WaitForPrefix("bestmove "), "bestmove 0000") << c.substr(0, 40);
    EXPECT_EQ(s.CountPrefix("info depth", from), 0) << c.substr(0, 40);
    // The next good position is searched again.
    s.Send("position startpos moves e2e4");
    s.Send("go depth 3");
    EXPECT_NE(s.WaitForPrefix("bestmove "), "bestmove 0000");
  }
  EXPECT_EQ(s.CountPrefix("info string position refused"), 4);
  s.Send("quit");
  EXPECT_EQ(s.Finish(), 0);
}

TEST(CorvaneUci, GoPerftCountsLeaves) {
  RunResult r = RunProgram({CorvanePath().string()}, "uci\nposition startpos\ngo perft 3\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("e2e4: 600\n"), std::string::npos);
  EXPECT_NE(r.out.find("Nodes searched: 8902\n"), std::string::npos);
  EXPECT_EQ(r.out.find("bestmove"), std::string::npos);
}

}  // namespace
}  // namespace tav::test
