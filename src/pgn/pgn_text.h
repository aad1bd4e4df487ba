#pragma once
// Text handling of PGN files: byte-to-UTF-8 conversion, character-boundary
// cuts, upper-casing for name comparisons and the comment line layout.
#include <string>
#include <string_view>
#include <vector>

namespace tav::pgn {

// PGN bytes as UTF-8: kept when they are valid UTF-8, otherwise read as
// Windows-1252 and converted.
std::string PGNBytesToUtf8(std::string_view bytes);

// Upper case of ASCII and Latin-1 letters (as a Windows ANSI upper-casing
// would do for Western names); other characters are kept.
std::string UpperCase(std::string_view utf8);

// Widest line of an imported comment, in characters.
inline constexpr std::size_t kCommentLineWidth = 73;

// Lays the text of one "{...}" comment out into lines of at most
// kCommentLineWidth characters. A word keeps the blank that ended it; a word
// longer than a line gets a line of its own, after an empty line when it
// comes at the start of a line; empty lines in the text become one empty
// line between paragraphs. A comment of nothing but blanks gives no lines.
std::vector<std::string> LayOutComment(std::string_view utf8);

}  // namespace tav::pgn
