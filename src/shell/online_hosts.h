#pragma once
// The main window's side of the online commands, without windows: the open
// ebook windows that the last Lichess game and the watched PGN files go
// into, the Games menu's list of files that the ICC wizard adds to, the
// Lichess preferences, and where the options of an import come from.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/icc_wizard.h"
#include "online/lichess.h"
#include "online/watch_check.h"
#include "pgn/pgn_options.h"
#include "shell/main_controller.h"
#include "shell/preferences.h"

namespace tav {

// The options of an import as the preferences keep them, never cancelled:
// what the program uses where no options window is shown.
class TStoredImportOptions : public pgn::TImportOptionsSource {
 public:
  explicit TStoredImportOptions(const TProgramPreferencesRecord& preferences)
      : fPreferences(preferences) {}
  std::optional<pgn::TPGNImportOptions> ImportOptions(const std::string&) override {
    return ImportOptionsFrom(fPreferences);
  }
  std::optional<pgn::TPGNImportOptions> PasteOptions() override {
    return ImportOptionsFrom(fPreferences);
  }

 private:
  const TProgramPreferencesRecord& fPreferences;
};

// The five Lichess preferences and the service's address, and back (the
// address is not changed by the set-up window).
online::TLichessSettings LichessSettingsFrom(const TProgramPreferencesRecord& p);
void StoreLichessSettings(TProgramPreferencesRecord& p, const online::TLichessSettings& settings);

// The one-game import of a downloaded game: refused for an ebook opened
// read-only, then the "Paste PGN" options, then every game imported with the
// novelty bookmark and no summary. True when the import ran to the end.
bool ImportPGNGameFrom(TOpenEbook& ebook, const std::string& pgnFile,
                       pgn::TImportOptionsSource& options, Prompts& prompts);

// The last Lichess game goes into an ebook window: the ebook is opened (an
// open one brought forward) and the game imported there.
class TLichessEbookWindows : public online::TLichessEbooks {
 public:
  TLichessEbookWindows(TMainController& main, pgn::TImportOptionsSource& options)
      : fMain(main), fOptions(options) {}
  TOutcome ImportGameInto(const std::string& ebook, const std::string& pgnFile) override;

 private:
  TMainController& fMain;
  pgn::TImportOptionsSource& fOptions;
};

// The check of the watched files in the program: ebooks in windows of the
// main controller, the options from the "Import PGN" window, the main
// window's busy indicator.
class TWatchCheckWindows : public online::TWatchCheckHost {
 public:
  TWatchCheckWindows(TMainController& main, TMainWindowView& view,
                     pgn::TImportOptionsSource& options, std::function<void()> processEvents)
      : fMain(main), fView(view), fOptions(options), fProcessEvents(std::move(processEvents)) {}
  void SetBusy(bool busy) override { fView.SetBusy(busy); }
  void ProcessEvents() override {
    if (fProcessEvents) fProcessEvents();
  }
  bool IsEbookOpen(const std::string& ebook) override { return fMain.IsEbookOpen(ebook); }
  bool OpenEbook(const std::string& ebook, bool create) override;
  void ActivateEbook(const std::string& ebook) override { fMain.ActivateThisOpenBook(ebook); }
  std::optional<pgn::TPGNImportOptions> AskImportOptions(const std::string& pgnFile) override {
    return fOptions.ImportOptions(pgnFile);
  }
  pgn::TPGNImportSummary Import(const std::string& ebook, const pgn::TPGNImportRequest& request,
                                const pgn::TPGNImportOptions& options) override;

 private:
  TMainController& fMain;
  TMainWindowView& fView;
  pgn::TImportOptionsSource& fOptions;
  std::function<void()> fProcessEvents;
};

// The Games menu's list of game files, as the ICC wizard sees it; a file
// added is included in searches.
class TMainGameFiles : public online::TGameFilesList {
 public:
  explicit TMainGameFiles(TMainController& main) : fMain(main) {}
  std::vector<std::string> GameFiles() override;
  void AddFile(const std::string& fileName) override;

 private:
  TMainController& fMain;
};

}  // namespace tav
