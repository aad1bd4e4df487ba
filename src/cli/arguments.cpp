#include "cli/arguments.h"

#include <charconv>

#include "cli/command.h"
#include "core/fen.h"

namespace tav::cli {

ChessBoardType ReadPosition(const std::string& text) {
  if (text == "startpos") return InitialBoard();
  ChessBoardType board;
  std::string reason;
  if (!MakeBoardFromEPD(text, board, &reason)) throw UsageError("bad position: " + reason);
  return board;
}

int ReadNumber(const std::string& text, const std::string& what, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace tav::cli
