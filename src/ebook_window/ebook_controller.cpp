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
#include "store/backsolve.h"
#include "store/record_codec.h"
#include "store/sqlite.h"

namespace tav {

namespace {

constexpr const char* kUnit = "EbookForm";

// Clears a flag when the scope ends, also by an exception.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TFlagScope() { fFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& fFlag;
};

class TBusyScope {
 public:
  explicit TBusyScope(TEbookView& view) : fView(view) { fView.SetBusy(true); }
  ~TBusyScope() { fView.SetBusy(false); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  TEbookView& fView;
};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The square written as two digits at `at`, or kNoSquare.
SquareType ScriptSquare(const std::string& command, std::size_t at) {
  if (command.size() < at + 2) return kNoSquare;
  const char tens = command[at], units = command[at + 1];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return kNoSquare;
  const int square = (tens - '0') * 10 + (units - '0');
  return IsOffBoard(square) ? kNoSquare : SquareType(square);
}

std::string TwoDigits(int square) {
  return std::string(1, char('0' + square / 10)) + char('0' + square % 10);
}

}  // namespace

TBoardInput ResolveBoardInput(const ChessMoveType& entered, SquareType selected) {
  TBoardInput result;
  ChessMoveType move = entered;
  if (move.FromSquare == move.ToSquare) {
    if (selected == kNoSquare) {
      result.Selected = move.FromSquare;
      return result;
    }
    move.FromSquare = selected;
  }
  result.Move = move;
  return result;
}

std::vector<std::string> DiagramCommandsFor(const std::vector<std::string>& scriptCommands,
                                            std::vector<std::string>* dropped) {
  std::vector<std::string> commands;
  for (const std::string& line : scriptCommands) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string code = Upper(line.substr(0, 2));
    const bool oneSquare =
        code == "DR" || code == "DD" || code == "DX" || code == "H1" || code == "H2";
    const bool twoSquares = code == "DA" || code == "DS";
    TAV_ASSERT(oneSquare || twoSquares, "Unknown script command " + code, kUnit);
    const SquareType from = ScriptSquare(line, 2);
    const SquareType to = twoSquares ? ScriptSquare(line, 4) : from;
    if (from == kNoSquare || to == kNoSquare) {
      if (dropped) dropped->push_back(line);
      continue;
    }
    commands.push_back(code + TwoDigits(from) + (twoSquares ? TwoDigits(to) : ""));
  }
  return commands;
}

// ---------------------------------------------------------------------------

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
  fPastBoards[0] = fStartingChessBoard;
  fPositionInformation.Board = fStartingChessBoard;
}

TEbookController::~TEbookController() = default;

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
  TAV_ASSERT(!fileName.empty(), "The file name cannot be blank.", kUnit);
  fFileName = fileName;
  if (createNewBook && !fBook->CreateDatabase(fileName)) return false;
  fBook->OpenDatabase(fileName);
  fBookIsOpen = true;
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
    if (!loaded) GetPositionInformation();
  } catch (const std::exception&) {
    fBook->CloseDatabase();
    fBookIsOpen = false;
    fPrompts.Message(
        "This ebook appears to be damaged and cannot be opened. Please email Orsolan with the "
        "error messages.\rGetPositionInformation() threw an exception.");
    return false;
  }
  RefreshDisplays();
  RedrawDiagram();
  if (createNewBook && !BookOpenedReadOnly()) {
    MarkChanged();
    UpdateTheBook();
  }
  return true;
}

void TEbookController::Close() {
  Guarded("There was an exception during FormClose() with UpdateTheBook()",
          [&] { UpdateTheBook(); });
  Guarded("There was an exception during FormClose() with UpdateBookFormSize()", [&] {
    if (fBookIsOpen) fView.SaveWindowSizes();
  });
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

bool TEbookController::HasThisBoard(const ChessBoardType& board) {
  return fBook->BoardExists(board);
}

std::vector<ChessMoveType> TEbookController::GetMoves() const {
  if (!(fPastBoards[0] == InitialBoard())) return {};
  return {fPastMoves.begin() + 1, fPastMoves.begin() + 1 + fNumberOfPliesPlayed};
}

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
  for (int ply = 1; ply <= fNumberOfPliesPlayed; ++ply) {
    scratch.SetBoard(fPastBoards[ply - 1]);
    std::string notation = scratch.NotationFor(fPastMoves[ply]);
    if (notation.empty()) continue;
    AppendDiacritic(notation, fPastMoves[ply].Diacritic);
    fPastNotations[ply] = notation;
  }
  fPastMovesNeedRefreshed = true;
  if (!fBookIsOpen) return;
  GetPositionInformation();
  RefreshDisplays();
  RedrawDiagram();
}

