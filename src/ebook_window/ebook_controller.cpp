/*
 * Drives an ebook window. It keeps the open position store (fBook), a parser holding the current
 * board, and the line of moves played from a starting board, and keeps all of them in step with
 * the view. Moving forward or back loads the new position's record through GetPositionInformation,
 * which also rebuilds the candidate rows; edits are written back by UpdateTheBook only while
 * fBookNeedsUpdated is set. User edits pass through UserEdit and RecordStep, which wrap the change
 * in a store transaction and push before/after snapshots of the touched boards onto the undo
 * history. Display work is split in two: RefreshDisplays does the immediate part and flags the
 * move grid and opening code, and DelayedRefresh redraws those flagged parts when the view's timer
 * fires.
 */
#include "ebook_window/ebook_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/position.h"
#include "core/utils.h"
#include "ebook_window/board_names.h"
#include "ebook_window/flag_scope.h"
#include "store/record_codec.h"
#include "store/sqlite.h"

namespace tav {

namespace {

// Source label handed to TAV_ASSERT together with the assertion text.
constexpr const char* kUnit = "EbookForm";

// RAII guard that keeps the view busy for its lifetime. The destructor clears the flag even when
// an exception leaves the scope, so a failed write or loop does not leave the view marked busy.
// Copying is deleted so that two destructors never both switch the flag off.
class TBusyScope {
 public:
  explicit TBusyScope(TEbookView& view) : fView(view) { fView.SetBusy(true); }
  ~TBusyScope() { fView.SetBusy(false); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TEbookView& fView;
};

}  // namespace

// The parser is configured before its board is read, so the window's starting board, the line and
// the cached record all begin on the parser's initial board.
TEbookController::TEbookController(TEbookHost& host, TEbookView& view, TEbookDialogs& dialogs,
                                   Prompts& prompts, Clipboard& clipboard,
                                   const TEbookWindowSettings& settings)
    : fHost(host),
      fView(view),
      fDialogs(dialogs),
      fPrompts(prompts),
      fClipboard(clipboard),
      fSettings(settings),
      fBook(std::make_unique<TBook45>(prompts)) {
  fParser.SetPieceLetters(fSettings.Letters);
  fParser.SetIndicateChecks(fSettings.IndicateChecks);
  fParser.SetIndicateCaptures(fSettings.IndicateCaptures);
  fStartingChessBoard = fParser.GetBoard();
  fLine.Start(fStartingChessBoard);
  fPositionInformation.Board = fStartingChessBoard;
}

TEbookController::~TEbookController() = default;

// Runs one step and turns an exception into a message that starts with the given text, so a caller
// such as Close carries on with its later steps when one step fails. EAssertionFailed is caught
// first to show its Message(); other std::exception types show what(). Other thrown types still
// propagate.
template <class F>
void TEbookController::Guarded(const std::string& text, F&& step) {
  try {
    step();
  } catch (const EAssertionFailed& e) {
    fPrompts.Message(text + "\r" + e.Message());
  } catch (const std::exception& e) {
    fPrompts.Message(text + "\r" + e.what());
  }
}

// ---- the ebook -------------------------------------------------------------

bool TEbookController::OpenDatabase(const std::string& fileName, bool createNewBook) {
  // The name is kept so GetPositionInformation can hand it to the host when it asks for other
  // ebooks that hold the position.
  TAV_ASSERT(!fileName.empty(), "The file name cannot be blank.", kUnit);
  fFileName = fileName;
  // For a new book, a failed creation returns false before anything is opened.
  if (createNewBook && !fBook->CreateDatabase(fileName)) return false;
  fBook->OpenDatabase(fileName);
  fBookIsOpen = true;
  // Versions 102 and below, and 107 and above, ask for confirmation; for example, 104 gets nullptr
  // and opens without a question. Declining closes the store again and returns false.
  const int version = fBook->GetDataVersion();
  const char* question =
      version <= 102 ? "This ebook is in a format that is too old to work properly. Opening it "
                       "may cause errors.\rAre you sure you want to open it?"
      : version >= 107
          ? "This ebook is in a newer format. You should use a newer version of the program to "
            "open it.\rOpening it may cause errors. Are you sure you want to open it?"
          : nullptr;
  if (question && fPrompts.Question(question) != Answer::kYes) {
    fBook->CloseDatabase();
    fBookIsOpen = false;
    return false;
  }
  // A preference error is only reported; the book stays open.
  try {
    fView.ApplyEbookPreferences();
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
  }
  // Reading the bookmark loads the position it ends on; when that failed,
  // loading the position once more tells whether the ebook is damaged.
  bool loaded = false;
  try {
    ReadBookmark();
    loaded = true;
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
  }
  try {
    // Runs only when ReadBookmark threw. If this load also throws, the store is closed and opening
    // fails.
    if (!loaded) GetPositionInformation();
  } catch (const std::exception&) {
    fBook->CloseDatabase();
    fBookIsOpen = false;
    fPrompts.Message(
        "This ebook appears to be damaged and cannot be opened. Please email Orsolan with the "
        "error messages.\rGetPositionInformation() threw an exception.");
    return false;
  }
  // The display and diagram are refreshed once here, whether the position came from the bookmark
  // or from the fallback load.
  RefreshDisplays();
  RedrawDiagram();
  // A freshly created book gets its starting position written at once by forcing the dirty flag.
  // Read-only books skip this step.
  if (createNewBook && !BookOpenedReadOnly()) {
    MarkChanged();
    UpdateTheBook();
  }
  return true;
}

// Each step is wrapped on its own so one failure does not stop the rest. Pending edits are written
// first, while the store is still open; then the window sizes and the bookmark are saved, then the
// store is closed, and finally the view leaves the host.
void TEbookController::Close() {
  Guarded("There was an exception during FormClose() with UpdateTheBook()",
          [&] { UpdateTheBook(); });
  Guarded("There was an exception during FormClose() with UpdateBookFormSize()", [&] {
    if (fBookIsOpen) fView.SaveWindowSizes();
  });
  // Must run before fBookIsOpen is cleared below, because UpdateBookMark does nothing once the
  // flag is false.
  Guarded("There was an exception during UpdateBookmark()", [&] { UpdateBookMark(); });
  Guarded("There was an exception during FormClose()!", [&] {
    fBookIsOpen = false;
    fBook->CloseDatabase();
  });
  Guarded(
      "There was an exception during TEbookWindow.FormClose() when calling\r"
      "TAVMainForm.RemoveEbookWindowFromListByWindow()",
      [&] { fView.LeaveHost(); });
}

bool TEbookController::BookOpenedReadOnly() const {
  return fBook->GetReadOnly();
}

void TEbookController::SetReadOnly(bool readOnly) {
  fBook->SetReadOnly(readOnly);
}

// Clearing fBookNeedsUpdated before closing means no later UpdateTheBook writes the record, so
// unsaved edits to the current position are dropped.
void TEbookController::CloseWithoutWriting() {
  fBookIsOpen = false;
  fBookNeedsUpdated = false;
  fBook->CloseDatabase();
}

// The read-only flag is carried across the reset, so restoring the default preferences never
// changes whether the book can be written.
void TEbookController::ResetEbookPreferences() {
  const bool readOnly = fBook->EbookPreferences().ReadOnly;
  fBook->SetEbookPreferencesToDefaultSettings();
  fBook->SetReadOnly(readOnly);
  fBook->SaveEbookPreferences();
  fView.ApplyEbookPreferences();
}

bool TEbookController::HasThisBoard(const ChessBoardType& board) {
  return fBook->BoardExists(board);
}

// Returns the line only when it began on the initial board. A line that starts from a set-up or
// jumped-to board gives an empty vector.
std::vector<ChessMoveType> TEbookController::GetMoves() const {
  if (!(fLine.StartingBoard() == InitialBoard())) return {};
  return fLine.Moves();
}

// Pending edits are written under the old settings before those settings are replaced. Both the
// parser's notation settings and the line's stored notation are switched; the line is given a
// fresh parser with the same settings, which leaves fParser and its board untouched.
void TEbookController::ProgramPreferencesChanged(const TEbookWindowSettings& settings) {
  if (fBookIsOpen) UpdateTheBook();
  fSettings = settings;
  fParser.SetPieceLetters(fSettings.Letters);
  fParser.SetIndicateChecks(fSettings.IndicateChecks);
  fParser.SetIndicateCaptures(fSettings.IndicateCaptures);
  // The line's notation follows the new letters too.
  TChessParser scratch;
  scratch.SetPieceLetters(fSettings.Letters);
  scratch.SetIndicateChecks(fSettings.IndicateChecks);
  scratch.SetIndicateCaptures(fSettings.IndicateCaptures);
  fLine.Renotate(scratch);
  fPastMovesNeedRefreshed = true;
  // Without an open store only the notation changes; the record is not reloaded.
  if (!fBookIsOpen) return;
  GetPositionInformation();
  RefreshDisplays();
  RedrawDiagram();
}

// Writes pending edits, runs the bulk work on the store, then reloads the current position so the
// displays show what the work changed. If the work throws, the reload is still attempted, any
// error from the reload is swallowed, and the work's exception is rethrown.
void TEbookController::WorkOnStore(const std::function<void(TBook45&)>& work) {
  UpdateTheBook();
  const auto reload = [&] {
    GetPositionInformation();
    RefreshDisplays();
    RedrawDiagram();
  };
  try {
    work(*fBook);
  } catch (...) {
    try {
      reload();
    } catch (...) {
      // The work's own error is the one to report.
    }
    throw;
  }
  reload();
}

// ---- the current position ---------------------------------------------------

void TEbookController::GetPositionInformation() {
  // The record is keyed by the parser's board, so the parser must already hold the position that
  // is to be loaded.
  fPositionInformation.Board = fParser.GetBoard();
  fListOfOtherEbooksWithCurrentPosition.clear();
  // The list is cleared first so it stays empty whenever the setting is off.
  if (fSettings.ShowInterbookTranspositions)
    fListOfOtherEbooksWithCurrentPosition =
        fHost.GetOtherEbooksContainingThisBoard(fPositionInformation.Board, fFileName);
  {
    // While the flag is set, CommentEdited ignores the change notices the view raises as comments
    // are loaded, so loading is never taken for a user edit.
    TFlagScope filling(fFlagUpdatingCommentsFromDatabase);
    fBook->FillInEverything(fPositionInformation);
    fView.CommentsLoaded();
  }
  // A certainty outside 0..3 coming from the store is reset to 0; for example, a stored 5 is shown
  // as 0.
  if (fPositionInformation.Certainty < 0 || fPositionInformation.Certainty > 3)
    fPositionInformation.Certainty = 0;
  // The fresh record matches the store, so any earlier dirty flag and pending label are dropped;
  // edits not written before this call are lost.
  fBookNeedsUpdated = false;
  fPendingEdit.clear();
  GatherCandidateInformation();
  FillCandidatePane();
}

void TEbookController::GatherCandidateInformation() {
  fList.Clear();
  int i = 0;
  // i advances only when the count stays the same, because a candidate removed as illegal shifts
  // the next one into slot i. For example, with 3 candidates and slot 1 removed, i stays at 1 and
  // the old slot 2 is read next.
  while (i < fPositionInformation.NumberOfCandidates) {
    bool shown = false;
    const int countBefore = fPositionInformation.NumberOfCandidates;
    try {
      shown = GetInformationForCandidate(i);
    } catch (const EDatabaseProblem& e) {
      // A message the sql layer has already shown is not repeated. A database error stops the
      // loop, and the candidates gathered so far are still sorted.
      if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
      break;  // the list keeps the candidates before this one
    }
    if (shown) fList.Show(i);
    // A candidate taken out of the record moved the next one into place i.
    if (fPositionInformation.NumberOfCandidates == countBefore) ++i;
  }
  SortCandidates();
}

// Fills one candidate's derived fields and returns whether it should be listed. The in-game mark
// requires the loaded game to match ply by ply: the candidate as the next ply first, then every
// ply of the line from 1, stopping at the first mismatch.
bool TEbookController::GetInformationForCandidate(int i) {
  TCandidateRecord& c = fPositionInformation.CandidateArray[i];
  c.InLoadedGame = false;
  if (fHost.GameIsLoaded()) {
    bool inGame = fHost.GameHasThisMove(fLine.Plies() + 1, c.Move);
    for (int ply = 1; inGame && ply <= fLine.Plies(); ++ply)
      inGame = fHost.GameHasThisMove(ply, fLine.Move(ply));
    c.InLoadedGame = inGame;
  }
  // An empty notation means the parser found the move illegal in the current position.
  std::string notation = fParser.NotationFor(c.Move);
  if (notation.empty()) {
    fPrompts.Message("GetInformationForCandidate() has an illegal move");
    // A read-only ebook keeps the record as it is; the list just leaves the
    // move out. Otherwise the move goes, and the record is written later.
    if (BookOpenedReadOnly()) return false;
    // Shifts the later slots down by one over slot i. The last occupied slot keeps a moved-from
    // copy, which the smaller count leaves outside the list.
    std::move(fPositionInformation.CandidateArray.begin() + i + 1,
              fPositionInformation.CandidateArray.begin() + fPositionInformation.NumberOfCandidates,
              fPositionInformation.CandidateArray.begin() + i);
    --fPositionInformation.NumberOfCandidates;
    MarkChanged();
    return false;
  }
  // Per-candidate values are looked up by the board reached after the move.
  const ChessBoardType after = BoardAfterMove(fParser.GetBoard(), c.Move);
  if (fHost.GameTreeIsOpen()) {
    const std::optional<TGameTreeResults> results = fHost.GameTreeResults(after);
    // A tree with no entry for the board yields default results, so the old values are overwritten
    // rather than kept.
    const TGameTreeResults r = results.value_or(TGameTreeResults{});
    c.ZovuVedadiWhiteWins = r.WhiteWins;
    c.ZovuVedadiDraws = r.Draws;
    c.ZovuVedadiBlackWins = r.BlackWins;
    c.ZovuVedadiLatestYear = r.LatestYear;
  }
  c.TrainingHowManyInARowCorrect = fBook->GetNumberOfTrainingSuccessesForBoard(after);
  InformantRateType rate = kNoRate;
  int assessment = kNoNumericAssessment;
  std::uint16_t total = 0;
  // When backsolve data is missing, the assessment stays unset. A writable book reports the
  // problem and falls back to this position's backsolved rate with a total of 1; a read-only book
  // keeps no rate and a total of 0.
  if (!fBook->GetBacksolveInformationForThisBoard(after, rate, assessment, total)) {
    assessment = kNoNumericAssessment;
    if (!BookOpenedReadOnly()) {
      fPrompts.Message("GetBackSolveInformationForThisBoard() had a problem with candidate move " +
                       notation);
      rate = fPositionInformation.BacksolvedInformantRate;
      total = 1;
    }
  }
  c.Rate = rate;
  c.NumericAssessment = std::int16_t(assessment);
  c.TotalPositions = total;
  // The symbol is appended before the cut to kMaxNotationLength, so the limit covers the notation
  // and the symbol together.
  AppendDiacritic(notation, c.Move.Diacritic);
  c.Notation = CutToCharacters(notation, kMaxNotationLength);
  return true;
}

void TEbookController::SortCandidates() {
  fList.Sort(fPositionInformation, fParser.WhiteOnMove(), fSettings);
}

void TEbookController::BuildRows() {
  fList.BuildRows(fPositionInformation, fParser.WhiteOnMove());
}

// Rows are rebuilt from the sorted list and the first row is highlighted before the view is told,
// so the view reads a complete list.
void TEbookController::FillCandidatePane() {
  BuildRows();
  fList.HighlightFirst();
  fView.CandidatesChanged();
}

// Yields the stored index of a matching candidate; callers treat any negative result as no match.
int TEbookController::FindCandidate(const ChessMoveType& move) const {
  return tav::FindCandidate(move, fPositionInformation.NumberOfCandidates,
                            fPositionInformation.CandidateArray);
}

// The refreshing flag makes edit handlers triggered by the view's own updates skip MarkChanged, so
// redrawing never marks the record dirty.
void TEbookController::RefreshDisplays() {
  TFlagScope refreshing(fFlagRefreshingDisplays);
  // Script commands that name squares off the board are left out of the diagram, and each one is
  // logged.
  std::vector<std::string> dropped;
  const std::vector<std::string> commands =
      DiagramCommandsFor(fPositionInformation.fScriptCommands, &dropped);
  for (const std::string& d : dropped)
    fView.Log("Script command with a square off the board: " + d);
  fView.ShowScriptCommands(commands);
  // After a step back, the highlight returns to the candidate that leads to where the user came
  // from, if that move is still a listed candidate.
  if (fList.Count() > 0 && fBackedUpFromMove) {
    const int row = fList.RowOfStored(FindCandidate(*fBackedUpFromMove));
    if (row >= 0) {
      fList.SetHighlighted(row);
      fView.HighlightChanged();
    }
  }
  // Cleared first so a board without a name shows no name instead of the previous one.
  fBoardName.clear();
  fBook->GetNameForThisBoard(fParser.GetBoard(), fBoardName);
  fView.DisplaysChanged();
  // The move grid is only flagged here; DelayedRefresh rebuilds it when the timer fires. The
  // opening code is flagged only when the box text differs from the record.
  fPastMovesNeedRefreshed = true;
  if (fView.OpeningCodeBoxText() != fPositionInformation.OpeningCode)
    fOpeningCodeNeedsRefreshed = true;
  fView.StartDelayedRefreshTimer();
}

// Consumes the flags set by RefreshDisplays and the move handlers, clearing each flag before the
// redraw it asks for.
void TEbookController::DelayedRefresh() {
  if (fSettings.UseKeylineDescriptions) ShowOpeningDescription();
  if (fPastMovesNeedRefreshed) {
    fPastMovesNeedRefreshed = false;
    fGrid = fLine.Grid();
    fView.PastMovesChanged();
  }
  if (fOpeningCodeNeedsRefreshed) {
    fOpeningCodeNeedsRefreshed = false;
    fOpeningCodeShown = fPositionInformation.OpeningCode;
    fView.OpeningChanged();
  }
  fView.PositionSettled();
}

// fKeyline works as a stack keyed by ply. Entries from plies beyond the current one are popped
// after stepping back, and the keyline book is asked only when the top entry comes from an earlier
// ply. For example, at ply 6 with entries at 2 and 8, the ply-8 entry goes and ply 6 is looked up;
// a board with no code adds nothing, so the ply-2 entry stays shown.
void TEbookController::ShowOpeningDescription() {
  const int ply = fLine.Plies();
  while (!fKeyline.empty() && fKeyline.back().Ply > ply) fKeyline.pop_back();
  if (fKeyline.empty() || fKeyline.back().Ply < ply) {
    if (TBook45* keyline = fHost.Keyline()) {
      std::string code, description;
      keyline->GetKeylineInformation(fParser.GetBoard(), code, description);
      if (!code.empty()) fKeyline.push_back({ply, code, description});
    }
  }
  fView.OpeningChanged();
}

// Shows the top entry, which is the deepest keyline position found at or before the current ply.
std::string TEbookController::KeylineDescriptionText() const {
  if (fKeyline.empty()) return "";
  return fKeyline.back().Code + "  " + fKeyline.back().Description;
}

void TEbookController::RedrawDiagram() {
  fView.ShowBoard(fParser.GetBoard(), DiagramCommandsFor(fPositionInformation.fScriptCommands));
}

// Writes the cached record only when a store is open, something is dirty and the book is writable.
void TEbookController::UpdateTheBook() {
  if (!fBookIsOpen || !fBookNeedsUpdated || BookOpenedReadOnly()) return;
  if (fTraining) {
    // Training never changes position records.
    fBookNeedsUpdated = false;
    fPendingEdit.clear();
    return;
  }
  // Inside a RecordStep (fInUserEdit set), or when there is no label, the record is written
  // directly. A labelled pending edit, such as a typed comment, becomes its own undo step for the
  // current board.
  if (fInUserEdit || fPendingEdit.empty()) {
    WriteRecord();
    return;
  }
  // The label moves into the step and fPendingEdit is left empty. Inside RecordStep fInUserEdit is
  // set, so the nested UpdateTheBook call goes straight to WriteRecord.
  RecordStep(std::exchange(fPendingEdit, std::string()), {fParser.GetBoard()}, [] {});
}

// Stamps the record with the parser's board before writing, so the record is stored under the
// position currently shown.
void TEbookController::WriteRecord() {
  TBusyScope busy(fView);
  fPositionInformation.Board = fParser.GetBoard();
  fBook->UpdateEverything(fPositionInformation);
  fBookNeedsUpdated = false;
  fPendingEdit.clear();
}

// Outside an undoable context (no open or writable store, training, or already inside another
// step), the change runs and is written without history, so nested edits fold into the outer step.
template <class F>
void TEbookController::RecordStep(std::string label, const std::vector<ChessBoardType>& boards,
                                  F&& change) {
  if (!fBookIsOpen || BookOpenedReadOnly() || fTraining || fInUserEdit) {
    change();
    UpdateTheBook();
    return;
  }
  // The before snapshot covers every listed board and is taken before the change runs.
  // boards.front() is the board that undo and redo return to, so boards must hold at least one
  // board.
  TEditStep step{std::move(label), boards.front(), TakeSnapshot(*fBook, boards), {}};
  {
    // The change and its write run in one transaction with fInUserEdit set. If either throws, the
    // transaction is never committed and no step is pushed.
    TFlagScope editing(fInUserEdit);
    TBook45Transaction transaction(*fBook);
    change();
    UpdateTheBook();
    transaction.Commit();
  }
  // The after snapshot is taken once the transaction has committed; the view is told only when
  // Push reports that the history changed.
  step.After = TakeSnapshot(*fBook, boards);
  if (fHistory.Push(std::move(step))) fView.HistoryChanged();
}

// Writes any pending edit first, so earlier unsaved edits reach the store before the snapshot and
// are not undone together with this step.
template <class F>
void TEbookController::UserEdit(const char* label, const std::vector<ChessBoardType>& boards,
                                F&& change) {
  UpdateTheBook();
  RecordStep(label, boards, std::forward<F>(change));
}

// ---- undo ---------------------------------------------------------------------
// Training owns the line and leaves position records as they are: no undo or
// redo while it runs. Its own writes (training counts, review schedule) are
// in tables the edit steps do not hold, so the history stays valid.

void TEbookController::Undo() {
  // Pending edits are written first and may push their own step, so undo reverts them before
  // anything older.
  UpdateTheBook();
  if (fTraining || !fHistory.CanUndo()) {
    fPrompts.Beep();
    return;
  }
  // A read-only book is refused with a message, but only after the beep checks have passed.
  if (RefuseReadOnly()) return;
  AfterHistoryStep(fHistory.Undo(*fBook));
}

void TEbookController::Redo() {
  UpdateTheBook();
  if (fTraining || !fHistory.CanRedo()) {
    fPrompts.Beep();
    return;
  }
  if (RefuseReadOnly()) return;
  AfterHistoryStep(fHistory.Redo(*fBook));
}

void TEbookController::ClearEditHistory() {
  fHistory.Clear();
  fView.HistoryChanged();
}

// The line goes back to the step's board when that board is on the line, and the record is then
// reloaded from the store the history has just changed.
void TEbookController::AfterHistoryStep(const TEditStep& step) {
  fView.HistoryChanged();
  ReturnTo(step.Where);
  GetPositionInformation();
  RedrawDiagram();
  RefreshDisplays();
}

// Searches from the current ply backwards for the latest ply showing the board, then steps back to
// it. For example, at ply 5 with the board at ply 2, StepBack runs three times. If no ply shows
// the board, the line and the parser stay where they are.
void TEbookController::ReturnTo(const ChessBoardType& board) {
  for (int ply = fLine.Plies(); ply >= 0; --ply) {
    if (!(fLine.Board(ply) == board)) continue;
    while (fLine.Plies() > ply) StepBack();
    LoadBoard(fLine.CurrentBoard());
    return;
  }
}

// Passing null ends training.
void TEbookController::SetTraining(TTrainingMoveCheck* check) {
  fTrainingCheck = check;
  fTraining = check != nullptr;
}

void TEbookController::MarkChanged() {
  fBookNeedsUpdated = true;
}

std::string TEbookController::SideToMoveText() const {
  return fParser.WhiteOnMove() ? fSettings.WhiteLetter : fSettings.BlackLetter;
}

std::string TEbookController::AssessmentText() const {
  return NumericAssessmentText(fPositionInformation.NumericAssessment);
}

// Shows "T" when two or more un-candidates are stored, otherwise a blank of the same width.
std::string TEbookController::MultipleTakeBackText() const {
  return fPositionInformation.NumberOfUnCandidates >= 2 ? "T" : " ";
}

// Comment lines are joined with '\n'; CommentEdited splits the text again with SplitLines.
std::string TEbookController::CommentText() const {
  std::string text;
  for (std::size_t i = 0; i < fPositionInformation.fComments.size(); ++i) {
    if (i) text += '\n';
    text += fPositionInformation.fComments[i];
  }
  return text;
}

// ---- moving forward -----------------------------------------------------------

bool TEbookController::MakeMove(std::string notation, const ChessMoveType& move, TShowMove show) {
  // A full line refuses any further move.
  if (fLine.Full()) {
    fPrompts.Message("MakeMove() No more moves can be played.");
    return false;
  }
  // The notation is cut at its first comma; for example, "abc,def" keeps "abc".
  if (const std::size_t comma = notation.find(','); comma != std::string::npos)
    notation.resize(comma);
  // The move is resolved by its squares, so the notation's letters never
  // decide whether it is legal.
  if (fParser.NotationFor(move).empty()) {
    fPrompts.Message("MakeMove() Illegal move");
    return false;
  }
  // NotationFor resolves the move inside the parser and GetChessMove reads it back; only the
  // diacritic is taken from the caller's move.
  ChessMoveType played = fParser.GetChessMove();
  played.Diacritic = move.Diacritic;
  // The board before the move is kept for the view's move display.
  const ChessBoardType before = fParser.GetBoard();
  fParser.MakeMoveNotation();
  if (show != TShowMove::kNot)
    fView.ShowMove(before, played, fParser.GetBoard(), fParser.RefreshSquare1(),
                   fParser.RefreshSquare2(), show == TShowMove::kAnimated);
  // The line stores the caller's notation, so a candidate's stored notation, symbol included,
  // appears in the move grid.
  fLine.Append(played, fParser.GetBoard(), notation);
  fPastMovesNeedRefreshed = true;
  // A forward move forgets the step-back highlight.
  fBackedUpFromMove.reset();
  return true;
}

// Loads the new position, records the move just played as an un-candidate of it, then refreshes
// the displays.
void TEbookController::AfterUserMove() {
  GetPositionInformation();
  RegisterTransposition();
  RefreshDisplays();
}

// Reentrancy guard: a call that arrives while another one is running returns at once.
void TEbookController::PlayHighlightedCandidate() {
  if (fCalled_PlayHighlightedCandidate) return;
  TFlagScope guard(fCalled_PlayHighlightedCandidate);
  const int index = fList.StoredIndexOfHighlight();
  if (index < 0) {
    fPrompts.Beep();
    return;
  }
  UpdateTheBook();
  const TCandidateRecord candidate = fPositionInformation.CandidateArray[index];
  // The new position is loaded only when the move was played; refreshing the displays is left to
  // the caller.
  if (MakeMove(candidate.Notation, candidate.Move, TShowMove::kAnimated)) GetPositionInformation();
}

void TEbookController::HandleSelectedMove() {
  PlayHighlightedCandidate();
  RefreshDisplays();
}

// Clicks are counted here and played later, when the view's timer calls HandleCandidateClicks.
void TEbookController::CandidateClicked(int row) {
  SetHighlightedRow(row);
  ++fNumberOfCandidateMoveClicks;
  fView.StartCandidateClickTimer();
}

// Each counted click plays the highlighted candidate once. Loading a position highlights its first
// row, so the second of two clicks plays the first row of the next position.
void TEbookController::HandleCandidateClicks() {
  while (fNumberOfCandidateMoveClicks > 0) {
    --fNumberOfCandidateMoveClicks;
    HandleSelectedMove();
  }
}

// A drag made the wrong way round is tried reversed: when from/to is illegal, the squares are
// swapped and tried again. When both fail, the diagram is redrawn so the piece goes back on
// screen.
void TEbookController::HandleDraggedMove(ChessMoveType move) {
  if (fLine.Full()) {
    fPrompts.Message("HandleDraggedMove(), No more moves can be played");
    RedrawDiagram();
    return;
  }
  // A drag carries no symbol; a matching candidate's symbol is taken below.
  move.Diacritic = kNoDiacritic;
  std::string notation = fParser.NotationFor(move);
  if (notation.empty()) {
    std::swap(move.FromSquare, move.ToSquare);
    notation = fParser.NotationFor(move);
    if (notation.empty()) {
      RedrawDiagram();
      return;
    }
  }
  // The match is found before any edit, so training can judge the move against the stored
  // candidates.
  const int found = FindCandidate(move);
  const auto play = [&] {
    TFlagScope making(fUserIsMakingAMove);
    UpdateTheBook();
    // The board already shows the piece where the user put it.
    if (!MakeMove(notation, move, TShowMove::kAtOnce)) {
      RedrawDiagram();
      return;
    }
    AfterUserMove();
    RedrawDiagram();
    if (fTraining) fTrainingCheck->AfterDraggedMove();
  };
  // In training the check decides whether the drag is played at all; a refused move only redraws
  // the board.
  if (fTraining && !fTrainingCheck->CheckDraggedMove(found)) {
    RedrawDiagram();
    return;
  }
  // Three cases: a known candidate is played with its symbol; a new move in training is played
  // without being stored; otherwise the move is first added as a candidate, in one undoable step
  // covering the current board and the board after the move.
  if (found >= 0) {
    move.Diacritic = fPositionInformation.CandidateArray[found].Move.Diacritic;
    AppendDiacritic(notation, move.Diacritic);
    play();
  } else if (fTraining) {
    play();
  } else {
    const ChessBoardType from = fParser.GetBoard();
    UserEdit("Add Move", {from, BoardAfterMove(from, move)}, [&] {
      // A move that cannot become a candidate is not played either.
      if (!AddCandidate(move, notation)) {
        RedrawDiagram();
        return;
      }
      MarkChanged();
      play();
    });
  }
}

// Stores the line's last move as an un-candidate of the position it reached, only once and up to
// kMaxCandidates. The record is marked changed only when the move is added.
void TEbookController::RegisterTransposition() {
  const TUnMove& unMove = fLine.UnMove(fLine.Plies());
  TPositionInformation& p = fPositionInformation;
  if (UnCandidatesContainUnMove(unMove, p.NumberOfUnCandidates, p.UnCandidateArray)) return;
  if (p.NumberOfUnCandidates >= kMaxCandidates) return;
  p.UnCandidateArray[p.NumberOfUnCandidates++] = unMove;
  MarkChanged();
}

void TEbookController::PlayEnteredMove(const std::string& text) {
  if (fLine.Full()) {
    fPrompts.Message("No more moves can be played.");
    return;
  }
  UpdateTheBook();
  // A single character is rejected before any parsing.
  if (CharacterCount(text) <= 1) {
    fPrompts.Beep();
    return;
  }
  // The typed symbol is read from the raw text before cleaning.
  const DiacriticType typedSymbol = DiacriticFromText(text);
  // Coordinates are read before cleaning, which would drop a promotion letter.
  const std::size_t first = text.find_first_not_of(" \t");
  const std::string raw = first == std::string::npos ? "" : text.substr(first);
  // Coordinate input is converted to short algebraic notation by the parser; any other input is
  // cleaned using the configured piece letters.
  std::string clean = IsCoordinateMove(raw) ? fParser.ShortAlgebraicNotationFor(raw)
                                            : CleanNotation(text, fSettings.Letters);
  if (clean.empty()) {
    fPrompts.Beep();
    return;
  }
  fParser.SetNotation(clean);
  if (clean.empty() || !fParser.NotationIsLegal()) {
    fPrompts.Beep();
    return;
  }
  // The move box is cleared only once the move is known to be legal, so a mistyped move stays in
  // the box.
  fView.MoveBoxCleared();
  ChessMoveType move = fParser.GetChessMove();
  move.Diacritic = typedSymbol;
  std::string notation = fParser.NotationFor(move);
  const auto play = [&] {
    UpdateTheBook();
    if (MakeMove(notation, move, TShowMove::kAnimated)) AfterUserMove();
  };
  const int found = FindCandidate(move);
  if (fTraining && !fTrainingCheck->CheckEnteredMove(found)) return;
  if (found >= 0) {
    // Without a typed symbol the line shows the candidate's own.
    if (typedSymbol == kNoDiacritic)
      move.Diacritic = fPositionInformation.CandidateArray[found].Move.Diacritic;
    AppendDiacritic(notation, move.Diacritic);
    play();
    return;
  }
  // A new move keeps its typed symbol, if it has one, and is added as a candidate in an undoable
  // step before it is played.
  AppendDiacritic(notation, move.Diacritic);
  const ChessBoardType from = fParser.GetBoard();
  UserEdit("Add Move", {from, BoardAfterMove(from, move)}, [&] {
    if (!AddCandidate(move, notation)) return;
    MarkChanged();
    play();
  });
}

// Returns false, changing nothing, when the list is full or the move is illegal. The move is
// resolved again by the parser and keeps only the caller's symbol.
bool TEbookController::AddCandidate(ChessMoveType move, const std::string& notation) {
  UpdateTheBook();
  TPositionInformation& p = fPositionInformation;
  if (p.NumberOfCandidates >= kMaxCandidates) {
    fPrompts.Message("AddCandidate() No more candidates can be added.");
    return false;
  }
  if (fParser.NotationFor(move).empty()) {
    fPrompts.Message("AddCandidate() Illegal move.");
    return false;
  }
  const DiacriticType symbol = move.Diacritic;
  move = fParser.GetChessMove();
  move.Diacritic = symbol;
  const ChessBoardType after = BoardAfterMove(fParser.GetBoard(), move);
  // The new slot is reset to a default record before it is filled, so nothing from an earlier
  // candidate stays in it.
  const int index = p.NumberOfCandidates++;
  TCandidateRecord& c = p.CandidateArray[index];
  c = TCandidateRecord{};
  c.Move = move;
  c.Notation = notation;
  // The new position is stored at once.
  if (!fBook->BoardExists(after) && !BookOpenedReadOnly())
    fBook->UpdateEverything(InheritedRecord(p, after), nullptr);
  if (GetInformationForCandidate(index)) fList.Show(index);
  BuildRows();
  fView.CandidatesChanged();
  if (fSettings.WantsRealTimeBackSolving) fView.DisplaysChanged();
  return true;
}

// Reentrancy guard; when the setting is on, a call that arrives while another one runs beeps.
void TEbookController::ForwardToNextBranch() {
  if (fCalled_ForwardToNextBranch) {
    if (fSettings.DebugBeepForOvercalls) fPrompts.Beep();
    return;
  }
  TFlagScope guard(fCalled_ForwardToNextBranch);
  if (fPositionInformation.NumberOfCandidates == 0 || fList.Count() == 0) {
    fPrompts.Message("VCRNextBranchButtonClick() - There are no candidates.");
    return;
  }
  {
    TBusyScope busy(fView);
    // Plays the highlighted candidate and keeps going while the new position has exactly one
    // candidate and has not appeared earlier in the line. The repetition test stops at a repeated
    // position instead of walking round a cycle of single-candidate positions. The loop also ends
    // when a move is not played.
    do {
      const int before = fLine.Plies();
      PlayHighlightedCandidate();
      if (fLine.Plies() == before) break;
    } while (fPositionInformation.NumberOfCandidates == 1 &&
             !PositionRepeatsInLine(fParser.GetBoard()));
  }
  RefreshDisplays();
}

bool TEbookController::PositionRepeatsInLine(const ChessBoardType& board) const {
  return fLine.RepeatsBeforeCurrent(board);
}

// ---- moving back ----------------------------------------------------------------

void TEbookController::LoadBoard(const ChessBoardType& board) {
  fParser.SetBoard(board);
}

// Remembers the move being taken back so RefreshDisplays can highlight it, then shortens the line
// and loads its board; the record is not reloaded here.
void TEbookController::StepBack() {
  fBackedUpFromMove = fLine.Move(fLine.Plies());
  fLine.BackTo(fLine.Plies() - 1);
  fPastMovesNeedRefreshed = true;
  LoadBoard(fLine.CurrentBoard());
}

// Collects the boards from ply 0 to the current ply and lets BacksolveStep update the current
// record. The record is marked changed and written only when BacksolveStep reports a change.
void TEbookController::RealTimeBacksolveStep() {
  // Training never changes position records; a read-only ebook is never written.
  if (fTraining || BookOpenedReadOnly()) return;
  std::vector<ChessBoardType> line;
  line.reserve(fLine.Plies() + 1);
  for (int ply = 0; ply <= fLine.Plies(); ++ply) line.push_back(fLine.Board(ply));
  if (!BacksolveStep(*fBook, fPositionInformation, line, BacksolveOptions())) return;
  MarkChanged();
  UpdateTheBook();
}

void TEbookController::AfterBackwardSteps() {
  GetPositionInformation();
  RedrawDiagram();
  RefreshDisplays();
}

void TEbookController::BackOnePly() {
  UpdateTheBook();
  if (fLine.Plies() == 0) {
    fPrompts.Beep();
    return;
  }
  StepBack();
  AfterBackwardSteps();
}

void TEbookController::BackToStart() {
  UpdateTheBook();
  if (fLine.Plies() == 0) {
    fPrompts.Beep();
    return;
  }
  // With real-time backsolving, each position on the way back is loaded and backsolved in turn,
  // from the deepest ply to the start. Otherwise the line jumps straight to ply 0 and remembers
  // the first move for the highlight.
  if (fSettings.WantsRealTimeBackSolving) {
    // Every position on the way is loaded and its own edits written.
    TBusyScope busy(fView);
    while (fLine.Plies() > 0) {
      StepBack();
      GetPositionInformation();
      RealTimeBacksolveStep();
    }
  } else {
    fBackedUpFromMove = fLine.Move(1);
    fLine.BackTo(0);
    fPastMovesNeedRefreshed = true;
    LoadBoard(fLine.StartingBoard());
  }
  AfterBackwardSteps();
}

// Steps back at least once and keeps going while the position reached has exactly one candidate,
// stopping at ply 0.
void TEbookController::BackToLastBranch() {
  UpdateTheBook();
  if (fLine.Plies() == 0) {
    fPrompts.Beep();
    return;
  }
  {
    TBusyScope busy(fView);
    do {
      StepBack();
      GetPositionInformation();
      if (fSettings.WantsRealTimeBackSolving) RealTimeBacksolveStep();
    } while (fPositionInformation.NumberOfCandidates == 1 && fLine.Plies() > 0);
  }
  // StepBack left fBackedUpFromMove on the move that leads on from here.
  RedrawDiagram();
  RefreshDisplays();
}

// Only cells for plies earlier than the current one respond; any other cell does nothing.
void TEbookController::PastMovesCellClicked(int row, int column) {
  const std::optional<int> ply = fLine.EarlierPlyOfCell(row, column);
  if (!ply) return;
  UpdateTheBook();
  while (fLine.Plies() > *ply) StepBack();
  AfterBackwardSteps();
}

void TEbookController::JumpToStartingPosition() {
  UpdateTheBook();
  SetStartingPosition(fStartingChessBoard);
}

// Starts a fresh line on the board and resets the record's position fields before loading. This
// way the previous position's values are not kept when the store does not set them.
void TEbookController::SetStartingPosition(const ChessBoardType& board) {
  LoadBoard(board);
  fBackedUpFromMove.reset();
  fLine.Start(board);
  fPastMovesNeedRefreshed = true;
  fKeyline.clear();
  TPositionInformation& p = fPositionInformation;
  p.Board = board;
  p.NumericAssessment = kNoNumericAssessment;
  p.StaticInformantRate = kNoRate;
  p.BacksolvedInformantRate = kNoRate;
  p.OpeningCode.clear();
  p.Certainty = 0;
  GetPositionInformation();
  // A position the ebook does not hold yet is written with one variation.
  if (p.TotalVariationsInTree == 0 && !fBook->BoardExists(board)) p.TotalVariationsInTree = 1;
  RefreshDisplays();
  RedrawDiagram();
}

// ---- candidates -------------------------------------------------------------------

bool TEbookController::RefuseReadOnly() {
  // Returns true after telling the user when the book is read-only; callers then return at once.
  if (!BookOpenedReadOnly()) return false;
  fPrompts.Message(kReadOnlyMessage);
  return true;
}

// Read-only books are ignored silently; an out-of-range row beeps.
void TEbookController::DeleteCandidate(int row) {
  if (BookOpenedReadOnly()) return;
  if (row < 0 || row >= fList.Count()) {
    fPrompts.Beep();
    return;
  }
  UserEdit("Delete Candidate", {fParser.GetBoard()}, [&] {
    // The row becomes a stored index inside the step, the array shifts down over that slot, and
    // the list drops the row. The highlight stays on the same row or moves to the new last row;
    // for example, deleting row 2 of 3 highlights row 1. An emptied list gets -1.
    const int index = fList.StoredIndex(row);
    TPositionInformation& p = fPositionInformation;
    std::move(p.CandidateArray.begin() + index + 1, p.CandidateArray.begin() + p.NumberOfCandidates,
              p.CandidateArray.begin() + index);
    --p.NumberOfCandidates;
    fList.Remove(row, p, fParser.WhiteOnMove());
    fList.SetHighlighted(std::min(row, fList.Count() - 1));
    MarkChanged();
    fView.CandidatesChanged();
    fView.DisplaysChanged();
  });
}

void TEbookController::DeleteHighlightedCandidate() {
  if (fList.Highlighted() < 0) {
    fPrompts.Message("No candidate is highlighted.");
    return;
  }
  DeleteCandidate(fList.Highlighted());
}

// Adds as a candidate every legal move that is not yet one and whose resulting board the ebook
// already holds, all in one undoable step. A full candidate list stops the loop.
void TEbookController::AddMovesThatTranspose() {
  if (RefuseReadOnly()) return;
  int count = 0;
  const ChessBoardType board = fParser.GetBoard();
  // finish runs whether the step succeeds or throws, and reloads the current board so the window
  // shows what was stored.
  const auto finish = [&] {
    fView.MoveBoxCleared();
    UpdateTheBook();
    LoadBoard(board);
    GetPositionInformation();
    RefreshDisplays();
  };
  try {
    UserEdit("Add Moves That Transpose", {board}, [&] {
      for (const ChessMoveType& move : fParser.LegalMoves()) {
        if (CandidatesContainMove(move, fPositionInformation.NumberOfCandidates,
                                  fPositionInformation.CandidateArray))
          continue;
        if (!fBook->BoardExists(BoardAfterMove(board, move))) continue;
        if (!AddCandidate(move, fParser.NotationFor(move))) break;
        MarkChanged();
        ++count;
      }
    });
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (count == 0)
    fPrompts.Message("No moves were found that transposed to any existing positions.");
}

TBacksolveOptions TEbookController::BacksolveOptions() const {
  TBacksolveOptions o;
  o.Rates = fSettings.WantsInformantRatesBackSolved;
  o.Assessments = fSettings.WantsNumericAssessmentsBackSolved;
  o.Sizes = fSettings.WantsAccumulationsBackSolved;
  o.NamedPositions = fSettings.BacksolveNamedPositions;
  o.IgnoreUnratedLeaves = fSettings.BacksolveIgnoreUnassessedLeafNodes;
  o.FavorUnclearOverEquality = fSettings.FavorUnclearOverEquality;
  return o;
}

// The run goes through WorkOnStore, which writes pending edits first and reloads the position
// afterwards, with a progress dialog around the work.
void TEbookController::BacksolveNow() {
  if (RefuseReadOnly()) return;
  const TBacksolveOptions options = BacksolveOptions();
  // Refuses to run when none of the three carried-up kinds of value is switched on.
  if (!options.Rates && !options.Assessments && !options.Sizes) {
    fPrompts.Message(
        "Nothing is backsolved while the preferences WantsInformantRatesBackSolved, "
        "WantsNumericAssessmentsBackSolved and WantsAccumulationsBackSolved are all off.\r"
        "Switch on the values to carry up in the preferences file TavolinPrefs126.INI.");
    return;
  }
  const bool fromCurrent = fSettings.StartSolvingFromCurrentPosition;
  // Starts from the current position or from the window's starting board, depending on the
  // preference.
  const ChessBoardType start = fromCurrent ? fParser.GetBoard() : fStartingChessBoard;
  TBacksolveSummary summary;
  WorkOnStore([&](TBook45& book) {
    fDialogs.RunWithProgress(
        "Backsolving",
        fromCurrent ? "Backsolving from the current position" : "Backsolving from the start",
        [&](Progress& progress) { summary = Backsolve(book, start, options, progress); });
  });
  // Undoing an edit would put back rows whose carried-up values are stale.
  if (!summary.Stopped && summary.PositionsChanged > 0) ClearEditHistory();
  // A zero count of visited positions means the start board is not in the ebook.
  if (summary.Stopped) {
    fPrompts.Information("Backsolving was stopped. Nothing was changed.");
  } else if (summary.PositionsVisited == 0) {
    fPrompts.Information("The ebook does not hold the position to start from. Nothing was changed.");
  } else {
    std::string parts;
    // Joins the names of the enabled kinds with commas; for example, rates plus subtree sizes
    // gives "rates, subtree sizes".
    const auto part = [&](bool on, const char* name) {
      if (on) parts += (parts.empty() ? "" : ", ") + std::string(name);
    };
    part(options.Rates, "rates");
    part(options.Assessments, "numeric assessments");
    part(options.Sizes, "subtree sizes");
    fPrompts.Information("Backsolving is finished (" + parts + ").\rPositions visited: " +
                         ThousandsSeparated(summary.PositionsVisited) + "\rPositions changed: " +
                         ThousandsSeparated(summary.PositionsChanged) + "\rCycles found: " +
                         ThousandsSeparated(summary.CyclesFound));
  }
}

// With a highlighted candidate the symbol goes on that candidate. Without one, it goes on the
// line's last move, as an edit of the position before that move.
void TEbookController::ChangeDiacriticTo(DiacriticType diacritic) {
  if (RefuseReadOnly()) return;
  const int index = fList.StoredIndexOfHighlight();
  if (index >= 0) {
    UserEdit("Symbol", {fParser.GetBoard()}, [&] {
      if (!fFlagRefreshingDisplays) MarkChanged();
      TCandidateRecord& c = fPositionInformation.CandidateArray[index];
      c.Move.Diacritic = diacritic;
      std::string notation = fParser.NotationFor(c.Move);
      AppendDiacritic(notation, diacritic);
      c.Notation = notation;
      BuildRows();
      fView.CandidatesChanged();
    });
    return;
  }
  if (fLine.Plies() >= 1)
    UserEdit("Symbol", {fLine.Board(fLine.Plies() - 1)},
             [&] { ChangeDiacriticOfLastMove(diacritic); });
}

// Loads the previous ply's record to change the candidate's symbol there and write it, then
// returns to the current ply and reloads it. The line's own symbol is set even when the move is
// not a stored candidate.
void TEbookController::ChangeDiacriticOfLastMove(DiacriticType diacritic) {
  const int n = fLine.Plies();
  LoadBoard(fLine.Board(n - 1));
  GetPositionInformation();
  TPositionInformation& p = fPositionInformation;
  if (const int i = FindCandidate(fLine.Move(n)); i >= 0) {
    p.CandidateArray[i].Move.Diacritic = diacritic;
    p.Board = fParser.GetBoard();
    fBook->UpdateEverything(p);
  }
  fLine.SetDiacritic(n, diacritic, fParser);
  fGrid = fLine.Grid();
  fView.PastMovesChanged();
  LoadBoard(fLine.Board(n));
  GetPositionInformation();
  RefreshDisplays();
}

// Toggles the mark: each call sets it when it is absent and clears it when it is present.
void TEbookController::MarkSelectedCandidate(TCandidateColorMark mark) {
  if (RefuseReadOnly()) return;
  const int index = fList.StoredIndexOfHighlight();
  if (index < 0) {
    fPrompts.Message("No candidate is highlighted.");
    return;
  }
  UserEdit("Colour Mark", {fParser.GetBoard()}, [&] {
    TCandidateRecord& c = fPositionInformation.CandidateArray[index];
    c.SetMark(mark, !c.HasMark(mark));
    BuildRows();
    fView.CandidatesChanged();
    MarkChanged();
  });
}

// Moving row r up exchanges it with row r-1; row 0 is refused.
void TEbookController::MoveCandidateUp() {
  if (RefuseReadOnly()) return;
  const int row = fList.Highlighted();
  if (row < 0) {
    fPrompts.Information("No candidate move is highlighted.");
    return;
  }
  if (row == 0) {
    fPrompts.Information("The candidate move is already on top.");
    return;
  }
  UserEdit("Move Up", {fParser.GetBoard()}, [&] { ExchangeHighlightedWith(row - 1); });
}

// The last row, where r+1 equals the count, cannot move down.
void TEbookController::MoveCandidateDown() {
  if (RefuseReadOnly()) return;
  const int row = fList.Highlighted();
  if (row < 0) {
    fPrompts.Information("No candidate move is highlighted.");
    return;
  }
  if (row + 1 >= fList.Count()) {
    fPrompts.Information("The candidate move is already at the bottom.");
    return;
  }
  UserEdit("Move Down", {fParser.GetBoard()}, [&] { ExchangeHighlightedWith(row + 1); });
}

void TEbookController::ExchangeHighlightedWith(int row) {
  // The two rows the user sees exchange their stored places; the display
  // order is then computed again from the new stored order, and the
  // highlight follows its candidate to the other place.
  const int mine = fList.StoredIndexOfHighlight(), other = fList.StoredIndex(row);
  std::swap(fPositionInformation.CandidateArray[mine], fPositionInformation.CandidateArray[other]);
  SortCandidates();
  BuildRows();
  fList.SetHighlighted(fList.RowOfStored(other));
  fView.CandidatesChanged();
  MarkChanged();
}

// ---- the position's annotations ----------------------------------------------------

void TEbookController::SetStaticInformantRate(InformantRateType rate) {
  if (BookOpenedReadOnly() || !IsValidInformantRate(rate)) {
    fView.DisplaysChanged();  // the rate box shows the stored rate again
    return;
  }
  UserEdit("Informant Rate", {fParser.GetBoard()}, [&] {
    TPositionInformation& p = fPositionInformation;
    bool changed = false;
    // changed records whether either rate differed, so setting the same rate again writes nothing.
    if (rate != p.StaticInformantRate) {
      p.StaticInformantRate = rate;
      changed = true;
    }
    // A leaf's backsolved rate is the rate the user gives it.
    if (p.NumberOfCandidates == 0 && rate != p.BacksolvedInformantRate) {
      p.BacksolvedInformantRate = rate;
      changed = true;
      fView.DisplaysChanged();
    }
    if (changed && !fFlagRefreshingDisplays) MarkChanged();
  });
}

void TEbookController::SetCertainty(double value) {
  // The value is rounded and held to 0..3; for example, 2.6 gives 3 and -1 gives 0. An unchanged
  // certainty records no step.
  const int certainty = std::clamp(int(std::lround(value)), 0, 3);
  if (certainty == fPositionInformation.Certainty) return;
  UserEdit("Certainty", {fParser.GetBoard()}, [&] {
    fPositionInformation.Certainty = certainty;
    if (!fFlagRefreshingDisplays) MarkChanged();
  });
}

// A position without an assessment opens the dialog at 0; a cancelled dialog changes nothing.
void TEbookController::AskToEditAssessment() {
  const int current = fPositionInformation.NumericAssessment == kNoNumericAssessment
                          ? 0
                          : fPositionInformation.NumericAssessment;
  const std::optional<int> value = fDialogs.EditNumericAssessment(current);
  if (!value) return;
  UserEdit("Numeric Assessment", {fParser.GetBoard()}, [&] {
    // -32768 means "no assessment"; the stored value is 16 bits.
    fPositionInformation.NumericAssessment = std::clamp(*value, -32767, 32767);
    fView.DisplaysChanged();
    MarkChanged();
  });
}

void TEbookController::AskToDeleteAssessment() {
  if (fPositionInformation.NumericAssessment == kNoNumericAssessment) {
    fPrompts.Message("This position has no numeric assessment.");
    return;
  }
  if (fPrompts.Question("Are you sure you want to delete the assessment?", true) != Answer::kYes)
    return;
  UserEdit("Delete Numeric Assessment", {fParser.GetBoard()}, [&] {
    fPositionInformation.NumericAssessment = kNoNumericAssessment;
    fView.DisplaysChanged();
    MarkChanged();
  });
}

void TEbookController::CommentEdited(const std::string& text) {
  if (fFlagUpdatingCommentsFromDatabase) return;
  // Written with the record, as one step however many keys were typed.
  fPendingEdit = "Comment";
  // The whole text replaces the comment lines on every change; the write waits for UpdateTheBook.
  fPositionInformation.fComments = SplitLines(text);
  MarkChanged();
}

bool TEbookController::CanPasteEngineAnalysis() {
  return !RefuseReadOnly();
}

// The pasted lines go above the existing comments, and a given assessment is held to ±32767 like a
// typed one. The view is refilled under the loading flag, so its change notice is not taken as a
// typed edit.
void TEbookController::PasteEngineAnalysis(const std::string& line, std::optional<int> assessment) {
  if (RefuseReadOnly()) return;
  TPositionInformation& p = fPositionInformation;
  if (assessment) p.NumericAssessment = std::clamp(*assessment, -32767, 32767);
  std::vector<std::string> lines = SplitLines(line);
  lines.insert(lines.end(), p.fComments.begin(), p.fComments.end());
  p.fComments = std::move(lines);
  {
    TFlagScope filling(fFlagUpdatingCommentsFromDatabase);
    fView.CommentsLoaded();
  }
  fView.DisplaysChanged();
  MarkChanged();
}

// ---- names, jumps, FEN -------------------------------------------------------------------

void TEbookController::AskToEditPositionName() {
  if (RefuseReadOnly()) return;
  const std::string oldName = fBoardName;
  const std::optional<std::string> typed = fDialogs.EditPositionName(oldName);
  if (!typed) return;
  const ChessBoardType board = fParser.GetBoard();
  // The position that has the name now loses it.
  std::vector<ChessBoardType> boards{board};
  if (ChessBoardType holder; fBook->GetBoardForThisName(CleanPositionName(*typed), holder))
    boards.push_back(holder);
  UserEdit("Position Name", boards, [&] {
    // RenameBoard yields the resulting name, or nothing when the rename did not happen.
    const std::optional<std::string> name = RenameBoard(*fBook, fPrompts, board, oldName, *typed);
    if (!name) return;
    // A named position must exist in the ebook for its name to be found again.
    if (!fBook->BoardExists(board)) MarkChanged();
    fBoardName = *name;
    fView.DisplaysChanged();
  });
}

void TEbookController::SetStartingPositionFromJump(const ChessBoardType& board) {
  UpdateTheBook();
  SetStartingPosition(board);
}

void TEbookController::AskToJumpToPosition() {
  if (fBook->NumberOfBoardNames() == 0) {
    fPrompts.Message("This ebook does not contain any named positions.");
    return;
  }
  // The list opens on the last name jumped to, else on the starting board's name, else on the
  // current board's name.
  std::string highlight = fLastBoardNameJumpedTo;
  if (highlight.empty()) fBook->GetNameForThisBoard(fLine.StartingBoard(), highlight);
  if (highlight.empty()) highlight = fBoardName;
  TJumpToBoard list(*fBook, fPrompts, fDialogs, highlight);
  const std::optional<std::string> chosen = fDialogs.JumpToBoard(list);
  // Names may have changed in the window, the current one too.
  fBoardName.clear();
  fBook->GetNameForThisBoard(fParser.GetBoard(), fBoardName);
  fView.DisplaysChanged();
  if (!chosen) return;
  ChessBoardType board;
  // The chosen board must be playable before the line restarts on it; the remembered name changes
  // only after a successful jump.
  if (!fBook->GetBoardForThisName(*chosen, board) || !CheckPlayablePosition(board)) {
    fPrompts.Message("There was a problem jumping to the position.");
    return;
  }
  SetStartingPositionFromJump(board);
  fLastBoardNameJumpedTo = *chosen;
}

// Steps through names in the store's order, starting from the last name jumped to or from the
// starting board's name. The name found is written back into name.
void TEbookController::JumpToBoardName(bool next) {
  if (fBook->NumberOfBoardNames() == 0) {
    fPrompts.Message("There are no named boards in this book.");
    return;
  }
  std::string name = fLastBoardNameJumpedTo;
  if (name.empty()) fBook->GetNameForThisBoard(fLine.StartingBoard(), name);
  const bool found = next ? fBook->GetBoardNameAfter(name) : fBook->GetBoardNameBefore(name);
  if (!found) {
    fPrompts.Message("There are no more named boards.");
    return;
  }
  fLastBoardNameJumpedTo = name;
  ChessBoardType board;
  if (!fBook->GetBoardForThisName(name, board) || !CheckPlayablePosition(board)) {
    fPrompts.Message("There was a problem jumping to the board.");
    return;
  }
  SetStartingPositionFromJump(board);
}

void TEbookController::JumpToNextBoardName() {
  JumpToBoardName(true);
}

void TEbookController::JumpToPreviousBoardName() {
  JumpToBoardName(false);
}

void TEbookController::AskToSetupPosition() {
  if (RefuseReadOnly()) return;
  const std::optional<TSetupResult> result = fDialogs.SetUpPosition(*fBook, fParser.GetBoard());
  if (!result) return;
  // The same rules as in the setup window, whoever filled the result.
  ChessBoardType board = result->Board;
  std::string reason;
  if (!PrepareSetUpBoard(board, &reason)) {
    fPrompts.Error("This position cannot be set up: " + reason);
    return;
  }
  // Pending edits go to the old position first. The new board is then written at once by marking
  // it changed, so a name given in the dialog belongs to a stored board.
  UpdateTheBook();
  SetStartingPosition(board);
  MarkChanged();
  UpdateTheBook();
  const std::string name = CleanPositionName(result->Name);
  if (!name.empty()) {
    fBook->UpdateBoardName(board, name);
    fBoardName = name;
    fView.DisplaysChanged();
  }
}

void TEbookController::CopyFENToClipboard() {
  fClipboard.SetText(fParser.GetEPDString());
}

void TEbookController::ImportFENFromClipboard() {
  // Clipboard text is cut to kMaxNotationLength characters before it is parsed.
  const std::string text = CutToCharacters(fClipboard.Text(), kMaxNotationLength);
  ChessBoardType board;
  if (!MakeBoardFromEPD(text, board)) {
    fPrompts.Message("There was a problem interpreting the FEN notation.");
    return;
  }
  UpdateTheBook();
  SetStartingPosition(board);
}

// ---- bookmark ------------------------------------------------------------------------------

void TEbookController::ReadBookmark() {
  // Falls back to the window's starting board when the bookmark holds no position, reading fails,
  // or the stored board is not playable. Moves are then read one at a time from ply 1, up to
  // kMaxPlies, until the store has no more or throws; moves read before an error are still
  // followed.
  ChessBoardType start = fStartingChessBoard;
  try {
    ChessBoardType stored;
    if (fBook->ReadBookmarkPosition(stored)) start = stored;
  } catch (const std::exception&) {
    fPrompts.Message("TEbookWindow.ReadBookmark had an error reading the position.");
  }
  if (!CheckPlayablePosition(start)) {
    fPrompts.Message("There was a corrupt position in the bookmark file.");
    start = fStartingChessBoard;
  }
  SetStartingPosition(start);
  std::vector<ChessMoveType> moves;
  try {
    ChessMoveType move;
    while (int(moves.size()) < kMaxPlies &&
           fBook->ReadBookmarkPastMove(int(moves.size()) + 1, move))
      moves.push_back(move);
  } catch (const std::exception&) {
    fPrompts.Message("TEbookWindow.ReadBookmark had an error reading past moves.");
  }
  FollowCandidates(moves);
}

// Replays moves only through stored candidates and loads each position on the way. It stops at the
// first move that is not a candidate of the current position, so the line goes no further than the
// ebook's tree.
void TEbookController::FollowCandidates(const std::vector<ChessMoveType>& moves) {
  for (const ChessMoveType& move : moves) {
    const TPositionInformation& p = fPositionInformation;
    if (p.NumberOfCandidates == 0) break;
    const int found = FindCandidate(move);
    if (found < 0) break;
    const TCandidateRecord candidate = p.CandidateArray[found];
    if (fParser.NotationFor(candidate.Move).empty()) {
      fPrompts.Message("ReadBookmark() Illegal move");
      break;
    }
    if (!MakeMove(candidate.Notation, candidate.Move, TShowMove::kNot)) break;
    GetPositionInformation();
  }
}

// Restarts from the window's starting board and follows the moves through the candidates.
void TEbookController::JumpToLine(const std::vector<ChessMoveType>& moves) {
  UpdateTheBook();
  SetStartingPosition(fStartingChessBoard);
  FollowCandidates(moves);
  RefreshDisplays();
  RedrawDiagram();
}

// Saves the starting board and the moves played; nothing is saved for a closed or read-only book.
void TEbookController::UpdateBookMark() {
  if (!fBookIsOpen || BookOpenedReadOnly()) return;
  fBook->SaveBookmark(fLine.StartingBoard(), fLine.Moves());
}

}  // namespace tav
