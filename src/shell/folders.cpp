/*
 * Works out the program's folders on Linux from environment variables, the XDG user-dirs file and
 * /proc/self/exe, and creates folders on request. FromEnvironment only computes paths.
 * CreateFolder and EnsurePrivateFolder are the calls that touch the disk. Relative environment
 * values are treated as unset throughout.
 */
#include "shell/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/errors.h"
#include "shell/ini_file.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

// An environment variable that holds an absolute path, else "".
fs::path AbsoluteFromEnvironment(const char* name) {
  const char* v = std::getenv(name);
  // A relative or empty value counts as unset, so each caller falls back to its own default.
  if (!v || v[0] != '/') return {};
  return fs::path(v);
}

fs::path HomeFolder() {
  fs::path home = AbsoluteFromEnvironment("HOME");
  return home.empty() ? fs::path("/") : home;
}

fs::path ConfigHome() {
  fs::path config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
  return config.empty() ? HomeFolder() / ".config" : config;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/Documents" or an absolute
// path), else ~/Documents.
fs::path XdgDocumentsFolder() {
  if (fs::path env = AbsoluteFromEnvironment("XDG_DOCUMENTS_DIR"); !env.empty()) return env;
  std::ifstream in(ConfigHome() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
    if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // "$HOME/Docs" loses its 6-character prefix and becomes HOME/Docs. A value starting with
    // neither "$HOME/" nor '/' is skipped and the search goes on.
    if (value.rfind("$HOME/", 0) == 0) return HomeFolder() / value.substr(6);
    if (!value.empty() && value[0] == '/') return fs::path(value);
  }
  return HomeFolder() / "Documents";
}

fs::path RunningProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the executable's link can't be read, the working folder is used instead. If that fails too,
  // the result is an empty path.
  return ec ? fs::current_path(ec) : exe.parent_path();
}

}  // namespace

TProgramFolders TProgramFolders::FromEnvironment() {
  TProgramFolders f;
  f.SettingsFolder = ConfigHome() / "tavolin";
  f.DocumentsFolder = XdgDocumentsFolder();
  fs::path runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  // Under the shared /tmp the numeric user id keeps users apart, e.g. uid 1000 gives a folder name
  // ending in "-1000".
  f.TemporaryFolder = runtime.empty() ? fs::path("/tmp") / ("tavolin-" + std::to_string(getuid()))
                                      : runtime / "tavolin";
  f.ProgramFolder = RunningProgramFolder();
  return f;
}

fs::path TProgramFolders::PreferencesFile() const {
  return SettingsFolder / "TavolinPrefs126.INI";
}
fs::path TProgramFolders::EbookSessionFile() const {
  return SettingsFolder / "TAVebooks2.INI";
}
fs::path TProgramFolders::GameSessionFile() const {
  return SettingsFolder / "TAVgames.INI";
}
fs::path TProgramFolders::InstallerFile() const {
  return SettingsFolder / "Installer.INI";
}

std::string InstallerDataFolder(const TProgramFolders& folders) {
  std::string value;
  try {
    value = TIniFile::Load(folders.InstallerFile()).ReadString("Installer Settings", "DataFolder");
  } catch (const EFileProblem&) {
    return "";
  }
  if (value.empty() || value[0] != '/') return "";
  return FolderText(value);
}

std::string FolderText(const fs::path& folder) {
  std::string s = folder.string();
  // "/data" becomes "/data/", and an empty path becomes "/".
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

bool CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Creation errors are ignored; success means a folder exists afterwards. So an existing folder
  // gives true, and a path taken by a file gives false.
  return fs::is_directory(folder, ec);
}

void EnsurePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  // Only the last component is made here, with mode 0700 reduced by the umask. EEXIST lets an
  // existing path go on to the checks below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EFileProblem("Cannot create the folder " + folder.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path is rejected rather than judged by
  // its target.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EFileProblem("The path " + folder.string() + " is not a folder.");
  if (st.st_uid != getuid())
    throw EFileProblem("The folder " + folder.string() + " belongs to another user.");
  // Any group or other permission bit triggers a chmod back to 0700; an owner-only folder is left
  // as it is.
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
    throw EFileProblem("Cannot make the folder " + folder.string() + " private.");
}

}  // namespace tav