// ---- the current position ---------------------------------------------------

void TEbookController::GetPositionInformation() {
  fPositionInformation.Board = fParser.GetBoard();
  fListOfOtherEbooksWithCurrentPosition.clear();
  if (fSettings.ShowInterbookTranspositions)
    fListOfOtherEbooksWithCurrentPosition =
        fHost.GetOtherEbooksContainingThisBoard(fPositionInformation.Board, fFileName);
  {
    TFlagScope filling(fFlagUpdatingCommentsFromDatabase);
    fBook->FillInEverything(fPositionInformation);
    fView.CommentsLoaded();
  }
  if (fPositionInformation.Certainty < 0 || fPositionInformation.Certainty > 3)
    fPositionInformation.Certainty = 0;
  fBookNeedsUpdated = false;
  GatherCandidateInformation();
  FillCandidatePane();
}

void TEbookController::GatherCandidateInformation() {
  fOrder.clear();
  int i = 0;
  while (i < fPositionInformation.NumberOfCandidates) {
    bool shown = false;
    const int countBefore = fPositionInformation.NumberOfCandidates;
    try {
      shown = GetInformationForCandidate(i);
    } catch (const EDatabaseProblem& e) {
      // The store has shown its own statement errors already.
      if (!dynamic_cast<const sql::SqliteError*>(&e)) fPrompts.Message(e.what());
      break;  // the list keeps the candidates before this one
    }
    if (shown) fOrder.push_back(i);
    // A candidate taken out of the record moved the next one into place i.
    if (fPositionInformation.NumberOfCandidates == countBefore) ++i;
  }
  SortCandidates();
}

