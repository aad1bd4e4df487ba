/*
 * Connects ebook windows to the main controller and main form, and converts the program
 * preferences into the settings ebook windows use. TEbookWindows::OpenEbookWindow creates a
 * TEbookWindowLink, which creates the window. The link then answers the controller through
 * TOpenEbook and the window through TEbookWindowHost, mostly by forwarding calls. OpenEbookWindow
 * deletes a link whose window failed to open; otherwise the link deletes itself when its window
 * reports that it is closing. The import, export, folder and training settings a window edits are
 * read from and written straight into the controller's preferences record.
 */
#include "shell/view/ebook_windows.h"

#include <QAction>
#include <algorithm>

#include "core/errors.h"
#include "ebook_window/view/ebook_window.h"
#include "legacy/view/legacy_windows.h"
#include "games/view/gap_report_window.h"
#include "games/view/move_order_dialog.h"
#include "shell/pgn_preferences.h"
#include "shell/view/main_form.h"
#include "shell/view/qt_services.h"
#include "shell/view/online_commands.h"

namespace tav {

namespace {

// Each style flag is a separate bit in Style and is tested on its own, so any combination of bold,
// italic, underline and strike-out carries over.
TEbookFont FontFrom(const prefs::TPreferencesFontRecord& f) {
  TEbookFont font;
  font.Name = f.Name;
  font.Size = f.Size;
  font.Bold = f.Style & prefs::kFontBold;
  font.Italic = f.Style & prefs::kFontItalic;
  font.Underline = f.Style & prefs::kFontUnderline;
  font.StrikeOut = f.Style & prefs::kFontStrikeOut;
  return font;
}

// One ebook window as the main controller sees it, and the main window as
// the ebook window sees it. The link lives as long as its window is open.
class TEbookWindowLink : public TOpenEbook, public TEbookWindowHost {
 public:
  TEbookWindowLink(TMainController& main, TTAVMainForm& form, TEbookWindows& windows,
                   Prompts& prompts)
      : fMain(main), fForm(form), fWindows(windows), fPrompts(prompts) {
    // The window is created at once, with settings from the current preferences. If opening it
    // then fails, Open deletes it.
    fWindow = new TEbookWindow(*this, form.PieceLibrary(), prompts,
                               EbookWindowSettingsFrom(main.Preferences()));
  }
  // False (window and link gone) when the ebook was not opened.
  bool Open(const std::string& fileName, bool createNewBook) {
    bool opened = false;
    // If OpenDatabase throws, the window is deleted before the exception is rethrown, so
    // OpenEbookWindow only has to delete the link.
    try {
      opened = fWindow->OpenDatabase(fileName, createNewBook);
    } catch (...) {
      delete fWindow;
      throw;
    }
    // Once the window has been deleted here, the link must not use fWindow; OpenEbookWindow
    // deletes the link straight away.
    if (!opened) delete fWindow;
    return opened;
  }

  // TOpenEbook
  std::string FileName() const override { return fWindow->GetFileName(); }
  TBook45& Store() override { return fWindow->Store(); }
  void WorkOnStore(const std::function<void(TBook45&)>& work) override {
    fWindow->WorkOnStore(work);
  }
  bool ReadOnly() const override { return fWindow->BookOpenedReadOnly(); }
  void SetReadOnly(bool readOnly) override { fWindow->SetReadOnly(readOnly); }
  // Rebuilds the settings from the preferences as they stand now, so a changed preference reaches
  // this open window.
  void ProgramPreferencesChanged() override {
    fWindow->ProgramPreferencesChanged(EbookWindowSettingsFrom(fMain.Preferences()));
  }
  void Show() override { fWindow->ShowWindow(); }
  void Close() override { fWindow->close(); }
  void RedrawBoard() override { fWindow->Diagram()->Draw(); }
  bool ImportPGNGameFrom(const std::string& pgnFile) override {
    return fWindow->ImportPGNGameFrom(pgnFile);
  }
  std::optional<pgn::TPGNImportSummary> ImportPGNThreaded(
      const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) override {
    return fWindow->ImportPGNThreaded(request, options);
  }

