#pragma once
// A private home for one test: HOME and the XDG folders point into a fresh
// temporary folder for the test's life, and come back afterwards.
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell/folders.h"
#include "shell/main_controller.h"
#include "shell/preferences.h"
#include "support.h"

namespace tav::test {

class TTestHome {
 public:
  TTestHome() {
    Set("HOME", (fDir.Path() / "home").string());
    Set("XDG_CONFIG_HOME", (fDir.Path() / "home/.config").string());
    Set("XDG_RUNTIME_DIR", (fDir.Path() / "run").string());
    Set("XDG_DOCUMENTS_DIR", "");
    std::filesystem::create_directories(fDir.Path() / "home");
    std::filesystem::create_directories(fDir.Path() / "run");
  }
  ~TTestHome() {
    for (const auto& [name, value] : fSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  TTestHome(const TTestHome&) = delete;
  TTestHome& operator=(const TTestHome&) = delete;

  // An empty value removes the variable.
  void Set(const std::string& name, const std::string& value) {
    if (!fSaved.count(name)) {
      const char* old = std::getenv(name.c_str());
      fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  const std::filesystem::path& Root() const { return fDir.Path(); }
  std::filesystem::path Home() const { return fDir.Path() / "home"; }
  TProgramFolders Folders() const { return TProgramFolders::FromEnvironment(); }

 private:
  TempDir fDir;
  std::map<std::string, std::optional<std::string>> fSaved;
};

// Web addresses that reach no one: a test's update check at start-up goes
// to a closed port on this computer, never to the internet.
inline constexpr const char* kNoWebService = "http://127.0.0.1:9";
inline void UseNoWebService(TProgramPreferencesRecord& p) {
  p.LichessServiceAddress = kNoWebService;
  p.MakerSiteAddress = kNoWebService;
}

// A main window without a screen: counts what it was asked to do.
class TRecordingView : public TMainWindowView {
 public:
  void EbookListChanged() override { ++ListChanges; }
  void SetBusy(bool busy) override { Busy += busy ? 1 : -1; }
  void BringToFront() override { ++BroughtToFront; }
  bool ShowWelcome() override {
    ++WelcomesShown;
    return WelcomeDontShowAgain;
  }
  void ShowDebugInformation() override { ++DebugWindows; }
  void RevealDebugControls() override { DebugControls = true; }
  void ApplyPreferences() override { ++PreferencesApplied; }
  // The preferences dialog: runs the script (which may change gPreferences)
  // and answers whether it was confirmed.
  bool RunPreferencesDialog() override { return PreferencesDialog ? PreferencesDialog() : false; }

  std::function<bool()> PreferencesDialog;
  int ListChanges = 0, Busy = 0, BroughtToFront = 0, WelcomesShown = 0, DebugWindows = 0,
      PreferencesApplied = 0;
  bool WelcomeDontShowAgain = false, DebugControls = false;
};

}  // namespace tav::test
