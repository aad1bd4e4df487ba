#pragma once
// Reading command-line arguments shared by the commands.
#include <string>

#include "core/board.h"

namespace tav::cli {

// "startpos" or a FEN text; anything else is a UsageError naming the reason.
ChessBoardType ReadPosition(const std::string& text);

// A whole number from low to high; anything else is a UsageError naming what.
int ReadNumber(const std::string& text, const std::string& what, int low, int high);

}  // namespace tav::cli
