#include "legacy/rtf_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/utils.h"

namespace tav::legacy {

namespace {

// Destinations whose text is not part of what the reader sees.
constexpr std::array<std::string_view, 38> kSkippedDestinations = {
    "annotation",   "atnauthor",
    "atnid",        "author",
    "bkmkend",      "bkmkstart",
    "colortbl",     "comment",
    "datastore",    "falt",
    "filetbl",      "fldinst",
    "fonttbl",      "footer",
    "footerf",      "footerl",
    "footerr",      "footnote",
    "generator",    "header",
    "headerf",      "headerl",
    "headerr",      "info",
    "latentstyles", "listoverridetable",
    "listtable",    "listtext",
    "object",       "operator",
    "pict",         "pn",
    "pntext",       "revtbl",
    "rsidtbl",      "stylesheet",
    "themedata",    "xmlnstbl"};

// Pairs a control word with the one character it shows; Word searches these only after every other
// kind of word has been checked.
struct NamedCharacter {
  std::string_view word;
  char32_t character;
};
// "\cell" gives a tab so that the cells of a table row stay apart on one line; "\row" then ends
// the line.
constexpr NamedCharacter kNamedCharacters[] = {
    {"tab", U'\t'},        {"cell", U'\t'},       {"lquote", 0x2018},  {"rquote", 0x2019},
    {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"endash", 0x2013},  {"emdash", 0x2014},
    {"bullet", 0x2022},    {"enspace", 0x2002},   {"emspace", 0x2003}, {"qmspace", 0x2005}};

// Control words that close the current line through EndLine.
constexpr std::string_view kLineEnds[] = {"par", "line", "page", "sect", "row"};

// -1 for anything that is not a hex digit, which makes Symbol drop a cut "\'" escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

class RtfReader {
 public:
  explicit RtfReader(std::string_view text) : fText(text) {}

  // Run moves fLines out when it finishes, so each reader gives its lines once.
  std::vector<std::string> Run() {
    while (fAt < fText.size()) {
      const char c = fText[fAt++];
      switch (c) {
        case '{':
          fStack.push_back(fGroup);
          fPendingSkip = 0;
          break;
        case '}':
          if (!fStack.empty()) {
            fGroup = fStack.back();
            fStack.pop_back();
          }
          fPendingSkip = 0;
          break;
        case '\\':
          Control();
          break;
        // Raw line breaks in RTF source are not text. Only a line-ending word or an escaped
        // newline ends a line.
        case '\r':
        case '\n':
          break;
        default:
          // Other control bytes are junk; a literal tab is a tab.
          if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') Character(Cp1252CodePoint(c));
          break;
      }
    }
    // A high surrogate still waiting at the end becomes U+FFFD. A last unfinished line is kept,
    // but an empty one is not, so "{\rtf a\par}" gives the single line "a".
    FlushSurrogate();
    if (!fLine.empty()) fLines.push_back(fLine);
    return std::move(fLines);
  }

 private:
  // The state that '{' saves and '}' restores.
  struct Group {
    bool skip = false;
    int fallbackLength = 1;  // \ucN
  };

  void Control() {
    // A backslash at the very end of the text is dropped.
    if (fAt >= fText.size()) return;
    const char c = fText[fAt];
    if (!IsLetter(c)) {
      ++fAt;
      Symbol(c);
      return;
    }
    const std::size_t start = fAt;
    while (fAt < fText.size() && IsLetter(fText[fAt])) ++fAt;
    const std::string_view word = fText.substr(start, fAt - start);
    bool hasParameter = false;
    std::int64_t parameter = 0;
    bool negative = false;
    if (fAt < fText.size() && fText[fAt] == '-' && fAt + 1 < fText.size() &&
        IsDigit(fText[fAt + 1])) {
      negative = true;
      ++fAt;
    }
    while (fAt < fText.size() && IsDigit(fText[fAt])) {
      hasParameter = true;
      // Clamped at 2^32 so that a long run of digits cannot overflow.
      parameter = std::min<std::int64_t>(parameter * 10 + (fText[fAt] - '0'), 1LL << 32);
      ++fAt;
    }
    if (negative) parameter = -parameter;
    // Only one space is the delimiter; any further spaces are text.
    if (fAt < fText.size() && fText[fAt] == ' ') ++fAt;
    Word(word, hasParameter, parameter);
  }

  void Symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Character(char32_t(c));
        break;
      case '~':
        Character(0x00A0);
        break;
      case '_':
        Character(0x2011);
        break;
      // Both digits must be hex. Otherwise only "\'" is used up, and the bytes after it are read
      // as text.
      case '\'': {
        const int high = fAt < fText.size() ? HexValue(fText[fAt]) : -1;
        const int low = fAt + 1 < fText.size() ? HexValue(fText[fAt + 1]) : -1;
        if (high < 0 || low < 0) return;
        fAt += 2;
        Character(Cp1252CodePoint(static_cast<unsigned char>(high * 16 + low)));
        break;
      }
      case '*':
        // The flag lives in fGroup, so it lasts until this group's closing brace.
        fGroup.skip = true;
        break;
      // A backslash before a raw line break ends the line, like "\par".
      case '\r':
      case '\n':
        EndLine();
        break;
      default:
        // "\-" (optional hyphen), "\:", "\|" and unknown symbols show nothing.
        break;
    }
  }

