/*
 * Writes formatted text to standard output and to an optional log file opened for appending,
 * choosing the targets by protocol and the quiet flag, and flushes after every write. Log,
 * ResultLine, Note and ShowText differ only in which of the two streams they reach and whether
 * quiet applies. The rest of the file gives clocks and the text formats for times and scores.
 */
#include "output.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace corvane {

namespace {
void WriteTo(FILE* f, const char* fmt, va_list args) {
  // A va_list can be walked only once, so each write uses a copy. This lets Log and ResultLine
  // print the same arguments to both streams.
  va_list copy;
  va_copy(copy, args);
  vfprintf(f, fmt, copy);
  va_end(copy);
}
}  // namespace

void Reply(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  WriteTo(stdout, fmt, args);
  va_end(args);
  fflush(stdout);
}

void Output::Log(const char* fmt, ...) {
  if (quiet) return;
  va_list args;
  va_start(args, fmt);
  // Outside console mode, log lines reach only the log file.
  if (protocol == kConsole) {
    WriteTo(stdout, fmt, args);
    fflush(stdout);
  }
  if (logFile) {
    WriteTo(logFile, fmt, args);
    fflush(logFile);
  }
  va_end(args);
}

// quiet does not apply here.
void Output::ResultLine(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  WriteTo(stdout, fmt, args);
  fflush(stdout);
  if (logFile) {
    WriteTo(logFile, fmt, args);
    fflush(logFile);
  }
  va_end(args);
}

void Output::Note(const char* fmt, ...) {
  if (quiet || !logFile) return;
  va_list args;
  va_start(args, fmt);
  WriteTo(logFile, fmt, args);
  fflush(logFile);
  va_end(args);
}

void Output::ShowText(const char* text, bool always) {
  // always overrides protocol and quiet for standard output only. The log file still needs quiet
  // off.
  if (always || (protocol == kConsole && !quiet)) {
    fputs(text, stdout);
    fflush(stdout);
  }
  if (logFile && !quiet) {
    fputs(text, logFile);
    fflush(logFile);
  }
}

void Output::OpenLogFile(const char* name) {
  // Closing first means a failed open leaves no log file at all, not the old one.
  CloseLogFile();
  if (!name || !*name) return;
  logFile = fopen(name, "a");
  if (!logFile) fprintf(stderr, "%s: %s\n", name, strerror(errno));
}

void Output::CloseLogFile() {
  if (logFile) fclose(logFile);
  logFile = nullptr;
}

int64_t NowCentis() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds / 10000000 gives hundredths: 5 s and 123456789 ns give 512.
  return int64_t(ts.tv_sec) * 100 + ts.tv_nsec / 10000000;
}

int64_t CpuCentis() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // User time plus system time. 1.5 s user and 0.25 s system give 175.
  int64_t usec = int64_t(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 + ru.ru_utime.tv_usec +
                 ru.ru_stime.tv_usec;
  return usec / 10000;
}

// buf must hold 32 bytes. 4567 gives "45.67" and 6543 gives "1:05". Minutes are not capped: 366000
// gives "61:00". Negative input prints "0.00".
const char* FormatTime(int64_t centis, char* buf) {
  if (centis < 0) centis = 0;
  if (centis < 6000)
    snprintf(buf, 32, "%d.%02d", int(centis / 100), int(centis % 100));
  else
    snprintf(buf, 32, "%d:%02d", int(centis / 6000), int(centis / 100 % 60));
  return buf;
}

bool IsMateScore(int score) {
  return score > 32467 || score < -32467;
}

int MateMoves(int score) {
  // Integer division truncates toward zero: 32763 gives 2, and -32763 gives 5 / -2 = -2.
  if (score > 32467) return (32768 - score) / 2;
  if (score < -32467) return (score + 32768) / -2;
  return 0;
}

const char* FormatScore(int score, char* buf) {
  // Example: -32763 gives MateMoves -2, printed as "-#02". 150 prints "1.50".
  if (score > 32467)
    snprintf(buf, 32, "#%02d", MateMoves(score));
  else if (score < -32467)
    snprintf(buf, 32, "-#%02d", -MateMoves(score));
  else
    snprintf(buf, 32, "%.2f", score / 100.0);
  return buf;
}

void Output::FatalExit(int status) {
  // Standard output is flushed and the log file closed by hand because exit does not run ~Output.
  fflush(stdout);
  CloseLogFile();
  exit(status);
}

}  // namespace corvane
