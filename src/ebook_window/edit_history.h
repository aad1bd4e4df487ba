#pragma once
// The changes a user makes to an ebook from one window, for Undo and Redo.
// A step remembers the stored rows and the names of the positions it
// changed as they were before and after it; undoing or redoing it writes
// one side back, all in one store transaction. The history lives as long as
// its window: a reopened ebook starts with none.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "store/book45.h"

namespace tav {

// One position as the ebook holds it: its row (nullopt when it has none)
// and its name (nullopt when it has none).
struct TPositionSnapshot {
  ChessBoardType Board;
  std::optional<TBook45::TStoredRow> Row;
  std::optional<std::string> Name;
  friend bool operator==(const TPositionSnapshot&, const TPositionSnapshot&) = default;
};

std::vector<TPositionSnapshot> TakeSnapshot(TBook45& book,
                                            const std::vector<ChessBoardType>& boards);
// Writes the rows and names back in one transaction.
void RestoreSnapshot(TBook45& book, const std::vector<TPositionSnapshot>& snapshot);

struct TEditStep {
  std::string Label;  // what the user did ("Delete Candidate")
  // The position where the change was made (undo and redo go back to it).
  ChessBoardType Where;
  std::vector<TPositionSnapshot> Before, After;
};

class TEditHistory {
 public:
  // At most `depth` steps are kept; the oldest go first.
  explicit TEditHistory(std::size_t depth = 100) : fDepth(depth) {}

  // A new step; what could be redone is gone. A step that changed nothing
  // is not kept (false).
  bool Push(TEditStep step);
  bool CanUndo() const { return !fUndo.empty(); }
  bool CanRedo() const { return !fRedo.empty(); }
  // Labels of the steps Undo and Redo would take ("" when none).
  std::string UndoLabel() const { return fUndo.empty() ? "" : fUndo.back().Label; }
  std::string RedoLabel() const { return fRedo.empty() ? "" : fRedo.back().Label; }
  // Writes the last step's "before" side back (in one transaction) and
  // returns the step; a step whose write failed stays where it was.
  TEditStep Undo(TBook45& book);
  // Writes the last undone step's "after" side back.
  TEditStep Redo(TBook45& book);
  void Clear();
  std::size_t UndoDepth() const { return fUndo.size(); }

 private:
  std::size_t fDepth;
  std::vector<TEditStep> fUndo, fRedo;
};

}  // namespace tav
