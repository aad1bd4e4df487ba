// tavolin-cli mktree and gaps from end to end: a tree made from PGN games,
// an ebook made with "ebook add", and the gaps between them.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

// n games with the same moves and result.
std::string Games(int n, const std::string& moves, const std::string& result = "1-0") {
  std::string pgn;
  for (int i = 0; i < n; ++i) {
    // Each game has the same Date tag and the given result, and a blank line ends it.
    pgn += "[Date \"2015.01.01\"]\n[Result \"" + result + "\"]\n\n" + moves + " " + result + "\n\n";
  }
  return pgn;
}

TEST(CliTree, MktreeMakesATreeThatGapsReadsAgainstAnEbook) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  // 31 games: 12 of 1.e4 c5, 8 of 1.e4 e5 won by Black, 6 of 1.e4 e6, 3 of 1.e4 d5, and 2 of 1.d4
  // d5 with result '*'.
  WriteFile(pgn, Games(12, "1. e4 c5 2. Nf3") + Games(8, "1. e4 e5 2. Nf3", "0-1") +
                     Games(6, "1. e4 e6") + Games(3, "1. e4 d5") + Games(2, "1. d4 d5", "*"));
  const std::string tree = (dir / "masters.GMT").string();
  // Up to 3 plies deep: the start, 1.e4, its four replies, then 2.Nf3 after c5 and after e5, which
  // gives 8 positions. The two '*' games are skipped, so 29 are counted.
  const RunResult made = RunProgram({Cli(), "mktree", tree, pgn, "--plies", "3"});
  ASSERT_EQ(made.status, 0) << made.err;
  // Progress goes to standard error after a 'mktree: ' prefix; standard output is checked up to
  // its timing line.
  EXPECT_NE(made.err.find("mktree: "), std::string::npos) << made.err;
  EXPECT_EQ(made.out.substr(0, made.out.find("Seconds:")),
            "Made " + tree +
                "\nPositions:     8\nGames counted: 29 of 31\nSkipped:       2 without a "
                "result\n");

  const std::string ebook = (dir / "white.4MD").string();
  ASSERT_EQ(RunProgram({Cli(), "ebook", "create", ebook}).status, 0);
  // The ebook answers 1.e4 c5 with 2.Nf3 and holds 1.e4 e5 with no White answer.
  ASSERT_EQ(RunProgram({Cli(), "ebook", "add", ebook, "e4", "c5", "Nf3"}).status, 0);
  ASSERT_EQ(RunProgram({Cli(), "ebook", "add", ebook, "e4", "e5"}).status, 0);
  const RunResult gaps =
      RunProgram({Cli(), "gaps", ebook, "--tree", tree, "--side", "white", "--min-games", "5"});
  ASSERT_EQ(gaps.status, 0) << gaps.err;
  EXPECT_EQ(gaps.out,
            "Gaps in the White repertoire: replies played in at least 5 games that the ebook "
            "does not answer\n"
            "  games  share  line\n"
            "      8    27%  1.e4 e5  (in the ebook, no answer after it)\n"
            "      6    20%  1.e4 e6\n"
            "2 gaps in 5 positions of the repertoire\n");
  const RunResult share =
      RunProgram({Cli(), "gaps", ebook, "--tree", tree, "--side", "white", "--min-percent", "25"});
  ASSERT_EQ(share.status, 0) << share.err;
  EXPECT_NE(share.out.find("at least 1 game and 25% of the games"), std::string::npos);
  EXPECT_NE(share.out.find("1 gap in 5 positions"), std::string::npos) << share.out;

  const RunResult document = RunProgram(
      {Cli(), "gaps", ebook, "--tree", tree, "--side", "white", "--min-games", "5", "--json"});
  ASSERT_EQ(document.status, 0) << document.err;
  const nlohmann::json j = nlohmann::json::parse(document.out);
  EXPECT_EQ(j["gaps_found"], 2);
  EXPECT_EQ(j["positions_visited"], 5);
  ASSERT_EQ(j["gaps"].size(), 2u);
  EXPECT_EQ(j["gaps"][0]["line"], "1.e4 e5");
  // moves holds the line before the reply in coordinate notation, and reply holds the move in SAN.
  EXPECT_EQ(j["gaps"][0]["moves"], nlohmann::json::array({"e2e4"}));
  EXPECT_EQ(j["gaps"][0]["reply"], "e5");
  EXPECT_EQ(j["gaps"][0]["reply_in_ebook"], true);
  EXPECT_EQ(j["gaps"][0]["games"], 8);
  // All 8 games of 1.e4 e5 above end 0-1.
  EXPECT_EQ(j["gaps"][0]["black_wins"], 8);
  EXPECT_EQ(j["gaps"][0]["latest_year"], 2015);
  // The second gap, 1.e4 e6, is given by the position after 1.e4 with Black to move.
  EXPECT_EQ(j["gaps"][1]["fen"], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
}

TEST(CliTree, BadInputIsStatusTwoAndAFileThatIsNoTreeIsRefused) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, Games(1, "1. e4"));
  const std::string ebook = (dir / "white.4MD").string();
  ASSERT_EQ(RunProgram({Cli(), "ebook", "create", ebook}).status, 0);
  ASSERT_EQ(RunProgram({Cli(), "ebook", "add", ebook, "e4"}).status, 0);
  const std::string tree = (dir / "t.GMT").string();
  // Each case must end with status 2: no PGN, plies of 0 or not a number, a missing PGN, an
  // unknown option, gaps without --tree or without --side, an unknown side, a negative limit, and
  // a missing ebook.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"mktree", tree},
           {"mktree", tree, pgn, "--plies", "0"},
           {"mktree", tree, pgn, "--plies", "x"},
           {"mktree", tree, (dir / "none.pgn").string()},
           {"mktree", tree, pgn, "--colour", "red"},
           {"gaps", ebook, "--side", "white"},
           {"gaps", ebook, "--tree", tree},
           {"gaps", ebook, "--tree", tree, "--side", "purple"},
           {"gaps", ebook, "--tree", tree, "--side", "white", "--limit", "-3"},
           {"gaps", (dir / "none.4MD").string(), "--tree", tree, "--side", "white"},
       }) {
    std::vector<std::string> argv{Cli()};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args.back() << ": " << r.err;
  }
  // No failing case left a tree file behind.
  EXPECT_FALSE(fs::exists(tree));
  // The ebook is no tree: gaps refuses it, mktree will not replace it.
  const RunResult notTree = RunProgram({Cli(), "gaps", ebook, "--tree", ebook, "--side", "white"});
  // An ebook given as the tree is refused with status 1.
  EXPECT_EQ(notTree.status, 1);
  EXPECT_NE(notTree.err.find("is not a ZovuVedadi tree"), std::string::npos) << notTree.err;
  const std::string before = ReadFile(ebook);
  // mktree with the ebook as its output also ends with status 1 and leaves the ebook's bytes as
  // they were.
  EXPECT_EQ(RunProgram({Cli(), "mktree", ebook, pgn}).status, 1);
  EXPECT_EQ(ReadFile(ebook), before);
}

}  // namespace
}  // namespace tav::test
