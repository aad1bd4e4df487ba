// The ebook window's behaviour without the window: line, candidates, order,
// write-back, bookmark and edits, on real ebooks in a temporary folder.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/fen.h"
#include "core/notation.h"
#include "ebook_test_support.h"
#include "store/record_codec.h"

namespace tav::test {
namespace {

// A position with more than thirty legal moves for White.
constexpr const char* kManyMoves = "k7/8/8/8/3Q4/8/8/1R4K1 w - -";

TEST(EbookController, NewEbookStoresTheStartAndEachNewPositionAtOnce) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).TotalVariationsInTree, 1);
  // The start gets a rate, a certainty and an opening code the new position inherits.
  rig.c->SetStaticInformantRate(kWhiteAd);
  rig.c->SetCertainty(2);
  Play(*rig.c, {"e4"});
  // Playing a move writes both records at once: the start's candidate list, with the move in
  // coordinates, and a new record for the position reached.
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{"e2e4"});
  const TPositionInformation e4 = ReadRecord(rig.file, After({"e4"}));
  EXPECT_EQ(e4.StaticInformantRate, kWhiteAd);
  EXPECT_EQ(e4.BacksolvedInformantRate, kWhiteAd);  // the start was a leaf: the leaf rule
  EXPECT_EQ(e4.Certainty, 2);
  EXPECT_EQ(e4.TotalVariationsInTree, 1);
  // A new position begins with no numeric assessment, even though it takes the rate and certainty
  // of the position it came from.
  EXPECT_EQ(e4.NumericAssessment, kNoNumericAssessment);
  // The move that led there is recorded as its uncandidate when the user leaves.
  rig.c->BackOnePly();
  EXPECT_EQ(ReadRecord(rig.file, After({"e4"})).NumberOfUnCandidates, 1);
  // Taking a move back highlights the row of that move, here row 0.
  ASSERT_EQ(rig.c->HighlightedRow(), 0);
  EXPECT_EQ(RowTexts(*rig.c), std::vector<std::string>{"e4"});
}

// The position is filled with thirty candidates. The thirty-first is refused with a message: the
// line stays at ply 0, and neither the rows nor the stored record grow.
TEST(EbookController, ThirtyFirstCandidateIsRefusedAndNotPlayed) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  rig.clipboard.text = kManyMoves;
  rig.c->ImportFENFromClipboard();
  std::vector<std::string> moves =
      rig.c->Rows().empty() ? std::vector<std::string>{} : std::vector<std::string>{};
  TChessParser parser;
  parser.SetBoard(Fen(kManyMoves));
  const std::vector<std::string> legal = parser.MoveList();
  ASSERT_GT(legal.size(), 30u);
  // Each move is played and then taken back. This leaves it stored as a candidate and returns to
  // the same position, so the next legal move becomes one more candidate.
  for (int i = 0; i < 30; ++i) {
    Play(*rig.c, {legal[i]});
    rig.c->BackOnePly();
  }
  EXPECT_EQ(rig.c->Rows().size(), 30u);
  // Expect registers a prompt before the call that must raise it.
  rig.prompts.Expect("message", "AddCandidate() No more candidates can be added.");
  rig.c->PlayEnteredMove(legal[30]);
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.c->Rows().size(), 30u);
  EXPECT_EQ(StoredCandidates(rig.file, Fen(kManyMoves)).size(), 30u);
}

// Shuffling the knights out and back keeps every move legal, so the line can be filled to
// kMaxPlies.
TEST(EbookController, TheLineHoldsFiveHundredPlies) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  const std::vector<std::string> shuffle = {"Nf3", "Nf6", "Ng1", "Ng8"};
  // ply % 4 cycles through the four moves. For example, ply 5 plays Nf6 and ply 7 plays Ng8.
  for (int ply = 0; ply < kMaxPlies; ++ply) rig.c->PlayEnteredMove(shuffle[ply % 4]);
  ASSERT_EQ(rig.c->NumberOfPliesPlayed(), kMaxPlies);
  // There are three ways to enter a move: typed, dragged and selected. Each one reports with its
  // own text, and none of them lengthens the full line.
  rig.prompts.Expect("message", "No more moves can be played.");
  rig.c->PlayEnteredMove("Nf3");
  rig.prompts.Expect("message", "HandleDraggedMove(), No more moves can be played");
  rig.c->HandleDraggedMove({6, 25, 0, 1});
  rig.prompts.Expect("message", "MakeMove() No more moves can be played.");
  rig.c->HandleSelectedMove();
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), kMaxPlies);
}

