/*
 * Runs the main window's work without the window: it keeps the list of open ebooks, sends every
 * open request through OpenEbook to OpenEbookWindow and the window factory, reads and writes the
 * two session files, and runs start-up and shutdown. Create must come before RunStartupTasks,
 * which runs at most once; Shutdown sets fShutDown, and most commands check it and return early.
 * The list holds raw pointers it does not own: each ebook removes itself with
 * RemoveEbookWindowFromListByWindow when it closes, as TStoreOnlyEbook does just before deleting
 * itself. TStoreOnlyEbook and its factory supply an ebook that is only its store, for use without
 * windows.
 */
#include "shell/main_controller.h"

#include <algorithm>

#include "core/errors.h"
#include "core/position_information.h"
#include "games/index_files.h"
#include "online/lichess.h"
#include "shell/ini_file.h"
#include "shell/pgn_preferences.h"
#include "store/sqlite.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

// The unit name passed with every TAV_ASSERT in this file.
constexpr const char* kUnit = "MainWindow";
constexpr const char* kEbookFilter = "Tavolin Ebooks (*.4MD *.4md)";
// Offers both new and older ebooks, so that a chosen .2MD file reaches the conversion branch of
// OpenEbook.
constexpr const char* kOpenFilter =
    "Tavolin Ebooks (*.4MD *.4md *.2MD *.2md);;Old Ebooks (*.2MD *.2md)";
constexpr const char* kOldEbookFilter = "Old Ebooks (*.2MD *.2md)";
// The limit both for the session's Book1..Book9 keys and for the ebooks named on the command line.
constexpr int kMaximumReopenedEbooks = 9;

