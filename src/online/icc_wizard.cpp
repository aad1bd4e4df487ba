/*
 * Walks the user through attaching the PGN game logs of an ICC interface to the watched PGN list,
 * and then offers the move-to files for the Games menu. RunICCWizard finds the .pgn files in the
 * log folder that no entry watches yet. For each one it asks, through TIccWizardPages, whether to
 * watch it, the handle (asked once), a move-to file and a White and a Black ebook, then adds one
 * entry for White games and one for Black. Each answer becomes the proposal for the next file.
 * AskIccAtStartup decides whether the startup offer is made, sharing the flag RunICCWizard clears.
 */
#include "online/icc_wizard.h"

#include <algorithm>
#include <cctype>

#include "core/utils.h"

namespace tav::online {
namespace {

namespace fs = std::filesystem;

// The extension is lowered first, so "Games.PGN" and "games.Pgn" both count.
bool HasPGNExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pgn";
}

bool IsWatched(const TWatchPGNFileList& watched, const std::string& file) {
  return std::any_of(watched.Entries().begin(), watched.Entries().end(),
                     [&](const TWatchPGNFileRecord& r) { return SameFile(r.SourceFile, file); });
}

// The ICC log files of the folder that no entry watches yet, by name.
std::vector<fs::path> LogFiles(const fs::path& folder, std::size_t& all,
                               const TWatchPGNFileList& watched) {
  // all counts every .pgn file, watched or not, so the caller can tell an empty folder from one
  // whose files are all set up. A directory error ends the scan quietly with what was found so
  // far. The result is sorted so the pages come in name order.
  std::vector<fs::path> files;
  std::error_code ec;
  all = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !HasPGNExtension(it->path())) continue;
    ++all;
    if (!IsWatched(watched, it->path().string())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

fs::path DefaultIccLogFolder(const fs::path& documentsFolder) {
  return documentsFolder / kIccLogFolderName;
}

const std::vector<std::string>& IccPreWizardText() {
  static const std::vector<std::string> text = {
      "This is the ICC Setup Wizard.",
      " ",
      "If you have an ICC interace installed click the OK button",
      "to start the ICC Wizard.",
      " ",
      "The Wizard will look for PGN files of your ICC games in the",
      "default folder called: My Chess Database",
      " ",
      "If it finds PGN files there, it will walk you through adding them",
      "to the \"Watch PGN\" function. It will also suggest adding them to",
      "the list of files in the Games menu.",
  };
  return text;
}

const std::vector<std::string>& IccInterfaceNames() {
  static const std::vector<std::string> names = {"ICC for Windows", "Dasher", "Blitzin",
                                                 "(Interface not listed)"};
  return names;
}

// True only for the two interfaces whose logs the wizard can find. The others get two instruction
// messages instead. A value outside the enum also gives false.
bool IccInterfaceNeedsWizard(TIccInterface choice, Prompts& prompts) {
  switch (choice) {
    case TIccInterface::kIccForWindows:
    case TIccInterface::kBlitzin:
      return true;
    case TIccInterface::kDasher:
      prompts.Message(
          "Dasher's default settings do not save your games to a PGN file.\rIn Dasher, choose "
          "Edit | Settings and click the Playing tab. \rThen check Autosave Games.\rClick the "
          "folder icon to pick a PGN file name.");
      prompts.Message(
          "After you've given Dasher a log file, connect that PGN file\rto Tavolin using Games | "
          "Set Watched Game Files\rand click the Add File button.");
      return false;
    case TIccInterface::kNotListed:
      prompts.Message("Chances are your interface can be set to log your\rgames to a PGN file. ");
      prompts.Message(
          "Once it is set to log your games, connect that PGN file to\rTavolin using Games | Set "
          "Watched Game Files \rand click the Add File button.");
      return false;
  }
  return false;
}

// An empty string means the handle is accepted. Blanks are checked before length, so "a b" reports
// blanks. "ab" is refused as too short, while "abc" passes.
std::string IccHandleProblem(const std::string& handle) {
  if (handle.empty()) return "The ICC handle cannot be left blank.";
  if (handle.find_first_of(" \t") != std::string::npos) {
    return "The ICC handle cannot contain blanks.";
  }
  if (handle.size() <= 2) return "The ICC handle must be an actual handle.";
  return "";
}

std::string IccPGNFileProblem(const std::string& file) {
  return file.empty() ? "You must choose a file to move the games to." : "";
}

void RunICCWizard(const TIccWizardSettings& settings, TWatchPGNFileList& watched,
                  TGameFilesList& gameFiles, TIccWizardPages& pages, Prompts& prompts,
                  const std::function<void()>& checkNow, bool& showIccMessageDuringStartup) {
  std::error_code ec;
  if (!fs::is_directory(settings.LogFolder, ec)) {
    prompts.Message("The default ICC database folder could not be found.  \r" +
                    settings.LogFolder.string() + "\r" +
                    "ICC may not be installed or it may be using a custom folder.");
    return;
  }
  std::size_t all = 0;
  const std::vector<fs::path> files = LogFiles(settings.LogFolder, all, watched);
  if (all == 0) {
    prompts.Message(
        "There were no ICC PGN files in the default folder.\rEither no games have been played "
        "yet or ICC needs to be configured to save games.");
    return;
  }
  if (files.empty()) {
    prompts.Message("All the ICC PGN files are already set up in the Watch PGN function.");
    return;
  }
  if (files.size() > 2) {
    prompts.Message("There were " + std::to_string(files.size()) +
                    " different ICC PGN files found." + "\r" +
                    "The wizard will ask you what to do with each file." + "\r" +
                    "You may find it easier to connect many of the files to the same " + "\r" +
                    "permanent PGN file and to the same repertoire files. " + "\r" +
                    "If so, just click along.");
  }

  std::string handle;
  // The folder and file name are joined by plain concatenation, so PGNFolder must carry its own
  // trailing separator. The same holds for BookFolder below.
  std::string pgnFile = settings.PGNFolder + "My ICC Games.PGN";
  TIccEbookPage white{
      "The moves of the games will be imported into an ebook that you choose. It is usually an "
      "ebook containing your repertoire. Here you choose the ebook that will get the moves from "
      "the games where you played White.",
      "Choose an ebook that will get the moves from your games as WHITE.",
      settings.BookFolder + "My White Repertoire.4MD"};
  TIccEbookPage black{
      "The moves of the games will be imported into an ebook that you choose. It is usually an "
      "ebook containing your repertoire. Here you choose the ebook that will get the moves from "
      "the games where you played Black.",
      "Choose an ebook that will get the moves from your games as BLACK.",
      settings.BookFolder + "My Black Repertoire.4MD"};
  for (const fs::path& file : files) {
    const TIccWatchChoice choice = pages.AskToWatch(file.filename().string());
    // Cancel, or any page that returns no value, leaves the wizard at once. Entries added for
    // earlier files stay in the list, and the startup flag stays set.
    if (choice == TIccWatchChoice::kCancel) return;
    if (choice == TIccWatchChoice::kSkip) continue;
    if (handle.empty()) {
      const std::optional<std::string> given = pages.AskHandle();
      if (!given) return;
      handle = *given;
    }
    const std::optional<std::string> target = pages.AskPGNFile(pgnFile);
    if (!target) return;
    pgnFile = *target;
    const std::optional<std::string> whiteBook = pages.AskEbook(white);
    if (!whiteBook) return;
    white.Proposal = *whiteBook;
    const std::optional<std::string> blackBook = pages.AskEbook(black);
    if (!blackBook) return;
    black.Proposal = *blackBook;

    // One record is filled once and added twice: first with the White book and White games, then
    // with the Black book and Black games.
    TWatchPGNFileRecord entry;
    entry.SourceFile = (settings.LogFolder / file.filename()).string();
    entry.TargetFile = pgnFile;
    entry.PlayerName = CutToCharacters(handle, kWatchPlayerNameLength);
    entry.TargetBook = white.Proposal;
    entry.GamesToImport = pgn::kImportWhiteGamesOnly;
    watched.AddARow(entry);
    entry.TargetBook = black.Proposal;
    entry.GamesToImport = pgn::kImportBlackGamesOnly;
    watched.AddARow(entry);
  }

  if (prompts.Question("Everything is set up.  \rDo you want to check the watched PGN files "
                       "now?") == Answer::kYes) {
    // A failure in the check is swallowed, so the wizard still clears the startup flag and goes on
    // to the Games menu offers.
    try {
      checkNow();
    } catch (const std::exception&) {
    }
  }
  showIccMessageDuringStartup = false;

  // Each move-to file is offered once, however many entries name it.
  std::vector<std::string> listed = gameFiles.GameFiles();
  // All watched entries are walked, not only the new ones, so an older entry's target that is
  // missing from the Games menu is offered too. Adding each target to listed, even when the user
  // declines, keeps the same file from being asked about twice.
  for (const TWatchPGNFileRecord& entry : watched.Entries()) {
    if (entry.TargetFile.empty()) continue;
    const bool known = std::any_of(listed.begin(), listed.end(), [&](const std::string& f) {
      return f == entry.TargetFile || SameFile(f, entry.TargetFile);
    });
    if (known) continue;
    listed.push_back(entry.TargetFile);
    if (prompts.Question("It is recommended that this file be added to the Games menu.\r" +
                         fs::path(entry.TargetFile).filename().string() + "\r" +
                         "Add this file so you can search and view the games in it?") ==
        Answer::kYes) {
      gameFiles.AddFile(entry.TargetFile);
    }
  }
  prompts.Message("The ICC Wizard is done.");
}

// Returns true only when the user accepts the offer. The flag follows the "don't show again" box
// whether the answer is yes or no. Nothing is asked when the flag is off or the log folder is
// missing.
bool AskIccAtStartup(bool& showIccMessageDuringStartup, const fs::path& logFolder,
                     const std::function<TIccStartupAnswer()>& ask, Prompts& prompts) {
  std::error_code ec;
  if (!showIccMessageDuringStartup || !fs::is_directory(logFolder, ec)) return false;
  const TIccStartupAnswer answer = ask();
  showIccMessageDuringStartup = !answer.DontShowAgain;
  if (!answer.Yes) return false;
  if (answer.DontShowAgain) {
    prompts.Message(
        "This message won't appear again. You can run the ICC Wizard at any time from the File "
        "menu.");
  }
  return true;
}

}  // namespace tav::online
