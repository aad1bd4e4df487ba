// tavolin-cli analyse against stockfish, corvane and fixture engines.
#include <regex>
#include <sstream>

#include "support.h"

namespace tav::test {
namespace {

// Takes no arguments, because each test builds the full argv for RunProgram itself.
std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n', so a trailing newline leaves no empty last element.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line an update in the documented form; the variation numbered from moveText on.
void ExpectUpdates(const RunResult& r, const std::string& firstMove) {
  EXPECT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_FALSE(lines.empty()) << r.err;
  // The score is pawns with two decimals (+0.25), mate in N (-M3) or '?'; nodes use thousands
  // separators, as in 1,234,567; the pv must start with a non-space character.
  const std::regex update(
      R"(depth \d+ score ([+-]\d+\.\d\d|[+-]M\d+|\?) nodes \d{1,3}(,\d{3})* pv \S.*)");
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, update)) << line;
    // Compares the text right after " pv " with firstMove, for example "2." after e2e4 e7e5,
    // "1..." when Black is to move at move 1, and "40." when the FEN's fullmove number is 40.
    EXPECT_EQ(line.substr(line.find(" pv ") + 4, firstMove.size()), firstMove) << line;
  }
  // Two consecutive updates must differ, so a repeated identical line fails the test.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]);
}

TEST(CliAnalyse, StockfishAnalysesMovesAndFens) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  ExpectUpdates(RunProgram({Cli(), "analyse", "--engine", stockfish, "--moves", "e2e4", "e7e5",
                            "--seconds", "1"}),
                "2.");
  ExpectUpdates(RunProgram({Cli(), "analyse", "--fen",
                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
                            "--seconds", "0.5", "--engine", stockfish}),
                "1...");
  ExpectUpdates(RunProgram({Cli(), "analyse", "--engine", stockfish, "--fen",
                            "4k3/8/8/8/8/8/8/R3K3 w Q - 3 40", "--seconds", "0.5"}),
                "40.");
}

TEST(CliAnalyse, CorvaneAnalysesTheInitialPosition) {
  const auto corvane = BinaryDir() / "src/engine/corvane";
  // A missing binary fails the test only under CI when the engine's entry point is in the source
  // tree; otherwise the test is skipped.
  if (!std::filesystem::exists(corvane)) {
    // Its entry point makes the executable part of the build.
    if (UnderCI() && std::filesystem::exists(SourceDir() / "src/engine/main.cpp")) {
      FAIL() << "corvane is part of the build but was not built";
    }
    GTEST_SKIP() << "corvane is not built yet";
  }
  ExpectUpdates(RunProgram({Cli(), "analyse", "--engine", corvane.string(), "--seconds", "1"}),
                "1.");
}

TEST(CliAnalyse, FailuresOfTheEngineExitWithStatusOne) {
  RunResult missing = RunProgram({Cli(), "analyse", "--engine", "/no/such/engine"});
  EXPECT_EQ(missing.status, 1);
  // Compared verbatim, including the two connector lines that come before the CLI's own line.
  EXPECT_EQ(missing.err,
            "The engine file could not be found. /no/such/engine\n"
            "Problem with ConnectViaPipes()\n"
            "tavolin-cli analyse: There was a problem connecting with the engine\n");
  EXPECT_EQ(missing.out, "");

  RunResult crash =
      RunProgram({Cli(), "analyse", "--engine", Fixture("engines/crash_after_lines.sh").string(),
                  "--seconds", "20"});
  EXPECT_EQ(crash.status, 1);
  EXPECT_EQ(crash.err, "Problem with PeekNamedPipe(...)  GetLastError=32\n");

  // A program that runs but never speaks UCI: no analysis, a failure.
  RunResult deaf = RunProgram({Cli(), "analyse", "--engine", "/bin/cat", "--seconds", "1"});
  EXPECT_EQ(deaf.status, 1);
  EXPECT_EQ(deaf.err, "tavolin-cli analyse: The UCI engine is not ready.\n");
  EXPECT_EQ(deaf.out, "");
}

TEST(CliAnalyse, BadArgumentsAreUsageErrors) {
  const std::string engine = Fixture("engines/where_am_i.sh").string();
  // Cases in order: no engine, an engine flag without a value, a bad FEN, an illegal repeated
  // move, non-numeric, zero and negative seconds, both --fen and --moves, and the unsupported
  // --depth.
  const std::vector<std::vector<std::string>> cases = {
      {"--seconds", "1"},
      {"--engine"},
      {"--engine", engine, "--fen", "not a fen"},
      {"--engine", engine, "--moves", "e2e4", "e2e4"},
      {"--engine", engine, "--seconds", "soon"},
      {"--engine", engine, "--seconds", "0"},
      {"--engine", engine, "--seconds", "-1"},
      {"--engine", engine, "--fen", "startpos", "--moves", "e2e4"},
      {"--engine", engine, "--depth", "3"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {Cli(), "analyse"};
    argv.insert(argv.end(), c.begin(), c.end());
    RunResult r = RunProgram(argv);
    // c.back() is printed to show which case failed.
    EXPECT_EQ(r.status, 2) << c.back() << ": " << r.err;
    EXPECT_NE(r.err.find("tavolin-cli analyse: "), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tav::test
