#include "pgn/pgn_text.h"

#include <cstdint>

#include "core/utils.h"

namespace tav::pgn {
namespace {

// Windows-1252 code points for the bytes 0x80..0x9F; the five bytes the code
// page leaves undefined map to the C1 control of the same value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string PGNBytesToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else if (c < 0xA0) {
      AppendUtf8(out, kCp1252High[c - 0x80]);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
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
    if (widths.back() > 0 && widths.back() + wordWidth > kCommentLineWidth) {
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