std::string Upper(std::string s) {
  // ASCII only: bytes outside 'a'..'z', such as UTF-8 bytes of accented names, pass unchanged, so
  // comparisons with ".4MD" and the code word do not depend on the locale.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// A full path without "." and ".." steps; symbolic links are kept as named.
fs::path FullPath(const std::string& fileName) {
  std::error_code ec;
  fs::path p = fs::absolute(fileName, ec);
  // When absolute fails, the name as given is normalized instead; for example "/x/books/../a.4MD"
  // becomes "/x/a.4MD".
  return (ec ? fs::path(fileName) : p).lexically_normal();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent compares the files themselves, so links and other spellings of one file match; it
  // reports an error when either file is missing, and then the normalized full paths are compared
  // as text.
  bool same = fs::equivalent(a, b, ec);
  return ec ? FullPath(a) == FullPath(b) : same;
}

// A drive that reports no free bytes gets its ebooks read-only.
bool NoFreeSpace(const fs::path& file) {
  std::error_code ec;
  fs::space_info space = fs::space(file, ec);
  // An error from fs::space counts as free space, so a drive that cannot be queried never forces
  // read-only.
  return !ec && space.available == 0;
}

// Where the program's own copy of the opening reference ebook lies: beside
// the program in a build folder, in share/tavolin once installed.
fs::path ShippedKeyline(const TProgramFolders& folders) {
  // The build-folder copy is tried first, so a program run from its build folder uses its own copy
  // even when an installed copy exists; an empty path means neither was found.
  for (const fs::path& p : {folders.ProgramFolder / "KEYLINE.4MD",
                            folders.ProgramFolder / ".." / "share" / "tavolin" / "KEYLINE.4MD"}) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

}  // namespace

std::string UpperExtension(const std::string& fileName) {
  // For example "Sicilian 6.Bg5" gives ".BG5" and a name without a dot gives "".
  return Upper(fs::path(fileName).extension().string());
}

TMainController::TMainController(TProgramPreferencesRecord& preferences, TProgramFolders folders,
                                 Prompts& prompts, FileDialogs& dialogs, TMainWindowView& view,
                                 TEbookWindowFactory& factory)
    : fPreferences(preferences),
      fFolders(std::move(folders)),
      fPrompts(prompts),
      fDialogs(dialogs),
      fView(view),
      fFactory(factory),
      fGameFiles(games::DefaultIndexCacheFolder()) {}

TMainController::~TMainController() {
  // Without an orderly shutdown (a test, an early error) the ebooks are
  // still closed properly, but nothing is saved and nothing is said.
  auto copy = fEbookWindowsList;
  // A copy is walked because each Close removes its ebook from fEbookWindowsList and frees it;
  // errors are swallowed so that the destructor never throws.
  for (TOpenEbook* e : copy) {
    try {
      e->Close();
    } catch (...) {
    }
  }
}

// ---- start-up -------------------------------------------------------------

void TMainController::Create() {
  const fs::path& settings = fFolders.SettingsFolder;
  // A failure here is only reported; the assertion that follows checks whether the folder is there
  // after all.
  if (!CreateFolder(settings))
    fPrompts.Message("There was a problem creating the program settings folder.");
  std::error_code ec;
  TAV_ASSERT(fs::is_directory(settings, ec),
             "Home folder could not be created. \r" + settings.string(), kUnit);
  // Preferences load first because OpenKeyline, OpenGameTree and CheckDataFolders all read their
  // paths from fPreferences.
  LoadPreferences(fPreferences, fFolders, fPrompts);
  OpenKeyline();
  OpenGameTree();
  // RunStartupTasks clears this and returns early while it is false, so the tasks run once per
  // Create.
  fStartupTasksNeedDone = true;
  // The engine client is created here but not connected; PreferencesChanged, at the end of the
  // start-up tasks, gives it its piece letters, commands and log file.
  fChessEngine = std::make_unique<TChessEngineController>(fPrompts, fClock);
  CheckDataFolders();
}

void TMainController::OpenKeyline() {
  const std::string path = fPreferences.KeylineFileName;
  std::error_code ec;
  // First start: the program's own copy goes into the data folder.
  if (!path.empty() && !fs::exists(path, ec)) {
    fs::path shipped = ShippedKeyline(fFolders);
    if (!shipped.empty()) {
      // Errors from creating the folder or copying the file stay in ec; the existence test below
      // is what decides, and it tells the user.
      fs::create_directories(fs::path(path).parent_path(), ec);
      fs::copy_file(shipped, path, ec);
    }
  }
  // An empty preference path skips the copy above and ends here with the message.
  if (path.empty() || !fs::exists(path, ec)) {
    fPrompts.Message("The Keyline descriptions file could not be found here: \r" + path);
    return;
  }
  auto book = std::make_unique<TBook45>(fPrompts);
  try {
    book->OpenDatabaseReadOnly(path);
    // The book is stored only after it opened, so Keyline() is null whenever opening failed.
    fKeyline = std::move(book);
  } catch (const std::exception&) {
    fPrompts.Message("There was a problem loading the Keyline descriptions from \r" + path);
  }
}

void TMainController::OpenGameTree() {
  // The tree object is made once and kept; later calls from PreferencesChanged reuse it.
  if (!fGameTree) fGameTree = std::make_unique<games::TProgramGameTree>(fPrompts);
  const std::string& path = fPreferences.ZovuVedadiTreeFileName;
  games::TTreeBook01* open = fGameTree->Tree();
  // When the same file is already open nothing happens, so PreferencesChanged can call this every
  // time; the names are compared as strings, so another spelling of the same path closes the tree
  // and opens it again.
  if (open && open->FileName() == path) return;
  fGameTree->Close();
  // No tree ships with the program: a tree that is not there is no error.
  std::error_code ec;
  if (!path.empty() && fs::exists(path, ec)) fGameTree->Open(path);
}

void TMainController::CheckDataFolders() {
  struct TFolder {
    const char* name;
    // A reference to the preference string, so that the address test below can pick out
    // TemporaryFolder.
    const std::string& folder;
  };
  const TFolder folders[] = {{"RootDataFolder", fPreferences.RootDataFolder},
                             {"TemporaryFolder", fPreferences.TemporaryFolder},
                             {"ZovuVedadiTreeFolder", fPreferences.ZovuVedadiTreeFolder},
                             {"BookFolder", fPreferences.BookFolder}};
  bool failed = false;
  for (const TFolder& f : folders) {
    // A blank folder is reported by name and does not count as a failure.
    if (f.folder.empty()) {
      fPrompts.Message(std::string("FormCreate() gPreferences.") + f.name + " is blank.");
      continue;
    }
    try {
      // The temporary folder is made with EnsurePrivateFolder instead, and for it only an
      // exception counts as a failure; the other folders fail on CreateFolder's result.
      if (&f.folder == &fPreferences.TemporaryFolder)
        EnsurePrivateFolder(f.folder);
      else if (!CreateFolder(f.folder))
        failed = true;
    } catch (const std::exception&) {
      failed = true;
    }
  }
  // One message covers every folder that failed.
  if (failed) fPrompts.Message("TTAVMainForm.FormCreate() There was a problem creating folders.");
  std::error_code ec;
  if (!fPreferences.BookFolder.empty() && !fs::is_directory(fPreferences.BookFolder, ec))
    fPrompts.Message("The Documents book folder could not be accessed. " + fPreferences.BookFolder);
}

void TMainController::RunStartupTasks(const std::vector<std::string>& commandLineFiles) {
  // Does nothing on a second call and after shutdown has begun.
  if (!fStartupTasksNeedDone || fShutDown) return;
  fStartupTasksNeedDone = false;
  // The welcome is for the first start; Help shows it again on request.
  // (switched off first: the program may end while the message is open).
  if (fPreferences.ShowWelcomeMessage) {
    fPreferences.ShowWelcomeMessage = false;
    fView.ShowWelcome();
  }
  // The welcome dialog can stay open while the program is closed, so each later step checks
  // fShutDown again.
  if (fShutDown) return;
  ReopenSession();
  // Session ebooks open before the command-line files, so a command-line file that is already open
  // is brought to the front by OpenEbook instead of being opened twice.
  LoadGameFiles();
  int count = 0;
  for (const std::string& file : commandLineFiles) {
    // The count rises before the test: with 12 files, files one to nine open and the tenth ends
    // the loop.
    if (fShutDown || ++count > kMaximumReopenedEbooks) break;
    OpenEbook(file, TOpenOrigin::kCommandLine);
  }
  if (fShutDown) return;
  // Runs after every ebook is open, so each registered window and the engine client receive the
  // current preferences.
  PreferencesChanged();
  // The hooks are optional; an empty one is skipped.
  if (fHooks.StartIccWizard && !fShutDown) fHooks.StartIccWizard();
  if (fHooks.CheckForUpdate && !fShutDown) fHooks.CheckForUpdate();
}

void TMainController::ReopenSession() {
  TIniFile ini;
  try {
    ini = TIniFile::Load(fFolders.EbookSessionFile());
  } catch (const EFileProblem&) {
    // A session file that cannot be loaded means there is nothing to reopen.
    return;
  }
  // Reads Book1..Book9, numbered from 1 as SaveSession writes them; an empty or vanished slot is
  // skipped and the loop goes on.
  for (int i = 1; i <= kMaximumReopenedEbooks && !fShutDown; ++i) {
    const std::string key = "Book" + std::to_string(i);
    const std::string path = ini.ReadString("OpenBooks", key);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) continue;  // gone since: skipped quietly
    try {
      // Only the text "1" restores read-only; the kSession origin keeps the read-only notice
      // quiet.
      OpenEbook(path, TOpenOrigin::kSession, ini.ReadString("OpenBooks", key + "ReadOnly") == "1");
    } catch (const std::exception&) {
      // One ebook that fails does not stop the others from reopening.
      fPrompts.Message("There was an error opening an ebook from the last session.\r" + path);
    }
  }
}

