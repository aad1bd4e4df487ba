// The check of the watched PGN files without a window: watch-check.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console.h"
#include "core/utils.h"
#include "online/watch_check.h"
#include "shell/folders.h"
#include "shell/pgn_preferences.h"
#include "shell/preferences.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

// The import options as the program keeps them.
pgn::TPGNImportOptions StoredImportOptions(const TProgramFolders& folders) {
  // The factory preferences are the default, so a missing preferences file leaves them unchanged.
  // A file that throws while loading is replaced by a fresh factory set, with a note on standard
  // error.
  TProgramPreferencesRecord p = FactoryPreferences("", folders);
  std::error_code ec;
  // The error_code overload of exists does not throw; a filesystem error counts as the file being
  // absent.
  if (fs::exists(folders.PreferencesFile(), ec)) {
    try {
      LoadPreferencesFromINIFile(p, folders.PreferencesFile());
    } catch (const std::exception&) {
      std::cerr << "The preferences could not be read; the import uses the factory settings.\n";
      p = FactoryPreferences("", folders);
    }
    ResetOutOfRangePreferences(p, folders);
  }
  return ImportOptionsFrom(p);
}

// "1 game", "2,000 games".
std::string Count(std::int64_t n, const std::string& what) {
  // The plural depends only on n == 1: Count(1, "game") gives "1 game" and Count(2000, "game")
  // gives "2,000 games".
  return ThousandsSeparated(n) + " " + what + (n == 1 ? "" : "s");
}

std::string Outcome(const online::TWatchEntryReport& e) {
  using online::TWatchEntryOutcome;
  // kImported and kInterrupted share the same text, and kInterrupted appends the note about the
  // unfinished import. kNotReached breaks out to the plain "not checked" below.
  switch (e.Outcome) {
    case TWatchEntryOutcome::kImported:
    case TWatchEntryOutcome::kInterrupted: {
      std::string text = Count(e.Summary.GamesImported, "game") + " imported into " + e.Ebook;
      if (e.Summary.GamesFiltered > 0) {
        text += " (" + ThousandsSeparated(e.Summary.GamesFiltered) + " of other players left out)";
      }
      text += ", " + Count(e.Summary.PositionsAdded, "position") + " added";
      if (e.Outcome == TWatchEntryOutcome::kInterrupted) {
        text += "; the import did not run to the end" +
                (e.Summary.Error.empty() ? std::string() : ": " + e.Summary.Error);
      }
      return text;
    }
    case TWatchEntryOutcome::kBlankName:
      return "not checked: a file name is blank";
    case TWatchEntryOutcome::kEbookNotOpened:
      return "not checked: the ebook " + e.Ebook + " could not be opened";
    case TWatchEntryOutcome::kSourceMissing:
      return "not checked: the file does not exist";
    case TWatchEntryOutcome::kNotReached:
      break;
  }
  return "not checked";
}

int RunWatchCheck(Invocation& call) {
  call.ExpectArguments(0, 0, "no arguments");
  TProgramFolders folders = TProgramFolders::FromEnvironment();
  // The folder is replaced before StoredImportOptions reads `folders`, so the watched list and the
  // import options come from the same folders object.
  if (call.Has("--settings")) folders.SettingsFolder = call.Value("--settings");
  const std::vector<online::TWatchPGNFileRecord> entries =
      online::LoadWatchedFiles(folders.SettingsFolder);
  // An empty watched list counts as success, with exit status 0.
  if (entries.empty()) {
    if (!call.Quiet()) {
      std::cout << "No PGN files are watched (" +
                       (folders.SettingsFolder / online::kWatchedFilesFileName).string() + ").\n";
    }
    return 0;
  }

  // Ctrl-C stops an import between two games; its games then stay watched.
  TerminalProgress progress(call.console, "watch-check", "");
  // The same progress object is handed to the ebooks and finished right after the check. Its
  // summary line therefore appears before the per-entry report.
  online::TWatchEbookFiles ebooks(call.console, progress, StoredImportOptions(folders));
  const online::TWatchCheckReport report =
      online::CheckWatchedPGNFiles(entries, ebooks, call.console);
  progress.Finish();
  // A report marked Ended starts the status as a failure.
  bool allWell = !report.Ended;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // report.Entries is read with the index of `entries`, so the check must return one report per
    // entry, in the same order.
    const online::TWatchEntryReport& e = report.Entries[i];
    if (!call.Quiet()) {
      std::cout << (entries[i].SourceFile.empty() ? "(blank)" : entries[i].SourceFile) << ": "
                << Outcome(e) << "\n";
    }
    // Any outcome except kImported, including kInterrupted, turns the exit status to 1.
    allWell = allWell && e.Outcome == online::TWatchEntryOutcome::kImported;
  }
  // In quiet mode nothing is printed, but a failed move still makes the status 1, as it does in
  // the text branch below.
  for (const online::TWatchMoveReport& m : report.Moves) {
    if (call.Quiet()) {
      allWell = allWell && m.Result.Moved;
    } else if (m.Result.Moved) {
      std::cout << m.SourceFile << ": " << ThousandsSeparated(m.Result.BytesMoved)
                << " bytes of games moved to " << m.TargetFile;
      // BytesKept is mentioned only when some bytes stayed in the source file.
      if (m.Result.BytesKept > 0) {
        std::cout << " (" << ThousandsSeparated(m.Result.BytesKept)
                  << " bytes written since the import stay)";
      }
      std::cout << "\n";
    } else {
      std::cout << m.SourceFile << ": no games moved to " << m.TargetFile << "\n";
      allWell = false;
    }
  }
  return allWell ? 0 : 1;
}

// Setting progress makes --quiet an option of this command.
const Registrar kWatchCheck{
    {.name = "watch-check",
     .usage = "[options]",
     .summary = "imports each watched PGN file into its ebook with the stored import options and "
                "moves the imported games to the entry's PGN file",
     .options = {{.name = "--settings",
                  .value = "<folder>",
                  .help = "the settings folder holding TAVwatchpgn.INI (default: the program's)"}},
     .example = "tavolin-cli watch-check",
     .progress = true,
     .run = RunWatchCheck}};

}  // namespace
}  // namespace tav::cli
