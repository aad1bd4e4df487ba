/*
 * Runs the built tavolin-cli as a child process and checks its stdout, stderr and exit status for
 * the perft, moves, key and fen commands. Cli puts the binary path from the build directory before
 * the given arguments. Lines counts newline characters, so output length can be checked without
 * parsing it. Good input must exit 0 with exact output, and bad input must exit 2 with empty
 * stdout and a one-line message on stderr.
 */
#include "support.h"

namespace tav::test {
namespace {

RunResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(BinaryDir() / "src/cli/tavolin-cli").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Counts only '\n' characters, so a last line without a newline is not counted: "a\nb" gives 1.
int Lines(const std::string& text) {
  return int(std::count(text.begin(), text.end(), '\n'));
}

const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

TEST(CliCore, PerftPrintsTheLeafCountAlone) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"perft", "startpos", "3"}, "8902\n"},
      {{"perft", "startpos", "0"}, "1\n"},
      {{"perft", kKiwipete, "2"}, "2039\n"},
      {{"perft", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "4"}, "43238\n"},
  };
  for (const auto& [args, out] : cases) {
    const RunResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // args[1] is the position, so a failure shows which case it came from.
    EXPECT_EQ(r.out, out) << args[1];
  }
}

TEST(CliCore, PerftDivideListsMovesInCoordinatesInListOrder) {
  const RunResult r = Cli({"perft", "startpos", "2", "--divide"});
  ASSERT_EQ(r.status, 0) << r.err;
  // At depth 2 there are 20 root-move lines plus the total line, so 21 newlines in all.
  EXPECT_EQ(Lines(r.out), 21);
  // The 22 characters are "b1c3: 20\n" (9), "b1a3: 20\n" (9) and "g1h3" (4), which fixes the order
  // in which the first moves are listed.
  EXPECT_EQ(r.out.substr(0, 22), "b1c3: 20\nb1a3: 20\ng1h3");
  // The last move line is followed directly by the total, 20 moves times 20 replies giving 400.
  EXPECT_NE(r.out.find("\nh2h4: 20\n400\n"), std::string::npos) << r.out;
}

TEST(CliCore, MovesKeyAndFen) {
  const RunResult moves = Cli({"moves", "startpos"});
  EXPECT_EQ(moves.status, 0);
  EXPECT_EQ(moves.out.substr(0, 24), "Nc3\nNa3\nNh3\nNf3\na3\na4\nb3");
  // One SAN move per line for the 20 legal moves of the initial position.
  EXPECT_EQ(Lines(moves.out), 20);
  // White to move is checkmated here, so the list is empty, yet the status is still 0.
  const RunResult mate =
      Cli({"moves", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -"});
  EXPECT_EQ(mate.status, 0);
  EXPECT_EQ(mate.out, "");

  const RunResult key = Cli({"key", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"});
  EXPECT_EQ(key.status, 0);
  EXPECT_EQ(key.out, std::string("%#$&'$#%") + std::string(8, '"') + std::string(20, '!') + "(" +
                         std::string(11, '!') + "((((!(((" + "+)*,-*)+" + "yyyy!y\n");

  // Mixes SAN, a coordinate move (g8f6) and castling in one sequence.
  const RunResult fen = Cli({"fen", "startpos", "e4", "e5", "Nf3", "g8f6", "Bc4", "Bc5", "O-O"});
  EXPECT_EQ(fen.status, 0) << fen.err;
  EXPECT_EQ(fen.out, "rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -\n");
  const RunResult none = Cli({"fen", kKiwipete});
  // With no moves given, the FEN comes back exactly as given, without move counters.
  EXPECT_EQ(none.out, std::string(kKiwipete) + "\n");
}

TEST(CliCore, BadInputIsOneLineWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"fen", "startpos", "e4", "e5", "Ke3"}, "\"Ke3\" at ply 3"},
      {{"fen", "startpos", "e2e5"}, "\"e2e5\" at ply 1"},
      {{"fen", "8/8/8/8/8/8/8/8 w - -"}, "White has no king"},
      {{"fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"}, "no side to move"},
      {{"perft", "startpos", "x"}, "depth"},
      {{"perft", "startpos", "-1"}, "depth"},
      {{"perft", "startpos"}, "position and a depth"},
      {{"moves"}, "one position"},
      {{"key", "4k3/4Q3/8/8/8/8/8/4K3 w - -"}, "in check"},
  };
  for (const auto& c : cases) {
    const RunResult r = Cli(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "");
    // Exactly one newline on stderr, so the message is a single line.
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tav::test
