// match: plays a gauntlet between chess engines over UCI and xboard and
// referees every game with the project's own rules (src/core): illegal
// moves, checkmate, stalemate, the fifty-move rule, threefold repetition,
// bare material and time forfeits are adjudicated here, never taken from the
// engines. Prints each game, then the score of the first engine against each
// opponent with an Elo difference and its 95% margin, and a rating estimate
// from the opponents whose strength is known (UCI_Elo or rating=...).
//
//   match [--games N] [--tc BASE+INC] [--margin MS] [--pgn FILE] [--openings FILE]
//         ENGINE ENGINE...
//   ENGINE = uci|xboard:NAME:COMMAND[:OPTION=VALUE,...]
//
// --openings names a file with one opening a line (moves in coordinates)
// to use instead of the built-in ones. A UCI engine given "nodes=N" searches
// N nodes a move ("go nodes N") instead of playing on its clock.
//
// A move that comes at most MS milliseconds (default 100) after the clock
// ran out still counts: on a busy machine the referee's own delays land on
// the engines' clocks. COMMAND may carry arguments separated by blanks. Options of UCI engines
// are sent with setoption ("rating=N" and "nodes=N" are not sent; they
// state a known strength and the node count). The first engine plays every
// other one, each opening with both colours.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "engine_client/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using tav::TChildOptions;
using tav::TChildProcess;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// ------------------------------------------------------------------ engines

struct EngineConfig {
  bool uci = true;
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> options;
  double rating = NAN;  // known strength, if any
  long nodes = 0;       // nodes a move instead of the clock (UCI), 0 for the clock
};

class Engine {
 public:
  explicit Engine(const EngineConfig& config) : fConfig(config) {}
  ~Engine() { Stop(); }

  const EngineConfig& Config() const { return fConfig; }

  bool Start() {
    Stop();
    TChildOptions options;
    options.arguments = fConfig.argv;
    options.searchPath = true;
    // Engines that write learning or log files write them in a scratch folder.
    options.folder = "/tmp";
    options.errors = TChildOptions::Errors::kDiscarded;
    fProcess = TChildProcess::Start(options);
    fLines.clear();
    if (!fProcess) return false;
    return fConfig.uci ? StartUci() : StartXboard();
  }

  void Stop() {
    if (!fProcess) return;
    Send("quit");
    fProcess->Finish(500, 0);
    fProcess.reset();
  }

  void Send(const std::string& line) {
    if (fProcess) fProcess->WriteLine(line, kWriteWaitMs);
  }

  // Next line before the deadline; false on timeout or end of output.
  bool ReadLine(std::string& line, int64_t deadlineMs) {
    for (;;) {
      if (!fLines.empty()) {
        line = std::move(fLines.front());
        fLines.pop_front();
        return true;
      }
      if (!fProcess) return false;
      int64_t wait = deadlineMs - NowMs();
      if (wait <= 0) return false;
      fProcess->WaitForOutput(int(std::min<int64_t>(wait, 1000)));
      std::vector<tav::TEngineLine> lines;
      const TChildProcess::TRead read = fProcess->ReadLines(lines);
      for (tav::TEngineLine& l : lines) fLines.push_back(std::move(l.text));
      if (read.ended && fLines.empty()) return false;
    }
  }

  bool WaitFor(const std::string& prefix, int64_t deadlineMs) {
    std::string line;
    while (ReadLine(line, deadlineMs))
      if (StartsWith(line, prefix)) return true;
    return false;
  }

  // A new game from the start position with opening moves already played.
  bool NewGame(const std::vector<std::string>& moves, double baseSeconds, double incSeconds) {
    fMoves = moves;
    fStarted = false;
    if (fConfig.uci) {
      Send("ucinewgame");
      Send("isready");
      return WaitFor("readyok", NowMs() + 10000);
    }
    Send("new");
    Send("easy");
    int base = int(baseSeconds);
    // The level takes whole seconds of increment; the clocks sent with
    // "time" carry the exact figure.
    int inc = std::fabs(incSeconds - std::round(incSeconds)) < 1e-9 ? int(incSeconds) : 0;
    Send("level 0 " + std::to_string(base / 60) + ":" + (base % 60 < 10 ? "0" : "") +
         std::to_string(base % 60) + " " + std::to_string(inc));
    Send("force");
    for (const std::string& m : moves) Send(XboardMoveText(m));
    return Sync();
  }

