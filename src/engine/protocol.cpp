/*
 * Reads the text commands of the xboard, UCI and console protocols and turns them into changes of
 * one Engine record: its position, game, settings, modes and loop state. MainLoop first runs a
 * kept line, then a search turn when e.modes.searchNow is set or pondering is due, and only then
 * blocks for a new line, which ExecuteCommand dispatches on its first word. While a search or
 * perft runs, the polling functions read waiting lines without blocking, answer a few at once and
 * keep any other one, which stops the work so that MainLoop runs it next. Times are held in
 * centiseconds: UCI milliseconds are divided by 10 and xboard "st" seconds multiplied by 100.
 */
#include "protocol.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine.h"
#include "movegen.h"
#include "notation.h"
#include "options.h"
#include "perft.h"
#include "report.h"
#include "timecontrol.h"
#include "version.h"

namespace corvane {

namespace {

// 10,000,000 centiseconds is 100,000 seconds, about 28 hours. It serves as both the soft and hard
// limit for analysis, untimed UCI searches and pondering.
constexpr int64_t kNoLimit = 10000000;  // centiseconds: "no time limit"
// Each word takes at least one character and one separator, so a line of kMaxLine characters holds
// at most kMaxLine / 2 + 1 words. The constructor also stops at this count.
constexpr int kMaxWords = kMaxLine / 2 + 1;
// Perft depths given as text are clamped into 1..15 by NumberArgument, so "perft 40" counts depth
// 15.
constexpr int kMaxPerftDepth = 15;

// Words of a command line, split at white space (in a copy of the line).
struct Words {
  // strtok writes terminators into this copy, not into the caller's line. The word pointers point
  // into it, so they are valid only while this Words object lives.
  char text[kMaxLine + 1];
  char* word[kMaxWords];
  int count = 0;

