/*
 * Converts squares between numeric codes and two-character names, writes moves in coordinate form,
 * reduces move text to one canonical short form, and maps annotation symbols to codes.
 * CleanNotation runs a single cleaning template either on the bytes of an ASCII text or on its
 * decoded code points, so both paths apply the same rules and the length limit counts characters
 * either way.
 */
#include "core/notation.h"

#include <algorithm>
#include <type_traits>

#include "core/codes.h"
#include "core/errors.h"
#include "core/utils.h"

namespace tav {

std::string SquareName(int square) {
  // An off-board square gives an empty name instead of letters beyond a..h or 1..8.
  if (IsOffBoard(square)) return "";
  return {char('a' + FileOf(square)), char('1' + RankOf(square))};
}

SquareType SquareFromName(const std::string& name) {
  TAV_ASSERT(name.size() == 2, "SquareFromName() needs exactly two characters.", "Utils");
  if (!IsFileLetter(char32_t(name[0])) || !IsRankDigit(char32_t(name[1]))) return kNoSquare;
  // MakeSquare takes the rank first and the file second, so "e4" passes rank 3 and file 4.
  return MakeSquare(name[1] - '1', name[0] - 'a');
}

// Only the first four characters are checked, so a fifth promotion letter such as in "e7e8q" still
// passes and is left to the caller to read.
bool IsCoordinateMove(const std::string& text) {
  return text.size() >= 4 && IsFileLetter(char32_t(text[0])) && IsRankDigit(char32_t(text[1])) &&
         IsFileLetter(char32_t(text[2])) && IsRankDigit(char32_t(text[3]));
}

std::string CoordinateMove(const ChessMoveType& move) {
  std::string text = SquareName(move.FromSquare) + SquareName(move.ToSquare);
  // Indexed by white piece code: only knight, bishop, rook and queen have a letter, so any other
  // kind adds nothing.
  static const char kPromotionLetters[7] = {0, 0, 'n', 'b', 'r', 'q', 0};
  const int kind = WhiteCodeOf(move.PromotionPiece);
  // Codes above 12 are skipped before the table is read, which keeps the index inside the seven
  // entries.
  if (move.PromotionPiece <= 12 && kPromotionLetters[kind]) text += kPromotionLetters[kind];
  return text;
}

namespace {

// The cleaning rules on a text of code points (std::u32string) or, when the
// text is ASCII, directly on its bytes (std::string): the same result.
template <class Text>
Text Cleaned(Text t, const char32_t (&letters)[5], int maxLength) {
  using Unit = typename Text::value_type;
  // Goes through the unsigned type so that a char byte is never sign-extended into a wrong code
  // point.
  const auto at = [](Unit u) { return char32_t(std::make_unsigned_t<Unit>(u)); };
  // Only texts longer than three characters lose the suffix, so a short text is never cut down to
  // almost nothing.
  if (t.size() > 3) {
    const char32_t a = at(t[t.size() - 2]), b = at(t[t.size() - 1]);
    if ((a == U'e' && b == U'p') || (a == U'E' && b == U'P')) t.resize(t.size() - 2);
  }
  if (!t.empty()) {
    const bool secondIsRank = t.size() > 1 && IsRankDigit(at(t[1]));
    const char32_t first = at(t[0]);
    // A lower-case first letter that is not a file letter becomes upper case ("nf3" -> "Nf3",
    // "kxe2" -> "Kxe2"); subtracting 32 works for a..z in both ASCII and code points.
    if (!secondIsRank && !IsFileLetter(first) && first >= U'a' && first <= U'z') t[0] -= 32;
  }
  Text out;
  for (Unit u : t) {
    const char32_t c = at(u);
    // Castling written with zeros, small o or capital O all become 'O', so every spelling reaches
    // the same form.
    if (c == U'0' || c == U'o' || c == U'O') {
      out += Unit('O');
    } else if (IsFileLetter(c) || IsRankDigit(c)) {
      out += u;
    } else {
      // Any other character, such as '-', 'x', '+', '=' or '#', survives only if it equals one of
      // the five piece letters; a zero entry matches nothing.
      for (char32_t letter : letters) {
        if (letter != 0 && c == letter) {
          out += u;
          break;
        }
      }
    }
  }
  const auto allO = [&](std::size_t n) {
    return out.size() == n && std::all_of(out.begin(), out.end(), [](Unit u) { return u == 'O'; });
  };
  // Filtering removed the hyphens, so they are put back: "0-0-0" -> "OOO" -> "O-O-O". The first
  // replacement contains '-', so the second test cannot fire on it.
  if (allO(2)) out = {Unit('O'), Unit('-'), Unit('O')};
  if (allO(3)) out = {Unit('O'), Unit('-'), Unit('O'), Unit('-'), Unit('O')};
  // A negative maxLength means no limit.
  if (maxLength >= 0 && out.size() > std::size_t(maxLength)) out.resize(std::size_t(maxLength));
  return out;
}

}  // namespace

std::string CleanNotation(const std::string& text, int maxLength, const std::string& kingLetter,
                          const std::string& knightLetter, const std::string& bishopLetter,
                          const std::string& rookLetter, const std::string& queenLetter) {
  const char32_t letters[5] = {FirstCharacter(kingLetter), FirstCharacter(knightLetter),
                               FirstCharacter(bishopLetter), FirstCharacter(rookLetter),
                               FirstCharacter(queenLetter)};
  // Any byte of 0x80 or above sends the text through UTF-8 decoding; pure ASCII is cleaned in
  // place without a conversion.
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
  if (ascii) return Cleaned(text, letters, maxLength);
  return EncodeUtf8(Cleaned(DecodeUtf8(text), letters, maxLength));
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
