#include "ebook_window/figurines.h"

#include "core/utils.h"

namespace tav {

std::string FigurineNotation(const std::string& notation, const TPieceLetters& letters) {
  const std::pair<char32_t, char32_t> map[] = {
      {FirstCharacter(letters.King), U'\u265A'},   {FirstCharacter(letters.Queen), U'\u265B'},
      {FirstCharacter(letters.Rook), U'\u265C'},   {FirstCharacter(letters.Bishop), U'\u265D'},
      {FirstCharacter(letters.Knight), U'\u265E'},
  };
  std::u32string text = DecodeUtf8(notation);
  for (char32_t& c : text)
    for (const auto& [letter, figurine] : map)
      // A letter that could be a file or a capture sign stays a letter.
      if (letter != 0 && !IsFileLetter(letter) && letter != U'x' && c == letter) {
        c = figurine;
        break;
      }
  return EncodeUtf8(text);
}

}  // namespace tav