void TMainController::LoadGameFiles() {
  std::vector<games::TGameFile> files;
  TIniFile ini;
  try {
    // A load failure is ignored; the loop then reads no PGNFile0 and SetFiles receives an empty
    // list.
    ini = TIniFile::Load(fFolders.GameSessionFile());
  } catch (const EFileProblem&) {
  }
  // Keys are numbered from 0 with no fixed limit; the first empty PGNFile<i> ends the list, which
  // matches the unbroken 0..n-1 run that SaveSession writes.
  for (int i = 0;; ++i) {
    std::string path = ini.ReadString("GameFiles", "PGNFile" + std::to_string(i));
    if (path.empty()) break;
    files.push_back(
        {path, ini.ReadString("GameFiles", "PGNFileChecked" + std::to_string(i)) == "1"});
  }
  fGameFiles.SetFiles(files);
}

// ---- shutdown -------------------------------------------------------------

void TMainController::Shutdown() {
  if (fShutDown) return;
  // Set first, so commands and start-up steps triggered during shutdown return early and a second
  // call does nothing.
  fShutDown = true;
  // Each step is guarded: whatever fails, the program still ends.
  auto guarded = [&](const std::function<void()>& step) {
    try {
      step();
    } catch (const EAssertionFailed& e) {
      fPrompts.Error(e.Message());
    } catch (const std::exception& e) {
      fPrompts.Error(e.what());
    }
  };
  // The session is written before the ebooks close, because SaveSession reads fEbookWindowsList
  // and CloseEveryEbook empties it.
  guarded([&] {
    CreateFolder(fFolders.SettingsFolder);
    std::error_code ec;
    TAV_ASSERT(fs::is_directory(fFolders.SettingsFolder, ec),
               "Home directory could not be created. \r" + fFolders.SettingsFolder.string(), kUnit);
    SaveSession();
  });
  // A separate guard, so preferences are still saved when writing the session failed.
  guarded([&] { SavePreferencesToINIFile(fPreferences, fFolders.PreferencesFile()); });
  // These two steps catch their own errors, so they need no guard.
  CloseEveryEbook();
  StopChessEngine();
  fKeyline.reset();
  if (fGameTree) fGameTree->Close();
  // The engine client is destroyed last, inside a guard.
  guarded([&] { fChessEngine.reset(); });
}

