/*
 * Runs an EPD test suite. Each line's first four words become the position, and its bm or am moves
 * become the list that the search's best move must match or avoid. A timed iterative-deepening
 * search is then run on that position. RunTestSuite sets the engine's test-suite mode and the
 * per-position TestSuite fields. The search calls TestCheck, which compares the current best move
 * with those fields, marks the position solved and, for bm lines, raises the abort flag once the
 * solution has held long enough. Results go to the log, an appended results file and a file of
 * failed lines.
 */
#include "epd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"
#include "movegen.h"
#include "notation.h"
#include "report.h"

namespace corvane {

namespace {
// Results of the run, written to the working folder.
constexpr const char* kResultsLog = "corvane.test";
constexpr const char* kFailedFile = "failed.epd";

// On failure this prints the name and the errno text on standard error and returns null. Only the
// suite file is required by the caller; the other two files are skipped when null.
FILE* OpenReported(const char* name, const char* mode) {
  FILE* f = fopen(name, mode);
  if (!f) fprintf(stderr, "%s: %s\n", name, strerror(errno));
  return f;
}

// The value of an EPD operation ("id", "bm", "am"): the text after the
// opcode up to ";" or the end of the line; "" when the line has none.
bool FindOperation(const std::string& line, const char* opcode, std::string* value) {
  // Spaces on both sides of the opcode stop it matching inside another word, so the operation
  // cannot be the first word of the line. For example, " bm e4 d4; id ..." gives the value "e4
  // d4".
  std::string key = std::string(" ") + opcode + " ";
  size_t at = line.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  size_t end = line.find(';', at);
  *value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return true;
}

// Removes every quote mark from the id value and trims spaces at both ends, so ` "WAC.001"`
// becomes WAC.001. Without an id, or when nothing is left after trimming, the running count is
// used instead, as in "test 7".
std::string Identifier(const std::string& line, int number) {
  std::string id;
  if (FindOperation(line, "id", &id)) {
    std::string clean;
    for (char c : id)
      if (c != '"') clean += c;
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    while (!clean.empty() && clean.front() == ' ') clean.erase(clean.begin());
    if (!clean.empty()) return clean;
  }
  return "test " + std::to_string(number);
}

// Placement, side, castling and en passant: the first four words.
std::string FenPart(const std::string& line) {
  // Takes at most four words separated by spaces or tabs and joins them with single spaces. The
  // EPD operations after the fourth word are never passed on. A line with fewer words yields
  // fewer.
  std::string fen;
  size_t i = 0;
  for (int word = 0; word < 4; ++word) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (start == i) break;
    if (!fen.empty()) fen += ' ';
    fen += line.substr(start, i - start);
  }
  return fen;
}

bool IsSolution(const TestSuite& t, MoveCode m) {
  for (MoveCode s : t.solutions)
    if (s == m) return true;
  return false;
}
}  // namespace

// A listed best move solves a bm line and fails an am line. When listed equals avoidMode, the
// counters restart, so a solution must hold without a break. Only calls made after a completed
// iteration add to solvedIterations, and solvedTime is stamped on the first solving call. Only bm
// lines abort early: with extraPlies 3, a move chosen mid-iteration stops the search at the end of
// the third completed iteration that keeps it.
void TestCheck(Engine& e, bool iterationCompleted) {
  TestSuite& t = e.testSuite;
  bool listed = IsSolution(t, e.search.bestMove);
  if (listed == t.avoidMode) {
    t.solved = false;
    t.solvedIterations = 0;
    t.solvedTime = 0;
    return;
  }
  t.solved = true;
  if (iterationCompleted) ++t.solvedIterations;
  if (!t.solvedTime) t.solvedTime = NowCentis();
  if (!t.avoidMode && t.solvedIterations >= t.extraPlies) e.search.abort = true;
}

