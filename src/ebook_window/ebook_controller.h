#pragma once
// What an ebook window does, without the window: it coordinates the line of
// moves from a starting position to the current one (TLine), the current
// position's record and its candidate list (TCandidateListModel), the store,
// the prompts and the view: every way of moving forward and back, adding and
// deleting candidates, the write-back of edits, the bookmark,
// transpositions, the candidate and position edits, position names, jumps
// and FEN exchange. The Qt window (TEbookWindow) is a view over it; tests
// drive it directly.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "core/parser.h"
#include "core/position_information.h"
#include "ebook_window/candidate_list_model.h"
#include "ebook_window/diagram_io.h"
#include "ebook_window/ebook_interfaces.h"
#include "ebook_window/ebook_settings.h"
#include "ebook_window/edit_history.h"
#include "ebook_window/line.h"
#include "store/backsolver.h"
#include "store/book45.h"

namespace tav {

// Training's say over the moves the user makes while it runs. The ebook
// controller asks before it plays a move of the user and tells after.
class TTrainingMoveCheck {
 public:
  virtual ~TTrainingMoveCheck() = default;
  // A move made on the board: its stored candidate place, or -1 for a move
  // that is not a candidate. False: the move is not played.
  virtual bool CheckDraggedMove(int storedIndex) = 0;
  // The move made on the board has been played and the position loaded.
  virtual void AfterDraggedMove() = 0;
  // A move typed into the "Move" box or played from the engine panel.
  virtual bool CheckEnteredMove(int storedIndex) = 0;
};

class TEbookController {
 public:
  TEbookController(TEbookHost& host, TEbookView& view, TEbookDialogs& dialogs, Prompts& prompts,
                   Clipboard& clipboard, const TEbookWindowSettings& settings);
  ~TEbookController();
  TEbookController(const TEbookController&) = delete;
  TEbookController& operator=(const TEbookController&) = delete;

  // ---- the ebook ----
  // Opens (with createNewBook first creates) the ebook and shows the line of
  // its bookmark. False when it was not opened (the user has been told).
  bool OpenDatabase(const std::string& fileName, bool createNewBook);
  // Closing: write-back, window sizes, bookmark, store; every step is
  // guarded so that a failure is shown and the next step still runs.
  void Close();
  const std::string& GetFileName() const { return fFileName; }
  TBook45& Store() { return *fBook; }
  bool BookIsOpen() const { return fBookIsOpen; }
  bool BookOpenedReadOnly() const;
  void SetReadOnly(bool readOnly);
  // The file was renamed (the store has it open under the new name).
  void FileRenamed() { fFileName = fBook->GetFileName(); }
  // Closes the file without writing anything back (the ebook is about to
  // be deleted).
  void CloseWithoutWriting();
  // The ebook's window settings back to their defaults, saved and applied
  // at once; the read-only mark stays as it is.
  void ResetEbookPreferences();
  bool HasThisBoard(const ChessBoardType& board);
  // The line's moves; none when the line does not start at the standard
  // starting position.
  std::vector<ChessMoveType> GetMoves() const;
  void ProgramPreferencesChanged(const TEbookWindowSettings& settings);
  const TEbookWindowSettings& Settings() const { return fSettings; }
  // Work that changes many records at once (a conversion into this ebook,
  // backsolving): the current record is written back first, and afterwards
  // the current position is shown as the store then holds it, also when the
  // work throws.
  void WorkOnStore(const std::function<void(TBook45&)>& work);

  // ---- the current position ----
  void GetPositionInformation();
  void RefreshDisplays();
  void DelayedRefresh();
  void RedrawDiagram();
  // Writes the current record when it was changed (never in a read-only
  // ebook, never in training). A comment typed since the last write becomes
  // an undo step of its own.
  void UpdateTheBook();
  void MarkChanged();
  bool BookNeedsUpdated() const { return fBookNeedsUpdated; }

  // ---- moving forward ----
  // The highlighted row is played (the play button, F9, right arrow).
  void HandleSelectedMove();
  void PlayHighlightedCandidate();
  // A click on a row: highlights it and queues one play for the click timer.
  void CandidateClicked(int row);
  void HandleCandidateClicks();
  // A move made on the board (after ResolveBoardInput).
  void HandleDraggedMove(ChessMoveType move);
  // Enter in the "Move" box.
  void PlayEnteredMove(const std::string& text);
  void ForwardToNextBranch();
  bool PositionRepeatsInLine(const ChessBoardType& board) const;