  explicit Words(const char* line) {
    // strncpy does not terminate a line of kMaxLine or more characters, so the next line puts the
    // terminator in the last byte.
    strncpy(text, line, kMaxLine);
    text[kMaxLine] = 0;
    for (char* s = strtok(text, " \t\r\n\f\v"); s && count < kMaxWords;
         s = strtok(nullptr, " \t\r\n\f\v"))
      word[count++] = s;
  }
  // A missing word reads as "", so callers may use w[1] without checking count. A bare "ping", for
  // example, is answered with "pong " and nothing after it.
  const char* operator[](int i) const { return i < count ? word[i] : ""; }
  bool Is(int i, const char* w) const { return i < count && !strcmp(word[i], w); }
};

// Matches the same six characters that Words gives strtok as separators, so RestAfterWords counts
// words the same way Words splits them.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The rest of the line after its first n words.
const char* RestAfterWords(const char* line, int n) {
  // Returns a pointer into the given line, not a copy. For "setboard 8/8/8 w - -" with n = 1 the
  // result starts at "8/8/8" and keeps the inner blanks that a FEN needs.
  const char* s = line;
  for (int i = 0; i < n; ++i) {
    while (*s && IsSpace(*s)) ++s;
    while (*s && !IsSpace(*s)) ++s;
  }
  while (*s && IsSpace(*s)) ++s;
  return s;
}

// A number within [low, high]; out-of-range numbers are clamped, anything
// that is not a number is reported and rejected.
bool NumberArgument(Output& out, const char* command, const char* text, long low, long high,
                    long* value) {
  // Any number that fits in 32 bits is accepted first and only then pulled into range. "perft 20"
  // becomes 15, while "perft x" is logged and refused.
  if (!ParseNumber(text, -2147483647L - 1, 2147483647L, value)) {
    out.Log("Invalid value for %s: %s\n", command, text);
    return false;
  }
  if (*value < low) *value = low;
  if (*value > high) *value = high;
  return true;
}

void ShowDiagram(Engine& e, bool always) {
  // The diagram includes e.game.plies; "display" is the only caller that passes always = true.
  std::string d = Diagram(e.position, e.game.plies);
  e.out.ShowText(d.c_str(), always);
}

// Sums the non-pawn units of both sides: knight 3, bishop 3, rook 5, queen 10. For example, a rook
// and a bishop each is 16, which allows a draw offer below 21, while a queen and a rook each is
// 30, which does not.
int NonPawnUnits(const Position& p) {
  return p.pieceUnits[kWhite] + p.pieceUnits[kBlack];
}

// Ends a game with the result of a side without legal moves.
void AnnounceNoMoves(Engine& e) {
  // Called only when the side to move has no legal move. In check means that side is mated, so
  // White to move gives "0-1"; otherwise the game is stalemate.
  if (InCheck(e.position))
    e.out.ResultLine(e.position.side == kWhite ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
  else
    e.out.ResultLine("1/2-1/2 {Stalemate}\n");
  e.game.inProgress = false;
}

// Clears the move-ordering and score memory the "new" and "reset" commands
// share.
void ForgetSearchMemory(Engine& e) {
  // Only the search's memory is touched here; the hash table is cleared by each caller in its own
  // way.
  ClearHistory(e.search);
  ClearKillers(e.search);
  e.search.previousScore = 0;
  e.search.ponderMove = 0;
  e.loop.predictedMove = 0;
  e.modes.predictedMoveSeen = false;
}

// ---------------------------------------------------------------- think

// Time limits of a move the engine must make; true when the reply of the
// ponder search is played at once.
bool AllocateTime(Engine& e) {
  Position& p = e.position;
  // The order matters. An untimed UCI "go" and a fixed time per move both bypass the clock and the
  // ponder reuse test.
  if (e.out.protocol == kUci && e.loop.untimedGo) {
    e.search.softLimit = e.search.hardLimit = kNoLimit;
    return false;
  }
  if (e.settings.fixedTime) {
    e.search.softLimit = e.search.hardLimit = e.settings.fixedTime;
    return false;
  }
  int64_t soft = BaseSoftLimit(e.settings.timeLeft, e.settings.increment[p.side],
                               e.settings.movesPerControl, e.settings.movesToGo, e.game.plies);
  // A ponder reply is played without a search only under these conditions: the opponent made the
  // predicted move, pondering is on, a reply exists, the ponder search ran for at least half the
  // soft limit, its last iteration was complete, and the previous score is below the ponder score
  // plus 5. For example, a soft limit of 1000 needs 500 or more centiseconds of pondering.
  if (e.modes.predictedMoveSeen && e.settings.ponderEnabled && e.loop.ponderReply &&
      e.loop.ponderDuration >= soft / 2 && e.search.previousScore < e.loop.ponderScore + 5 &&
      e.loop.ponderComplete) {
    char s[32];
    e.out.Log("Using ponder move: %s score %s\n", MoveToSan(p, e.loop.ponderReply).c_str(),
              FormatScore(e.loop.ponderScore, s));
    e.search.bestMove = e.loop.ponderReply;
    e.search.bestScore = e.loop.ponderScore;
    e.search.ponderMove = e.loop.ponderReplyPonder;
    // True tells Think that bestMove, bestScore and ponderMove are already set, so no search
    // follows.
    return true;
  }
  int64_t hard = 0;
  int64_t increment = e.settings.increment[p.side];
  // The increment rule applies only in pure increment play: a positive increment, no moves per
  // control from "level" and no UCI "movestogo". BaseSoftLimit's soft value is passed by pointer
  // and may be changed while hard is filled in.
  if (increment > 0 && e.settings.movesPerControl == 0 && e.settings.movesToGo == 0)
    IncrementTimeLimits(e.settings.timeLeft, increment, &soft, &hard);
  else
    FinishTimeLimits(e.settings.timeLeft, &soft, &hard);
  e.search.softLimit = soft;
  e.search.hardLimit = hard;
  char t[32];
  e.out.Log("Time allocated: %s\n", FormatTime(soft, t));
  return false;
}

// Chooses the engine's move for the side to move: book, time, search,
// resignation and draw bookkeeping. The best move is 0 when there is none.
void Think(Engine& e) {
  Position& p = e.position;
  // Tells the evaluation which side the engine plays in this search, including during analysis.
  e.search.eval.engineSide = p.side;
  // Only a "draw" that PollInputDuringSearch sees during this search sets the flag again, so an
  // offer counts for one move.
  e.modes.drawOffered = false;
  e.search.bestMove = 0;
  e.search.ponderMove = 0;
  // With a refused UCI position the best move stays 0, which ReplyBestMove turns into "bestmove
  // 0000".
  if (e.out.protocol == kUci && e.loop.positionRefused) {
    e.search.bestScore = 0;
    return;
  }
  // The incrementally kept key must equal one computed from the board. A mismatch ends the program
  // after the diagram is shown.
  if (ComputeKey(p) != PositionKey(p)) {
    ShowDiagram(e, false);
    e.out.Log("Lost hash key\n");
    e.out.FatalExit(1);
  }
  // Results and resignations belong to games played over xboard or the
  // console, never to analysis or UCI.
  bool playing = e.out.protocol != kUci && !e.modes.analyze;
  if (!HasLegalMove(p)) {
    if (playing) AnnounceNoMoves(e);
    // -32767 marks being mated and 0 marks stalemate, for callers that read the score after there
    // was no move.
    e.search.bestScore = InCheck(p) ? -32767 : 0;
    return;
  }
  if (playing && IsRepetitionInGame(p)) {
    e.out.ResultLine("1/2-1/2 {Drawn by repetition}\n");
    e.game.inProgress = false;
    return;
  }
  // The game's engine side is what "result" later hands to book learning.
  if (!e.modes.analyze) e.game.engineSide = p.side;
  // Every position where the book has no move adds a miss. From the third miss on, this game no
  // longer asks the book.
  if (e.settings.bookEnabled && e.game.bookMisses < 3 && !e.modes.analyze) {
    MoveCode m = e.book.Move(p, e.out);
    if (m) {
      e.search.bestMove = m;
      e.search.bestScore = 0;
      return;
    }
    ++e.game.bookMisses;
  }
  if (!e.modes.analyze && AllocateTime(e)) return;
  // The hash age is advanced unless this search follows a pondered move that the opponent actually
  // played, with pondering on.
  if (!(e.modes.predictedMoveSeen && e.settings.ponderEnabled)) e.hash.AdvanceAge();
  int score = IterativeDeepening(e);
  if (playing) {
    // Mate scores in either direction and scores at or above minus the resign value reset the
    // count. The third losing search in a row resigns, but only if the opponent has more than 200
    // centiseconds (2 s) on the clock.
    if (IsMateScore(score) || score >= -e.config.Value(kResign)) {
      e.game.losingCount = 0;
    } else if (++e.game.losingCount > 2 && e.settings.opponentTime > 200) {
      e.out.ResultLine(p.side == kWhite ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
      e.game.inProgress = false;
    }
    // Counts searches in a row that scored exactly 0 or exactly the contempt value. SearchTurn and
    // "draw" use the count to offer draws.
    if (score == 0 || score == e.game.contempt)
      ++e.game.drawishCount;
    else
      e.game.drawishCount = 0;
  }
  // AllocateTime compares this score with the next ponder score before it reuses a ponder reply.
  e.search.previousScore = score;
  ReportStatistics(e);
  e.out.Log("\n");
}

// Searches on the opponent's time after the engine moved (xboard and
// console play), on the predicted reply when one is known.
void Ponder(Engine& e) {
  Position& p = e.position;
  // Ponder runs only outside UCI, so a game without moves is ended here just as Think would end
  // it.
  if (!HasLegalMove(p)) {
    AnnounceNoMoves(e);
    return;
  }
  // While this flag is set, PollInputDuringSearch answers "ping" at once instead of keeping it.
  e.modes.pondering = true;
  e.search.softLimit = e.search.hardLimit = kNoLimit;
  e.hash.AdvanceAge();
  if (!e.search.ponderMove) {
    // If the search left no ponder move, the hash table's move for the position after the engine's
    // move is used, which may also be 0.
    e.search.ponderMove = e.hash.MoveFor(PositionKey(p));
    e.out.Log("Got ponder move from hash table\n");
  }
  MoveCode predicted = e.search.ponderMove;
  e.loop.ponderReply = 0;
  e.loop.ponderReplyPonder = 0;
  e.loop.predictedMove = 0;
  // Neither source comes from this position's move list, so the move must pass both checks before
  // MakeMove may change the board.
  if (predicted && IsMovePlayable(p, predicted) && IsLegal(p, predicted)) {
    e.out.Log("Pondering: %s\n", MoveToSan(p, predicted).c_str());
    e.loop.predictedMove = predicted;
    MakeMove(p, predicted);
    // If the predicted move mates or stalemates, nothing is searched and ponderReply stays 0, so
    // AllocateTime cannot reuse it.
    if (HasLegalMove(p)) {
      IterativeDeepening(e);
      e.loop.ponderReply = e.search.bestMove;
      e.loop.ponderReplyPonder = e.search.ponderMove;
    }
    // The same move code must be given to UnmakeMove, and it restores the position the opponent is
    // to move in.
    UnmakeMove(p, predicted);
  } else {
    e.out.Log("Pondering...\n");
    // Without a prediction the search runs with the opponent to move, and ponderReply stays 0.
    IterativeDeepening(e);
  }
  // These three values are what AllocateTime's reuse test reads once the opponent has moved.
  e.loop.ponderScore = e.search.bestScore;
  e.loop.ponderDuration = SearchElapsed(e.search);
  e.loop.ponderComplete = e.search.lastIterationComplete;
  e.modes.pondering = false;
  // A ponder search that ran out of depth is not repeated; one stopped by
  // input resumes after the command unless that was the opponent's move.
  if (!e.loop.linePending) e.modes.ponderPending = false;
  ReportStatistics(e);
}

// ---------------------------------------------------------------- input

// Keeps a line for the loop to execute next.
void KeepLine(Engine& e, const char* line) {
  // Only one line can be kept. Both readers stop as soon as linePending is set, so a kept line is
  // not overwritten before MainLoop runs it.
  strcpy(e.loop.pendingLine, line);
  e.loop.linePending = true;
}

// The next non-empty line waiting on standard input, read without blocking;
// false when none is waiting or a line is kept already. The end of input is
// kept as "quit".
bool NextWaitingLine(Engine& e, char* line) {
  // Empty lines are skipped. At the end of input "quit" is kept, and because linePending is then
  // true the loop ends and false is returned.
  while (!e.loop.linePending && e.input.Waiting()) {
    const int n = e.input.ReadLine(line);
    if (n < 0)
      KeepLine(e, "quit");
    else if (n > 0)
      return true;
  }
  return false;
}

// Reads the input while perft counts, as during a search: "isready" is
// answered at once, any other line is kept for the loop and stops the count
// (true).
bool PollInputDuringPerft(Engine& e) {
  char line[kMaxLine + 1];
  // The log marks lines read during the count with braces, while ExecuteCommand marks its lines
  // with square brackets.
  while (NextWaitingLine(e, line)) {
    e.out.Log("{%s}\n", line);
    if (!strcmp(line, "isready"))
      Reply("readyok\n");
    else
      KeepLine(e, line);
  }
  // True is the stop signal for the perft callback. The kept line runs once PrintPerft returns to
  // MainLoop.
  return e.loop.linePending;
}

// UCI: after "go infinite" or "go ponder" the best move waits for "stop" or
// "ponderhit", also when the search ended by itself.
void WaitForStop(Engine& e) {
  char line[kMaxLine + 1];
  while (!e.loop.linePending) {
    // Unlike the polling readers, this read blocks, because the UCI best move must not be sent
    // before "stop" or "ponderhit".
    int n = e.input.ReadLine(line);
    if (n < 0) {
      KeepLine(e, "quit");
      return;
    }
    e.out.Log("{%s}\n", line);
    if (!strcmp(line, "stop")) return;
    if (!strcmp(line, "ponderhit")) {
      // After "ponderhit" the search counts as a normal one, so SearchTurn then clears pondering
      // and replies.
      e.modes.pondering = false;
      return;
    }
    if (!strcmp(line, "isready")) {
      Reply("readyok\n");
      continue;
    }
    // An empty line neither ends the wait nor becomes the kept line.
    if (n == 0) continue;
    // Anything else ends the wait; it runs after the best move is given.
    KeepLine(e, line);
  }
}

void ReplyBestMove(Engine& e) {
  // No move is possible after a refused position or in a game that has already ended; "0000" is
  // the UCI null move.
  if (!e.search.bestMove) {
    Reply("bestmove 0000\n");
    return;
  }
  if (e.search.ponderMove)
    Reply("bestmove %s ponder %s\n", MoveToCoordinate(e.search.bestMove, true).c_str(),
          MoveToCoordinate(e.search.ponderMove, true).c_str());
  else
    Reply("bestmove %s\n", MoveToCoordinate(e.search.bestMove, true).c_str());
}

// Three branches: analysis, idle pondering outside UCI, and a search for a move that is then sent
// or played.
void SearchTurn(Engine& e) {
  Position& p = e.position;
  if (e.out.protocol == kConsole && e.settings.printDiagram) ShowDiagram(e, false);
  // Killer moves are cleared and the history scores are aged before every turn, including ponder
  // turns.
  ClearKillers(e.search);
  AgeHistory(e.search);
  if (e.modes.analyze) {
    e.search.softLimit = e.search.hardLimit = kNoLimit;
    // Multi-PV analysis skips Think, so it sets the engine side and clears the best move itself.
    // Without legal moves or with a refused UCI position it searches nothing.
    if (e.settings.multiPv > 1) {
      e.search.eval.engineSide = p.side;
      e.search.bestMove = 0;
      if (HasLegalMove(p) && !(e.out.protocol == kUci && e.loop.positionRefused)) {
        MultiPvAnalysis(e, e.settings.multiPv);
        ReportStatistics(e);
      }
    } else {
      Think(e);
    }
    e.modes.searchNow = false;
    if (e.out.protocol == kUci) {
      // Analysis from "go infinite" always waits for "stop" before the best move is sent, even if
      // the search ended by itself.
      WaitForStop(e);
      ReplyBestMove(e);
    }
    e.modes.pondering = false;
    return;
  }
  // Outside UCI the loop reaches this branch when pondering is due. Clearing ponderPending when
  // pondering is off or the game is over keeps MainLoop from coming back.
  if (!e.modes.searchNow && e.out.protocol != kUci) {
    if (e.settings.ponderEnabled && e.modes.ponderPending && e.game.inProgress)
      Ponder(e);
    else
      e.modes.ponderPending = false;
    return;
  }
  // Set before the search, so that after the engine's move MainLoop's ponder condition holds. The
  // UCI branch clears it again.
  e.modes.ponderPending = true;
  Think(e);
  e.modes.searchNow = false;
  char s[32];
  if (e.out.protocol == kUci) {
    // After "go ponder" the reply waits for "ponderhit" or "stop", unless a "ponderhit" during the
    // search has already cleared the flag.
    if (e.modes.pondering) WaitForStop(e);
    e.modes.pondering = false;
    e.modes.ponderPending = false;
    ReplyBestMove(e);
    if (e.search.bestMove)
      e.out.Log("Best move: %s score %s\n\n", MoveToSan(p, e.search.bestMove).c_str(),
                FormatScore(e.search.bestScore, s));
    return;
  }
  // A prediction counts only for the move just searched; PlayTextMove sets it again when the next
  // predicted move arrives.
  e.modes.predictedMoveSeen = false;
  if (!e.game.inProgress || !e.search.bestMove) return;
  // The engine offers a draw back only when the opponent offered one during this search, three
  // drawish searches have come in a row, and fewer than 21 non-pawn units remain.
  if (e.modes.drawOffered && e.game.drawishCount >= 3 && NonPawnUnits(e.position) < 21)
    e.out.ResultLine("offer draw\n");
  if (e.out.protocol == kXboard)
    Reply("move %s\n", MoveToCoordinate(e.search.bestMove, true).c_str());
  e.out.Log("Best move: %s score %s\n\n", MoveToSan(p, e.search.bestMove).c_str(),
            FormatScore(e.search.bestScore, s));
  // Outside UCI the engine plays its move on the game board itself. In console mode this is the
  // only place the move appears besides the log.
  PlayGameMove(p, e.game, e.search.bestMove);
  // The fifty-move counter counts plies, so 100 means fifty moves by each side.
  if (Fifty(p) >= 100) {
    e.out.ResultLine("1/2-1/2 {Drawn by 50-move rule}\n");
    e.game.inProgress = false;
  } else if (e.game.drawishCount >= 3 && e.game.drawishCount % 3 == 0 &&
             NonPawnUnits(e.position) < 21) {
    e.out.ResultLine("offer draw\n");
  }
}

// ---------------------------------------------------------------- commands

bool LooksLikeMove(const char* w) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Accepts a letter, digit, letter, digit at the start, so "e2e4" and "e7e8q" qualify but "Nf3"
  // and "O-O" do not. ParseMove then decides what the text really is.
  return strlen(w) >= 4 && letter(w[0]) && digit(w[1]) && letter(w[2]) && digit(w[3]);
}

// Plays a move given as text on the game board; false when it is refused.
bool PlayTextMove(Engine& e, const char* text) {
  Position& p = e.position;
  MoveCode m = ParseMove(p, text);
  // ParseMove can return a move of the wrong colour, so its mover is compared with the side to
  // move before the playability and legality tests.
  bool ok = m && ColourOf(MoveMover(m)) == p.side && IsMovePlayable(p, m) && IsLegal(p, m);
  if (ok) {
    PlayGameMove(p, e.game, m);
    // Matching the move pondered on enables AllocateTime's ponder reuse and keeps Think from
    // advancing the hash age.
    if (m == e.loop.predictedMove) {
      e.out.Log("Predicted move!!\n");
      e.modes.predictedMoveSeen = true;
    }
    // In force mode moves are only recorded, and the engine does not answer them.
    if (!e.modes.force) e.modes.searchNow = true;
    return true;
  }
  ShowDiagram(e, false);
  e.out.Log("Cannot accept %s\n", text);
  if (e.out.protocol == kXboard) {
    if (m)
      Reply("Illegal move: %s%s\n", kSquareNames[MoveFrom(m)], kSquareNames[MoveTo(m)]);
    else
      Reply("Illegal move: %s\n", text);
    e.modes.searchNow = false;
  } else if (e.out.protocol == kConsole) {
    e.out.Log("Invalid move: %s\n", m ? MoveToCoordinate(m, false).c_str() : "Nomove");
    // In console mode a refused move ends the program.
    e.out.FatalExit(1);
  }
  return false;
}

void EditMode(Engine& e) {
  Position& p = e.position;
  char board[64];
  for (int sq = 0; sq < 64; ++sq) board[sq] = 0;
  // Index 0 is a blank so that a piece type, 1 for pawn up to 6 for king, indexes its letter.
  // Adding 32 turns an upper-case letter into lower case for Black.
  static const char kLetters[] = " PNBRQK";
  for (int sq = 0; sq < 64; ++sq) {
    int piece = p.board[sq];
    if (piece) {
      char c = kLetters[TypeOf(piece)];
      board[sq] = ColourOf(piece) == kWhite ? c : char(c + 32);
    }
  }
  int castle = Castling(p);
  // Pieces placed in edit mode are White until "c" switches to Black; there is no way back to
  // White within the same edit.
  bool black = false;
  char line[kMaxLine + 1];
  for (;;) {
    if (e.out.protocol != kXboard) e.out.Log("Edit> ");
    if (e.input.ReadLine(line) < 0) break;
    if (!strcmp(line, ".")) break;
    if (!strcmp(line, "#")) {
      for (char& c : board) c = 0;
      continue;
    }
    if (!strcmp(line, "c")) {
      black = true;
      continue;
    }
    static const struct {
      const char* text;
      int bit;
    } kRights[] = {
        {"w00", kCastleWK}, {"w000", kCastleWQ}, {"b00", kCastleBK}, {"b000", kCastleBQ}};
    bool handled = false;
    // "+w00" grants and "-b000" removes a single castling right. The strings are compared whole,
    // so "w00" does not match "w000".
    if (line[0] == '+' || line[0] == '-') {
      for (const auto& r : kRights)
        if (!strcmp(line + 1, r.text)) {
          castle = line[0] == '+' ? castle | r.bit : castle & ~r.bit;
          handled = true;
        }
    }
    if (handled) continue;
    const char* kind = line[0] ? strchr("PpRrNnBbQqKkXx", line[0]) : nullptr;
    if (kind && strlen(line) >= 3) {
      // Only three-character commands such as "Pe4" or "xe4" name a square. Longer text gets -1
      // and is reported as outside the board.
      int sq = strlen(line) == 3 ? ParseSquare(line + 1) : -1;
      if (sq < 0) {
        e.out.Log("Edit outside board\n");
        continue;
      }
      char c = char(line[0] & ~32);  // upper case
      // "X" empties the square. Other letters are stored in upper case for White and lower case
      // for Black, since the case of the typed letter is ignored.
      board[sq] = c == 'X' ? 0 : (black ? char(c | 32) : c);
      continue;
    }
    e.out.Log("Uknown edit command\n");
  }
  // Rights whose king or rook left its home square go.
  if (board[E1] != 'K') castle &= ~(kCastleWK | kCastleWQ);
  if (board[H1] != 'R') castle &= ~kCastleWK;
  if (board[A1] != 'R') castle &= ~kCastleWQ;
  if (board[E8] != 'k') castle &= ~(kCastleBK | kCastleBQ);
  if (board[H8] != 'r') castle &= ~kCastleBK;
  if (board[A8] != 'r') castle &= ~kCastleBQ;
  std::string fen;
  // Ranks go from 8 down to 1 and runs of empty squares become digits. For example, the rank r . .
  // . k . . r gives "r3k2r".
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      char c = board[rank * 8 + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  // The side to move is taken from the position before the edit.
  fen += p.side == kWhite ? " w " : " b ";
  std::string rights;
  if (castle & kCastleWK) rights += 'K';
  if (castle & kCastleWQ) rights += 'Q';
  if (castle & kCastleBK) rights += 'k';
  if (castle & kCastleBQ) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  // Editing never gives an en-passant square.
  fen += " -";
  SetUpGame(e, fen.c_str());
  ShowDiagram(e, false);
}

void SetSideToMove(Engine& e, int side) {
  Position& p = e.position;
  if (p.side == side) return;
  // The side that would not be to move may not stand in check.
  if (InCheck(p)) {
    e.out.Log("Illegal position: %s would be in check with the other side to move\n",
              p.side == kWhite ? "White" : "Black");
    return;
  }
  p.side = side;
  // The current stack entry is edited directly and no move is made. The en-passant square belonged
  // to the other side's turn, and the key is recomputed because the side to move has changed.
  p.states[p.sp].enPassant = 0;
  p.states[p.sp].key = ComputeKey(p);
}

void PrintPerft(Engine& e, const char* depthText) {
  long depth = 0;
  if (!NumberArgument(e.out, "perft", depthText, 1, kMaxPerftDepth, &depth)) return;
  // A long count can be stopped like a search.
  const PerftDivision division =
      PerftDivide(e.position, int(depth), [&e] { return PollInputDuringPerft(e); });
  Reply("%s", FormatPerftDivide(division).c_str());
}

void UciGo(Engine& e, const Words& w) {
  Position& p = e.position;
  // Every "go" resets these limits, so a depth, node count or mate search from one "go" does not
  // carry over to the next.
  e.settings.maxDepth = kMaxDepth;
  e.modes.searchNow = true;
  e.modes.analyze = false;
  e.settings.fixedTime = 0;
  e.settings.movesToGo = 0;
  e.settings.maxNodes = 0;
  e.settings.mateMoves = 0;
  e.modes.pondering = false;
  bool timed = false;
  bool depthGiven = false;
  long v = 0;
  for (int i = 1; i < w.count; ++i) {
    const char* word = w[i];
    bool hasValue = i + 1 < w.count;
    if (!strcmp(word, "perft")) {
      e.modes.searchNow = false;
      // "go perft N" counts instead of searching, so searchNow is cleared and the rest of the
      // words are ignored.
      if (hasValue) PrintPerft(e, w[++i]);
      return;
    } else if (!strcmp(word, "searchmoves")) {
      e.out.Log("FIXME go ... %s\n", word);
      while (i + 1 < w.count && LooksLikeMove(w[i + 1])) {
        e.out.Log("FIXME undefined command\n");
        ++i;
      }
    } else if (!strcmp(word, "ponder")) {
      // With "go ponder" SearchTurn holds the best move until "ponderhit" or "stop"; pondering as
      // the xboard side understands it is not used.
      e.modes.pondering = true;
      e.settings.ponderEnabled = true;
      e.modes.predictedMoveSeen = false;
      e.modes.ponderPending = false;
    } else if (!strcmp(word, "wtime") || !strcmp(word, "btime")) {
      // Only the clock of the side to move is kept, converted from milliseconds to centiseconds;
      // wtime 65432 becomes 6543.
      if (hasValue && NumberArgument(e.out, word, w[++i], 0, 2147483647L, &v) &&
          p.side == (word[0] == 'w' ? kWhite : kBlack)) {
        e.settings.timeLeft = v / 10;
        timed = true;
      }
    } else if (!strcmp(word, "winc") || !strcmp(word, "binc")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 0, 2147483647L, &v))
        e.settings.increment[word[0] == 'w' ? kWhite : kBlack] = int(v / 10);
    } else if (!strcmp(word, "movestogo")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 0, 1000, &v))
        e.settings.movesToGo = int(v);
    } else if (!strcmp(word, "nodes")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 1, 2147483647L, &v))
        e.settings.maxNodes = uint64_t(v);
    } else if (!strcmp(word, "mate")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 1, kMaxPly / 2, &v))
        e.settings.mateMoves = int(v);
    } else if (!strcmp(word, "depth")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 1, kMaxPly, &v)) {
        e.settings.maxDepth = int(v) * kPly;
        depthGiven = true;
      }
    } else if (!strcmp(word, "movetime")) {
      if (hasValue && NumberArgument(e.out, word, w[++i], 1, 2147483647L, &v)) {
        // Milliseconds are turned into centiseconds with a floor of 1, so movetime 5 still gives 1
        // centisecond.
        e.settings.fixedTime = v / 10 > 0 ? v / 10 : 1;
        timed = true;
      }
    } else if (!strcmp(word, "infinite")) {
      // "infinite" switches to analysis, which sets no time limits and waits for "stop".
      e.modes.analyze = true;
      e.settings.timeLeft = 300000000;
      e.modes.searchNow = true;
    } else {
      e.out.Log("FIXME undefined command\n");
    }
  }
  // A mate in N moves lies within 2N - 1 plies; two plies more leave room
  // for the pruning next to the horizon. Without a depth of its own the
  // search ends there when no mate was found.
  if (e.settings.mateMoves && !depthGiven)
    e.settings.maxDepth = std::min(kMaxDepth, (2 * e.settings.mateMoves + 1) * kPly);
  // Without wtime, btime or movetime the search gets no time limit and is bounded only by depth,
  // nodes or "stop".
  e.loop.untimedGo = !timed;
}