// Typed moves may be in short notation with a suffix or in coordinates. The stored form is
// coordinates plus the suffix, and the line shows short notation.
TEST(EbookController, TypedMoves) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"Nf3!?"});
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{"g1f3!?"});
  EXPECT_EQ(rig.c->Line().Notation(1), "Nf3!?");
  Play(*rig.c, {"d7d5"});  // coordinates
  EXPECT_EQ(rig.c->Line().Notation(2), "d5");
  // A promotion in coordinates keeps its piece.
  rig.clipboard.text = "k7/4P3/8/8/8/8/8/K7 w - -";
  rig.c->ImportFENFromClipboard();
  Play(*rig.c, {"e7e8r"});
  // The promoted square must hold a rook, the piece typed after e7e8.
  EXPECT_EQ(GetPiece(rig.c->CurrentBoard(), 74), kWhiteRook);
  // This returns to the initial board, not the imported position: the candidates stored after
  // 1.Nf3 are checked at the end.
  rig.c->JumpToStartingPosition();
  Play(*rig.c, {"Nf3", "d5"});
  // Every entry in this list is refused with a beep. Nothing is played or stored, so the line
  // stays at two plies and the position after 1...d5 has no candidates.
  for (const char* bad : {"Qh5", "e5e6", "x", "", "Zz9", "O-O"}) {
    rig.prompts.Expect("beep", "");
    rig.c->PlayEnteredMove(bad);
  }
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 2);
  EXPECT_TRUE(rig.c->Rows().empty());
  rig.c->BackOnePly();
  // The position after 1.Nf3 holds d5 only once, stored in coordinates.
  EXPECT_EQ(StoredCandidates(rig.file, After({"Nf3"})), std::vector<std::string>{"d7d5"});
}

// Builds 1.e4 e5 2.Nf3 (Nc6 | d6) and 1.d4 d5 2.Nf3 Nf6 3.Ng1 Ng8, which
// comes back to the position after 1...d5.
void BuildTree(ControllerRig& rig) {
  // Nc6 is taken back and d6 is played, so the position after 2.Nf3 holds two candidates.
  Play(*rig.c, {"e4", "e5", "Nf3", "Nc6"});
  rig.c->BackOnePly();
  Play(*rig.c, {"d6"});
  rig.c->JumpToStartingPosition();
  // Ng1 and Ng8 undo the knight moves. The board after ply 6 is therefore the board after 1...d5,
  // which has the single candidate Nf3.
  Play(*rig.c, {"d4", "d5", "Nf3", "Nf6", "Ng1", "Ng8"});
  rig.c->JumpToStartingPosition();
}

// ForwardToNextBranch plays along the highlighted candidate. It stops where a position has several
// candidates, at a leaf, or where the board repeats an earlier one.
TEST(EbookController, NextBranchStopsAtABranchALeafAndARepetition) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  BuildTree(rig);
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4"}));
  // The walk from the start follows e4 and stops after 2.Nf3, where Nc6 and d6 branch.
  rig.c->ForwardToNextBranch();  // e4 e5 Nf3: two candidates there
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 3);
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"Nc6", "d6"}));
  // Highlighting d6 makes the next walk follow it. d6 is a leaf, so the walk stops after one ply.
  rig.c->SetHighlightedRow(1);
  rig.c->ForwardToNextBranch();  // d6: a leaf
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 4);
  // At a leaf there is nothing to follow, so the step reports and stays put.
  rig.prompts.Expect("message", "VCRNextBranchButtonClick() - There are no candidates.");
  rig.c->ForwardToNextBranch();
  rig.c->JumpToStartingPosition();
  // Row 1 of the start is d4.
  rig.c->SetHighlightedRow(1);
  // d4 d5 Nf3 Nf6 Ng1 Ng8: the position after 1...d5 again, with one candidate.
  rig.c->ForwardToNextBranch();
  // The walk stops at ply 6 because the board repeats the one after 1...d5, even though that
  // position has only one candidate.
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 6);
  EXPECT_EQ(rig.c->CurrentBoard(), After({"d4", "d5"}));
  EXPECT_EQ(RowTexts(*rig.c), std::vector<std::string>{"Nf3"});
}

