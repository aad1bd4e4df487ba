#include "core/utils.h"
#include "pgn/pgn_header.h"
#include "pgn/pgn_text.h"
#include "support.h"

namespace tav::pgn {
namespace {

TEST(PGNText, Utf8IsKeptAndOtherBytesAreReadAsWindows1252) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // valid UTF-8 stays
      {"Caf\xE9", "Caf\xC3\xA9"},                                // é in Windows-1252
      {"\x80 \x9F \xA0", "\xE2\x82\xAC \xC5\xB8 \xC2\xA0"},      // €, Ÿ, no-break space
      {"\xC3\x28", "\xC3\x83("},                                 // broken sequence: all 1252
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                          // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},          // surrogate is not UTF-8
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PGNBytesToUtf8(c.in), c.out) << c.in;
    EXPECT_TRUE(IsValidUtf8(PGNBytesToUtf8(c.in)));
  }
}

TEST(PGNText, UpperCaseCoversLatinLetters) {
  EXPECT_EQ(UpperCase("carlsen, magnus"), "CARLSEN, MAGNUS");
  EXPECT_EQ(UpperCase("J\xC3\xB6rg \xC3\xA9t\xC3\xA9 \xC3\xB7"),
            "J\xC3\x96RG \xC3\x89T\xC3\x89 \xC3\xB7");
}

TEST(PGNText, CommentLayout) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"   \n  ", {}},
      {"A good move", {"A good move"}},
      {"line one\nline two", {"line one line two"}},
      // One empty line between paragraphs, however many blank lines there were.
      {"para one\n\npara two", {"para one ", "", "para two"}},
      {"para one\r\n\r\n\r\n\r\npara two", {"para one ", "", "para two"}},
      // A word that would pass column 73 starts the next line.
      {std::string(70, 'a') + " bbbb", {std::string(70, 'a') + " ", "bbbb"}},
      // A word longer than a line: a line of its own, after an empty line
      // when it comes at the start of a line.
      {std::string(80, 'c'), {"", std::string(80, 'c')}},
      {std::string(72, 'c') + " x", {std::string(72, 'c') + " ", "x"}},  // the blank counts
      {"short " + std::string(80, 'c') + " x", {"short ", std::string(80, 'c') + " ", "x"}},
      {"para one\n\n" + std::string(74, 'c'), {"para one ", "", "", std::string(74, 'c')}},
      {"tab\tand\x01"
       "control",
       {"tab andcontrol"}},
  };
  for (const auto& c : cases) EXPECT_EQ(LayOutComment(c.text), c.lines) << c.text;
  // Widths count characters, not bytes.
  std::string accents;
  for (int i = 0; i < 36; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(LayOutComment(accents + " " + accents).size(), 1u);
}

TEST(PGNHeader, ResultRates) {
  struct Case {
    std::string value;
    InformantRateType rate;
  } cases[] = {
      {"1-0", kWhiteWins},
      {"(1-0)", kWhiteWins},
      {"0-1", kBlackWins},
      {"(0-1)", kBlackWins},
      {"1/2-1/2", kEqual},
      {"draw", kEqual},
      {"1/2", kEqual},
      {"(draw)", kEqual},
      {"(1/2-1/2)", kEqual},
      {"(1/2)", kEqual},
      {"\xAB-\xAB", kEqual},
      {"(\xAB-\xAB)", kEqual},
      {"\xC2\xBD-\xC2\xBD", kEqual},
      {"Draw", kNoRate},
      {"*", kNoRate},
      {"1-0 ", kNoRate},
      {"", kNoRate},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultRate(c.value), c.rate) << c.value;
}

TEST(PGNHeader, DatesForComments) {
  EXPECT_EQ(DateForComment("2019.06.06"), "2019-06-06");
  EXPECT_EQ(DateForComment("2019.06.??"), "2019-06");
  EXPECT_EQ(DateForComment("2019.??.??"), "2019");
  EXPECT_EQ(DateForComment("????.??.??"), "");
  EXPECT_EQ(DateForComment("June 2019"), "June 2019");
  // Eight or six characters, not bytes: never cut inside one.
  EXPECT_EQ(DateForComment("\xC3\xA9t\xC3\xA9 2019"), "\xC3\xA9t\xC3\xA9 -20-19");
  EXPECT_EQ(DateForComment("201\xC3\xA9.0\xC3\xA9"), "201\xC3\xA9-0\xC3\xA9");
}

TEST(PGNHeader, TagsAndCommentLines) {
  PGNGameHeader h;
  // Without a player, an event or anything for the second line: no lines.
  EXPECT_EQ(HeaderCommentLines(h), std::vector<std::string>{});
  h.Result = "1/2-1/2";
  EXPECT_EQ(HeaderCommentLines(h), (std::vector<std::string>{"1/2-1/2 "}));
  h.Result = "*";
  h.Event = "Training";
  EXPECT_EQ(HeaderCommentLines(h), (std::vector<std::string>{"?-? Training "}));
  h.Event = "?";
  h.Assign({{"White", "Player A"},
            {"Black", "Player B"},
            {"Event", "Club Open"},
            {"Site", "Oslo"},
            {"Round", "3"},
            {"Date", "2019.06.06"},
            {"Result", "1-0"},
            {"WhiteElo", "2000"},
            {"white", "ignored"}});
  EXPECT_EQ(HeaderCommentLines(h), (std::vector<std::string>{"Player A-Player B Club Open ",
                                                             "1-0 Oslo Round 3 2019-06-06 "}));
  // Values are UTF-8 and at most 80 characters.
  h.Assign({{"Site", "M\xFCnchen"}, {"Event", std::string(100, 'e')}});
  EXPECT_EQ(h.Site, "M\xC3\xBCnchen");
  EXPECT_EQ(h.Event, std::string(80, 'e'));
}

}  // namespace
}  // namespace tav::pgn
