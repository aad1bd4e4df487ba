/*
 * Shows one game at a time, kept in a working ebook file of its own in the temporary folder, and
 * hands the walking through positions to an owned ebook controller. Loading reads the game's text
 * from its PGN file and copies it to a temporary PGN file. The game is imported from there into a
 * fresh working file, and SwitchTo then swaps in a new ebook controller on that file. The game's
 * main line (fGameMoves from fInitialBoard) is kept beside the ebook, so OnTheGame and
 * RowOfGameMove can find the game's next move among the shown candidates. Moving forward,
 * animation and the ebook windows' marks all rely on that check. Animation runs on the view's
 * timer, which calls AnimationTick.
 */
#include "games/game_window_controller.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/errors.h"
#include "games/game_file.h"
#include "pgn/pasted_pgn.h"
#include "pgn/pgn_export.h"
#include "store/record_codec.h"

namespace tav::games {
namespace {

// The shortest time between two animated moves.
constexpr int kMinimumAnimationMs = 100;

bool Known(const std::string& value) {
  return !value.empty() && value.find_first_not_of('?') != std::string::npos;
}

// Maps the game's result to an export result code; every other value becomes the unknown code.
int ExportResult(GameResultType result) {
  switch (result) {
    case kWhiteWon:
      return pgn::kExportResultWhiteWon;
    case kBlackWon:
      return pgn::kExportResultBlackWon;
    case kDraw:
      return pgn::kExportResultDraw;
    default:
      return pgn::kExportResultUnknown;
  }
}

}  // namespace

// The ebook controller is made here and SwitchTo only ever swaps in another one, so fEbook is
// never null and every method dereferences it without a check.
TGameWindowController::TGameWindowController(TGameWindowHost& host, TGameWindowView& view,
                                             TGameWindowDialogs& dialogs,
                                             TEbookDialogs& ebookDialogs, Prompts& prompts,
                                             Progress& progress, Clipboard& clipboard,
                                             std::filesystem::path temporaryFolder,
                                             const TEbookWindowSettings& settings,
                                             const TGameWindowOptions& options)
    : fHost(host),
      fView(view),
      fDialogs(dialogs),
      fEbookDialogs(ebookDialogs),
      fPrompts(prompts),
      fProgress(progress),
      fClipboard(clipboard),
      fTemporaryFolder(std::move(temporaryFolder)),
      fSettings(settings),
      fOptions(options),
      fInitialBoard(InitialBoard()) {
  fEbook = std::make_unique<TEbookController>(*this, fView, fEbookDialogs, fPrompts, fClipboard,
                                              GameSettings());
}

// The timer is stopped first, then the book is closed before its file and journal are removed.
TGameWindowController::~TGameWindowController() {
  StopAnimation();
  if (fEbook->BookIsOpen()) fEbook->Close();
  RemoveWorkingFile();
}

// Every ebook controller the window makes takes these derived settings, and the three fields set
// here always override the window's own choices.
TEbookWindowSettings TGameWindowController::GameSettings() const {
  TEbookWindowSettings s = fSettings;
  // The game's move first, then its variations, as read.
  s.SortCandidatesBy = kSortCandidatesNotAtAll;
  s.ShowInterbookTranspositions = false;
  s.WantsRealTimeBackSolving = false;
  return s;
}

// The current controller gets the new settings at once; later controllers made by SwitchTo read
// them again through GameSettings.
void TGameWindowController::SetSettings(const TEbookWindowSettings& settings) {
  fSettings = settings;
  fEbook->ProgramPreferencesChanged(GameSettings());
}

// ---- working ebook ------------------------------------------------------------

std::optional<std::filesystem::path> TGameWindowController::MakeWorkingFile() {
  // A name of its own per game and per running program: the next game is
  // read beside the one on show, which stays until the new one is in.
  std::string name = (fTemporaryFolder / "$GAME$-XXXXXX.4MD").string();
  // mkstemps replaces the six X's and keeps the 4-character ".4MD" suffix, creating the file so no
  // other game gets the same name. The descriptor is closed at once, because only the path is used
  // from here on.
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) {
    fPrompts.Message("Problem creating temporary book.");
    return std::nullopt;
  }
  ::close(fd);
  // The database is created through a short-lived book object, and only the path is kept for
  // ImportPGNGame or SwitchTo to open later. On failure the empty file is unlinked, so nothing is
  // left behind.
  TBook45 book(fPrompts);
  if (!book.CreateDatabase(name)) {
    ::unlink(name.c_str());
    fPrompts.Message("Problem creating temporary book.");
    return std::nullopt;
  }
  return std::filesystem::path(name);
}

