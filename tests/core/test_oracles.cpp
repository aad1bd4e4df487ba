// Cross-checks against independent chess implementations: the legal move sets
// of stockfish ("go perft 1") and the short algebraic notation of chess.js, on
// every position of seeded random games.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "helpers.h"
#include "support.h"

namespace tav::test {
namespace {

// Concatenates the boards of games seeded firstSeed, firstSeed + 1 and onward, each of at most
// maxPlies plies, so that answers line up with boards by index.
std::vector<ChessBoardType> GamePositions(std::uint32_t firstSeed, int games, int maxPlies) {
  std::vector<ChessBoardType> boards;
  for (int g = 0; g < games; ++g) {
    const PlayedGame game = RandomGame(firstSeed + std::uint32_t(g), maxPlies);
    boards.insert(boards.end(), game.boards.begin(), game.boards.end());
  }
  return boards;
}

// Words are separated by single spaces, for failure messages.
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST(Oracles, LegalMovesAgreeWithStockfish) {
  TAV_REQUIRE_TOOL(stockfish, "stockfish");
  const std::vector<ChessBoardType> boards = GamePositions(1000, 200, 100);
  std::string input;
  // All positions go to one stockfish run, each as a position command followed by a one-ply perft.
  for (const auto& b : boards) input += "position fen " + GetEPDString(b) + "\ngo perft 1\n";
  input += "quit\n";
  const RunResult run = RunProgram({stockfish}, input, 600);
  ASSERT_EQ(run.status, 0) << run.err;

  // Each "go perft 1" answers with "<move>: 1" lines and a "Nodes searched" line.
  std::vector<std::vector<std::string>> answers(1);
  // The list of answers starts with one empty entry; each "Nodes searched" line closes the current
  // entry and opens the next, so one empty entry is left after the last position and is dropped
  // below.
  std::istringstream lines(run.out);
  // Only lines such as "e2e4: 1" count: at least 7 characters, with a coordinate move before the
  // colon.
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Nodes searched", 0) == 0) {
      answers.emplace_back();
    } else if (line.size() >= 7 && line.find(": ") != std::string::npos &&
               IsCoordinateMove(line.substr(0, line.find(':')))) {
      answers.back().push_back(line.substr(0, line.find(':')));
    }
  }
  answers.pop_back();
  ASSERT_EQ(answers.size(), boards.size());

  int mismatches = 0;
  TChessParser parser;
  // Reporting stops after five differing positions so the output stays short.
  for (std::size_t i = 0; i < boards.size() && mismatches < 5; ++i) {
    parser.SetBoard(boards[i]);
    std::vector<std::string> ours;
    for (const auto& m : parser.LegalMoves()) ours.push_back(CoordinateMove(m));
    // Both lists are sorted because the two programs produce moves in different orders.
    std::sort(ours.begin(), ours.end());
    std::vector<std::string> theirs = answers[i];
    std::sort(theirs.begin(), theirs.end());
    if (ours != theirs) {
      ++mismatches;
      ADD_FAILURE() << GetEPDString(boards[i]) << "\n ours:      " << Joined(ours)
                    << "\n stockfish: " << Joined(theirs);
    }
  }
  // The number of compared positions is added to the test's report.
  RecordProperty("positions", int(boards.size()));
}

TEST(Oracles, ShortAlgebraicNotationAgreesWithChessJs) {
  TAV_REQUIRE_TOOL(node, "node");
  const std::filesystem::path oracles = SourceDir() / "tools/oracles";
  // Without chess.js the test is skipped locally but fails under CI.
  if (!std::filesystem::exists(oracles / "node_modules/chess.js")) {
    if (UnderCI()) FAIL() << "chess.js missing under CI (npm ci in tools/oracles)";
    GTEST_SKIP() << "chess.js not installed (npm ci in tools/oracles)";
  }
  const std::vector<ChessBoardType> boards = GamePositions(5000, 80, 100);
  std::string input;
  for (const auto& b : boards) input += GetEPDString(b) + "\n";
  // The script is fed one EPD per line, and its output is read as one line of moves per position.
  const RunResult run = RunProgram({node, (oracles / "san_moves.js").string()}, input, 600);
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<std::string> answers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  ASSERT_EQ(answers.size(), boards.size());

  int mismatches = 0;
  TChessParser parser;
  for (std::size_t i = 0; i < boards.size() && mismatches < 5; ++i) {
    parser.SetBoard(boards[i]);
    std::vector<std::string> ours = parser.MoveList();
    std::sort(ours.begin(), ours.end());
    std::vector<std::string> theirs;
    std::istringstream words(answers[i]);
    // Moves on an answer line are separated by whitespace.
    for (std::string w; words >> w;) {
      std::replace(w.begin(), w.end(), '#', '+');  // mate is written "+" here
      theirs.push_back(w);
    }
    std::sort(theirs.begin(), theirs.end());
    if (ours != theirs) {
      ++mismatches;
      ADD_FAILURE() << GetEPDString(boards[i]) << "\n ours:     " << Joined(ours)
                    << "\n chess.js: " << Joined(theirs);
    }
  }
}

}  // namespace
}  // namespace tav::test
