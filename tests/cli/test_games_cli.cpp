#include <filesystem>

#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

const std::string kGames =
    "[Event \"a\"]\n[Site \"Wijk\"]\n[Date \"1985.01.20\"]\n[White \"Karpov, A\"]\n"
    "[Black \"Kasparov, G\"]\n[Result \"1-0\"]\n[ECO \"B44\"]\n\n1. e4 c5 2. Nf3 e6 1-0\n\n"
    "[Site \"Linares\"]\n[Date \"1993.??.??\"]\n[White \"kasparov, g\"]\n[Black \"Karpov, A\"]\n"
    "[Result \"1/2-1/2\"]\n[ECO \"E97\"]\n\n1. d4 Nf6 2. c4 g6 1/2-1/2\n\n"
    "[White \"Anand, V\"]\n[Black \"Karpov, A\"]\n[Result \"0-1\"]\n\n1. e4 c5 2. Nc3 0-1\n";

TEST(CliGames, IndexReportsTheGamesAndTheTime) {
  TempDir dir;
  WriteFile(dir / "games.pgn", kGames);
  const RunResult r = RunProgram({Cli(), "index", (dir / "games.pgn").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Games indexed: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Seconds:       0."), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "games.GM4"));

  EXPECT_EQ(RunProgram({Cli(), "index"}).status, 2);
  EXPECT_EQ(RunProgram({Cli(), "index", (dir / "missing.pgn").string()}).status, 2);
  WriteFile(dir / "notes.txt", "x");
  EXPECT_EQ(RunProgram({Cli(), "index", (dir / "notes.txt").string()}).status, 2);
}

TEST(CliGames, SearchPrintsOneLinePerGameAndTheStatistics) {
  const std::size_t second = kGames.find("[Site \"Linares");
  const std::size_t third = kGames.find("[White \"Anand");
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, kGames);
  // No index yet: the search makes it first.
  const RunResult byName = RunProgram({Cli(), "search", pgn, "--white", "ka"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  EXPECT_NE(byName.err.find("Indexed " + pgn + ": 3 games"), std::string::npos) << byName.err;
  EXPECT_EQ(byName.out, "0\tB44\tKarpov, A\tKasparov, G\t1-0\t1985\tWijk\n" +
                            std::to_string(second) +
                            "\tE97\tkasparov, g\tKarpov, A\t1/2-1/2\t1993\tLinares\n"
                            "2 games  1-1-0\n");

  const RunResult byMoves =
      RunProgram({Cli(), "search", pgn, "--moves", "e4", "c5", "--result", "0-1,draw"});
  ASSERT_EQ(byMoves.status, 0) << byMoves.err;
  EXPECT_EQ(byMoves.out,
            std::to_string(third) + "\t\tAnand, V\tKarpov, A\t0-1\t????\t?\n1 game  0-0-1\n");

  const std::string out = (dir / "found.pgn").string();
  const RunResult toFile =
      RunProgram({Cli(), "search", pgn, "--black", "KARPOV", "--year", "1990..1999", "--pgn", out});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_NE(toFile.out.find("Games added to " + out + ": 1\n"), std::string::npos) << toFile.out;
  // The game whole, without the blank line after it.
  EXPECT_EQ(ReadFile(out), kGames.substr(second, third - second - 1));

  // A changed file is indexed again without asking.
  WriteFile(pgn, kGames + "\n[White \"Karpov, A\"]\n\n1. c4 *\n");
  const RunResult again = RunProgram({Cli(), "search", pgn, "--white", "karpov", "--eco", "A..B"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("Indexed " + pgn + ": 4 games"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "0\tB44\tKarpov, A\tKasparov, G\t1-0\t1985\tWijk\n1 game  1-0-0\n");
}

TEST(CliGames, SearchRefusesBadInput) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, kGames);
  const std::vector<std::vector<std::string>> bad = {
      {"search"},
      {"search", (dir / "missing.pgn").string()},
      {"search", pgn, "--moves", "e5"},
      {"search", pgn, "--moves"},
      {"search", pgn, "--year", "19"},
      {"search", pgn, "--year", "2000..1990"},
      {"search", pgn, "--result", "win"},
      {"search", pgn, "--colour", "white"},
  };
  for (std::vector<std::string> args : bad) {
    args.insert(args.begin(), Cli());
    const RunResult r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.out;
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
}  // namespace tav::test