// UCI: the interface's position is not the engine's; says so once.
void RefusePosition(Engine& e, const char* reason) {
  // Think and SearchTurn check this flag and search nothing until the next "position" command
  // clears it.
  e.loop.positionRefused = true;
  if (e.out.protocol == kUci)
    Reply("info string position refused (%s): nothing is searched until the next position\n",
          reason);
}

void UciPosition(Engine& e, const Words& w, const char* line) {
  // Each "position" starts unrefused; any failure below sets the flag again.
  e.loop.positionRefused = false;
  int i = 1;
  bool startpos = w.Is(1, "startpos");
  std::string fen;
  if (startpos) {
    i = 2;
  } else if (w.Is(1, "fen")) {
    // FEN words are joined with single blanks up to "moves", so extra white space in the command
    // does not reach the parser.
    for (i = 2; i < w.count && !w.Is(i, "moves"); ++i) {
      if (!fen.empty()) fen += ' ';
      fen += w[i];
    }
  } else {
    e.out.Log("Unknown command, %s\n", line);
    RefusePosition(e, "neither startpos nor fen");
    return;
  }
  if (!SetUpGame(e, startpos ? nullptr : fen.c_str())) {
    RefusePosition(e, "bad FEN");
    return;
  }
  if (w.Is(i, "moves")) {
    // Moves are played one at a time. After an illegal move the moves before it stay on the board,
    // but the position is refused.
    for (++i; i < w.count; ++i) {
      MoveCode m = ParseLegalMove(e.position, w[i]);
      if (!m) {
        e.out.Log("Illegal move %s\n", w[i]);
        RefusePosition(e, "illegal move");
        break;
      }
      PlayGameMove(e.position, e.game, m);
    }
  }
  if (startpos) {
    // A game that did not grow since the previous "startpos" is a new one
    // (or a take-back): forget what the last searches learnt. A game that
    // grew is the same game going on, whose previous score the time
    // allocation needs.
    if (e.game.plies <= e.loop.startposPlies) {
      // For example, if the last "startpos" reached 10 plies, a new one with 12 plies continues
      // the game, while one with 10 or fewer starts over. Clear gets true only when the keep-hash
      // setting is 0.
      e.hash.Clear(e.config.Value(kKeepHash) == 0);
      ClearHistory(e.search);
      ClearKillers(e.search);
      e.game.contempt = 0;
      e.search.previousScore = 0;
    }
    e.loop.startposPlies = e.game.plies;
  }
}

