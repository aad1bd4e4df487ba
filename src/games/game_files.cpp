/*
 * Keeps the list of game files and, in a parallel vector, each file's game count from its index.
 * Every change to fFiles is mirrored in fCounts at the same row, so Line can read both by one row
 * number.
 */
#include "games/game_files.h"

#include "core/errors.h"
#include "core/utils.h"
#include "games/index_files.h"

namespace tav::games {
namespace fs = std::filesystem;

std::int64_t TGameFilesList::CountGames(const std::string& fileName) const {
  // A name without a PGN extension, an index whose state is not kOkay, and a file problem while
  // looking all give -1, which shows no count.
  if (!HasPGNExtension(fileName)) return -1;
  try {
    const TIndexLookup lookup = FindGameIndex(fileName, fCacheFolder);
    return lookup.State == TIndexState::kOkay ? lookup.NumberOfGames : -1;
  } catch (const EFileProblem&) {
    return -1;
  }
}

void TGameFilesList::SetFiles(const std::vector<TGameFile>& files) {
  fFiles = files;
  RefreshCounts();
}

void TGameFilesList::AddFile(const std::string& fileName) {
  std::error_code ec;
  for (const TGameFile& f : fFiles) {
    // Equal names or two paths to the same file are duplicates; when equivalent fails, for example
    // on a missing file, it returns false and only the name test remains.
    if (f.FileName == fileName || fs::equivalent(f.FileName, fileName, ec)) return;
  }
  fFiles.push_back({fileName, true});
  fCounts.push_back(CountGames(fileName));
}

void TGameFilesList::AskToAddFile(FileDialogs& dialogs, const std::string& folder) {
  const std::optional<std::string> chosen =
      dialogs.OpenFile("Add a Game File", folder, "PGN Files (*.pgn *.PGN)");
  if (chosen && !chosen->empty()) AddFile(*chosen);
}

void TGameFilesList::RemoveFile(int row, Prompts& prompts) {
  if (row < 0 || row >= GetNumberOfFiles()) {
    prompts.Message("No file is highlighted.");
    return;
  }
  fFiles.erase(fFiles.begin() + row);
  fCounts.erase(fCounts.begin() + row);
}

void TGameFilesList::SetChecked(int row, bool checked) {
  fFiles.at(row).Checked = checked;
}

void TGameFilesList::ClearTheList() {
  fFiles.clear();
  fCounts.clear();
}

void TGameFilesList::RefreshCounts() {
  fCounts.clear();
  for (const TGameFile& f : fFiles) fCounts.push_back(CountGames(f.FileName));
}

std::string TGameFilesList::Line(int row) const {
  const std::int64_t count = fCounts.at(row);
  const std::string& name = fFiles.at(row).FileName;
  // For example, 1234 games give "name (1,234)" and -1 gives the bare name.
  return count < 0 ? name : name + " (" + ThousandsSeparated(count) + ")";
}

}  // namespace tav::games
