// What the engine panel shows, by tables: the glyph thresholds, the score
// and node texts, finished games, analyses of other positions, the copy and
// paste texts and the best line's words.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "ebook_window/engine_display_model.h"
#include "support.h"

namespace tav::test {
namespace {

// These strings hold four fields (board, side to move, castling, en passant) and no move counters;
// Fen() parses them.
const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White to move is mated (fool's mate); Black to move is mated; Black to move is stalemated.
const std::string kWhiteMated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -";
const std::string kBlackMated = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
const std::string kStalemate = "7k/5Q2/6K1/8/8/8/8/8 b - -";

// The letter of the program's symbol font ("" for no glyph).
std::string Letter(InformantRateType rate) {
  // kNoRate becomes an empty string, so tables can write "" where no glyph is shown.
  return rate == kNoRate ? "" : std::string(1, InformantRateGlyph(rate));
}

// The default thresholds are 34, 67 and 133, and each is the lowest score of its band. So 33 gives
// "l", 34 gives "k", 66 gives "k" and 67 gives "j"; negative scores mirror these with "o", "p" and
// "q".
TEST(EngineDisplayModel, TheRateGlyphFollowsTheThreeThresholds) {
  const struct {
    int score;
    const char* glyph;
  } defaults[] = {
      {0, "l"},    {33, "l"},   {-33, "l"},   {34, "k"},
      {-34, "o"},  {66, "k"},   {67, "j"},    {-66, "o"},
      {-67, "p"},  {132, "j"},  {133, "i"},   {-132, "p"},
      {-133, "q"}, {9999, "i"}, {-9999, "q"}, {kNoEngineScore, ""},
  };
  for (const auto& c : defaults)
    EXPECT_EQ(Letter(EngineScoreRate(c.score, {})), c.glyph) << c.score;

  // The thresholds are 10, 20 and 30; the fourth field is the node-count switch that
  // CopyAndPasteTexts toggles. So 9 stays "l" and 10 already gives "k".
  const TEngineDisplaySettings own{10, 20, 30, true};
  const struct {
    int score;
    const char* glyph;
  } custom[] = {{9, "l"}, {10, "k"}, {20, "j"}, {30, "i"}, {-10, "o"}, {-20, "p"}, {-30, "q"}};
  for (const auto& c : custom) EXPECT_EQ(Letter(EngineScoreRate(c.score, own)), c.glyph) << c.score;
}

// Positive scores carry a plus sign and zero carries none. A magnitude of 10000 or more, or no
// score at all, gives no text.
TEST(EngineDisplayModel, ScoreAndNodeTexts) {
  const struct {
    int score;
    std::optional<std::string> text;
  } scores[] = {
      {0, "0"},
      {34, "+34"},
      {-120, "-120"},
      {9999, "+9999"},
      {-9999, "-9999"},
      {10000, std::nullopt},
      {-10000, std::nullopt},
      {kNoEngineScore, std::nullopt},
  };
  for (const auto& c : scores) EXPECT_EQ(EngineScoreText(c.score), c.text) << c.score;

  // Counts up to 1,000,000 are written in full with commas. Larger counts are written in whole
  // millions, truncated, so 1,000,001 gives "1M" and 2,500,000,000 gives "2,500M".
  const struct {
    std::int64_t nodes;
    const char* text;
  } nodes[] = {
      {0, "0"},        {999, "999"},    {999999, "999,999"},      {1000000, "1,000,000"},
      {1000001, "1M"}, {1234567, "1M"}, {2500000000LL, "2,500M"},
  };
  for (const auto& c : nodes) EXPECT_EQ(EngineNodeCountText(c.nodes), c.text) << c.nodes;
}

TEngineAnalysis Analysis(const std::string& epd) {
  TEngineAnalysis a;
  a.Connected = a.Analyzing = true;
  // The EPD is built from the parsed board, so Display can match it against the board it is given.
  a.EPD = GetEPDString(Fen(epd));
  a.Score = 34;
  a.Depth = 18;
  a.SelDepth = 24;
  a.Nodes = 1234567;
  a.NodesPerSecond = 1234567;
  a.PrincipalVariation = "1.e4 e5 2.Nf3";
  a.SecondaryVariation = "1.d4 d5 [20/1000]";
  a.BestLine = "e4 e5 Nf3";
  a.HintMove = "e4";
  a.Copyright = "the authors";
  a.EngineNickname = "corvane";
  return a;
}

TEST(EngineDisplayModel, AnAnalysisOfThePositionShowsAllItsValues) {
  const EngineDisplayModel model;
  TEngineAnalysis a = Analysis(kStart);
  // The third line has no score and no moves yet, so it is dropped. Each shown line is the score
  // text, two spaces, then the moves; a mate score is written as its mate text.
  a.OtherLines = {{-10, kNoMovesUntilMate, "1.d4 d5"},
                  {kBlackMatesScore, 2, "1.f3 e5"},
                  {kNoEngineScore, kNoMovesUntilMate, ""}};
  const TEngineDisplay d = model.Display(a, Fen(kStart));
  EXPECT_FALSE(d.Finished);
  EXPECT_EQ(d.Score, 34);
  EXPECT_EQ(d.ScoreText, "+34");
  EXPECT_EQ(d.MateText, "");
  EXPECT_EQ(Letter(d.Glyph), "k");
  EXPECT_EQ(d.DepthText, "18/24");
  // Speed is shown in whole thousands of nodes per second: 1,234,567 gives "1,234 kN/s".
  EXPECT_EQ(d.SpeedText, "1,234 kN/s");
  EXPECT_EQ(d.NodesText, "1M");
  EXPECT_EQ(d.Nickname, "corvane");
  EXPECT_EQ(d.Credit, "the authors");
  EXPECT_EQ(d.PrincipalVariation, "1.e4 e5 2.Nf3");
  EXPECT_EQ(d.PreviousVariation, "1.d4 d5 [20/1000]");
  // Lines the engine has not sent yet are left out.
  EXPECT_EQ(d.OtherLines, (std::vector<std::string>{"-10  1.d4 d5", "-#2  1.f3 e5"}));

  // Mates beside the score; no selective depth, no speed.
  const struct {
    int score, moves;
    const char* mate;
    const char* text;
  } mates[] = {{kWhiteMatesScore, 3, "#3", "+9999"}, {kBlackMatesScore, 2, "-#2", "-9999"}};
  // The mate count goes into MateText and the score text is clamped to ±9999. A selective depth of
  // 0 drops "/24", and 0 nodes per second leaves the speed empty.
  for (const auto& m : mates) {
    a.Score = m.score;
    a.MovesUntilMate = m.moves;
    a.SelDepth = 0;
    a.NodesPerSecond = 0;
    const TEngineDisplay md = model.Display(a, Fen(kStart));
    EXPECT_EQ(md.MateText, m.mate);
    EXPECT_EQ(md.ScoreText, m.text);
    EXPECT_EQ(md.DepthText, "18");
    EXPECT_EQ(md.SpeedText, "");
  }

  // No score yet: the label keeps its text, no glyph.
  a.Score = kNoEngineScore;
  a.MovesUntilMate = kNoMovesUntilMate;
  const TEngineDisplay none = model.Display(a, Fen(kStart));
  EXPECT_EQ(none.ScoreText, std::nullopt);
  EXPECT_EQ(none.Glyph, kNoRate);
}

// Mate and stalemate are read from the board given to Display, not from the analysis. The side to
// move that is mated scores -9999 from White's view when it is White and +9999 when it is Black;
// stalemate scores 0.
TEST(EngineDisplayModel, FinishedGamesAreShownWithoutTheEngine) {
  const EngineDisplayModel model;
  const struct {
    const std::string& epd;
    int score;
    const char* text;
    const char* glyph;
    const char* line;
  } cases[] = {
      {kWhiteMated, -9999, "-9999", "q", "Checkmate"},
      {kBlackMated, 9999, "+9999", "i", "Checkmate"},
      {kStalemate, 0, "0", "l", "Stalemate"},
  };
  for (const auto& c : cases) {
    // Whatever the engine says, about this position or another.
    for (const std::string& analysed : {c.epd, kStart}) {
      const TEngineDisplay d = model.Display(Analysis(analysed), Fen(c.epd));
      EXPECT_TRUE(d.Finished) << c.epd;
      EXPECT_EQ(d.Score, c.score);
      EXPECT_EQ(d.ScoreText, c.text);
      EXPECT_EQ(Letter(d.Glyph), c.glyph);
      EXPECT_EQ(d.PrincipalVariation, c.line);
      EXPECT_EQ(d.PreviousVariation, "");
      EXPECT_EQ(d.DepthText, "");
      // Only the nickname survives from the analysis; depth and the previous variation are
      // blanked.
      EXPECT_EQ(d.Nickname, "corvane");
    }
  }
}

// An analysis whose EPD does not match the board, including an empty EPD, contributes nothing but
// the engine's nickname and credit.
TEST(EngineDisplayModel, AnAnalysisOfAnotherPositionShowsNothingOfIt) {
  const EngineDisplayModel model;
  const ChessBoardType afterE4 = Fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
  for (const std::string& analysed : {kStart, std::string()}) {
    TEngineAnalysis a = Analysis(kStart);
    a.EPD = analysed;
    const TEngineDisplay d = model.Display(a, afterE4);
    TEngineDisplay blank;
    blank.Nickname = "corvane";
    blank.Credit = "the authors";
    EXPECT_EQ(d, blank) << analysed;
  }
}

// The copy text is "pv", the line, the score text if any, then the nickname. The paste text adds
// the full node count with commas only when the fourth setting is on.
TEST(EngineDisplayModel, CopyAndPasteTexts) {
  TEngineDisplay d;
  d.PrincipalVariation = "1.e4 e5 2.Nf3";
  d.Nickname = "corvane";
  d.Nodes = 1234567;
  const struct {
    int score;
    bool appendNodes;
    const char* copy;
    const char* paste;
  } cases[] = {
      {34, true, "pv 1.e4 e5 2.Nf3 +34 corvane", "pv 1.e4 e5 2.Nf3 +34 corvane 1,234,567"},
      {-120, false, "pv 1.e4 e5 2.Nf3 -120 corvane", "pv 1.e4 e5 2.Nf3 -120 corvane"},
      {0, true, "pv 1.e4 e5 2.Nf3 0 corvane", "pv 1.e4 e5 2.Nf3 0 corvane 1,234,567"},
      {kWhiteMatesScore, false, "pv 1.e4 e5 2.Nf3 +9999 corvane", "pv 1.e4 e5 2.Nf3 +9999 corvane"},
      // No score yet: none is written.
      {kNoEngineScore, true, "pv 1.e4 e5 2.Nf3 corvane", "pv 1.e4 e5 2.Nf3 corvane 1,234,567"},
  };
  for (const auto& c : cases) {
    d.Score = c.score;
    // The thresholds match the defaults, so only the node-count switch varies between cases.
    const EngineDisplayModel model({34, 67, 133, c.appendNodes});
    EXPECT_EQ(model.CopyText(d), c.copy);
    EXPECT_EQ(model.PasteText(d), c.paste);
  }
  // A finished game is copied as the panel shows it.
  const EngineDisplayModel model;
  const TEngineDisplay mate = model.Display(Analysis(kStart), Fen(kWhiteMated));
  // A finished game's words and its clamped score are copied exactly as Display produced them.
  EXPECT_EQ(model.CopyText(mate), "pv Checkmate -9999 corvane");
}

TEST(EngineDisplayModel, TheBestLineIsPlayedWordByWord) {
  using V = std::vector<std::string>;
  // The line is cut to 255 characters before splitting. The 252 a's, the space and "Nf" fill that,
  // so "3" and "e5" are lost, and the long first word is cut to ten characters.
  const std::string tail = std::string(252, 'a') + " Nf3 e5";  // the cut falls in "Nf3"
  const struct {
    std::string line;
    V words;
  } cases[] = {
      {"", {}},
      {"e4", {"e4"}},
      {"e4 e5 Nf3", {"e4", "e5", "Nf3"}},
      {"  e4   e5 ", {"e4", "e5"}},
      // A word longer than ten characters is cut; the next word still follows.
      {"exd8=Q+abcdef Nf3", {"exd8=Q+abc", "Nf3"}},
      {tail, {"aaaaaaaaaa", "Nf"}},
      // Characters, not bytes: figurine-free letters of other alphabets.
      {"\xD0\x9A"
       "e2 \xD0\x9F"
       "e4",
       {"\xD0\x9A"
        "e2",
        "\xD0\x9F"
        "e4"}},
  };
  // Runs of spaces separate words, and leading or trailing spaces give no empty words. The escaped
  // bytes form multi-byte characters, each counting once toward the ten-character cut.
  for (const auto& c : cases) EXPECT_EQ(SplitBestLine(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace tav::test