void UciSetOption(Engine& e, const Words& w) {
  // setoption name <name words> [value <value words>]
  std::string name, value;
  // Option names can contain blanks, so "setoption name Clear Hash" gives the name "Clear Hash"
  // and an empty value.
  int i = 1;
  if (w.Is(1, "name"))
    for (i = 2; i < w.count && !w.Is(i, "value"); ++i)
      name += (name.empty() ? "" : " ") + std::string(w[i]);
  if (w.Is(i, "value"))
    for (++i; i < w.count; ++i) value += (value.empty() ? "" : " ") + std::string(w[i]);
  long v = 0;
  if (name == "MultiPV") {
    if (NumberArgument(e.out, "MultiPV", value.c_str(), 1, kMaxMultiPv, &v))
      e.settings.multiPv = int(v);
  } else if (name == "Hash") {
    if (NumberArgument(e.out, "Hash", value.c_str(), 1, 1024, &v)) {
      // The size is stored as text in megabytes, such as "64M" for 64, before AllocateHash reads
      // it back and rebuilds the table.
      e.config.Set(kHash, (std::to_string(v) + "M").c_str());
      AllocateHash(e);
    }
  } else if (name == "Clear Hash") {
    e.hash.Clear(true);
  } else if (name == "Reductions") {
    // Only the exact words "true" and "false" are accepted; anything else leaves the setting
    // unchanged.
    if (value == "true" || value == "false")
      e.config.Set(kReductions, value == "true" ? "1" : "0");
    else
      e.out.Log("Invalid value for Reductions: %s\n", value.c_str());
  } else if (name == "NalimovPath") {
    // The tablebase path option initialises the tables only when tablebases are not disabled.
    if (!e.tablebases.disabled) InitTablebasesFrom(e, value.c_str());
  } else if (name == "NalimovCache") {
    if (NumberArgument(e.out, "NalimovCache", value.c_str(), 1, 128, &v) && e.tablebases.Ready()) {
      // Megabytes are turned into bytes, so 8 becomes 8,388,608. The cache is rebuilt only when
      // tablebases are ready.
      e.tablebases.cacheBytes = int64_t(v) * 1048576;
      e.out.Log("Initializing tablebase cache: %s\n",
                FormatHashSize(uint64_t(e.tablebases.cacheBytes)).c_str());
      e.tablebases.InitCache(e.tablebases.cacheBytes);
    }
  } else {
    // Unknown options are logged with all their words so that they can be seen.
    std::string text = "Ignored:";
    for (int k = 0; k < w.count; ++k) text += std::string(" ") + w[k];
    e.out.Log("%s\n", text.c_str());
  }
}