  // ---- moving back ----
  void BackOnePly();
  void BackToStart();
  void BackToLastBranch();
  void JumpToStartingPosition();
  void SetStartingPosition(const ChessBoardType& board);
  // A click in the past-moves grid.
  void PastMovesCellClicked(int row, int column);

  // ---- candidates ----
  void DeleteHighlightedCandidate();
  void AddMovesThatTranspose();
  // "Backsolve Now...": one pass over the positions reached from the
  // starting or the current position, under a progress window, with a
  // summary at the end.
  void BacksolveNow();
  // The backsolving preferences as the backsolver takes them.
  TBacksolveOptions BacksolveOptions() const;
  void ChangeDiacriticTo(DiacriticType diacritic);
  void MarkSelectedCandidate(TCandidateColorMark mark);
  void MoveCandidateUp();
  void MoveCandidateDown();

  // ---- the position's annotations ----
  // The informant-rate box: item 0 is no rate, items 1..9 codes 0..8.
  void SetStaticInformantRate(InformantRateType rate);
  void SetCertainty(double value);
  void AskToEditAssessment();
  void AskToDeleteAssessment();
  // The comment editor's text changed.
  void CommentEdited(const std::string& text);
  // Engine analysis pasted: false, after saying so, in a read-only ebook.
  bool CanPasteEngineAnalysis();
  // The line becomes the comment's first line and the assessment, when
  // given, the numeric assessment; both are stored at the write-back.
  void PasteEngineAnalysis(const std::string& line, std::optional<int> assessment);

  // ---- names, jumps, FEN ----
  void AskToEditPositionName();
  void AskToJumpToPosition();
  void JumpToNextBoardName();
  void JumpToPreviousBoardName();
  void AskToSetupPosition();
  void CopyFENToClipboard();
  void ImportFENFromClipboard();

  // Writes back, goes to the standard starting position and follows these
  // moves as far as each is a candidate (a jump from a report on the games).
  void JumpToLine(const std::vector<ChessMoveType>& moves);

  // ---- undo ----
  // Every change the user makes to the ebook from the window (a move added
  // by playing it, a candidate deleted or moved, its symbol and colour
  // marks, the position's rates, assessment, certainty, comment and name)
  // is one step, written in one transaction. Undo and Redo write a step's
  // rows back in one transaction and return to the position where it was
  // made when that position is on the line.
  void Undo();
  void Redo();
  const TEditHistory& History() const { return fHistory; }
  // Changes made to the ebook by other means (imports, ebook-level
  // commands) end what can be undone.
  void ClearEditHistory();

  // ---- bookmark ----
  void ReadBookmark();
  void UpdateBookMark();

  // ---- what the window shows ----
  const ChessBoardType& CurrentBoard() const { return fParser.GetBoard(); }
  const TPositionInformation& PositionInformation() const { return fPositionInformation; }
  const TLine& Line() const { return fLine; }
  int NumberOfPliesPlayed() const { return fLine.Plies(); }
  const std::vector<TCandidateRowData>& Rows() const { return fList.Rows(); }
  int HighlightedRow() const { return fList.Highlighted(); }
  void SetHighlightedRow(int row) { fList.SetHighlighted(row); }
  std::string SideToMoveText() const;
  InformantRateType StaticRate() const { return fPositionInformation.StaticInformantRate; }
  InformantRateType BacksolvedRate() const { return fPositionInformation.BacksolvedInformantRate; }
  // "" for none, "+35", "-120".
  std::string AssessmentText() const;
  int Certainty() const { return fPositionInformation.Certainty; }
  const std::string& BoardName() const { return fBoardName; }
  // "T" when the position is reached by two or more moves, else " ".
  std::string MultipleTakeBackText() const;
  const std::vector<std::string>& OtherEbooksWithCurrentPosition() const {
    return fListOfOtherEbooksWithCurrentPosition;
  }
  // The opening-code box and the description label.
  const std::string& OpeningCodeShown() const { return fOpeningCodeShown; }
  std::string KeylineDescriptionText() const;
  // The past-moves grid as last refreshed.
  const std::vector<std::array<TPastMovesCell, 2>>& PastMovesGrid() const { return fGrid.Rows; }
  std::pair<int, int> LastPlyCell() const { return fGrid.LastPlyCell; }
  // The comment editor's text (lines joined with "\n").
  std::string CommentText() const;
  bool RefreshingDisplays() const { return fFlagRefreshingDisplays; }
  bool UpdatingCommentsFromDatabase() const { return fFlagUpdatingCommentsFromDatabase; }
  bool Training() const { return fTraining; }
  // Training runs while a check is set (null: training stopped). In
  // training the write-back discards edits and moves the user makes go
  // through the check.
  void SetTraining(TTrainingMoveCheck* check);
  bool UserIsMakingAMove() const { return fUserIsMakingAMove; }
  const std::string& LastBoardNameJumpedTo() const { return fLastBoardNameJumpedTo; }