  void Word(std::string_view word, bool hasParameter, std::int64_t parameter) {
    if (word == "bin") {
      // Binary data follows: skip exactly that many bytes.
      const std::size_t n = hasParameter && parameter > 0 ? std::size_t(parameter) : 0;
      // Limited to the bytes that remain, so fAt never passes the end of the text.
      fAt += std::min(n, fText.size() - fAt);
      return;
    }
    if (word == "uc") {
      if (hasParameter && parameter >= 0)
        fGroup.fallbackLength = int(std::min<std::int64_t>(parameter, 16));
      return;
    }
    if (word == "u" && hasParameter) {
      Unicode(parameter);
      return;
    }
    if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), word) !=
        kSkippedDestinations.end()) {
      fGroup.skip = true;
      return;
    }
    if (std::find(std::begin(kLineEnds), std::end(kLineEnds), word) != std::end(kLineEnds)) {
      EndLine();
      return;
    }
    for (const NamedCharacter& n : kNamedCharacters) {
      if (n.word == word) {
        Character(n.character);
        return;
      }
    }
  }

  // The value is read as a signed 16-bit number: -3913 + 65536 = 61623 (U+F0B7). Values below
  // -32768 or above 65535 stay U+FFFD.
  void Unicode(std::int64_t parameter) {
    // The value is a signed 16-bit number; anything outside is damage.
    char32_t c = 0xFFFD;
    if (parameter >= -32768 && parameter < 0) c = char32_t(parameter + 65536);
    if (parameter >= 0 && parameter <= 65535) c = char32_t(parameter);
    // An earlier unpaired high surrogate is first written as U+FFFD. Inside a skipped group the
    // new one is not kept.
    if (c >= 0xD800 && c <= 0xDBFF) {
      FlushSurrogate();
      if (!fGroup.skip) fHighSurrogate = c;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      if (fHighSurrogate) {
        const char32_t high = fHighSurrogate;
        fHighSurrogate = 0;
        // Joins the pair. Example: high D83D, low DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        Emit(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00));
      } else {
        // A low surrogate with no high one before it.
        Emit(0xFFFD);
      }
    } else {
      Emit(c);
    }
    // The next fallbackLength characters are dropped. Each "\'hh", escaped symbol, named word or
    // plain byte counts as one. A brace or a line end cancels the rest.
    fPendingSkip = fGroup.fallbackLength;
  }

  // A character of the text: a fallback after "\u" is dropped.
  void Character(char32_t c) {
    if (fPendingSkip > 0) {
      --fPendingSkip;
      return;
    }
    Emit(c);
  }

  // Skipped groups show nothing. Any character other than a low surrogate first writes a waiting
  // high surrogate as U+FFFD, so an unpaired half is never lost silently.
  void Emit(char32_t c) {
    if (fGroup.skip) return;
    if (c < 0xDC00 || c > 0xDFFF) FlushSurrogate();
    fLine += EncodeUtf8(c);
  }

  void FlushSurrogate() {
    if (!fHighSurrogate) return;
    fHighSurrogate = 0;
    fLine += EncodeUtf8(0xFFFD);
  }

  void EndLine() {
    // A line end cancels pending fallbacks even in a skipped group. There, "\par" (inside a
    // footnote, say) ends no line.
    fPendingSkip = 0;
    if (fGroup.skip) return;
    FlushSurrogate();
    // fLine is moved and then cleared, so it is an empty, valid string again.
    fLines.push_back(std::move(fLine));
    fLine.clear();
  }

  std::string_view fText;
  // Index of the next byte to read.
  std::size_t fAt = 0;
  Group fGroup;
  std::vector<Group> fStack;
  int fPendingSkip = 0;
  // 0 when no high surrogate is waiting for its low half.
  char32_t fHighSurrogate = 0;
  std::string fLine;
  std::vector<std::string> fLines;
};

// CR LF counts as one break, and a lone CR or LF as one each, so "a\r\n\nb" gives "a", "", "b". A
// break at the end adds no empty line, and empty input gives no lines.
std::vector<std::string> PlainLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(Cp1252ToUtf8(bytes.substr(start, end - start)));
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> RtfToPlainLines(std::string_view rtf) {
  std::size_t first = 0;
  while (first < rtf.size() &&
         (rtf[first] == ' ' || rtf[first] == '\r' || rtf[first] == '\n' || rtf[first] == '\t'))
    ++first;
  // substr at the end of the text gives an empty view, so all-whitespace input goes to PlainLines.
  if (rtf.substr(first, 5) != "{\\rtf") return PlainLines(rtf);
  // The reader starts at "{", so the leading whitespace never reaches it.
  return RtfReader(rtf.substr(first)).Run();
}

}  // namespace tav::legacy
