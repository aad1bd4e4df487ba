#pragma once
// Helpers of the game index and search tests: indexing a PGN text, the
// rows an index holds, progress fakes, and running a step as another user.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "games/index_maker.h"
#include "support.h"

namespace tav::games::test {

using tav::test::ScriptedPrompts;
using tav::test::TempDir;

// Prompts that fail the test on any message or question.
class FailingPrompts : public Prompts {
 public:
  void Message(const std::string& t) override { ADD_FAILURE() << "message: " << t; }
  void Information(const std::string& t) override { Message(t); }
  void Error(const std::string& t) override { Message(t); }
  Answer Question(const std::string& t, bool) override {
    Message(t);
    return Answer::kNo;
  }
  Answer Confirm(const std::string& t) override {
    Message(t);
    return Answer::kCancel;
  }
  void Beep() override {}
};

// Never asks to stop; counts the reports.
class CountingProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override { ++reports; }
  bool StopRequested() override { return stopAfterReports > 0 && reports >= stopAfterReports; }
  int reports = 0;
  int stopAfterReports = 0;  // 0: never
};

// The moves (standard notation) from the initial position; an illegal one
// fails the test.
std::vector<ChessMoveType> MovesOf(const std::vector<std::string>& sans);

// Indexes a PGN file with the cache folder `cache` (the folder's own
// "cache" when empty); fails the test unless an index was made.
TIndexSummary IndexFile(const std::filesystem::path& pgn, const std::filesystem::path& cache = {},
                        Progress* progress = nullptr);

// Writes the PGN text to `name` in the folder and indexes it.
std::filesystem::path WriteAndIndex(const TempDir& dir, const std::string& name,
                                    const std::string& pgnText);

// The rows of an index keyed by offset: "moveorder|white|black|result|date|eco".
std::map<std::int64_t, std::string> IndexRows(const std::filesystem::path& indexFile);

// Runs `step` in a child process as the user "nobody" when this process is
// root (root may write anywhere), else in this process. Returns the step's
// result (true on success).
bool RunAsOrdinaryUser(const std::function<bool()>& step);

// Runs `step` in a child process whose files cannot grow past `bytes`: a
// full disk for everything the step writes. Returns the step's result.
bool RunWithFileSizeLimit(std::uint64_t bytes, const std::function<bool()>& step);

// The mode bits of a file.
unsigned ModeOf(const std::filesystem::path& path);

// A game of the seeded generator, with what it was made of.
struct GeneratedGame {
  int id = 0;         // also its GameId tag
  std::string text;   // the game as written, ending with a line feed
  std::string white;  // tag values as written ("" when the tag is missing)
  std::string black;
  std::string result;
  std::string date;
  std::string eco;
  std::vector<std::string> sans;  // main-line moves as written
};

// `count` random legal games: players from a list with lower-case and
// non-ASCII names, dates with and without month and day, ECO codes, all four
// results, openings shared by many games, comments, glyphs and variations,
// some games without Event tags and one with a header of several KiB.
std::vector<GeneratedGame> GenerateGames(int count, unsigned seed);
std::string JoinGames(const std::vector<GeneratedGame>& games);

}  // namespace tav::games::test
