#include "core/utils.h"

namespace tav {

namespace {

bool IsContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Decodes one code point at text[i], advancing i; malformed bytes read as
// themselves.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  const unsigned char c = text[i++];
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
  while (extra-- > 0 && i < text.size() && IsContinuationByte(text[i])) {
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string ThousandsSeparated(std::int64_t value) {
  const bool negative = value < 0;
  // Digits of the magnitude without overflow for the lowest value.
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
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
    if (!IsFileNameCharacterAllowed(NextCodePoint(name, i))) return false;
  }
  return true;
}

std::string TagText(const std::string& line) {
  const std::size_t open = line.find('"');
  if (open == std::string::npos) return "";
  std::size_t close = line.find('"', open + 1);
  std::string value =
      line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
  return CutToCharacters(value, 255);
}

std::string CutToCharacters(const std::string& text, std::size_t maxCharacters) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < maxCharacters; ++count) {
    NextCodePoint(text, i);
  }
  return text.substr(0, i);
}

std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) NextCodePoint(text, i);
  return count;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) out += NextCodePoint(text, i);
  return out;
}

char32_t FirstCharacter(const std::string& text) {
  std::size_t i = 0;
  return text.empty() ? 0 : NextCodePoint(text, i);
}

std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += EncodeUtf8(c);
  return out;
}

}  // namespace tav