void TMainController::SaveSession() {
  TIniFile books;
  try {
    // The file is loaded first so that other sections are kept; EraseSection then drops old keys,
    // such as a Book5 left over from a session with more ebooks.
    books = TIniFile::Load(fFolders.EbookSessionFile());
  } catch (const EFileProblem&) {
  }
  books.EraseSection("OpenBooks");
  // Written in list order with keys from 1, the order and numbering ReopenSession reads.
  for (std::size_t i = 0; i < fEbookWindowsList.size(); ++i) {
    const std::string key = "Book" + std::to_string(i + 1);
    books.WriteString("OpenBooks", key, fEbookWindowsList[i]->FileName());
    books.WriteBool("OpenBooks", key + "ReadOnly", fEbookWindowsList[i]->ReadOnly());
  }
  books.Save(fFolders.EbookSessionFile());

  TIniFile games;
  try {
    games = TIniFile::Load(fFolders.GameSessionFile());
  } catch (const EFileProblem&) {
  }
  games.EraseSection("GameFiles");
  const std::vector<games::TGameFile>& files = fGameFiles.Files();
  // Keys from 0, the numbering LoadGameFiles reads until the first gap.
  for (std::size_t i = 0; i < files.size(); ++i) {
    games.WriteString("GameFiles", "PGNFile" + std::to_string(i), files[i].FileName);
    games.WriteBool("GameFiles", "PGNFileChecked" + std::to_string(i), files[i].Checked);
  }
  games.Save(fFolders.GameSessionFile());
}

void TMainController::CloseEveryEbook() {
  // A copy is walked because each successful Close removes its ebook from the list and frees it.
  const auto copy = fEbookWindowsList;
  for (TOpenEbook* e : copy) {
    // The name is read before Close because the message after a failed Close needs it, and the
    // ebook may not be usable by then.
    const std::string name = e->FileName();
    try {
      e->Close();
    } catch (const std::exception&) {
      fPrompts.Message("Ebook had an error while closing.\r\r" + name);
      // A window that failed before leaving the list must not stay in it.
      auto it = std::find(fEbookWindowsList.begin(), fEbookWindowsList.end(), e);
      // The membership test comes first because RemoveEbookWindowFromListByWindow asserts that the
      // window is in the list.
      if (it != fEbookWindowsList.end()) RemoveEbookWindowFromListByWindow(e);
    }
  }
}

// ---- commands -------------------------------------------------------------

std::string TMainController::AskForNewEbookName(const std::string& title,
                                                const std::string& proposed) {
  // The proposed name is joined to BookFolder by plain concatenation; no separator is added here.
  auto chosen = fDialogs.SaveFile(title, fPreferences.BookFolder + proposed, kEbookFilter);
  if (!chosen || chosen->empty()) return "";
  // A name holding the code word turns debugging on and creates nothing.
  if (Upper(*chosen).find(kDebugCodeWord) != std::string::npos) {
    SwitchOnDebugging();
    return "";
  }
  fs::path name = FullPath(*chosen);
  // The chosen folder becomes the default for later dialogs even when the user then declines to
  // replace an existing file.
  fPreferences.BookFolder = FolderText(name.parent_path());
  // The extension is added, not swapped: "Sicilian 6.Bg5" keeps its name.
  std::string file = name.string();
  // For example "Sicilian 6.Bg5" has extension ".BG5" and becomes "Sicilian 6.Bg5.4MD", while
  // "a.4md" is kept as it is.
  if (UpperExtension(file) != ".4MD") file += ".4MD";
  return file;
}