int RunTestSuite(Engine& e, const char* fileName, int seconds, int extraPlies) {
  TestSuite& t = e.testSuite;
  SearchState& s = e.search;
  e.out.Log("Testing %s, %d seconds, extra ply %d\n", fileName, seconds, extraPlies);
  // Without the suite file the function returns exit status 1. The results log is appended to and
  // the failed file truncated; either may be missing.
  FILE* suite = OpenReported(fileName, "r");
  if (!suite) return 1;
  FILE* results = OpenReported(kResultsLog, "a");
  FILE* failed = OpenReported(kFailedFile, "w");
  SetUpGame(e, nullptr);
  t.extraPlies = extraPlies;
  if (results) {
    fprintf(results, "Testing %s (%d seconds)\n", fileName, seconds);
    fflush(results);
  }
  // This flag stays set for the whole run and is cleared after the loop.
  e.modes.testSuite = true;
  int tested = 0, solvedCount = 0;
  uint64_t totalNodes = 0;
  int64_t timeSum = 0;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  int lineNumber = 0;
  // getline grows one buffer that is reused for every line and freed after the loop.
  while ((length = getline(&buffer, &capacity, suite)) >= 0) {
    ++lineNumber;
    std::string line(buffer, size_t(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    // Trailing newline, carriage return and space characters are stripped first, so blank lines
    // and lines starting with '*' are skipped.
    if (line.empty() || line[0] == '*') continue;
    std::string ops;
    // bm is looked for first, and am only when bm is absent. A line with both is therefore a bm
    // test.
    t.avoidMode = !FindOperation(line, "bm", &ops);
    if (t.avoidMode && !FindOperation(line, "am", &ops)) {
      e.out.Log("Line %d has no bm or am operation, skipped\n", lineNumber);
      continue;
    }
    // The position must be set up before the moves are parsed, because each move is parsed as a
    // legal move in it.
    if (!SetUpGame(e, FenPart(line).c_str())) {
      e.out.Log("Line %d has a bad position, skipped\n", lineNumber);
      continue;
    }
    t.solutions.clear();
    bool bad = false;
    // A single invalid move skips the whole line rather than testing with a partial list.
    for (size_t i = 0; i < ops.size();) {
      while (i < ops.size() && ops[i] == ' ') ++i;
      size_t start = i;
      while (i < ops.size() && ops[i] != ' ') ++i;
      if (start == i) break;
      std::string text = ops.substr(start, i - start);
      MoveCode m = ParseLegalMove(e.position, text);
      if (!m) {
        e.out.Log("Invalid move: %s\n", text.c_str());
        bad = true;
        break;
      }
      t.solutions.push_back(m);
    }
    if (bad || t.solutions.empty()) {
      e.out.Log("Line %d skipped\n", lineNumber);
      continue;
    }
    // tested counts only lines that reach the search. The same count numbers lines that have no
    // id.
    ++tested;
    std::string id = Identifier(line, tested);
    std::string listing;
    for (MoveCode m : t.solutions) listing += " " + MoveToSan(e.position, m);
    e.out.Log("Testing: %s   %s:%s\n", id.c_str(), t.avoidMode ? "Avoid" : "Solution",
              listing.c_str());

    // Move-ordering state is cleared and the hash age advanced before each position. Both time
    // limits are set to seconds*100, so 10 seconds gives 1000 for the soft and the hard limit.
    ClearKillers(s);
    ClearHistory(s);
    if (e.settings.printDiagram) e.out.ShowText(Diagram(e.position, e.game.plies).c_str(), false);
    s.softLimit = s.hardLimit = int64_t(seconds) * 100;
    t.solved = false;
    t.solvedIterations = 0;
    t.solvedTime = 0;
    e.hash.AdvanceAge();
    int score = IterativeDeepening(e);
    totalNodes += s.nodes;
    e.out.Log("\n");
    ReportStatistics(e);
    e.out.Log("\n");
    char scoreText[32], timeText[32];
    FormatScore(score, scoreText);
    // A solved line is charged from the search start to the first time its solution was chosen,
    // for example 5230 - 5000 = 230. An unsolved line is charged the elapsed search time.
    int64_t used = t.solved ? t.solvedTime - s.start : SearchElapsed(s);
    if (t.solved) ++solvedCount;
    timeSum += used;
    std::string best = s.bestMove ? MoveToSan(e.position, s.bestMove) : "Nomove";
    e.out.Log("Best move: %s (%s)  %s ", best.c_str(), scoreText,
              t.solved ? "Solved" : "Not solved");
    e.out.Log("(%d/%d)\n", solvedCount, tested);
    if (results) {
      fprintf(results, " %s: %ld nodes %s %s %s\n", id.c_str(), long(s.nodes),
              FormatTime(used, timeText), best.c_str(), t.solved ? "Solved" : "Failed");
      fflush(results);
    }
    // The trimmed line is written, so the failed file can be run again as a suite.
    if (failed && !t.solved) {
      fprintf(failed, "%s\n", line.c_str());
      fflush(failed);
    }
    e.out.Log("\n");
  }
  free(buffer);
  fclose(suite);
  if (results) fclose(results);
  if (failed) fclose(failed);
  e.modes.testSuite = false;
  // The summary appears only when at least one line was tested. The status is 0 whatever the
  // number solved.
  if (tested > 0) e.out.Log("Summery: %d/%d\n", solvedCount, tested);
  return 0;
}

}  // namespace corvane
