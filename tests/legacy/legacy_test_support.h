#pragma once
// Helpers of the legacy tests: fakes, a current ebook with every kind of
// value, older file sets written by the writer, and ebook comparison.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "legacy/legacy_conversion.h"
#include "legacy_writer/legacy_writer.h"
#include "store/book45.h"
#include "support.h"

namespace tav::legacy::test {

using tav::test::Fen;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using writer::TKeyedRecord;
using writer::TLegacyName;
using writer::TLegacyPosition;

// Ticks advance by 7 ms a call; a wait fails the test (the conversion
// never waits).
class FakeClock : public Clock {
 public:
  std::int64_t TicksMs() override { return fNow += 7; }
  void SleepMs(int ms) override { ADD_FAILURE() << "the conversion waited " << ms << " ms"; }

 private:
  std::int64_t fNow = 1000;
};

// Records reports; asks to stop once StopRequested was called `stopAfter`
// times (0 = never).
class CountingProgress : public Progress {
 public:
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override {
    reports.push_back({done, total, text});
  }
  bool StopRequested() override { return stopAfter > 0 && ++asked >= stopAfter; }
  struct Entry {
    std::int64_t done, total;
    std::string text;
  };
  std::vector<Entry> reports;
  int stopAfter = 0;
  int asked = 0;
};

// Prompts that record every call and answer confirmations as told.
class RecordingPrompts : public Prompts {
 public:
  void Message(const std::string& text) override { seen.push_back("message: " + text); }
  void Information(const std::string& text) override { seen.push_back("information: " + text); }
  void Error(const std::string& text) override { seen.push_back("error: " + text); }
  Answer Question(const std::string& text, bool) override {
    seen.push_back("question: " + text);
    return Answer::kNo;
  }
  Answer Confirm(const std::string& text) override {
    seen.push_back("confirm: " + text);
    return confirmAnswer;
  }
  void Beep() override {}
  std::vector<std::string> seen;
  Answer confirmAnswer = Answer::kOk;
};

TLegacyBoard LegacyFen(const std::string& fen);

// A current ebook with lines from the start (an en passant capture among
// them), a promotion position, every rate, certainty, symbol and colour
// mark, assessments, opening codes, comments in several scripts, diagram
// scripts and position names.
void BuildRichEbook(const std::filesystem::path& file);

// Writes the current ebook as an older set of `blocks` main blocks.
void WriteSetFromEbook(const std::filesystem::path& ebook, const std::filesystem::path& set2MD,
                       int blocks);
// Writes an older set from records made by hand.
void WriteSet(const std::filesystem::path& set2MD, const std::vector<TLegacyPosition>& positions,
              const std::vector<TLegacyName>& names, int blocks = 1);
TKeyedRecord PositionRecord(const TLegacyPosition& p);
TKeyedRecord NameRecord(const TLegacyName& n);

// Converts the set into a new ebook made as the conversion makes it.
struct Conversion {
  bool opened = false;
  TLegacyConversionReport report;
};
Conversion Convert(const std::filesystem::path& set2MD, const std::filesystem::path& newEbook,
                   Prompts& prompts, Progress* progress = nullptr);

// Every position and name of both ebooks agree; the converted starting
// position holds startVariations more variations (its own record).
void ExpectSameEbooks(const std::filesystem::path& original, const std::filesystem::path& converted,
                      int startVariations);

// The record of a position (shown frame) with its comment.
struct Stored {
  TPositionInformation info;
  std::vector<std::string> comment;
  bool exists = false;
};
Stored Read(const std::filesystem::path& ebook, const ChessBoardType& board);
std::vector<std::pair<std::string, ChessBoardType>> Names(const std::filesystem::path& ebook);

}  // namespace tav::legacy::test
