/*
 * Writes pasted PGN text to a new temporary file and removes the file when the object is
 * destroyed. The constructor first checks the folder, then lets mkstemps pick a unique name and
 * create the file, writes the text, and throws after unlinking if any step fails.
 */
#include "pgn/pasted_pgn.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/errors.h"
#include "core/output_file.h"

namespace tav::pgn {
namespace {

constexpr const char* kCannotCreate = "A temporary file for pasting PGN could not be created.";

bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat does not follow a link, so a link to a folder fails S_ISDIR; the mask 077 rejects any
  // group or other permission bit.
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

TPastedPGNFile::TPastedPGNFile(const std::filesystem::path& temporaryFolder,
                               const std::string& text, const std::string& prefix) {
  if (!IsPrivateFolder(temporaryFolder)) throw EFileProblem(kCannotCreate);
  std::string name = (temporaryFolder / (prefix + "-XXXXXX.PGN")).string();
  // The 4 keeps the ".PGN" suffix while the six X's are replaced; the file is created new, never
  // opened if it already exists.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) throw EFileProblem(kCannotCreate);
  fPath = name;
  const bool written = WriteAll(fd, text.data(), text.size());
  // The destructor does not run when a constructor throws, so the partial file is unlinked here; a
  // failed close counts as a failed write.
  if (::close(fd) != 0 || !written) {
    ::unlink(fPath.c_str());
    throw EFileProblem(kCannotCreate);
  }
}

TPastedPGNFile::~TPastedPGNFile() {
  ::unlink(fPath.c_str());
}

}  // namespace tav::pgn
