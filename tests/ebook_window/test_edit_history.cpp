// Undo and redo of the changes a user makes from the ebook window: each
// kind of change, one transaction per step, several steps deep, and no
// history across closing and reopening. The ebook's tables are compared
// row by row as SQLite holds them, read past the store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "ebook_test_support.h"
#include "store/sqlite.h"

namespace tav::test {
namespace {

// Counts the commits of the store's connection while it lives.
class CommitCounter {
 public:
  // Sets a commit hook on the store's own SQLite connection with this object as its user data.
  // SQLite keeps one commit hook per connection, so the destructor clears it and the hook is never
  // called through a dangling pointer once the counter leaves its scope.
  explicit CommitCounter(TEbookController& c) : fDb(c.Store().Connection().Handle()) {
    sqlite3_commit_hook(fDb, &CommitCounter::Hook, this);
  }
  ~CommitCounter() { sqlite3_commit_hook(fDb, nullptr, nullptr); }
  int Count() const { return fCount; }

 private:
  // Runs once for each commit on the connection. Returning zero lets the commit proceed; a nonzero
  // return would make SQLite roll it back instead.
  static int Hook(void* self) {
    ++static_cast<CommitCounter*>(self)->fCount;
    return 0;
  }
  sqlite3* fDb;
  int fCount = 0;
};

// The prompt text is matched word for word, carriage return included, when a name already belongs
// to another board.
constexpr const char* kOverwrite =
    "Another board already has this name.\rDo you want to overwrite it?";

// At the start: candidates e4 (answered by e5) and d4, an assessment of
// +20, and the position after 1.e4 named "King's Pawn".
void BuildRepertoire(ControllerRig& rig) {
  // Trace: e4 e5 is added from the start, d4 becomes the start's second candidate, and playing e4
  // again follows the existing candidate. So the start keeps exactly two candidates, with e4
  // first.
  Play(*rig.c, {"e4", "e5"});
  rig.c->BackToStart();
  Play(*rig.c, {"d4"});
  rig.c->BackOnePly();
  Play(*rig.c, {"e4"});
  // Queued before the call that asks for a name, so the scripted dialog answers with it.
  rig.dialogs.names.push_back("King's Pawn");
  rig.c->AskToEditPositionName();
  rig.c->BackOnePly();
  rig.dialogs.assessments.push_back(20);
  rig.c->AskToEditAssessment();
  // Row 0 is e4, so edits aimed at the highlighted or selected candidate hit e4 unless a case
  // highlights another row first.
  rig.c->SetHighlightedRow(0);
}

// An empty prepare runs the edit at the start position, exactly as BuildRepertoire leaves it.
struct EditCase {
  const char* name;
  std::function<void(ControllerRig&)> prepare;  // walks there (and may build more)
  std::function<void(ControllerRig&)> edit;
  // Where undo leaves the line, in plies from where the edit began.
  int plyOnUndo = 0;
};

// Built once on first use. Each case still gets a fresh rig in the test loop, so cases never see
// each other's changes.
const std::vector<EditCase>& EditCases() {
  static const std::vector<EditCase> cases = {
      {"a move added by dragging it",
       {},
       [](ControllerRig& r) {
         r.c->HandleDraggedMove({12, 32, 0, 1});
       }},
      {"a move added by typing it", {}, [](ControllerRig& r) { Play(*r.c, {"Nf3"}); }},
      {"a candidate deleted",
       {},
       [](ControllerRig& r) {
         // Row 1 is d4, the start's second candidate.
         r.c->SetHighlightedRow(1);
         r.c->DeleteHighlightedCandidate();
       }},
      {"a candidate moved down", {}, [](ControllerRig& r) { r.c->MoveCandidateDown(); }},
      {"a candidate moved up", [](ControllerRig& r) { r.c->SetHighlightedRow(1); },
       [](ControllerRig& r) { r.c->MoveCandidateUp(); }},
      {"a candidate's symbol", {}, [](ControllerRig& r) { r.c->ChangeDiacriticTo(3); }},
      {"the last move's symbol",
       [](ControllerRig& r) {
         // After 1.e4 e5 the symbol goes on the move just played. Undo returns to the position e5
         // was played from, one ply back, hence plyOnUndo -1.
         Play(*r.c, {"e4", "e5"});
       },
       [](ControllerRig& r) { r.c->ChangeDiacriticTo(5); }, -1},
      {"a colour mark", {}, [](ControllerRig& r) { r.c->MarkSelectedCandidate(kMarkRed); }},
      {"a rate", {}, [](ControllerRig& r) { r.c->SetStaticInformantRate(kWhiteBetter); }},
      {"a leaf's rate",
       [](ControllerRig& r) {
         // After 1.e4 e5 the position is a leaf that has no candidates of its own.
         Play(*r.c, {"e4", "e5"});
       },
       [](ControllerRig& r) { r.c->SetStaticInformantRate(kUnclear); }},
      {"an assessment",
       {},
       [](ControllerRig& r) {
         r.dialogs.assessments.push_back(-45);
         r.c->AskToEditAssessment();
       }},
      {"an assessment deleted",
       {},
       [](ControllerRig& r) {
         // Expected prompts are queued before the call; prompts.Done() at the end of the test
         // checks that each one was shown.
         r.prompts.Expect("question", "Are you sure you want to delete the assessment?",
                          Answer::kYes);
         r.c->AskToDeleteAssessment();
       }},
      {"the certainty", {}, [](ControllerRig& r) { r.c->SetCertainty(3); }},
      {"a comment",
       {},
       [](ControllerRig& r) {
         // Two keystroke-level edits followed by UpdateTheBook must still give a single commit and
         // a single undo step.
         r.c->CommentEdited("Both centre pawns.");
         r.c->CommentEdited("Both centre pawns move two squares.");
         r.c->UpdateTheBook();  // the editor lost the focus
       }},
      {"a position name",
       {},
       [](ControllerRig& r) {
         r.dialogs.names.push_back("Start");
         r.c->AskToEditPositionName();
       }},
      {"a position name taken from another position",
       {},
       [](ControllerRig& r) {
         // "King's Pawn" already names the position after 1.e4, so the overwrite question is asked
         // and answered yes.
         r.dialogs.names.push_back("King's Pawn");
         r.prompts.Expect("question", kOverwrite, Answer::kYes);
         r.c->AskToEditPositionName();
       }},
      {"moves that transpose",
       [](ControllerRig& r) {
         // Both orders end in the same position. From the position after 1.Nf3 d5, d4 reaches the
         // board already stored for 1.d4 d5 2.Nf3, so there is a transposing move to add.
         Play(*r.c, {"d4", "d5", "Nf3"});
         r.c->BackToStart();
         Play(*r.c, {"Nf3", "d5"});
       },
       [](ControllerRig& r) { r.c->AddMovesThatTranspose(); }},
  };
  return cases;
}

TEST(EditHistory, EachKindOfChangeIsOneTransactionThatUndoAndRedoPutBackExactly) {
  for (const EditCase& e : EditCases()) {
    SCOPED_TRACE(e.name);
    ControllerRig rig;
    ASSERT_TRUE(rig.Open());
    BuildRepertoire(rig);
    if (e.prepare) e.prepare(rig);
    // The tables are snapshotted straight from the file, so the comparison does not depend on what
    // the store caches.
    const std::vector<std::string> before = Dump(rig.file);
    const int plies = rig.c->NumberOfPliesPlayed();
    const ChessBoardType where = rig.c->CurrentBoard();
    const int depth = int(rig.c->History().UndoDepth());
    {
      CommitCounter commits(*rig.c);
      e.edit(rig);
      EXPECT_EQ(commits.Count(), 1);
    }
    const std::vector<std::string> after = Dump(rig.file);
    // If the edit changed nothing, the undo and redo checks that follow would pass vacuously.
    ASSERT_NE(after, before);
    EXPECT_EQ(int(rig.c->History().UndoDepth()), depth + 1);
    {
      CommitCounter commits(*rig.c);
      rig.c->Undo();
      EXPECT_EQ(commits.Count(), 1);
    }
    EXPECT_EQ(Dump(rig.file), before);
    // Undo goes back to where the change was made: the position the move
    // was played from, the one whose candidate has the symbol.
    EXPECT_EQ(rig.c->NumberOfPliesPlayed(), plies + e.plyOnUndo);
    // The board is compared only when undo stays on the same ply; with -1 the line is one ply
    // shorter, so the board differs.
    if (e.plyOnUndo == 0) EXPECT_EQ(rig.c->CurrentBoard(), where);
    // Redo must restore exactly the post-edit tables, and a second undo must still restore the
    // original ones.
    rig.c->Redo();
    EXPECT_EQ(Dump(rig.file), after);
    rig.c->Undo();
    EXPECT_EQ(Dump(rig.file), before);
    EXPECT_TRUE(rig.prompts.Done());
  }
}

TEST(EditHistory, UndoOfAMoveAddedGoesBackToWhereItWasPlayedAndShowsItGone) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  BuildRepertoire(rig);
  // Both moves are new. c4 becomes the start's third candidate, and e5 is the first candidate of
  // the new position after 1.c4.
  Play(*rig.c, {"c4", "e5"});
  ASSERT_EQ(rig.c->NumberOfPliesPlayed(), 2);
  rig.c->Undo();  // 1...e5
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 1);
  // With e5 undone, the position after 1.c4 has no candidates left.
  EXPECT_TRUE(rig.c->Rows().empty());
  rig.c->Undo();  // 1.c4
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 0);
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4"}));
  // Undoing the move also removes the board it created, not just the candidate row.
  EXPECT_FALSE(rig.c->Store().BoardExists(After({"c4"})));
  rig.c->Redo();
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4", "c4"}));
  EXPECT_TRUE(rig.c->Store().BoardExists(After({"c4"})));
  // Only c4 has been redone, so the e5 step is still ahead in the redo history.
  EXPECT_EQ(rig.c->History().RedoLabel(), "Add Move");
}

