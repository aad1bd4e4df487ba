#pragma once
// The diagram commands of a board: highlights and arrows given as short
// texts ("H134", "DA1434"). No Qt here.
#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"

namespace tav {

struct DiagramArrow {
  SquareType from = 0, to = 0;
  std::uint32_t color = 0;  // ARGB
  double opacity = 1;
  bool smallHead = false;

  friend bool operator==(const DiagramArrow&, const DiagramArrow&) = default;
};

constexpr std::uint32_t kRedArrowColor = 0xFFFF0000;
constexpr std::uint32_t kYellowArrowColor = 0xFFFFFF00;

enum class SquareHighlight { kNone, kOne, kTwo };

// Codes are compared without regard to letter case; squares are two-digit
// square numbers ("H104" is a1... "H177" h8).
class DiagramCommands {
 public:
  // "CC" is not stored: it clears the list. Any other text is kept as given.
  void Add(const std::string& text);
  bool Has(const std::string& text) const;
  void RemoveAll() { fCommands.clear(); }
  const std::vector<std::string>& List() const { return fCommands; }

  // "H2" wins over "H1".
  SquareHighlight HighlightOf(int square) const;
  // "DA" (red, large head) and "DS" (yellow, small head) arrows in command
  // order, both at opacity 0.7. The first arrow command whose squares are not
  // two-digit numbers ends the list.
  std::vector<DiagramArrow> Arrows() const;

 private:
  std::vector<std::string> fCommands;
};

}  // namespace tav
