/*
 * Keeps the optional engine dialogue log in a C stdio file. SetLogFileName closes any open file,
 * then opens a new one and writes its heading. WriteToLog appends stamped lines only while a file
 * is open.
 */
#include "engine_client/engine_log.h"

#include <ctime>

namespace tav {

void TEngineLog::Close() {
  if (fFile) std::fclose(fFile);
  fFile = nullptr;
}

bool TEngineLog::SetLogFileName(const std::string& logFileName) {
  fLogFileName = logFileName;
  Close();
  if (logFileName.empty()) return true;
  fFile = std::fopen(logFileName.c_str(), "w");
  if (!fFile) return false;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[128];
  std::strftime(when, sizeof when, "%x %X", &local);  // the locale's short date and time
  // A heading that cannot be written closes the file again, so IsOpen stays false and later writes
  // are skipped.
  if (std::fprintf(fFile, "====%s====\n", when) < 0 || std::fflush(fFile) != 0) {
    Close();
    return false;
  }
  return true;
}

void TEngineLog::WriteToLog(bool toEngine, const std::string& text) {
  if (!fFile) return;
  std::string line = (toEngine ? "<-- " : "--> ") + EngineTimeStamp() + " " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), fFile);
  std::fflush(fFile);
}

std::string TEngineLog::EngineTimeStamp() const {
  long long ticks = fClock.TicksMs();
  char text[48];
  // e.g. 1234567 ticks give "[00001234.567]".
  std::snprintf(text, sizeof text, "[%08lld.%03lld]", ticks / 1000, ticks % 1000);
  return text;
}

}  // namespace tav