bool TMainController::CanReplace(const std::string& fileName) {
  std::error_code ec;
  // An error while testing counts as absent, so the name may be used.
  if (!fs::exists(fileName, ec)) return true;
  // An open ebook is never replaced, because its window still holds the file.
  if (IsEbookOpen(fileName)) {
    fPrompts.Message("This ebook is open in a window. Close it before replacing it.\r" + fileName);
    return false;
  }
  fs::path p(fileName);
  return fPrompts.Confirm("Replace the existing ebook with the same name?\r" +
                          p.filename().string() + "\r" + FolderText(p.parent_path())) ==
         Answer::kOk;
}

void TMainController::AskToCreateNewEbook() {
  if (fShutDown) return;
  std::string name = AskForNewEbookName("New Ebook", "New Ebook.4MD");
  // An empty name means the dialog was cancelled or the code word was typed.
  if (name.empty() || !CanReplace(name)) return;
  try {
    // Creates without the free-space test and the read-only notice that OpenEbook applies.
    OpenEbookWindow(name, true);
  } catch (const EDatabaseProblem& e) {
    fPrompts.Message(e.what());
  } catch (const EFileProblem&) {
    // The store has said why the old file could not be replaced.
  }
}

void TMainController::AskToOpenEbook() {
  if (fShutDown) return;
  auto chosen = fDialogs.OpenFile("Open Ebook", fPreferences.BookFolder, kOpenFilter);
  // The kUser origin remembers the folder and announces read-only.
  if (chosen && !chosen->empty()) OpenEbook(*chosen, TOpenOrigin::kUser);
}

bool TMainController::CanConvertLegacyEbooks() {
  // Only the hook is checked, so without it the user gets this message and is asked nothing.
  if (fHooks.ConvertLegacyEbook) return true;
  fPrompts.Message(
      "This ebook is in an older format. Converting older ebooks is not available in this "
      "version of the program.");
  return false;
}

void TMainController::ConvertLegacyEbook(const std::string& oldFile) {
  if (!CanConvertLegacyEbooks()) return;
  if (fPrompts.Question("This ebook is in an older format.\rDo you want to create a new ebook "
                        "out of this older ebook?") != Answer::kYes)
    return;
  // Proposes the old stem with ".4MD" in BookFolder; unlike the batch conversion, the user picks
  // where it goes.
  std::string name = AskForNewEbookName("New Ebook", fs::path(oldFile).stem().string() + ".4MD");
  if (name.empty() || !CanReplace(name)) return;
  RunLegacyConversion(oldFile, name);
}

void TMainController::AskToConvertLegacyEbooks() {
  if (fShutDown) return;
  ConvertLegacyEbooks(fDialogs.OpenFiles("Open a group of legacy ebooks", fPreferences.BookFolder,
                                         kOldEbookFilter));
}

void TMainController::ConvertLegacyEbooks(const std::vector<std::string>& oldFiles) {
  // An empty selection, such as a cancelled dialog, says nothing at all.
  if (oldFiles.empty() || !CanConvertLegacyEbooks()) return;
  for (const std::string& oldFile : oldFiles) {
    if (fShutDown) return;
    // Each file is checked on its own; a wrong extension is reported and the others go on.
    if (UpperExtension(oldFile) != ".2MD") {
      fPrompts.Message("The extension of the book to be converted is not right.\r" + oldFile);
      continue;
    }
    // The new ebook goes beside the old one: "/books/Old.2md" becomes "/books/Old.4MD".
    fs::path name = FullPath(oldFile);
    name.replace_extension(".4MD");
    // A target that is open or not to be replaced skips only that file.
    if (!CanReplace(name.string())) continue;
    RunLegacyConversion(FullPath(oldFile).string(), name.string());
  }
}

void TMainController::RunLegacyConversion(const std::string& oldFile, const std::string& newFile) {
  try {
    // Errors are reported here and not passed on, so a batch moves on to its next file.
    fHooks.ConvertLegacyEbook(*this, oldFile, newFile);
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.Message());
  } catch (const std::exception& e) {
    // Errors the store has already shown are not shown a second time.
    if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
  }
}

