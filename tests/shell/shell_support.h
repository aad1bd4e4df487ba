#pragma once
// A private home for one test: HOME and the XDG folders point into a fresh
// temporary folder for the test's life, and come back afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "shell/folders.h"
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

}  // namespace tav::test
