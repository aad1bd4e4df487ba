/*
 * Turns clicks and drags on the diagram into moves, and rewrites a position's script commands into
 * the form the diagram draws. ResolveBoardInput decides between selecting a square and completing
 * a two-click move. DiagramCommandsFor checks each command's two-letter code and its squares,
 * drops those with a bad square, and writes the rest out again with an uppercase code and
 * two-digit squares.
 */
#include "ebook_window/diagram_io.h"

#include "core/errors.h"

namespace tav {

namespace {

constexpr const char* kUnit = "EbookForm";

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The square written as two digits at `at`, or kNoSquare.
SquareType ScriptSquare(const std::string& command, std::size_t at) {
  // Two decimal digits give 0..99, and IsOffBoard then rejects those outside the board. Fewer than
  // two characters at `at` also give kNoSquare.
  if (command.size() < at + 2) return kNoSquare;
  const char tens = command[at], units = command[at + 1];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return kNoSquare;
  const int square = (tens - '0') * 10 + (units - '0');
  return IsOffBoard(square) ? kNoSquare : SquareType(square);
}

std::string TwoDigits(int square) {
  return std::string(1, char('0' + square / 10)) + char('0' + square % 10);
}

}  // namespace

TBoardInput ResolveBoardInput(const ChessMoveType& entered, SquareType selected) {
  TBoardInput result;
  ChessMoveType move = entered;
  // A click (from = to) with nothing selected only selects that square. With a square selected,
  // the click completes the move from the selected square to the clicked one.
  if (move.FromSquare == move.ToSquare) {
    if (selected == kNoSquare) {
      result.Selected = move.FromSquare;
      return result;
    }
    move.FromSquare = selected;
  }
  result.Move = move;
  return result;
}

std::vector<std::string> DiagramCommandsFor(const std::vector<std::string>& scriptCommands,
                                            std::vector<std::string>* dropped) {
  std::vector<std::string> commands;
  for (const std::string& line : scriptCommands) {
    // Blank lines are skipped before the code is checked, so they never assert.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string code = Upper(line.substr(0, 2));
    const bool oneSquare =
        code == "DR" || code == "DD" || code == "DX" || code == "H1" || code == "H2";
    const bool twoSquares = code == "DA" || code == "DS";
    TAV_ASSERT(oneSquare || twoSquares, "Unknown script command " + code, kUnit);
    const SquareType from = ScriptSquare(line, 2);
    const SquareType to = twoSquares ? ScriptSquare(line, 4) : from;
    if (from == kNoSquare || to == kNoSquare) {
      if (dropped) dropped->push_back(line);
      continue;
    }
    // The code is uppercased and any text after the squares is dropped, so "dxNN note" is sent as
    // "DXNN".
    commands.push_back(code + TwoDigits(from) + (twoSquares ? TwoDigits(to) : ""));
  }
  return commands;
}

}  // namespace tav
