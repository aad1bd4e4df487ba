/*
 * Keeps a diagram's command texts in the order they were added and answers queries by comparing
 * upper-cased copies, so stored texts keep the case they were given in. Highlights and arrows are
 * worked out afresh on each call, either by rebuilding a command text and searching for it or by
 * parsing the stored texts; nothing is cached.
 */
#include "board/diagram_commands.h"

#include <cctype>
#include <cstdio>

namespace tav {
namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A two-digit number at text[at], or -1.
int TwoDigits(const std::string& text, std::size_t at) {
  // For "DA1434", at 2 gives 14 and at 4 gives 34; a text too short or with a non-digit in either
  // place gives -1.
  if (text.size() < at + 2) return -1;
  const unsigned char a = text[at], b = text[at + 1];
  if (!std::isdigit(a) || !std::isdigit(b)) return -1;
  return (a - '0') * 10 + (b - '0');
}

std::string SquareCommand(const char* code, int square) {
  char text[8];
  // For code "H1" and square 4 this gives "H104", the same zero-padded form the stored commands
  // use, so Has can find it.
  std::snprintf(text, sizeof text, "%s%02d", code, square);
  return text;
}

}  // namespace

void DiagramCommands::Add(const std::string& text) {
  if (Upper(text) == "CC")
    fCommands.clear();
  else
    fCommands.push_back(text);
}

bool DiagramCommands::Has(const std::string& text) const {
  const std::string wanted = Upper(text);
  for (const std::string& command : fCommands)
    if (Upper(command) == wanted) return true;
  return false;
}

SquareHighlight DiagramCommands::HighlightOf(int square) const {
  if (Has(SquareCommand("H2", square))) return SquareHighlight::kTwo;
  if (Has(SquareCommand("H1", square))) return SquareHighlight::kOne;
  return SquareHighlight::kNone;
}

std::vector<DiagramArrow> DiagramCommands::Arrows() const {
  std::vector<DiagramArrow> arrows;
  for (const std::string& command : fCommands) {
    const std::string code = Upper(command.substr(0, 2));
    if (code != "DA" && code != "DS") continue;
    const int from = TwoDigits(command, 2), to = TwoDigits(command, 4);
    if (from < 0 || to < 0) break;
    const bool red = code == "DA";
    arrows.push_back(
        {SquareType(from), SquareType(to), red ? kRedArrowColor : kYellowArrowColor, 0.7, !red});
  }
  return arrows;
}

}  // namespace tav
