#pragma once
// What an ebook window does, without the window: the line of moves from a
// starting position to the current one, the current position's record and
// its candidates, every way of moving forward and back, adding and deleting
// candidates, the write-back of edits, the bookmark, transpositions, the
// candidate and position edits, position names, jumps and FEN exchange.
// The Qt window (TEbookWindow) is a view over it; tests drive it directly.
//
// Candidate order: the record keeps its candidates in the stored order,
// which only the user changes ("Move Up"/"Move Down"). The list shows them
// in a display order of its own (sorted by the settings), so sorting never
// rewrites the stored order.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "core/parser.h"
#include "core/position_information.h"
#include "ebook_window/ebook_interfaces.h"
#include "ebook_window/ebook_settings.h"
#include "store/book45.h"

namespace tav {

// One row of the candidate list as drawn.
struct TCandidateRowData {
  int Index = 0;             // place of the candidate in the stored order (0-based)
  std::string MoveNotation;  // "..." in front when Black is to move
  int NumericAssessment = kNoNumericAssessment;
  int BacksolvedVariations = 0;
  InformantRateType BacksolvedRate = kNoRate;
  bool Red = false;
  bool Yellow = false;
  bool Green = false;
  int ZovuVedadiWhiteWins = -1;
  int ZovuVedadiDraws = -1;
  int ZovuVedadiBlackWins = -1;
  bool InLoadedGame = false;
};

// A cell of the past-moves grid.
struct TPastMovesCell {
  std::string Text;
  int Ply = 0;  // 0: empty cell
};

// A click or a two-click move on the board, completed: the move to play, or
// nullopt with the square to mark as selected (kNoSquare: none).
struct TBoardInput {
  std::optional<ChessMoveType> Move;
  SquareType Selected = kNoSquare;
};
// `entered` as the board reports it (a click has from = to); `selected` the
// square marked by an earlier click, or kNoSquare.
TBoardInput ResolveBoardInput(const ChessMoveType& entered, SquareType selected);

// Script commands of a position as the diagram takes them; commands with a
// square off the board are left out and reported through `dropped`. An
// unknown code is an assertion.
std::vector<std::string> DiagramCommandsFor(const std::vector<std::string>& scriptCommands,
                                            std::vector<std::string>* dropped = nullptr);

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
  bool HasThisBoard(const ChessBoardType& board);
  // The line's moves; none when the line does not start at the standard
  // starting position.
  std::vector<ChessMoveType> GetMoves() const;
  void ProgramPreferencesChanged(const TEbookWindowSettings& settings);
  const TEbookWindowSettings& Settings() const { return fSettings; }

  // ---- the current position ----
  void GetPositionInformation();
  void RefreshDisplays();
  void DelayedRefresh();
  void RedrawDiagram();
  // Writes the current record when it was changed (never in a read-only
  // ebook, never in training).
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

  // ---- names, jumps, FEN ----
  void AskToEditPositionName();
  void AskToJumpToPosition();
  void JumpToNextBoardName();
  void JumpToPreviousBoardName();
  void AskToSetupPosition();
  void CopyFENToClipboard();
  void ImportFENFromClipboard();

  // ---- bookmark ----
  void ReadBookmark();
  void UpdateBookMark();

  // ---- what the window shows ----
  const ChessBoardType& CurrentBoard() const { return fParser.GetBoard(); }
  const TPositionInformation& PositionInformation() const { return fPositionInformation; }
  int NumberOfPliesPlayed() const { return fNumberOfPliesPlayed; }
  const ChessBoardType& PastBoard(int ply) const { return fPastBoards.at(ply); }
  const ChessMoveType& PastMove(int ply) const { return fPastMoves.at(ply); }
  const std::string& PastNotation(int ply) const { return fPastNotations.at(ply); }
  const std::vector<TCandidateRowData>& Rows() const { return fRows; }
  int HighlightedRow() const { return fHighlightedRow; }
  void SetHighlightedRow(int row);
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
  // The past-moves grid: rows of (White cell, Black cell), and the cell of
  // the last ply (row, column), or (-1, -1).
  const std::vector<std::array<TPastMovesCell, 2>>& PastMovesGrid() const { return fGrid; }
  std::pair<int, int> LastPlyCell() const { return fLastPlyCell; }
  // The comment editor's text (lines joined with "\n").
  std::string CommentText() const;
  bool RefreshingDisplays() const { return fFlagRefreshingDisplays; }
  bool UpdatingCommentsFromDatabase() const { return fFlagUpdatingCommentsFromDatabase; }
  bool Training() const { return fTraining; }
  bool UserIsMakingAMove() const { return fUserIsMakingAMove; }
  const std::string& LastBoardNameJumpedTo() const { return fLastBoardNameJumpedTo; }