// Removes the ebook file and its "-journal" file, ignoring errors such as a missing file. Clearing
// the path makes a second call do nothing.
void TGameWindowController::RemoveWorkingFile() {
  if (fWorkingFile.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(fWorkingFile, ignored);
  std::filesystem::remove(fWorkingFile.string() + "-journal", ignored);
  fWorkingFile.clear();
}

bool TGameWindowController::SwitchTo(const std::filesystem::path& file, const TLoadedGame& game,
                                     bool loaded) {
  // The new controller is swapped in before the database opens, because the view asks the current
  // controller for what to show. The old controller waits in `next` until the outcome is known.
  auto next = std::make_unique<TEbookController>(*this, fView, fEbookDialogs, fPrompts, fClipboard,
                                                 GameSettings());
  // The new game's data is what the view asks for from here on.
  std::swap(fEbook, next);
  // Copies of the shown game's state, put back if the new file cannot be opened.
  const TPGNHeader header = fHeader;
  const ChessBoardType initial = fInitialBoard;
  const std::vector<ChessMoveType> moves = fGameMoves;
  const bool wasLoaded = fLoaded;
  // The new game's header, board and moves are set before opening, so whatever the view asks
  // during the open already describes the new game.
  fHeader = game.Header;
  fInitialBoard = game.InitialBoard;
  fGameMoves = game.Moves;
  fLoaded = loaded;
  bool opened = false;
  try {
    // An exception while opening is reported and handled like a failed open.
    opened = fEbook->OpenDatabase(file.string(), false);
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
  }
  // On failure the old controller and the old game come back, and only the new file is deleted;
  // fWorkingFile still names the old file. The old book's position is then read again and redrawn.
  if (!opened) {
    std::swap(fEbook, next);
    fHeader = header;
    fInitialBoard = initial;
    fGameMoves = moves;
    fLoaded = wasLoaded;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (fEbook->BookIsOpen()) {
      fEbook->GetPositionInformation();
      fEbook->RefreshDisplays();
      fEbook->RedrawDiagram();
    }
    fView.HeaderChanged();
    return false;
  }
  // Only once the new book is open is the old controller closed and its working file removed, so a
  // failed load leaves the previous game on show.
  if (next->BookIsOpen()) next->Close();
  next.reset();
  RemoveWorkingFile();
  fWorkingFile = file;
  GoToFirstPosition();
  fView.HeaderChanged();
  return true;
}

// ---- loading ------------------------------------------------------------------

void TGameWindowController::LoadGame() {
  const std::optional<TGameLocation> location = fHost.HighlightedGame();
  if (!location) {
    fPrompts.Message("No game is highlighted.");
    return;
  }
  fView.ShowWindow();
  LoadGameAt(*location);
}

// Reads the raw text of the game at the location's byte offset, then writes it with a trailing
// newline to a temporary PGN file. That copy is imported, and it exists only for the length of the
// import.
bool TGameWindowController::LoadGameAt(const TGameLocation& location) {
  std::string text;
  try {
    TGameFileReader reader(location.PGNFile);
    // A false result means the offset no longer leads to a readable game.
    if (!reader.ReadGameText(location.Offset, text)) {
      fPrompts.Message("The game at byte " + std::to_string(location.Offset) + " of " +
                       location.PGNFile.string() +
                       " could not be read. The file may have changed since it was indexed.");
      return false;
    }
  } catch (const EFileProblem&) {
    fPrompts.Message("There Was A Problem Opening the PGN File.");
    return false;
  }
  try {
    const pgn::TPastedPGNFile copy(fTemporaryFolder, text + "\n", "$TEMP$");
    return ImportPGNGame(copy.Path());
  } catch (const EFileProblem& e) {
    fPrompts.Message(e.what());
    return false;
  }
}

void TGameWindowController::LoadNextGame() {
  if (!fHost.HighlightNextGame()) {
    fPrompts.Beep();
    return;
  }
  LoadGame();
}

// Edits to the game on show are written first, and a failed import or switch leaves that game in
// place.
bool TGameWindowController::ImportPGNGame(const std::filesystem::path& pgnFile) {
  if (fEbook->BookIsOpen()) fEbook->UpdateTheBook();
  const std::optional<std::filesystem::path> file = MakeWorkingFile();
  if (!file) return false;
  std::optional<TLoadedGame> game;
  try {
    TBook45 book(fPrompts);
    // The loader fills the working file through a book object of its own. That book is closed
    // before SwitchTo opens the file in a controller.
    book.OpenDatabase(file->string());
    TPGNSingleGameLoader loader(book, fPrompts, fProgress);
    game = loader.Import(pgnFile);
    book.CloseDatabase();
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
    game.reset();
  }
  fProgress.Report(1, 1, "");  // the loading window goes
  if (!game) {
    std::error_code ignored;
    // A failed import leaves no working file behind.
    std::filesystem::remove(*file, ignored);
    return false;
  }
  if (!SwitchTo(*file, *game, true)) return false;
  // Cut means only the first kMaxGamePlies plies were imported. The user is told this only after
  // the shortened game is on show.
  if (game->Cut)
    fPrompts.Information("The game is longer than " + std::to_string(kMaxGamePlies) +
                         " plies: its first " + std::to_string(kMaxGamePlies) +
                         " plies were loaded.");
  return true;
}

// Makes an empty game from the standard initial position with a default header. Because fLoaded
// becomes false, GameHasThisMove answers false for every ply.
void TGameWindowController::NewGame() {
  StopAnimation();
  if (fEbook->BookIsOpen()) fEbook->UpdateTheBook();
  const std::optional<std::filesystem::path> file = MakeWorkingFile();
  if (!file) return;
  TLoadedGame game;
  game.InitialBoard = InitialBoard();
  SwitchTo(*file, game, false);
}

// ---- moving through the game ----------------------------------------------------

bool TGameWindowController::OnTheGame() const {
  // True only when the line starts from the game's initial board, matches the game move for move,
  // and is shorter than the game. The game's next move must also be a shown row. For a 40-ply game
  // with the line at ply 40, there is no next move and the answer is false.
  const TLine& line = fEbook->Line();
  const int plies = line.Plies();
  if (plies >= int(fGameMoves.size())) return false;
  if (!(line.StartingBoard() == fInitialBoard)) return false;
  for (int ply = 1; ply <= plies; ++ply)
    if (!MovesAreEqual(line.Move(ply), fGameMoves[ply - 1])) return false;
  return RowOfGameMove() >= 0;
}

int TGameWindowController::RowOfGameMove() const {
  // The line's ply count is the index of the game's next move in fGameMoves. That move is looked
  // for among the shown rows, each of which points into CandidateArray through its Index. The
  // result is -1 when the game has ended or the move has no row.
  const int plies = fEbook->Line().Plies();
  if (plies >= int(fGameMoves.size())) return -1;
  const ChessMoveType& next = fGameMoves[plies];
  const TPositionInformation& p = fEbook->PositionInformation();
  const std::vector<TCandidateRowData>& rows = fEbook->Rows();
  for (int row = 0; row < int(rows.size()); ++row)
    if (MovesAreEqual(p.CandidateArray[rows[row].Index].Move, next)) return row;
  return -1;
}

void TGameWindowController::HighlightGameMove() {
  // Off the game, the highlight is left as it was.
  if (!OnTheGame()) return;
  fEbook->SetHighlightedRow(RowOfGameMove());
  fView.HighlightChanged();
}

void TGameWindowController::GoToFirstPosition() {
  // Edits are written before moving. At ply 0 the position is read again and redrawn in place,
  // instead of stepping back to the start.
  if (!fEbook->BookIsOpen()) return;
  fEbook->UpdateTheBook();
  if (fEbook->Line().Plies() > 0) {
    fEbook->BackToStart();
  } else {
    fEbook->GetPositionInformation();
    fEbook->RefreshDisplays();
    fEbook->RedrawDiagram();
  }
  HighlightGameMove();
  fEbook->DelayedRefresh();
}

void TGameWindowController::BackOnePly() {
  if (fEbook->BookIsOpen()) fEbook->BackOnePly();
}

void TGameWindowController::PlayHighlightedCandidate() {
  if (!fEbook->BookIsOpen()) return;
  fEbook->HandleSelectedMove();
  HighlightGameMove();
}

void TGameWindowController::ForwardToNextBranch() {
  if (!fEbook->BookIsOpen()) return;
  fEbook->ForwardToNextBranch();
  HighlightGameMove();
}

void TGameWindowController::BackToLastBranch() {
  if (fEbook->BookIsOpen()) fEbook->BackToLastBranch();
}

// Off the game, this acts as Forward to Next Branch. On the game, it plays the game's moves one at
// a time until the line leaves the game or the game ends. A move that leaves the ply count
// unchanged was refused, and the loop stops rather than trying it again and again.
void TGameWindowController::ForwardToEndOfGame() {
  if (!fEbook->BookIsOpen()) return;
  if (!OnTheGame()) {
    ForwardToNextBranch();
    return;
  }
  while (OnTheGame()) {
    const int plies = fEbook->Line().Plies();
    fEbook->SetHighlightedRow(RowOfGameMove());
    fEbook->PlayHighlightedCandidate();
    if (fEbook->Line().Plies() == plies) break;  // refused, and said so
  }
  fEbook->RefreshDisplays();
  HighlightGameMove();
}

// ---- animation ---------------------------------------------------------------------

void TGameWindowController::AskToAnimateGame() {
  // The after-animation choice is kept even on Cancel, while the seconds are kept only on OK. The
  // host hears of the options either way.
  int seconds = fOptions.NumberOfSecondsToAnimate;
  int after = fOptions.AfterAnimatingGame;
  const bool ok = fDialogs.AskToAnimate(seconds, after);
  fOptions.AfterAnimatingGame = after;
  if (ok) fOptions.NumberOfSecondsToAnimate = seconds;
  fHost.OptionsChanged(fOptions);
  if (!ok || !fEbook->BookIsOpen()) return;
  fView.ShowWindow();
  GoToFirstPosition();
  fAnimating = true;
  fView.StartAnimationTimer(
      std::max(kMinimumAnimationMs, fOptions.NumberOfSecondsToAnimate * 1000));
  fView.AnimationChanged(true);
}

void TGameWindowController::AnimationTick() {
  // The flag is set while a tick is being handled, so a tick that arrives during that time, for
  // example while a load message is shown, is ignored.
  if (!fAnimating || fGamePlaybackTimerFired) return;
  fGamePlaybackTimerFired = true;
  try {
    if (OnTheGame()) {
      fEbook->SetHighlightedRow(RowOfGameMove());
      PlayHighlightedCandidate();
    } else {
      // Past the game's end, the option decides: restart, load the list's next game, or stop. Stop
      // and any unknown value end the animation.
      switch (fOptions.AfterAnimatingGame) {
        case kAfterAnimatingGameRestartGame:
          GoToFirstPosition();
          break;
        case kAfterAnimatingGameNextGame:
          // At the list's last game the animation ends.
          if (!fHost.HighlightNextGame() || !fHost.HighlightedGame() ||
              !LoadGameAt(*fHost.HighlightedGame()))
            StopAnimation();
          break;
        default:
          StopAnimation();
      }
    }
  } catch (...) {
    // When the tick throws, the flag is cleared and the animation stopped before the exception
    // goes on, so the timer stops firing.
    fGamePlaybackTimerFired = false;
    StopAnimation();
    throw;
  }
  fGamePlaybackTimerFired = false;
}

void TGameWindowController::StopAnimation() {
  if (!fAnimating) return;
  fAnimating = false;
  fView.StopAnimationTimer();
  fView.AnimationChanged(false);
}

void TGameWindowController::WindowClosing() {
  StopAnimation();
  if (fEbook->BookIsOpen()) fEbook->UpdateTheBook();
}

// ---- commands ----------------------------------------------------------------------

void TGameWindowController::RestoreExportHeader(pgn::TPGNExportOptions& o,
                                                const pgn::TPGNExportOptions& saved) {
  // Only the header fields are put back; the file name and the other export choices typed in the
  // dialog stay.
  o.PGNExportEvent = saved.PGNExportEvent;
  o.PGNExportSite = saved.PGNExportSite;
  o.PGNExportDateYear = saved.PGNExportDateYear;
  o.PGNExportDateMonth = saved.PGNExportDateMonth;
  o.PGNExportDateDay = saved.PGNExportDateDay;
  o.PGNExportRound = saved.PGNExportRound;
  o.PGNExportWhite = saved.PGNExportWhite;
  o.PGNExportBlack = saved.PGNExportBlack;
  o.PGNExportGameResult = saved.PGNExportGameResult;
  o.PGNExportECO = saved.PGNExportECO;
}

void TGameWindowController::SaveGame() {
  if (!fEbook->BookIsOpen()) return;
  pgn::TPGNExportOptions& o = fOptions.Export;
  // The export window shows the game's own header in the header fields. Those fields are restored
  // to the saved values on Cancel or on a No to re-indexing.
  const pgn::TPGNExportOptions saved = o;
  o.PGNExportEvent = fHeader.Event;
  o.PGNExportSite = fHeader.Site;
  o.PGNExportDateYear = fHeader.DateYear;
  o.PGNExportDateMonth = fHeader.DateMonth;
  o.PGNExportDateDay = fHeader.DateDay;
  o.PGNExportRound = fHeader.Round;
  o.PGNExportWhite = fHeader.WhitePlayerName;
  o.PGNExportBlack = fHeader.BlackPlayerName;
  o.PGNExportGameResult = ExportResult(fHeader.Result);
  o.PGNExportECO = fHeader.ECO;
  bool go = fDialogs.RunExportWindow(o);
  if (go && fHost.HasValidIndex(o.PGNExportFileName) &&
      fPrompts.Question("Adding this game means the file must be re-indexed before the next "
                        "search.  Add the game anyway?",
                        true) != Answer::kYes)
    go = false;
  if (!go) {
    RestoreExportHeader(o, saved);
    fHost.OptionsChanged(fOptions);
    return;
  }
  fHost.OptionsChanged(fOptions);
  fView.SetBusy(true);
  try {
    // Edits are written before the whole working ebook tree is exported from the game's initial
    // board.
    fEbook->UpdateTheBook();
    pgn::TBookToPGNExporter exporter(fEbook->Store(), fPrompts, fProgress);
    exporter.ExportToPGN(fInitialBoard, o);
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
  }
  fView.SetBusy(false);
}

void TGameWindowController::MakeThisTheLastPosition() {
  if (!fEbook->BookIsOpen()) return;
  fEbook->UpdateTheBook();
  const TLine& line = fEbook->Line();
  // The current line, even a variation, becomes the game's main line. The position's record is
  // then stored with no candidates, so the line ends here.
  fInitialBoard = line.StartingBoard();
  fGameMoves = line.Moves();
  TPositionInformation record = fEbook->PositionInformation();
  record.NumberOfCandidates = 0;
  fEbook->Store().UpdateEverything(record);
  fEbook->GetPositionInformation();
  fEbook->RefreshDisplays();
  fView.HeaderChanged();
}

bool TGameWindowController::GameHasThisMove(int ply, const ChessMoveType& move) {
  // The ply counts from 1. Every ply gets false when no game was loaded, as after New Game.
  return fLoaded && ply >= 1 && ply <= int(fGameMoves.size()) &&
         MovesAreEqual(fGameMoves[ply - 1], move);
}

std::vector<std::string> TGameWindowController::HeaderSummary() const {
  const TPGNHeader& h = fHeader;
  std::vector<std::string> lines;
  if (Known(h.Site)) lines.push_back(h.Site);
  if (Known(h.Event)) lines.push_back(h.Event);
  std::string date;
  if (Known(h.DateYear)) date = h.DateYear;
  if (Known(h.DateMonth)) date += "-" + h.DateMonth;
  if (Known(h.DateDay)) date += "-" + h.DateDay;
  if (Known(h.Round)) date += " Round " + h.Round;
  if (!date.empty()) lines.push_back(date);
  if (Known(h.WhitePlayerName)) lines.push_back("W: " + h.WhitePlayerName);
  if (Known(h.BlackPlayerName)) lines.push_back("B: " + h.BlackPlayerName);
  const char* result = h.Result == kWhiteWon   ? "1-0"
                       : h.Result == kBlackWon ? "0-1"
                       : h.Result == kDraw     ? "1/2-1/2"
                                               : nullptr;
  if (result)
    lines.push_back(std::string(result) + " " + std::to_string((fGameMoves.size() + 1) / 2) +
                    " moves");
  if (Known(h.ECO)) lines.push_back(h.ECO);
  if (!h.FEN.empty()) lines.push_back(h.FEN);
  return lines;
}

}  // namespace tav::games