  // Asks for a move; the other side's last move (if any) is in `moves`.
  // Returns the move text, or "" when the engine fails before the deadline.
  std::string Move(const std::vector<std::string>& moves, int64_t ownMs, int64_t otherMs,
                   int64_t incMs, bool white, int64_t deadlineMs, std::string* claim) {
    std::string line;
    if (fConfig.uci) {
      std::string position = "position startpos";
      if (!moves.empty()) {
        position += " moves";
        for (const std::string& m : moves) position += " " + m;
      }
      Send(position);
      int64_t w = white ? ownMs : otherMs, b = white ? otherMs : ownMs;
      if (fConfig.nodes > 0)
        Send("go nodes " + std::to_string(fConfig.nodes));
      else
        Send("go wtime " + std::to_string(w) + " btime " + std::to_string(b) + " winc " +
             std::to_string(incMs) + " binc " + std::to_string(incMs));
      while (ReadLine(line, deadlineMs)) {
        if (StartsWith(line, "bestmove ")) {
          std::vector<std::string> w2 = Split(line, ' ');
          return w2.size() > 1 ? w2[1] : "";
        }
      }
      return "";
    }
    Send("time " + std::to_string(ownMs / 10));
    Send("otim " + std::to_string(otherMs / 10));
    if (!fStarted) {
      for (size_t i = fMoves.size(); i < moves.size(); ++i) Send(XboardMoveText(moves[i]));
      Send("go");
      fStarted = true;
    } else if (!moves.empty()) {
      Send(XboardMoveText(moves.back()));
    }
    fMoves = moves;
    while (ReadLine(line, deadlineMs)) {
      if (StartsWith(line, "move ")) return line.substr(5);
      if (line == "resign" || StartsWith(line, "1-0") || StartsWith(line, "0-1") ||
          StartsWith(line, "1/2-1/2")) {
        *claim = line;
        if (line == "resign" || (white && StartsWith(line, "0-1")) ||
            (!white && StartsWith(line, "1-0")))
          return "";
      }
      if (StartsWith(line, "Illegal move")) {
        *claim = line;
        return "";
      }
    }
    return "";
  }

  // Tells an xboard engine the opponent's move when the game ends on it, so
  // it is not left thinking.
  void EndGame() {
    if (!fConfig.uci) Send("force");
  }

 private:
  static std::string XboardMoveText(const std::string& coordinate) { return coordinate; }

  bool StartUci() {
    Send("uci");
    if (!WaitFor("uciok", NowMs() + 10000)) return false;
    for (const auto& [name, value] : fConfig.options)
      if (name != "rating" && name != "nodes") Send("setoption name " + name + " value " + value);
    Send("isready");
    return WaitFor("readyok", NowMs() + 10000);
  }

  bool StartXboard() {
    Send("xboard");
    Send("protover 2");
    std::string line;
    int64_t until = NowMs() + 3000;
    while (ReadLine(line, until)) {
      if (line.find("ping=1") != std::string::npos) fPing = true;
      if (line.find("done=1") != std::string::npos) break;
    }
    return Sync();
  }

  // Waits until the engine has read everything sent so far.
  bool Sync() {
    if (!fPing) return true;
    Send("ping " + std::to_string(++fPingCount));
    return WaitFor("pong " + std::to_string(fPingCount), NowMs() + 10000);
  }

  // Longest wait for room in an engine's input.
  static constexpr int kWriteWaitMs = 10000;

  EngineConfig fConfig;
  std::unique_ptr<TChildProcess> fProcess;
  std::deque<std::string> fLines;  // read and not yet taken
  bool fPing = false;
  int fPingCount = 0;
  bool fStarted = false;
  std::vector<std::string> fMoves;
};

// ------------------------------------------------------------------ games

const char* const kOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6", "d2d4 d7d5 c2c4 e7e6", "e2e4 c7c5 g1f3 d7d6",
    "d2d4 g8f6 c2c4 g7g6", "c2c4 e7e5 b1c3 g8f6", "e2e4 e7e6 d2d4 d7d5",
    "e2e4 c7c6 d2d4 d7d5", "g1f3 d7d5 g2g3 g8f6", "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6",
    "e2e4 e7e5 f1c4 g8f6", "d2d4 d7d5 c1f4 g8f6", "e2e4 d7d5 e4d5 d8d5",
    "e2e4 c7c5 b1c3 b8c6", "d2d4 f7f5 g2g3 g8f6", "c2c4 c7c5 g1f3 b8c6",
    "e2e4 g7g6 d2d4 f8g7",
};

