/*
 * Carries out the ebook window's whole-ebook commands by combining the controller (the open store
 * and the shown position), the host (stored preferences and folders), the dialogs and the prompts.
 * Most commands first call UpdateTheBook, so the window's pending edits reach the store before it
 * is read, copied, renamed or imported into. The three PGN imports share RefuseImport and
 * RunImport and differ in how they get the file and which request flags they set. The exports keep
 * the options dialog's values whether or not it was confirmed.
 */
#include "ebook_window/ebook_commands.h"

#include <filesystem>

#include "core/errors.h"
#include "core/utils.h"
#include "pgn/pasted_pgn.h"
#include "pgn/pgn_export.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPGNFilter = "PGN files (*.PGN *.pgn)";
// The pragmas "Get SQLite Pragmas..." lists, in this order.
constexpr const char* kListedPragmas[] = {
    "journal_mode", "encoding",           "checkpoint_fullfsync", "fullfsync",  "temp_store",
    "synchronous",  "wal_autocheckpoint", "temp_store",           "quick_check"};

// Only trailing spaces and tabs go; leading blanks stay.
std::string WithoutTrailingBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Only these five characters are refused here.
bool HasForbiddenCharacter(const std::string& name) {
  return name.find_first_of("/\\?:*") != std::string::npos;
}

// The ebook file a name gives in a folder; a name with either spelling of
// the extension counts as taken.
bool NameTaken(const fs::path& folder, const std::string& name) {
  // With an error_code, a failed check reads as "not there" instead of throwing. Both spellings
  // are checked because the file system may be case-sensitive.
  std::error_code ec;
  return fs::exists(folder / (name + ".4MD"), ec) || fs::exists(folder / (name + ".4md"), ec);
}

}  // namespace

TEbookCommands::TEbookCommands(TEbookController& controller, TEbookCommandsHost& host,
                               TEbookDialogs& dialogs, Prompts& prompts, Clipboard& clipboard)
    : fController(controller),
      fHost(host),
      fDialogs(dialogs),
      fPrompts(prompts),
      fClipboard(clipboard) {}

// ---- the ebook file ---------------------------------------------------------

void TEbookCommands::ShowAboutEbookWindow() {
  TBook45& book = fController.Store();
  // This runs before the counts below, so they include what the window still holds.
  fController.UpdateTheBook();
  TAboutEbook about;
  about.BookName = fController.GetFileName();
  about.Positions = ThousandsSeparated(book.NumberOfPositions());
  about.PositionsWithNames = ThousandsSeparated(book.NumberOfBoardNames());
  about.ReadOnly = book.GetReadOnly() ? "YES" : "NO";
  about.PositionsTrained = ThousandsSeparated(book.NumberOfTrainingPositions());
  about.DataVersion = std::to_string(book.GetDataVersion());
  // The reset question comes only when the About window returns true, and the reset runs only on
  // Yes.
  if (fDialogs.AboutEbook(about) && fPrompts.Question(ebook_text::kResetFromAbout) == Answer::kYes)
    fController.ResetEbookPreferences();
}

void TEbookCommands::AskToResetEbookToDefaultSettings() {
  if (fPrompts.Question(ebook_text::kResetQuestion) == Answer::kYes)
    fController.ResetEbookPreferences();
}

std::optional<std::string> TEbookCommands::AskForFreeName(const std::string& caption,
                                                          const std::string& label,
                                                          std::string proposed) {
  // Names are checked against the folder of the open ebook, where the copy or renamed file goes.
  const fs::path folder = fs::path(fController.GetFileName()).parent_path();
  for (;;) {
    std::optional<std::string> typed = fDialogs.AskEbookName(caption, label, proposed);
    if (!typed) return std::nullopt;
    const std::string name = WithoutTrailingBlanks(*typed);
    // The cleaned name becomes the next proposal, so after an error the dialog reopens with what
    // was typed, minus trailing blanks. The loop ends only on Cancel or an accepted name.
    proposed = name;
    if (HasForbiddenCharacter(name))
      fPrompts.Error(ebook_text::kBadCharacters);
    else if (name.empty())
      fPrompts.Error(ebook_text::kBlankName);
    else if (NameTaken(folder, name))
      fPrompts.Error(ebook_text::kAlreadyExists);
    else
      return name;
  }
}

void TEbookCommands::AskToCopyEbook() {
  const fs::path file(fController.GetFileName());
  const auto name =
      AskForFreeName("Copy Ebook", "Ebook Name to Copy To", file.stem().string() + " - copy");
  if (!name) return;
  // What the window holds goes with the copy.
  fController.UpdateTheBook();
  // The new file always takes the ".4MD" spelling, and the message appears only when
  // CopyDatabaseTo returns true.
  const fs::path target = file.parent_path() / (*name + ".4MD");
  // The store reports its own failures once.
  if (fController.Store().CopyDatabaseTo(target.string())) fPrompts.Message(ebook_text::kCopied);
}