// BackToLastBranch takes moves back until it reaches a position with more than one candidate, or
// the start.
TEST(EbookController, BackToLastBranchAndToStart) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  BuildTree(rig);
  Play(*rig.c, {"e4", "e5", "Nf3", "Nc6"});
  rig.c->BackToLastBranch();  // after 2.Nf3 there are two candidates
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 3);
  // The position reached highlights the move that was taken back into it.
  EXPECT_EQ(RowTexts(*rig.c)[rig.c->HighlightedRow()], "Nc6");
  rig.c->BackToLastBranch();  // e5 and e4 have one candidate each: back to the start
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 0);
  EXPECT_EQ(RowTexts(*rig.c)[rig.c->HighlightedRow()], "e4");
  // At the start, all three backward steps have nothing to undo, so each one beeps. They are
  // called through pointers to members.
  for (const auto& step : {&TEbookController::BackOnePly, &TEbookController::BackToStart,
                           &TEbookController::BackToLastBranch}) {
    rig.prompts.Expect("beep", "");
    ((*rig.c).*step)();
  }
  Play(*rig.c, {"d4", "d5"});
  // BackToStart highlights the first move of the line it undid.
  rig.c->BackToStart();
  EXPECT_EQ(RowTexts(*rig.c)[rig.c->HighlightedRow()], "d4");
}

TEST(EbookController, PastMovesGridOfALineThatStartsWithBlack) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  // The imported start is the position after 1.e4, so Black moves first in the line.
  rig.clipboard.text = GetEPDString(After({"e4"}));
  rig.c->ImportFENFromClipboard();
  Play(*rig.c, {"c5", "Nf3", "d6", "d4"});
  // The grid is read only after DelayedRefresh.
  rig.c->DelayedRefresh();
  const auto& grid = rig.c->PastMovesGrid();
  ASSERT_EQ(grid.size(), 3u);
  // A line that starts with Black begins its first row with "1. ..." in the number cell.
  EXPECT_EQ(grid[0][0].Text, "1. ...");
  EXPECT_EQ(grid[0][1].Text, "c5");
  EXPECT_EQ(grid[1][0].Text, "2. Nf3");
  EXPECT_EQ(grid[1][1].Text, "d6");
  EXPECT_EQ(grid[2][0].Text, "3. d4");
  // The last ply is d4, White's third move, so its cell is row 2, column 0.
  EXPECT_EQ(rig.c->LastPlyCell(), std::make_pair(2, 0));
  // A click on "d6" goes to the position before it, with d6 highlighted.
  rig.c->PastMovesCellClicked(1, 1);
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 2);
  EXPECT_EQ(RowTexts(*rig.c)[rig.c->HighlightedRow()], "d6");
  rig.c->PastMovesCellClicked(0, 0);  // "1. ..." goes to the line's start
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 0);
  EXPECT_EQ(rig.c->CurrentBoard(), After({"e4"}));
}

TEST(EbookController, ReopeningRestoresTheBookmarkAsFarAsItsMovesAreCandidates) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4", "c5", "Nf3", "d6"});
  // The bookmark reopens the ebook on the full line of four plies.
  rig.Reopen();
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 4);
  EXPECT_EQ(rig.c->CurrentBoard(), After({"e4", "c5", "Nf3", "d6"}));
  // Nf3 is no longer a candidate after 1...c5: the line stops before it.
  rig.c->BackOnePly();
  rig.c->BackOnePly();
  // After taking back two plies, the highlighted row is Nf3, the move just taken back. Deleting it
  // leaves d4 as the candidate after 1...c5.
  rig.c->DeleteHighlightedCandidate();
  Play(*rig.c, {"d4"});
  rig.c->BackOnePly();
  rig.c->SetHighlightedRow(-1);
  rig.c->BackOnePly();
  rig.c->BackOnePly();
  // The restored line keeps only the stored moves, here e4 and c5, for two plies.
  Play(*rig.c, {"e4", "c5"});
  rig.Reopen();
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.c->CurrentBoard(), After({"e4", "c5"}));
}

