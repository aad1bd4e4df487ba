#include "epd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "movegen.h"
#include "notation.h"
#include "output.h"
#include "protocol.h"
#include "report.h"
#include "search.h"
#include "settings.h"
#include "tt.h"

namespace corvane {

namespace {
// Results of the run, written to the working folder.
constexpr const char* kResultsLog = "corvane.test";
constexpr const char* kFailedFile = "failed.epd";

// The position being tested.
std::vector<MoveCode> gSolutions;
bool gAvoidMode = false;
int gExtraPlies = 3;
bool gSolved = false;
int gSolvedIterations = 0;
int64_t gSolvedTime = 0;

FILE* OpenReported(const char* name, const char* mode) {
  FILE* f = fopen(name, mode);
  if (!f) fprintf(stderr, "%s: %s\n", name, strerror(errno));
  return f;
}

// The value of an EPD operation ("id", "bm", "am"): the text after the
// opcode up to ";" or the end of the line; "" when the line has none.
bool FindOperation(const std::string& line, const char* opcode, std::string* value) {
  std::string key = std::string(" ") + opcode + " ";
  size_t at = line.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  size_t end = line.find(';', at);
  *value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return true;
}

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

bool IsSolution(MoveCode m) {
  for (MoveCode s : gSolutions)
    if (s == m) return true;
  return false;
}
}  // namespace

void TestCheck(bool iterationCompleted) {
  bool listed = IsSolution(gBestMove);
  if (listed == gAvoidMode) {
    gSolved = false;
    gSolvedIterations = 0;
    gSolvedTime = 0;
    return;
  }
  gSolved = true;
  if (iterationCompleted) ++gSolvedIterations;
  if (!gSolvedTime) gSolvedTime = NowCentis();
  if (!gAvoidMode && gSolvedIterations >= gExtraPlies) gAbort = true;
}

int RunTestSuite(const char* fileName, int seconds, int extraPlies) {
  Log("Testing %s, %d seconds, extra ply %d\n", fileName, seconds, extraPlies);
  FILE* suite = OpenReported(fileName, "r");
  if (!suite) return 1;
  FILE* results = OpenReported(kResultsLog, "a");
  FILE* failed = OpenReported(kFailedFile, "w");
  SetUpGame(nullptr);
  gExtraPlies = extraPlies;
  if (results) {
    fprintf(results, "Testing %s (%d seconds)\n", fileName, seconds);
    fflush(results);
  }
  gTestSuiteRunning = true;
  int tested = 0, solvedCount = 0;
  uint64_t totalNodes = 0;
  int64_t timeSum = 0;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  int lineNumber = 0;
  while ((length = getline(&buffer, &capacity, suite)) >= 0) {
    ++lineNumber;
    std::string line(buffer, size_t(length));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (line.empty() || line[0] == '*') continue;
    std::string ops;
    gAvoidMode = !FindOperation(line, "bm", &ops);
    if (gAvoidMode && !FindOperation(line, "am", &ops)) {
      Log("Line %d has no bm or am operation, skipped\n", lineNumber);
      continue;
    }
    if (!SetUpGame(FenPart(line).c_str())) {
      Log("Line %d has a bad position, skipped\n", lineNumber);
      continue;
    }
    gSolutions.clear();
    bool bad = false;
    for (size_t i = 0; i < ops.size();) {
      while (i < ops.size() && ops[i] == ' ') ++i;
      size_t start = i;
      while (i < ops.size() && ops[i] != ' ') ++i;
      if (start == i) break;
      std::string text = ops.substr(start, i - start);
      MoveCode m = ParseLegalMove(gPosition, text);
      if (!m) {
        Log("Invalid move: %s\n", text.c_str());
        bad = true;
        break;
      }
      gSolutions.push_back(m);
    }
    if (bad || gSolutions.empty()) {
      Log("Line %d skipped\n", lineNumber);
      continue;
    }
    ++tested;
    std::string id = Identifier(line, tested);
    std::string listing;
    for (MoveCode m : gSolutions) listing += " " + MoveToSan(gPosition, m);
    Log("Testing: %s   %s:%s\n", id.c_str(), gAvoidMode ? "Avoid" : "Solution", listing.c_str());

    ClearKillers();
    ClearHistory();
    if (gPrintDiagram) ShowText(Diagram(gPosition, gGame.plies).c_str(), false);
    gSoftLimit = gHardLimit = int64_t(seconds) * 100;
    gSolved = false;
    gSolvedIterations = 0;
    gSolvedTime = 0;
    AdvanceHashAge();
    int score = IterativeDeepening();
    totalNodes += gNodes;
    Log("\n");
    ReportStatistics();
    Log("\n");
    char scoreText[32], timeText[32];
    FormatScore(score, scoreText);
    int64_t used = gSolved ? gSolvedTime - gSearchStart : SearchElapsed();
    if (gSolved) ++solvedCount;
    timeSum += used;
    std::string best = gBestMove ? MoveToSan(gPosition, gBestMove) : "Nomove";
    Log("Best move: %s (%s)  %s ", best.c_str(), scoreText, gSolved ? "Solved" : "Not solved");
    Log("(%d/%d)\n", solvedCount, tested);
    if (results) {
      fprintf(results, " %s: %ld nodes %s %s %s\n", id.c_str(), long(gNodes),
              FormatTime(used, timeText), best.c_str(), gSolved ? "Solved" : "Failed");
      fflush(results);
    }
    if (failed && !gSolved) {
      fprintf(failed, "%s\n", line.c_str());
      fflush(failed);
    }
    Log("\n");
  }
  free(buffer);
  fclose(suite);
  if (results) fclose(results);
  if (failed) fclose(failed);
  gTestSuiteRunning = false;
  if (tested > 0) Log("Summery: %d/%d\n", solvedCount, tested);
  return 0;
}

}  // namespace corvane
