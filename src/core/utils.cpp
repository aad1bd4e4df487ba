/*
 * Provides text helpers shared by the program: number formatting, file-name checks, tag value
 * extraction and UTF-8 work. Lengths and cuts count code points by stepping with
 * DecodeUtf8Character, which moves an index past one character and accepts malformed bytes;
 * IsValidUtf8 uses its wellFormed output to judge whole strings. Windows-1252 text is converted by
 * mapping each byte to a code point and encoding it with AppendUtf8.
 */
#include "core/utils.h"

namespace tav {

std::string ThousandsSeparated(std::int64_t value) {
  const bool negative = value < 0;
  // Digits of the magnitude without overflow for the lowest value.
  std::string digits = std::to_string(value);
  // std::to_string writes the sign as the first character, so only digits remain.
  if (negative) digits.erase(0, 1);
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes before each digit that leaves a multiple of three after it: for 1234567, n is 7
    // and commas precede i = 1 and i = 4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

bool IsFileNameCharacterAllowed(char32_t c) {
  return c >= 32 && c != 127 && c != U'/' && c != U'\\' && c != U'?' && c != U':' && c != U'*';
}

bool IsValidFileName(const std::string& name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size();) {
    // The decoder advances i itself, so the loop has no increment.
    if (!IsFileNameCharacterAllowed(DecodeUtf8Character(name, i))) return false;
  }
  return true;
}

std::string TagText(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return "";
  // Without a closing quote the value runs to the end of the line, which is why trailing CR and LF
  // are stripped; [Event "Open"] gives Open.
  std::size_t close = line.find('"', open + 1);
  std::string value =
      line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
  return CutToCharacters(value, 255);
}

std::string CutToCharacters(const std::string& text, std::size_t maxCharacters) {
  std::size_t i = 0;
  // Counts code points, not bytes, so the cut falls between decoded characters; a maximum of 0
  // gives "".
  for (std::size_t count = 0; i < text.size() && count < maxCharacters; ++count) {
    DecodeUtf8Character(text, i);
  }
  return text.substr(0, i);
}

std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  // A malformed byte that the decoder consumes alone counts as one character.
  for (std::size_t i = 0; i < text.size(); ++count) DecodeUtf8Character(text, i);
  return count;
}

char32_t FirstCharacter(const std::string& text) {
  std::size_t i = 0;
  return text.empty() ? 0 : DecodeUtf8Character(text, i);
}

// ---- UTF-8 ----

bool IsUtf8ContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

char32_t DecodeUtf8Character(std::string_view text, std::size_t& i, bool* wellFormed) {
  // The caller must keep i below text.size(); a lone continuation byte gets wanted 0 and is
  // returned as its own value.
  const auto c = static_cast<unsigned char>(text[i++]);
  const int wanted = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;  // continuation bytes
  char32_t cp = wanted == 3 ? (c & 0x07) : wanted == 2 ? (c & 0x0F) : wanted == 1 ? (c & 0x1F) : c;
  int taken = 0;
  // Decoding stops early at a non-continuation byte, leaving it for the next call.
  while (taken < wanted && i < text.size() && IsUtf8ContinuationByte(text[i])) {
    // For C3 A9, cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    ++taken;
  }
  if (wellFormed) {
    // 0xC0 and 0xC1 only start overlong forms; above 0xF4 lies beyond U+10FFFF.
    *wellFormed =
        c < 0x80 ||
        (c >= 0xC2 && c <= 0xF4 && taken == wanted && !(wanted == 2 && cp < 0x800) &&
         !(wanted == 3 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF));
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t c) {
  // One byte below 0x80, two below 0x800, three below 0x10000, else four; 0xE9 becomes C3 A9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view bytes) {
  bool wellFormed = true;
  // The loop ends at the first malformed character.
  for (std::size_t i = 0; i < bytes.size() && wellFormed;) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;  // most text is ASCII
    } else {
      DecodeUtf8Character(bytes, i, &wellFormed);
    }
  }
  return wellFormed;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  // Each call consumes at least one byte, so the loop always ends.
  for (std::size_t i = 0; i < text.size();) out += DecodeUtf8Character(text, i);
  return out;
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

namespace {

// The characters of the bytes 0x80..0x9F.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Cp1252CodePoint(unsigned char byte) {
  // Only 0x80 to 0x9F go through the table; every other byte keeps its own value as the code
  // point.
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char32_t(byte);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // The reserve is only a size hint; the string still grows if the output is longer.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace tav
