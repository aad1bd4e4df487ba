#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "game.h"
#include "movegen.h"
#include "notation.h"
#include "output.h"
#include "search.h"
#include "tablebase.h"
#include "tt.h"

namespace corvane {

namespace {
constexpr int kWrapWidth = 80;
constexpr int kAnalysisWrap = 48;
constexpr int64_t kQuietStart = 100;  // centiseconds without console and xboard output

// A text line being built, wrapped at a width with an indent.
struct LineBuffer {
  char text[8192];
  int length = 0;
  int column = 0;

  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    int room = int(sizeof text) - length;
    int n = vsnprintf(text + length, room, fmt, args);
    va_end(args);
    if (n < 0) return;
    if (n >= room) n = room - 1;
    length += n;
    column += n;
  }
  // Adds a word, starting a new indented line first when it would pass the
  // width.
  void AddWrapped(const char* word, int width, int indent) {
    int n = int(strlen(word));
    if (width > 0 && column + n > width && column > indent) {
      Add("\n%*s", indent, "");
      column = indent;
    }
    Add("%s", word);
  }
};

bool Uci() {
  return gProtocol == kUci;
}
bool PastQuietStart() {
  return SearchElapsed() >= kQuietStart;
}

int ShownDepth(int depth) {
  return depth / kPly;
}

// Appends " score mate N" or " score cp N".
void AddUciScore(LineBuffer& line, int score) {
  int mate = MateMoves(score);
  if (mate != 0)
    line.Add(" score mate %d", mate);
  else
    line.Add(" score cp %d", score);
}

// Appends the moves in SAN, with move numbers when -n is on, wrapping at the
// width.
void AddSanMoves(LineBuffer& line, const MoveCode* pv, int length, int width, int indent) {
  Position& p = gPosition;
  int number = gGame.plies / 2 + 1;
  int made = 0;
  char word[64];
  for (int i = 0; i < length; ++i) {
    if (gPrintMoveNumbers) {
      if (p.side == kWhite) {
        snprintf(word, sizeof word, " %d.", number);
        line.AddWrapped(word, width, indent);
      } else if (i == 0) {
        snprintf(word, sizeof word, " %d. ...", number);
        line.AddWrapped(word, width, indent);
      }
    }
    std::string san = MoveToSan(p, pv[i]);
    snprintf(word, sizeof word, " %s", san.c_str());
    line.AddWrapped(word, width, indent);
    if (p.side == kBlack) ++number;
    MakeMove(p, pv[i]);
    ++made;
  }
  for (int i = made - 1; i >= 0; --i) UnmakeMove(p, pv[i]);
}

void AddCoordinateMoves(LineBuffer& line, const MoveCode* pv, int length) {
  for (int i = 0; i < length; ++i) line.Add(" %s", MoveToCoordinate(pv[i], true).c_str());
}

// SAN of one move, with " ... " before a Black move.
std::string SingleMove(MoveCode move) {
  std::string san = MoveToSan(gPosition, move);
  return gPosition.side == kWhite ? " " + san : " ... " + san;
}
}  // namespace

int SearchNps() {
  int64_t elapsed = SearchElapsed();
  return elapsed > 0 ? int(gNodes * 100 / elapsed) : 0;
}

int CheckVariation(MoveCode* pv, int length) {
  Position& p = gPosition;
  int made = 0;
  for (; made < length; ++made) {
    MoveCode m = pv[made];
    if (!IsMovePlayable(p, m) || !IsLegal(p, m)) {
      Log("Invalid pv move %d\n", made);
      break;
    }
    MakeMove(p, m);
  }
  while (made < kMaxPly && !IsRepetitionInSearch(p)) {
    MoveCode m = HashMoveFor(PositionKey(p));
    if (!m || !IsMovePlayable(p, m) || !IsLegal(p, m)) break;
    pv[made++] = m;
    MakeMove(p, m);
  }
  for (int i = made - 1; i >= 0; --i) UnmakeMove(p, pv[i]);
  return made;
}

void ReportHeader() {
  Log("  %s\n", PositionToFen(gPosition).c_str());
  Log("  Depth   Time  Score    Best line\n");
}

void ReportNewVariation(int depth, int score) {
  gPvLength[0] = CheckVariation(gPv[0], gPvLength[0]);
  const MoveCode* pv = gPv[0];
  int length = gPvLength[0];
  int64_t elapsed = SearchElapsed();
  if (Uci()) {
    LineBuffer line;
    line.Add("info depth %d seldepth %d nodes %ld", ShownDepth(depth), gSelDepth, long(gNodes));
    line.Add(" nps %d time %d", SearchNps(), int(elapsed * 10));
    AddUciScore(line, score);
    line.Add(" pv");
    AddCoordinateMoves(line, pv, length);
    Reply("%s\n", line.text);
  }
  if (!PastQuietStart()) return;
  if (gProtocol == kXboard && gPost) {
    LineBuffer line;
    line.Add("%d %d %d %ld ", ShownDepth(depth), score, int(elapsed), long(gNodes));
    AddSanMoves(line, pv, length, 0, 0);
    Reply("%s\n", line.text);
  }
  char t[32], s[32];
  LineBuffer line;
  line.Add("  %2d/%-2d %6s %6s   ", ShownDepth(depth), gSelDepth, FormatTime(elapsed, t),
           FormatScore(score, s));
  AddSanMoves(line, pv, length, kWrapWidth, 24);
  Log("%s\n", line.text);
}