  // TEbookWindowHost
  std::vector<std::string> GetOtherEbooksContainingThisBoard(
      const ChessBoardType& board, const std::string& ebookToIgnore) override {
    return fMain.GetOtherEbooksContainingThisBoard(board, ebookToIgnore);
  }
  TBook45* Keyline() override { return fMain.Keyline(); }
  bool GameIsLoaded() override { return fForm.GameIsLoaded(); }
  bool GameHasThisMove(int ply, const ChessMoveType& move) override {
    return fForm.GameHasThisMove(ply, move);
  }
  TChessEngineController* ChessEngine() override { return fMain.ChessEngine(); }
  bool StartChessEngine() override { return fMain.StartChessEngine(); }
  void StopChessEngine() override { fMain.StopChessEngine(); }
  bool GameTreeIsOpen() override { return fMain.GameTree().Tree() != nullptr; }
  std::optional<TGameTreeResults> GameTreeResults(const ChessBoardType& board) override {
    // Having no tree, having no results for the board, or hitting a database error all give
    // nullopt. The error is swallowed because the tree has already reported it.
    games::TTreeBook01* tree = fMain.GameTree().Tree();
    games::TTreeResults r;
    try {
      if (!tree || !tree->GetZovuVedadiResults(board, r)) return std::nullopt;
    } catch (const EDatabaseProblem&) {
      return std::nullopt;  // the tree has shown what failed
    }
    return TGameTreeResults{r.WhiteWins, r.Draws, r.BlackWins, r.LatestYear};
  }
  void MakeMeTheFocusedEbookWindow(TEbookWindow*) override {
    // The controller is given the link, not the window, because the links are what it keeps in its
    // list.
    fMain.MakeMeTheFocusedEbookWindow(this);
  }
  void DropMeAsTheFocusedEbookWindow(TEbookWindow*) override {
    fMain.DropMeAsTheFocusedEbookWindow(this);
  }
  // The window is closing; it deletes itself afterwards.
  void RemoveEbookWindowFromListByWindow(TEbookWindow*) override {
    // The link may already be gone from the controller's list, so it is checked before removal.
    // The delete this must stay last, since nothing after it may touch the link's members.
    const auto& open = fMain.EbookWindows();
    if (std::find(open.begin(), open.end(), this) != open.end())
      fMain.RemoveEbookWindowFromListByWindow(this);
    delete this;
  }
  // The main window's commands, and the game tree's commands on this
  // window's line and ebook.
  QAction* SharedCommand(const QString& text) override {
    // Three commands act on this window's line or ebook and are built by the link. Every other
    // text is looked up among the main form's commands, where the window's "Program
    // Preferences..." is named "Preferences...". Each call for one of the three adds a new action,
    // which lives until the link is deleted.
    if (text == "Find Move Orders...") return OwnCommand(text, [this] { FindMoveOrders(); });
    if (text == "Find Games with this Move Order...")
      return OwnCommand(text, [this] { FindGamesWithThisMoveOrder(); });
    if (text == "Find Gaps...") return OwnCommand(text, [this] { FindGaps(); });
    return fForm.Command(text == "Program Preferences..." ? QString("Preferences...") : text);
  }
  void ShowCloudStorage(const std::string& ebookFileName) override {
    fForm.Online().ShowCloudStorage(ebookFileName);
  }
  bool Debugging() override { return fMain.Debugging(); }

  // TEbookCommandsHost: the preferences they keep are the program's.
  pgn::TPGNImportOptions ImportOptions() override { return ImportOptionsFrom(fMain.Preferences()); }
  void SetImportOptions(const pgn::TPGNImportOptions& o) override {
    StoreImportOptions(fMain.Preferences(), o);
  }
  pgn::TPGNExportOptions ExportOptions() override { return ExportOptionsFrom(fMain.Preferences()); }
  void SetExportOptions(const pgn::TPGNExportOptions& o) override {
    StoreExportOptions(fMain.Preferences(), o);
  }
  std::string PGNFolder() override { return fMain.Preferences().PGNFolder; }
  void SetPGNFolder(const std::string& folder) override { fMain.Preferences().PGNFolder = folder; }
  std::string TemporaryFolder() override { return fMain.Preferences().TemporaryFolder; }
  FileDialogs& Files() override { return fMain.Dialogs(); }
  void EbookRenamed() override { fMain.EbookRenamed(); }
  TTrainingSettings TrainingSettings() override {
    return TrainingSettingsFrom(fMain.Preferences());
  }
  void SaveTrainingSettings(const TTrainingSettings& settings) override {
    StoreTrainingSettings(settings, fMain.Preferences());
  }

