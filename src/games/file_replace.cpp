/*
 * Creates a uniquely named empty file beside a target, and later renames a finished file over the
 * target after deleting any journal left beside it.
 */
#include "games/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tav::games {
namespace fs = std::filesystem;

std::optional<fs::path> MakeTemporaryBeside(const fs::path& finalName) {
  std::string name = finalName.string() + "-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::nullopt;
  ::close(fd);
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(name.c_str(), 0644 & ~mask);
  return fs::path(name);
}

void MoveIntoPlace(const fs::path& temporary, const fs::path& target) {
  std::error_code ec;
  fs::remove(fs::path(target.string() + "-journal"), ec);
  fs::rename(temporary, target);
}

}  // namespace tav::games
