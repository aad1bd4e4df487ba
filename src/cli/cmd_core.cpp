// Commands over the chess core: perft, moves, key, fen.
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "core/board_key.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"

namespace tav::cli {
namespace {

using json = nlohmann::ordered_json;

// Runs perft on the parsed position. The depth must lie in 0 to 15, as ReadNumber is given those
// bounds. Both branches store "nodes" as a uint64, and the text output at the end reads it back
// from there.
int RunPerft(Invocation& call) {
  call.ExpectArguments(2, 2, "a position and a depth");
  const ChessBoardType board = ReadPosition(call.args[0]);
  const int depth = ReadNumber(call.args[1], "the depth", 0, 15);
  json document = {{"fen", GetEPDString(board)}, {"depth", depth}};
  // At depth 0, --divide is ignored and the plain count is taken, because a zero-ply tree has no
  // first moves to split it by.
  if (call.Has("--divide") && depth >= 1) {
    std::uint64_t total = 0;
    json divide = json::array();
    for (const auto& entry : PerftDivide(board, depth)) {
      // In text mode each move's line is printed as soon as it is counted, and the total follows
      // after the loop. In JSON mode the lines go only into the array.
      if (!call.Json()) std::cout << CoordinateMove(entry.Move) << ": " << entry.Count << "\n";
      divide.push_back({{"move", CoordinateMove(entry.Move)}, {"nodes", entry.Count}});
      // The total is the sum of the per-move counts. For example, 20 first moves at depth 1, each
      // counting 1, give 20.
      total += entry.Count;
    }
    document["nodes"] = total;
    document["divide"] = std::move(divide);
  } else {
    document["nodes"] = Perft(board, depth);
  }
  if (call.Json()) {
    call.WriteJson(document);
  } else {
    std::cout << document["nodes"].get<std::uint64_t>() << "\n";
  }
  return 0;
}

// Prints the legal moves in short algebraic notation. With --json it pairs each one with its
// coordinate form by index, so MoveList and LegalMoves must give the same moves in the same order.
int RunMoves(Invocation& call) {
  call.ExpectArguments(1, 1, "one position");
  TChessParser parser;
  parser.SetBoard(ReadPosition(call.args[0]));
  const std::vector<std::string> notations = parser.MoveList();
  // Text mode returns before LegalMoves is called, since only the notations are printed.
  if (!call.Json()) {
    for (const auto& move : notations) std::cout << move << "\n";
    return 0;
  }
  const std::vector<ChessMoveType> moves = parser.LegalMoves();
  json list = json::array();
  for (std::size_t i = 0; i < moves.size(); ++i) {
    list.push_back({{"san", notations[i]}, {"uci", CoordinateMove(moves[i])}});
  }
  // The fen field is the parser's own EPD of the position it was given, not the argument text.
  call.WriteJson({{"fen", parser.GetEPDString()}, {"moves", std::move(list)}});
  return 0;
}

// Takes exactly one position and prints its board key on one line.
int RunKey(Invocation& call) {
  call.ExpectArguments(1, 1, "one position");
  std::cout << BoardKey(ReadPosition(call.args[0])) << "\n";
  return 0;
}

int RunFen(Invocation& call) {
  // The upper bound SIZE_MAX leaves the move count open. ReadPositionAndMoves takes the whole
  // list, with the position first and any moves after it.
  call.ExpectArguments(1, SIZE_MAX, "a position and optional moves");
  std::cout << GetEPDString(ReadPositionAndMoves(call.args)) << "\n";
  return 0;
}

// The designated initializers must follow the declaration order of the fields of Command, or the
// entry does not compile. A field left out keeps its default.
const Registrar kPerft{
    {.name = "perft",
     .usage = "<FEN|startpos> <depth> [options]",
     .summary = "counts the leaf nodes of the legal move tree (depth 0 to 15)",
     .options = {{.name = "--divide",
                  .help = "lists each move (in coordinates) with its count first, then the total"}},
     .example = "tavolin-cli perft startpos 5",
     .json = "one object {fen, depth, nodes, divide: [{move, nodes}] with --divide}",
     .run = RunPerft}};
const Registrar kMoves{
    {.name = "moves",
     .usage = "<FEN|startpos>",
     .summary = "lists the legal moves in short algebraic notation, in the parser's order",
     .example = "tavolin-cli moves startpos",
     .json = "one object {fen, moves: [{san, uci}]}",
     .run = RunMoves}};
const Registrar kKey{{.name = "key",
                      .usage = "<FEN|startpos>",
                      .summary = "prints the 70-character board key of the normalised position",
                      .example = "tavolin-cli key \"4k3/8/8/8/8/8/4P3/4K3 b - -\"",
                      .run = RunKey}};
const Registrar kFen{
    {.name = "fen",
     .usage = "<FEN|startpos> [move...]",
     .summary = "plays the moves (short algebraic or coordinates) and prints the FEN",
     .example = "tavolin-cli fen startpos e4 e5 Nf3 g8f6",
     .run = RunFen}};

}  // namespace
}  // namespace tav::cli