void TEbookCommands::AskToRenameEbook() {
  const fs::path file(fController.GetFileName());
  const auto name = AskForFreeName("Rename Ebook", "New Ebook File Name", file.stem().string());
  if (!name) return;
  fController.UpdateTheBook();
  // If RenameDatabase throws, FileRenamed still runs so the controller picks up the name the store
  // reopened, and the exception goes on. The host hears of the rename only on success.
  try {
    fController.Store().RenameDatabase(*name);
  } catch (...) {
    fController.FileRenamed();  // the store has reopened the old name
    throw;
  }
  fController.FileRenamed();
  fHost.EbookRenamed();
}

bool TEbookCommands::AskToDeleteEbook() {
  const std::string file = fController.GetFileName();
  // Deleting is refused while an import holds the file, before any question is asked.
  if (pgn::TImportClaim::Running(file)) {
    fPrompts.Message(ebook_text::kDeleteWhileImporting);
    return false;
  }
  if (fPrompts.Question(ebook_text::kDeleteQuestion + file) != Answer::kYes) return false;
  // The window's edits are dropped, not written, before the file is removed.
  fController.CloseWithoutWriting();
  std::error_code ec;
  // deleted needs both a true result and no error, so a file that was already missing also counts
  // as a failure.
  bool deleted = fs::remove(file, ec) && !ec;
  // A journal left beside it would otherwise be taken as the journal of
  // any new ebook of that name.
  fs::remove(file + "-journal", ec);
  // The journal removal reuses ec: a missing journal leaves it clear, but an error removing it
  // marks the delete as failed.
  if (ec) deleted = false;
  if (!deleted) fPrompts.Message(ebook_text::kDeleteFailed);
  // True even after a failure, so the window closes in both cases.
  return true;
}

void TEbookCommands::ToggleReadOnly() {
  TBook45& book = fController.Store();
  fController.UpdateTheBook();
  // This flips the store's current state, and the message reads the state back after setting it.
  book.SetReadOnly(!book.GetReadOnly());
  fPrompts.Message(book.GetReadOnly() ? ebook_text::kNowReadOnly : ebook_text::kNowEditable);
}

// ---- PGN import -----------------------------------------------------------------

pgn::TPGNImportRequest TEbookCommands::Request(const std::string& file,
                                               const pgn::TPGNImportOptions& options,
                                               bool saveNoveltyBookmark, bool showResultDialog) {
  pgn::TPGNImportRequest r;
  r.theFileName = file;
  r.theNoveltyCandidateColor = options.NoveltyHighlightColors;
  r.SaveNoveltyBookmark = saveNoveltyBookmark;
  r.ShowResultDialog = showResultDialog;
  return r;
}

bool TEbookCommands::RefuseImport(const char* readOnlyMessage) {
  // The read-only check comes first, so a read-only ebook gets its own message even while another
  // import runs.
  if (fController.BookOpenedReadOnly()) {
    fPrompts.Message(readOnlyMessage);
    return true;
  }
  if (pgn::TImportClaim::Running(fController.GetFileName())) {
    fPrompts.Message(pgn::kImportAlreadyRunning);
    return true;
  }
  return false;
}

std::optional<pgn::TPGNImportSummary> TEbookCommands::RunImport(
    const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) {
  // Pending edits first: the worker reads and writes the same records.
  fController.UpdateTheBook();
  std::optional<pgn::TPGNImportSummary> summary;
  try {
    summary =
        pgn::RunPGNImport(fController.Store(), request, options, fDialogs.PGNWindows(), fPrompts);
  } catch (...) {
    // Options are saved even when the import throws, keeping whatever it had changed in them.
    fHost.SetImportOptions(options);
    throw;
  }
  // The naming choices and the next sequential number stay for next time.
  fHost.SetImportOptions(options);
  // A nullopt summary skips the refresh. Otherwise the bookmark is read again when one was saved,
  // then the position, the displays and the diagram are refreshed.
  if (!summary) return summary;
  if (request.SaveNoveltyBookmark) fController.ReadBookmark();
  fController.GetPositionInformation();
  fController.RefreshDisplays();
  fController.RedrawDiagram();
  return summary;
}

std::optional<pgn::TPGNImportSummary> TEbookCommands::ImportPGNThreaded(
    const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) {
  if (RefuseImport(ebook_text::kImportReadOnly)) return std::nullopt;
  return RunImport(request, options);
}

void TEbookCommands::AskToImportPGN() {
  if (RefuseImport(ebook_text::kImportReadOnly)) return;
  const auto file = fHost.Files().OpenFile("Import Games", fHost.PGNFolder(), kPGNFilter);
  // An empty path counts as Cancel.
  if (!file || file->empty()) return;
  // The folder is kept with a trailing "/" for the next file window.
  fHost.SetPGNFolder(fs::path(*file).parent_path().string() + "/");
  pgn::TPGNImportOptions options = fHost.ImportOptions();
  if (!fDialogs.PGNWindows().AskImportOptions(*file, options)) return;
  // Options are saved once the dialog is confirmed, and again inside RunImport after the import.
  fHost.SetImportOptions(options);
  RunImport(Request(*file, options, false, true), options);
}