struct GameResult {
  double whiteScore;  // 1, 0.5, 0
  std::string reason;
  std::vector<std::string> san;
  std::vector<std::string> clocks;  // the mover's clock after each engine move, "" in the opening
};

bool BareMaterial(const tav::ChessBoardType& board) {
  int minors = 0;
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      tav::PieceType p = tav::GetPiece(board, tav::MakeSquare(rank, file));
      if (p == tav::kEmpty || p == tav::kWhiteKing || p == tav::kBlackKing) continue;
      if (p == tav::kWhiteKnight || p == tav::kWhiteBishop || p == tav::kBlackKnight ||
          p == tav::kBlackBishop)
        ++minors;
      else
        return false;
    }
  return minors <= 1;
}

GameResult PlayGame(Engine& white, Engine& black, const std::string& opening, double base,
                    double inc, int64_t marginMs) {
  tav::TChessParser parser;
  std::vector<std::string> moves;
  std::vector<tav::ChessBoardType> history = {parser.GetBoard()};
  GameResult result{0.5, "", {}, {}};
  int fifty = 0;
  auto play = [&](const std::string& text, std::string* coordinate) {
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), '='), t.end());
    std::string san = tav::IsCoordinateMove(t) ? parser.ShortAlgebraicNotationFor(t) : t;
    if (san.empty()) return false;
    parser.SetNotation(san);
    if (!parser.NotationIsLegal()) return false;
    tav::ChessMoveType m = parser.GetChessMove();
    tav::PieceType mover = parser.PieceOnSquare(m.FromSquare);
    bool pawn = mover == tav::kWhitePawn || mover == tav::kBlackPawn;
    bool capture = parser.MoveIsCapturing();
    *coordinate = tav::CoordinateMove(m);
    result.san.push_back(parser.NotationFor(m));
    result.clocks.emplace_back();
    parser.MakeMoveNotation();
    fifty = pawn || capture ? 0 : fifty + 1;
    if (fifty == 0) history.clear();
    history.push_back(parser.GetBoard());
    return true;
  };
  for (const std::string& m : Split(opening, ' ')) {
    std::string c;
    if (!play(m, &c)) {
      result.reason = "bad opening";
      return result;
    }
    moves.push_back(c);
  }
  int64_t clock[2] = {int64_t(base * 1000), int64_t(base * 1000)};
  int64_t incMs = int64_t(inc * 1000);
  Engine* engines[2] = {&white, &black};
  for (Engine* e : engines)
    if (!e->NewGame(moves, base, inc)) {
      result.reason = e->Config().name + " did not start a game";
      result.whiteScore = e == &white ? 0 : 1;
      return result;
    }
  for (;;) {
    int side = parser.WhiteOnMove() ? 0 : 1;
    Engine& e = *engines[side];
    std::string claim;
    int64_t start = NowMs();
    std::string text = e.Move(moves, clock[side], clock[1 - side], incMs, side == 0,
                              start + clock[side] + marginMs + 100, &claim);
    clock[side] -= NowMs() - start;
    double lossScore = side == 0 ? 0 : 1;
    if (text.empty()) {
      result.whiteScore = lossScore;
      result.reason =
          e.Config().name +
          (claim.empty() ? (clock[side] < -marginMs ? " lost on time" : " stopped answering")
                         : " resigned or failed: " + claim);
      if (claim.empty()) e.Start();  // it may still be thinking
      break;
    }
    if (clock[side] < -marginMs) {
      result.whiteScore = lossScore;
      result.reason = e.Config().name + " lost on time";
      e.Start();
      break;
    }
    clock[side] = std::max<int64_t>(clock[side], 0) + incMs;
    char shown[32];
    snprintf(shown, sizeof shown, "{%.2f s}", clock[side] / 1000.0);
    std::string coordinate;
    if (!play(text, &coordinate)) {
      result.whiteScore = lossScore;
      result.reason = e.Config().name + " played an illegal move: " + text;
      e.Start();
      break;
    }
    moves.push_back(coordinate);
    result.clocks.back() = shown;
    if (parser.IsCheckmate()) {
      result.whiteScore = side == 0 ? 1 : 0;
      result.reason = "checkmate";
      break;
    }
    if (parser.IsStalemate()) {
      result.reason = "stalemate";
      break;
    }
    if (fifty >= 100) {
      result.reason = "fifty-move rule";
      break;
    }
    int repeats = 0;
    for (const tav::ChessBoardType& b : history) repeats += b == parser.GetBoard();
    if (repeats >= 3) {
      result.reason = "threefold repetition";
      break;
    }
    if (BareMaterial(parser.GetBoard())) {
      result.reason = "insufficient material";
      break;
    }
    if (moves.size() >= 600) {
      result.reason = "adjudicated after 300 moves";
      break;
    }
  }
  white.EndGame();
  black.EndGame();
  return result;
}

