#pragma once
// Small text helpers used across the program.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
// The first character of UTF-8 text, 0 for empty text.
char32_t FirstCharacter(const std::string& text);

// ---- the program's UTF-8 codec ----
// True for the bytes that continue a UTF-8 sequence (10xxxxxx).
bool IsUtf8ContinuationByte(unsigned char c);
// Decodes the character at text[i] (i < text.size()) and moves i past it.
// Malformed bytes are read leniently: a lead byte takes the continuation
// bytes that follow it, up to its length; a stray continuation byte reads as
// itself. wellFormed, when given, tells whether the character was complete,
// well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF).
char32_t DecodeUtf8Character(std::string_view text, std::size_t& i, bool* wellFormed = nullptr);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);
// True when all the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// UTF-8 <-> code points, decoding leniently as above.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);
std::string EncodeUtf8(char32_t c);

// ---- Windows-1252, the code page of older files ----
// The character of one byte: ASCII and 0xA0..0xFF as themselves, 0x80..0x9F
// as the code page says; the five bytes it leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) give the C1 control of the same value.
char32_t Cp1252CodePoint(unsigned char byte);
// Windows-1252 bytes as UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace tav
