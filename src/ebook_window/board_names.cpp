/*
 * Cleans typed position names, applies renames to the ebook store, and keeps the name list behind
 * the "Jump to Board" window. RenameBoard compares the cleaned name with the old one and with any
 * other board that holds it, asks before overwriting, then drops the old name and stores the new
 * one. TJumpToBoard holds references to the store, the prompts and the dialogs. Each change it
 * makes goes to the store first and is followed by Rebuild, which rereads every name and places
 * the selection again, so the list matches the store after each change.
 */
#include "ebook_window/board_names.h"

#include <algorithm>

#include "core/utils.h"
#include "store/book45.h"

namespace tav {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only these four blanks are removed; other whitespace stays. An all-blank text gives "".
std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// The cut counts characters, not bytes, so a multi-byte UTF-8 name is never split inside a
// character; a 45-character name whose 40th character is a blank comes out with 39 characters.
std::string CleanPositionName(const std::string& typed) {
  // Trim again after cutting: the cut may end on a blank.
  return Trimmed(CutToCharacters(Trimmed(typed), kMaxBoardNameCharacters));
}

std::optional<std::string> RenameBoard(TBook45& book, Prompts& prompts, const ChessBoardType& board,
                                       const std::string& oldName, const std::string& typed) {
  const std::string name = CleanPositionName(typed);
  // Both the raw cut and the cleaned name are compared, so typing " Najdorf " for a board called
  // "Najdorf" counts as unchanged. The !name.empty() guard sends an unnamed board with blank-only
  // input on to the blank-name message instead.
  if (CutToCharacters(typed, kMaxBoardNameCharacters) == oldName ||
      (!name.empty() && name == oldName)) {
    prompts.Message("The name was not changed.");
    return std::nullopt;
  }
  if (name.empty()) {
    prompts.Message("Blank board names are not allowed.");
    return std::nullopt;
  }
  ChessBoardType holder;
  // When the name already belongs to this same board, no question is asked. Any answer but Yes
  // leaves the store untouched.
  if (book.GetBoardForThisName(name, holder) && !(holder == board) &&
      prompts.Question("Another board already has this name.\rDo you want to overwrite it?",
                       true) != Answer::kYes)
    return std::nullopt;
  // An unnamed board (oldName "") has no old name to delete.
  if (!oldName.empty()) book.DeleteBoardName(oldName);
  book.UpdateBoardName(board, name);
  return name;
}

TJumpToBoard::TJumpToBoard(TBook45& book, Prompts& prompts, TEbookDialogs& dialogs,
                           const std::string& highlight)
    : fBook(book), fPrompts(prompts), fDialogs(dialogs) {
  Rebuild(highlight);
}

void TJumpToBoard::Rebuild(const std::string& highlight) {
  fNames.clear();
  std::string name;
  while (fBook.GetBoardNameAfter(name)) fNames.push_back(name);
  const auto it = std::find(fNames.begin(), fNames.end(), highlight);
  // An empty list gives -1; a highlight that is not found, "" included, selects the first row.
  fSelected = fNames.empty() ? -1 : it == fNames.end() ? 0 : int(it - fNames.begin());
}

void TJumpToBoard::Select(int row) {
  // Rows out of range are ignored and leave the selection as it was.
  if (row >= 0 && row < int(fNames.size())) fSelected = row;
}

std::string TJumpToBoard::SelectedName() const {
  return fSelected < 0 ? std::string() : fNames[fSelected];
}

bool TJumpToBoard::Writable() {
  if (!fBook.GetReadOnly()) return true;
  fPrompts.Message(kReadOnlyMessage);
  return false;
}

bool TJumpToBoard::Rename() {
  // The empty-list test comes before the read-only check, so an empty list gives no message.
  if (fSelected < 0 || !Writable()) return false;
  const std::string oldName = SelectedName();
  ChessBoardType board;
  // A name that no longer leads to a board ends the rename without a message.
  if (!fBook.GetBoardForThisName(oldName, board)) return false;
  const std::optional<std::string> typed = fDialogs.EditPositionName(oldName);
  if (!typed) return false;
  const std::optional<std::string> name = RenameBoard(fBook, fPrompts, board, oldName, *typed);
  if (!name) return false;
  Rebuild(*name);
  return true;
}

bool TJumpToBoard::Delete() {
  if (fSelected < 0 || !Writable()) return false;
  const std::string name = SelectedName();
  if (fPrompts.Question("Are you sure you want to delete this name?\r" + name, true) !=
      Answer::kYes)
    return false;
  fBook.DeleteBoardName(name);
  // The old row keeps the selection in place: with 5 names, deleting row 4 gives min(4, 3) = 3. An
  // emptied list gives min(row, -1) = -1, which Select ignores, so Rebuild's -1 stays.
  const int row = fSelected;
  Rebuild("");
  Select(std::min(row, int(fNames.size()) - 1));
  return true;
}

bool TJumpToBoard::DeleteAll() {
  if (!Writable()) return false;
  if (fPrompts.Question("Are you sure you want to delete all position names?\rThis cannot be "
                        "undone.") != Answer::kYes)
    return false;
  fBook.DeleteAllBoardNames();
  Rebuild("");
  return true;
}

}  // namespace tav
