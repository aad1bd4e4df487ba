#pragma once
// Byte-level reader of PGN files: finds game starts, reads header tags and
// splits move text into tokens. The importer, the game index and the game
// loader all read through it; their differences are options.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tav::pgn {

// One header line: [Name "value"]. The value is the raw bytes between the
// quotes with the escapes \\ and \" undone.
struct PGNTag {
  std::string name;
  std::string value;
};

enum class PGNTokenKind {
  kEnd,             // end of the file
  kHeader,          // a "[" where a token would start: the next game's header (not consumed)
  kSymbol,          // a move, a move number or anything else between separators
  kResult,          // 1-0, 0-1, 1/2-1/2 or *
  kGlyph,           // $n; text holds what follows the "$"
  kVariationStart,  // (
  kVariationEnd,    // )
  kComment,         // {...}; text holds the raw bytes between the braces
  kLineComment,     // ;... to the end of the line; text holds the rest of the line
};

struct PGNToken {
  PGNTokenKind kind = PGNTokenKind::kEnd;
  std::string text;
};

struct PGNScannerOptions {
  // Bytes read from the file at a time.
  std::size_t blockSize = 64 * 1024;
  // Whether a "(" right after a symbol ends it (e4(...) gives e4 and "(").
  // The game index and loader read e4( as one symbol.
  bool parenthesisEndsSymbol = true;
  // Whether comment and line-comment text is kept in the tokens.
  bool keepCommentText = true;
};

class TPGNScanner {
 public:
  // Longest symbol; longer runs are split.
  static constexpr std::size_t kMaxSymbolBytes = 255;
  // Bytes of a header line that are kept; the rest of a longer line is skipped.
  static constexpr std::size_t kMaxHeaderLineBytes = 4096;
  // Bytes of one comment that are kept; the rest is read and dropped.
  static constexpr std::size_t kMaxCommentBytes = 4 << 20;

  // Opens the file for reading; throws EFileProblem when it cannot be opened.
  explicit TPGNScanner(const std::filesystem::path& fileName, PGNScannerOptions options = {});
  ~TPGNScanner();
  TPGNScanner(const TPGNScanner&) = delete;
  TPGNScanner& operator=(const TPGNScanner&) = delete;

  std::int64_t FileSize() const { return fFileSize; }
  // Offset of the current byte, which is also the number of bytes consumed.
  std::int64_t Position() const { return fBlockStart + static_cast<std::int64_t>(fPos); }
  // Lines read so far, counting from 1: one per line feed passed outside
  // braces (a comment's line feeds are not counted).
  std::int64_t LinesRead() const { return fLines; }
  bool AtEnd() const { return fAtEnd; }
  // Comments without a closing brace, read as running to the end of their line.
  std::int64_t UnterminatedComments() const { return fUnterminatedComments; }
  // Continues reading at the given offset.
  void Seek(std::int64_t offset);

  // Moves to the "[" that begins the next game: the current byte when it is
  // a "[", else the first "[" right after a line feed, passing over comments.
  // False at the end of the file.
  bool AdvanceToNextHeader();
  // Offset of the "[" that AdvanceToNextHeader stopped on.
  std::int64_t GameStart() const { return fGameStart; }

  // Reads header lines while the current byte is "["; a line the file ends
  // inside is ignored, as is a line without a tag name.
  const std::vector<PGNTag>& ReadHeader();

  // The next token of the move text. Blanks, line breaks and the dots of
  // move numbers separate tokens and are passed over.
  PGNToken Next();

 private:
  void ReadBlock();
  void Refill() {
    fBlockStart += static_cast<std::int64_t>(fLen);
    ReadBlock();
  }
  void Advance() {
    if (++fPos >= fLen) Refill();
  }
  unsigned char Current() const { return static_cast<unsigned char>(fBuffer[fPos]); }
  void ReadComment(std::string* text);
  void ReadRestOfLine(std::string* text);
  void ReadSymbol(std::string& text);

  int fFd = -1;
  PGNScannerOptions fOptions;
  std::vector<char> fBuffer;
  std::size_t fPos = 0;
  std::size_t fLen = 0;
  std::int64_t fBlockStart = 0;
  std::int64_t fFileSize = 0;
  bool fAtEnd = false;
  std::int64_t fLines = 1;
  std::int64_t fGameStart = 0;
  std::int64_t fUnterminatedComments = 0;
  // No "}" follows this offset; comments opened after it end with their line.
  std::int64_t fNoClosingBraceAfter = -1;
  std::vector<PGNTag> fTags;
  std::string fLine;
};

}  // namespace tav::pgn