TEST(EditHistory, SeveralStepsDeepBackAndForthAndANewChangeEndsTheRedo) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  BuildRepertoire(rig);
  const std::size_t built = rig.c->History().UndoDepth();
  // dumps[0] is the built state; dumps[k] is the state after the k-th lambda.
  std::vector<std::vector<std::string>> dumps{Dump(rig.file)};
  const std::vector<std::function<void()>> edits = {
      [&] { rig.c->MarkSelectedCandidate(kMarkGreen); },
      [&] { rig.c->ChangeDiacriticTo(2); },
      [&] {
        rig.c->CommentEdited("Main lines.");
        // SetCertainty first commits the pending comment as a step of its own, so five lambdas
        // make six undo steps.
        rig.c->SetCertainty(2);  // the comment is a step of its own first
      },
      [&] { Play(*rig.c, {"c4"}); },
      [&] { rig.c->SetStaticInformantRate(kEqual); },
  };
  for (const auto& edit : edits) {
    edit();
    dumps.push_back(Dump(rig.file));
  }
  EXPECT_EQ(rig.c->History().UndoDepth(), built + 6);
  EXPECT_EQ(rig.c->History().UndoLabel(), "Informant Rate");
  // The comment and the certainty are two steps.
  std::vector<std::string> labels;
  for (int i = 0; i < 6; ++i) {
    labels.push_back(rig.c->History().UndoLabel());
    rig.c->Undo();
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Informant Rate", "Add Move", "Certainty", "Comment",
                                              "Symbol", "Colour Mark"}));
  EXPECT_EQ(Dump(rig.file), dumps.front());
  for (int i = 0; i < 6; ++i) rig.c->Redo();
  EXPECT_EQ(Dump(rig.file), dumps.back());
  EXPECT_FALSE(rig.c->History().CanRedo());
  rig.c->Undo();
  rig.c->Undo();
  // Two undos from the end remove the rate and c4, leaving the state after the third lambda:
  // dumps[3].
  EXPECT_EQ(Dump(rig.file), dumps[3]);
  ASSERT_TRUE(rig.c->History().CanRedo());
  // A new change made while redo steps remain discards them.
  rig.c->MarkSelectedCandidate(kMarkYellow);
  EXPECT_FALSE(rig.c->History().CanRedo());
  // Redo with nothing to redo only beeps.
  rig.prompts.Expect("beep", "");
  rig.c->Redo();
}

TEST(EditHistory, NothingToUndoAfterReopeningNorInAReadOnlyEbook) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  BuildRepertoire(rig);
  EXPECT_TRUE(rig.c->History().CanUndo());
  // Reopening starts with an empty history, even though the file still holds every change.
  rig.Reopen();
  EXPECT_FALSE(rig.c->History().CanUndo());
  const std::vector<std::string> stored = Dump(rig.file);
  rig.prompts.Expect("beep", "");
  // Undo with an empty history beeps and leaves the file untouched.
  rig.c->Undo();
  EXPECT_EQ(Dump(rig.file), stored);
  // A read-only ebook changes nothing, so it has nothing to undo.
  rig.c->SetReadOnly(true);
  rig.c->SetCertainty(3);
  rig.c->CommentEdited("Not kept");
  rig.c->UpdateTheBook();
  EXPECT_FALSE(rig.c->History().CanUndo());
  EXPECT_EQ(Dump(rig.file), stored);
}

}  // namespace
}  // namespace tav::test
