#pragma once
// Small text helpers used across the program.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tav {

// "12,345", "-1,000", "7".
std::string ThousandsSeparated(std::int64_t value);
// False for "/", "\", "?", ":", "*" (and control characters); true otherwise.
bool IsFileNameCharacterAllowed(char32_t c);
// True when every character of the name is allowed (and the name not empty).
bool IsValidFileName(const std::string& name);
// The text between the first two double quotes of a PGN tag line, at most
// 255 characters; without a closing quote the rest of the line; "" without
// any quote.
std::string TagText(const std::string& line);
// Cuts UTF-8 text to at most maxCharacters characters, on a character
// boundary.
std::string CutToCharacters(const std::string& text, std::size_t maxCharacters);
// Number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(const std::string& text);
// UTF-8 <-> code points; malformed bytes decode as themselves.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);
std::string EncodeUtf8(char32_t c);
// The first character of UTF-8 text, 0 for empty text.
char32_t FirstCharacter(const std::string& text);

}  // namespace tav
