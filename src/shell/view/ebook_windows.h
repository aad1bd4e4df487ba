#pragma once
// The ebook windows of the program: each window sits behind a link that is
// the main controller's open ebook and the window's host.
#include <QPointer>

#include "ebook_window/ebook_settings.h"
#include "ebook_window/training_controller.h"
#include "shell/main_controller.h"
#include "shell/preferences.h"
#include "shell/view/qt_services.h"

namespace tav {

class TTAVMainForm;
namespace games {
class TMoveOrderDialog;
}

// The program preferences an ebook window works with.
TEbookWindowSettings EbookWindowSettingsFrom(const TProgramPreferencesRecord& p);
// Training's settings, one set per mode, from and into the preferences.
TTrainingSettings TrainingSettingsFrom(const TProgramPreferencesRecord& p);
void StoreTrainingSettings(const TTrainingSettings& settings, TProgramPreferencesRecord& p);

// Converts an older ebook into a new ebook window: the window is created
// with the new ebook, the older one's positions and names are added under a
// progress window, the window shows its position anew and a summary says
// what was converted and left out. False when nothing was converted.
bool ConvertLegacyEbookInWindow(TMainController& main, const std::string& oldFile,
                                const std::string& newFile);

// Creates ebook windows (TEbookWindow) for the main controller.
class TEbookWindows : public TEbookWindowFactory {
 public:
  explicit TEbookWindows(Prompts& prompts);
  ~TEbookWindows() override;
  // The main window whose piece library and commands the windows use; set
  // before the first ebook opens.
  void SetMainForm(TTAVMainForm* form) { fForm = form; }
  TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& fileName,
                              bool createNewBook) override;
  // The move-order window, one for the program, which keeps its line from
  // one use to the next; made when first asked for.
  games::TMoveOrderDialog& MoveOrderDialog(TMainController& host);

 private:
  Prompts& fPrompts;
  TTAVMainForm* fForm = nullptr;
  SteadyClock fClock;
  TQtFileDialogs fFileDialogs;
  QPointer<games::TMoveOrderDialog> fMoveOrderDialog;  // a child of the main window
};

}  // namespace tav
