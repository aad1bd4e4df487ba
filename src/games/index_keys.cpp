/*
 * Builds the keys a game index stores for each game from its moves and header tags, and the key
 * ranges searches use. The keys have fixed widths or normalised forms, so they compare correctly
 * as bytes.
 */
#include "games/index_keys.h"

#include "core/utils.h"
#include "pgn/pgn_text.h"

namespace tav::games {

std::string EncodeMoveOrder(const std::vector<ChessMoveType>& moves) {
  std::string text;
  text.reserve(moves.size() * 2);
  for (const ChessMoveType& m : moves) {
    text += static_cast<char>(48 + m.FromSquare);
    text += static_cast<char>(48 + m.ToSquare);
    if (m.PromotionPiece != kEmpty) {
      text += '/';
      text += static_cast<char>(48 + m.PromotionPiece);
    }
  }
  return text;
}

std::string MoveOrderKey(const std::vector<ChessMoveType>& moves) {
  std::string key = EncodeMoveOrder(moves);
  key.resize(kKeyCharacters, '0');
  return key;
}

std::string PlayerKey(std::string_view name) {
  std::string key = CutToCharacters(std::string(name), kKeyCharacters);
  const std::size_t last = key.find_last_not_of(' ');
  // An all-blank name gives npos, and everything is erased.
  key.erase(last == std::string::npos ? 0 : last + 1);
  if (key.empty()) return "?";
  return pgn::UpperCase(key);
}

std::string ResultKey(std::string_view result) {
  if (result == "1-0") return "W";
  if (result == "0-1") return "B";
  if (result == "1/2-1/2") return "D";
  return "*";
}

std::string DateKey(std::string_view date) {
  std::string key;
  for (char c : CutToCharacters(std::string(date), 10)) {
    if (c != '.') key += c;
  }
  return key.size() == 8 ? key : "????????";
}

std::string ECOKey(std::string_view eco) {
  if (eco.empty()) return "???";
  return CutToCharacters(std::string(eco), 3);
}

std::string RangeEndFor(std::string_view text, std::size_t width) {
  std::string end(text);
  // At least one 0xFF is added even when the text already fills the width; "AB" with width 30
  // gives "AB" followed by 28 bytes 0xFF.
  end.resize(std::max(width, end.size() + 1), '\xFF');
  return end;
}

TKeyRange MoveOrderRange(std::string_view encodedMoveOrder) {
  TKeyRange range;
  // The start is the bare prefix, which sorts before every stored key that begins with it.
  range.Start = std::string(encodedMoveOrder.substr(0, kKeyCharacters));
  range.End = range.Start;
  range.End.resize(kKeyCharacters, '}');
  return range;
}

}  // namespace tav::games