TEST(EbookController, EditsReachTheFileAtOnceAndACommentWhenTheUserMovesOnOrCloses) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  rig.c->BackOnePly();
  Play(*rig.c, {"d4"});
  rig.c->BackOnePly();
  rig.c->SetHighlightedRow(0);
  // Red, then green, then red again: the second red clears the first, and green stays, as "green"
  // in the stored text shows.
  rig.c->MarkSelectedCandidate(kMarkRed);
  rig.c->MarkSelectedCandidate(kMarkGreen);
  rig.c->MarkSelectedCandidate(kMarkRed);  // twice: off again
  // Diacritic 2 is stored as "!".
  rig.c->ChangeDiacriticTo(2);
  rig.c->CommentEdited("Open games\nare sharp");
  // The dialog stub returns the queued value as the typed assessment.
  rig.dialogs.assessments.push_back(35);
  rig.c->AskToEditAssessment();
  // A positive assessment is shown with a plus sign.
  EXPECT_EQ(rig.c->AssessmentText(), "+35");
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"e2e4! green", "d2d4"}));
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).NumericAssessment, 35);
  // The comment being typed is written with the next step (here the
  // assessment's) or when the user moves on.
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).fComments,
            (std::vector<std::string>{"Open games", "are sharp"}));
  // This edit comes after the assessment's write, so the file still holds the earlier second line.
  rig.c->CommentEdited("Open games\nare sharp, mostly");
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).fComments.back(), "are sharp");
  // HandleSelectedMove plays the highlighted e4. Leaving the start writes the pending comment.
  rig.c->HandleSelectedMove();  // leaving writes
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).fComments,
            (std::vector<std::string>{"Open games", "are sharp, mostly"}));
  // An edit of the current position is written when the window closes.
  rig.c->CommentEdited("King's pawn");
  // Reopen closes the window, which writes the comment typed at the position after 1.e4.
  rig.Reopen();
  EXPECT_EQ(ReadRecord(rig.file, After({"e4"})).fComments, std::vector<std::string>{"King's pawn"});
  rig.c->BackOnePly();
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4!", "d4"}));
  EXPECT_TRUE(rig.c->Rows()[0].Green);
}

// With no row highlighted, a symbol applies to the move that led to the current position. It is
// written at once to the parent's record and shown in the line, and the line does not move.
TEST(EbookController, ASymbolWithoutAHighlightedRowGoesToTheLastMoveAtOnce) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4", "e5"});
  ASSERT_EQ(rig.c->HighlightedRow(), -1);
  rig.c->ChangeDiacriticTo(7);
  EXPECT_EQ(StoredCandidates(rig.file, After({"e4"})), std::vector<std::string>{"e7e5??"});
  EXPECT_EQ(rig.c->Line().Notation(2), "e5??");
  EXPECT_EQ(rig.c->NumberOfPliesPlayed(), 2);
  EXPECT_EQ(rig.c->CurrentBoard(), After({"e4", "e5"}));
}

TEST(EbookController, AMoveStoredTwiceIsTheFirstOfItsCandidates) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  rig.c->JumpToStartingPosition();
  rig.c->Close();
  // A damaged record lists 1.e4 twice, first with "!", then with "?".
  {
    QuietPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabase(rig.file);
    TPositionInformation start = ReadRecord(rig.file, InitialBoard());
    start.CandidateArray[0].Move.Diacritic = 2;
    start.CandidateArray[1] = start.CandidateArray[0];
    start.CandidateArray[1].Move.Diacritic = 5;
    start.NumberOfCandidates = 2;
    book.UpdateEverything(start);
  }
  // A fresh controller opens the edited file.
  rig.c = std::make_unique<TEbookController>(rig.host, rig.view, rig.dialogs, rig.prompts,
                                             rig.clipboard, rig.settings);
  // Each round checks the duplicate rows before playing e4. The first round types the move and the
  // second drags it. Both times the line shows "e4!", the first entry, and taking the move back
  // highlights row 0.
  ASSERT_TRUE(rig.c->OpenDatabase(rig.file, false));
  // Typed, dragged, coming back to it, and changing its symbol: each time
  // the candidate listed first is the one that counts.
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "dragged");
    ASSERT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4!", "e4?"}));
    if (typed)
      Play(*rig.c, {"e4"});
    else
      rig.c->HandleDraggedMove({14, 34, 0, 1});
    EXPECT_EQ(rig.c->Line().Notation(1), "e4!");
    rig.c->SetHighlightedRow(-1);
    rig.c->BackOnePly();
    EXPECT_EQ(rig.c->HighlightedRow(), 0);
    rig.Reopen();
  }
  Play(*rig.c, {"e4"});
  // The symbol change reaches only the first of the two entries. The second keeps "?".
  rig.c->ChangeDiacriticTo(3);
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"e2e4!?", "e2e4?"}));
}

