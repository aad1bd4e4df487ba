// The plain text of RTF comments: hand-made cases for what the oracle does
// not decide, and Debian's unrtf as the oracle on the sample files.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/utils.h"
#include "legacy/rtf_text.h"
#include "support.h"

namespace tav::legacy {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(RtfText, ParagraphsEscapesAndSkippedGroups) {
  struct Case {
    std::string rtf;
    Lines lines;
  };
  const Case cases[] = {
      {R"({\rtf1 one\par two\par})", {"one", "two"}},
      {R"({\rtf1 one\par two})", {"one", "two"}},
      {R"({\rtf1 one\par\par})", {"one", ""}},
      {R"({\rtf1 })", {}},
      // A line break, a page break, a new section and a table row end a line.
      {R"({\rtf1 a\line b\page c\sect d\row e})", {"a", "b", "c", "d", "e"}},
      // "\" before a line end is a paragraph mark; bare line ends are nothing.
      {"{\\rtf1 a\\\nb\r\nc}", {"a", "bc"}},
      {R"({\rtf1 a\tab b\cell c})", {"a\tb\tc"}},
      // Fallbacks: one by default, \uc2 two, \uc0 none; a group restores the count.
      {R"({\rtf1 \u233?x{\uc2\u233 ??y}\u233?z{\uc0\u233 w}})",
       {"\xC3\xA9x\xC3\xA9y\xC3\xA9z\xC3\xA9w"}},
      // A surrogate pair is one character; a lone half is a replacement.
      {R"({\rtf1 \u-10179?\u-8704? \u-10179?x \u-8704?})",
       {"\xF0\x9F\x98\x80 \xEF\xBF\xBDx \xEF\xBF\xBD"}},
      {R"({\rtf1 \u65535? \u32768?})", {"\xEF\xBF\xBF \xE8\x80\x80"}},
      // Skipped: document information, pictures, "\*" destinations, field
      // instructions, headers; "\bin" data is jumped over whole.
      {R"({\rtf1{\info{\title T}{\author A}}{\pict\wmetafile8 0102}{\*\x y}{\header h}a{\field{\*\fldinst X}{\fldrslt b}}\bin3 {}}c})",
       {"abc"}},
      {R"({\rtf1 \-soft\_hard\~space\:\|})", {"soft\xE2\x80\x91hard\xC2\xA0space"}},
      // Control words end at a blank (taken) or any other character (kept).
      {R"({\rtf1\b bold\b0  plain\i1;x})", {"bold plain;x"}},
      {R"({\rtf1 a\'e9\'80\'9d\'zz b})", {"a\xC3\xA9\xE2\x82\xAC\xC2\x9Dzz b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfToPlainLines(c.rtf), c.lines) << c.rtf;
}

TEST(RtfText, TextThatIsNoRtfIsReadAsPlainLines) {
  EXPECT_EQ(RtfToPlainLines("one\r\ntwo\rthree\nfour"), (Lines{"one", "two", "three", "four"}));
  EXPECT_EQ(RtfToPlainLines("Caf\xE9 \x80\r\n"), (Lines{"Caf\xC3\xA9 \xE2\x82\xAC"}));
  EXPECT_EQ(RtfToPlainLines(""), Lines{});
  EXPECT_EQ(RtfToPlainLines("  \r\n{\\rtf1 x}"), Lines{"x"});
}

TEST(RtfText, DamagedRtfGivesWhatTextItCanAndNeverFails) {
  EXPECT_EQ(RtfToPlainLines(R"({\rtf1 unclosed {\b group)"), Lines{"unclosed group"});
  EXPECT_EQ(RtfToPlainLines(R"({\rtf1 a}}} b})"), Lines{"a b"});
  EXPECT_EQ(RtfToPlainLines("{\\rtf1 cut \\'e"), Lines{"cut e"});
  EXPECT_EQ(RtfToPlainLines("{\\rtf1 cut \\u"), Lines{"cut "});
  EXPECT_EQ(RtfToPlainLines("{\\rtf1 big \\u99999999999999? \\bin99999999999 x"),
            Lines{"big \xEF\xBF\xBD "});
  EXPECT_EQ(RtfToPlainLines(std::string("{\\rtf1 nul\0 \x01\x7f ok}", 18)), Lines{"nul \x7f ok"});
  // Every prefix of a real comment and deep nesting are read without harm.
  const std::string rtf =
      tav::test::ReadFile(tav::test::Fixture("legacy/rtf/escapes_and_code_page.rtf"));
  for (std::size_t n = 0; n <= rtf.size(); ++n) RtfToPlainLines(rtf.substr(0, n));
  EXPECT_EQ(RtfToPlainLines("{\\rtf1 " + std::string(100000, '{') + "deep"), Lines{"deep"});
}

// unrtf's text as lines of UTF-8: "&#N;" are its characters outside ASCII
// (surrogate halves joined), the final line end adds no line.
Lines UnrtfLines(const std::string& out) {
  std::u32string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "&#") == 0) {
      const std::size_t end = out.find(';', i);
      char32_t c = char32_t(std::stoul(out.substr(i + 2, end - i - 2)));
      i = end;
      if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF && c >= 0xDC00 &&
          c <= 0xDFFF) {
        c = 0x10000 + ((text.back() - 0xD800) << 10) + (c - 0xDC00);
        text.pop_back();
      }
      text += c;
    } else {
      text += char32_t(static_cast<unsigned char>(out[i]));
    }
  }
  Lines lines;
  std::string utf8 = EncodeUtf8(text);
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    lines.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(RtfText, AgreesWithUnrtfOnTheSamples) {
  TAV_REQUIRE_TOOL(unrtf, "unrtf");
  const fs::path samples = tav::test::Fixture("legacy/rtf");
  const fs::path personality = tav::test::Fixture("legacy/unrtf");
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(samples)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const tav::test::RunResult r =
        tav::test::RunProgram({unrtf, "-P", personality.string(), "-t", "plain", "--quiet",
                               "--nopict", entry.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines expected = UnrtfLines(r.out);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(RtfToPlainLines(tav::test::ReadFile(entry.path())), expected);
    ++compared;
  }
  EXPECT_GE(compared, 5);
}

}  // namespace
}  // namespace tav::legacy
