/*
 * Splits an engine's output bytes into lines. An unfinished line is carried between Feed calls in
 * fPending. A line that outgrows the limit is only counted in fDiscarding, not stored. Finish
 * hands over whatever is left at the end of the stream.
 */
#include "engine_client/line_splitter.h"

#include <cstring>

namespace tav {

void TEngineLineSplitter::Feed(const char* data, std::size_t size,
                               std::vector<TEngineLine>& lines) {
  while (size > 0) {
    const char* feed = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t take = feed ? static_cast<std::size_t>(feed - data) : size;
    // Once the pending text plus this piece would pass the limit, the whole line so far is counted
    // instead of kept; e.g. with a limit of 4, pending "abc" plus "de" gives 5 discarded bytes.
    if (fDiscarding == 0 && fPending.size() + take <= fMaxLineLength) {
      fPending.append(data, take);
    } else {
      fDiscarding += fPending.size() + take;
      fPending.clear();
    }
    if (!feed) return;
    if (fDiscarding > 0) {
      lines.push_back({std::string(), fDiscarding});
      fDiscarding = 0;
    } else {
      // Only one carriage return directly before the line feed is removed.
      if (!fPending.empty() && fPending.back() == '\r') fPending.pop_back();
      lines.push_back({std::move(fPending), 0});
      fPending.clear();
    }
    data += take + 1;
    size -= take + 1;
  }
}

void TEngineLineSplitter::Finish(std::vector<TEngineLine>& lines) {
  if (fDiscarding > 0) {
    lines.push_back({std::string(), fDiscarding});
  } else if (!fPending.empty()) {
    if (fPending.back() == '\r') fPending.pop_back();
    lines.push_back({std::move(fPending), 0});
  }
  fPending.clear();
  fDiscarding = 0;
}

}  // namespace tav
