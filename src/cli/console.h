#pragma once
// Standard error of a command: the messages of the libraries and the
// progress line of a long command share it, so a message never lands in the
// middle of the line.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/interfaces.h"

namespace tav::cli {

// Prompts for commands: no command can wait for an answer, so questions are
// answered No and confirmations Cancel. Each text becomes one line (a "\r"
// inside it a blank), held until Flush (or the next redraw of a progress
// line), so that a message which only repeats the error a command ends with
// can be left out. With quiet only
// errors are shown. Safe to call from a worker thread.
class Console : public Prompts {
 public:
  void Message(const std::string& text) override { Hold(text, false); }
  void Information(const std::string& text) override { Hold(text, false); }
  void Error(const std::string& text) override { Hold(text, true); }
  Answer Question(const std::string& text, bool) override;
  Answer Confirm(const std::string& text) override;
  void Beep() override {}

  bool Quiet() const { return fQuiet; }
  void SetQuiet(bool quiet) { fQuiet = quiet; }
  // Writes the lines held, leaving out one that is exactly `failure`.
  void Flush(const std::string& failure = "");

 private:
  friend class TerminalProgress;
  void Hold(const std::string& text, bool error);
  void FlushLocked(const std::string& failure = "");
  // Writes `line` on standard error; a progress line (`inPlace`) replaces
  // the one on screen and stays open, anything else ends it first.
  void WriteLocked(const std::string& line, bool inPlace);

  bool fQuiet = false;
  std::mutex fMutex;
  std::vector<std::string> fHeld;
  std::size_t fOpenWidth = 0;  // characters of the open progress line; 0: none
};

// Ctrl-C sets a flag while one of these lives, instead of ending the process.
class InterruptFlag {
 public:
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;
  bool Raised() const;

 private:
  struct sigaction fPrevious {};
};

// The figures of a progress line.
struct ProgressFigures {
  std::string label;  // the command: "import"
  // What done and total count: "bytes" (shown as kB, MB, GB), "positions";
  // empty when the reports change what they count (no rate then).
  std::string unit;
  std::int64_t done = 0;
  std::int64_t total = 0;
  std::int64_t elapsedMs = 0;
  std::string detail;  // another figure: "1,234 games"
};
// "import: 45% 12.3 MB of 27.1 MB, 1,234 games, 3.2 MB/s, 0:05 left"
std::string RunningLine(const ProgressFigures& f);
// "import: 27.1 MB in 0:08, 1,234 games, 3.4 MB/s", or "import: stopped at
// 45%, ..." when stopped.
std::string SummaryLine(const ProgressFigures& f, bool stopped);

// The Progress of a long command. On a terminal one line on standard error,
// redrawn in place at most ten times a second; elsewhere nothing until the
// one summary line at the end; with --quiet neither. Ctrl-C asks the work to
// stop.
class TerminalProgress : public Progress {
 public:
  // unit as in ProgressFigures.
  TerminalProgress(Console& console, std::string label, std::string unit);
  // Without Finish (an error ended the work) the line is left as it is.
  ~TerminalProgress() override;

  // Adds a figure the reports do not carry (called on the reporting thread);
  // without one the running line shows the text of the last report.
  void SetDetail(std::function<std::string()> detail) { fDetail = std::move(detail); }
  void Report(std::int64_t done, std::int64_t total, const std::string& text) override;
  bool StopRequested() override { return fInterrupt.Raised(); }
  // Ends the line with the summary; later calls do nothing.
  void Finish();

 private:
  ProgressFigures Figures(bool summary);

  Console& fConsole;
  const bool fTerminal;
  InterruptFlag fInterrupt;
  ProgressFigures fFigures;
  std::function<std::string()> fDetail;
  std::string fText;  // of the last report
  std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point fLastDrawn{};
  bool fFinished = false;
};

}  // namespace tav::cli
