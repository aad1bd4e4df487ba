/*
 * Tests three things: how engine output bytes are split into lines, how UCI info lines and
 * integers are read word by word, and how the engine log stamps and writes its files. Split feeds
 * one text to a single TEngineLineSplitter in chunks of a chosen size, so each splitter case is
 * checked against many ways the bytes can arrive. Show flattens the resulting lines into one
 * string, with dropped lines shown as byte counts. The log tests use a FixedClock whose ticks the
 * test changes between writes, and a TempDir to hold the log files.
 */
#include <regex>

#include "engine_client/engine_log.h"
#include "engine_client/line_splitter.h"
#include "engine_client/uci_info.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

// atEnd: the stream ends after the text.
std::vector<TEngineLine> Split(const std::string& text, size_t chunk, size_t maxLine = 64,
                               bool atEnd = false) {
  // One splitter serves the whole text, so a partial line must be carried over between Feed calls;
  // that carry-over is what the chunk sizes exercise.
  TEngineLineSplitter splitter(maxLine);
  std::vector<TEngineLine> lines;
  // The last chunk is cut to what remains: for 10 bytes and chunk 3, Feed gets 3, 3, 3 and then 1
  // bytes.
  for (size_t i = 0; i < text.size(); i += chunk) {
    splitter.Feed(text.data() + i, std::min(chunk, text.size() - i), lines);
  }
  // Without Finish, a trailing line with no line feed is not reported; the first test checks both
  // outcomes.
  if (atEnd) splitter.Finish(lines);
  return lines;
}

std::string Show(const std::vector<TEngineLine>& lines) {
  std::string out;
  for (const auto& l : lines) {
    // A line with a nonzero discardedBytes stands for a dropped overlong line, so only its count
    // is shown. Brackets make empty lines and kept carriage returns visible.
    out += l.discardedBytes ? "<" + std::to_string(l.discardedBytes) + " dropped>"
                            : "[" + l.text + "]";
  }
  return out;
}

TEST(EngineLineSplitter, LinesComeWholeHoweverTheBytesArrive) {
  const std::string text = "uciok\r\nid author A\rB\n\nreadyok\r\r\nbestmove e2e4\npartial";
  // CRLF ends a line and loses its CR, a lone CR inside a line is kept, an empty line gives an
  // empty entry, and in CR CR LF only the last CR is removed.
  const std::string expected = "[uciok][id author A\rB][][readyok\r][bestmove e2e4]";
  // Chunk 1 splits every CRLF across two Feed calls, while 100 delivers the whole text in one
  // call.
  for (size_t chunk : {1, 2, 3, 7, 100}) {
    EXPECT_EQ(Show(Split(text, chunk)), expected) << chunk;
    EXPECT_EQ(Show(Split(text, chunk, 64, true)), expected + "[partial]") << chunk;
  }
  // A text that already ends in a line feed gets no extra empty line from Finish.
  EXPECT_EQ(Show(Split("done\n", 3, 64, true)), "[done]");
}

TEST(EngineLineSplitter, AnOverlongLineIsDroppedAloneAndReadingResumesAfterIt) {
  const std::string big(1000, 'x');
  // The limit is 8: "12345678" fills it exactly and is kept, while the 9-byte line is dropped with
  // a count of 9.
  const std::string text = "before\n" + big + "\nafter\n12345678\n123456789\nlast\n";
  for (size_t chunk : {1, 5, 64, 4096}) {
    EXPECT_EQ(Show(Split(text, chunk, 8)),
              "[before]<1000 dropped>[after][12345678]<9 dropped>[last]")
        << chunk;
    // An overlong line that is cut off by the end of the stream is still reported by Finish, with
    // its full byte count.
    EXPECT_EQ(Show(Split("ok\n" + big, chunk, 8, true)), "[ok]<1000 dropped>") << chunk;
  }
}