bool TEbookController::GetInformationForCandidate(int i) {
  TCandidateRecord& c = fPositionInformation.CandidateArray[i];
  c.InLoadedGame = false;
  if (fHost.GameIsLoaded()) {
    bool inGame = fHost.GameHasThisMove(fNumberOfPliesPlayed + 1, c.Move);
    for (int ply = 1; inGame && ply <= fNumberOfPliesPlayed; ++ply)
      inGame = fHost.GameHasThisMove(ply, fPastMoves[ply]);
    c.InLoadedGame = inGame;
  }
  std::string notation = fParser.NotationFor(c.Move);
  if (notation.empty()) {
    fPrompts.Message("GetInformationForCandidate() has an illegal move");
    // A read-only ebook keeps the record as it is; the list just leaves the
    // move out. Otherwise the move goes, and the record is written later.
    if (BookOpenedReadOnly()) return false;
    std::move(fPositionInformation.CandidateArray.begin() + i + 1,
              fPositionInformation.CandidateArray.begin() + fPositionInformation.NumberOfCandidates,
              fPositionInformation.CandidateArray.begin() + i);
    --fPositionInformation.NumberOfCandidates;
    MarkChanged();
    return false;
  }
  const ChessBoardType after = BoardAfterMove(fParser.GetBoard(), c.Move);
  if (fHost.GameTreeIsOpen()) {
    const std::optional<TGameTreeResults> results = fHost.GameTreeResults(after);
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
  AppendDiacritic(notation, c.Move.Diacritic);
  c.Notation = CutToCharacters(notation, kMaxNotationLength);
  return true;
}

void TEbookController::SortCandidates() {
  std::sort(fOrder.begin(), fOrder.end());
  if (fOrder.size() < 2 || fSettings.SortCandidatesBy == kSortCandidatesNotAtAll) return;
  const bool white = fParser.WhiteOnMove();
  const auto& c = fPositionInformation.CandidateArray;
  const auto better = [&](const TCandidateRecord& k, const TCandidateRecord& j) {
    if (fSettings.SortCandidatesBy == kSortCandidatesByNumericAssessment) {
      if (k.NumericAssessment == j.NumericAssessment) return false;
      return white ? k.NumericAssessment > j.NumericAssessment
                   : k.NumericAssessment < j.NumericAssessment;
    }
    return CandidateComesFirst(k, j, white, fSettings.FavorUnclearOverEquality);
  };
  // The exchange pass: each place j takes every later candidate that is better.
  for (std::size_t j = 0; j + 1 < fOrder.size(); ++j)
    for (std::size_t k = j + 1; k < fOrder.size(); ++k)
      if (better(c[fOrder[k]], c[fOrder[j]])) std::swap(fOrder[j], fOrder[k]);
}

void TEbookController::BuildRows() {
  fRows.clear();
  const bool white = fParser.WhiteOnMove();
  for (int index : fOrder) {
    const TCandidateRecord& c = fPositionInformation.CandidateArray[index];
    TCandidateRowData row;
    row.Index = index;
    row.MoveNotation = (white ? "" : "...") + c.Notation;
    row.NumericAssessment = c.NumericAssessment;
    row.BacksolvedVariations = c.TotalPositions;
    row.BacksolvedRate = c.Rate;
    row.Red = c.RedHighlight;
    row.Yellow = c.YellowHighlight;
    row.Green = c.GreenHighlight;
    row.ZovuVedadiWhiteWins = c.ZovuVedadiWhiteWins;
    row.ZovuVedadiDraws = c.ZovuVedadiDraws;
    row.ZovuVedadiBlackWins = c.ZovuVedadiBlackWins;
    row.InLoadedGame = c.InLoadedGame;
    fRows.push_back(std::move(row));
  }
  if (fHighlightedRow >= int(fRows.size())) fHighlightedRow = int(fRows.size()) - 1;
}

void TEbookController::FillCandidatePane() {
  BuildRows();
  fHighlightedRow = fRows.empty() ? -1 : 0;
  fView.CandidatesChanged();
}

void TEbookController::SetHighlightedRow(int row) {
  if (row >= -1 && row < int(fRows.size())) fHighlightedRow = row;
}

int TEbookController::StoredIndexOfHighlight() const {
  return fHighlightedRow >= 0 && fHighlightedRow < int(fRows.size()) ? fRows[fHighlightedRow].Index
                                                                     : -1;
}

int TEbookController::RowOfStored(int index) const {
  for (std::size_t r = 0; r < fRows.size(); ++r)
    if (fRows[r].Index == index) return int(r);
  return -1;
}

int TEbookController::RowOfMove(const ChessMoveType& move) const {
  for (std::size_t r = 0; r < fRows.size(); ++r)
    if (MovesAreEqual(fPositionInformation.CandidateArray[fRows[r].Index].Move, move))
      return int(r);
  return -1;
}

void TEbookController::RefreshDisplays() {
  TFlagScope refreshing(fFlagRefreshingDisplays);
  std::vector<std::string> dropped;
  const std::vector<std::string> commands =
      DiagramCommandsFor(fPositionInformation.fScriptCommands, &dropped);
  for (const std::string& d : dropped)
    fView.Log("Script command with a square off the board: " + d);
  fView.ShowScriptCommands(commands);
  if (!fRows.empty() && fBackedUpFromMove) {
    const int row = RowOfMove(*fBackedUpFromMove);
    if (row >= 0) {
      fHighlightedRow = row;
      fView.HighlightChanged();
    }
  }
  fBoardName.clear();
  fBook->GetNameForThisBoard(fParser.GetBoard(), fBoardName);
  fView.DisplaysChanged();
  fCommentsNeedRefreshed = true;
  fPastMovesNeedRefreshed = true;
  if (fOpeningCodeShown != fPositionInformation.OpeningCode) fOpeningCodeNeedsRefreshed = true;
  fView.StartDelayedRefreshTimer();
}

void TEbookController::DelayedRefresh() {
  if (fSettings.UseKeylineDescriptions) ShowOpeningDescription();
  if (fPastMovesNeedRefreshed) {
    fPastMovesNeedRefreshed = false;
    FillPastMovesGrid();
    fView.PastMovesChanged();
  }
  if (fOpeningCodeNeedsRefreshed) {
    fOpeningCodeNeedsRefreshed = false;
    fOpeningCodeShown = fPositionInformation.OpeningCode;
    fView.OpeningChanged();
  }
  fCommentsNeedRefreshed = false;
  fView.PositionSettled();
}

void TEbookController::ShowOpeningDescription() {
  const int ply = fNumberOfPliesPlayed;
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

std::string TEbookController::KeylineDescriptionText() const {
  if (fKeyline.empty()) return "";
  return fKeyline.back().Code + "  " + fKeyline.back().Description;
}

void TEbookController::FillPastMovesGrid() {
  const bool whiteStarts = fPastBoards[0].WhiteOnMove;
  const int n = fNumberOfPliesPlayed;
  const int rows = whiteStarts ? (n + 2) / 2 : (n + 3) / 2;
  fGrid.assign(rows, {});
  if (!whiteStarts) fGrid[0][0].Text = "1. ...";
  fLastPlyCell = {-1, -1};
  for (int ply = 1; ply <= n; ++ply) {
    const int slot = whiteStarts ? ply - 1 : ply;
    const int row = slot / 2, column = slot % 2;
    TPastMovesCell& cell = fGrid[row][column];
    cell.Ply = ply;
    cell.Text =
        column == 0 ? std::to_string(row + 1) + ". " + fPastNotations[ply] : fPastNotations[ply];
    if (ply == n) fLastPlyCell = {row, column};
  }
}

void TEbookController::RedrawDiagram() {
  fView.ShowBoard(fParser.GetBoard(), DiagramCommandsFor(fPositionInformation.fScriptCommands));
}

void TEbookController::UpdateTheBook() {
  if (!fBookIsOpen || !fBookNeedsUpdated || BookOpenedReadOnly()) return;
  if (fTraining) {
    // Training never changes position records.
    fBookNeedsUpdated = false;
    return;
  }
  TBusyScope busy(fView);
  fPositionInformation.Board = fParser.GetBoard();
  fBook->UpdateEverything(fPositionInformation);
  fBookNeedsUpdated = false;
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

std::string TEbookController::MultipleTakeBackText() const {
  return fPositionInformation.NumberOfUnCandidates >= 2 ? "T" : " ";
}

std::string TEbookController::CommentText() const {
  std::string text;
  for (std::size_t i = 0; i < fPositionInformation.fComments.size(); ++i) {
    if (i) text += '\n';
    text += fPositionInformation.fComments[i];
  }
  return text;
}

// ---- moving forward -----------------------------------------------------------

bool TEbookController::MakeMove(std::string notation, const ChessMoveType& move, bool animate) {
  if (fNumberOfPliesPlayed >= kMaxPlies) {
    fPrompts.Message("MakeMove() No more moves can be played.");
    return false;
  }
  if (const std::size_t comma = notation.find(','); comma != std::string::npos)
    notation.resize(comma);
  // The move is resolved by its squares, so the notation's letters never
  // decide whether it is legal.
  if (fParser.NotationFor(move).empty()) {
    fPrompts.Message("MakeMove() Illegal move");
    return false;
  }
  ChessMoveType played = fParser.GetChessMove();
  played.Diacritic = move.Diacritic;
  const ChessBoardType before = fParser.GetBoard();
  fParser.MakeMoveNotation();
  if (animate)
    fView.ShowMove(before, played, fParser.GetBoard(), fParser.RefreshSquare1(),
                   fParser.RefreshSquare2(), true);
  RecordPlayedMove(before, played, notation);
  fBackedUpFromMove.reset();
  return true;
}

void TEbookController::RecordPlayedMove(const ChessBoardType& before, const ChessMoveType& move,
                                        const std::string& notation) {
  const int n = ++fNumberOfPliesPlayed;
  fPastUnMoves[n] = MakeUnMove(before, move);
  fPastBoards[n] = fParser.GetBoard();
  fPastMoves[n] = move;
  fPastNotations[n] = CutToCharacters(notation, kMaxNotationLength);
  fPastRefreshSquares[n] = {fParser.RefreshSquare1(), fParser.RefreshSquare2()};
  fPastMovesNeedRefreshed = true;
}

void TEbookController::PlayHighlightedCandidate() {
  if (fCalled_PlayHighlightedCandidate) return;
  TFlagScope guard(fCalled_PlayHighlightedCandidate);
  const int index = StoredIndexOfHighlight();
  if (index < 0) {
    fPrompts.Beep();
    return;
  }
  UpdateTheBook();
  const TCandidateRecord candidate = fPositionInformation.CandidateArray[index];
  if (MakeMove(candidate.Notation, candidate.Move, true)) GetPositionInformation();
}

void TEbookController::HandleSelectedMove() {
  PlayHighlightedCandidate();
  RefreshDisplays();
}

void TEbookController::CandidateClicked(int row) {
  SetHighlightedRow(row);
  ++fNumberOfCandidateMoveClicks;
  fView.StartCandidateClickTimer();
}

void TEbookController::HandleCandidateClicks() {
  while (fNumberOfCandidateMoveClicks > 0) {
    --fNumberOfCandidateMoveClicks;
    HandleSelectedMove();
  }
}

void TEbookController::HandleDraggedMove(ChessMoveType move) {
  if (fNumberOfPliesPlayed >= kMaxPlies) {
    fPrompts.Message("HandleDraggedMove(), No more moves can be played");
    RedrawDiagram();
    return;
  }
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
  const int count = fPositionInformation.NumberOfCandidates;
  int found = -1;
  for (int i = 0; i < count; ++i)
    if (MovesAreEqual(fPositionInformation.CandidateArray[i].Move, move)) found = i;
  if (found < 0) {
    if (!fTraining) {
      // A move that cannot become a candidate is not played either.
      if (!AddCandidate(move, notation)) {
        RedrawDiagram();
        return;
      }
      MarkChanged();
    }
  } else {
    move.Diacritic = fPositionInformation.CandidateArray[found].Move.Diacritic;
    AppendDiacritic(notation, move.Diacritic);
  }
  TFlagScope making(fUserIsMakingAMove);
  UpdateTheBook();
  const ChessBoardType before = fParser.GetBoard();
  fParser.NotationFor(move);
  ChessMoveType played = fParser.GetChessMove();
  played.Diacritic = move.Diacritic;
  fParser.MakeMoveNotation();
  fView.ShowMove(before, played, fParser.GetBoard(), fParser.RefreshSquare1(),
                 fParser.RefreshSquare2(), false);
  RecordPlayedMove(before, played, notation);
  fBackedUpFromMove.reset();
  GetPositionInformation();
  RegisterTransposition();
  RefreshDisplays();
  RedrawDiagram();
}

void TEbookController::RegisterTransposition() {
  const TUnMove& unMove = fPastUnMoves[fNumberOfPliesPlayed];
  TPositionInformation& p = fPositionInformation;
  if (UnCandidatesContainUnMove(unMove, p.NumberOfUnCandidates, p.UnCandidateArray)) return;
  if (p.NumberOfUnCandidates >= kMaxCandidates) return;
  p.UnCandidateArray[p.NumberOfUnCandidates++] = unMove;
  MarkChanged();
}

void TEbookController::PlayEnteredMove(const std::string& text) {
  if (fNumberOfPliesPlayed >= kMaxPlies) {
    fPrompts.Message("No more moves can be played.");
    return;
  }
  UpdateTheBook();
  if (CharacterCount(text) <= 1) {
    fPrompts.Beep();
    return;
  }
  const DiacriticType typedSymbol = DiacriticFromText(text);
  // Coordinates are read before cleaning, which would drop a promotion letter.
  const std::size_t first = text.find_first_not_of(" \t");
  const std::string raw = first == std::string::npos ? "" : text.substr(first);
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
  fView.MoveBoxCleared();
  ChessMoveType move = fParser.GetChessMove();
  move.Diacritic = typedSymbol;
  std::string notation = fParser.NotationFor(move);
  const int count = fPositionInformation.NumberOfCandidates;
  int found = -1;
  for (int i = 0; i < count; ++i)
    if (MovesAreEqual(fPositionInformation.CandidateArray[i].Move, move)) found = i;
  if (found >= 0) {
    // Without a typed symbol the line shows the candidate's own.
    if (typedSymbol == kNoDiacritic)
      move.Diacritic = fPositionInformation.CandidateArray[found].Move.Diacritic;
    AppendDiacritic(notation, move.Diacritic);
  } else {
    AppendDiacritic(notation, move.Diacritic);
    if (!AddCandidate(move, notation)) return;
    MarkChanged();
  }
  UpdateTheBook();
  if (!MakeMove(notation, move, true)) return;
  GetPositionInformation();
  RegisterTransposition();
  RefreshDisplays();
}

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
  const int index = p.NumberOfCandidates++;
  TCandidateRecord& c = p.CandidateArray[index];
  c = TCandidateRecord{};
  c.Move = move;
  c.Notation = notation;
  if (!fBook->BoardExists(after) && !BookOpenedReadOnly()) {
    // The new position is stored at once and inherits from this one.
    TPositionInformation next;
    next.Board = after;
    next.BacksolvedInformantRate = p.BacksolvedInformantRate;
    next.StaticInformantRate = p.StaticInformantRate;
    next.OpeningCode = p.OpeningCode;
    next.Certainty = p.Certainty;
    next.TotalVariationsInTree = 1;
    next.NumericAssessment = kNoNumericAssessment;
    fBook->UpdateEverything(next, nullptr);
  }
  if (GetInformationForCandidate(index)) fOrder.push_back(index);
  BuildRows();
  fView.CandidatesChanged();
  if (fSettings.WantsRealTimeBackSolving) fView.DisplaysChanged();
  return true;
}

void TEbookController::ForwardToNextBranch() {
  if (fCalled_ForwardToNextBranch) {
    if (fSettings.DebugBeepForOvercalls) fPrompts.Beep();
    return;
  }
  TFlagScope guard(fCalled_ForwardToNextBranch);
  if (fPositionInformation.NumberOfCandidates == 0 || fRows.empty()) {
    fPrompts.Message("VCRNextBranchButtonClick() - There are no candidates.");
    return;
  }
  {
    TBusyScope busy(fView);
    do {
      const int before = fNumberOfPliesPlayed;
      PlayHighlightedCandidate();
      if (fNumberOfPliesPlayed == before) break;
    } while (fPositionInformation.NumberOfCandidates == 1 &&
             !PositionRepeatsInLine(fParser.GetBoard()));
  }
  RefreshDisplays();
}

bool TEbookController::PositionRepeatsInLine(const ChessBoardType& board) const {
  for (int ply = 1; ply < fNumberOfPliesPlayed; ++ply)
    if (fPastBoards[ply] == board) return true;
  return false;
}

// ---- moving back ----------------------------------------------------------------

void TEbookController::LoadBoard(const ChessBoardType& board) {
  fParser.SetBoard(board);
}

void TEbookController::StepBack() {
  fBackedUpFromMove = fPastMoves[fNumberOfPliesPlayed];
  --fNumberOfPliesPlayed;
  fPastMovesNeedRefreshed = true;
  LoadBoard(fPastBoards[fNumberOfPliesPlayed]);
}

void TEbookController::AfterBackwardSteps() {
  GetPositionInformation();
  RedrawDiagram();
  RefreshDisplays();
}

void TEbookController::BackOnePly() {
  UpdateTheBook();
  if (fNumberOfPliesPlayed == 0) {
    fPrompts.Beep();
    return;
  }
  StepBack();
  AfterBackwardSteps();
}

void TEbookController::BackToStart() {
  UpdateTheBook();
  if (fNumberOfPliesPlayed == 0) {
    fPrompts.Beep();
    return;
  }
  if (fSettings.WantsRealTimeBackSolving) {
    // Every position on the way is loaded and its own edits written.
    TBusyScope busy(fView);
    while (fNumberOfPliesPlayed > 0) {
      StepBack();
      GetPositionInformation();
      UpdateTheBook();
    }
  } else {
    fNumberOfPliesPlayed = 0;
    fPastMovesNeedRefreshed = true;
    LoadBoard(fPastBoards[0]);
  }
  fBackedUpFromMove = fPastMoves[1];
  AfterBackwardSteps();
}

void TEbookController::BackToLastBranch() {
  UpdateTheBook();
  if (fNumberOfPliesPlayed == 0) {
    fPrompts.Beep();
    return;
  }
  {
    TBusyScope busy(fView);
    do {
      StepBack();
      GetPositionInformation();
      if (fSettings.WantsRealTimeBackSolving) UpdateTheBook();
    } while (fPositionInformation.NumberOfCandidates == 1 && fNumberOfPliesPlayed > 0);
  }
  fBackedUpFromMove = fPastMoves[fNumberOfPliesPlayed + 1];
  RedrawDiagram();
  RefreshDisplays();
}

void TEbookController::PastMovesCellClicked(int row, int column) {
  const int p = fPastBoards[0].WhiteOnMove ? 2 * row + column : std::max(0, 2 * row + column - 1);
  if (row < 0 || column < 0 || column > 1 || fNumberOfPliesPlayed <= p) return;
  UpdateTheBook();
  while (fNumberOfPliesPlayed > p) StepBack();
  AfterBackwardSteps();
}

void TEbookController::JumpToStartingPosition() {
  UpdateTheBook();
  SetStartingPosition(fStartingChessBoard);
}

void TEbookController::SetStartingPosition(const ChessBoardType& board) {
  LoadBoard(board);
  fBackedUpFromMove.reset();
  fNumberOfPliesPlayed = 0;
  fPastBoards[0] = board;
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
  if (!BookOpenedReadOnly()) return false;
  fPrompts.Message(kReadOnlyMessage);
  return true;
}

void TEbookController::DeleteCandidate(int row) {
  if (BookOpenedReadOnly()) return;
  if (row < 0 || row >= int(fRows.size())) {
    fPrompts.Beep();
    return;
  }
  const int index = fOrder[row];
  TPositionInformation& p = fPositionInformation;
  std::move(p.CandidateArray.begin() + index + 1, p.CandidateArray.begin() + p.NumberOfCandidates,
            p.CandidateArray.begin() + index);
  --p.NumberOfCandidates;
  fOrder.erase(fOrder.begin() + row);
  for (int& i : fOrder)
    if (i > index) --i;
  BuildRows();
  fHighlightedRow = fRows.empty() ? -1 : std::min(row, int(fRows.size()) - 1);
  MarkChanged();
  fView.CandidatesChanged();
  fView.DisplaysChanged();
}

void TEbookController::DeleteHighlightedCandidate() {
  if (fHighlightedRow < 0) {
    fPrompts.Message("No candidate is highlighted.");
    return;
  }
  DeleteCandidate(fHighlightedRow);
}

void TEbookController::AddMovesThatTranspose() {
  if (RefuseReadOnly()) return;
  int count = 0;
  const ChessBoardType board = fParser.GetBoard();
  const auto finish = [&] {
    fView.MoveBoxCleared();
    UpdateTheBook();
    LoadBoard(board);
    GetPositionInformation();
    RefreshDisplays();
  };
  try {
    for (const ChessMoveType& move : fParser.LegalMoves()) {
      if (CandidatesContainMove(move, fPositionInformation.NumberOfCandidates,
                                fPositionInformation.CandidateArray))
        continue;
      if (!fBook->BoardExists(BoardAfterMove(board, move))) continue;
      if (!AddCandidate(move, fParser.NotationFor(move))) break;
      MarkChanged();
      ++count;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (count == 0)
    fPrompts.Message("No moves were found that transposed to any existing positions.");
}

void TEbookController::ChangeDiacriticTo(DiacriticType diacritic) {
  if (RefuseReadOnly()) return;
  if (!fFlagRefreshingDisplays) MarkChanged();
  const int index = StoredIndexOfHighlight();
  if (index >= 0) {
    TCandidateRecord& c = fPositionInformation.CandidateArray[index];
    c.Move.Diacritic = diacritic;
    std::string notation = fParser.NotationFor(c.Move);
    AppendDiacritic(notation, diacritic);
    c.Notation = notation;
    const int row = fHighlightedRow;
    BuildRows();
    fHighlightedRow = row;
    fView.CandidatesChanged();
    return;
  }
  if (fNumberOfPliesPlayed >= 1) ChangeDiacriticOfLastMove(diacritic);
}

void TEbookController::ChangeDiacriticOfLastMove(DiacriticType diacritic) {
  UpdateTheBook();
  const int n = fNumberOfPliesPlayed;
  LoadBoard(fPastBoards[n - 1]);
  GetPositionInformation();
  TPositionInformation& p = fPositionInformation;
  for (int i = 0; i < p.NumberOfCandidates; ++i) {
    if (!MovesAreEqual(p.CandidateArray[i].Move, fPastMoves[n])) continue;
    p.CandidateArray[i].Move.Diacritic = diacritic;
    p.Board = fParser.GetBoard();
    fBook->UpdateEverything(p);
    break;
  }
  fPastMoves[n].Diacritic = diacritic;
  std::string notation = fParser.NotationFor(fPastMoves[n]);
  AppendDiacritic(notation, diacritic);
  fPastNotations[n] = notation;
  FillPastMovesGrid();
  fView.PastMovesChanged();
  LoadBoard(fPastBoards[n]);
  GetPositionInformation();
  RefreshDisplays();
}

void TEbookController::MarkSelectedCandidate(TCandidateColorMark mark) {
  if (RefuseReadOnly()) return;
  const int index = StoredIndexOfHighlight();
  if (index < 0) {
    fPrompts.Message("No candidate is highlighted.");
    return;
  }
  TCandidateRecord& c = fPositionInformation.CandidateArray[index];
  c.SetMark(mark, !c.HasMark(mark));
  const int row = fHighlightedRow;
  BuildRows();
  fHighlightedRow = row;
  fView.CandidatesChanged();
  MarkChanged();
}

void TEbookController::MoveCandidateUp() {
  if (RefuseReadOnly()) return;
  if (fHighlightedRow < 0) {
    fPrompts.Information("No candidate move is highlighted.");
    return;
  }
  if (fHighlightedRow == 0) {
    fPrompts.Information("The candidate move is already on top.");
    return;
  }
  // The two rows the user sees exchange their stored places; the display
  // order is then computed again from the new stored order.
  const int upper = fOrder[fHighlightedRow - 1], lower = fOrder[fHighlightedRow];
  std::swap(fPositionInformation.CandidateArray[upper], fPositionInformation.CandidateArray[lower]);
  SortCandidates();
  BuildRows();
  fHighlightedRow = RowOfStored(upper);
  fView.CandidatesChanged();
  MarkChanged();
}

void TEbookController::MoveCandidateDown() {
  if (RefuseReadOnly()) return;
  if (fHighlightedRow < 0) {
    fPrompts.Information("No candidate move is highlighted.");
    return;
  }
  if (fHighlightedRow + 1 >= int(fRows.size())) {
    fPrompts.Information("The candidate move is already at the bottom.");
    return;
  }
  const int lower = fOrder[fHighlightedRow + 1], upper = fOrder[fHighlightedRow];
  std::swap(fPositionInformation.CandidateArray[upper], fPositionInformation.CandidateArray[lower]);
  SortCandidates();
  BuildRows();
  fHighlightedRow = RowOfStored(lower);
  fView.CandidatesChanged();
  MarkChanged();
}

// ---- the position's annotations ----------------------------------------------------

void TEbookController::SetStaticInformantRate(InformantRateType rate) {
  if (BookOpenedReadOnly() || !IsValidInformantRate(rate)) return;
  TPositionInformation& p = fPositionInformation;
  bool changed = false;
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
}

void TEbookController::SetCertainty(double value) {
  const int certainty = std::clamp(int(std::lround(value)), 0, 3);
  if (certainty == fPositionInformation.Certainty) return;
  fPositionInformation.Certainty = certainty;
  if (!fFlagRefreshingDisplays) MarkChanged();
}

void TEbookController::AskToEditAssessment() {
  const int current = fPositionInformation.NumericAssessment == kNoNumericAssessment
                          ? 0
                          : fPositionInformation.NumericAssessment;
  const std::optional<int> value = fDialogs.EditNumericAssessment(current);
  if (!value) return;
  // -32768 means "no assessment"; the stored value is 16 bits.
  fPositionInformation.NumericAssessment = std::clamp(*value, -32767, 32767);
  fView.DisplaysChanged();
  MarkChanged();
}

void TEbookController::AskToDeleteAssessment() {
  if (fPositionInformation.NumericAssessment == kNoNumericAssessment) {
    fPrompts.Message("This position has no numeric assessment.");
    return;
  }
  if (fPrompts.Question("Are you sure you want to delete the assessment?", true) != Answer::kYes)
    return;
  fPositionInformation.NumericAssessment = kNoNumericAssessment;
  fView.DisplaysChanged();
  MarkChanged();
}

void TEbookController::CommentEdited(const std::string& text) {
  if (fFlagUpdatingCommentsFromDatabase) return;
  fPositionInformation.fComments = SplitLines(text);
  MarkChanged();
}

// ---- names, jumps, FEN -------------------------------------------------------------------

void TEbookController::AskToEditPositionName() {
  if (RefuseReadOnly()) return;
  const std::string oldName = fBoardName;
  const std::optional<std::string> typed = fDialogs.EditPositionName(oldName);
  if (!typed) return;
  const ChessBoardType board = fParser.GetBoard();
  // A named position must exist in the ebook for its name to be found again.
  if (!fBook->BoardExists(board)) {
    MarkChanged();
    UpdateTheBook();
  }
  const std::optional<std::string> name = RenameBoard(*fBook, fPrompts, board, oldName, *typed);
  if (!name) return;
  fBoardName = *name;
  fView.DisplaysChanged();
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
  std::string highlight = fLastBoardNameJumpedTo;
  if (highlight.empty()) fBook->GetNameForThisBoard(fPastBoards[0], highlight);
  if (highlight.empty()) highlight = fBoardName;
  TJumpToBoard list(*fBook, fPrompts, fDialogs, highlight);
  const std::optional<std::string> chosen = fDialogs.JumpToBoard(list);
  // Names may have changed in the window, the current one too.
  fBoardName.clear();
  fBook->GetNameForThisBoard(fParser.GetBoard(), fBoardName);
  fView.DisplaysChanged();
  if (!chosen) return;
  ChessBoardType board;
  if (!fBook->GetBoardForThisName(*chosen, board) || !CheckPlayablePosition(board)) {
    fPrompts.Message("There was a problem jumping to the position.");
    return;
  }
  SetStartingPositionFromJump(board);
  fLastBoardNameJumpedTo = *chosen;
}

void TEbookController::JumpToBoardName(bool next) {
  if (fBook->NumberOfBoardNames() == 0) {
    fPrompts.Message("There are no named boards in this book.");
    return;
  }
  std::string name = fLastBoardNameJumpedTo;
  if (name.empty()) fBook->GetNameForThisBoard(fPastBoards[0], name);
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
  for (const ChessMoveType& move : moves) {
    const TPositionInformation& p = fPositionInformation;
    if (p.NumberOfCandidates == 0) break;
    int found = -1;
    for (int i = 0; i < p.NumberOfCandidates && found < 0; ++i)
      if (MovesAreEqual(p.CandidateArray[i].Move, move)) found = i;
    if (found < 0) break;
    const TCandidateRecord candidate = p.CandidateArray[found];
    if (fParser.NotationFor(candidate.Move).empty()) {
      fPrompts.Message("ReadBookmark() Illegal move");
      break;
    }
    if (!MakeMove(candidate.Notation, candidate.Move, false)) break;
    GetPositionInformation();
  }
}

void TEbookController::UpdateBookMark() {
  if (!fBookIsOpen || BookOpenedReadOnly()) return;
  fBook->SaveBookmark(fPastBoards[0],
                      {fPastMoves.begin() + 1, fPastMoves.begin() + 1 + fNumberOfPliesPlayed});
}

}  // namespace tav
