// Commands over the chess core: perft, moves, key, fen.
#include <iostream>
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

int RunPerft(const std::vector<std::string>& args) {
  bool divide = false;
  std::vector<std::string> rest;
  for (const auto& a : args) {
    if (a == "--divide") {
      divide = true;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) throw UsageError("expects a position and a depth");
  const ChessBoardType board = ReadPosition(rest[0]);
  const int depth = ReadNumber(rest[1], "the depth", 0, 15);
  if (divide && depth >= 1) {
    std::uint64_t total = 0;
    for (const auto& entry : PerftDivide(board, depth)) {
      std::cout << CoordinateMove(entry.Move) << ": " << entry.Count << "\n";
      total += entry.Count;
    }
    std::cout << total << "\n";
    return 0;
  }
  std::cout << Perft(board, depth) << "\n";
  return 0;
}

int RunMoves(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("expects one position");
  TChessParser parser;
  parser.SetBoard(ReadPosition(args[0]));
  for (const auto& move : parser.MoveList()) std::cout << move << "\n";
  return 0;
}

int RunKey(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("expects one position");
  std::cout << BoardKey(ReadPosition(args[0])) << "\n";
  return 0;
}

int RunFen(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("expects a position and optional moves");
  TChessParser parser;
  parser.SetBoard(ReadPosition(args[0]));
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!parser.PlayMove(args[i])) {
      throw UsageError("illegal move \"" + args[i] + "\" at ply " + std::to_string(i));
    }
  }
  std::cout << parser.GetEPDString() << "\n";
  return 0;
}

const Registrar kPerft{
    {"perft", "<FEN|startpos> <depth> [--divide]",
     "counts the leaf nodes of the legal move tree; --divide lists each move's count first",
     RunPerft}};
const Registrar kMoves{{"moves", "<FEN|startpos>",
                        "lists the legal moves in short algebraic notation, in the parser's order",
                        RunMoves}};
const Registrar kKey{
    {"key", "<FEN|startpos>", "prints the 70-character board key of the position", RunKey}};
const Registrar kFen{{"fen", "<FEN|startpos> [move...]",
                      "plays the moves (short algebraic or coordinates) and prints the FEN",
                      RunFen}};

}  // namespace
}  // namespace tav::cli