TOpenEbook* TMainController::OpenEbook(const std::string& fileName, TOpenOrigin origin,
                                       bool readOnly) {
  if (fShutDown) return nullptr;
  // Checked on the name as given, before it is normalized.
  if (fileName.find("$GAME$") != std::string::npos) {
    fPrompts.Message(
        "This file is a temporary file used by the program.  It cannot be opened.\rEbooks are "
        "usually kept in another folder.");
    return nullptr;
  }
  // Upper makes the code-word test ignore letter case.
  if (Upper(fileName).find(kDebugCodeWord) != std::string::npos) {
    SwitchOnDebugging();
    return nullptr;
  }
  // Normalized once, so the existence test, the folder remembered and the name the window receives
  // are the same full path.
  const fs::path path = FullPath(fileName);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    fPrompts.Message("This file does not exist.");
    return nullptr;
  }
  const std::string extension = UpperExtension(path.string());
  // Older ebooks go to conversion, and null is returned even when the conversion made a new ebook.
  if (extension == ".2MD") {
    ConvertLegacyEbook(path.string());
    return nullptr;
  }
  if (extension != ".4MD") {
    fPrompts.Message("Only Tavolin ebooks (files ending in .4MD) can be opened.\r" + path.string());
    return nullptr;
  }
  // Only user opens change BookFolder, and not when the parent path has two characters or fewer,
  // such as "/".
  if (origin == TOpenOrigin::kUser && path.parent_path().string().size() > 2)
    fPreferences.BookFolder = FolderText(path.parent_path());
  // SameFile also matches another name of the same file, which is brought to the front instead of
  // being opened twice.
  if (TOpenEbook* open = FindEbookWindow(path.string())) {
    open->Show();
    return open;
  }
  // The caller's read-only request is kept; a drive with no free bytes adds read-only.
  readOnly = readOnly || NoFreeSpace(path);
  TOpenEbook* e = nullptr;
  try {
    // Errors are told to the user here, so the caller receives null instead of an exception.
    e = OpenEbookWindow(path.string(), false, readOnly);
  } catch (const EAssertionFailed& x) {
    fPrompts.Error(x.Message());
  } catch (const std::exception& x) {
    fPrompts.Message(x.what());
  }
  // The notice appears only when the ebook ended up read-only and was not reopened from the
  // session.
  if (e && origin != TOpenOrigin::kSession && e->ReadOnly())
    fPrompts.Message("This ebook was opened \"Read Only.\"  \r" + path.string());
  return e;
}

TOpenEbook* TMainController::OpenEbookWindow(const std::string& fileName, bool createNewBook,
                                             bool readOnly) {
  if (fShutDown) return nullptr;
  // Busy is cleared on both paths, and an exception is rethrown only after clearing it.
  fView.SetBusy(true);
  TOpenEbook* e = nullptr;
  try {
    e = fFactory.OpenEbookWindow(*this, fileName, createNewBook);
  } catch (...) {
    fView.SetBusy(false);
    throw;
  }
  fView.SetBusy(false);
  if (!e) return nullptr;
  // The ebook is read-only and has its preferences before it joins the list, and it is in the list
  // before it shows, so EbookNames already includes it when the view refreshes.
  if (readOnly) e->SetReadOnly(true);
  e->ProgramPreferencesChanged();
  fEbookWindowsList.push_back(e);
  fView.EbookListChanged();
  e->Show();
  return e;
}

void TMainController::HandOver(const std::string& path) {
  fView.BringToFront();
  // An empty path only raises the window.
  if (!path.empty()) OpenEbook(path, TOpenOrigin::kUser);
}

void TMainController::PreferencesChanged() {
  // An error in one ebook is shown, and the rest are still updated.
  for (TOpenEbook* e : fEbookWindowsList) {
    try {
      e->ProgramPreferencesChanged();
    } catch (const std::exception& x) {
      fPrompts.Message(x.what());
    }
  }
  fView.ApplyPreferences();
  // Only after Create has made the tree; OpenGameTree reopens it only when the file name changed.
  if (fGameTree) OpenGameTree();
  if (!fChessEngine) return;
  const auto& p = fPreferences;
  // The letters are passed in the order king, queen, rook, bishop, knight.
  fChessEngine->SetPieceLetters(
      {p.KingLetter, p.QueenLetter, p.RookLetter, p.BishopLetter, p.KnightLetter});
  fChessEngine->SetStartupCommands(
      p.ChessEngineSendStartupCommands,
      {p.UCIChessEngineStartupCommands.begin(), p.UCIChessEngineStartupCommands.end()});
  // Setting the log starts a new file, so only a change is passed on.
  std::string log = p.LogChessEngine ? p.TemporaryFolder + "UCI engine log file.TXT" : "";
  if (log != fEngineLogFile) {
    fEngineLogFile = log;
    fChessEngine->SetLogFileName(log);
  }
  // A connected engine whose file differs from ChessEngineUCIFileName is restarted; a disconnected
  // one uses the new file the next time it starts.
  if (fChessEngine->Connected() && fChessEngine->GetEngineFileName() != p.ChessEngineUCIFileName) {
    StopChessEngine();
    StartChessEngine();
  }
}

