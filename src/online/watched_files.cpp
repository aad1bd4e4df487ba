/*
 * Stores the watched entries as numbered keys in one INI section and keeps the entry list and
 * selection for the "Watched PGN Files" window. It also compares paths by file identity and finds
 * an ebook's extension among files already on disk. Reading starts at number 1 and stops at the
 * first number without a source file, so writing erases the section and renumbers from 1 without
 * gaps.
 */
#include "online/watched_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "core/errors.h"
#include "core/utils.h"

namespace tav::online {
namespace {

namespace fs = std::filesystem;

bool IsEbookExtension(const std::string& extension) {
  // Exactly ".4" followed by M and D in either case: ".4md" and ".4Md" pass, ".4MDX" does not.
  if (extension.size() != 4 || extension[0] != '.' || extension[1] != '4') return false;
  return std::toupper(static_cast<unsigned char>(extension[2])) == 'M' &&
         std::toupper(static_cast<unsigned char>(extension[3])) == 'D';
}

}  // namespace

std::vector<TWatchPGNFileRecord> ReadWatchedFiles(const TIniFile& ini) {
  std::vector<TWatchPGNFileRecord> entries;
  // Reading ends at the first number whose SourceFile is empty, so an entry after a gap is never
  // read.
  for (int i = 1;; ++i) {
    const std::string n = std::to_string(i);
    TWatchPGNFileRecord r;
    r.SourceFile = ini.ReadString(kWatchedFilesSection, "SourceFile" + n);
    if (r.SourceFile.empty()) break;
    r.TargetFile = ini.ReadString(kWatchedFilesSection, "TargetFile" + n);
    r.TargetBook = ini.ReadString(kWatchedFilesSection, "BookFile" + n);
    const std::int64_t games = ini.ReadInteger(kWatchedFilesSection, "GamesToImport" + n, 0);
    r.GamesToImport = games >= pgn::kImportWhiteAndBlackGames && games <= pgn::kImportBlackGamesOnly
                          ? static_cast<pgn::TWatchPGNGamesToImport>(games)
                          : pgn::kImportWhiteAndBlackGames;
    r.PlayerName = CutToCharacters(ini.ReadString(kWatchedFilesSection, "PlayerName" + n),
                                   kWatchPlayerNameLength);
    entries.push_back(std::move(r));
  }
  return entries;
}

void WriteWatchedFiles(TIniFile& ini, const std::vector<TWatchPGNFileRecord>& entries) {
  // Erasing first matters: after going from three entries to two, an old SourceFile3 would
  // otherwise still be read back.
  ini.EraseSection(kWatchedFilesSection);
  int i = 0;
  for (const TWatchPGNFileRecord& r : entries) {
    if (r.SourceFile.empty()) continue;
    // i counts only written entries, so a skipped blank one leaves no gap that would end reading
    // early.
    const std::string n = std::to_string(++i);
    ini.WriteString(kWatchedFilesSection, "SourceFile" + n, r.SourceFile);
    ini.WriteString(kWatchedFilesSection, "TargetFile" + n, r.TargetFile);
    ini.WriteString(kWatchedFilesSection, "BookFile" + n, r.TargetBook);
    ini.WriteInteger(kWatchedFilesSection, "GamesToImport" + n, r.GamesToImport);
    ini.WriteString(kWatchedFilesSection, "PlayerName" + n, r.PlayerName);
  }
}

std::vector<TWatchPGNFileRecord> LoadWatchedFiles(const fs::path& settingsFolder) {
  return ReadWatchedFiles(TIniFile::Load(settingsFolder / kWatchedFilesFileName));
}

void SaveWatchedFiles(const fs::path& settingsFolder,
                      const std::vector<TWatchPGNFileRecord>& entries) {
  const fs::path file = settingsFolder / kWatchedFilesFileName;
  // The existing file is loaded and only this section replaced, so other sections in it stay as
  // they were.
  TIniFile ini = TIniFile::Load(file);
  WriteWatchedFiles(ini, entries);
  ini.Save(file);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {};
  struct stat sb {};
  // When both names exist, device and inode decide, so hard links and different paths to one file
  // match.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::error_code ea;
  std::error_code eb;
  // Otherwise the paths are compared once resolved as far as possible; if that fails for either
  // path, the absolute paths are compared lexically.
  const fs::path ca = fs::weakly_canonical(fs::absolute(a), ea);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b), eb);
  if (ea || eb) return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
  return ca == cb;
}