// ------------------------------------------------------------------ ratings

double EloOf(double p) {
  p = std::min(std::max(p, 0.001), 0.999);
  return -400.0 * std::log10(1.0 / p - 1.0);
}

struct Tally {
  int wins = 0, draws = 0, losses = 0;
  int Games() const { return wins + draws + losses; }
  double Score() const { return wins + 0.5 * draws; }
};

// Elo difference and 95% margin from the per-game scores.
void EloWithMargin(const Tally& t, double* elo, double* margin) {
  int n = t.Games();
  double p = t.Score() / n;
  double var =
      (t.wins * (1 - p) * (1 - p) + t.draws * (0.5 - p) * (0.5 - p) + t.losses * p * p) / n;
  if (var == 0) {
    // A clean sweep says little about the size of the gap: take it as half
    // a game short of one.
    p = std::min(std::max(p, 0.5 / n), 1 - 0.5 / n);
    var = p * (1 - p);
  }
  double se = std::sqrt(var / n);
  *elo = EloOf(p);
  *margin = (EloOf(p + 1.96 * se) - EloOf(p - 1.96 * se)) / 2;
}

std::string WriteTag(const char* tag, const std::string& value) {
  return std::string("[") + tag + " \"" + value + "\"]\n";
}

EngineConfig ParseEngine(const std::string& text) {
  // uci|xboard:NAME:COMMAND[:OPTIONS]
  EngineConfig config;
  std::vector<std::string> parts;
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) {
      parts.push_back(text.substr(start));
      start = text.size();
      break;
    }
    parts.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  if (parts.size() < 3 || (parts[0] != "uci" && parts[0] != "xboard")) {
    fprintf(stderr, "match: bad engine %s\n", text.c_str());
    exit(2);
  }
  config.uci = parts[0] == "uci";
  config.name = parts[1];
  config.argv = Split(parts[2], ' ');
  if (parts.size() > 3)
    for (const std::string& kv : Split(parts[3], ',')) {
      size_t eq = kv.find('=');
      if (eq == std::string::npos) continue;
      std::string name = kv.substr(0, eq), value = kv.substr(eq + 1);
      config.options.emplace_back(name, value);
      if (name == "UCI_Elo" || name == "rating") config.rating = atof(value.c_str());
      if (name == "nodes") config.nodes = atol(value.c_str());
    }
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  int games = 8;
  double base = 10, inc = 0.1;
  int64_t marginMs = 100;
  std::string pgnFile;
  std::vector<std::string> openings(std::begin(kOpenings), std::end(kOpenings));
  std::vector<EngineConfig> specs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--games" && i + 1 < argc) {
      games = atoi(argv[++i]);
    } else if (a == "--tc" && i + 1 < argc) {
      std::string tc = argv[++i];
      size_t plus = tc.find('+');
      base = atof(tc.substr(0, plus).c_str());
      inc = plus == std::string::npos ? 0 : atof(tc.substr(plus + 1).c_str());
    } else if (a == "--margin" && i + 1 < argc) {
      marginMs = atoll(argv[++i]);
    } else if (a == "--pgn" && i + 1 < argc) {
      pgnFile = argv[++i];
    } else if (a == "--openings" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      openings.clear();
      for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') openings.push_back(line);
    } else {
      specs.push_back(ParseEngine(a));
    }
  }
  if (specs.size() < 2 || games < 1 || base <= 0 || openings.empty()) {
    fprintf(
        stderr,
        "usage: match [--games N] [--tc BASE+INC] [--margin MS] [--pgn FILE] [--openings FILE]\n"
        "             ENGINE...\n"
        "       ENGINE = uci|xboard:NAME:COMMAND[:OPTION=VALUE,...]\n");
    return 2;
  }
  std::ofstream pgn;
  if (!pgnFile.empty()) pgn.open(pgnFile);
  Engine hero(specs[0]);
  if (!hero.Start()) {
    fprintf(stderr, "match: cannot start %s\n", specs[0].name.c_str());
    return 1;
  }
  std::vector<std::pair<EngineConfig, Tally>> tallies;
  int gameNumber = 0;
  for (size_t o = 1; o < specs.size(); ++o) {
    Engine opponent(specs[o]);
    if (!opponent.Start()) {
      fprintf(stderr, "match: cannot start %s\n", specs[o].name.c_str());
      return 1;
    }
    Tally t;
    for (int g = 0; g < games; ++g) {
      const std::string& opening = openings[(g / 2) % openings.size()];
      bool heroWhite = g % 2 == 0;
      Engine& white = heroWhite ? hero : opponent;
      Engine& black = heroWhite ? opponent : hero;
      GameResult r = PlayGame(white, black, opening, base, inc, marginMs);
      double heroScore = heroWhite ? r.whiteScore : 1 - r.whiteScore;
      if (heroScore == 1)
        ++t.wins;
      else if (heroScore == 0)
        ++t.losses;
      else
        ++t.draws;
      const char* score = r.whiteScore == 1 ? "1-0" : r.whiteScore == 0 ? "0-1" : "1/2-1/2";
      printf("game %3d  %s - %s  %s  (%s, %zu plies)\n", ++gameNumber, white.Config().name.c_str(),
             black.Config().name.c_str(), score, r.reason.c_str(), r.san.size());
      fflush(stdout);
      if (pgn.is_open()) {
        pgn << WriteTag("Event", "match") << WriteTag("Round", std::to_string(gameNumber))
            << WriteTag("White", white.Config().name) << WriteTag("Black", black.Config().name)
            << WriteTag("Result", score) << WriteTag("Termination", r.reason) << "\n";
        for (size_t i = 0; i < r.san.size(); ++i) {
          if (i % 2 == 0) pgn << i / 2 + 1 << ". ";
          pgn << r.san[i] << " ";
          if (!r.clocks[i].empty()) pgn << r.clocks[i] << " ";
        }
        pgn << score << "\n\n";
      }
    }
    tallies.emplace_back(specs[o], t);
  }
  printf("\n%s against:\n", specs[0].name.c_str());
  double num = 0, info = 0;
  for (const auto& [config, t] : tallies) {
    double elo, margin;
    EloWithMargin(t, &elo, &margin);
    printf("  %-14s +%d =%d -%d  score %.1f/%d (%.0f%%)  Elo %+.0f +/- %.0f\n", config.name.c_str(),
           t.wins, t.draws, t.losses, t.Score(), t.Games(), 100.0 * t.Score() / t.Games(), elo,
           margin);
  }
  // Rating from the opponents of known strength: the rating R at which the
  // expected score over all their games equals the score made.
  std::vector<std::pair<double, Tally>> known;
  for (const auto& [config, t] : tallies)
    if (!std::isnan(config.rating)) known.emplace_back(config.rating, t);
  if (!known.empty()) {
    auto excess = [&](double r) {
      double sum = 0;
      for (const auto& [rating, t] : known)
        sum += t.Score() - t.Games() / (1 + std::pow(10.0, (rating - r) / 400));
      return sum;
    };
    double lo = -1000, hi = 5000;
    for (int i = 0; i < 100; ++i) {
      double mid = (lo + hi) / 2;
      (excess(mid) > 0 ? lo : hi) = mid;
    }
    double r = (lo + hi) / 2;
    for (const auto& [rating, t] : known) {
      double e = 1 / (1 + std::pow(10.0, (rating - r) / 400));
      info += t.Games() * e * (1 - e);
      num += t.Games();
    }
    double se = 400 / std::log(10.0) / std::sqrt(std::max(info, 1e-9));
    printf("  rating estimate from %d games against opponents of known strength: %.0f +/- %.0f\n",
           int(num), r, 1.96 * se);
  }
  return 0;
}
