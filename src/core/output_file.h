#pragma once
// Files written whole or not at all.
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// True when this process may change the file in place and make files beside
// it: the system lets it write the file and its folder, and the file's
// permission bits do not mark it read-only. A file whose owner took away
// every write bit counts as read-only also for root.
bool MayWriteFile(const std::filesystem::path& path);

// Writes every byte to the descriptor, going on after interruptions and
// short writes; false on an error (errno tells which).
bool WriteAll(int fd, const char* data, std::size_t size);

// Text for a file, written to a temporary file beside it first. Commit()
// then replaces the file with it (synced, renamed into place) or appends it
// to the file. Until Commit() succeeds the file is untouched, so a failure
// on the way (a full disk, a stop) never damages what was there; an object
// that goes without Commit() removes its temporary file.
class TOutputFile {
 public:
  enum class Mode { kReplace, kAppend };
  // A file that exists keeps its permissions, a new one gets 0666 less the
  // umask; with fixedMode (a private settings file) it has exactly that
  // mode once replaced. A link is followed: the file it names is written.
  // Throws EFileProblem ("Cannot write <file>: <reason>") when the file may
  // not be written or the temporary file cannot be made.
  TOutputFile(const std::filesystem::path& file, Mode mode,
              std::optional<mode_t> fixedMode = std::nullopt);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Write(std::string_view text);
  // The file as it is before Commit: its last bytes (at most `count`).
  std::string Tail(std::size_t count) const;
  // Replaces or appends. Throws EFileProblem when that fails; the file is
  // then as it was (an append cut back to its old end).
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& reason) const;
  std::filesystem::path fFile;
  std::filesystem::path fTemporary;
  Mode fMode;
  std::optional<mode_t> fFixedMode;
  std::FILE* fStream = nullptr;
};

}  // namespace tav
