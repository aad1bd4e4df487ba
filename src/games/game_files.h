#pragma once
// The game files window without the window: the PGN files searches look
// through, each with a check mark (checked files are searched) and, for an
// indexed file, its number of games.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "games/game_search.h"

namespace tav::games {

class TGameFilesList {
 public:
  explicit TGameFilesList(std::filesystem::path cacheFolder)
      : fCacheFolder(std::move(cacheFolder)) {}

  // The list as the session kept it.
  void SetFiles(const std::vector<TGameFile>& files);
  const std::vector<TGameFile>& Files() const { return fFiles; }

  // Appends a file, checked; a file that is in the list already is not added twice.
  void AddFile(const std::string& fileName);
  // "Add File...": an open-file window starting in `folder`.
  void AskToAddFile(FileDialogs& dialogs, const std::string& folder);
  // "Remove File": the highlighted row (-1 for none: "No file is highlighted.").
  void RemoveFile(int row, Prompts& prompts);
  void SetChecked(int row, bool checked);
  void ClearTheList();
  // Reads the game counts of the files again (after indexing).
  void RefreshCounts();

  int GetNumberOfFiles() const { return static_cast<int>(fFiles.size()); }
  bool GetChecked(int row) const { return fFiles.at(row).Checked; }
  std::string GetGameFileNameFromItem(int row) const { return fFiles.at(row).FileName; }
  // The row's text: the file name, and " (1,234)" for a file with a usable index.
  std::string Line(int row) const;

 private:
  std::int64_t CountGames(const std::string& fileName) const;

  std::filesystem::path fCacheFolder;
  std::vector<TGameFile> fFiles;
  std::vector<std::int64_t> fCounts;  // -1: no usable index
};

}  // namespace tav::games
