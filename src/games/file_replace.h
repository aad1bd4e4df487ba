#pragma once
// Files that are written under a temporary name beside their final place and
// renamed into place once complete, so that a file under the final name
// always holds everything it says it holds.
#include <filesystem>
#include <optional>

namespace tav::games {

// A new empty file beside `finalName` ("<finalName>-XXXXXX"), with mode 0644
// less the umask; empty with errno set when it cannot be made.
std::optional<std::filesystem::path> MakeTemporaryBeside(const std::filesystem::path& finalName);

// Renames a complete temporary database file to `target`, replacing what is
// there. A journal that an earlier writer of the old file left beside the
// target is removed first: it must not be applied to the new file.
// Throws std::filesystem::filesystem_error when the rename fails.
void MoveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace tav::games
