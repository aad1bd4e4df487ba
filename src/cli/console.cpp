/*
 * Writes the command line's messages and progress to standard error. Console keeps library
 * messages as single lines until they are flushed. TerminalProgress redraws one in-place line at
 * most every 100 ms and ends with a summary, and InterruptFlag turns SIGINT into a flag that code
 * can poll. Console's fMutex guards both the held lines and fOpenWidth, the width of an in-place
 * line still on screen. WriteLocked blanks over that width and ends the line before permanent
 * text.
 */
#include "cli/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/utils.h"
#include "pgn/pgn_importer.h"

namespace tav::cli {
namespace {

// One line: CR LF, CR and LF each become a blank.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A CR LF pair yields a single blank: "a\r\nb" becomes "a b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return line;
}

// The signal handler only stores to this volatile sig_atomic_t; Raised reads it.
volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
  gInterrupted = 1;
}

// "812 B", "12.3 kB", "4.1 MB", "1.2 GB"
std::string Bytes(std::int64_t n) {
  // 12345 gives "12.3 kB". The 999.95 threshold moves a value that would print as "1000.0" up one
  // unit, and TB is the last unit.
  if (n < 1000) return std::to_string(n) + " B";
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(n) / 1000;
  int unit = 0;
  while (value >= 999.95 && unit < 3) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

bool InBytes(const ProgressFigures& f) {
  return f.unit == "bytes";
}

std::string Counts(const ProgressFigures& f) {
  if (InBytes(f)) return Bytes(f.done) + " of " + Bytes(f.total);
  return ThousandsSeparated(f.done) + " of " + ThousandsSeparated(f.total) +
         (f.unit.empty() ? "" : " " + f.unit);
}

std::int64_t Percent(const ProgressFigures& f) {
  // A zero or negative total gives 0%, and the clamp keeps a done larger than total at 100%.
  if (f.total <= 0) return 0;
  return std::clamp<std::int64_t>(f.done * 100 / f.total, 0, 100);
}

// A rate needs a unit, and half a second of work to mean anything.
std::int64_t PerSecond(const ProgressFigures& f) {
  if (f.unit.empty() || f.elapsedMs < 500) return 0;
  return f.done * 1000 / f.elapsedMs;
}

std::string Rate(const ProgressFigures& f) {
  const std::int64_t n = PerSecond(f);
  if (n <= 0) return "";
  return ", " + (InBytes(f) ? Bytes(n) : ThousandsSeparated(n) + " " + f.unit) + "/s";
}

std::string Detail(const ProgressFigures& f) {
  return f.detail.empty() ? "" : ", " + f.detail;
}

int TerminalColumns() {
  winsize size{};
  // Returns 0 when standard error is not a terminal or reports no width, and Report then skips
  // truncation.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 0;
}

}  // namespace

// Nothing is read from the user: the question is held as a message and the answer is always kNo
// (Confirm always gives kCancel).
Answer Console::Question(const std::string& text, bool) {
  Hold(text, false);
  return Answer::kNo;
}

Answer Console::Confirm(const std::string& text) {
  Hold(text, false);
  return Answer::kCancel;
}

void Console::Hold(const std::string& text, bool error) {
  // Quiet mode drops ordinary messages, but errors are still held.
  if (fQuiet && !error) return;
  std::lock_guard<std::mutex> lock(fMutex);
  fHeld.push_back(OneLine(text));
}

void Console::Flush(const std::string& failure) {
  std::lock_guard<std::mutex> lock(fMutex);
  FlushLocked(failure);
}

void Console::FlushLocked(const std::string& failure) {
  const std::string left = OneLine(failure);
  for (const std::string& line : fHeld) {
    // Held lines equal to the one-line failure text are skipped; an empty failure writes every
    // line.
    if (failure.empty() || line != left) WriteLocked(line, false);
  }
  fHeld.clear();
}