void Uci(Engine& e) {
  e.out.protocol = kUci;
  // UCI pondering goes through "go ponder" and "ponderhit", so the xboard-style pondering after a
  // move is turned off. With moves per control cleared, only "movestogo" decides whether
  // AllocateTime uses the increment rule.
  e.settings.ponderEnabled = false;
  e.settings.movesPerControl = 0;
  Reply("id name Corvane %s\n", kVersion);
  Reply("id author the Tavolin Express developers\n");
  // The names offered here must match the strings UciSetOption compares, including the blank in
  // "Clear Hash".
  Reply("option name Hash type spin min 1 max 1024 default 32\n");
  Reply("option name MultiPV type spin min 1 max 20 default 1\n");
  Reply("option name NalimovPath type string default tb\n");
  Reply("option name NalimovCache type spin min 1 max 128 default 1\n");
  Reply("option name Clear Hash type button\n");
  Reply("option name Reductions type check default %s\n",
        e.config.Value(kReductions) ? "true" : "false");
  Reply("uciok\n");
}

void Level(Engine& e, const char* line) {
  // level MPS BASE INC; BASE is minutes or minutes:seconds.
  Words w(line);
  long mps = 0, minutes = 0, seconds = 0;
  // For "level 40 5 0" this gives 40 moves, 5 minutes and no increment. For "level 0 2:30 1.5" the
  // base time is 150 seconds.
  if (!NumberArgument(e.out, "level", w[1], 0, 1000, &mps)) return;
  std::string base = w[2];
  size_t colon = base.find(':');
  if (!NumberArgument(e.out, "level", base.substr(0, colon).c_str(), 0, 100000, &minutes)) return;
  if (colon != std::string::npos &&
      !NumberArgument(e.out, "level", base.substr(colon + 1).c_str(), 0, 59, &seconds))
    return;
  // The increment may carry a fraction of a second.
  double inc = atof(w[3]);
  // The increment is clamped to 0..3600 seconds. It is stored in centiseconds, so 1.5 becomes 150,
  // while the base time is kept in seconds.
  if (inc < 0) inc = 0;
  if (inc > 3600) inc = 3600;
  e.settings.movesPerControl = int(mps);
  e.settings.baseTime = int(minutes * 60 + seconds);
  e.settings.increment[kWhite] = e.settings.increment[kBlack] = int(inc * 100);
}

