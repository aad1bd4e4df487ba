// tavolin-cli analyse: a UCI engine analyses one position for some seconds.
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

#include "cli/command.h"
#include "cli/console_prompts.h"
#include "core/fen.h"
#include "core/parser.h"
#include "core/utils.h"
#include "engine_client/engine_controller.h"

namespace tav::cli {
namespace {

volatile sig_atomic_t gStopAnalysis = 0;
void OnInterrupt(int) {
  gStopAnalysis = 1;
}

struct AnalysisRequest {
  std::string engine;
  std::string epd;
  int pliesPlayed = 0;
  double seconds = 5;
};

// "startpos" or a FEN of four to six fields; the move number, when given,
// sets the numbering of the variations.
void ReadFen(const std::string& text, AnalysisRequest& request) {
  ChessBoardType board = InitialBoard();
  std::string reason;
  if (text != "startpos" && !MakeBoardFromEPD(text, board, &reason)) {
    throw UsageError("bad position: " + reason);
  }
  request.epd = GetEPDString(board);
  std::istringstream fields(text);
  std::vector<std::string> words;
  for (std::string w; fields >> w;) words.push_back(w);
  int moveNumber = 1;
  if (words.size() >= 6) {
    auto [end, ec] =
        std::from_chars(words[5].data(), words[5].data() + words[5].size(), moveNumber);
    if (ec != std::errc() || end != words[5].data() + words[5].size() || moveNumber < 1)
      moveNumber = 1;
  }
  request.pliesPlayed = 2 * (moveNumber - 1) + (board.WhiteOnMove ? 0 : 1);
}

void PlayMoves(const std::vector<std::string>& moves, AnalysisRequest& request) {
  TChessParser parser;
  for (size_t i = 0; i < moves.size(); ++i) {
    if (!parser.PlayMove(moves[i])) {
      throw UsageError("illegal move \"" + moves[i] + "\" at ply " + std::to_string(i + 1));
    }
  }
  request.epd = parser.GetEPDString();
  request.pliesPlayed = static_cast<int>(moves.size());
}

AnalysisRequest ReadArguments(const std::vector<std::string>& args) {
  AnalysisRequest request;
  request.epd = GetEPDString(InitialBoard());
  bool fen = false, moves = false;
  auto value = [&](size_t& i) -> const std::string& {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    return args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--engine") {
      request.engine = value(i);
    } else if (a == "--fen") {
      fen = true;
      ReadFen(value(i), request);
    } else if (a == "--moves") {
      moves = true;
      std::vector<std::string> list;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) list.push_back(args[++i]);
      PlayMoves(list, request);
    } else if (a == "--seconds") {
      const std::string& text = value(i);
      char* end = nullptr;
      request.seconds = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0' || !std::isfinite(request.seconds) || request.seconds <= 0 ||
          request.seconds > 86400) {
        throw UsageError("--seconds needs a number of seconds above 0, not \"" + text + "\"");
      }
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  if (request.engine.empty()) throw UsageError("--engine names the engine to run");
  if (fen && moves) throw UsageError("give either --fen or --moves, not both");
  return request;
}

std::string ScoreText(const TEngineAnalysis& a) {
  if (a.Score == kNoEngineScore) return "?";
  if (a.Score == kWhiteMatesScore) return "+M" + std::to_string(a.MovesUntilMate);
  if (a.Score == kBlackMatesScore) return "-M" + std::to_string(a.MovesUntilMate);
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", a.Score / 100.0);
  return text;
}

int RunAnalyse(const std::vector<std::string>& args) {
  const AnalysisRequest request = ReadArguments(args);
  ConsolePrompts prompts;
  SteadyClock clock;
  TChessEngineController engine(prompts, clock);
  if (!engine.Connect(request.engine)) {
    std::cerr << "There was a problem connecting with the engine\n";
    return 1;
  }
  gStopAnalysis = 0;
  struct sigaction interrupt {
  }, previous{};
  interrupt.sa_handler = OnInterrupt;
  sigaction(SIGINT, &interrupt, &previous);

  engine.SendEPDPositionToEngine(request.epd, request.pliesPlayed);
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(std::lround(request.seconds * 1000));
  std::string shown;
  bool lost = false;
  while (!gStopAnalysis && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.DeliverMessages();
    if (!engine.Connected()) {
      lost = true;
      break;
    }
    const TEngineAnalysis a = engine.GetAnalysis();
    if (a.PrincipalVariation.empty()) continue;
    std::string line = "depth " + std::to_string(a.Depth) + " score " + ScoreText(a) + " nodes " +
                       ThousandsSeparated(a.Nodes) + " pv " + a.PrincipalVariation;
    if (line != shown) std::cout << line << std::endl;
    shown = line;
  }
  engine.Disconnect();
  sigaction(SIGINT, &previous, nullptr);
  return lost ? 1 : 0;
}

const Registrar kAnalyse{
    {"analyse", "--engine <path> [--fen <FEN> | --moves <move...>] [--seconds S]",
     "a UCI engine analyses the position (default: the initial one) for S seconds (default 5); "
     "prints depth, score from White's view, nodes and the line whenever they change",
     RunAnalyse}};

}  // namespace
}  // namespace tav::cli
