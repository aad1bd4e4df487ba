// Perft against the published counts of the standard test positions and,
// root move by root move, against stockfish on positions of random games.
#include "perft.h"

#include <map>
#include <regex>
#include <sstream>

#include "board_fixture.h"
#include "movegen.h"
#include "notation.h"
#include "support.h"

namespace corvane::test {
namespace {

struct PublishedCount {
  const char* name;
  const char* fen;
  int depth;
  uint64_t nodes;
};

// Depths chosen to keep the run short; deeper counts are in the benchmark.
const PublishedCount kPublished[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 4865609},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4,
     4085603},
    {"position3 (en passant pins)", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
    {"position4 (promotions, castling through check)",
     "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"position4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4,
     422333},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4,
     3894594},
};

TEST(Perft, PublishedCountsOfTheStandardPositions) {
  for (const PublishedCount& c : kPublished) {
    auto p = FromFen(c.fen);
    const Key key = PositionKey(*p);
    EXPECT_EQ(Perft(*p, c.depth), c.nodes) << c.name;
    // Every make was taken back exactly.
    EXPECT_EQ(p->sp, 0) << c.name;
    EXPECT_EQ(PositionKey(*p), key) << c.name;
    EXPECT_TRUE(IsConsistent(*p)) << c.name;
  }
}

TEST(Perft, ShallowCountsOfTheStandardPositions) {
  // Depth 1-3 of the same positions, so a failure points at a shallow fault.
  const std::map<std::string, std::vector<uint64_t>> counts = {
      {kPublished[0].fen, {20, 400, 8902}},   {kPublished[1].fen, {48, 2039, 97862}},
      {kPublished[2].fen, {14, 191, 2812}},   {kPublished[3].fen, {6, 264, 9467}},
      {kPublished[5].fen, {44, 1486, 62379}}, {kPublished[6].fen, {46, 2079, 89890}},
  };
  for (const auto& [fen, nodes] : counts) {
    auto p = FromFen(fen);
    for (size_t d = 0; d < nodes.size(); ++d) EXPECT_EQ(Perft(*p, int(d + 1)), nodes[d]) << fen;
  }
}

TEST(Perft, DivideListsEveryLegalRootMoveAndTheTotal) {
  auto p = FromFen(kInitialFen);
  const PerftDivision division = PerftDivide(*p, 2);
  ASSERT_EQ(division.lines.size(), 20u);
  EXPECT_EQ(division.rootMoves, 20);
  EXPECT_FALSE(division.stopped);
  uint64_t total = 0;
  for (const PerftLine& l : division.lines) total += l.nodes;
  EXPECT_EQ(total, 400u);
  const std::string text = FormatPerftDivide(division);
  EXPECT_NE(text.find("e2e4: 20\n"), std::string::npos);
  EXPECT_NE(text.find("g1f3: 20\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 21), "\nNodes searched: 400\n");
}

TEST(Perft, AStopRequestEndsTheCountWithTheRootMovesFinishedSoFar) {
  // Depth 5 from the start: 4,865,609 leaves, so the question is asked a few
  // times. The answer decides at which question the count stops.
  struct Case {
    int stopAtQuestion;  // 0: never
    bool stopped;
  } cases[] = {{0, false}, {1, true}, {3, true}};
  auto p = FromFen(kInitialFen);
  const std::string before = PositionToFen(*p);
  const PerftDivision whole = PerftDivide(*p, 5);
  for (const Case& c : cases) {
    int questions = 0;
    const PerftDivision d = PerftDivide(*p, 5, [&] { return ++questions == c.stopAtQuestion; });
    EXPECT_EQ(d.stopped, c.stopped) << c.stopAtQuestion;
    EXPECT_EQ(PositionToFen(*p), before);  // every move taken back
    EXPECT_EQ(d.rootMoves, 20);
    if (c.stopAtQuestion) {
      EXPECT_EQ(questions, c.stopAtQuestion);  // not asked again after the stop
      EXPECT_LT(d.lines.size(), 20u);
      const std::string text = FormatPerftDivide(d);
      EXPECT_EQ(text.find("Nodes searched"), std::string::npos) << text;
      EXPECT_NE(text.find("\nPerft stopped: " + std::to_string(d.lines.size()) +
                          " of 20 root moves counted\n"),
                std::string::npos)
          << text;
    } else {
      EXPECT_GE(uint64_t(questions), 4865609 / kPerftLeavesPerPoll);
    }
    // The moves counted before the stop have their whole counts.
    for (size_t i = 0; i < d.lines.size(); ++i) {
      EXPECT_EQ(d.lines[i].move, whole.lines[i].move);
      EXPECT_EQ(d.lines[i].nodes, whole.lines[i].nodes);
    }
  }
}

// Parses stockfish's "go perft" output: a map per position, in order.
std::vector<std::map<std::string, uint64_t>> ParseDivides(const std::string& out) {
  std::vector<std::map<std::string, uint64_t>> result(1);
  static const std::regex kLine("^([a-h][1-8][a-h][1-8][qrbn]?): ([0-9]+)$");
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kLine)) {
      result.back()[m[1]] = std::stoull(m[2]);
    } else if (line.rfind("Nodes searched:", 0) == 0) {
      result.emplace_back();
    }
  }
  result.pop_back();
  return result;
}

TEST(Perft, DivideMatchesStockfishOnRandomGamePositions) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  std::vector<std::string> fens = RandomGamePositions(60);
  // Positions where a fault in the special moves would show at once.
  for (const char* fen : {
           "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",          // en passant along a pinned rank
           "8/8/8/2k5/2pP4/8/8/4K2B b - d3 0 1",       // en passant out of a check
           "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",  // promotions with captures
           "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",     // castling both ways
           "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 0 1",     // castling past an attacked b-file
           "4k3/8/8/8/8/8/8/r3K2R w K - 0 1",          // king in check, castling not allowed
           "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",        // double step giving en passant
       })
    fens.push_back(fen);
  std::vector<int> depths;
  std::string input = "uci\n";
  for (size_t i = 0; i < fens.size(); ++i) {
    depths.push_back(i % 4 == 0 ? 4 : 3);
    input += "position fen " + fens[i] + "\ngo perft " + std::to_string(depths.back()) + "\n";
  }
  input += "quit\n";
  const tav::test::RunResult run = tav::test::RunProgram({stockfish}, input, 120);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto expected = ParseDivides(run.out);
  ASSERT_EQ(expected.size(), fens.size());
  for (size_t i = 0; i < fens.size(); ++i) {
    auto p = FromFen(fens[i]);
    std::map<std::string, uint64_t> ours;
    for (const PerftLine& l : PerftDivide(*p, depths[i]).lines)
      ours[MoveToCoordinate(l.move, true)] = l.nodes;
    EXPECT_EQ(ours, expected[i]) << fens[i] << " depth " << depths[i];
  }
}

}  // namespace
}  // namespace corvane::test
