#pragma once
// The main window's side of the online commands, without windows: the open
// ebook windows that the last Lichess game and the watched PGN files go
// into, the Games menu's list of files that the ICC wizard adds to, and the
// Lichess preferences.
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

// The five Lichess preferences and the service's address, and back (the
// address is not changed by the set-up window).
online::TLichessSettings LichessSettingsFrom(const TProgramPreferencesRecord& p);
void StoreLichessSettings(TProgramPreferencesRecord& p, const online::TLichessSettings& settings);

// The last Lichess game goes into an ebook window: the ebook is opened (an
// open one brought forward) and the game imported there as the window
// imports one game file.
class TLichessEbookWindows : public online::TLichessEbooks {
 public:
  explicit TLichessEbookWindows(TMainController& main) : fMain(main) {}
  TOutcome ImportGameInto(const std::string& ebook, const std::string& pgnFile) override;

 private:
  TMainController& fMain;
};

// The check of the watched files in the program: ebooks in windows of the
// main controller, imported as their windows import, the options from the
// "Import PGN" window, the main window's busy indicator.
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
