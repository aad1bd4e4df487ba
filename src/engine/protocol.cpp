#include "protocol.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book.h"
#include "config.h"
#include "eval.h"
#include "game.h"
#include "input.h"
#include "movegen.h"
#include "notation.h"
#include "options.h"
#include "output.h"
#include "perft.h"
#include "report.h"
#include "search.h"
#include "settings.h"
#include "tablebase.h"
#include "timecontrol.h"
#include "tt.h"
#include "version.h"

namespace corvane {

namespace {

constexpr int64_t kNoLimit = 10000000;  // centiseconds: "no time limit"
constexpr int kMaxWords = kMaxLine / 2 + 1;
constexpr int kMaxPerftDepth = 15;

// A line read during a search that the main loop executes next.
char gPendingLine[kMaxLine + 1];
bool gLinePending = false;

// UCI: the current "go" gave no clock and no time per move, so the search
// runs until its depth or "stop".
bool gUntimedGo = false;
// The result of the last ponder search (xboard and console play).
MoveCode gPonderReply = 0;
MoveCode gPonderReplyPonder = 0;
int gPonderScore = 0;
int64_t gPonderDuration = 0;
bool gPonderComplete = false;
// Plies of the game at the previous UCI "position startpos".
int gStartposPlies = 0;
bool gFritz = false;
// Tablebase settings of this process.
int64_t gTbCacheBytes = 0;

// Words of a command line, split at white space (in a copy of the line).
struct Words {
  char text[kMaxLine + 1];
  char* word[kMaxWords];
  int count = 0;