void TEbookCommands::ImportPGNFromClipboard() {
  if (RefuseImport(ebook_text::kPasteReadOnly)) return;
  pgn::TPGNImportOptions options = fHost.ImportOptions();
  if (!fDialogs.PGNWindows().AskPasteOptions(options)) return;
  fHost.SetImportOptions(options);
  const std::string text = fClipboard.Text();
  // Whitespace-only text counts as empty; this is checked only after the options dialog.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    fPrompts.Message(ebook_text::kEmptyClipboard);
    return;
  }
  std::unique_ptr<pgn::TPastedPGNFile> pasted;
  try {
    // The text goes to a work file in the host's temporary folder; a file problem is shown and
    // ends the command. pasted lives until the function returns, so the file exists through the
    // whole import.
    pasted = std::make_unique<pgn::TPastedPGNFile>(fHost.TemporaryFolder(), text);
  } catch (const EFileProblem& e) {
    fPrompts.Message(e.what());
    return;
  }
  // A paste saves the novelty bookmark and shows the result dialog.
  RunImport(Request(pasted->Path().string(), options, true, true), options);
}

bool TEbookCommands::ImportPGNGameFrom(const std::string& pgnFileName) {
  if (RefuseImport(ebook_text::kGameFileReadOnly)) return false;
  pgn::TPGNImportOptions options = fHost.ImportOptions();
  if (!fDialogs.PGNWindows().AskPasteOptions(options)) return false;
  fHost.SetImportOptions(options);
  // No result dialog here; the result is true only when the import returned a summary.
  return RunImport(Request(pgnFileName, options, true, false), options).has_value();
}

// ---- PGN export -----------------------------------------------------------------

void TEbookCommands::ExportLineAsPGN() {
  pgn::TPGNExportOptions options = fHost.ExportOptions();
  const bool ok = fDialogs.PGNWindows().AskExportLineOptions(options);
  fHost.SetExportOptions(options);  // what was typed stays, OK or not
  if (!ok) return;
  fController.UpdateTheBook();
  // The line is read after UpdateTheBook, so its starting board and moves are what the window
  // holds.
  const TLine& line = fController.Line();
  pgn::ExportLineAsGame(fController.Store(), fPrompts, line.StartingBoard(), line.Moves(), options);
}

void TEbookCommands::ExportTreeAsPGN() {
  pgn::TPGNExportOptions options = fHost.ExportOptions();
  const bool ok = fDialogs.PGNWindows().AskExportTreeOptions(options);
  fHost.SetExportOptions(options);
  if (!ok) return;
  fController.UpdateTheBook();
  // The current board is copied, so the export starts from the position shown when the command was
  // given.
  const ChessBoardType start = fController.CurrentBoard();
  fDialogs.PGNWindows().RunExport([&](Progress& progress) {
    pgn::TBookToPGNExporter exporter(fController.Store(), fPrompts, progress);
    exporter.ExportToPGN(start, options);
  });
}

// ---- diagnostics -------------------------------------------------------------------

std::vector<std::string> TEbookCommands::PragmaLines() {
  TBook45& book = fController.Store();
  std::vector<std::string> lines{"Driver Name: " + book.GetDriverName()};
  for (const char* name : kListedPragmas) {
    std::string padded = name;
    // Names are padded with blanks to 21 characters so the values line up, as in "journal_mode"
    // plus 9 blanks; longer names are not cut.
    padded.resize(std::max<std::size_t>(padded.size(), 21), ' ');
    lines.push_back(padded + book.GetPragma(name));
  }
  return lines;
}

std::string TEbookCommands::SendPragma(const std::string& text) {
  std::string name = WithoutTrailingBlanks(text);
  // Leading blanks and tabs are removed; an all-blank text gives npos, and erase then clears the
  // whole string.
  name.erase(0, name.find_first_not_of(" \t"));
  // Anything IsReadablePragma rejects gets the fixed explanation and never reaches the store.
  if (!sql::IsReadablePragma(name))
    return name +
           ": only these pragmas can be read here: journal_mode, encoding, synchronous, "
           "temp_store, quick_check, integrity_check, page_size, page_count and the other "
           "settings that only read.";
  return name + " = " + fController.Store().GetPragma(name);
}

void TEbookCommands::ShowPragmas() {
  // The callback captures this, so the dialog must not keep it beyond this object's life.
  fDialogs.ShowPragmas(PragmaLines(), [this](const std::string& text) { return SendPragma(text); });
}

}  // namespace tav