 private:
  // The action is owned by fCommands. When triggered, a database problem becomes a message and a
  // failed assertion becomes an error, so neither escapes the slot; other exceptions are not
  // caught here.
  QAction* OwnCommand(const QString& text, std::function<void()> action) {
    fCommands.push_back(std::make_unique<QAction>(text));
    QObject::connect(fCommands.back().get(), &QAction::triggered, [this, action] {
      try {
        action();
      } catch (const EDatabaseProblem& e) {
        fPrompts.Message(e.what());
      } catch (const EAssertionFailed& e) {
        fPrompts.Error(e.Message());
      }
    });
    return fCommands.back().get();
  }

  // The move-order window on this window's line; its result is shown to
  // read and copy.
  void FindMoveOrders() {
    TProgramPreferencesRecord& p = fMain.Preferences();
    // The sort order, tree file and folder are copied into the dialog's settings, but only the
    // sort order and tree file are written back afterwards. The stored folder is left as it was.
    games::TMoveOrderSettings settings{p.SortZovuVedadiTreeCandidatesBy, p.ZovuVedadiTreeFileName,
                                       p.ZovuVedadiTreeFolder};
    // A copy of the window's moves is taken, and the dialog receives a pointer to that copy.
    const std::vector<ChessMoveType> line = fWindow->Controller().GetMoves();
    fWindows.MoveOrderDialog(fMain).Execute(&line, settings);
    p.SortZovuVedadiTreeCandidatesBy = std::uint8_t(settings.SortBy);
    p.ZovuVedadiTreeFileName = settings.TreeFile;
  }

  // The game search with this window's line as its move order; a line from
  // a set-up position searches without one (move orders start from the
  // initial position).
  void FindGamesWithThisMoveOrder() {
    games::TGameSearchController* search = fForm.GameSearch();
    // Does nothing when the form has no game search.
    if (!search) return;
    const TLine& line = fWindow->Controller().Line();
    search->FindGamesWithThisMoveOrder(
        line.StartingBoard() == InitialBoard() ? line.Moves() : std::vector<ChessMoveType>{});
  }

  // The gap report of this ebook; a row takes this window to the gap.
  void FindGaps() {
    // There is one report per link. fGaps is a QPointer, so it reads null again once the report
    // window is destroyed, and the next call builds a new one.
    if (!fGaps) {
      games::TGapReportWindow::TEbookLink link{
          [this]() -> TBook45& {
            // Writes the window's pending changes into the book first, so the report reads current
            // records.
            fWindow->Controller().UpdateTheBook();  // the report reads the stored records
            return fWindow->Store();
          },
          [this](const std::vector<ChessMoveType>& moves) {
            // If the jump fails, its message is shown instead of the exception escaping the
            // report's callback.
            try {
              fWindow->Controller().JumpToLine(moves);
            } catch (const EDatabaseProblem& e) {
              fPrompts.Message(e.what());
            }
          }};
      fGaps = new games::TGapReportWindow(fMain.GameTree(), fPrompts, std::move(link), fWindow);
      fGaps->setWindowTitle("Repertoire Gaps - " + fWindow->windowTitle());
      // The board's orientation tells the report which side the user plays.
      fGaps->SetUserPlaysWhite(fWindow->Diagram()->GetWhiteIsAtBottom());
    }
    // An existing report is brought to the front rather than rebuilt.
    fGaps->show();
    fGaps->raise();
    fGaps->activateWindow();
  }

