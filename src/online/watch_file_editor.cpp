/*
 * Holds the working values of one watched entry while the "Watch PGN File" window edits it. Begin
 * copies an entry in, the Edit methods replace one file each through FileDialogs, Ok checks the
 * fields and Apply writes them back. Picking a watched or move-to file that names the same file as
 * the other one only warns through Prompts, and Ok is what refuses it.
 */
#include "online/watch_file_editor.h"

#include <filesystem>

#include "core/utils.h"

namespace tav::online {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSameFileMessage =
    "The watched file cannot be the same file the games are moved to.";

// The folder part of a path, ending with "/"; "" for a bare name.
std::string FolderOf(const std::string& path) {
  // Example: "/a/b.pgn" gives "/a/" and "b.pgn" gives ""; only '/' counts as a separator.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

TWatchPGNFileEditor::TWatchPGNFileEditor(Prompts& prompts, FileDialogs& dialogs,
                                         std::string pgnExportFileName, std::string& bookFolder)
    : fPrompts(prompts),
      fDialogs(dialogs),
      fPGNExportFileName(std::move(pgnExportFileName)),
      fBookFolder(bookFolder) {}

// An entry with no player name always starts with all games chosen, whatever choice it stored.
void TWatchPGNFileEditor::Begin(const TWatchPGNFileRecord& entry) {
  fWatchThisPGNFile = entry.SourceFile;
  fMoveGamesToThisPGNFile = entry.TargetFile;
  fImportGamesIntoThisBook = entry.TargetBook;
  fPlayerName = entry.PlayerName;
  fGamesChoice = entry.GamesToImport;
  if (fPlayerName.empty()) fGamesChoice = pgn::kImportWhiteAndBlackGames;
}

void TWatchPGNFileEditor::SetPlayerName(const std::string& name) {
  fPlayerName = name;
  if (fPlayerName.empty()) fGamesChoice = pgn::kImportWhiteAndBlackGames;
}

void TWatchPGNFileEditor::SetGamesChoice(int choice) {
  // Ignored while no player is named, and so is any value outside the three choices.
  if (!GamesChoiceEnabled()) return;
  if (choice >= pgn::kImportWhiteAndBlackGames && choice <= pgn::kImportBlackGamesOnly)
    fGamesChoice = choice;
}

// Starts in the chosen file's folder, or in the export file's folder when none is chosen yet.
std::string TWatchPGNFileEditor::StartFolderForPGN(const std::string& chosen) const {
  return FolderOf(chosen.empty() ? fPGNExportFileName : chosen);
}

// SameFile is false when either name is empty, so a blank move-to file never brings up the
// message.
bool TWatchPGNFileEditor::SameAsMoveTo(const std::string& watched, const std::string& moveTo) {
  if (!SameFile(watched, moveTo)) return false;
  fPrompts.Message(kSameFileMessage);
  return true;
}

void TWatchPGNFileEditor::EditWatchedFile() {
  const auto chosen =
      fDialogs.OpenFile("Watch This PGN File", StartFolderForPGN(fWatchThisPGNFile), kPGNFilter);
  if (!chosen) return;
  fWatchThisPGNFile = *chosen;
  // The chosen file is kept even when it names the move-to file; the warning only informs, and Ok
  // refuses it later.
  SameAsMoveTo(fWatchThisPGNFile, fMoveGamesToThisPGNFile);
}

void TWatchPGNFileEditor::EditMoveToFile() {
  const auto chosen = fDialogs.SaveFile("Move Games To This PGN File",
                                        StartFolderForPGN(fMoveGamesToThisPGNFile), kPGNFilter);
  if (!chosen) {
    // A cancelled dialog asks whether to blank the name, and any answer but yes keeps the old
    // name.
    if (fPrompts.Question("Do you want to leave this file name blank?") == Answer::kYes) {
      fMoveGamesToThisPGNFile.clear();
    }
    return;
  }
  fMoveGamesToThisPGNFile = *chosen;
  // Example: "/x/games" becomes "/x/games.PGN", while "/x/games.txt" stays as it is.
  if (fs::path(fMoveGamesToThisPGNFile).extension().empty()) fMoveGamesToThisPGNFile += ".PGN";
  SameAsMoveTo(fWatchThisPGNFile, fMoveGamesToThisPGNFile);
}

void TWatchPGNFileEditor::EditEbook() {
  const std::string start =
      fImportGamesIntoThisBook.empty() ? fBookFolder : FolderOf(fImportGamesIntoThisBook);
  const auto chosen = fDialogs.OpenFile("Select Ebook", start, kEbookFilter);
  if (!chosen) return;
  fImportGamesIntoThisBook = *chosen;
  // The caller's bookFolder changes through the reference, so the next ebook dialog starts in this
  // folder.
  if (const std::string folder = FolderOf(*chosen); !folder.empty()) fBookFolder = folder;
}

bool TWatchPGNFileEditor::Ok() {
  // The checks run in this order and only the first problem is told; a blank move-to file is
  // allowed.
  if (fWatchThisPGNFile.empty()) {
    fPrompts.Message("The PGN file to watch has not been selected.");
    return false;
  }
  if (fImportGamesIntoThisBook.empty()) {
    fPrompts.Message("The ebook has not been selected.");
    return false;
  }
  if (!IsExistingFile(fWatchThisPGNFile)) {
    fPrompts.Message("The PGN file to watch does not exist.");
    return false;
  }
  return !SameAsMoveTo(fWatchThisPGNFile, fMoveGamesToThisPGNFile);
}

void TWatchPGNFileEditor::Apply(TWatchPGNFileRecord& entry) const {
  entry.SourceFile = fWatchThisPGNFile;
  entry.TargetFile = fMoveGamesToThisPGNFile;
  entry.TargetBook = fImportGamesIntoThisBook;
  entry.GamesToImport = static_cast<pgn::TWatchPGNGamesToImport>(fGamesChoice);
  // The player name is cut to kWatchPlayerNameLength characters, as ReadWatchedFiles also does.
  entry.PlayerName = CutToCharacters(fPlayerName, kWatchPlayerNameLength);
}

}  // namespace tav::online
