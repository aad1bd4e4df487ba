#pragma once
// The "Watch PGN File" window without the window: the three files of an
// entry, each chosen by its "Edit" button, the player filter, and the checks
// of its OK button. Files are compared by identity (see SameFile).
#include <string>

#include "core/interfaces.h"
#include "online/watched_files.h"

namespace tav::online {

class TWatchPGNFileEditor {
 public:
  // pgnExportFileName: where the two PGN file windows start when no file is
  // chosen yet; bookFolder: where the ebook window starts, and becomes the
  // folder of a chosen ebook (the caller keeps it as a preference).
  TWatchPGNFileEditor(Prompts& prompts, FileDialogs& dialogs, std::string pgnExportFileName,
                      std::string& bookFolder);

  // Fills the working fields from the entry.
  void Begin(const TWatchPGNFileRecord& entry);

  const std::string& WatchThisPGNFile() const { return fWatchThisPGNFile; }
  const std::string& MoveGamesToThisPGNFile() const { return fMoveGamesToThisPGNFile; }
  const std::string& ImportGamesIntoThisBook() const { return fImportGamesIntoThisBook; }
  const std::string& PlayerName() const { return fPlayerName; }
  // 0 all games, 1 only White games, 2 only Black games by the player.
  int GamesChoice() const { return fGamesChoice; }
  // The three choices are open only while a player is named.
  bool GamesChoiceEnabled() const { return !fPlayerName.empty(); }

  // After every key released in the player's edit.
  void SetPlayerName(const std::string& name);
  void SetGamesChoice(int choice);

  // The three "Edit" buttons.
  void EditWatchedFile();
  void EditMoveToFile();
  void EditEbook();

  // "OK": true when the window may close, after telling the first problem
  // otherwise.
  bool Ok();
  // Writes the working fields into the entry (after Ok).
  void Apply(TWatchPGNFileRecord& entry) const;

  static constexpr const char* kPGNFilter = "PGN Files (*.PGN *.pgn)";
  static constexpr const char* kEbookFilter = "Ebooks (*.4MD *.4md)";

 private:
  std::string StartFolderForPGN(const std::string& chosen) const;
  bool SameAsMoveTo(const std::string& watched, const std::string& moveTo);

  Prompts& fPrompts;
  FileDialogs& fDialogs;
  std::string fPGNExportFileName;
  std::string& fBookFolder;
  std::string fWatchThisPGNFile;
  std::string fMoveGamesToThisPGNFile;
  std::string fImportGamesIntoThisBook;
  std::string fPlayerName;
  int fGamesChoice = 0;
};

}  // namespace tav::online
