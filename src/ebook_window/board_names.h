#pragma once
// Position names as the user enters them, and the list behind the "Jump to
// Board" window.
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "ebook_window/ebook_interfaces.h"

namespace tav {

class TBook45;

constexpr std::size_t kMaxBoardNameCharacters = 40;

// The one rule for a typed position name, wherever it is entered: blanks at
// both ends removed and at most 40 characters. An empty result is refused.
std::string CleanPositionName(const std::string& typed);

// Gives `board` (now called `oldName`, "" when unnamed) the typed name, with
// the checks and the overwrite question of the "Rename Position" window. The
// position that had the name loses it. Returns the stored name, or nullopt
// when nothing changed (the user has been told why).
std::optional<std::string> RenameBoard(TBook45& book, Prompts& prompts, const ChessBoardType& board,
                                       const std::string& oldName, const std::string& typed);

// The names of an ebook in the store's name order, with the buttons of the
// "Jump to Board" window. Changes are refused in a read-only ebook.
class TJumpToBoard {
 public:
  TJumpToBoard(TBook45& book, Prompts& prompts, TEbookDialogs& dialogs,
               const std::string& highlight);
  const std::vector<std::string>& Names() const { return fNames; }
  // The selected row, -1 when the list is empty.
  int Selected() const { return fSelected; }
  void Select(int row);
  std::string SelectedName() const;
  // "Rename...", "Delete": true when the list changed.
  bool Rename();
  bool Delete();
  // "Delete All...": true when the names are gone and the window is to
  // close as cancelled.
  bool DeleteAll();

 private:
  void Rebuild(const std::string& highlight);
  bool Writable();

  TBook45& fBook;
  Prompts& fPrompts;
  TEbookDialogs& fDialogs;
  std::vector<std::string> fNames;
  int fSelected = -1;
};

}  // namespace tav