 private:
  struct TKeylineEntry {
    int Ply;
    std::string Code;
    std::string Description;
  };

  void GatherCandidateInformation();
  // False when candidate i (stored place) was taken out of the list.
  bool GetInformationForCandidate(int i);
  void SortCandidates();
  void FillCandidatePane();
  void BuildRows();
  bool MakeMove(std::string notation, const ChessMoveType& move, bool animate);
  void RecordPlayedMove(const ChessBoardType& before, const ChessMoveType& move,
                        const std::string& notation);
  bool AddCandidate(ChessMoveType move, const std::string& notation);
  void DeleteCandidate(int row);
  void RegisterTransposition();
  void StepBack();
  void AfterBackwardSteps();
  void LoadBoard(const ChessBoardType& board);
  void ReloadCurrent();
  int StoredIndexOfHighlight() const;
  int RowOfStored(int index) const;
  int RowOfMove(const ChessMoveType& move) const;
  bool RefuseReadOnly();
  void FillPastMovesGrid();
  void ShowOpeningDescription();
  void ChangeDiacriticOfLastMove(DiacriticType diacritic);
  void SetStartingPositionFromJump(const ChessBoardType& board);
  void JumpToBoardName(bool next);
  template <class F>
  void Guarded(const std::string& text, F&& step);

  TEbookHost& fHost;
  TEbookView& fView;
  TEbookDialogs& fDialogs;
  Prompts& fPrompts;
  Clipboard& fClipboard;
  TEbookWindowSettings fSettings;
  std::unique_ptr<TBook45> fBook;
  TChessParser fParser;

  ChessBoardType fStartingChessBoard;
  int fNumberOfPliesPlayed = 0;
  // Index 1..500 used; fPastBoards[0] is the line's starting position.
  std::array<ChessMoveType, kMaxPlies + 1> fPastMoves{};
  std::array<std::string, kMaxPlies + 1> fPastNotations;
  std::array<ChessBoardType, kMaxPlies + 1> fPastBoards{};
  std::array<TUnMove, kMaxPlies + 1> fPastUnMoves{};
  std::array<std::array<SquareType, 2>, kMaxPlies + 1> fPastRefreshSquares{};
  std::optional<ChessMoveType> fBackedUpFromMove;
  TPositionInformation fPositionInformation;
  // The candidates the list shows (stored places) in display order.
  std::vector<int> fOrder;
  std::vector<TCandidateRowData> fRows;
  int fHighlightedRow = -1;

  bool fBookNeedsUpdated = false;
  bool fBookIsOpen = false;
  bool fTraining = false;
  int fNumberOfCandidateMoveClicks = 0;
  bool fCalled_PlayHighlightedCandidate = false;
  bool fCalled_ForwardToNextBranch = false;
  bool fFlagRefreshingDisplays = false;
  bool fFlagUpdatingCommentsFromDatabase = false;
  bool fCommentsNeedRefreshed = false;
  bool fPastMovesNeedRefreshed = false;
  bool fOpeningCodeNeedsRefreshed = false;
  bool fUserIsMakingAMove = false;
  std::vector<std::string> fListOfOtherEbooksWithCurrentPosition;
  std::vector<TKeylineEntry> fKeyline;
  std::string fFileName;
  std::string fLastBoardNameJumpedTo;
  std::string fBoardName;
  std::string fOpeningCodeShown;
  std::vector<std::array<TPastMovesCell, 2>> fGrid;
  std::pair<int, int> fLastPlyCell{-1, -1};
};

}  // namespace tav