TEST(UciInfo, FieldsAreReadAsWholeWords) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"info depth 12 seldepth 20 multipv 1 score cp 35 nodes 100000 nps 5000 hashfull 12 "
       "tbhits 0 time 20 pv e2e4 e7e5",
       "depth=12 seldepth=20 multipv=1 cp=35 nodes=100000 nps=5000 hashfull=12 time=20 "
       "pv=e2e4,e7e5,"},
      {"info depth 5 score mate -3 pv f2f3", "depth=5 mate=-3 pv=f2f3,"},
      {"info depth 5 score cp 20 upperbound nodes 5 pv e2e4",
       "depth=5 cp=20 upper nodes=5 pv=e2e4,"},
      {"info depth 5 score cp 20 lowerbound pv e2e4", "depth=5 cp=20 lower pv=e2e4,"},
      {"info  depth\t7   pv  e2e4\t d7d5 ", "depth=7 pv=e2e4,d7d5,"},
      {"info pv e2e4 e7e5 depth 9 nodes 3", "depth=9 nodes=3 pv=e2e4,e7e5,"},
      {"info depth x7 seldepth - score cp 4.5 nodes 99999999999999999999 nps 1e3 pv e2e4",
       "depth=? seldepth=? cp=? nodes=? nps=? pv=e2e4,"},
      {"info depth score mate pv e2e4", "depth=? mate=? pv=e2e4,"},
      {"info depth 3 currmove e2e4 currmovenumber 1", "depth=3"},
      {"info string depth 5 pv e2e4", ""},
      {"info depth 4 pv", "depth=4 pv="},
      {"info multipv 2 depth 4 score cp -7 pv d2d4", "depth=4 multipv=2 cp=-7 pv=d2d4,"},
  };
  // The cases show these rules. A keyword followed directly by another keyword leaves the field
  // present but invalid. pv stops at the next field keyword, so it may come before other fields.
  // Tabs and repeated spaces only separate words. Nothing after "string" is read. A bare "pv"
  // still sets hasPv.
  for (const Case& c : cases) {
    TUciInfo info = ParseUciInfo(c.line);
    std::string got;
    // add skips absent fields, so each expected string shows which keywords were seen at all,
    // apart from whether their values were read; "?" marks a present but invalid value.
    auto add = [&](const char* name, const TUciNumber& n) {
      if (!n.present) return;
      got += std::string(got.empty() ? "" : " ") + name + "=" +
             (n.valid ? std::to_string(n.value) : "?");
    };
    add("depth", info.depth);
    add("seldepth", info.selDepth);
    add("multipv", info.multiPv);
    add("cp", info.cp);
    add("mate", info.mate);
    if (info.upperBound) got += " upper";
    if (info.lowerBound) got += " lower";
    add("nodes", info.nodes);
    add("nps", info.nodesPerSecond);
    add("hashfull", info.hashFull);
    add("time", info.timeMs);
    // pv is printed last, with a comma after every move, so an empty pv shows as "pv=".
    if (info.hasPv) {
      got += std::string(got.empty() ? "" : " ") + "pv=";
      for (const auto& m : info.pv) got += m + ",";
    }
    EXPECT_EQ(got, c.expected) << c.line;
  }
}

TEST(UciInfo, IntegersMustFillTheWordAndFit) {
  struct Case {
    const char* word;
    bool ok;
    std::int64_t value;
  } cases[] = {{"0", true, 0},
               {"-5", true, -5},
               {"9223372036854775807", true, INT64_MAX},
               {"+5", false, 0},
               {"12a", false, 0},
               {"", false, 0},
               {"9223372036854775808", false, 0},
               {"1.5", false, 0},
               {"-", false, 0}};
  // The rejected words are a leading plus, trailing letters, an empty word, a decimal point, a
  // bare minus and one past INT64_MAX.
  for (const Case& c : cases) {
    std::int64_t value = 0;
    EXPECT_EQ(ParseUciInteger(c.word, value), c.ok) << c.word;
    // The value is compared only on success; the test asserts nothing about it after a failed
    // parse.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.word;
    }
  }
}

TEST(EngineLog, TimeStampIsTicksAsSecondsWithThreeDecimals) {
  struct Case {
    std::int64_t ticks;
    const char* text;
  } cases[] = {{1234567, "[00001234.567]"},
               {0, "[00000000.000]"},
               {5, "[00000000.005]"},
               {99999999999, "[99999999.999]"},
               {123456789012, "[123456789.012]"}};
  // Ticks are divided by 1000: 1234567 shows as 1234.567, padded to eight digits before the point.
  // 123456789012 needs nine digits and widens instead of being cut.
  for (const Case& c : cases) {
    FixedClock clock(c.ticks);
    EXPECT_EQ(TEngineLog(clock).EngineTimeStamp(), c.text);
  }
}

TEST(EngineLog, FileHasAHeadingAndOneLinePerMessageInBothDirections) {
  TempDir dir;
  FixedClock clock(1234567);
  TEngineLog log(clock);
  // No file name has been set yet, so this write goes nowhere; the regex below allows no line for
  // it.
  log.WriteToLog(true, "not logged: no file yet");
  ASSERT_TRUE(log.SetLogFileName((dir / "engine.log").string()));
  log.WriteToLog(true, "uci");
  // Moving the clock between writes shows that each line is stamped with the time of its own
  // write.
  clock.fTicks = 1240001;
  log.WriteToLog(false, "id author Somebody");
  // Written at once, not when the log closes.
  const std::string text = ReadFile(dir / "engine.log");
  // The heading is a two-digit date and time between ==== marks. "<--" marks a write with true as
  // the first argument and "-->" a write with false.
  std::regex expected(
      "====\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d====\n"
      "<-- \\[00001234\\.567\\] uci\n"
      "--> \\[00001240\\.001\\] id author Somebody\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;

  // A new name starts a new file; the old one is left as it was.
  ASSERT_TRUE(log.SetLogFileName((dir / "second.log").string()));
  log.WriteToLog(true, "isready");
  // An unchanged old file shows that switching files neither appends to nor truncates it.
  EXPECT_EQ(ReadFile(dir / "engine.log"), text);
  EXPECT_NE(ReadFile(dir / "second.log").find("<-- [00001240.001] isready\n"), std::string::npos);

  // An empty name switches logging off.
  ASSERT_TRUE(log.SetLogFileName(""));
  EXPECT_FALSE(log.IsOpen());
  log.WriteToLog(true, "quit");
  EXPECT_EQ(ReadFile(dir / "second.log").find("quit"), std::string::npos);

  // A path inside folders that do not exist fails, and logging stays off.
  EXPECT_FALSE(log.SetLogFileName((dir / "no" / "such" / "folder.log").string()));
  EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace tav::test
