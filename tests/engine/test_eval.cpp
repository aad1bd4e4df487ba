// The evaluation: colour symmetry, draw rules, lazy exit, the eight-pawn
// term, pawn races, phases and the start-up self-test of the tables.
#include <cctype>
#include <sstream>

#include "board_fixture.h"
#include "movegen.h"

namespace corvane::test {
namespace {

// The colour-mirrored twin: ranks reflected, colours and side swapped.
std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling = "-", ep = "-";
  in >> placement >> side >> castling >> ep;
  std::vector<std::string> ranks;
  std::stringstream ps(placement);
  for (std::string r; std::getline(ps, r, '/');) ranks.push_back(r);
  std::string out;
  for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
    for (char c : *it) out += std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c));
    if (it + 1 != ranks.rend()) out += '/';
  }
  out += side == "w" ? " b " : " w ";
  std::string rights;
  for (char c : castling)
    rights += c == '-' ? c : std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c));
  // Keep the KQkq order.
  std::string ordered;
  for (char c : std::string("KQkq"))
    if (rights.find(c) != std::string::npos) ordered += c;
  out += ordered.empty() ? "-" : ordered;
  out += ' ';
  out += ep == "-" ? ep : std::string(1, ep[0]) + char('1' + '8' - ep[1]);
  return out;
}

// Each test has hash tables of its own; each evaluation starts from the
// state of a new search unless the test keeps one.
class Eval : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureEngine();
    tables = NewHashTables();
  }
  int EvaluateFull(const std::string& fen, int engineSide) {
    EvalState state{engineSide, kStartLazyMargin};
    return Evaluate(*FromFen(fen), state, *tables, -32767, 32767);
  }
  int EvaluateIn(EvalState& state, const Position& p, int alpha, int beta) {
    return Evaluate(p, state, *tables, alpha, beta);
  }
  std::unique_ptr<HashTables> tables;
};

TEST_F(Eval, MirroredTwinsScoreTheSameForTheSideToMove) {
  int phases[4] = {0, 0, 0, 0};
  for (const std::string& fen : RandomGamePositions(300, 3)) {
    const std::string twin = MirrorFen(fen);
    phases[Phase(*FromFen(fen))]++;
    for (int engine = 0; engine < 2; ++engine) {
      const int a = EvaluateFull(fen, engine);
      const int b = EvaluateFull(twin, engine ^ 1);
      EXPECT_EQ(a, b) << fen << " / " << twin << " engine " << engine;
    }
  }
  for (int phase = 0; phase < 4; ++phase) EXPECT_GT(phases[phase], 10) << phase;
}

TEST_F(Eval, DrawRulesScoreZero) {
  struct Case {
    const char* fen;
    bool draw;
  } cases[] = {
      {"8/8/4k3/pp6/8/8/8/4KN2 w - -", true},  // knight against two pawns
      {"8/8/4k3/pp6/8/8/8/4KN2 b - -", true},
      {"8/8/4k3/ppp5/8/8/8/4KN2 w - -", false},  // three pawns are more
      {"r3k3/8/8/8/8/8/8/4K2R w - -", true},     // rook against rook
      {"r3k3/8/8/8/8/8/8/4K2R b - -", true},
      {"r3k3/8/8/8/8/8/8/3QK3 w - -", false},
      {"k7/8/P7/8/8/8/8/2B1K3 w - -", true},  // a-pawn, dark bishop, king in front
      {"k7/8/P7/8/8/8/8/3BK3 w - -", false},  // the right bishop wins
      {"k7/8/P7/P7/8/8/8/2B1K3 b - -", true},
      {"3k4/8/8/8/8/8/P7/2B1K3 w - -", false},  // king not in front
      {"2b1k3/8/8/8/8/p7/8/K7 w - -", true},    // mirrored for Black: light bishop
      {"3bk3/8/8/8/8/p7/8/K7 w - -", false},
      {"k7/8/8/P7/8/8/8/4K3 w - -", true},  // rook pawn, king in front
      {"8/8/8/P7/8/8/8/k3K3 w - -", false},
      {"4k3/8/4P3/8/8/8/8/2N1K1n1 w - -", true},  // single pawn, king in front, minors
      {"8/8/4P3/4k3/8/8/8/2N1K1n1 w - -", false},
  };
  for (const Case& c : cases) {
    for (int engine = 0; engine < 2; ++engine) {
      const int score = EvaluateFull(c.fen, engine);
      EXPECT_EQ(score == 0, c.draw) << c.fen << " scores " << score;
    }
  }
}

