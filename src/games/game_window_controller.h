#pragma once
// What the game window does, without the window: one game at a time, read
// into a working ebook of its own in the private temporary folder and
// walked there as an ebook window walks a repertoire (an ebook controller
// does the walking), with the game's main line kept beside it. Loading from
// the game list or a PGN file, the header summary, the six ways through the
// game, "Load Next Game", animation on the window's timer, "New Game",
// "Save Game...", "Make This the Last Position in the Game", and whether
// the game has a move (for the marks of the ebook windows).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "ebook_window/ebook_controller.h"
#include "games/single_game_loader.h"
#include "pgn/pgn_options.h"

namespace tav::games {

enum TAfterAnimatingGame : int {
  kAfterAnimatingGameStop = 0,
  kAfterAnimatingGameRestartGame = 1,
  kAfterAnimatingGameNextGame = 2,
};

// The preferences the game window works with; the host keeps them.
struct TGameWindowOptions {
  int NumberOfSecondsToAnimate = 1;
  int AfterAnimatingGame = kAfterAnimatingGameStop;
  pgn::TPGNExportOptions Export;
};

// A game of the game list: its PGN file and the offset of its first header line.
struct TGameLocation {
  std::filesystem::path PGNFile;
  std::int64_t Offset = 0;
};

// What the game window needs of the rest of the program.
class TGameWindowHost {
 public:
  virtual ~TGameWindowHost() = default;
  // The game highlighted in the game list, or none.
  virtual std::optional<TGameLocation> HighlightedGame() = 0;
  // Moves the game list's highlight down one game; false at its last game.
  virtual bool HighlightNextGame() = 0;
  // The options changed (animation choices, export values).
  virtual void OptionsChanged(const TGameWindowOptions& options) = 0;
  // Whether a PGN file has a valid game index (adding a game spoils it).
  virtual bool HasValidIndex(const std::filesystem::path& pgnFile) = 0;
  // The opening reference ebook, or null.
  virtual TBook45* Keyline() { return nullptr; }
};

// What the controller tells the window, beyond what an ebook window is told.
class TGameWindowView : public TEbookView {
 public:
  virtual void ShowWindow() {}
  virtual void HeaderChanged() {}
  // Animating: "Stop Animation" shown, the rate box disabled, the commands hidden.
  virtual void AnimationChanged(bool /*animating*/) {}
  // The playback timer: ticks every `ms` until stopped.
  virtual void StartAnimationTimer(int /*ms*/) {}
  virtual void StopAnimationTimer() {}
};

class TGameWindowDialogs {
 public:
  virtual ~TGameWindowDialogs() = default;
  // "Animate Game": true on OK with the seconds set; the after-animation
  // choice is kept as clicked, also on Cancel.
  virtual bool AskToAnimate(int& seconds, int& afterAnimating) = 0;
  // "Export PGN" (whole tree): true on OK; what was typed is kept either way.
  virtual bool RunExportWindow(pgn::TPGNExportOptions& options) = 0;
};

class TGameWindowController : public TEbookHost {
 public:
  TGameWindowController(TGameWindowHost& host, TGameWindowView& view, TGameWindowDialogs& dialogs,
                        TEbookDialogs& ebookDialogs, Prompts& prompts, Progress& progress,
                        Clipboard& clipboard, std::filesystem::path temporaryFolder,
                        const TEbookWindowSettings& settings, const TGameWindowOptions& options);
  // Stops the animation, closes the working ebook and removes its file.
  ~TGameWindowController() override;
  TGameWindowController(const TGameWindowController&) = delete;
  TGameWindowController& operator=(const TGameWindowController&) = delete;

  // ---- loading ----
  // The game highlighted in the game list ("No game is highlighted." when none).
  void LoadGame();
  // The game at this place of a PGN file; false when it was not loaded (the
  // user has been told and the game shown before stays).
  bool LoadGameAt(const TGameLocation& location);
  void LoadNextGame();
  // The first game of a PGN file; false as for LoadGameAt.
  bool ImportPGNGame(const std::filesystem::path& pgnFile);
  void NewGame();

  // ---- moving through the game ----
  void GoToFirstPosition();
  void BackOnePly();
  void PlayHighlightedCandidate();
  void ForwardToNextBranch();
  void BackToLastBranch();
  void ForwardToEndOfGame();
  // The line follows the game and the game's next move is a candidate here.
  bool OnTheGame() const;

  // ---- commands ----
  void AskToAnimateGame();
  // The playback timer fired.
  void AnimationTick();
  void StopAnimation();
  bool Animating() const { return fAnimating; }
  void SaveGame();
  void MakeThisTheLastPosition();
  void SetSettings(const TEbookWindowSettings& settings);
  void SetOptions(const TGameWindowOptions& options) { fOptions = options; }
  const TGameWindowOptions& Options() const { return fOptions; }
  // The window closes: no timer stays, the current edit is written.
  void WindowClosing();

  // ---- for the ebook windows ----
  bool GameIsLoaded() override { return fLoaded; }
  // Ply `ply` (from 1) of the game's main line is this move.
  bool GameHasThisMove(int ply, const ChessMoveType& move) override;

  // ---- what the window shows ----
  TEbookController& Ebook() { return *fEbook; }
  const TEbookController& Ebook() const { return *fEbook; }
  const TPGNHeader& Header() const { return fHeader; }
  // The header box, one item a line.
  std::vector<std::string> HeaderSummary() const;
  const std::vector<ChessMoveType>& GameMoves() const { return fGameMoves; }
  const ChessBoardType& InitialBoard() const { return fInitialBoard; }
  const std::filesystem::path& WorkingEbookFile() const { return fWorkingFile; }

 private:
  // TEbookHost
  std::vector<std::string> GetOtherEbooksContainingThisBoard(const ChessBoardType&,
                                                             const std::string&) override {
    return {};
  }
  TBook45* Keyline() override { return fHost.Keyline(); }

  TEbookWindowSettings GameSettings() const;
  // A new, empty working ebook file; the path, or nothing after a message.
  std::optional<std::filesystem::path> MakeWorkingFile();
  // Opens a working ebook in a new controller, then lets go of the old one.
  bool SwitchTo(const std::filesystem::path& file, const TLoadedGame& game, bool loaded);
  void RemoveWorkingFile();
  void HighlightGameMove();
  int RowOfGameMove() const;
  void RestoreExportHeader(pgn::TPGNExportOptions& options, const pgn::TPGNExportOptions& saved);

  TGameWindowHost& fHost;
  TGameWindowView& fView;
  TGameWindowDialogs& fDialogs;
  TEbookDialogs& fEbookDialogs;
  Prompts& fPrompts;
  Progress& fProgress;
  Clipboard& fClipboard;
  std::filesystem::path fTemporaryFolder;
  TEbookWindowSettings fSettings;
  TGameWindowOptions fOptions;

  std::unique_ptr<TEbookController> fEbook;
  std::filesystem::path fWorkingFile;
  bool fLoaded = false;
  TPGNHeader fHeader;
  ChessBoardType fInitialBoard;
  std::vector<ChessMoveType> fGameMoves;
  bool fAnimating = false;
  bool fGamePlaybackTimerFired = false;
};

}  // namespace tav::games