void Console::WriteLocked(const std::string& line, bool inPlace) {
  // With an open width of 20 and a 12-character line, the output is "\r", the line and 8 blanks,
  // which overwrites the rest of the old line.
  std::string out = fOpenWidth ? "\r" + line : line;
  if (fOpenWidth > line.size()) out.append(fOpenWidth - line.size(), ' ');
  if (inPlace) {
    // The width is at least 1, so even an empty in-place line counts as open and is ended before
    // later text.
    fOpenWidth = std::max<std::size_t>(line.size(), 1);
  } else {
    out += '\n';
    fOpenWidth = 0;
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

InterruptFlag::InterruptFlag() {
  // The flag is cleared and the previous SIGINT action is saved, so the destructor can restore it.
  gInterrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &fPrevious);
}

InterruptFlag::~InterruptFlag() {
  sigaction(SIGINT, &fPrevious, nullptr);
}

bool InterruptFlag::Raised() const {
  return gInterrupted != 0;
}

std::string RunningLine(const ProgressFigures& f) {
  std::string line =
      f.label + ": " + std::to_string(Percent(f)) + "% " + Counts(f) + Detail(f) + Rate(f);
  const std::int64_t perSecond = PerSecond(f);
  // The time left is (total − done) × 1000 / rate milliseconds. With done 2000 of 10000 after 1000
  // ms, the rate is 2000 per second and 4000 ms are left.
  if (perSecond > 0 && f.total > f.done) {
    line += ", " + pgn::FormatElapsed((f.total - f.done) * 1000 / perSecond) + " left";
  }
  return line;
}

std::string SummaryLine(const ProgressFigures& f, bool stopped) {
  std::string line = f.label + ": ";
  if (stopped) {
    line += "stopped at " + std::to_string(Percent(f)) + "%, " + Counts(f);
  } else if (f.unit.empty()) {
    line += "done";
  } else {
    line += InBytes(f) ? Bytes(f.done) : ThousandsSeparated(f.done) + " " + f.unit;
  }
  return line + " in " + pgn::FormatElapsed(f.elapsedMs) + Detail(f) + Rate(f);
}

TerminalProgress::TerminalProgress(Console& console, std::string label, std::string unit)
    : fConsole(console), fTerminal(!console.Quiet() && isatty(STDERR_FILENO) == 1) {
  fFigures.label = std::move(label);
  fFigures.unit = std::move(unit);
}

ProgressFigures TerminalProgress::Figures(bool summary) {
  ProgressFigures f = fFigures;
  f.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - fStart)
                    .count();
  // A detail callback wins when set. Otherwise running lines show the last reported text and the
  // summary shows none.
  f.detail = fDetail ? fDetail() : summary ? "" : fText;
  return f;
}

void TerminalProgress::Report(std::int64_t done, std::int64_t total, const std::string& text) {
  fFigures.done = done;
  fFigures.total = total;
  fText = text;
  // The figures are stored before the checks, so Finish summarizes the latest values even when
  // drawing was skipped.
  if (!fTerminal || fFinished) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - fLastDrawn < std::chrono::milliseconds(100)) return;
  fLastDrawn = now;
  std::string line = RunningLine(Figures(false));
  const int columns = TerminalColumns();
  // The line is cut to one less than the terminal width so it never wraps; a wrapped line would
  // leave its first row behind when "\r" redraws.
  if (columns > 1 && line.size() >= static_cast<std::size_t>(columns)) line.resize(columns - 1);
  std::lock_guard<std::mutex> lock(fConsole.fMutex);
  // Held messages are written as full lines first, erasing the old progress line, and the progress
  // line is then drawn below them.
  fConsole.FlushLocked();
  fConsole.WriteLocked(line, true);
}

TerminalProgress::~TerminalProgress() {
  std::lock_guard<std::mutex> lock(fConsole.fMutex);
  // Without Finish, an in-place line left open on screen is ended with a newline so later output
  // starts on a fresh line.
  if (!fFinished && fConsole.fOpenWidth) {
    std::fputc('\n', stderr);
    fConsole.fOpenWidth = 0;
  }
}

void TerminalProgress::Finish() {
  if (fFinished) return;
  fFinished = true;
  // In quiet mode Finish only marks the progress as finished and writes no summary.
  if (fConsole.Quiet()) return;
  const std::string line = SummaryLine(Figures(true), StopRequested());
  std::lock_guard<std::mutex> lock(fConsole.fMutex);
  fConsole.WriteLocked(line, false);
}

}  // namespace tav::cli
