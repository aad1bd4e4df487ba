/*
 * Connects the main controller to three host interfaces that the online code calls, and copies the
 * Lichess settings between the preferences record and the online settings record. Each adapter
 * holds only a reference to the controller and forwards its calls to it, so the controller must
 * outlive the adapters. Ebook imports first open the ebook and then look up its window by the
 * ebook name.
 */
#include "shell/online_hosts.h"

#include "core/errors.h"

namespace tav {

online::TLichessSettings LichessSettingsFrom(const TProgramPreferencesRecord& p) {
  online::TLichessSettings s;
  s.LichessHandle = p.LichessHandle;
  s.LichessWhiteRepertoire = p.LichessWhiteRepertoire;
  s.LichessBlackRepertoire = p.LichessBlackRepertoire;
  s.LichessPGNFile = p.LichessPGNFile;
  s.LichessAddGamesToPGNFile = p.LichessAddGamesToPGNFile;
  s.ServiceAddress = p.LichessServiceAddress;
  return s;
}

// ServiceAddress is not written back, so the preferences keep their own address whatever the
// settings record carries.
void StoreLichessSettings(TProgramPreferencesRecord& p, const online::TLichessSettings& s) {
  p.LichessHandle = s.LichessHandle;
  p.LichessWhiteRepertoire = s.LichessWhiteRepertoire;
  p.LichessBlackRepertoire = s.LichessBlackRepertoire;
  p.LichessPGNFile = s.LichessPGNFile;
  p.LichessAddGamesToPGNFile = s.LichessAddGamesToPGNFile;
}

TLichessEbookWindows::TOutcome TLichessEbookWindows::ImportGameInto(const std::string& ebook,
                                                                    const std::string& pgnFile) {
  try {
    // A false return and any std::exception from opening both count as not opened, and the window
    // is looked up only after a successful open.
    if (!fMain.OpenEbook(ebook)) return TOutcome::kNotOpened;
  } catch (const std::exception&) {
    return TOutcome::kNotOpened;
  }
  TOpenEbook* window = fMain.FindEbookWindow(ebook);
  // The ebook opened but no window was found under its name, which the caller sees as kNotFound
  // rather than as a failed open.
  if (!window) return TOutcome::kNotFound;
  window->Show();
  return window->ImportPGNGameFrom(pgnFile) ? TOutcome::kImported : TOutcome::kNotImported;
}

bool TWatchCheckWindows::OpenEbook(const std::string& ebook, bool create) {
  Prompts& prompts = fMain.GetPrompts();
  try {
    // Success means the controller returned a window. Assertion failures are shown as errors and
    // other standard exceptions as plain messages, and both end in false.
    return fMain.OpenEbookWindow(ebook, create) != nullptr;
  } catch (const EAssertionFailed& e) {
    prompts.Error(e.Message());
  } catch (const std::exception& e) {
    prompts.Message(e.what());
  }
  return false;
}

pgn::TPGNImportSummary TWatchCheckWindows::Import(const std::string& ebook,
                                                  const pgn::TPGNImportRequest& request,
                                                  const pgn::TPGNImportOptions& options) {
  TOpenEbook* window = fMain.FindEbookWindow(ebook);
  // The watch check opens the ebook before it imports, so a missing window here is a broken
  // precondition.
  TAV_ASSERT(window, "The ebook of a watched file is not open: " + ebook, "MainWindow");
  pgn::TPGNImportOptions used = options;  // the window keeps the naming choices
  // The import works on a local copy, so whatever it changes in the options never reaches the
  // caller's record.
  if (std::optional<pgn::TPGNImportSummary> summary = window->ImportPGNThreaded(request, used))
    return *summary;
  // Refused (the user was told why): nothing was imported, the games stay.
  pgn::TPGNImportSummary refused;
  // Only the file name is filled in, and every other field keeps its default.
  refused.FileName = request.theFileName;
  return refused;
}

std::vector<std::string> TMainGameFiles::GameFiles() {
  std::vector<std::string> names;
  // Names are copied in the order that the controller's list holds them.
  for (const games::TGameFile& f : fMain.GameFiles().Files()) names.push_back(f.FileName);
  return names;
}

void TMainGameFiles::AddFile(const std::string& fileName) {
  fMain.GameFiles().AddFile(fileName);
}

}  // namespace tav