bool TMainController::StartChessEngine() {
  if (!fChessEngine || fShutDown) return false;
  const auto& p = fPreferences;
  // The kind must be one of the two known values, checked before either file name is chosen.
  TAV_ASSERT(p.ChessEngineKind == prefs::kChessEngineUCI ||
                 p.ChessEngineKind == prefs::kChessEngineWinboard,
             "StartChessEngine() ChessEngineKind has a bad value.", kUnit);
  const bool uci = p.ChessEngineKind == prefs::kChessEngineUCI;
  const std::string& file = uci ? p.ChessEngineUCIFileName : p.ChessEngineWinboardFileName;
  std::error_code ec;
  // The file is tested before the Connected test, so a missing file is reported even while an
  // engine runs.
  if (!fs::is_regular_file(file, ec)) {
    fPrompts.Message("The engine file does not exist.\r" + file);
    return false;
  }
  // Already connected: true without reconnecting, and the nickname is left as it was.
  if (fChessEngine->Connected()) return true;
  fChessEngine->Connect(file);
  // The outcome of Connect is read back from Connected().
  if (!fChessEngine->Connected()) {
    fPrompts.Message("There was a problem connecting with the engine");
    return false;
  }
  fChessEngine->SetEngineNickname(uci ? p.ChessEngineNicknameUCI : p.ChessEngineNicknameWinboard);
  return true;
}

void TMainController::StopChessEngine() {
  try {
    if (fChessEngine && fChessEngine->Connected()) fChessEngine->Disconnect();
  } catch (...) {
    // Ending the conversation must not stop anything else.
  }
}

void TMainController::ResetPreferencesToDefaults() {
  // Any answer but Yes cancels.
  if (fPrompts.Question("Are you sure you want to reset all preferences to their default "
                        "settings?") != Answer::kYes)
    return;
  SetDefaultPreferences(fPreferences, fFolders, fPrompts);
  // The defaults go into the shared record and are applied to every open ebook, but they are not
  // written to the preferences file here.
  PreferencesChanged();
  fPrompts.Message(
      "The program will need to be restarted before some of the changes will take "
      "effect.");
}

void TMainController::EditPreferences() {
  if (fShutDown) return;
  if (!fView.RunPreferencesDialog()) {
    // After Cancel every board is drawn again, since the dialog may have changed the piece library
    // before restoring it.
    for (TOpenEbook* e : fEbookWindowsList) e->RedrawBoard();
    return;
  }
  PreferencesChanged();
  try {
    // A save error is only shown; the preferences already apply.
    SavePreferencesToINIFile(fPreferences, fFolders.PreferencesFile());
  } catch (const std::exception& e) {
    fPrompts.Message(e.what());
  }
}

void TMainController::SwitchOnDebugging() {
  // Nothing in this class switches debugging off again.
  fDebugging = true;
  fView.RevealDebugControls();
  fView.ShowDebugInformation();
}

// ---- the list of open ebooks ----------------------------------------------

std::vector<std::string> TMainController::EbookNames() const {
  std::vector<std::string> names;
  for (const TOpenEbook* e : fEbookWindowsList)
    names.push_back(fs::path(e->FileName()).stem().string());
  return names;
}

bool TMainController::IsEbookOpen(const std::string& fileName) const {
  return FindEbookWindow(fileName) != nullptr;
}

TOpenEbook* TMainController::FindEbookWindow(const std::string& fileName) const {
  // Returns the first match in list order.
  for (TOpenEbook* e : fEbookWindowsList)
    if (SameFile(e->FileName(), fileName)) return e;
  return nullptr;
}

void TMainController::ActivateThisOpenBook(const std::string& fileName) {
  TAV_ASSERT(!fEbookWindowsList.empty(),
             "ActivateThisOpenBook() - There are no ebooks in the list.", kUnit);
  // Both assertions require the caller to name an ebook that is open.
  TOpenEbook* e = FindEbookWindow(fileName);
  TAV_ASSERT(e, "ActivateThisOpenBook() - The ebook is not open.", kUnit);
  e->Show();
}

void TMainController::ShowEbookAt(int index) {
  // An index out of range is ignored.
  if (index >= 0 && index < int(fEbookWindowsList.size())) fEbookWindowsList[index]->Show();
}

