#pragma once
// Reading command-line arguments shared by the commands.
#include <string>

#include "core/board.h"
#include "core/parser.h"

namespace tav::cli {

// "startpos" or a FEN text; anything else is a UsageError naming the reason.
ChessBoardType ReadPosition(const std::string& text);

// One move argument (short algebraic or coordinates) resolved in the
// parser's position, ready to be played; the symbol typed with it ("e4!")
// becomes its diacritic. An illegal move is a UsageError naming the ply.
ChessMoveType ReadMove(TChessParser& parser, const std::string& text, std::size_t ply);

// A whole number from low to high; anything else is a UsageError naming what.
int ReadNumber(const std::string& text, const std::string& what, int low, int high);

}  // namespace tav::cli
