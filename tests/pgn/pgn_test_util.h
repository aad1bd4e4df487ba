#pragma once
// Helpers of the PGN tests: a fresh ebook, progress fakes, and readable
// views of what an ebook holds.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/interfaces.h"
#include "core/position_information.h"
#include "pgn/pgn_importer.h"
#include "store/book45.h"
#include "support.h"

namespace tav::pgn::test {

using tav::test::ScriptedPrompts;
using tav::test::TempDir;

// Records every report; asks to stop once `stopAfterReports` reports came.
class RecordingProgress : public Progress {
 public:
  struct Report_ {
    std::int64_t done, total;
    std::string text;
    std::thread::id thread;
  };
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override {
    std::lock_guard<std::mutex> lock(fMutex);
    reports.push_back({done, total, text, std::this_thread::get_id()});
    if (onReport) onReport(reports.size());
  }
  bool StopRequested() override {
    std::lock_guard<std::mutex> lock(fMutex);
    return stopAfterReports > 0 && static_cast<int>(reports.size()) >= stopAfterReports;
  }
  std::vector<Report_> reports;
  int stopAfterReports = 0;
  std::function<void(std::size_t)> onReport;

 private:
  std::mutex fMutex;
};

// A new empty ebook in a temporary folder, open for writing.
class Ebook {
 public:
  explicit Ebook(const std::string& name = "test.4MD");
  ~Ebook();
  TBook45& Book() { return *fBook; }
  ScriptedPrompts& Prompts() { return fPrompts; }
  std::filesystem::path Path() const { return fPath; }
  TempDir& Dir() { return fDir; }

  // Imports a PGN text (written to a file of the temporary folder).
  TPGNImportSummary Import(const std::string& pgnText, TPGNImportOptions options = {},
                           TPGNImportRequest request = {}, Progress* progress = nullptr,
                           TFENNamingPrompt* naming = nullptr);
  TPGNImportSummary ImportFile(const std::filesystem::path& pgn, TPGNImportOptions options = {},
                               TPGNImportRequest request = {}, Progress* progress = nullptr,
                               TFENNamingPrompt* naming = nullptr);

  // The record of the position after a line of SAN moves from the initial
  // position (or from a FEN).
  TPositionInformation Record(const std::string& line, const std::string& fen = "");
  // Its candidates as SAN with their symbols ("e4! d4"), in stored order.
  std::string Candidates(const std::string& line, const std::string& fen = "");
  InformantRateType Rate(const std::string& line, const std::string& fen = "") {
    return Record(line, fen).StaticInformantRate;
  }
  std::vector<std::string> Comments(const std::string& line, const std::string& fen = "") {
    return Record(line, fen).fComments;
  }
  bool Exists(const std::string& line, const std::string& fen = "");

 private:
  TempDir fDir;
  ScriptedPrompts fPrompts;
  std::filesystem::path fPath;
  std::unique_ptr<TBook45> fBook;
  int fFiles = 0;
};

// Import options that leave the game header out of the last position's comment.
TPGNImportOptions NoHeaderLines();

// The board after SAN moves from a FEN (the initial position when empty);
// fails the test on an illegal move.
ChessBoardType BoardAfter(const std::string& line, const std::string& fen = "");

// Every position of an ebook reachable from a board, keyed by board key:
// candidates (SAN with symbol and colour marks), static rate and comment
// words. Used to compare two ebooks.
std::map<std::string, std::string> TreeView(TBook45& book, const ChessBoardType& start);

}  // namespace tav::pgn::test