 private:
  struct TKeylineEntry {
    int Ply;
    std::string Code;
    std::string Description;
  };

  // How a move played shows on the board.
  enum class TShowMove { kNot, kAtOnce, kAnimated };

  void GatherCandidateInformation();
  // False when candidate i (stored place) was taken out of the list.
  bool GetInformationForCandidate(int i);
  void SortCandidates();
  void BuildRows();
  void FillCandidatePane();
  // The place of the candidate with this move in the record, or -1.
  int FindCandidate(const ChessMoveType& move) const;
  // Plays a move from the current position and appends it to the line:
  // the one way every move is played. False (the user told) when the line
  // is full or the move is illegal.
  bool MakeMove(std::string notation, const ChessMoveType& move, TShowMove show);
  // After a move the user made: the new position loaded, the way into it
  // recorded, the displays refreshed.
  void AfterUserMove();
  bool AddCandidate(ChessMoveType move, const std::string& notation);
  void DeleteCandidate(int row);
  // "Move Up" and "Move Down": the highlighted candidate and the one of this
  // row exchange their stored places.
  void ExchangeHighlightedWith(int row);
  void RegisterTransposition();
  void StepBack();
  // With WantsRealTimeBackSolving: the position just stepped back to takes
  // its backsolved values from its candidates' positions, and is written
  // when they changed.
  void RealTimeBacksolveStep();
  void AfterBackwardSteps();
  void LoadBoard(const ChessBoardType& board);
  bool RefuseReadOnly();
  void ShowOpeningDescription();
  void ChangeDiacriticOfLastMove(DiacriticType diacritic);
  void SetStartingPositionFromJump(const ChessBoardType& board);
  // Plays the moves from the current position while each is a candidate.
  void FollowCandidates(const std::vector<ChessMoveType>& moves);
  void JumpToBoardName(bool next);
  template <class F>
  void Guarded(const std::string& text, F&& step);
  // Runs a change the user makes as one undo step over the rows of
  // `boards` (the first is where the change is made): a comment pending
  // from before is written first as its own step; then the change, the
  // write-back of the record it marks, and every write it makes are one
  // transaction.
  template <class F>
  void UserEdit(const char* label, const std::vector<ChessBoardType>& boards, F&& change);
  template <class F>
  void RecordStep(std::string label, const std::vector<ChessBoardType>& boards, F&& change);
  void WriteRecord();
  // Back along the line to this position when the line passes it.
  void ReturnTo(const ChessBoardType& board);
  void AfterHistoryStep(const TEditStep& step);

  TEbookHost& fHost;
  TEbookView& fView;
  TEbookDialogs& fDialogs;
  Prompts& fPrompts;
  Clipboard& fClipboard;
  TEbookWindowSettings fSettings;
  std::unique_ptr<TBook45> fBook;
  TChessParser fParser;

  ChessBoardType fStartingChessBoard;
  TLine fLine;
  std::optional<ChessMoveType> fBackedUpFromMove;
  TPositionInformation fPositionInformation;
  TCandidateListModel fList;

  bool fBookNeedsUpdated = false;
  bool fBookIsOpen = false;
  bool fTraining = false;
  TTrainingMoveCheck* fTrainingCheck = nullptr;
  int fNumberOfCandidateMoveClicks = 0;
  bool fCalled_PlayHighlightedCandidate = false;
  bool fCalled_ForwardToNextBranch = false;
  bool fFlagRefreshingDisplays = false;
  bool fFlagUpdatingCommentsFromDatabase = false;
  bool fPastMovesNeedRefreshed = false;
  bool fOpeningCodeNeedsRefreshed = false;
  bool fUserIsMakingAMove = false;
  bool fInUserEdit = false;
  // The label of the step that writing the current record makes ("" when
  // what is marked changed is no edit of the user's).
  std::string fPendingEdit;
  TEditHistory fHistory;
  std::vector<std::string> fListOfOtherEbooksWithCurrentPosition;
  std::vector<TKeylineEntry> fKeyline;
  std::string fFileName;
  std::string fLastBoardNameJumpedTo;
  std::string fBoardName;
  std::string fOpeningCodeShown;
  TPastMovesGrid fGrid;
};

}  // namespace tav
