/*
 * Writes a file's new text to a uniquely named temporary file beside it, so the real file stays
 * unchanged until Commit. Commit flushes and syncs the temporary file, then either renames it over
 * the target (copying permissions and syncing the folder) or, in append mode, copies its bytes
 * onto the end of the existing file and cuts the file back to its old size if that fails. The
 * calls go: constructor, any number of Write and Tail calls, then at most one Commit. The
 * destructor closes the stream and removes the temporary file whenever it is still named.
 */
#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "core/errors.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) {
  // A bare file name has no parent path, so its folder is the current directory.
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::string Reason() {
  // Reads errno, so it must be called straight after the failing call, before anything else can
  // change errno.
  return std::strerror(errno);
}

// Makes the rename of a file in the folder durable.
void SyncFolder(const fs::path& folder) {
  // A folder that cannot be opened is skipped; the rename has already happened by then.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    // A write interrupted by a signal is retried; a return of zero counts as failure, so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool MayWriteFile(const fs::path& path) {
  struct stat st {};
  // A missing file gives false, and so does a file with every write bit cleared, even when
  // access() would allow root to write it.
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
  // The folder needs write and search rights to create the temporary file and to rename it.
  return ::access(path.c_str(), W_OK) == 0 && ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

TOutputFile::TOutputFile(const fs::path& file, Mode mode, std::optional<mode_t> fixedMode)
    : fFile(file), fMode(mode), fFixedMode(fixedMode) {
  std::error_code ec;
  if (fs::exists(file, ec)) {
    // Links are resolved here, so the temporary file lands beside the real file and the rename
    // replaces that file, not the link.
    fFile = fs::canonical(file, ec);
    if (ec) Fail(ec.message());
    if (!MayWriteFile(fFile)) Fail("the file may not be written");
  }
  std::random_device random;
  // The random suffix runs from 0 to 999999; O_EXCL never reuses an existing file, and a name
  // clash is retried up to 100 times.
  for (int attempt = 0; !fStream; ++attempt) {
    fTemporary = fFile.string() + "." + std::to_string(random() % 1000000) + ".tmp";
    const int fd = ::open(fTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          fixedMode.value_or(0666));
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      const std::string reason = Reason();
      fTemporary.clear();
      Fail(reason);
    }
    fStream = ::fdopen(fd, "wb");
    if (!fStream) {
      const std::string reason = Reason();
      ::close(fd);
      ::unlink(fTemporary.c_str());
      fTemporary.clear();
      Fail(reason);
    }
  }
}

TOutputFile::~TOutputFile() {
  if (fStream) std::fclose(fStream);
  if (!fTemporary.empty()) ::unlink(fTemporary.c_str());
}

void TOutputFile::Fail(const std::string& reason) const {
  throw EFileProblem("Cannot write " + fFile.string() + ": " + reason);
}

void TOutputFile::Write(std::string_view text) {
  // Errors are not checked here; they set the stream's error flag, which Commit tests with ferror.
  std::fwrite(text.data(), 1, text.size(), fStream);
}

std::string TOutputFile::Tail(std::size_t count) const {
  std::string tail;
  if (std::FILE* existing = std::fopen(fFile.c_str(), "rb")) {
    // A file shorter than `count` makes the seek fail, so reading starts at the beginning: a
    // 10-byte file with count 64 gives all 10 bytes. A missing file gives "".
    if (std::fseek(existing, -long(count), SEEK_END) != 0) std::fseek(existing, 0, SEEK_SET);
    tail.resize(count);
    tail.resize(std::fread(tail.data(), 1, count, existing));
    std::fclose(existing);
  }
  return tail;
}

void TOutputFile::Commit() {
  if (!fStream) Fail("the file was written already");
  std::string failure;
  // Cleared so that a failure that sets no errno gets the generic message instead of an old error
  // text.
  errno = 0;
  if (std::ferror(fStream) || std::fflush(fStream) != 0 || ::fsync(::fileno(fStream)) != 0)
    failure = errno ? Reason() : "the text could not be written";
  if (std::fclose(fStream) != 0 && failure.empty()) failure = Reason();
  // Nulled even on failure, so the destructor never closes the stream twice and a second Commit
  // fails.
  fStream = nullptr;
  if (!failure.empty()) Fail(failure);
  struct stat target {};
  // The old size is kept for cutting back a failed append, and the old mode for copying onto the
  // replacement.
  const bool exists = ::stat(fFile.c_str(), &target) == 0;
  // Appending to a file that does not exist falls through to the rename, so the temporary file
  // becomes the file.
  if (fMode == Mode::kAppend && exists) {
    // Appended only now that the whole text is there; cut back on failure.
    const int out = ::open(fFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int in = ::open(fTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool appended = out >= 0 && in >= 0;
    char buffer[1 << 16];
    while (appended) {
      const ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Success only at a clean end of data (read returns 0) followed by a successful fsync.
        appended = n == 0 && ::fsync(out) == 0;
        break;
      }
      appended = WriteAll(out, buffer, std::size_t(n));
    }
    // Taken before the close calls, which could overwrite errno.
    const std::string failure = Reason();
    if (!appended && out >= 0) {
      if (::ftruncate(out, target.st_size) == 0) ::fsync(out);
    }
    if (out >= 0) ::close(out);
    if (in >= 0) ::close(in);
    if (!appended) Fail(failure);
    return;  // the destructor removes the temporary file
  }
  // fixedMode is applied exactly; otherwise an existing file's permission bits, including setuid,
  // setgid and sticky, are carried over; a new file keeps its creation mode.
  if (fFixedMode) {
    ::chmod(fTemporary.c_str(), *fFixedMode);
  } else if (exists) {
    ::chmod(fTemporary.c_str(), target.st_mode & 07777);
  }
  // On failure the temporary file is still named, so the destructor removes it.
  if (::rename(fTemporary.c_str(), fFile.c_str()) != 0) Fail(Reason());
  // Cleared so the destructor does not unlink what is now the real file.
  fTemporary.clear();
  SyncFolder(FolderOf(fFile));
}

}  // namespace tav