TEST(EbookController, MoveUpAndDownSwapTheStoredPlacesOfTheRowsShown) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  for (const char* m : {"e4", "d4", "c4"}) {
    Play(*rig.c, {m});
    rig.c->BackOnePly();
  }
  // The rows are e4, d4, c4. Moving c4 up swaps it with d4, and the highlight follows to row 1.
  rig.c->SetHighlightedRow(2);
  rig.c->MoveCandidateUp();
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "c4", "d4"}));
  EXPECT_EQ(rig.c->HighlightedRow(), 1);
  // c4 goes to the top, giving c4, e4, d4. Another move up is refused with a message.
  rig.c->MoveCandidateUp();
  rig.prompts.Expect("information", "The candidate move is already on top.");
  rig.c->MoveCandidateUp();
  rig.c->SetHighlightedRow(2);
  rig.prompts.Expect("information", "The candidate move is already at the bottom.");
  // d4 is at the bottom, so moving it down is refused. The following move down takes e4 below d4.
  rig.c->MoveCandidateDown();
  rig.c->SetHighlightedRow(1);
  rig.c->MoveCandidateDown();
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"c4", "d4", "e4"}));
  // UpdateTheBook writes the swapped order to the file.
  rig.c->UpdateTheBook();
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"c2c4", "d2d4", "e2e4"}));
  rig.c->SetHighlightedRow(-1);
  // With no row highlighted, moving a row is refused with a message.
  rig.prompts.Expect("information", "No candidate move is highlighted.");
  rig.c->MoveCandidateDown();
}

// Candidates of the start with these assessments of the positions they reach.
void AssessedCandidates(ControllerRig& rig, const std::vector<std::pair<std::string, int>>& moves) {
  // Each move is played from the start, assessed through the queued dialog value, and taken back.
  // The candidates are therefore stored in list order.
  for (const auto& [move, value] : moves) {
    Play(*rig.c, {move});
    // kNoNumericAssessment skips the dialog, so that position stays unassessed.
    if (value != kNoNumericAssessment) {
      rig.dialogs.assessments.push_back(value);
      rig.c->AskToEditAssessment();
    }
    rig.c->BackOnePly();
  }
}

// Sorting by assessment changes only the order of the rows shown. The stored list keeps its own
// order, and the file is written in that order.
TEST(EbookController, SortingShowsAnOrderOfItsOwnAndNeverRewritesTheStoredOne) {
  TEbookWindowSettings settings;
  settings.SortCandidatesBy = kSortCandidatesByNumericAssessment;
  ControllerRig rig(settings);
  ASSERT_TRUE(rig.Open());
  AssessedCandidates(rig, {{"a3", -20}, {"e4", 40}, {"h3", kNoNumericAssessment}, {"d4", 30}});
  // White is to move, so the highest value comes first: e4 40, d4 30, a3 -20. Unassessed h3 goes
  // last.
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4", "a3", "h3"}));
  // An edit elsewhere in the record writes it, in the stored order.
  rig.c->SetCertainty(1);
  rig.c->UpdateTheBook();
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"a2a3", "e2e4", "h2h3", "d2d4"}));
  // Moving d4 above e4 changes the stored order; the sort keeps the display.
  rig.c->SetHighlightedRow(1);
  rig.c->MoveCandidateUp();
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4", "a3", "h3"}));
  rig.c->UpdateTheBook();
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()),
            (std::vector<std::string>{"a2a3", "d2d4", "h2h3", "e2e4"}));
}

// With Black to move, the order is reversed: the lowest value comes first, and the unassessed e6
// leads.
TEST(EbookController, NumericOrderWithBlackToMoveListsUnassessedRowsFirst) {
  TEbookWindowSettings settings;
  settings.SortCandidatesBy = kSortCandidatesByNumericAssessment;
  ControllerRig rig(settings);
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  AssessedCandidates(rig, {{"e5", 25}, {"c5", -10}, {"e6", kNoNumericAssessment}, {"d5", 60}});
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e6", "c5", "e5", "d5"}));
  // A Black move in a row is written with a leading "...".
  EXPECT_EQ(rig.c->Rows()[0].MoveNotation, "...e6");
}