namespace {
void ReportBound(int depth, int score, MoveCode move, bool high) {
  if (!PastQuietStart()) return;
  int64_t elapsed = SearchElapsed();
  if (Uci()) {
    LineBuffer line;
    line.Add("info depth %d seldepth %d", ShownDepth(depth), gSelDepth);
    line.Add(" nodes %ld", long(gNodes));
    AddUciScore(line, score);
    line.Add(high ? " lowerbound" : " upperbound");
    line.Add(" nps %d", SearchNps());
    line.Add(" pv %s", MoveToCoordinate(move, true).c_str());
    Reply("%s\n", line.text);
  } else if (gProtocol == kXboard && gPost) {
    Reply("%d %d %d %ld %s\n", ShownDepth(depth), score, int(elapsed), long(gNodes),
          MoveToSan(gPosition, move).c_str());
    if (gAnalyzeMode) Reply(high ? "++\n" : "--\n");
  }
  char t[32];
  Log(high ? "  %2d/%-2d %6s     ++   %s    \n" : "  %2d/%-2d %6s     --   %s    \n",
      ShownDepth(depth), gSelDepth, FormatTime(elapsed, t), SingleMove(move).c_str());
}
}  // namespace

void ReportFailHigh(int depth, int score, MoveCode move) {
  ReportBound(depth, score, move, true);
}
void ReportFailLow(int depth, int score, MoveCode move) {
  ReportBound(depth, score, move, false);
}

void ReportMoveWithoutScore(int depth, MoveCode move) {
  if (!PastQuietStart()) return;
  char t[32];
  Log("  %2d/%-2d %6s   x.xx   %s\n", ShownDepth(depth), gSelDepth, FormatTime(SearchElapsed(), t),
      SingleMove(move).c_str());
}

void ReportIterationEnd(int depth, int score) {
  if (!PastQuietStart()) return;
  char t[32], s[32];
  LineBuffer line;
  line.Add("  %2d--> %6s %6s   ", ShownDepth(depth), FormatTime(SearchElapsed(), t),
           FormatScore(score, s));
  AddSanMoves(line, gPv[0], gPvLength[0], kWrapWidth, 24);
  Log("%s\n", line.text);
}

void ReportCurrentMove(int depth, int number, int count, MoveCode move) {
  if (!PastQuietStart()) return;
  if (Uci()) {
    Reply("info depth %d seldepth %d nodes %ld hashfull %d nps %d currmove %s currmovenumber %d\n",
          ShownDepth(depth), gSelDepth, long(gNodes), HashFill(), SearchNps(),
          MoveToCoordinate(move, true).c_str(), number);
  } else if (gProtocol == kConsole && !gQuiet) {
    char t[32];
    printf(ShownDepth(depth) > 9 ? "  %d..." : "   %d...", ShownDepth(depth));
    printf(" %6s  %2d/%-2d    %s   \r", FormatTime(SearchElapsed(), t), number, count,
           MoveToSan(gPosition, move).c_str());
    fflush(stdout);
  }
}

void ReportPeriodic() {
  static int64_t last = 0;
  int64_t now = NowCentis();
  if (!Uci() || now - last < 300) return;
  last = now;
  Reply("info hashfull %d nps %d\n", HashFill(), SearchNps());
}

void ReportStatus() {
  int number = gRootCount - gRootMovesLeft;
  MoveCode current = number > 0 && number <= gRootCount ? gRootMoves[number - 1].move : 0;
  LineBuffer line;
  line.Add("stat01: %d %ld %d %d %d", int(SearchElapsed()), long(gNodes),
           ShownDepth(gIterationDepth), gRootMovesLeft, gRootCount);
  if (current) line.Add(" %s", MoveToSan(gPosition, current).c_str());
  Reply("%s\n", line.text);
}

void ReportStatistics() {
  int64_t elapsed = SearchElapsed();
  int64_t cpu = CpuCentis() - gSearchStartCpu;
  int load = elapsed > 0 ? int(cpu * 1000 / elapsed) : 0;
  if (Uci())
    Reply("info nps %d nodes %ld cpuload %d tbhits %lu\n", SearchNps(), long(gNodes), load,
          TablebaseHits());
  char t[32];
  Log("\nTime: %s, cpu %2.2f%%, nodes %ld, nps %d\n", FormatTime(elapsed, t), load / 10.0,
      long(gNodes), SearchNps());
  Log("%s", HashStatistics(gPrintHashUsage).c_str());
  if (TablebasesReady())
    Log("EGTB: probs %lu, hits %lu\n", TablebaseProbes(), TablebaseHits());
  else
    Log("EGTB: disabled\n");
}

void ReportAnalysisLine(int index, int depth, int score, const MoveCode* pv, int length) {
  int64_t elapsed = SearchElapsed();
  if (Uci()) {
    LineBuffer line;
    line.Add("info multipv %d depth %d seldepth %d", index + 1, ShownDepth(depth), gSelDepth);
    line.Add(" time %d", int(elapsed * 10));
    AddUciScore(line, score);
    line.Add(" nodes %ld nps %d", long(gNodes), SearchNps());
    line.Add(" pv");
    AddCoordinateMoves(line, pv, length);
    Reply("%s\n", line.text);
  }
  char t[32], s[32];
  LineBuffer line;
  line.Add("  %2d/%-2d %6s %6s   ", ShownDepth(depth), gSelDepth, FormatTime(elapsed, t),
           FormatScore(score, s));
  AddSanMoves(line, pv, length, kAnalysisWrap + 24, 24);
  Log("%s\n", line.text);
}

void ReportAnalysisSeparator(bool final) {
  if (final)
    Log("  ===================================="
        "====================================\n");
  else
    Log("  ------------------------------------"
        "------------------------------------\n");
}

}  // namespace corvane
