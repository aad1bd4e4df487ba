#pragma once
// The plain text of the rich-text (RTF) comments of older ebooks.
#include <string>
#include <string_view>
#include <vector>

namespace tav::legacy {

// The text of each paragraph as one UTF-8 line. Reads plain paragraphs
// ("\par", "\line", "\page", "\sect" and "\row" end a line), escapes ("\\",
// "\{", "\}", "\~", "\'hh" in Windows-1252, "\uN" with "\ucN" fallbacks and
// surrogate pairs), the named punctuation control words and tabs; skips
// font, colour and style tables, document information, pictures, objects,
// headers, footers, footnotes, field instructions and every "\*"
// destination, and "\bin" data. A final paragraph mark adds no empty line.
// Bytes that do not start with "{\rtf" are plain Windows-1252 text split at
// CR LF, CR or LF. Damaged input (unbalanced braces, cut escapes, junk)
// yields what text can be read; it never fails.
std::vector<std::string> RtfToPlainLines(std::string_view rtf);

}  // namespace tav::legacy
