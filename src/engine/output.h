#pragma once
// Where the engine's text goes: protocol replies, log lines, result lines,
// and the time and score formats used in all of them.
#include <cstdint>
#include <cstdio>

namespace corvane {

enum Protocol { kConsole, kXboard, kUci };

// Protocol reply: standard output, flushed at once, in every mode.
void Reply(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The log and what depends on the protocol and -q.
struct Output {
  Protocol protocol = kConsole;  // console until "xboard" or "uci"
  bool quiet = false;            // -q: no log lines anywhere

  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { CloseLogFile(); }

  // Log line: standard output in console mode only, and the log file.
  void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Result line (game results, "offer draw"): standard output in every mode
  // and the log file.
  void ResultLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // A line for the log file only (never standard output).
  void Note(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Text that goes to standard output in console mode (or always, when
  // forced) and to the log file: the board diagram.
  void ShowText(const char* text, bool always);

  // Opens the log file for appending; a failure is reported and logging goes
  // on without a file.
  void OpenLogFile(const char* name);
  void CloseLogFile();
  bool LogFileOpen() const { return logFile != nullptr; }

  // Ends the process after a fatal error: the log file is closed first.
  [[noreturn]] void FatalExit(int status);

 private:
  FILE* logFile = nullptr;
};

// Monotonic wall-clock time and process CPU time in centiseconds.
int64_t NowCentis();
int64_t CpuCentis();

// "%d.%02d" below one minute, "%d:%02d" from one minute on.
const char* FormatTime(int64_t centis, char* buf);
// Pawns with two decimals, or "#%02d" / "-#%02d" for mates in N moves.
const char* FormatScore(int score, char* buf);
// Moves to mate for a mate score: positive when winning, negative when being
// mated, 0 for an ordinary score.
int MateMoves(int score);
bool IsMateScore(int score);

}  // namespace corvane