void NewCommand(Engine& e) {
  // When the loop flag is set, the hash table and search memory survive "new"; killer moves are
  // cleared in either case.
  if (!e.loop.fritz) {
    e.hash.Clear(e.config.Value(kKeepHash) == 0);
    ForgetSearchMemory(e);
  }
  ClearKillers(e.search);
  SetUpGame(e, nullptr);
  e.game.contempt = 0;
  e.modes.searchNow = false;
  e.modes.force = false;
  // 30,000 centiseconds is five minutes, which serves until a "time" command gives the real clock.
  e.settings.timeLeft = 30000;
  e.modes.ponderPending = false;
}

}  // namespace

// ---------------------------------------------------------------- public

void AllocateHash(Engine& e) {
  // The configured size is clamped before allocation, and the program exits if the memory cannot
  // be had.
  uint64_t bytes = ClampHashBytes(uint64_t(e.config.Value(kHash)));
  e.out.Log("Total hash size %s\n", FormatHashSize(bytes).c_str());
  if (!e.hash.Allocate(bytes)) {
    fputs("malloc: ran out of memory\n", stderr);
    e.out.FatalExit(1);
  }
}

bool SetUpGame(Engine& e, const char* fen) {
  // A null FEN starts a new game from the initial position. Otherwise the setup's error text is
  // logged and false is returned.
  if (!fen) {
    NewGame(e.position, e.game);
  } else {
    std::string error = SetupGame(e.position, e.game, fen);
    if (!error.empty()) {
      e.out.Log("%s", error.c_str());
      return false;
    }
  }
  return true;
}