  TMainController& fMain;
  TTAVMainForm& fForm;
  TEbookWindows& fWindows;
  Prompts& fPrompts;
  // Created in the constructor. The window deletes itself after closing, and the link deletes
  // itself in RemoveEbookWindowFromListByWindow.
  TEbookWindow* fWindow;
  // Holds the actions handed out by SharedCommand; they are deleted along with the link.
  std::vector<std::unique_ptr<QAction>> fCommands;
  QPointer<games::TGapReportWindow> fGaps;  // a child of the window
};

}  // namespace

// The preferences keep one set of fields per mode under the mode's name.
#define TAV_TRAINING_FIELDS(APPLY)                                                             \
  APPLY(kTrainingRandom, TrainingRandom, ComputerPlays)                                        \
  APPLY(kTrainingRandom, TrainingRandom, ComputerMustPlayTopCandidate)                         \
  APPLY(kTrainingRandom, TrainingRandom, HumanMustPlayTopCandidate)                            \
  APPLY(kTrainingRandom, TrainingRandom, ShowNotInTheBookMessage)                              \
  APPLY(kTrainingRandom, TrainingRandom, ShowNoMoreCandidatesMessage)                          \
  APPLY(kTrainingRandom, TrainingRandom, HideInformation)                                      \
  APPLY(kTrainingRandom, TrainingRandom, RewindTo)                                             \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, ComputerPlays)                        \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, ComputerMustPlayTopCandidate)         \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, HumanMustPlayTopCandidate)            \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, ShowNotInTheBookMessage)              \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, ShowNoMoreCandidatesMessage)          \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, ShowTrainingCompleteMessage)          \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, HideInformation)                      \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, RewindTo)                             \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, HowManyInARowToComplete)              \
  APPLY(kTrainingRandomCoverage, TrainingRandomCoverage, FirstTimeCredit)                      \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, ComputerPlays)                \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, ComputerMustPlayTopCandidate) \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, HumanMustPlayTopCandidate)    \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, ShowNotInTheBookMessage)      \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, ShowNoMoreCandidatesMessage)  \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, ShowTrainingCompleteMessage)  \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, HideInformation)              \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, RewindTo)                     \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, HowManyInARowToComplete)      \
  APPLY(kTrainingSequentialCoverage, TrainingSequentialCoverage, FirstTimeCredit)              \
  APPLY(kTrainingReviewDue, TrainingReviewDue, ComputerPlays)                                  \
  APPLY(kTrainingReviewDue, TrainingReviewDue, HumanMustPlayTopCandidate)                      \
  APPLY(kTrainingReviewDue, TrainingReviewDue, ShowNotInTheBookMessage)                        \
  APPLY(kTrainingReviewDue, TrainingReviewDue, ShowNoMoreCandidatesMessage)                    \
  APPLY(kTrainingReviewDue, TrainingReviewDue, HideInformation)                                \
  APPLY(kTrainingReviewDue, TrainingReviewDue, RewindTo)

// Each Modes entry is filled from the preferences field named prefix + field, using the
// TAV_TRAINING_FIELDS list, so reading here and writing in StoreTrainingSettings cover the same
// fields. For example, the entry (kTrainingRandom, TrainingRandom, RewindTo) reads
// p.TrainingRandomRewindTo into s.Modes[kTrainingRandom].RewindTo.
TTrainingSettings TrainingSettingsFrom(const TProgramPreferencesRecord& p) {
  TTrainingSettings s;
  s.Mode = p.TrainingMode;
#define TAV_READ(mode, prefix, field) s.Modes[mode].field = p.prefix##field;
  TAV_TRAINING_FIELDS(TAV_READ)
#undef TAV_READ
  s.Modes[kTrainingReviewDue].ShowTrainingCompleteMessage = false;
  s.LimitedByMoves = p.TrainingLimitedByMoves;
  s.LimitedNumberOfMoves = p.TrainingLimitedNumberOfMoves;
  s.ShowLimitedReachedMessage = p.TrainingShowLimitedReachedMessage;
  return s;
}

void StoreTrainingSettings(const TTrainingSettings& s, TProgramPreferencesRecord& p) {
  p.TrainingMode = s.Mode;
// Fields with no entry in the list, such as review-due's training-complete message, are not
// written back.
#define TAV_WRITE(mode, prefix, field) p.prefix##field = s.Modes[mode].field;
  TAV_TRAINING_FIELDS(TAV_WRITE)
#undef TAV_WRITE
  p.TrainingLimitedByMoves = s.LimitedByMoves;
  p.TrainingLimitedNumberOfMoves = s.LimitedNumberOfMoves;
  p.TrainingShowLimitedReachedMessage = s.ShowLimitedReachedMessage;
}

