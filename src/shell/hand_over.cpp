/*
 * Turns a second start's arguments into absolute, lexically normalized paths. It first tries them
 * rejoined with single blanks as the name of one existing file.
 */
#include "shell/hand_over.h"

namespace tav {

namespace fs = std::filesystem;

std::vector<std::string> HandOverTexts(const std::vector<std::string>& arguments,
                                       const fs::path& workingFolder) {
  if (arguments.empty()) return {""};
  auto absolute = [&](const std::string& a) {
    fs::path p(a);
    return (p.is_absolute() ? p : workingFolder / p).lexically_normal().string();
  };
  std::string joined;
  for (const std::string& a : arguments) joined += (joined.empty() ? "" : " ") + a;
  std::error_code ec;
  // E.g. "My" and "Games.pgn" become one text when "<folder>/My Games.pgn" is a regular file.
  if (arguments.size() > 1 && fs::is_regular_file(absolute(joined), ec)) return {absolute(joined)};
  std::vector<std::string> texts;
  for (const std::string& a : arguments) texts.push_back(absolute(a));
  return texts;
}

}  // namespace tav
