/*
 * Tests of the PGN scanner. Each test writes text into a temporary file and reads it back as
 * tokens, header tags, game offsets and line counts. Render turns the tokens into a compact text
 * and stops at the first header, which leaves that header for AdvanceToNextHeader and ReadHeader.
 * The sequence for each game is to advance to the header, read its tags, and then either render
 * the move text or advance again to skip it. Other tests cover overlong symbols, comments that are
 * never closed, offsets past two gigabytes, and paths that cannot be read.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "core/errors.h"
#include "pgn/pgn_scanner.h"
#include "support.h"

namespace tav::pgn {
namespace {

using test::TempDir;
using test::WriteFile;

// Tokens as a compact text: S:e4 R:1-0 G:14 ( ) C:text L:text H
std::string Render(TPGNScanner& s) {
  std::string out;
  for (;;) {
    PGNToken t = s.Next();
    std::string item;
    switch (t.kind) {
      case PGNTokenKind::kEnd:
        return out;
      case PGNTokenKind::kHeader:
        // The header is not consumed here, so the caller's next AdvanceToNextHeader finds that
        // game.
        return out + (out.empty() ? "" : " ") + "H";
      case PGNTokenKind::kSymbol:
        item = "S:" + t.text;
        break;
      case PGNTokenKind::kResult:
        item = "R:" + t.text;
        break;
      case PGNTokenKind::kGlyph:
        item = "G:" + t.text;
        break;
      case PGNTokenKind::kVariationStart:
        item = "(";
        break;
      case PGNTokenKind::kVariationEnd:
        item = ")";
        break;
      case PGNTokenKind::kComment:
        item = "C:" + t.text;
        break;
      case PGNTokenKind::kLineComment:
        item = "L:" + t.text;
        break;
    }
    out += (out.empty() ? "" : " ") + item;
  }
}

// Each call gets a fresh temporary directory and file. The options default to the normal scanner
// style.
std::string Tokens(const std::string& text, PGNScannerOptions options = {}) {
  TempDir dir;
  WriteFile(dir / "t.pgn", text);
  TPGNScanner s(dir / "t.pgn", options);
  return Render(s);
}

TEST(PGNScanner, SplitsMoveTextIntoTokens) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"12.Nf3", "S:12 S:Nf3"},
      {"1...e5", "S:1 S:e5"},
      {"Nf3)", "S:Nf3 )"},
      {"e4(d4)", "S:e4 ( S:d4 )"},
      {"1. e4 {a good move} e5", "S:1 S:e4 C:a good move S:e5"},
      {"e4{glued}e5", "S:e4 C:glued S:e5"},
      {"e4 ; the rest\ne5", "S:e4 L: the rest S:e5"},
      {"e4 $1 $14 $x", "S:e4 G:1 G:14 G:x"},
      {"1-0 0-1 1/2-1/2 * 1/2", "R:1-0 R:0-1 R:1/2-1/2 R:* S:1/2"},
      {"e4\te5\r\nNf3\f\vNc6", "S:e4 S:e5 S:Nf3 S:Nc6"},
      {"exd8=Q+! Nbxd2#", "S:exd8=Q+! S:Nbxd2#"},
      {"e4 [Event \"x\"]", "S:e4 H"},
      {"{}e4 {} e5", "C: S:e4 C: S:e5"},
      {"{a [Event \"in a comment\"]\n[b} e4", "C:a [Event \"in a comment\"]\n[b S:e4"},
      {"", ""},
      {"  \n\n  ", ""},
  };
  // "1/2" standing alone is a symbol, not a result. "$x" is still a glyph, and "[Event" inside
  // braces is comment text rather than a header.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(PGNScanner, IndexStyleReadsAParenthesisInsideASymbol) {
  PGNScannerOptions indexStyle;
  indexStyle.parenthesisEndsSymbol = false;
  // With parenthesisEndsSymbol off, "(" stays inside the symbol, but ")" is still a token of its
  // own.
  EXPECT_EQ(Tokens("e4(d4) e5", indexStyle), "S:e4(d4 ) S:e5");
  indexStyle.keepCommentText = false;
  // With keepCommentText off, both kinds of comment still give a token, but with empty text.
  EXPECT_EQ(Tokens("e4 {dropped} ;gone\ne5", indexStyle), "S:e4 C: L: S:e5");
}

TEST(PGNScanner, SplitsOverlongSymbolsAndNeverLosesProgress) {
  std::string run(300, 'a');
  // Symbols are cut at 255 bytes, so a run of 300 gives one token of 255 and another of 45.
  EXPECT_EQ(Tokens(run + " e4"),
            "S:" + std::string(255, 'a') + " S:" + std::string(45, 'a') + " S:e4");
  // A megabyte of one line of junk reads through to the move after it.
  std::string junk(1 << 20, 'x');
  std::string out = Tokens(junk + "\ne4");
  // Only the tail is checked: the move after a megabyte-long line still comes out.
  EXPECT_EQ(out.substr(out.size() - 5), " S:e4");
}

TEST(PGNScanner, ReadsHeaderTagsWithEscapes) {
  TempDir dir;
  WriteFile(dir / "h.pgn",
            "[Event \"Club \\\"Open\\\" \\\\ 2019\"]\r\n"
            "[WhiteElo \"2100\"]\n"
            "[Site \"C:\\games\"]\n"
            "[Black \"ends with a backslash\\\"]\n"
            "[NoBlank\"x\"]\n"
            "[Annotator \"\"]\n"
            "\n1. e4 *\n");
  TPGNScanner s(dir / "h.pgn");
  // Each escaped quote and escaped backslash becomes one character. The tag with no blank before
  // its value is not among the five tags read.
  ASSERT_TRUE(s.AdvanceToNextHeader());
  // The first game starts at offset 0, the "[" of its Event tag.
  EXPECT_EQ(s.GameStart(), 0);
  const auto& tags = s.ReadHeader();
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[0].name, "Event");
  EXPECT_EQ(tags[0].value, "Club \"Open\" \\ 2019");
  EXPECT_EQ(tags[1].name, "WhiteElo");
  EXPECT_EQ(tags[2].value, "C:\\games");  // a lone backslash stays
  // A backslash right before the quote that closes the value stays as a backslash.
  EXPECT_EQ(tags[3].value, "ends with a backslash\\");
  EXPECT_EQ(tags[4].name, "Annotator");
  EXPECT_EQ(tags[4].value, "");
  EXPECT_EQ(Render(s), "S:1 S:e4 R:*");
  // Eight line feeds give 9: the count is one more than the line feeds outside braces.
  EXPECT_EQ(s.LinesRead(), 9);
}

TEST(PGNScanner, FindsGameStartsOnlyAtLineStarts) {
  TempDir dir;
  // A byte order mark, a comment before the first game holding a "[" at a
  // line start, and a "[" in the middle of a line.
  std::string text =
      "\xEF\xBB\xBF{intro\n[not a game]\n}\n"
      "[Event \"A\"]\n\n1. e4 e5 x[Event \"no\"]\n"
      "*\n\n[Event \"B\"]\n[Site \"S\"]\n\n1. d4 *\n";
  WriteFile(dir / "g.pgn", text);
  TPGNScanner s(dir / "g.pgn");
  ASSERT_TRUE(s.AdvanceToNextHeader());
  EXPECT_EQ(s.GameStart(), static_cast<std::int64_t>(text.find("[Event \"A\"]")));
  ASSERT_EQ(s.ReadHeader().size(), 1u);
  // The mid-line "[Event" is read as two symbols. The header of game B ends the rendering.
  EXPECT_EQ(Render(s), "S:1 S:e4 S:e5 S:x[Event S:\"no\"] R:* H");
  ASSERT_TRUE(s.AdvanceToNextHeader());
  EXPECT_EQ(s.GameStart(), static_cast<std::int64_t>(text.find("[Event \"B\"]")));
  const auto& tags = s.ReadHeader();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[1].value, "S");
  EXPECT_EQ(Render(s), "S:1 S:d4 R:*");
  // After game B there is no further header.
  EXPECT_FALSE(s.AdvanceToNextHeader());

  // A game whose move text is skipped is passed over as a whole.
  TPGNScanner again(dir / "g.pgn");
  ASSERT_TRUE(again.AdvanceToNextHeader());
  again.ReadHeader();
  // Advancing right after ReadHeader passes over the move text of game A in one step.
  ASSERT_TRUE(again.AdvanceToNextHeader());
  EXPECT_EQ(again.ReadHeader()[0].value, "B");
}

TEST(PGNScanner, AHeaderLineTheFileEndsInIsIgnored) {
  TempDir dir;
  WriteFile(dir / "t.pgn", "[Event \"A\"]\n[Site \"cut");
  TPGNScanner s(dir / "t.pgn");
  ASSERT_TRUE(s.AdvanceToNextHeader());
  // The cut Site line is ignored, and the scanner is left at the end of the file.
  EXPECT_EQ(s.ReadHeader().size(), 1u);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Next().kind, PGNTokenKind::kEnd);
}

TEST(PGNScanner, AnUnclosedCommentEndsWithItsLineAndLaterGamesSurvive) {
  TempDir dir;
  WriteFile(dir / "u.pgn",
            "[Event \"A\"]\n\n1. e4 {never closed e5\n2. Nf3 *\n\n"
            "[Event \"B\"]\n\n1. d4 {also open\nd5 *\n");
  TPGNScanner s(dir / "u.pgn");
  ASSERT_TRUE(s.AdvanceToNextHeader());
  s.ReadHeader();
  // The comment that is never closed ends at its line feed, so "2. Nf3 *" on the next line is read
  // as moves.
  EXPECT_EQ(Render(s), "S:1 S:e4 C:never closed e5 S:2 S:Nf3 R:* H");
  ASSERT_TRUE(s.AdvanceToNextHeader());
  EXPECT_EQ(s.ReadHeader()[0].value, "B");
  EXPECT_EQ(Render(s), "S:1 S:d4 C:also open S:d5 R:*");
  // Each comment left open adds one to this count.
  EXPECT_EQ(s.UnterminatedComments(), 2);
  EXPECT_EQ(s.LinesRead(), 10);  // nine line feeds, none counted twice
}

// Lines read count the line feeds outside braces, whether the move text is
// read token by token or passed over between games; a comment that is never
// closed ends with its line, so its line feed counts.
TEST(PGNScanner, LinesReadLeaveOutLineFeedsInsideBraces) {
  struct Case {
    const char* text;
    std::int64_t lines;
  } cases[] = {
      {"[Event \"A\"]\n\n1. e4 {one\ntwo\n\nthree} e5 *\n", 4},
      {"{intro\n[not a game]\n}\n[Event \"A\"]\n\n1. e4 *\n", 5},
      {"[Event \"A\"]\n\n1. e4 ; a {brace\ne5 *\n", 5},
      {"[Event \"A\"]\n\n1. e4 *\n{between\ngames\n}\n[Event \"B\"]\n\n1. d4 *\n", 8},
      {"[Event \"A\"]\n\n1. e4 {never closed\ne5 *\n", 5},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "l.pgn", c.text);
    // Both ways of reading must arrive at the same count.
    for (bool readMoves : {true, false}) {
      SCOPED_TRACE(std::string(c.text) + (readMoves ? " (moves read)" : " (moves passed over)"));
      TPGNScanner s(dir / "l.pgn");
      // This first Render reads whatever comes before the first header, such as an intro comment.
      if (readMoves) Render(s);
      while (s.AdvanceToNextHeader()) {
        s.ReadHeader();
        if (readMoves) Render(s);
      }
      EXPECT_EQ(s.LinesRead(), c.lines);
    }
  }
}

TEST(PGNScanner, OffsetsBeyondTwoGigabytes) {
  TempDir dir;
  const auto path = dir / "big.pgn";
  const std::int64_t far = (std::int64_t{1} << 31) + 12345;
  const std::string game = "\n[Event \"Far\"]\n\n1. e4 *\n";
  {
    // Writing past offset 2^31 creates a file larger than two gigabytes without writing the bytes
    // in between.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "[Event \"Near\"]\n\n1. d4 *\n", 24, 0), 24);
    ASSERT_EQ(::pwrite(fd, game.data(), game.size(), far), static_cast<ssize_t>(game.size()));
    ::close(fd);
  }
  TPGNScanner s(path);
  EXPECT_EQ(s.FileSize(), far + static_cast<std::int64_t>(game.size()));
  s.Seek(far);
  EXPECT_EQ(s.Position(), far);
  ASSERT_TRUE(s.AdvanceToNextHeader());
  // The game text starts with a line feed, so its "[" is one byte after far.
  EXPECT_EQ(s.GameStart(), far + 1);
  EXPECT_EQ(s.ReadHeader()[0].value, "Far");
  EXPECT_EQ(Render(s), "S:1 S:e4 R:*");
  // Rendering to the end leaves the position at the file size.
  EXPECT_EQ(s.Position(), s.FileSize());
}

TEST(PGNScanner, MissingFileIsAFileProblem) {
  TempDir dir;
  EXPECT_THROW(TPGNScanner{dir / "none.pgn"}, EFileProblem);
  // A path that does not exist and a directory both raise EFileProblem.
  EXPECT_THROW(TPGNScanner{dir.Path()}, EFileProblem);
}

}  // namespace
}  // namespace tav::pgn