TEbookWindowSettings EbookWindowSettingsFrom(const TProgramPreferencesRecord& p) {
  TEbookWindowSettings s;
  s.Letters = {p.KingLetter, p.QueenLetter, p.RookLetter, p.BishopLetter, p.KnightLetter};
  s.WhiteLetter = p.WhiteLetter;
  s.BlackLetter = p.BlackLetter;
  s.IndicateChecks = p.IndicateChecks;
  s.IndicateCaptures = p.IndicateCaptures;
  s.AskForPromotionPiece = p.AskForPromotionPiece;
  s.PromotionPiece = p.PromotionPiece;
  // The stored byte is cast as it is; no clamping happens here.
  s.SortCandidatesBy = TSortCandidatesBy(p.SortCandidatesBy);
  s.FavorUnclearOverEquality = p.FavorUnclearOverEquality;
  s.WantsRealTimeBackSolving = p.WantsRealTimeBackSolving;
  s.WantsInformantRatesBackSolved = p.WantsInformantRatesBackSolved;
  s.WantsNumericAssessmentsBackSolved = p.WantsNumericAssessmentsBackSolved;
  s.WantsAccumulationsBackSolved = p.WantsAccumulationsBackSolved;
  s.BacksolveNamedPositions = p.BacksolveNamedPositions;
  s.BacksolveIgnoreUnassessedLeafNodes = p.BacksolveIgnoreUnassessedLeafNodes;
  // Only the current-position value sets this to true; any other stored choice leaves it false.
  s.StartSolvingFromCurrentPosition =
      p.StartSolvingFrom == prefs::kStartBackSolveFromCurrentPosition;
  s.ShowInterbookTranspositions = p.ShowInterbookTranspositions;
  s.UseKeylineDescriptions = p.UseKeylineDescriptions;
  s.DebugBeepForOvercalls = p.DebugBeepForOvercalls;
  s.CommentFont = FontFrom(p.CommentFont);
  s.CandidateFont = FontFrom(p.CandidateFont);
  s.PastMovesFontSize = p.PastMovesFontSize;
  // The engine's informant-rate thresholds come from the same three scores that the preferences
  // form edits.
  s.Engine.SlightAdvantage = p.InformantRateScoreForSlightAd;
  s.Engine.ClearAdvantage = p.InformantRateScoreForClearAd;
  s.Engine.Wins = p.InformantRateScoreForWins;
  s.Engine.AppendNodeCount = p.ChessEngineAppendNodeCount;
  return s;
}

bool ConvertLegacyEbookInWindow(TMainController& main, const std::string& oldFile,
                                const std::string& newFile) {
  // Opens newFile as a new book in its own window; the conversion then fills that book through
  // WorkOnStore.
  TOpenEbook* window = main.OpenEbookWindow(newFile, true);
  if (!window) return false;
  std::optional<legacy::TLegacyConversionReport> report;
  window->WorkOnStore([&](TBook45& book) {
    report = legacy::ConvertWithProgress(book, oldFile, main.GetPrompts(), DialogParent());
  });
  // An empty report returns false without showing a summary. The new window is left open in both
  // cases.
  if (!report) return false;
  legacy::ShowLegacySummary(oldFile, newFile, *report, DialogParent());
  return true;
}

TOpenEbook* TEbookWindows::OpenEbookWindow(TMainController& host, const std::string& fileName,
                                           bool createNewBook) {
  // The constructor does not set fForm, so it must be set before any window is opened or the
  // move-order dialog is requested.
  TAV_ASSERT(fForm, "The ebook windows have no main window.", "MainWindow");
  auto* link = new TEbookWindowLink(host, *fForm, *this, fPrompts);
  try {
    // On false, Open has already deleted the window, so only the link is left to delete. On
    // success, the link deletes itself later, when its window closes.
    if (link->Open(fileName, createNewBook)) return link;
  } catch (...) {
    delete link;
    throw;
  }
  delete link;
  return nullptr;
}

TEbookWindows::TEbookWindows(Prompts& prompts) : fPrompts(prompts) {}

TEbookWindows::~TEbookWindows() = default;

games::TMoveOrderDialog& TEbookWindows::MoveOrderDialog(TMainController& host) {
  TAV_ASSERT(fForm, "The ebook windows have no main window.", "MainWindow");
  // The dialog is built once, with the main form as its parent, and reused afterwards; host is
  // used only on the first call.
  if (!fMoveOrderDialog) {
    fMoveOrderDialog = new games::TMoveOrderDialog(host.GameTree(), fForm->PieceLibrary(), fPrompts,
                                                   fClock, fFileDialogs, fForm);
  }
  return *fMoveOrderDialog;
}

}  // namespace tav