TEST(EbookController, RateOrderBreaksTiesBySubtreeSize) {
  TEbookWindowSettings settings;
  settings.SortCandidatesBy = kSortCandidatesByInformantRate;
  ControllerRig rig(settings);
  ASSERT_TRUE(rig.Open());
  // Leaves get their rates from the leaf rule; c4 and d4 are both "White
  // is slightly better", d4 with a larger subtree count.
  for (const auto& [move, rate] : std::vector<std::pair<std::string, InformantRateType>>{
           {"c4", kWhiteAd}, {"e4", kEqual}, {"d4", kWhiteAd}, {"b4", kBlackAd}}) {
    Play(*rig.c, {move});
    rig.c->SetStaticInformantRate(rate);
    rig.c->BackOnePly();
  }
  // d4's record is changed directly, before the rows are built again at the start.
  EditRecord(rig.file, After({"d4"}),
             [&](TPositionInformation& d4) { d4.TotalVariationsInTree = 7; });
  rig.c->JumpToStartingPosition();
  // d4 and c4 share kWhiteAd, and d4's count of 7 puts it first. e4 (kEqual) and b4 (kBlackAd)
  // follow.
  EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"d4", "c4", "e4", "b4"}));
  // An unrated candidate rises to the top.
  Play(*rig.c, {"a3"});
  rig.c->JumpToStartingPosition();
  EXPECT_EQ(RowTexts(*rig.c).front(), "a3");
}

TEST(EbookController, RatesOnALeafSetTheBacksolvedRateToo) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  rig.c->SetStaticInformantRate(kWhiteBetter);
  // e4 is a leaf, so its static rate also becomes its backsolved rate. The parent's row shows that
  // rate.
  EXPECT_EQ(rig.c->BacksolvedRate(), kWhiteBetter);
  rig.c->BackOnePly();
  EXPECT_EQ(rig.c->Rows()[0].BacksolvedRate, kWhiteBetter);
  // A position with candidates keeps its backsolved rate.
  rig.c->SetStaticInformantRate(kUnclear);
  EXPECT_EQ(rig.c->StaticRate(), kUnclear);
  EXPECT_EQ(rig.c->BacksolvedRate(), kNoRate);
}

TEST(EbookController, AssessmentEntryIsLimitedToSixteenBits) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  for (const auto& [typed, kept] : std::vector<std::pair<int, int>>{
           {50000, 32767}, {-50000, -32767}, {-32768, -32767}, {0, 0}}) {
    rig.dialogs.assessments.push_back(typed);
    rig.c->AskToEditAssessment();
    EXPECT_EQ(rig.c->PositionInformation().NumericAssessment, kept) << typed;
  }
  rig.c->UpdateTheBook();
  // The last value typed, 0, is stored as a real assessment of 0.
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).NumericAssessment, 0);
  // Deleting asks; No and Cancel keep it.
  rig.prompts.Expect("question", "Are you sure you want to delete the assessment?", Answer::kNo)
      .Expect("question", "Are you sure you want to delete the assessment?", Answer::kCancel)
      .Expect("question", "Are you sure you want to delete the assessment?", Answer::kYes)
      .Expect("message", "This position has no numeric assessment.");
  // The first two questions, answered No and Cancel, keep the assessment. The third, answered Yes,
  // deletes it. The fourth call finds nothing to delete and says so.
  for (int i = 0; i < 4; ++i) rig.c->AskToDeleteAssessment();
  EXPECT_EQ(rig.c->AssessmentText(), "");
}

TEST(EbookController, IllegalStoredCandidatesAreReportedOnceAndNoneIsSkipped) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  rig.c->BackOnePly();
  Play(*rig.c, {"d4"});
  rig.c->JumpToStartingPosition();
  rig.c->Close();
  // Two illegal moves in a row between legal ones.
  EditRecord(rig.file, InitialBoard(), [&](TPositionInformation& start) {
    auto& c = start.CandidateArray;
    // The order becomes e4, illegal, illegal, d4: entry 3 takes d4, and entries 1 and 2 get moves
    // that are not legal.
    c[3] = c[1];
    c[1].Move = {12, 42, 0, 1};  // e2-e6
    c[2].Move = {1, 1 + 30, 0, 1};
    start.NumberOfCandidates = 4;
  });
  // The same damaged record is opened twice, first with the file marked read-only, then writable.
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    rig.c = std::make_unique<TEbookController>(rig.host, rig.view, rig.dialogs, rig.prompts,
                                               rig.clipboard, rig.settings);
    // There are two illegal entries and two messages, one for each.
    rig.prompts.Expect("message", "GetInformationForCandidate() has an illegal move")
        .Expect("message", "GetInformationForCandidate() has an illegal move");
    if (readOnly) {
      QuietPrompts quiet;
      TBook45 book(quiet);
      book.OpenDatabase(rig.file);
      // The read-only flag is set on the file through a separate book before the controller opens
      // it.
      book.SetReadOnly(true);
    }
    ASSERT_TRUE(rig.c->OpenDatabase(rig.file, false));
    // Both legal moves are shown. d4, which comes after two illegal entries in a row, is not
    // skipped.
    EXPECT_EQ(RowTexts(*rig.c), (std::vector<std::string>{"e4", "d4"}));
    rig.c->SetCertainty(3);
    rig.c->Close();
    // Read-only leaves all four stored entries in place. In the writable round, the certainty
    // change makes Close write back only the two legal candidates.
    EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()).size(), readOnly ? 4u : 2u);
    if (readOnly) {
      QuietPrompts quiet;
      TBook45 book(quiet);
      book.OpenDatabase(rig.file);
      // The file is made writable again for the next round.
      book.SetReadOnly(false);
    }
  }
}