  explicit Words(const char* line) {
    strncpy(text, line, kMaxLine);
    text[kMaxLine] = 0;
    for (char* s = strtok(text, " \t\r\n\f\v"); s && count < kMaxWords;
         s = strtok(nullptr, " \t\r\n\f\v"))
      word[count++] = s;
  }
  const char* operator[](int i) const { return i < count ? word[i] : ""; }
  bool Is(int i, const char* w) const { return i < count && !strcmp(word[i], w); }
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The rest of the line after its first n words.
const char* RestAfterWords(const char* line, int n) {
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
bool NumberArgument(const char* command, const char* text, long low, long high, long* value) {
  if (!ParseNumber(text, -2147483647L - 1, 2147483647L, value)) {
    Log("Invalid value for %s: %s\n", command, text);
    return false;
  }
  if (*value < low) *value = low;
  if (*value > high) *value = high;
  return true;
}

void ShowDiagram(bool always) {
  std::string d = Diagram(gPosition, gGame.plies);
  ShowText(d.c_str(), always);
}

int NonPawnUnits() {
  return gPosition.pieceUnits[kWhite] + gPosition.pieceUnits[kBlack];
}

// "e7e8=q" style move for xboard.
std::string XboardMove(MoveCode m) {
  std::string s = std::string(kSquareNames[MoveFrom(m)]) + kSquareNames[MoveTo(m)];
  static const char* const kSuffix[] = {"", "=n", "=b", "=r", "=q"};
  int promotion = MovePromotion(m);
  if (promotion >= 1 && promotion <= 4) s += kSuffix[promotion];
  return s;
}

// Ends a game with the result of a side without legal moves.
void AnnounceNoMoves() {
  if (InCheck(gPosition))
    ResultLine(gPosition.side == kWhite ? "0-1 {Black mates}\n" : "1-0 {White mates}\n");
  else
    ResultLine("1/2-1/2 {Stalemate}\n");
  gGame.inProgress = false;
}

// Clears the move-ordering and score memory the "new" and "reset" commands
// share.
void ForgetSearchMemory() {
  ClearHistory();
  ClearKillers();
  gPreviousScore = 0;
  gPonderMove = 0;
  gPredictedMove = 0;
  gPredictedMoveSeen = false;
}

void ResizeHash() {
  uint64_t bytes = ClampHashBytes(uint64_t(ConfigValue(kHash)));
  Log("Total hash size %s\n", FormatHashSize(bytes).c_str());
  if (!AllocateHashTables(bytes)) {
    fputs("malloc: ran out of memory\n", stderr);
    FatalExit(1);
  }
}

// ---------------------------------------------------------------- think

// Time limits of a move the engine must make; true when the reply of the
// ponder search is played at once.
bool AllocateTime() {
  Position& p = gPosition;
  if (gProtocol == kUci && gUntimedGo) {
    gSoftLimit = gHardLimit = kNoLimit;
    return false;
  }
  if (gFixedTime) {
    gSoftLimit = gHardLimit = gFixedTime;
    return false;
  }
  int64_t soft =
      BaseSoftLimit(gTimeLeft, gIncrement[p.side], gMovesPerControl, gMovesToGo, gGame.plies);
  if (gPredictedMoveSeen && gPonderEnabled && gPonderReply && gPonderDuration >= soft / 2 &&
      gPreviousScore < gPonderScore + 5 && gPonderComplete) {
    char s[32];
    Log("Using ponder move: %s score %s\n", MoveToSan(p, gPonderReply).c_str(),
        FormatScore(gPonderScore, s));
    gBestMove = gPonderReply;
    gBestScore = gPonderScore;
    gPonderMove = gPonderReplyPonder;
    return true;
  }
  int64_t hard = 0;
  FinishTimeLimits(gTimeLeft, &soft, &hard);
  gSoftLimit = soft;
  gHardLimit = hard;
  char t[32];
  Log("Time allocated: %s\n", FormatTime(soft, t));
  return false;
}

// Chooses the engine's move for the side to move: book, time, search,
// resignation and draw bookkeeping. gBestMove is 0 when there is no move.
void Think() {
  Position& p = gPosition;
  gEngineSide = p.side;
  gDrawOffered = false;
  gBestMove = 0;
  gPonderMove = 0;
  if (ComputeKey(p) != PositionKey(p)) {
    ShowDiagram(false);
    Log("Lost hash key\n");
    FatalExit(1);
  }
  // Results and resignations belong to games played over xboard or the
  // console, never to analysis or UCI.
  bool playing = gProtocol != kUci && !gAnalyzeMode;
  if (!HasLegalMove(p)) {
    if (playing) AnnounceNoMoves();
    gBestScore = InCheck(p) ? -32767 : 0;
    return;
  }
  if (playing && IsRepetitionInGame(p)) {
    ResultLine("1/2-1/2 {Drawn by repetition}\n");
    gGame.inProgress = false;
    return;
  }
  if (gBookEnabled && gGame.bookMisses < 3 && !gAnalyzeMode) {
    MoveCode m = BookMove(p);
    if (m) {
      gBestMove = m;
      gBestScore = 0;
      return;
    }
    ++gGame.bookMisses;
  }
  if (!gAnalyzeMode && AllocateTime()) return;
  if (!(gPredictedMoveSeen && gPonderEnabled)) AdvanceHashAge();
  int score = IterativeDeepening();
  if (playing) {
    if (IsMateScore(score) || score >= -ConfigValue(kResign)) {
      gLosingCount = 0;
    } else if (++gLosingCount > 2 && gOpponentTime > 200) {
      ResultLine(p.side == kWhite ? "0-1 {White resigns}\n" : "1-0 {Black resigns}\n");
      gGame.inProgress = false;
    }
    if (score == 0 || score == gGame.contempt)
      ++gDrawishCount;
    else
      gDrawishCount = 0;
  }
  gPreviousScore = score;
  ReportStatistics();
  Log("\n");
}

// Searches on the opponent's time after the engine moved (xboard and
// console play), on the predicted reply when one is known.
void Ponder() {
  Position& p = gPosition;
  if (!HasLegalMove(p)) {
    AnnounceNoMoves();
    return;
  }
  gPondering = true;
  gSoftLimit = gHardLimit = kNoLimit;
  AdvanceHashAge();
  if (!gPonderMove) {
    gPonderMove = HashMoveFor(PositionKey(p));
    Log("Got ponder move from hash table\n");
  }
  MoveCode predicted = gPonderMove;
  gPonderReply = 0;
  gPonderReplyPonder = 0;
  gPredictedMove = 0;
  if (predicted && IsMovePlayable(p, predicted) && IsLegal(p, predicted)) {
    Log("Pondering: %s\n", MoveToSan(p, predicted).c_str());
    gPredictedMove = predicted;
    MakeMove(p, predicted);
    if (HasLegalMove(p)) {
      IterativeDeepening();
      gPonderReply = gBestMove;
      gPonderReplyPonder = gPonderMove;
    }
    UnmakeMove(p, predicted);
  } else {
    Log("Pondering...\n");
    IterativeDeepening();
  }
  gPonderScore = gBestScore;
  gPonderDuration = SearchElapsed();
  gPonderComplete = gLastIterationComplete;
  gPondering = false;
  // A ponder search that ran out of depth is not repeated; one stopped by
  // input resumes after the command unless that was the opponent's move.
  if (!gLinePending) gPonderPending = false;
  ReportStatistics();
}

// UCI: after "go infinite" or "go ponder" the best move waits for "stop" or
// "ponderhit", also when the search ended by itself.
void WaitForStop() {
  char line[kMaxLine + 1];
  while (!gLinePending) {
    int n = ReadLine(line);
    if (n < 0) {
      strcpy(gPendingLine, "quit");
      gLinePending = true;
      return;
    }
    Log("{%s}\n", line);
    if (!strcmp(line, "stop")) return;
    if (!strcmp(line, "ponderhit")) {
      gPondering = false;
      return;
    }
    if (!strcmp(line, "isready")) {
      Reply("readyok\n");
      continue;
    }
    if (n == 0) continue;
    // Anything else ends the wait; it runs after the best move is given.
    strcpy(gPendingLine, line);
    gLinePending = true;
  }
}

void ReplyBestMove() {
  if (!gBestMove) {
    Reply("bestmove 0000\n");
    return;
  }
  if (gPonderMove)
    Reply("bestmove %s ponder %s\n", MoveToCoordinate(gBestMove, true).c_str(),
          MoveToCoordinate(gPonderMove, true).c_str());
  else
    Reply("bestmove %s\n", MoveToCoordinate(gBestMove, true).c_str());
}

void SearchTurn() {
  Position& p = gPosition;
  if (gProtocol == kConsole && gPrintDiagram) ShowDiagram(false);
  ClearKillers();
  AgeHistory();
  if (gAnalyzeMode) {
    gSoftLimit = gHardLimit = kNoLimit;
    if (gMultiPv > 1) {
      gEngineSide = p.side;
      gBestMove = 0;
      if (HasLegalMove(p)) {
        MultiPvAnalysis(gMultiPv);
        ReportStatistics();
      }
    } else {
      Think();
    }
    gSearchNow = false;
    if (gProtocol == kUci) {
      WaitForStop();
      ReplyBestMove();
    }
    gPondering = false;
    return;
  }
  if (!gSearchNow && gProtocol != kUci) {
    if (gPonderEnabled && gPonderPending && gGame.inProgress)
      Ponder();
    else
      gPonderPending = false;
    return;
  }
  gPonderPending = true;
  Think();
  gSearchNow = false;
  char s[32];
  if (gProtocol == kUci) {
    if (gPondering) WaitForStop();
    gPondering = false;
    gPonderPending = false;
    ReplyBestMove();
    if (gBestMove)
      Log("Best move: %s score %s\n\n", MoveToSan(p, gBestMove).c_str(),
          FormatScore(gBestScore, s));
    return;
  }
  gPredictedMoveSeen = false;
  if (!gGame.inProgress || !gBestMove) return;
  if (gDrawOffered && gDrawishCount >= 3 && NonPawnUnits() < 21) ResultLine("offer draw\n");
  if (gProtocol == kXboard) Reply("move %s\n", XboardMove(gBestMove).c_str());
  Log("Best move: %s score %s\n\n", MoveToSan(p, gBestMove).c_str(), FormatScore(gBestScore, s));
  if (!PlayGameMove(p, gGame, gBestMove)) {
    Log("Game too long, the move is not recorded\n");
    gGame.inProgress = false;
    return;
  }
  if (Fifty(p) >= 100) {
    ResultLine("1/2-1/2 {Drawn by 50-move rule}\n");
    gGame.inProgress = false;
  } else if (gDrawishCount >= 3 && gDrawishCount % 3 == 0 && NonPawnUnits() < 21) {
    ResultLine("offer draw\n");
  }
}

// ---------------------------------------------------------------- commands

bool LooksLikeMove(const char* w) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return strlen(w) >= 4 && letter(w[0]) && digit(w[1]) && letter(w[2]) && digit(w[3]);
}

// Plays a move given as text on the game board; false when it is refused.
bool PlayTextMove(const char* text) {
  Position& p = gPosition;
  MoveCode m = ParseMove(p, text);
  bool ok = m && ColourOf(MoveMover(m)) == p.side && IsMovePlayable(p, m) && IsLegal(p, m);
  if (ok && !PlayGameMove(p, gGame, m)) {
    Log("Game too long, move refused: %s\n", text);
    ok = false;
  }
  if (ok) {
    if (m == gPredictedMove) {
      Log("Predicted move!!\n");
      gPredictedMoveSeen = true;
    }
    if (!gForceMode) gSearchNow = true;
    return true;
  }
  ShowDiagram(false);
  Log("Cannot accept %s\n", text);
  if (gProtocol == kXboard) {
    if (m)
      Reply("Illegal move: %s%s\n", kSquareNames[MoveFrom(m)], kSquareNames[MoveTo(m)]);
    else
      Reply("Illegal move: %s\n", text);
    gSearchNow = false;
  } else if (gProtocol == kConsole) {
    Log("Invalid move: %s\n", m ? MoveToCoordinate(m, false).c_str() : "Nomove");
    FatalExit(1);
  }
  return false;
}

void EditMode() {
  Position& p = gPosition;
  char board[64];
  for (int sq = 0; sq < 64; ++sq) board[sq] = 0;
  static const char kLetters[] = " PNBRQK";
  for (int sq = 0; sq < 64; ++sq) {
    int piece = p.board[sq];
    if (piece) {
      char c = kLetters[TypeOf(piece)];
      board[sq] = ColourOf(piece) == kWhite ? c : char(c + 32);
    }
  }
  int castle = Castling(p);
  bool black = false;
  char line[kMaxLine + 1];
  for (;;) {
    if (gProtocol != kXboard) Log("Edit> ");
    if (ReadLine(line) < 0) break;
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
      int sq = strlen(line) == 3 ? ParseSquare(line + 1) : -1;
      if (sq < 0) {
        Log("Edit outside board\n");
        continue;
      }
      char c = char(line[0] & ~32);  // upper case
      board[sq] = c == 'X' ? 0 : (black ? char(c | 32) : c);
      continue;
    }
    Log("Uknown edit command\n");
  }
  // Rights whose king or rook left its home square go.
  if (board[E1] != 'K') castle &= ~(kCastleWK | kCastleWQ);
  if (board[H1] != 'R') castle &= ~kCastleWK;
  if (board[A1] != 'R') castle &= ~kCastleWQ;
  if (board[E8] != 'k') castle &= ~(kCastleBK | kCastleBQ);
  if (board[H8] != 'r') castle &= ~kCastleBK;
  if (board[A8] != 'r') castle &= ~kCastleBQ;
  std::string fen;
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
  fen += p.side == kWhite ? " w " : " b ";
  std::string rights;
  if (castle & kCastleWK) rights += 'K';
  if (castle & kCastleWQ) rights += 'Q';
  if (castle & kCastleBK) rights += 'k';
  if (castle & kCastleBQ) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  fen += " -";
  SetUpGame(fen.c_str());
  ShowDiagram(false);
}

void SetSideToMove(int side) {
  Position& p = gPosition;
  if (p.side == side) return;
  // The side that would not be to move may not stand in check.
  if (InCheck(p)) {
    Log("Illegal position: %s would be in check with the other side to move\n",
        p.side == kWhite ? "White" : "Black");
    return;
  }
  p.side = side;
  p.states[p.sp].enPassant = 0;
  p.states[p.sp].key = ComputeKey(p);
}

void PrintPerft(const char* depthText) {
  long depth = 0;
  if (!NumberArgument("perft", depthText, 1, kMaxPerftDepth, &depth)) return;
  Reply("%s", FormatPerftDivide(PerftDivide(gPosition, int(depth))).c_str());
}

void UciGo(const Words& w) {
  Position& p = gPosition;
  gMaxDepth = kMaxDepth;
  gSearchNow = true;
  gAnalyzeMode = false;
  gFixedTime = 0;
  gMovesToGo = 0;
  gPondering = false;
  bool timed = false;
  long v = 0;
  for (int i = 1; i < w.count; ++i) {
    const char* word = w[i];
    bool hasValue = i + 1 < w.count;
    if (!strcmp(word, "perft")) {
      gSearchNow = false;
      if (hasValue) PrintPerft(w[++i]);
      return;
    } else if (!strcmp(word, "searchmoves")) {
      Log("FIXME go ... %s\n", word);
      while (i + 1 < w.count && LooksLikeMove(w[i + 1])) {
        Log("FIXME undefined command\n");
        ++i;
      }
    } else if (!strcmp(word, "ponder")) {
      gPondering = true;
      gPonderEnabled = true;
      gPredictedMoveSeen = false;
      gPonderPending = false;
    } else if (!strcmp(word, "wtime") || !strcmp(word, "btime")) {
      if (hasValue && NumberArgument(word, w[++i], 0, 2147483647L, &v) &&
          p.side == (word[0] == 'w' ? kWhite : kBlack)) {
        gTimeLeft = v / 10;
        timed = true;
      }
    } else if (!strcmp(word, "winc") || !strcmp(word, "binc")) {
      if (hasValue && NumberArgument(word, w[++i], 0, 2147483647L, &v))
        gIncrement[word[0] == 'w' ? kWhite : kBlack] = int(v / 10);
    } else if (!strcmp(word, "movestogo")) {
      if (hasValue && NumberArgument(word, w[++i], 0, 1000, &v)) gMovesToGo = int(v);
    } else if (!strcmp(word, "nodes") || !strcmp(word, "mate")) {
      Log("FIXME go ... %s\n", word);
      if (hasValue) {
        Log("FIXME undefined command\n");
        ++i;
      }
    } else if (!strcmp(word, "depth")) {
      if (hasValue && NumberArgument(word, w[++i], 1, kMaxPly, &v)) gMaxDepth = int(v) * kPly;
    } else if (!strcmp(word, "movetime")) {
      if (hasValue && NumberArgument(word, w[++i], 1, 2147483647L, &v)) {
        gFixedTime = v / 10 > 0 ? v / 10 : 1;
        timed = true;
      }
    } else if (!strcmp(word, "infinite")) {
      gAnalyzeMode = true;
      gTimeLeft = 300000000;
      gSearchNow = true;
    } else {
      Log("FIXME undefined command\n");
    }
  }
  gUntimedGo = !timed;
}

void UciPosition(const Words& w, const char* line) {
  int i = 1;
  bool startpos = w.Is(1, "startpos");
  std::string fen;
  if (startpos) {
    i = 2;
  } else if (w.Is(1, "fen")) {
    for (i = 2; i < w.count && !w.Is(i, "moves"); ++i) {
      if (!fen.empty()) fen += ' ';
      fen += w[i];
    }
  } else {
    Log("Unknown command, %s\n", line);
    return;
  }
  if (!SetUpGame(startpos ? nullptr : fen.c_str())) return;
  if (w.Is(i, "moves")) {
    for (++i; i < w.count; ++i) {
      MoveCode m = ParseLegalMove(gPosition, w[i]);
      if (!m) {
        Log("Illegal move %s\n", w[i]);
        break;
      }
      if (!PlayGameMove(gPosition, gGame, m)) {
        Log("Game too long, moves from %s on are ignored\n", w[i]);
        break;
      }
    }
  }
  if (startpos) {
    // A game that did not grow since the previous "startpos" is a new one
    // (or a take-back): forget what the last searches learnt. A game that
    // grew is the same game going on, whose previous score the time
    // allocation needs.
    if (gGame.plies <= gStartposPlies) {
      ClearHash(ConfigValue(kKeepHash) == 0);
      ClearHistory();
      ClearKillers();
      gGame.contempt = 0;
      gPreviousScore = 0;
    }
    gStartposPlies = gGame.plies;
  }
}

void UciSetOption(const Words& w) {
  // setoption name <name words> [value <value words>]
  std::string name, value;
  int i = 1;
  if (w.Is(1, "name"))
    for (i = 2; i < w.count && !w.Is(i, "value"); ++i)
      name += (name.empty() ? "" : " ") + std::string(w[i]);
  if (w.Is(i, "value"))
    for (++i; i < w.count; ++i) value += (value.empty() ? "" : " ") + std::string(w[i]);
  long v = 0;
  if (name == "MultiPV") {
    if (NumberArgument("MultiPV", value.c_str(), 1, kMaxMultiPv, &v)) gMultiPv = int(v);
  } else if (name == "Hash") {
    if (NumberArgument("Hash", value.c_str(), 1, 1024, &v)) {
      ConfigSet(kHash, (std::to_string(v) + "M").c_str());
      ResizeHash();
    }
  } else if (name == "Clear Hash") {
    ClearHash(true);
  } else if (name == "NalimovPath") {
    if (!gTbDisabled) InitTablebasesFrom(value.c_str());
  } else if (name == "NalimovCache") {
    if (NumberArgument("NalimovCache", value.c_str(), 1, 128, &v) && TablebasesReady()) {
      gTbCacheBytes = int64_t(v) * 1048576;
      Log("Initializing tablebase cache: %s\n", FormatHashSize(uint64_t(gTbCacheBytes)).c_str());
      InitTablebaseCache(gTbCacheBytes);
    }
  } else {
    std::string text = "Ignored:";
    for (int k = 0; k < w.count; ++k) text += std::string(" ") + w[k];
    Log("%s\n", text.c_str());
  }
}

void Uci() {
  gProtocol = kUci;
  gPonderEnabled = false;
  gMovesPerControl = 0;
  Reply("id name Corvane %s\n", kVersion);
  Reply("id author the Tavolin Express developers\n");
  Reply("option name Hash type spin min 1 max 1024 default 32\n");
  Reply("option name MultiPV type spin min 1 max 20 default 1\n");
  Reply("option name NalimovPath type string default c:\\chess\\tb\n");
  Reply("option name NalimovCache type spin min 1 max 128 default 1\n");
  Reply("option name Clear Hash type button\n");
  Reply("uciok\n");
}

void Level(const char* line) {
  // level MPS BASE INC; BASE is minutes or minutes:seconds.
  Words w(line);
  long mps = 0, minutes = 0, seconds = 0;
  if (!NumberArgument("level", w[1], 0, 1000, &mps)) return;
  std::string base = w[2];
  size_t colon = base.find(':');
  if (!NumberArgument("level", base.substr(0, colon).c_str(), 0, 100000, &minutes)) return;
  if (colon != std::string::npos &&
      !NumberArgument("level", base.substr(colon + 1).c_str(), 0, 59, &seconds))
    return;
  // The increment may carry a fraction of a second.
  double inc = atof(w[3]);
  if (inc < 0) inc = 0;
  if (inc > 3600) inc = 3600;
  gMovesPerControl = int(mps);
  gBaseTime = int(minutes * 60 + seconds);
  gIncrement[kWhite] = gIncrement[kBlack] = int(inc * 100);
}

void NewCommand() {
  if (!gFritz) {
    ClearHash(ConfigValue(kKeepHash) == 0);
    ForgetSearchMemory();
  }
  ClearKillers();
  SetUpGame(nullptr);
  gGame.contempt = 0;
  gSearchNow = false;
  gForceMode = false;
  gTimeLeft = 30000;
  gPonderPending = false;
}

}  // namespace

// ---------------------------------------------------------------- public

void ResetGameCounters() {
  gDrawishCount = 0;
  gLosingCount = 0;
}

bool SetUpGame(const char* fen) {
  if (!fen) {
    NewGame(gPosition, gGame);
  } else {
    std::string error = SetupGame(gPosition, gGame, fen);
    if (!error.empty()) {
      Log("%s", error.c_str());
      return false;
    }
  }
  ResetGameCounters();
  return true;
}

void InitTablebasesFrom(const char* directories) {
  Log("Initializing tablebases: %s\n", directories);
  gTbPieces = InitTablebases(directories);
  if (gTbPieces == 0) {
    Log("No endgame tables found\n");
    return;
  }
  int64_t bytes = gTbCacheBytes ? gTbCacheBytes : ConfigValue(kEgtbHashSize);
  InitTablebaseCache(bytes);
}

void PollInputDuringSearch() {
  if (gLinePending) {
    gAbort = true;
    return;
  }
  char line[kMaxLine + 1];
  while (InputWaiting()) {
    int n = ReadLine(line);
    if (n < 0) {
      strcpy(gPendingLine, "quit");
      gLinePending = true;
      gAbort = true;
      return;
    }
    if (n == 0) continue;
    if (!strcmp(line, ".")) {
      ReportStatus();
      continue;
    }
    Log("{%s}\n", line);
    Words w(line);
    if (w.Is(0, "draw")) {
      gDrawOffered = true;
    } else if (w.Is(0, "ponderhit")) {
      gPondering = false;
    } else if (w.Is(0, "ping") && gPondering && gProtocol != kUci) {
      Reply("pong %s\n", w[1]);
    } else if (w.Is(0, "accepted")) {
    } else if (w.Is(0, "post")) {
      gPost = true;
    } else if (w.Is(0, "nopost")) {
      gPost = false;
    } else if (w.Is(0, "isready") && gProtocol == kUci) {
      Reply("readyok\n");  // UCI: answered at once, the search goes on
    } else {
      strcpy(gPendingLine, line);
      gLinePending = true;
      gAbort = true;
      return;
    }
  }
}

void ExecuteCommand(const char* line) {
  Log("[%s]\n", line);
  Words w(line);
  if (w.count == 0) return;
  const char* c = w[0];
  Position& p = gPosition;
  long v = 0;
  if (LooksLikeMove(c)) {
    PlayTextMove(c);
  } else if (!strcmp(c, "undo")) {
    if (TakeBackGameMove(p, gGame) && gAnalyzeMode) gSearchNow = true;
  } else if (!strcmp(c, "xboard")) {
    signal(SIGINT, SIG_IGN);
    gProtocol = kXboard;
    gForceMode = false;
    gSearchNow = false;
    if (!gTbDisabled && *ConfigText(kTbPath)) InitTablebasesFrom(ConfigText(kTbPath));
  } else if (!strcmp(c, "protover")) {
    Reply("feature setboard=1\n");
    Reply("feature analyze=1\n");
    Reply("feature setboard=1\n");
    Reply("feature myname=\"Corvane %s\"\n", kVersion);
    Reply("feature done=1\n");
    Reply("feature ping=1\n");
  } else if (!strcmp(c, "accepted")) {
  } else if (!strcmp(c, "ping")) {
    Reply("pong %s\n", w[1]);
  } else if (!strcmp(c, "fritz")) {
    gFritz = true;
    gPost = true;
  } else if (!strcmp(c, "level")) {
    Level(line);
  } else if (!strcmp(c, "force")) {
    gForceMode = true;
    gSearchNow = false;
  } else if (!strcmp(c, "go")) {
    if (gProtocol == kUci) {
      UciGo(w);
    } else {
      gForceMode = false;
      gSearchNow = true;
    }
  } else if (!strcmp(c, "reset")) {
    ClearHash(true);
    ForgetSearchMemory();
  } else if (!strcmp(c, "new")) {
    NewCommand();
  } else if (!strcmp(c, "name")) {
    Log("Playing %s\n", RestAfterWords(line, 1));
  } else if (!strcmp(c, "rating")) {
    long a = 0, b = 0;
    if (NumberArgument("rating", w[1], 0, 10000, &a) &&
        NumberArgument("rating", w[2], 0, 10000, &b)) {
      gGame.engineRating = int(a);
      gGame.opponentRating = int(b);
      if (a > b + 150) gGame.contempt = -30;
      Log("Rating %s %s %d\n", w[1], w[2], gGame.contempt);
    }
  } else if (!strcmp(c, "quit")) {
    CloseLogFile();
    exit(0);
  } else if (!strcmp(c, "white") || !strcmp(c, "black")) {
    SetSideToMove(c[0] == 'w' ? kWhite : kBlack);
  } else if (!strcmp(c, "display")) {
    ShowDiagram(true);
  } else if (!strcmp(c, "hard")) {
    gPonderEnabled = true;
  } else if (!strcmp(c, "easy")) {
    gPonderEnabled = false;
  } else if (!strcmp(c, "book")) {
    if (w.count == 1) {
      MoveCode m = BookMove(p);
      if (m)
        Reply("Suggested move: %s\n", MoveToSan(p, m).c_str());
      else
        Reply("No book move\n");
    } else {
      if (w.Is(1, "on")) gBookEnabled = true;
      if (w.Is(1, "off")) gBookEnabled = false;
      Reply("Book %s\n", gBookEnabled ? "on" : "off");
    }
  } else if (!strcmp(c, "post")) {
    gPost = true;
  } else if (!strcmp(c, "nopost")) {
    gPost = false;
  } else if (!strcmp(c, "time")) {
    if (NumberArgument("time", w[1], 0, 2147483647L, &v)) gTimeLeft = v;
  } else if (!strcmp(c, "otim")) {
    if (NumberArgument("otim", w[1], 0, 2147483647L, &v)) gOpponentTime = v;
  } else if (!strcmp(c, "sd") || !strcmp(c, "depth")) {
    if (w.count < 2)
      gMaxDepth = kMaxDepth;
    else if (NumberArgument(c, w[1], 1, kMaxPly, &v))
      gMaxDepth = int(v) * kPly;
  } else if (!strcmp(c, "st")) {
    // Seconds per move.
    if (NumberArgument("st", w[1], 0, 86400, &v)) gFixedTime = v * 100;
  } else if (!strcmp(c, "edit")) {
    EditMode();
  } else if (!strcmp(c, "setboard")) {
    SetUpGame(RestAfterWords(line, 1));
  } else if (!strcmp(c, "analyze")) {
    gAnalyzeMode = true;
    gTimeLeft = 300000000;
    gSearchNow = true;
    gPost = true;
    gForceMode = false;
  } else if (!strcmp(c, "best")) {
    long lines = 0;
    if (NumberArgument("best", w[1], 1, kMaxMultiPv, &lines) && HasLegalMove(p)) {
      ClearKillers();
      MultiPvAnalysis(int(lines));
      ReportStatistics();
    }
  } else if (!strcmp(c, ".") || !strcmp(c, "?") || !strcmp(c, "computer")) {
  } else if (!strcmp(c, "ponder")) {
    if (w.Is(1, "on"))
      gPonderEnabled = true;
    else if (w.Is(1, "off"))
      gPonderEnabled = false;
    else
      PlayTextMove(w[1]);
  } else if (!strcmp(c, "draw")) {
    if (gDrawishCount >= 3) ResultLine("offer draw\n");
  } else if (!strcmp(c, "result")) {
    gGame.inProgress = false;
    gPonderPending = false;
    if (w.Is(1, "1-0")) gGame.result = kResultWhiteWon;
    if (w.Is(1, "0-1")) gGame.result = kResultBlackWon;
    if (w.Is(1, "1/2-1/2")) gGame.result = kResultDraw;
    LearnFromResult(gGame.result);
  } else if (!strcmp(c, "exit")) {
    gAnalyzeMode = false;
    gSearchNow = false;
  } else if (!strcmp(c, "random")) {
  } else if (!strcmp(c, "uci")) {
    Uci();
  } else if (!strcmp(c, "setoption")) {
    UciSetOption(w);
  } else if (!strcmp(c, "stop")) {
  } else if (!strcmp(c, "isready")) {
    Reply("readyok\n");
  } else if (!strcmp(c, "ponderhit")) {
    gPredictedMoveSeen = true;
  } else if (!strcmp(c, "position")) {
    UciPosition(w, line);
  } else if (!strcmp(c, "perft")) {
    PrintPerft(w[1]);
  } else {
    Log("Unknown command, %s\n", line);
  }
}

int MainLoop() {
  char line[kMaxLine + 1];
  for (;;) {
    if (gLinePending) {
      gLinePending = false;
      strcpy(line, gPendingLine);
      ExecuteCommand(line);
      continue;
    }
    if (gSearchNow) {
      SearchTurn();
      continue;
    }
    if (!gForceMode && gPonderEnabled && gPonderPending && gProtocol != kUci && !InputWaiting()) {
      SearchTurn();
      continue;
    }
    if (gProtocol == kConsole) Log("corvane: ");
    if (ReadLine(line) < 0) break;
    ExecuteCommand(line);
  }
  CloseLogFile();
  return 0;
}

}  // namespace corvane
