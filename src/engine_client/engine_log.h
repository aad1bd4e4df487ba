#pragma once
// The optional text log of the dialogue with the engine.
#include <cstdio>
#include <string>

#include "core/interfaces.h"

namespace tav {

class TEngineLog {
 public:
  explicit TEngineLog(Clock& clock) : fClock(clock) {}
  ~TEngineLog() { Close(); }
  TEngineLog(const TEngineLog&) = delete;
  TEngineLog& operator=(const TEngineLog&) = delete;

  // Closes the open log; a non-empty name creates or truncates that file and
  // writes the heading "====<date> <time>====". False when the file cannot be
  // written (logging then stays off).
  bool SetLogFileName(const std::string& logFileName);
  const std::string& LogFileName() const { return fLogFileName; }
  bool IsOpen() const { return fFile != nullptr; }

  // One line "<-- " (to the engine) or "--> " (from it), the time stamp, a
  // blank and the text; flushed at once. Write errors are ignored.
  void WriteToLog(bool toEngine, const std::string& text);

  // The tick count in milliseconds as seconds with three decimals, at least
  // twelve characters, in brackets: "[00001234.567]".
  std::string EngineTimeStamp() const;

 private:
  void Close();
  Clock& fClock;
  std::string fLogFileName;
  std::FILE* fFile = nullptr;
};

}  // namespace tav