void InitTablebasesFrom(Engine& e, const char* directories) {
  e.out.Log("Initializing tablebases: %s\n", directories);
  // When no table is found, no cache is set up. A cache size set by option takes precedence over
  // the configured one.
  if (e.tablebases.Init(directories, e.out) == 0) {
    e.out.Log("No endgame tables found\n");
    return;
  }
  int64_t bytes = e.tablebases.cacheBytes ? e.tablebases.cacheBytes : e.config.Value(kEgtbHashSize);
  e.tablebases.InitCache(bytes);
}

void PollInputDuringSearch(Engine& e) {
  char line[kMaxLine + 1];
  while (NextWaitingLine(e, line)) {
    // "." asks for a status report during a search and is not logged.
    if (!strcmp(line, ".")) {
      ReportStatus(e);
      continue;
    }
    e.out.Log("{%s}\n", line);
    Words w(line);
    if (w.Is(0, "draw")) {
      e.modes.drawOffered = true;
    } else if (w.Is(0, "ponderhit")) {
      e.modes.pondering = false;
    } else if (w.Is(0, "ping") && e.modes.pondering && e.out.protocol != kUci) {
      Reply("pong %s\n", w[1]);
    } else if (w.Is(0, "accepted")) {
    } else if (w.Is(0, "post")) {
      e.settings.post = true;
    } else if (w.Is(0, "nopost")) {
      e.settings.post = false;
    } else if (w.Is(0, "isready") && e.out.protocol == kUci) {
      Reply("readyok\n");  // UCI: answered at once, the search goes on
    } else {
      // Any other line, such as a UCI "stop" or an xboard move, is kept and ends the search.
      // "stop" then runs later as a command that does nothing.
      KeepLine(e, line);
    }
  }
  // Aborting on a kept line, including the "quit" kept at the end of input, makes MainLoop run
  // that line as soon as the search returns.
  if (e.loop.linePending) e.search.abort = true;
}

