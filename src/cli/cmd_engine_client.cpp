// tavolin-cli analyse: a UCI engine analyses one position for some seconds.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/fen.h"
#include "core/parser.h"
#include "core/utils.h"
#include "engine_client/engine_controller.h"

namespace tav::cli {
namespace {

// Collects what the analysis needs: the engine path, the position as EPD, the plies played before
// it (which set the move numbers of the lines) and the run time in seconds.
struct AnalysisRequest {
  std::string engine;
  std::string epd;
  int pliesPlayed = 0;
  double seconds = 5;
};

// "startpos" or a FEN of four to six fields; the move number, when given,
// sets the numbering of the variations.
void ReadFen(const std::string& text, AnalysisRequest& request) {
  // ReadPosition rejects a bad FEN first. The text is then split again only to read the sixth
  // field, the fullmove number.
  const ChessBoardType board = ReadPosition(text);
  request.epd = GetEPDString(board);
  std::istringstream fields(text);
  std::vector<std::string> words;
  for (std::string w; fields >> w;) words.push_back(w);
  int moveNumber = 1;
  // A move number that is not all digits, or that is below 1, is replaced by 1, as is a missing
  // sixth field.
  if (words.size() >= 6) {
    auto [end, ec] =
        std::from_chars(words[5].data(), words[5].data() + words[5].size(), moveNumber);
    if (ec != std::errc() || end != words[5].data() + words[5].size() || moveNumber < 1)
      moveNumber = 1;
  }
  // The plies before the position are two per completed move, plus one when Black is to move. For
  // example, move 10 with Black to move gives 2*9+1 = 19.
  request.pliesPlayed = 2 * (moveNumber - 1) + (board.WhiteOnMove ? 0 : 1);
}

// Takes no positional arguments. --engine is required, and --fen and --moves exclude each other.
// Without either, the initial position with 0 plies is used.
AnalysisRequest ReadArguments(const Invocation& call) {
  call.ExpectArguments(0, 0, "no arguments besides its options");
  if (!call.Has("--engine"))
    throw UsageError("--engine names the engine to run" + SeeHelp(call.command));
  if (call.Has("--fen") && call.Has("--moves"))
    throw UsageError("give either --fen or --moves, not both");
  AnalysisRequest request;
  request.engine = call.Value("--engine");
  request.epd = GetEPDString(InitialBoard());
  if (call.Has("--fen")) ReadFen(call.Value("--fen"), request);
  if (call.Has("--moves")) {
    TChessParser parser;
    // The ply count is the number of moves PlayMoves played from the initial position. For
    // example, --moves e2e4 e7e5 gives 2.
    request.pliesPlayed = static_cast<int>(PlayMoves(parser, call.List("--moves")).size());
    request.epd = parser.GetEPDString();
  }
  if (call.Has("--seconds")) {
    const std::string text = call.Value("--seconds");
    char* end = nullptr;
    // strtod leaves end at the first unread character. Input is rejected if it is empty, has
    // trailing text, is infinite or NaN, is at most 0, or is above 86400 seconds (one day).
    request.seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(request.seconds) || request.seconds <= 0 ||
        request.seconds > 86400) {
      throw UsageError("--seconds needs a number of seconds above 0, not \"" + text + "\"");
    }
  }
  return request;
}

// Turns a score in centipawns into pawns with a sign and two decimals. For example, 35 becomes
// +0.35 and -120 becomes -1.20. Mate scores become +M or -M followed by the moves to mate.
std::string ScoreText(const TEngineAnalysis& a) {
  if (a.Score == kNoEngineScore) return "?";
  if (a.Score == kWhiteMatesScore) return "+M" + std::to_string(a.MovesUntilMate);
  if (a.Score == kBlackMatesScore) return "-M" + std::to_string(a.MovesUntilMate);
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", a.Score / 100.0);
  return text;
}

// {"cp": 35}, {"mate": 3} (White mates), {"mate": -3}, or null: White's view.
nlohmann::ordered_json ScoreJson(const TEngineAnalysis& a) {
  if (a.Score == kNoEngineScore) return nullptr;
  if (a.Score == kWhiteMatesScore) return {{"mate", a.MovesUntilMate}};
  if (a.Score == kBlackMatesScore) return {{"mate", -a.MovesUntilMate}};
  return {{"cp", a.Score}};
}

// Connects to the engine, waits for its handshake, sends the position, then polls until the time
// runs out, Ctrl-C is pressed or the engine goes away. Losing the engine gives exit status 1.
int RunAnalyse(Invocation& call) {
  const AnalysisRequest request = ReadArguments(call);
  SteadyClock clock;
  TChessEngineController engine(call.console, clock);
  if (!engine.Connect(request.engine)) {
    throw std::runtime_error("There was a problem connecting with the engine");
  }
  // Without an answer to the handshake there is no analysis to show.
  if (!engine.EngineReady()) throw std::runtime_error("The UCI engine is not ready.");
  const InterruptFlag interrupt;

  engine.SendEPDPositionToEngine(request.epd, request.pliesPlayed);
  // The deadline is rounded to whole milliseconds. For example, 2.5 seconds gives 2500 ms.
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(std::lround(request.seconds * 1000));
  std::string shown;
  bool lost = false;
  while (!interrupt.Raised() && std::chrono::steady_clock::now() < end) {
    // The loop wakes every 50 ms to pass on the engine's queued output and flush the console. The
    // deadline is therefore checked at most about 50 ms late.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.DeliverMessages();
    call.console.Flush();
    // A lost connection ends the loop at once, and the exit status becomes 1.
    if (!engine.Connected()) {
      lost = true;
      break;
    }
    const TEngineAnalysis a = engine.GetAnalysis();
    // Nothing is shown until the engine reports a principal variation.
    if (a.PrincipalVariation.empty()) continue;
    std::string line = "depth " + std::to_string(a.Depth) + " score " + ScoreText(a) + " nodes " +
                       ThousandsSeparated(a.Nodes) + " pv " + a.PrincipalVariation;
    // Output is written only when the text line changes. Since seldepth is not part of that line,
    // a change in seldepth alone writes no JSON object.
    if (line != shown) {
      if (call.Json()) {
        call.WriteJson({{"depth", a.Depth},
                        {"seldepth", a.SelDepth},
                        {"score", ScoreJson(a)},
                        {"nodes", a.Nodes},
                        {"pv", a.PrincipalVariation}});
      } else {
        std::cout << line << std::endl;
      }
    }
    shown = line;
  }
  // The engine is disconnected on every way out of the loop, including Ctrl-C.
  engine.Disconnect();
  return lost ? 1 : 0;
}

const Registrar kAnalyse{
    {.name = "analyse",
     .usage = "--engine <path> [--fen <FEN> | --moves <move...>] [options]",
     .summary = "a UCI engine analyses a position; prints depth, score from White's view, nodes "
                "and the line whenever they change",
     .options = {{.name = "--engine", .value = "<path>", .help = "the UCI engine to run"},
                 {.name = "--fen",
                  .value = "<FEN>",
                  .help = "the position (default: the initial one)"},
                 {.name = "--moves",
                  .value = "<move...>",
                  .help = "the position after these moves from the initial one",
                  .list = true},
                 {.name = "--seconds", .value = "S", .help = "how long to analyse (default 5)"}},
     .example = "tavolin-cli analyse --engine /usr/games/stockfish --moves e2e4 e7e5 --seconds 2",
     .json = "one object per update, one per line {depth, seldepth, score: {cp} or {mate} or "
             "null, nodes, pv}",
     .run = RunAnalyse}};

}  // namespace
}  // namespace tav::cli
