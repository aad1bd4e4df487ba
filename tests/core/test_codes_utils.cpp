#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "core/codes.h"
#include "core/errors.h"
#include "core/notation.h"
#include "core/position_information.h"
#include "core/utils.h"

namespace tav {
namespace {

TEST(Codes, DiacriticTable) {
  struct Row {
    int code;
    const char* text;
    int nag;
  } rows[] = {{1, "", 0},  {2, "!", 1},  {3, "!?", 5}, {4, "!!", 3},
              {5, "?", 2}, {6, "?!", 6}, {7, "??", 4}};
  for (const auto& r : rows) {
    EXPECT_EQ(DiacriticText(r.code), r.text);
    EXPECT_EQ(DiacriticNag(r.code), r.nag);
    if (r.nag) EXPECT_EQ(DiacriticFromNag(r.nag), r.code);
    EXPECT_EQ(DiacriticFromText(std::string("Nf3") + r.text), r.code) << r.text;
    std::string appended = "e4";
    AppendDiacritic(appended, r.code);
    EXPECT_EQ(appended, std::string("e4") + r.text);
  }
  for (int nag : {0, 7, 8, 9}) EXPECT_EQ(DiacriticFromNag(nag), kNoDiacritic) << nag;
  EXPECT_TRUE(NagIsMoveSymbol(9));
  EXPECT_FALSE(NagIsMoveSymbol(10));
}

TEST(Codes, DamagedDiacriticsAreReportedNotReadPastTheTable) {
  for (int bad : {0, 8, 255, -1}) {
    EXPECT_THROW(DiacriticText(bad), EDatabaseProblem) << bad;
    EXPECT_THROW(DiacriticNag(bad), EDatabaseProblem) << bad;
    std::string text = "e4";
    EXPECT_THROW(AppendDiacritic(text, bad), EDatabaseProblem) << bad;
    EXPECT_EQ(text, "e4");
  }
}

TEST(Codes, DiacriticFromTextSearchOrder) {
  const std::pair<const char*, int> cases[] = {{"Nf3!?", 3}, {"Nf3?!", 6}, {"Nf3", 1}, {"e4??", 7},
                                               {"e4!!", 4},  {"e4?", 5},   {"e4!", 2}, {"!?!", 3},
                                               {"?!?", 3},   {"??!!", 7},  {"?!", 6}};
  for (const auto& [text, code] : cases) EXPECT_EQ(DiacriticFromText(text), code) << text;
}

TEST(Codes, InformantRateTable) {
  struct Row {
    InformantRateType rate;
    const char* name;
    int nag;
    char glyph;
    InformantRateType flipped;
  } rows[] = {
      {kWhiteWins, "kWhiteWins", 18, 'i', kBlackWins},
      {kWhiteBetter, "kWhiteBetter", 16, 'j', kBlackBetter},
      {kWhiteAd, "kWhiteAd", 14, 'k', kBlackAd},
      {kEqual, "kEqual", 11, 'l', kEqual},
      {kUnclear, "kUnclear", 13, 'm', kUnclear},
      {kWithCompensation, "kWithCompensation", 44, 'n', kWithCompensation},
      {kBlackAd, "kBlackAd", 15, 'o', kWhiteAd},
      {kBlackBetter, "kBlackBetter", 17, 'p', kWhiteBetter},
      {kBlackWins, "kBlackWins", 19, 'q', kWhiteWins},
      {kNoRate, "kNoRate", 0, 'r', kNoRate},
      {kLoop, "kLoop", 0, 'g', kLoop},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(InformantRateName(r.rate), r.name);
    EXPECT_FALSE(InformantRateMeaning(r.rate).empty());
    EXPECT_EQ(InformantRateNag(r.rate), r.nag);
    EXPECT_EQ(InformantRateGlyph(r.rate), r.glyph);
    EXPECT_EQ(FlipInformantRate(r.rate), r.flipped);
    if (r.nag) EXPECT_EQ(InformantRateFromNag(r.nag), r.rate);
  }
  for (int bad : {11, 99, 255, -1}) {
    EXPECT_EQ(InformantRateGlyph(bad), 'r');
    EXPECT_EQ(InformantRateNag(bad), 0);
    EXPECT_EQ(InformantRateName(bad), "");
  }
  const std::pair<int, InformantRateType> imports[] = {{10, kEqual},
                                                       {12, kEqual},
                                                       {20, kWhiteWins},
                                                       {21, kBlackWins},
                                                       {45, kWithCompensation},
                                                       {47, kWithCompensation},
                                                       {22, kNoRate},
                                                       {48, kNoRate},
                                                       {140, kNoRate}};
  for (const auto& [nag, rate] : imports) EXPECT_EQ(InformantRateFromNag(nag), rate) << nag;
}

TEST(Codes, NumericAssessmentAndColourMarks) {
  EXPECT_EQ(NumericAssessmentText(35), "+35");
  EXPECT_EQ(NumericAssessmentText(-120), "-120");
  EXPECT_EQ(NumericAssessmentText(0), "0");
  EXPECT_EQ(NumericAssessmentText(kNoNumericAssessment), "");
  EXPECT_EQ(FlipNumericAssessment(kNoNumericAssessment), kNoNumericAssessment);
  EXPECT_EQ(FlipNumericAssessment(kWhiteMatesAssessment), kBlackMatesAssessment);
  EXPECT_EQ(ColorMarkCharacter(kMarkGreen), '1');
  EXPECT_EQ(ColorMarkCharacter(kMarkYellow), '2');
  EXPECT_EQ(ColorMarkCharacter(kMarkRed), '3');
}

TEST(Codes, PositionInformationDefaultsAndClear) {
  TPositionInformation info;
  EXPECT_EQ(info.NumberOfCandidates, 0);
  EXPECT_EQ(info.StaticInformantRate, kNoRate);
  EXPECT_EQ(info.BacksolvedInformantRate, kNoRate);
  EXPECT_EQ(info.TotalVariationsInTree, 1);
  EXPECT_EQ(info.NumericAssessment, kNoNumericAssessment);
  EXPECT_EQ(info.Certainty, 0);
  info.NumberOfCandidates = 3;
  info.CandidateArray[0].SetMark(kMarkYellow, true);
  EXPECT_TRUE(info.CandidateArray[0].HasMark(kMarkYellow));
  EXPECT_TRUE(info.CandidateArray[0].YellowHighlight);
  EXPECT_FALSE(info.CandidateArray[0].HasMark(kMarkRed));
  info.Certainty = 2;
  info.ZovuVedadiDraws = 7;
  info.OpeningCode = "B90";
  info.fComments = {"a"};
  info.fScriptCommands = {"b"};
  info.Board = InitialBoard();
  info.Clear();
  EXPECT_EQ(info.NumberOfCandidates, 0);
  EXPECT_TRUE(info.OpeningCode.empty() && info.fComments.empty() && info.fScriptCommands.empty());
  EXPECT_FALSE(info.CandidateArray[0].YellowHighlight);
  EXPECT_EQ(info.Certainty, 2);  // kept
  EXPECT_EQ(info.ZovuVedadiDraws, 7);
  EXPECT_EQ(info.Board, InitialBoard());
}

TEST(Codes, ANewPositionInheritsRatesOpeningCodeAndCertaintyOnly) {
  TPositionInformation before;
  before.Board = InitialBoard();
  before.StaticInformantRate = kWhiteAd;
  before.BacksolvedInformantRate = kUnclear;
  before.OpeningCode = "C60";
  before.Certainty = 3;
  before.NumericAssessment = 35;
  before.TotalVariationsInTree = 12;
  before.NumberOfCandidates = 1;
  before.CandidateArray[0].Move = {14, 34, 0, 1};
  before.NumberOfUnCandidates = 1;
  before.fComments = {"comment"};
  before.fScriptCommands = {"DR34"};
  before.ZovuVedadiWhiteWins = 5;
  ChessBoardType after = InitialBoard();
  after.WhiteOnMove = false;
  const TPositionInformation next = InheritedRecord(before, after);
  EXPECT_EQ(next.Board, after);
  EXPECT_EQ(next.StaticInformantRate, kWhiteAd);
  EXPECT_EQ(next.BacksolvedInformantRate, kUnclear);
  EXPECT_EQ(next.OpeningCode, "C60");
  EXPECT_EQ(next.Certainty, 3);
  EXPECT_EQ(next.NumericAssessment, kNoNumericAssessment);
  EXPECT_EQ(next.TotalVariationsInTree, 1);
  EXPECT_EQ(next.NumberOfCandidates, 0);
  EXPECT_EQ(next.NumberOfUnCandidates, 0);
  EXPECT_TRUE(next.fComments.empty() && next.fScriptCommands.empty());
  EXPECT_EQ(next.ZovuVedadiWhiteWins, 0);
}

TEST(Utils, SquareNamesAndCoordinateMoves) {
  EXPECT_EQ(SquareName(34), "e4");
  EXPECT_EQ(SquareName(0), "a1");
  EXPECT_EQ(SquareName(77), "h8");
  EXPECT_EQ(SquareName(38), "");
  EXPECT_EQ(SquareFromName("e4"), 34);
  EXPECT_EQ(SquareFromName("h8"), 77);
  EXPECT_EQ(SquareFromName("i4"), kNoSquare);
  EXPECT_THROW(SquareFromName("e"), EAssertionFailed);
  EXPECT_THROW(SquareFromName("e44"), EAssertionFailed);
  for (const char* yes : {"e2e4", "e7e8q", "a1h8"}) EXPECT_TRUE(IsCoordinateMove(yes)) << yes;
  for (const char* no : {"e4", "Nf3", "e2-e4", "exd5", "i2i4", "e9e4"})
    EXPECT_FALSE(IsCoordinateMove(no)) << no;
  EXPECT_EQ(CoordinateMove(ChessMoveType{14, 34, 0, 1}), "e2e4");
  EXPECT_EQ(CoordinateMove(ChessMoveType{64, 74, kWhiteQueen, 1}), "e7e8q");
  EXPECT_EQ(CoordinateMove(ChessMoveType{14, 4, kBlackKnight, 1}), "e2e1n");
}

TEST(Utils, TextHelpers) {
  const std::pair<std::int64_t, const char*> numbers[] = {
      {0, "0"},          {7, "7"},          {999, "999"},
      {1000, "1,000"},   {12345, "12,345"}, {1234567, "1,234,567"},
      {-1000, "-1,000"}, {-999, "-999"},    {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(ThousandsSeparated(n), text);

  for (char32_t bad : {U'/', U'\\', U'?', U':', U'*', U'\n'})
    EXPECT_FALSE(IsFileNameCharacterAllowed(bad));
  for (char32_t good : {U'a', U' ', U'-', U'.', U'é'})
    EXPECT_TRUE(IsFileNameCharacterAllowed(good));
  EXPECT_TRUE(IsValidFileName("My Repertoire é.4MD"));
  EXPECT_FALSE(IsValidFileName("a/b"));
  EXPECT_FALSE(IsValidFileName(""));

  EXPECT_EQ(TagText("[White \"Carlsen, Magnus\"]"), "Carlsen, Magnus");
  EXPECT_EQ(TagText("[Event \"\"]"), "");
  EXPECT_EQ(TagText("[Site \"open"), "open");
  EXPECT_EQ(TagText("[Site]"), "");
  EXPECT_EQ(TagText("[Event \"" + std::string(300, 'x') + "\"]"), std::string(255, 'x'));

  EXPECT_EQ(CutToCharacters("Schäfer", 4), "Schä");
  EXPECT_EQ(CutToCharacters("ab", 5), "ab");
  EXPECT_EQ(CharacterCount("Schäfer"), 7u);
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Кр é ♔")), "Кр é ♔");
}

TEST(Utils, Utf8IsCheckedStrictlyAndDecodedLeniently) {
  struct Case {
    std::string bytes;
    bool valid;
    std::u32string decoded;
  } cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC", true, U"aé€"},
      {"\xF0\x9F\x98\x80", true, U"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
      {"\xF4\x90\x80\x80", false, {char32_t{0x110000}}},  // above U+10FFFF
      {"\xC0\xAF", false, U"/"},                          // overlong form
      {"\xE0\x80\xAF", false, U"/"},                      // overlong form
      {"\xED\xA0\x80", false, U"\xD800"},                 // surrogate
      {"\x80x", false, U"\x80x"},                 // a stray continuation byte reads as itself
      {"\xC3(", false, std::u32string{3, U'('}},  // cut short
      {"\xE2\x82", false, U"\x82"},               // cut short at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.bytes;
  }
  // The edges of each encoded length.
  for (std::uint32_t c : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    const std::string bytes = EncodeUtf8(char32_t{c});
    EXPECT_TRUE(IsValidUtf8(bytes)) << std::hex << c;
    EXPECT_EQ(DecodeUtf8(bytes), std::u32string(1, char32_t{c})) << std::hex << c;
  }
}

// The C library's converter as the oracle: every byte it converts reads as
// it says; the five bytes the code page leaves undefined, which it refuses,
// read as the C1 control of the same value.
TEST(Utils, Windows1252BytesReadAsTheCLibrarySays) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  ASSERT_NE(cd, iconv_t(-1)) << "the C library has no CP1252 converter";
  std::vector<int> undefined;
  for (int b = 0; b < 256; ++b) {
    char in = char(b);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char32_t expected = char32_t(b);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1)) {
      undefined.push_back(b);
    } else {
      expected = char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
    EXPECT_EQ(Cp1252CodePoint(static_cast<unsigned char>(b)), expected) << std::hex << b;
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, in)), EncodeUtf8(expected)) << std::hex << b;
  }
  iconv_close(cd);
  EXPECT_EQ(undefined, (std::vector<int>{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
  EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80\x93\x9F \xA0x"), "Café €“Ÿ \u00A0x");
  EXPECT_EQ(Cp1252ToUtf8(""), "");
}

}  // namespace
}  // namespace tav
