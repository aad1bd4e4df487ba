/*
 * Captures and restores the stored rows and names of a set of positions, and keeps two stacks of
 * edit steps for undo and redo. TakeSnapshot reads each board's row and name; RestoreSnapshot
 * writes them back inside one book transaction. Undo writes a step's Before side and moves the
 * step to the redo stack; Redo writes its After side and moves it back. Push empties the redo
 * stack and trims the undo stack from its oldest end.
 */
#include "ebook_window/edit_history.h"

#include <utility>

#include "core/errors.h"

namespace tav {

std::vector<TPositionSnapshot> TakeSnapshot(TBook45& book,
                                            const std::vector<ChessBoardType>& boards) {
  std::vector<TPositionSnapshot> snapshot;
  for (const ChessBoardType& board : boards) {
    TPositionSnapshot s{board, book.ReadPositionRow(board), std::nullopt};
    std::string name;
    // Name stays nullopt unless the book reports a name for this board.
    if (book.GetNameForThisBoard(board, name)) s.Name = name;
    snapshot.push_back(std::move(s));
  }
  return snapshot;
}

void RestoreSnapshot(TBook45& book, const std::vector<TPositionSnapshot>& snapshot) {
  TBook45Transaction transaction(book);
  for (const TPositionSnapshot& s : snapshot) book.WritePositionRow(s.Board, s.Row);
  // Names go before names are given: a name moves between the positions
  // of one step (a rename takes it from the position that had it).
  for (const TPositionSnapshot& s : snapshot)
    if (!s.Name) book.DeleteBoardNameByBoard(s.Board);
  for (const TPositionSnapshot& s : snapshot)
    if (s.Name) book.UpdateBoardName(s.Board, *s.Name);
  transaction.Commit();
}

bool TEditHistory::Push(TEditStep step) {
  // Equal Before and After snapshots mean nothing changed; such a step is dropped and the redo
  // stack is left as it was.
  if (step.Before == step.After) return false;
  fRedo.clear();
  fUndo.push_back(std::move(step));
  // Each push adds one step, so erasing one from the front keeps the size at fDepth; with depth
  // 100, the 101st push drops the oldest.
  if (fUndo.size() > fDepth) fUndo.erase(fUndo.begin());
  return true;
}

TEditStep TEditHistory::Undo(TBook45& book) {
  TAV_ASSERT(CanUndo(), "Undo() there is nothing to undo.", "EbookForm");
  // The write comes before the step moves: if RestoreSnapshot throws, the step stays on fUndo.
  RestoreSnapshot(book, fUndo.back().Before);
  fRedo.push_back(std::move(fUndo.back()));
  fUndo.pop_back();
  return fRedo.back();
}

TEditStep TEditHistory::Redo(TBook45& book) {
  TAV_ASSERT(CanRedo(), "Redo() there is nothing to redo.", "EbookForm");
  RestoreSnapshot(book, fRedo.back().After);
  fUndo.push_back(std::move(fRedo.back()));
  fRedo.pop_back();
  return fUndo.back();
}

void TEditHistory::Clear() {
  fUndo.clear();
  fRedo.clear();
}

}  // namespace tav
