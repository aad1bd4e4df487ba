/*
 * Reads a PGN file in fixed-size blocks through a POSIX file descriptor and turns its bytes into
 * game starts, header tags and move-text tokens. Advance moves fPos and refills the buffer at the
 * block's end, and fBlockStart plus fPos gives the file offset, so Seek and the recovery from an
 * unclosed comment can reread from any offset. A caller finds a game with AdvanceToNextHeader,
 * reads its tags with ReadHeader, then calls Next until it returns kHeader or kEnd.
 * fNoClosingBraceAfter is shared by all comment reads, so a missing "}" makes the scanner search
 * to the end of the file only once.
 */
#include "pgn/pgn_scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace tav::pgn {
namespace {

// The line feed is left out because the callers count it as a line read.
bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsResult(const std::string& s) {
  return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*";
}

// Parses one header line: "[", the tag name up to the first blank, and the
// value between the first double quote and the closing one.
bool ParseTagLine(const std::string& line, PGNTag& tag) {
  // The name runs from index 1 to the first space and needs at least one byte, so "[ X" and "["
  // are rejected. For [Event "Open"], blank is 6 and the name is bytes 1..5, "Event".
  std::size_t blank = line.find(' ');
  if (line.size() < 2 || line[0] != '[' || blank == std::string::npos || blank < 2) return false;
  tag.name.assign(line, 1, blank - 1);
  tag.value.clear();
  std::size_t open = line.find('"');
  // A line with no quote at all is still a tag, with an empty value.
  if (open == std::string::npos) return true;
  for (std::size_t i = open + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return true;
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"'))
      c = line[++i];
    tag.value += c;
  }
  // No closing quote after escapes were undone: read the value as the plain
  // text up to the next quote, which a writer without escapes would mean.
  std::size_t close = line.find('"', open + 1);
  // For [A "x\"], the escaped quote is taken as a quote, so the loop runs to the end. The fallback
  // then finds the quote at offset 6 and gives the value x\.
  tag.value = close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
  return true;
}

}  // namespace

// A block size of 0 becomes a one-byte buffer, because a zero-length read would return 0 and look
// like the end of the file.
TPGNScanner::TPGNScanner(const std::filesystem::path& fileName, PGNScannerOptions options)
    : fOptions(options), fBuffer(options.blockSize == 0 ? 1 : options.blockSize) {
  fFd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fFd < 0) throw EFileProblem("The PGN file could not be opened: " + fileName.string());
  struct stat st {};
  // Directories, pipes and other non-regular files are refused. The descriptor is closed here
  // because a destructor does not run for a constructor that throws.
  if (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fFd);
    fFd = -1;
    throw EFileProblem("The PGN file could not be opened: " + fileName.string());
  }
  fFileSize = static_cast<std::int64_t>(st.st_size);
  // The first block is read at once, so Current is valid before the first call.
  ReadBlock();
  // A UTF-8 byte order mark would hide the first game's "[".
  if (fLen >= 3 && static_cast<unsigned char>(fBuffer[0]) == 0xEF &&
      static_cast<unsigned char>(fBuffer[1]) == 0xBB &&
      static_cast<unsigned char>(fBuffer[2]) == 0xBF) {
    // Advance is used rather than setting fPos to 3, so a block of exactly three bytes still
    // triggers the refill.
    Advance();
    Advance();
    Advance();
  }
}

TPGNScanner::~TPGNScanner() {
  if (fFd >= 0) ::close(fFd);
}

