/*
 * Turns what a running search has found into the output of the active protocol: UCI "info" lines,
 * xboard post lines and status replies, a console progress line, and log lines laid out in
 * columns. Each report reads the shared search state (variation, depths, node count, elapsed
 * centiseconds) and the engine's position. To write SAN it plays moves on that position and then
 * takes all of them back. LineBuffer assembles a line piece by piece before one Reply or Log call.
 * The fail, current-move, iteration-end and post reports stay silent for the first second of a
 * search, while a UCI variation goes out at once.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine.h"
#include "movegen.h"
#include "notation.h"

namespace corvane {

namespace {
// Log lines of variations wrap at this column; analysis lines instead allow kAnalysisWrap columns
// of moves after their 24-column prefix.
constexpr int kWrapWidth = 80;
constexpr int kAnalysisWrap = 48;
constexpr int64_t kQuietStart = 100;  // centiseconds without console and xboard output

// A text line being built, wrapped at a width with an indent.
struct LineBuffer {
  // Output is cut at the buffer's size: Add clamps a truncated write, so length never passes 8191
  // and the text stays terminated.
  char text[8192];
  int length = 0;
  // column counts characters since the last wrap and is what AddWrapped compares with the width; a
  // newline written through Add alone does not reset it.
  int column = 0;

  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    int room = int(sizeof text) - length;
    int n = vsnprintf(text + length, room, fmt, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length it would have written, but after truncation only room - 1
    // characters were stored, so only those are counted.
    if (n >= room) n = room - 1;
    length += n;
    column += n;
  }
  // Adds a word, starting a new indented line first when it would pass the
  // width.
  void AddWrapped(const char* word, int width, int indent) {
    int n = int(strlen(word));
    // A width of 0 turns wrapping off, which is the xboard form. The column > indent test keeps a
    // word wider than the whole line from being preceded by an empty indented line.
    if (width > 0 && column + n > width && column > indent) {
      Add("\n%*s", indent, "");
      // Add counted the newline and the indent into column, so it is set back to just the indent.
      column = indent;
    }
    Add("%s", word);
  }
};

bool Uci(const Engine& e) {
  return e.out.protocol == kUci;
}
bool PastQuietStart(const Engine& e) {
  return SearchElapsed(e.search) >= kQuietStart;
}

// Depths count fractions of a ply, and the division drops the fraction, so an iteration searched
// with the root's quarter-ply bonus still shows its whole plies.
int ShownDepth(int depth) {
  return depth / kPly;
}

// Appends " score mate N" or " score cp N".
void AddUciScore(LineBuffer& line, int score) {
  // MateMoves is nonzero for a mate score, which UCI wants as "mate N" instead of centipawns.
  int mate = MateMoves(score);
  if (mate != 0)
    line.Add(" score mate %d", mate);
  else
    line.Add(" score cp %d", score);
}

// Appends the moves in SAN, with move numbers when -n is on, wrapping at the
// width.
void AddSanMoves(Engine& e, LineBuffer& line, const MoveCode* pv, int length, int width,
                 int indent) {
  Position& p = e.position;
  // The number follows from the game's ply count: with 9 plies played it is 9 / 2 + 1 = 5, so a
  // line that starts with Black's move reads " 5. ...".
  int number = e.game.plies / 2 + 1;
  int made = 0;
  char word[64];
  for (int i = 0; i < length; ++i) {
    if (e.settings.printMoveNumbers) {
      if (p.side == kWhite) {
        snprintf(word, sizeof word, " %d.", number);
        line.AddWrapped(word, width, indent);
      } else if (i == 0) {
        snprintf(word, sizeof word, " %d. ...", number);
        line.AddWrapped(word, width, indent);
      }
    }
    // SAN needs the position before the move, so each move is written and then played. The loop
    // below takes them back in reverse order, which leaves the engine's position as it was.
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
std::string SingleMove(Engine& e, MoveCode move) {
  std::string san = MoveToSan(e.position, move);
  return e.position.side == kWhite ? " " + san : " ... " + san;
}

// Nodes per second of the current search.
int SearchNps(const SearchState& s) {
  int64_t elapsed = SearchElapsed(s);
  // Elapsed time is in centiseconds, so nodes * 100 / elapsed is per second: 50000 nodes in 25 cs
  // gives 200000.
  return elapsed > 0 ? int(s.nodes * 100 / elapsed) : 0;
}
}  // namespace

int CheckVariation(Engine& e, MoveCode* pv, int length) {
  Position& p = e.position;
  int made = 0;
  // Moves are played one by one because each one's legality depends on the moves before it.
  for (; made < length; ++made) {
    MoveCode m = pv[made];
    if (!IsMovePlayable(p, m) || !IsLegal(p, m)) {
      e.out.Log("Invalid pv move %d\n", made);
      break;
    }
    MakeMove(p, m);
  }
  // The hash extension stops at kMaxPly, so pv must have room for that many moves. It also stops
  // at a repetition, where the hash moves would cycle.
  while (made < kMaxPly && !IsRepetitionInSearch(p)) {
    MoveCode m = e.hash.MoveFor(PositionKey(p));
    if (!m || !IsMovePlayable(p, m) || !IsLegal(p, m)) break;
    pv[made++] = m;
    MakeMove(p, m);
  }
  // Every move made, from the variation and from the hash, is taken back in reverse order.
  for (int i = made - 1; i >= 0; --i) UnmakeMove(p, pv[i]);
  return made;
}

void ReportHeader(Engine& e) {
  e.out.Log("  %s\n", PositionToFen(e.position).c_str());
  e.out.Log("  Depth   Time  Score    Best line\n");
}

void ReportNewVariation(Engine& e, int depth, int score) {
  SearchState& s = e.search;
  // The variation is cut or lengthened in place in the search state before any form is printed, so
  // all of them show the same moves.
  s.pvLength[0] = CheckVariation(e, s.pv[0], s.pvLength[0]);
  const MoveCode* pv = s.pv[0];
  int length = s.pvLength[0];
  int64_t elapsed = SearchElapsed(s);
  if (Uci(e)) {
    LineBuffer line;
    line.Add("info depth %d seldepth %d nodes %ld", ShownDepth(depth), s.selDepth, long(s.nodes));
    // UCI wants milliseconds, and elapsed is in centiseconds.
    line.Add(" nps %d time %d", SearchNps(s), int(elapsed * 10));
    AddUciScore(line, score);
    line.Add(" pv");
    AddCoordinateMoves(line, pv, length);
    Reply("%s\n", line.text);
  }
  // The UCI line above is sent at once; the xboard and log forms wait for the first second to
  // pass.
  if (!PastQuietStart(e)) return;
  if (e.out.protocol == kXboard && e.settings.post) {
    LineBuffer line;
    // Post line: depth, score, time in centiseconds, nodes, then the moves with no wrapping.
    line.Add("%d %d %d %ld ", ShownDepth(depth), score, int(elapsed), long(s.nodes));
    AddSanMoves(e, line, pv, length, 0, 0);
    Reply("%s\n", line.text);
  }
  char t[32], scoreText[32];
  LineBuffer line;
  // The prefix is 2+2+1+2+1+6+1+6+3 = 24 characters wide, which is why the moves wrap with an
  // indent of 24 and stay in one column.
  line.Add("  %2d/%-2d %6s %6s   ", ShownDepth(depth), s.selDepth, FormatTime(elapsed, t),
           FormatScore(score, scoreText));
  AddSanMoves(e, line, pv, length, kWrapWidth, 24);
  e.out.Log("%s\n", line.text);
}

namespace {
void ReportBound(Engine& e, int depth, int score, MoveCode move, bool high) {
  const SearchState& s = e.search;
  if (!PastQuietStart(e)) return;
  int64_t elapsed = SearchElapsed(s);
  if (Uci(e)) {
    LineBuffer line;
    line.Add("info depth %d seldepth %d", ShownDepth(depth), s.selDepth);
    line.Add(" nodes %ld", long(s.nodes));
    AddUciScore(line, score);
    // A fail high only proves a score at least this high, and a fail low one at most this high.
    line.Add(high ? " lowerbound" : " upperbound");
    line.Add(" nps %d", SearchNps(s));
    line.Add(" pv %s", MoveToCoordinate(move, true).c_str());
    Reply("%s\n", line.text);
  } else if (e.out.protocol == kXboard && e.settings.post) {
    Reply("%d %d %d %ld %s\n", ShownDepth(depth), score, int(elapsed), long(s.nodes),
          MoveToSan(e.position, move).c_str());
    // In analyze mode xboard also gets "++" or "--" marking the bound.
    if (e.modes.analyze) Reply(high ? "++\n" : "--\n");
  }
  char t[32];
  e.out.Log(high ? "  %2d/%-2d %6s     ++   %s    \n" : "  %2d/%-2d %6s     --   %s    \n",
            ShownDepth(depth), s.selDepth, FormatTime(elapsed, t), SingleMove(e, move).c_str());
}
}  // namespace

void ReportFailHigh(Engine& e, int depth, int score, MoveCode move) {
  ReportBound(e, depth, score, move, true);
}
void ReportFailLow(Engine& e, int depth, int score, MoveCode move) {
  ReportBound(e, depth, score, move, false);
}

void ReportMoveWithoutScore(Engine& e, int depth, MoveCode move) {
  const SearchState& s = e.search;
  if (!PastQuietStart(e)) return;
  char t[32];
  e.out.Log("  %2d/%-2d %6s   x.xx   %s\n", ShownDepth(depth), s.selDepth,
            FormatTime(SearchElapsed(s), t), SingleMove(e, move).c_str());
}

void ReportIterationEnd(Engine& e, int depth, int score) {
  const SearchState& s = e.search;
  if (!PastQuietStart(e)) return;
  char t[32], scoreText[32];
  LineBuffer line;
  line.Add("  %2d--> %6s %6s   ", ShownDepth(depth), FormatTime(SearchElapsed(s), t),
           FormatScore(score, scoreText));
  AddSanMoves(e, line, s.pv[0], s.pvLength[0], kWrapWidth, 24);
  e.out.Log("%s\n", line.text);
}

void ReportCurrentMove(Engine& e, int depth, int number, int count, MoveCode move) {
  const SearchState& s = e.search;
  if (!PastQuietStart(e)) return;
  if (Uci(e)) {
    Reply("info depth %d seldepth %d nodes %ld hashfull %d nps %d currmove %s currmovenumber %d\n",
          ShownDepth(depth), s.selDepth, long(s.nodes), e.hash.Fill(), SearchNps(s),
          MoveToCoordinate(move, true).c_str(), number);
  } else if (e.out.protocol == kConsole && !e.out.quiet) {
    char t[32];
    // The console line ends in '\r' so that the next one overwrites it. A two-digit depth gets one
    // leading space fewer, which keeps the columns aligned.
    printf(ShownDepth(depth) > 9 ? "  %d..." : "   %d...", ShownDepth(depth));
    printf(" %6s  %2d/%-2d    %s   \r", FormatTime(SearchElapsed(s), t), number, count,
           MoveToSan(e.position, move).c_str());
    fflush(stdout);
  }
}

void ReportPeriodic(Engine& e) {
  SearchState& s = e.search;
  int64_t now = NowCentis();
  // Only UCI gets this line, and at most once per 300 centiseconds.
  if (!Uci(e) || now - s.lastPeriodicReport < 300) return;
  s.lastPeriodicReport = now;
  Reply("info hashfull %d nps %d\n", e.hash.Fill(), SearchNps(s));
}

void ReportStatus(Engine& e) {
  const SearchState& s = e.search;
  // rootMovesLeft is decremented as each root move starts, so number is the 1-based index of the
  // move in progress: 30 moves with 27 left gives 3, which is rootMoves[2]. Before any move has
  // started, the range test leaves current at 0.
  int number = s.rootCount - s.rootMovesLeft;
  MoveCode current = number > 0 && number <= s.rootCount ? s.rootMoves[number - 1].move : 0;
  LineBuffer line;
  line.Add("stat01: %d %ld %d %d %d", int(SearchElapsed(s)), long(s.nodes),
           ShownDepth(s.iterationDepth), s.rootMovesLeft, s.rootCount);
  if (current) line.Add(" %s", MoveToSan(e.position, current).c_str());
  Reply("%s\n", line.text);
}

void ReportStatistics(Engine& e) {
  const SearchState& s = e.search;
  int64_t elapsed = SearchElapsed(s);
  int64_t cpu = CpuCentis() - s.startCpu;
  // The load is in tenths of a percent: 95 cs of CPU over 100 cs elapsed gives 950, which is
  // logged as 95.00% and sent as UCI cpuload, a per mille value.
  int load = elapsed > 0 ? int(cpu * 1000 / elapsed) : 0;
  if (Uci(e))
    Reply("info nps %d nodes %ld cpuload %d tbhits %lu\n", SearchNps(s), long(s.nodes), load,
          e.tablebases.hits);
  char t[32];
  e.out.Log("\nTime: %s, cpu %2.2f%%, nodes %ld, nps %d\n", FormatTime(elapsed, t), load / 10.0,
            long(s.nodes), SearchNps(s));
  e.out.Log("%s", e.hash.Statistics(e.settings.printHashUsage).c_str());
  if (e.tablebases.Ready())
    e.out.Log("EGTB: probs %lu, hits %lu\n", e.tablebases.probes, e.tablebases.hits);
  else
    e.out.Log("EGTB: disabled\n");
}

void ReportAnalysisLine(Engine& e, int index, int depth, int score, const MoveCode* pv,
                        int length) {
  const SearchState& s = e.search;
  int64_t elapsed = SearchElapsed(s);
  if (Uci(e)) {
    LineBuffer line;
    // index counts from 0, and UCI multipv counts from 1.
    line.Add("info multipv %d depth %d seldepth %d", index + 1, ShownDepth(depth), s.selDepth);
    line.Add(" time %d", int(elapsed * 10));
    AddUciScore(line, score);
    line.Add(" nodes %ld nps %d", long(s.nodes), SearchNps(s));
    line.Add(" pv");
    AddCoordinateMoves(line, pv, length);
    Reply("%s\n", line.text);
  }
  char t[32], scoreText[32];
  LineBuffer line;
  line.Add("  %2d/%-2d %6s %6s   ", ShownDepth(depth), s.selDepth, FormatTime(elapsed, t),
           FormatScore(score, scoreText));
  // 48 columns of moves after the 24-column prefix.
  AddSanMoves(e, line, pv, length, kAnalysisWrap + 24, 24);
  e.out.Log("%s\n", line.text);
}

// The search draws a double rule after each finished pass over the root moves and a single rule
// before each update within a pass.
void ReportAnalysisSeparator(Engine& e, bool final) {
  if (final)
    e.out.Log(
        "  ===================================="
        "====================================\n");
  else
    e.out.Log(
        "  ------------------------------------"
        "------------------------------------\n");
}

}  // namespace corvane