TEST_F(Eval, LazyExitReturnsItsBoundsExactly) {
  // White is a queen up: the material score alone is far outside these windows.
  const char* fen = "4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - -";
  auto p = FromFen(fen);
  EvalState state;
  EXPECT_EQ(EvaluateIn(state, *p, -200, 300), 300);
  auto q = FromFen("4k3/pppp4/8/8/8/8/PPPP4/3QK3 b - -");
  EXPECT_EQ(EvaluateIn(state, *q, -300, 200), -300);
  EXPECT_EQ(state.lazyMargin, kStartLazyMargin);  // a lazy exit learns nothing
  // Inside the margin no lazy exit is taken.
  const int full = EvaluateFull(fen, kWhite);
  EXPECT_GT(full, 800);
  EvalState fresh;
  EXPECT_EQ(EvaluateIn(fresh, *p, full - 1, full + 1), full);
}

TEST_F(Eval, LazyMarginGrowsUntilTheExitNeverMisjudges) {
  const std::vector<std::string> fens = RandomGamePositions(200, 17);
  EvalState state{kWhite, 0};
  for (const std::string& fen : fens) EvaluateIn(state, *FromFen(fen), -32767, 32767);
  EXPECT_GT(state.lazyMargin, 0);
  const int margin = state.lazyMargin;
  for (const std::string& fen : fens) {
    auto p = FromFen(fen);
    const int full = EvaluateIn(state, *p, -32767, 32767);
    // A narrow window around the true value gives the true value; windows
    // entirely above or below give their bound or a value beyond it.
    EXPECT_EQ(EvaluateIn(state, *p, full - 1, full + 1), full) << fen;
    const int high = EvaluateIn(state, *p, full + 10, full + 20);
    EXPECT_LE(high, full + 10) << fen;
    const int low = EvaluateIn(state, *p, full - 20, full - 10);
    EXPECT_GE(low, full - 10) << fen;
  }
  EXPECT_EQ(state.lazyMargin, margin);
}

TEST_F(Eval, EightPawnsCostTheEngineTwentyWhicheverSideItPlayed) {
  // The term depends on the side the engine plays; cached pawn scores must
  // not carry it over when the engine switches sides.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(EvaluateFull(kInitialFen, kWhite), -20);
    EXPECT_EQ(EvaluateFull(kInitialFen, kBlack), 20);
  }
  tables = NewHashTables();
  EXPECT_EQ(EvaluateFull(kInitialFen, kBlack), 20);
  EXPECT_EQ(EvaluateFull(kInitialFen, kWhite), -20);
  // A symmetric position where neither side keeps eight pawns is level.
  for (const char* level : {"rnbqkbnr/ppp2ppp/8/3p4/3P4/8/PPP2PPP/RNBQKBNR w KQkq -",
                            "rnbqkbnr/ppp2ppp/8/3p4/3P4/8/PPP2PPP/RNBQKBNR b KQkq -"}) {
    EXPECT_EQ(EvaluateFull(level, kWhite), 0) << level;
    EXPECT_EQ(EvaluateFull(level, kBlack), 0) << level;
  }
}

TEST_F(Eval, PawnRaceFavoursTheSideToMove) {
  // Both pawns need three moves and neither king can catch the other's.
  EXPECT_EQ(EvaluateFull("7K/8/8/P7/7p/8/8/k7 w - -", kWhite), 50);
  EXPECT_EQ(EvaluateFull("7K/8/8/P7/7p/8/8/k7 b - -", kWhite), 50);
}

TEST_F(Eval, Phases) {
  struct Case {
    const char* fen;
    int phase;
  } cases[] = {
      {kInitialFen, 0},
      {"r1bqk2r/pppppppp/8/8/8/8/PPPPPPPP/R1BQK2R w - -", 0},  // 3070 each
      {"r2qk3/pppppppp/8/8/8/8/PPPPPPPP/R2QK3 w - -", 1},      // 2270 each
      {"3qk3/pppppppp/8/8/8/8/PPPPPPPP/2RQK1R1 w - -", 2},     // Black below 2100
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK2R w - -", 3},       // 20 piece units in all
      {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/R2QK3 w - -", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Phase(*FromFen(c.fen)), c.phase) << c.fen;
}

TEST_F(Eval, SymmetrySelfTestReportsAChangedTable) {
  EXPECT_EQ(EvaluationSymmetryReport(), "");
  int& cell = gPst[kWhite][2][kKnight][B1];
  const int saved = cell;
  cell += 7;
  EXPECT_EQ(EvaluationSymmetryReport(), "White knight phase=2, 6 1\n");
  cell = saved;
  int& black = gPst[kBlack][0][kKing][C8];
  black -= 1;
  EXPECT_EQ(EvaluationSymmetryReport(), "Black king phase=0, 61 58\n");
  black += 1;
  EXPECT_EQ(EvaluationSymmetryReport(), "");
}

}  // namespace
}  // namespace corvane::test
