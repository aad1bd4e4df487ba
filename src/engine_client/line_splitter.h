#pragma once
// Cuts the byte stream an engine (or any child process) writes into lines.
#include <cstddef>
#include <string>
#include <vector>

namespace tav {

// Longest engine line kept; a UCI line with a 500-ply variation is under 4 KB.
constexpr std::size_t kMaxEngineLineLength = 32 * 1024;

struct TEngineLine {
  std::string text;                // the line without its line feed and a carriage return before it
  std::size_t discardedBytes = 0;  // > 0: an overlong line of this length was dropped here
};

class TEngineLineSplitter {
 public:
  explicit TEngineLineSplitter(std::size_t maxLineLength = kMaxEngineLineLength)
      : fMaxLineLength(maxLineLength) {}

  // Appends the lines completed by these bytes. Text after the last line feed
  // waits for the next call. A line longer than the limit is dropped alone,
  // without being held in memory, and reading resumes after its line feed.
  void Feed(const char* data, std::size_t size, std::vector<TEngineLine>& lines);
  // At the end of the stream: text after the last line feed (or an overlong
  // line it was dropping) comes as a last line.
  void Finish(std::vector<TEngineLine>& lines);

 private:
  std::size_t fMaxLineLength;
  std::string fPending;
  std::size_t fDiscarding = 0;  // bytes of an overlong line seen so far
};

}  // namespace tav