// fPos is reset for every new block. A read of 0 bytes marks the end, and callers test fAtEnd
// before they look at Current.
void TPGNScanner::ReadBlock() {
  fPos = 0;
  ssize_t n;
  do {
    n = ::read(fFd, fBuffer.data(), fBuffer.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw EFileProblem("The PGN file could not be read.");
  fLen = static_cast<std::size_t>(n);
  fAtEnd = (n == 0);
}

// Only the byte position moves; fLines and fGameStart keep their values.
void TPGNScanner::Seek(std::int64_t offset) {
  if (::lseek(fFd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw EFileProblem("The PGN file could not be read.");
  }
  fBlockStart = offset;
  ReadBlock();
}

// A "[" counts as a game start only as the first byte of a line, or as the current byte. Comments
// are consumed whole, so a "[" that opens a line inside braces is passed over.
bool TPGNScanner::AdvanceToNextHeader() {
  if (fAtEnd) return false;
  if (Current() == '[') {
    fGameStart = Position();
    return true;
  }
  while (!fAtEnd) {
    // Only line feeds and comment braces matter here: jump to the next one.
    const char* p = fBuffer.data() + fPos;
    const std::size_t n = fLen - fPos;
    const char* lineFeed = static_cast<const char*>(std::memchr(p, '\n', n));
    const std::size_t toLineFeed = lineFeed ? static_cast<std::size_t>(lineFeed - p) : n;
    // The brace is searched for only up to the line feed, so whichever comes first in the text is
    // handled first.
    const char* brace = static_cast<const char*>(std::memchr(p, '{', toLineFeed));
    if (brace) {
      fPos += static_cast<std::size_t>(brace - p);
      Advance();
      ReadComment(nullptr);
    } else if (lineFeed) {
      fPos += toLineFeed;
      ++fLines;
      Advance();
      if (!fAtEnd && Current() == '[') {
        fGameStart = Position();
        return true;
      }
    } else {
      // No line feed is left in this block. fPos goes to the last byte so that Advance forces the
      // refill; with fLen 65536 and fPos 100, fPos becomes 65535 and Advance reads the next block.
      fPos = fLen - 1;
      Advance();
    }
  }
  return false;
}

// fTags is reused, so the returned reference changes on the next call.
const std::vector<PGNTag>& TPGNScanner::ReadHeader() {
  fTags.clear();
  PGNTag tag;
  while (!fAtEnd && Current() == '[') {
    fLine.clear();
    bool ended = false;
    while (!fAtEnd) {
      const char c = fBuffer[fPos];
      Advance();
      if (c == '\n') {
        ended = true;
        break;
      }
      // Bytes past kMaxHeaderLineBytes are dropped, but the line is still consumed up to its line
      // feed. A trailing "\r" stays in the line, which ParseTagLine ignores after the closing
      // quote.
      if (fLine.size() < kMaxHeaderLineBytes) fLine += c;
    }
    ++fLines;
    // A line the file ends inside is counted as read but yields no tag, and header reading stops.
    if (!ended) break;
    if (ParseTagLine(fLine, tag)) fTags.push_back(tag);
  }
  return fTags;
}

// The line feed is left unconsumed, so Next counts it.
void TPGNScanner::ReadRestOfLine(std::string* text) {
  while (!fAtEnd && Current() != '\n') {
    if (text && text->size() < kMaxCommentBytes) *text += fBuffer[fPos];
    Advance();
  }
}

void TPGNScanner::ReadComment(std::string* text) {
  const std::int64_t start = Position();
  // An earlier comment already reached the end of the file without a "}", so this one ends with
  // its line and does not scan the file again.
  if (fNoClosingBraceAfter >= 0 && start > fNoClosingBraceAfter) {
    ++fUnterminatedComments;
    ReadRestOfLine(text);
    return;
  }
  // Line feeds inside braces are not counted as lines read.
  while (!fAtEnd) {
    const char c = fBuffer[fPos];
    Advance();
    if (c == '}') return;
    if (text && text->size() < kMaxCommentBytes) *text += c;
  }
  // No closing brace anywhere after this one: rather than swallow every
  // later game, the comment ends with its line and reading resumes there.
  fNoClosingBraceAfter = start;
  ++fUnterminatedComments;
  // start is the byte just after the "{", because both callers advance past the brace first. The
  // text collected up to the end of the file is discarded before the line is reread.
  Seek(start);
  if (text) text->clear();
  ReadRestOfLine(text);
}

// A line feed, a blank or a dot ends the symbol and is consumed. ")", "{" and, by option, "(" end
// it without being consumed, so Next returns them as tokens of their own. "1.e4" gives "1", then
// "e4". A run that reaches kMaxSymbolBytes stops unconsumed, and the next call starts a new symbol
// with the rest.
void TPGNScanner::ReadSymbol(std::string& text) {
  while (!fAtEnd && text.size() < kMaxSymbolBytes) {
    const unsigned char c = Current();
    if (c == '\n') {
      ++fLines;
      Advance();
      return;
    }
    if (IsBlank(c) || c == '.') {
      Advance();
      return;
    }
    if (c == ')' || c == '{' || (c == '(' && fOptions.parenthesisEndsSymbol)) return;
    text += static_cast<char>(c);
    Advance();
  }
}

// kHeader does not consume the "[". Until ReadHeader or AdvanceToNextHeader moves past it, every
// call returns kHeader again.
PGNToken TPGNScanner::Next() {
  PGNToken token;
  for (;;) {
    if (fAtEnd) return token;
    const unsigned char c = Current();
    switch (c) {
      case '[':
        token.kind = PGNTokenKind::kHeader;
        return token;
      case '(':
        Advance();
        token.kind = PGNTokenKind::kVariationStart;
        return token;
      case ')':
        Advance();
        token.kind = PGNTokenKind::kVariationEnd;
        return token;
      case '{':
        Advance();
        ReadComment(fOptions.keepCommentText ? &token.text : nullptr);
        token.kind = PGNTokenKind::kComment;
        return token;
      case ';':
        Advance();
        ReadRestOfLine(fOptions.keepCommentText ? &token.text : nullptr);
        token.kind = PGNTokenKind::kLineComment;
        return token;
      case '\n':
        ++fLines;
        Advance();
        continue;
      case '.':
        Advance();
        continue;
      default:
        if (IsBlank(c)) {
          Advance();
          continue;
        }
        ReadSymbol(token.text);
        // The switch has already handled every byte that would end a symbol at once, so ReadSymbol
        // appends at least one byte and text[0] exists. "$14" gives kGlyph with text "14".
        if (token.text[0] == '$') {
          token.kind = PGNTokenKind::kGlyph;
          token.text.erase(0, 1);
        } else {
          token.kind = IsResult(token.text) ? PGNTokenKind::kResult : PGNTokenKind::kSymbol;
        }
        return token;
    }
  }
}

}  // namespace tav::pgn
