#pragma once
// Windows-1252, the single-byte code page in which older ebooks keep their
// names, opening codes, scripts and comment bytes.
#include <string>
#include <string_view>

namespace tav::legacy {

// The character of one byte. The five bytes the code page leaves undefined
// give the C1 control of the same value.
char32_t Cp1252CodePoint(unsigned char byte);
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace tav::legacy