TEST(EbookController, PastedAnalysisLeadsTheCommentAndIsStoredAtTheWriteBack) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  rig.c->CommentEdited("Main line");
  ASSERT_TRUE(rig.c->CanPasteEngineAnalysis());
  // Pasted analysis goes above the existing comment, and its score becomes the assessment.
  rig.c->PasteEngineAnalysis("pv 1.e4 e5 +34 corvane 1,234", 34);
  EXPECT_EQ(rig.c->CommentText(), "pv 1.e4 e5 +34 corvane 1,234\nMain line");
  EXPECT_EQ(rig.c->AssessmentText(), "+34");
  // Without a score the assessment stays.
  rig.c->PasteEngineAnalysis("pv 1.d4 corvane", std::nullopt);
  EXPECT_EQ(rig.c->AssessmentText(), "+34");
  // The pastes are only pending: the controller reports a needed update, and the file holds no
  // comment yet.
  EXPECT_TRUE(rig.c->BookNeedsUpdated());
  EXPECT_TRUE(ReadRecord(rig.file, InitialBoard()).fComments.empty());
  Play(*rig.c, {"e4"});  // leaving writes
  const TPositionInformation start = ReadRecord(rig.file, InitialBoard());
  EXPECT_EQ(start.NumericAssessment, 34);
  // Each paste goes on top, so the later one comes first. The comment is stored split into its
  // lines.
  EXPECT_EQ(start.fComments, (std::vector<std::string>{
                                 "pv 1.d4 corvane", "pv 1.e4 e5 +34 corvane 1,234", "Main line"}));
}

TEST(EbookController, APastedPositionIsStoredOnlyWhenItsNameIsAccepted) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  // "Taken" becomes the name of the position after 1.e4.
  rig.dialogs.names.push_back("Taken");
  rig.c->AskToEditPositionName();
  const ChessBoardType puzzle = Fen("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -");
  rig.clipboard.text = GetEPDString(puzzle);
  rig.c->ImportFENFromClipboard();
  ASSERT_EQ(rig.c->CurrentBoard(), puzzle);
  constexpr const char* kOverwrite =
      "Another board already has this name.\rDo you want to overwrite it?";
  // There are five refusals: a cancelled dialog, a blank name, an empty name, and "Taken" twice
  // with No and with Cancel to the overwrite question.
  const std::vector<std::pair<std::optional<std::string>, std::function<void()>>> refused = {
      {std::nullopt, [] {}},  // the dialog cancelled
      {"   ", [&] { rig.prompts.Expect("message", "Blank board names are not allowed."); }},
      {"", [&] { rig.prompts.Expect("message", "The name was not changed."); }},
      {"Taken", [&] { rig.prompts.Expect("question", kOverwrite, Answer::kNo); }},
      {"Taken", [&] { rig.prompts.Expect("question", kOverwrite, Answer::kCancel); }},
  };
  for (const auto& [typed, expect] : refused) {
    SCOPED_TRACE(typed.value_or("(cancelled)"));
    rig.dialogs.names.push_back(typed);
    expect();
    rig.c->AskToEditPositionName();
    // After each refusal, the pasted board is not stored and "Taken" still names the position
    // after 1.e4.
    EXPECT_FALSE(rig.c->Store().BoardExists(puzzle));
    ChessBoardType holder;
    ASSERT_TRUE(rig.c->Store().GetBoardForThisName("Taken", holder));
    EXPECT_EQ(holder, After({"e4"}));
  }
  rig.dialogs.names.push_back("Back Rank");
  // An accepted new name stores the pasted board under that name.
  rig.c->AskToEditPositionName();
  EXPECT_TRUE(rig.c->Store().BoardExists(puzzle));
  ChessBoardType named;
  ASSERT_TRUE(rig.c->Store().GetBoardForThisName("Back Rank", named));
  EXPECT_EQ(named, puzzle);
}

