#pragma once
// Where the program keeps its files on Linux: the settings folder
// ($XDG_CONFIG_HOME/tavolin), the documents folder (the XDG documents
// folder), a private temporary folder ($XDG_RUNTIME_DIR/tavolin, else
// /tmp/tavolin-<uid>, mode 0700) and the program's own folder.
#include <filesystem>
#include <string>

namespace tav {

struct TProgramFolders {
  std::filesystem::path SettingsFolder;
  std::filesystem::path DocumentsFolder;
  std::filesystem::path TemporaryFolder;
  std::filesystem::path ProgramFolder;

  // Computed from HOME, the XDG variables and the running program; nothing
  // is created.
  static TProgramFolders FromEnvironment();

  std::filesystem::path PreferencesFile() const;   // TavolinPrefs126.INI
  std::filesystem::path EbookSessionFile() const;  // TAVebooks2.INI
  std::filesystem::path GameSessionFile() const;   // TAVgames.INI
  // Values an installer leaves for the program (section "Installer Settings").
  std::filesystem::path InstallerFile() const;  // Installer.INI
};

// The data folder named by the installer ("DataFolder" in Installer.INI),
// ending with "/", or "" when there is none.
std::string InstallerDataFolder(const TProgramFolders& folders);

// The folder as the preferences keep folders: ending with "/".
std::string FolderText(const std::filesystem::path& folder);

// Creates the folder (and its parents) when missing. Returns false when it
// does not exist afterwards.
bool CreateFolder(const std::filesystem::path& folder);

// Creates the folder with mode 0700, or checks that an existing one is a
// real folder of this user and closes it to others. Throws EFileProblem when
// it cannot be made private.
void EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace tav