void TMainController::RemoveEbookWindowFromListByWindow(TOpenEbook* window) {
  // Asserts that the window is in the list; CloseEveryEbook checks this itself before calling.
  TAV_ASSERT(!fEbookWindowsList.empty(), "There are no ebooks in the list.", kUnit);
  auto it = std::find(fEbookWindowsList.begin(), fEbookWindowsList.end(), window);
  TAV_ASSERT(it != fEbookWindowsList.end(), "Ebook window was not found in the fEbookWindowsList.",
             kUnit);
  fEbookWindowsList.erase(it);
  // Focus is cleared so that FocusedEbookWindow never returns a removed ebook.
  if (fFocusedEbookWindow == window) fFocusedEbookWindow = nullptr;
  fView.EbookListChanged();
}

void TMainController::DropMeAsTheFocusedEbookWindow(TOpenEbook* window) {
  if (fFocusedEbookWindow == window) fFocusedEbookWindow = nullptr;
}

std::vector<std::string> TMainController::GetOtherEbooksContainingThisBoard(
    const ChessBoardType& board, const std::string& ebookToIgnore) {
  std::vector<std::string> found;
  // The ignored ebook is matched with SameFile, so any name of the same file is skipped; read-only
  // ebooks are searched too.
  for (TOpenEbook* e : fEbookWindowsList)
    if (!SameFile(e->FileName(), ebookToIgnore) && e->Store().BoardExists(board))
      found.push_back(e->FileName());
  return found;
}

// ---- the store-only ebook ---------------------------------------------------

bool TStoreOnlyEbook::Open(const std::string& fileName, bool createNewBook) {
  // Stored before opening, so FileName() holds the name even when creation fails.
  fFileName = fileName;
  // A failed creation returns false; errors thrown by OpenDatabase propagate to the caller of the
  // factory.
  if (createNewBook && !fBook.CreateDatabase(fileName)) return false;
  fBook.OpenDatabase(fileName);
  if (createNewBook) {
    // A new book gets a record for the starting position.
    TPositionInformation start;
    start.Board = InitialBoard();
    fBook.UpdateEverything(start);
  }
  return true;
}

void TStoreOnlyEbook::Close() {
  fBook.CloseDatabase();
  // Leaves the list after the store is closed, then deletes itself; the object must not be used
  // once Close returns, so only heap objects from the factory may be closed.
  fHost.RemoveEbookWindowFromListByWindow(this);
  delete this;
}

bool TStoreOnlyEbook::ImportPGNGameFrom(const std::string& pgnFile) {
  // The import options are built from the current preferences on every call.
  pgn::TPGNImportOptions options = ImportOptionsFrom(fHost.Preferences());
  // False only when the import is refused as read-only; any import that runs gives true.
  return ImportPGNThreaded(online::OneGameImportRequest(pgnFile, options.NoveltyHighlightColors),
                           options)
      .has_value();
}

std::optional<pgn::TPGNImportSummary> TStoreOnlyEbook::ImportPGNThreaded(
    const pgn::TPGNImportRequest& request, pgn::TPGNImportOptions& options) {
  if (ReadOnly()) {
    fPrompts.Message(
        "This book was opened \"read only\" and cannot be updated by importing PGN games.");
    return std::nullopt;
  }
  // Reports nothing and never asks to stop, so the import runs to its end on the calling thread.
  class TNoProgress : public Progress {
   public:
    void Report(std::int64_t, std::int64_t, const std::string&) override {}
    bool StopRequested() override { return false; }
  } progress;
  pgn::TPGNImporter importer(fBook, fPrompts, progress);
  importer.SetStartingValues(request, options);
  importer.Execute();
  // The naming choice the importer settled on is written back into options for the caller.
  options.FENNaming = importer.FENNaming();
  // An import error is shown, and the summary is still returned.
  if (!importer.Summary().Error.empty()) fPrompts.Error(importer.Summary().Error);
  return importer.Summary();
}

TOpenEbook* TStoreOnlyEbookFactory::OpenEbookWindow(TMainController& host,
                                                    const std::string& fileName,
                                                    bool createNewBook) {
  // The unique_ptr frees the ebook when Open returns false or throws; after release the ebook owns
  // itself and deletes itself in Close.
  auto e = std::make_unique<TStoreOnlyEbook>(host, fPrompts);
  if (!e->Open(fileName, createNewBook)) return nullptr;
  return e.release();
}

}  // namespace tav