TEST(EbookController, ReadOnlyEbooksNeverWrite) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  Play(*rig.c, {"e4"});
  rig.c->BackOnePly();
  rig.c->SetReadOnly(true);
  rig.c->SetHighlightedRow(0);
  // The unary plus turns each capture-free lambda into a function pointer, so the list has one
  // element type.
  for (auto edit : {+[](TEbookController& c) { c.ChangeDiacriticTo(2); },
                    +[](TEbookController& c) { c.MarkSelectedCandidate(kMarkRed); },
                    +[](TEbookController& c) { c.MoveCandidateUp(); },
                    +[](TEbookController& c) { c.AddMovesThatTranspose(); },
                    +[](TEbookController& c) { c.AskToEditPositionName(); },
                    +[](TEbookController& c) { c.AskToSetupPosition(); },
                    +[](TEbookController& c) { EXPECT_FALSE(c.CanPasteEngineAnalysis()); },
                    +[](TEbookController& c) { c.PasteEngineAnalysis("pv 1.e4 +20 x", 20); }}) {
    // Each edit is refused with the same read-only message.
    rig.prompts.Expect("message", kReadOnlyMessage);
    edit(*rig.c);
  }
  // These calls give no message, but the checks after Close show that none of them reached the
  // file.
  rig.c->DeleteHighlightedCandidate();  // silently nothing
  rig.c->SetStaticInformantRate(kEqual);
  rig.c->CommentEdited("not stored");
  // d4 is played on the board, but the file afterwards holds e4 alone.
  Play(*rig.c, {"d4"});  // shown, not stored
  rig.c->Close();
  EXPECT_EQ(StoredCandidates(rig.file, InitialBoard()), std::vector<std::string>{"e2e4"});
  EXPECT_TRUE(ReadRecord(rig.file, InitialBoard()).fComments.empty());
  EXPECT_EQ(ReadRecord(rig.file, InitialBoard()).NumericAssessment, kNoNumericAssessment);
}

TEST(EbookController, AMissingSuccessorIsReportedAndADamagedStartRefusesToOpen) {
  ControllerRig rig;
  ASSERT_TRUE(rig.Open());
  // The start gets the rate kEqual before its record is damaged.
  rig.c->SetStaticInformantRate(kEqual);
  rig.c->Close();
  EditRecord(rig.file, InitialBoard(), [&](TPositionInformation& start) {
    start.NumberOfCandidates = 1;
    // The start now lists a candidate whose position has no record.
    start.CandidateArray[0].Move = {14, 24, 0, 1};  // e2-e3, whose position is not stored
  });
  rig.c = std::make_unique<TEbookController>(rig.host, rig.view, rig.dialogs, rig.prompts,
                                             rig.clipboard, rig.settings);
  rig.prompts.Expect("message",
                     "GetBackSolveInformationForThisBoard() had a problem with candidate move e3");
  // The missing successor is reported, but the ebook still opens.
  ASSERT_TRUE(rig.c->OpenDatabase(rig.file, false));
  ASSERT_EQ(rig.c->Rows().size(), 1u);
  // The row still shows values: the start's own rate kEqual and one variation.
  EXPECT_EQ(rig.c->Rows()[0].BacksolvedRate, kEqual);
  EXPECT_EQ(rig.c->Rows()[0].BacksolvedVariations, 1);
  rig.c->Close();
  {
    QuietPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabase(rig.file);
    // A raw statement overwrites the candidate field of every row in tMainPosition.
    book.Connection().Execute("UPDATE tMainPosition SET fcandidate_moves = 'damaged'");
  }
  rig.c = std::make_unique<TEbookController>(rig.host, rig.view, rig.dialogs, rig.prompts,
                                             rig.clipboard, rig.settings);
  // The bad field gives a parse message and then a refusal message. The open returns false, and no
  // book is left open.
  rig.prompts
      .Expect("message",
              "TBook45.FillInEverything() is missing a delimiter in the candidate field.")
      .Expect("message",
              "This ebook appears to be damaged and cannot be opened. Please email Orsolan with "
              "the error messages.\rGetPositionInformation() threw an exception.");
  EXPECT_FALSE(rig.c->OpenDatabase(rig.file, false));
  EXPECT_FALSE(rig.c->BookIsOpen());
}

}  // namespace
}  // namespace tav::test
