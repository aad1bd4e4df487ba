#pragma once
// The ICC wizard: the Internet Chess Club's client logs the user's games
// into PGN files in a folder "My Chess Database" (on Linux under the
// documents folder, or a folder the user picks); the wizard turns each log
// file into two watched entries, one for the games with White and one for
// those with Black. For other clients it only explains what to do.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "online/watched_files.h"

namespace tav::online {

inline constexpr const char* kIccLogFolderName = "My Chess Database";

// documentsFolder / "My Chess Database".
std::filesystem::path DefaultIccLogFolder(const std::filesystem::path& documentsFolder);

// The pre-wizard window ("ICC Wizard"): its text, one entry a line, and its
// choices in the order shown.
const std::vector<std::string>& IccPreWizardText();
enum class TIccInterface { kIccForWindows, kDasher, kBlitzin, kNotListed };
const std::vector<std::string>& IccInterfaceNames();
// After OK in the pre-wizard window: true when the wizard is to run;
// otherwise the advice for that client has been told.
bool IccInterfaceNeedsWizard(TIccInterface choice, Prompts& prompts);

// The OK check of "What is your ICC handle?": the refusal, "" when accepted.
std::string IccHandleProblem(const std::string& handle);
// The OK check of the PGN file page.
std::string IccPGNFileProblem(const std::string& file);

// One ebook page of the wizard.
struct TIccEbookPage {
  std::string Explanation;
  std::string Request;
  std::string Proposal;
};

enum class TIccWatchChoice { kWatch, kSkip, kCancel };

// The wizard's windows. Each returns the user's choice, none on Cancel;
// a page does not close on OK until its check above passes.
class TIccWizardPages {
 public:
  virtual ~TIccWizardPages() = default;
  // "Do you want to "Watch" this PGN file?" with the file's name.
  virtual TIccWatchChoice AskToWatch(const std::string& fileName) = 0;
  virtual std::optional<std::string> AskHandle() = 0;
  // "Choose a PGN file to store the games after the moves are imported."
  virtual std::optional<std::string> AskPGNFile(const std::string& proposal) = 0;
  virtual std::optional<std::string> AskEbook(const TIccEbookPage& page) = 0;
};

// The game-files list of the Games menu.
class TGameFilesList {
 public:
  virtual ~TGameFilesList() = default;
  virtual std::vector<std::string> GameFiles() = 0;
  virtual void AddFile(const std::string& fileName) = 0;
};

struct TIccWizardSettings {
  std::filesystem::path LogFolder;
  std::string PGNFolder;   // ends with "/"
  std::string BookFolder;  // ends with "/"
};

// Runs the wizard; the entries it makes are appended to `watched`.
// checkNow runs the check of the watched files (its errors are ignored);
// showIccMessageDuringStartup is switched off once the wizard has walked
// through the files.
void RunICCWizard(const TIccWizardSettings& settings, TWatchPGNFileList& watched,
                  TGameFilesList& gameFiles, TIccWizardPages& pages, Prompts& prompts,
                  const std::function<void()>& checkNow, bool& showIccMessageDuringStartup);

// The start-up question ("ICC Wizard"). ask shows it and returns whether
// "Yes" was chosen and whether "Don't show this message again" was ticked.
struct TIccStartupAnswer {
  bool Yes = false;
  bool DontShowAgain = false;
};
// Asks when the preference is on and the log folder exists; stores the
// check box's answer; true when the wizard is to run now.
bool AskIccAtStartup(bool& showIccMessageDuringStartup, const std::filesystem::path& logFolder,
                     const std::function<TIccStartupAnswer()>& ask, Prompts& prompts);

}  // namespace tav::online
