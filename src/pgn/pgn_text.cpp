#include "pgn/pgn_text.h"

#include "core/utils.h"

namespace tav::pgn {

std::string PGNBytesToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp1252ToUtf8(bytes);
}

std::string UpperCase(std::string_view utf8) {
  std::string out(utf8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00E0..U+00FE except U+00F7 (division sign) are small Latin-1 letters.
      auto d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> LayOutComment(std::string_view utf8) {
  std::vector<std::string> lines;
  std::vector<std::size_t> widths;  // characters per line
  std::string word;
  std::size_t wordWidth = 0;
  bool lineWasEmpty = false;  // the last line feed ended an empty line so far

  auto placeWord = [&]() {
    if (lines.empty()) {
      lines.emplace_back();
      widths.push_back(0);
    }
    // A word that does not fit starts a new line; one longer than a whole
    // line does so even at the start of a line, after an empty one.
    if (widths.back() + wordWidth > kCommentLineWidth) {
      lines.emplace_back();
      widths.push_back(0);
    }
    lines.back() += word;
    widths.back() += wordWidth;
    word.clear();
    wordWidth = 0;
  };
  auto addEmptyLine = [&]() {
    lines.emplace_back();
    widths.push_back(0);
  };

  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\t') c = ' ';
    if (c == '\r' || (c < 0x20 && c != '\n') || c == 0x7F) continue;  // controls are dropped
    if (c != '\n') {
      word += static_cast<char>(c);
      if (!IsUtf8ContinuationByte(c)) ++wordWidth;
      if (c != ' ') lineWasEmpty = false;
    }
    if (c == '\n' || c == ' ') {
      if (c == '\n' && !word.empty() && word.back() != ' ') {
        word += ' ';
        ++wordWidth;
      }
      placeWord();
      if (c == '\n' && lineWasEmpty) {
        if (!lines.back().empty()) {
          addEmptyLine();
          addEmptyLine();
        } else if (lines.size() >= 2 && !lines[lines.size() - 2].empty()) {
          addEmptyLine();
        }
      }
      lineWasEmpty = (c == '\n');
    }
  }
  if (!word.empty()) placeWord();
  for (const auto& line : lines) {
    if (line.find_first_not_of(' ') != std::string::npos) return lines;
  }
  return {};  // nothing but blanks and line breaks
}

}  // namespace tav::pgn
