#include "core/notation.h"

#include "core/codes.h"
#include "core/errors.h"
#include "core/utils.h"

namespace tav {

std::string SquareName(int square) {
  if (IsOffBoard(square)) return "";
  return {char('a' + FileOf(square)), char('1' + RankOf(square))};
}

SquareType SquareFromName(const std::string& name) {
  TAV_ASSERT(name.size() == 2, "SquareFromName() needs exactly two characters.", "Utils");
  if (!IsFileLetter(char32_t(name[0])) || !IsRankDigit(char32_t(name[1]))) return kNoSquare;
  return MakeSquare(name[1] - '1', name[0] - 'a');
}

bool IsCoordinateMove(const std::string& text) {
  return text.size() >= 4 && IsFileLetter(char32_t(text[0])) && IsRankDigit(char32_t(text[1])) &&
         IsFileLetter(char32_t(text[2])) && IsRankDigit(char32_t(text[3]));
}

std::string CoordinateMove(const ChessMoveType& move) {
  std::string text = SquareName(move.FromSquare) + SquareName(move.ToSquare);
  static const char kPromotionLetters[7] = {0, 0, 'n', 'b', 'r', 'q', 0};
  const int kind = WhiteCodeOf(move.PromotionPiece);
  if (move.PromotionPiece <= 12 && kPromotionLetters[kind]) text += kPromotionLetters[kind];
  return text;
}

std::string CleanNotation(const std::string& text, int maxLength, const std::string& kingLetter,
                          const std::string& knightLetter, const std::string& bishopLetter,
                          const std::string& rookLetter, const std::string& queenLetter) {
  std::u32string t = DecodeUtf8(text);
  if (t.size() > 3) {
    const std::u32string tail = t.substr(t.size() - 2);
    if (tail == U"ep" || tail == U"EP") t.resize(t.size() - 2);
  }
  if (!t.empty()) {
    const bool secondIsRank = t.size() > 1 && IsRankDigit(t[1]);
    if (!secondIsRank && !IsFileLetter(t[0]) && t[0] >= U'a' && t[0] <= U'z') t[0] -= 32;
  }
  const char32_t letters[5] = {FirstCharacter(kingLetter), FirstCharacter(knightLetter),
                               FirstCharacter(bishopLetter), FirstCharacter(rookLetter),
                               FirstCharacter(queenLetter)};
  std::u32string out;
  for (char32_t c : t) {
    if (c == U'0' || c == U'o' || c == U'O') {
      out += U'O';
    } else if (IsFileLetter(c) || IsRankDigit(c)) {
      out += c;
    } else {
      for (char32_t letter : letters) {
        if (letter != 0 && c == letter) {
          out += c;
          break;
        }
      }
    }
  }
  if (out == U"OO") out = U"O-O";
  if (out == U"OOO") out = U"O-O-O";
  if (maxLength >= 0 && out.size() > std::size_t(maxLength)) out.resize(std::size_t(maxLength));
  return EncodeUtf8(out);
}

std::string CleanNotation(const std::string& text, const TPieceLetters& letters, int maxLength) {
  return CleanNotation(text, maxLength, letters.King, letters.Knight, letters.Bishop, letters.Rook,
                       letters.Queen);
}

DiacriticType DiacriticFromText(const std::string& text) {
  static const struct {
    const char* symbol;
    DiacriticType code;
  } kOrder[6] = {{"??", 7}, {"!!", 4}, {"!?", 3}, {"?!", 6}, {"?", 5}, {"!", 2}};
  for (const auto& entry : kOrder) {
    if (text.find(entry.symbol) != std::string::npos) return entry.code;
  }
  return kNoDiacritic;
}

void AppendDiacritic(std::string& text, int code) {
  text += DiacriticText(code);
}

}  // namespace tav