std::string WithEbookExtension(const std::string& fileName) {
  const fs::path path(fileName);
  if (IsEbookExtension(path.extension().string())) return fileName;
  fs::path wanted = path;
  // Example: both "/b/Games.pgn" and "/b/Games" become "/b/Games.4MD".
  wanted.replace_extension(".4MD");
  std::error_code ec;
  if (fs::exists(wanted, ec)) return wanted.string();
  // An ebook that differs only in the letter case of its extension.
  const std::string stem = wanted.stem().string();
  const fs::path folder = wanted.parent_path().empty() ? fs::path(".") : wanted.parent_path();
  std::vector<std::string> found;
  // An error in opening or stepping through the folder ends the scan quietly, leaving the extended
  // name as the result.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    // The stem must match exactly, letter case included; only the extension's case may differ.
    if (name.stem().string() == stem && IsEbookExtension(name.extension().string())) {
      found.push_back(name.string());
    }
  }
  if (found.empty()) return wanted.string();
  // Sorting makes the choice among several case variants the same on every call.
  std::sort(found.begin(), found.end());
  return (wanted.parent_path() / found.front()).string();
}

TWatchPGNFileList::TWatchPGNFileList(std::vector<TWatchPGNFileRecord> entries)
    : fEntries(std::move(entries)), fSelected(fEntries.empty() ? -1 : 0) {}

std::vector<std::string> TWatchPGNFileList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(fEntries.size());
  for (const TWatchPGNFileRecord& r : fEntries) lines.push_back(r.SourceFile);
  return lines;
}

void TWatchPGNFileList::Select(int index) {
  // An index outside the rows clears the selection instead of being clamped.
  fSelected = index >= 0 && index < GetNumberOfRows() ? index : -1;
}

TWatchPGNFileRecord TWatchPGNFileList::GetInfo(int theRowNumber) const {
  // Rows count from 1 here while Select and Selected count from 0, so row n is fEntries[n - 1].
  TAV_ASSERT(
      theRowNumber >= 1 && theRowNumber <= GetNumberOfRows(),
      "TWatchPGNFilesWindow.GetInfo() row " + std::to_string(theRowNumber) + " is out of range.",
      "WatchPGN");
  return fEntries[static_cast<std::size_t>(theRowNumber - 1)];
}

void TWatchPGNFileList::AddARow(const TWatchPGNFileRecord& theWatchPGNFileRecord) {
  fEntries.push_back(theWatchPGNFileRecord);
}

bool TWatchPGNFileList::AddFile(const Editor& editor) {
  TWatchPGNFileRecord r;
  // The editor fills a fresh record, and only OK appends it.
  const bool added = editor(r);
  if (added) AddARow(r);
  // When nothing was selected, the first entry becomes selected, even after Cancel, as long as
  // entries exist.
  if (fSelected < 0 && !fEntries.empty()) fSelected = 0;
  return added;
}

bool TWatchPGNFileList::EditFile(const Editor& editor) {
  if (fSelected < 0) return AddFile(editor);
  // The editor works on a copy, so Cancel leaves the stored entry untouched.
  TWatchPGNFileRecord r = fEntries[static_cast<std::size_t>(fSelected)];
  if (!editor(r)) return false;
  fEntries[static_cast<std::size_t>(fSelected)] = r;
  return true;
}

bool TWatchPGNFileList::RemoveFile(Prompts& prompts) {
  if (fSelected < 0) {
    prompts.Message("No file is highlighted.");
    return false;
  }
  // The selection stays at the same index, which now holds the next entry, or moves to the last
  // entry when the removed one was last.
  fEntries.erase(fEntries.begin() + fSelected);
  if (fEntries.empty()) {
    fSelected = -1;
  } else if (fSelected >= GetNumberOfRows()) {
    fSelected = GetNumberOfRows() - 1;
  }
  return true;
}

}  // namespace tav::online