void ExecuteCommand(Engine& e, const char* line) {
  if (e.input.droppedLine) {
    // If the input dropped an overlong "position" line, the UCI position is refused, because the
    // engine's board no longer matches the interface's.
    if (e.out.protocol == kUci && !strcmp(e.input.droppedWord, "position"))
      RefusePosition(e, "line too long");
    e.input.droppedLine = false;
  }
  Words w(line);
  // The line that chooses a protocol is logged in it: in UCI and xboard mode
  // standard output carries nothing but protocol lines.
  if (w.Is(0, "uci")) e.out.protocol = kUci;
  if (w.Is(0, "xboard")) e.out.protocol = kXboard;
  e.out.Log("[%s]\n", line);
  // Empty lines are logged but do nothing else.
  if (w.count == 0) return;
  const char* c = w[0];
  Position& p = e.position;
  long v = 0;
  // A word that looks like a move is tried as one before any command name is compared.
  if (LooksLikeMove(c)) {
    PlayTextMove(e, c);
  } else if (!strcmp(c, "undo")) {
    // "undo" takes back a single ply, and in analysis the search starts again on the new position.
    if (TakeBackGameMove(p, e.game) && e.modes.analyze) e.modes.searchNow = true;
  } else if (!strcmp(c, "remove")) {
    // xboard takes back the user's last move and the engine's reply; the
    // move pondered on belongs to the game as it was.
    if (TakeBackGameMove(p, e.game)) TakeBackGameMove(p, e.game);
    // The game continues after "remove", and every prediction is dropped so that no ponder result
    // from before is reused.
    e.game.inProgress = true;
    e.loop.predictedMove = 0;
    e.search.ponderMove = 0;
    e.modes.predictedMoveSeen = false;
    e.modes.ponderPending = false;
    if (e.modes.analyze) e.modes.searchNow = true;
  } else if (!strcmp(c, "xboard")) {
    // In xboard mode interrupt signals no longer end the program. Tablebases are loaded from the
    // configured path when it is not empty.
    signal(SIGINT, SIG_IGN);
    e.out.protocol = kXboard;
    e.modes.force = false;
    e.modes.searchNow = false;
    if (!e.tablebases.disabled && *e.config.Text(kTbPath))
      InitTablebasesFrom(e, e.config.Text(kTbPath));
  } else if (!strcmp(c, "protover")) {
    // Each feature once; "done=1" ends the list, so it comes last.
    Reply("feature setboard=1\n");
    Reply("feature analyze=1\n");
    Reply("feature myname=\"Corvane %s\"\n", kVersion);
    Reply("feature ping=1\n");
    Reply("feature done=1\n");
  } else if (!strcmp(c, "accepted") || !strcmp(c, "rejected")) {
  } else if (!strcmp(c, "ping")) {
    // The word after "ping" is echoed unchanged, or "" if it is missing.
    Reply("pong %s\n", w[1]);
  } else if (!strcmp(c, "fritz")) {
    // This flag makes "new" keep the hash table and search memory, and it turns on posting.
    e.loop.fritz = true;
    e.settings.post = true;
  } else if (!strcmp(c, "level")) {
    Level(e, line);
  } else if (!strcmp(c, "force")) {
    e.modes.force = true;
    e.modes.searchNow = false;
  } else if (!strcmp(c, "go")) {
    if (e.out.protocol == kUci) {
      UciGo(e, w);
    } else {
      e.modes.force = false;
      e.modes.searchNow = true;
    }
  } else if (!strcmp(c, "reset")) {
    // Unlike "new", "reset" always clears the whole hash table.
    e.hash.Clear(true);
    ForgetSearchMemory(e);
  } else if (!strcmp(c, "new")) {
    NewCommand(e);
  } else if (!strcmp(c, "name")) {
    e.out.Log("Playing %s\n", RestAfterWords(line, 1));
  } else if (!strcmp(c, "rating")) {
    long a = 0, b = 0;
    if (NumberArgument(e.out, "rating", w[1], 0, 10000, &a) &&
        NumberArgument(e.out, "rating", w[2], 0, 10000, &b)) {
      e.game.engineRating = int(a);
      e.game.opponentRating = int(b);
      // For example, 2400 against 2200 sets contempt to -30. 2300 against 2200 leaves the contempt
      // as it was.
      if (a > b + 150) e.game.contempt = -30;
      e.out.Log("Rating %s %s %d\n", w[1], w[2], e.game.contempt);
    }
  } else if (!strcmp(c, "quit")) {
    e.out.CloseLogFile();
    exit(0);
  } else if (!strcmp(c, "white") || !strcmp(c, "black")) {
    // Goes through SetSideToMove, which refuses the switch when the side to move is in check.
    SetSideToMove(e, c[0] == 'w' ? kWhite : kBlack);
  } else if (!strcmp(c, "display")) {
    ShowDiagram(e, true);
  } else if (!strcmp(c, "hard")) {
    e.settings.ponderEnabled = true;
  } else if (!strcmp(c, "easy")) {
    e.settings.ponderEnabled = false;
  } else if (!strcmp(c, "book")) {
    if (w.count == 1) {
      // Only shows the book move; nothing is played.
      MoveCode m = e.book.Move(p, e.out);
      if (m)
        Reply("Suggested move: %s\n", MoveToSan(p, m).c_str());
      else
        Reply("No book move\n");
    } else {
      if (w.Is(1, "on")) e.settings.bookEnabled = true;
      if (w.Is(1, "off")) e.settings.bookEnabled = false;
      Reply("Book %s\n", e.settings.bookEnabled ? "on" : "off");
    }
  } else if (!strcmp(c, "post")) {
    e.settings.post = true;
  } else if (!strcmp(c, "nopost")) {
    e.settings.post = false;
  } else if (!strcmp(c, "time")) {
    // xboard sends clock times in centiseconds. "otim" feeds the resignation test in Think, which
    // needs more than 200.
    if (NumberArgument(e.out, "time", w[1], 0, 2147483647L, &v)) e.settings.timeLeft = v;
  } else if (!strcmp(c, "otim")) {
    if (NumberArgument(e.out, "otim", w[1], 0, 2147483647L, &v)) e.settings.opponentTime = v;
  } else if (!strcmp(c, "sd") || !strcmp(c, "depth")) {
    // "sd" without a number removes the depth limit. Depths are stored in kPly units, like UCI
    // "depth".
    if (w.count < 2)
      e.settings.maxDepth = kMaxDepth;
    else if (NumberArgument(e.out, c, w[1], 1, kMaxPly, &v))
      e.settings.maxDepth = int(v) * kPly;
  } else if (!strcmp(c, "st")) {
    // Seconds per move.
    if (NumberArgument(e.out, "st", w[1], 0, 86400, &v)) e.settings.fixedTime = v * 100;
  } else if (!strcmp(c, "edit")) {
    EditMode(e);
  } else if (!strcmp(c, "setboard")) {
    // The rest of the line is passed whole, since a FEN contains blanks.
    SetUpGame(e, RestAfterWords(line, 1));
  } else if (!strcmp(c, "analyze")) {
    e.modes.analyze = true;
    // Analysis gets a huge clock and posting, and leaves force mode so that SearchTurn runs.
    e.settings.timeLeft = 300000000;
    e.modes.searchNow = true;
    e.settings.post = true;
    e.modes.force = false;
  } else if (!strcmp(c, "best")) {
    long lines = 0;
    // Multi-PV analysis on demand for 1 to kMaxMultiPv lines, run at once rather than through
    // SearchTurn.
    if (NumberArgument(e.out, "best", w[1], 1, kMaxMultiPv, &lines) && HasLegalMove(p)) {
      ClearKillers(e.search);
      MultiPvAnalysis(e, int(lines));
      ReportStatistics(e);
    }
  } else if (!strcmp(c, ".") || !strcmp(c, "?") || !strcmp(c, "computer")) {
  } else if (!strcmp(c, "ponder")) {
    if (w.Is(1, "on"))
      e.settings.ponderEnabled = true;
    else if (w.Is(1, "off"))
      e.settings.ponderEnabled = false;
    else
      PlayTextMove(e, w[1]);
  } else if (!strcmp(c, "draw")) {
    // A draw offer outside a search is answered only after three drawish searches in a row,
    // without the material test.
    if (e.game.drawishCount >= 3) e.out.ResultLine("offer draw\n");
  } else if (!strcmp(c, "result")) {
    e.game.inProgress = false;
    e.modes.ponderPending = false;
    // An unknown result text leaves e.game.result as it was, but the book still learns from the
    // game for the side the engine played.
    if (w.Is(1, "1-0")) e.game.result = kResultWhiteWon;
    if (w.Is(1, "0-1")) e.game.result = kResultBlackWon;
    if (w.Is(1, "1/2-1/2")) e.game.result = kResultDraw;
    e.book.Learn(p, e.game, e.game.engineSide, e.out);
  } else if (!strcmp(c, "exit")) {
    // Leaves analysis without searching; a search already running was stopped when this line was
    // kept.
    e.modes.analyze = false;
    e.modes.searchNow = false;
  } else if (!strcmp(c, "random")) {
  } else if (!strcmp(c, "uci")) {
    Uci(e);
  } else if (!strcmp(c, "setoption")) {
    UciSetOption(e, w);
  } else if (!strcmp(c, "stop")) {
  } else if (!strcmp(c, "isready")) {
    Reply("readyok\n");
  } else if (!strcmp(c, "ponderhit")) {
    // A "ponderhit" read here, not during a search, marks the predicted move as seen.
    e.modes.predictedMoveSeen = true;
  } else if (!strcmp(c, "position")) {
    UciPosition(e, w, line);
  } else if (!strcmp(c, "perft")) {
    // The depth word is passed as text, and a missing word reaches NumberArgument as "".
    PrintPerft(e, w[1]);
  } else {
    e.out.Log("Unknown command, %s\n", line);
    if (e.out.protocol == kXboard) Reply("Error (unknown command): %s\n", c);
  }
}

int MainLoop(Engine& e) {
  char line[kMaxLine + 1];
  for (;;) {
    // A line kept during a search or wait runs before anything else, so it always follows the
    // search it interrupted.
    if (e.loop.linePending) {
      e.loop.linePending = false;
      strcpy(line, e.loop.pendingLine);
      ExecuteCommand(e, line);
      continue;
    }
    if (e.modes.searchNow) {
      SearchTurn(e);
      continue;
    }
    // Pondering starts only when no input is waiting, so a line that has already arrived is
    // handled first.
    if (!e.modes.force && e.settings.ponderEnabled && e.modes.ponderPending &&
        e.out.protocol != kUci && !e.input.Waiting()) {
      SearchTurn(e);
      continue;
    }
    // The prompt is for a person at a terminal; on a pipe it would run into
    // the first reply of an interface that has not chosen its protocol yet.
    if (e.out.protocol == kConsole && e.input.Terminal()) e.out.Log("corvane: ");
    // The end of input leaves the loop, and the log file is closed before returning 0.
    if (e.input.ReadLine(line) < 0) break;
    ExecuteCommand(e, line);
  }
  e.out.CloseLogFile();
  return 0;
}

}  // namespace corvane
