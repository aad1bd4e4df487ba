#pragma once
// The ebook windows of the program: each window sits behind a link that is
// the main controller's open ebook and the window's host.
#include "ebook_window/ebook_settings.h"
#include "shell/main_controller.h"
#include "shell/preferences.h"

namespace tav {

class TTAVMainForm;

// The program preferences an ebook window works with.
TEbookWindowSettings EbookWindowSettingsFrom(const TProgramPreferencesRecord& p);

// Creates ebook windows (TEbookWindow) for the main controller.
class TEbookWindows : public TEbookWindowFactory {
 public:
  explicit TEbookWindows(Prompts& prompts) : fPrompts(prompts) {}
  // The main window whose piece library and commands the windows use; set
  // before the first ebook opens.
  void SetMainForm(TTAVMainForm* form) { fForm = form; }
  TOpenEbook* OpenEbookWindow(TMainController& host, const std::string& fileName,
                              bool createNewBook) override;

 private:
  Prompts& fPrompts;
  TTAVMainForm* fForm = nullptr;
};

}  // namespace tav
