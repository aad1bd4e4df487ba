#pragma once
// How the ebook window's controller reaches the rest of the program: the
// main window (other open ebooks, the opening reference ebook, the game
// window and game tree), the window that shows it, and its modal dialogs.
// Tests implement them with scripted fakes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "pgn/pgn_import_job.h"

namespace tav {

class TBook45;
class TJumpToBoard;

// What edit commands say in an ebook opened read-only.
inline constexpr const char* kReadOnlyMessage = "This book was opened \"read only.\"";

// Win, draw and loss counts of a position in the open game tree.
struct TGameTreeResults {
  std::int32_t WhiteWins = -1;
  std::int32_t Draws = -1;
  std::int32_t BlackWins = -1;
  std::uint16_t LatestYear = 0;
};

class TEbookHost {
 public:
  virtual ~TEbookHost() = default;
  // Full file names of the other open ebooks that hold this position.
  virtual std::vector<std::string> GetOtherEbooksContainingThisBoard(
      const ChessBoardType& board, const std::string& ebookToIgnore) = 0;
  // The opening reference ebook, or null.
  virtual TBook45* Keyline() = 0;
  // The game window: whether a game is loaded and whether its ply (1-based)
  // is this move.
  virtual bool GameIsLoaded() { return false; }
  virtual bool GameHasThisMove(int /*ply*/, const ChessMoveType& /*move*/) { return false; }
  // The game tree: whether one is open, and the results of a position when
  // the tree holds it.
  virtual bool GameTreeIsOpen() { return false; }
  virtual std::optional<TGameTreeResults> GameTreeResults(const ChessBoardType& /*board*/) {
    return std::nullopt;
  }
};

// What the controller tells the window. Every call has a default that does
// nothing, so a test view overrides only what it watches.
class TEbookView {
 public:
  virtual ~TEbookView() = default;
  virtual void SetBusy(bool /*busy*/) {}
  // Problems that need no message box (drawing, left-out commands).
  virtual void Log(const std::string& /*text*/) {}
  // Show this position with these script commands (already checked).
  virtual void ShowBoard(const ChessBoardType& /*board*/,
                         const std::vector<std::string>& /*commands*/) {}
  // A move was played from `before`; animate it when the window animates,
  // then show `after`. r1, r2: other squares the move changed, or kNoSquare.
  virtual void ShowMove(const ChessBoardType& /*before*/, const ChessMoveType& /*move*/,
                        const ChessBoardType& /*after*/, SquareType /*r1*/, SquareType /*r2*/,
                        bool /*animate*/) {}
  // Replace the board's script commands (already checked).
  virtual void ShowScriptCommands(const std::vector<std::string>& /*commands*/) {}
  virtual void CandidatesChanged() {}
  virtual void HighlightChanged() {}
  // The controls panel (side to move, rates, assessment, certainty, name,
  // take-back indicator, transposition button).
  virtual void DisplaysChanged() {}
  // The comment editor is to show the record's comment.
  virtual void CommentsLoaded() {}
  virtual void PastMovesChanged() {}
  virtual void OpeningChanged() {}
  // The text the opening-code box holds now (the user may have typed there).
  virtual std::string OpeningCodeBoxText() const { return {}; }
  virtual void MoveBoxCleared() {}
  // What Undo and Redo would do has changed.
  virtual void HistoryChanged() {}
  virtual void StartDelayedRefreshTimer() {}
  virtual void StartCandidateClickTimer() {}
  // The position stays for now: the engine panel may send it.
  virtual void PositionSettled() {}
  // Steps of opening and closing that belong to the window.
  virtual void ApplyEbookPreferences() {}
  virtual void SaveWindowSizes() {}
  virtual void LeaveHost() {}
};

// A position set up in the setup window and the name typed there.
struct TSetupResult {
  ChessBoardType Board;
  std::string Name;
};

// What "About This Book" shows, each value as its text.
struct TAboutEbook {
  std::string BookName;  // the full file name
  std::string Positions;
  std::string PositionsWithNames;
  std::string ReadOnly;  // "YES" or "NO"
  std::string PositionsTrained;
  std::string DataVersion;
};

class TEbookDialogs {
 public:
  virtual ~TEbookDialogs() = default;
  // "Edit Numeric Assessment"; nullopt when cancelled.
  virtual std::optional<int> EditNumericAssessment(int value) = 0;
  // "Rename Position" with this name; the text as typed, nullopt when cancelled.
  virtual std::optional<std::string> EditPositionName(const std::string& name) = 0;
  // "Jump to Board" over the list; the chosen name, nullopt when cancelled.
  virtual std::optional<std::string> JumpToBoard(TJumpToBoard& list) = 0;
  // The position setup window; nullopt when cancelled.
  virtual std::optional<TSetupResult> SetUpPosition(TBook45& book, const ChessBoardType& board) = 0;
  // Runs long work under a progress window with this caption and heading,
  // whose Stop the work sees through its Progress.
  virtual void RunWithProgress(const std::string& caption, const std::string& heading,
                               const std::function<void(Progress&)>& work) = 0;
  // "About This Book"; true when "Reset to Default Settings..." was pressed.
  virtual bool AboutEbook(const TAboutEbook& about) = 0;
  // "Copy Ebook" and "Rename Ebook": the name as typed, nullopt on Cancel.
  virtual std::optional<std::string> AskEbookName(const std::string& caption,
                                                  const std::string& label,
                                                  const std::string& name) = 0;
  // "SQLite Pragmas" with these lines; "Send Pragma" appends what send
  // answers for the typed pragma.
  virtual void ShowPragmas(const std::vector<std::string>& lines,
                           const std::function<std::string(const std::string&)>& send) = 0;
  // The PGN option, progress and summary windows.
  virtual pgn::TPGNImportWindows& PGNWindows() = 0;
};

}  // namespace tav
