#pragma once
// Watched PGN files: chess-server clients log the user's games into PGN
// files; each watched entry names such a file, the ebook that receives the
// moves of its games, optionally one player whose games alone count, and a
// PGN file the games are moved to once imported. The entries are kept in
// "TAVwatchpgn.INI" in the settings folder.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "pgn/pgn_options.h"
#include "shell/ini_file.h"

namespace tav::online {

inline constexpr const char* kWatchedFilesFileName = "TAVwatchpgn.INI";
inline constexpr const char* kWatchedFilesSection = "WatchedPGNFiles";
inline constexpr std::size_t kWatchPlayerNameLength = 80;

// Paths are kept whole: a path cut short would name another file.
struct TWatchPGNFileRecord {
  std::string SourceFile;  // the watched PGN file (full path)
  std::string TargetFile;  // where the games go after the import; "" keeps them
  std::string TargetBook;  // the ebook that receives the moves
  pgn::TWatchPGNGamesToImport GamesToImport = pgn::kImportWhiteAndBlackGames;
  std::string PlayerName;  // "" counts every game
  friend bool operator==(const TWatchPGNFileRecord&, const TWatchPGNFileRecord&) = default;
};

// Entries numbered from 1 up to the first without a source file; the player
// name cut to 80 characters, a GamesToImport outside 0..2 read as 0.
std::vector<TWatchPGNFileRecord> ReadWatchedFiles(const TIniFile& ini);
// Replaces the section: entries in order, those without a source file left
// out, numbered from 1 without gaps.
void WriteWatchedFiles(TIniFile& ini, const std::vector<TWatchPGNFileRecord>& entries);
// The file in the settings folder; a missing file gives no entries. Both
// throw EFileProblem when the file cannot be read or written.
std::vector<TWatchPGNFileRecord> LoadWatchedFiles(const std::filesystem::path& settingsFolder);
void SaveWatchedFiles(const std::filesystem::path& settingsFolder,
                      const std::vector<TWatchPGNFileRecord>& entries);

// Whether two names reach the same file: the same device and inode when
// both exist (a hard link or a second path is the same file), otherwise the
// same absolute path once "." and ".." and links are resolved. Letter case
// counts: "Games.pgn" and "games.pgn" are two files unless the file system
// makes them one.
bool SameFile(const std::string& a, const std::string& b);

// The ebook's name with the extension ".4MD". A name that ends in ".4md" in
// any letter case is kept, and so is an existing file beside it whose name
// differs only in the letter case of that extension, so that no second
// ebook appears next to one that exists.
std::string WithEbookExtension(const std::string& fileName);

// The entries of the "Watched PGN Files" window, each shown by its watched
// file in a list at the same index, with the list's selection (-1: none).
class TWatchPGNFileList {
 public:
  // Runs the "Watch PGN File" window on an entry; true on OK, with the
  // entry changed in place.
  using Editor = std::function<bool(TWatchPGNFileRecord&)>;

  TWatchPGNFileList() = default;
  explicit TWatchPGNFileList(std::vector<TWatchPGNFileRecord> entries);

  const std::vector<TWatchPGNFileRecord>& Entries() const { return fEntries; }
  // What the list shows, line by line.
  std::vector<std::string> Lines() const;
  int Selected() const { return fSelected; }
  void Select(int index);

  // Rows numbered from 1; a row outside 1..count is an internal assertion.
  int GetNumberOfRows() const { return static_cast<int>(fEntries.size()); }
  TWatchPGNFileRecord GetInfo(int theRowNumber) const;
  // Appends a copy.
  void AddARow(const TWatchPGNFileRecord& theWatchPGNFileRecord);

  // The window's buttons. Each returns whether the entries changed.
  bool AddFile(const Editor& editor);
  // Edits the selected entry, or adds one when none is selected.
  bool EditFile(const Editor& editor);
  // With none selected, says so.
  bool RemoveFile(Prompts& prompts);

 private:
  std::vector<TWatchPGNFileRecord> fEntries;
  int fSelected = -1;
};

}  // namespace tav::online
