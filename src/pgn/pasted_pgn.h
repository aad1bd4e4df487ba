#pragma once
// The file that PGN text pasted from the clipboard (or downloaded) is
// imported from: a new file of its own in the per-user temporary folder,
// removed when done.
#include <filesystem>
#include <string>

namespace tav::pgn {

class TPastedPGNFile {
 public:
  // Writes the text into a new file "<prefix>-XXXXXX.PGN" (mode 0600) in
  // temporaryFolder, which must be a folder of this user that no one else
  // can enter (not a link). Throws EFileProblem with "A temporary file for
  // pasting PGN could not be created." otherwise.
  TPastedPGNFile(const std::filesystem::path& temporaryFolder, const std::string& text,
                 const std::string& prefix = "CLIPBRD");
  // Removes the file; a failure to remove it is ignored.
  ~TPastedPGNFile();
  TPastedPGNFile(const TPastedPGNFile&) = delete;
  TPastedPGNFile& operator=(const TPastedPGNFile&) = delete;

  const std::filesystem::path& Path() const { return fPath; }

 private:
  std::filesystem::path fPath;
};

}  // namespace tav::pgn
