#pragma once
// The commands of the ebook window that act on the ebook as a whole: about,
// copy, rename, delete, read-only, window settings, the PGN imports
// (a chosen file, the clipboard, one game file) and exports (the line, the
// tree), and the SQLite diagnostics. The window's menus call them; tests
// drive them over a controller on a real ebook.
#include <optional>
#include <string>
#include <vector>

#include "core/interfaces.h"
#include "ebook_window/ebook_controller.h"
#include "pgn/pgn_import_job.h"
#include "pgn/pgn_options.h"

namespace tav {

// The program preferences these commands read and write (the main window
// keeps them in the preferences file), and the main window's side.
class TEbookCommandsHost {
 public:
  virtual ~TEbookCommandsHost() = default;
  virtual pgn::TPGNImportOptions ImportOptions() = 0;
  virtual void SetImportOptions(const pgn::TPGNImportOptions& options) = 0;
  virtual pgn::TPGNExportOptions ExportOptions() = 0;
  virtual void SetExportOptions(const pgn::TPGNExportOptions& options) = 0;
  // The folder the "Import Games..." file window starts in.
  virtual std::string PGNFolder() = 0;
  virtual void SetPGNFolder(const std::string& folder) = 0;
  // The private folder for work files (the pasted PGN).
  virtual std::string TemporaryFolder() = 0;
  virtual FileDialogs& Files() = 0;
  // The ebook's file has a new name: the lists that show it follow.
  virtual void EbookRenamed() = 0;
};

// The messages of the commands.
namespace ebook_text {
inline constexpr const char* kBadCharacters =
    "The file name cannot contain certain characters including /\\*?:";
inline constexpr const char* kBlankName = "The file name cannot be blank.";
inline constexpr const char* kAlreadyExists = "The file already exists and cannot be copied over.";
inline constexpr const char* kCopied = "The ebook was copied.";
inline constexpr const char* kCopyFailed = "There was a problem copying the ebook.";
inline constexpr const char* kDeleteQuestion =
    "Deleting an ebook is permanent.\rAre you sure you want to delete this ebook? ";
inline constexpr const char* kDeleteFailed = "There was a problem with deleting the ebook.";
inline constexpr const char* kDeleteWhileImporting =
    "PGN games are being imported into this ebook. It cannot be deleted until the import has "
    "ended.";
inline constexpr const char* kNowEditable = "The book can now be edited.";
inline constexpr const char* kNowReadOnly = "The book is set to read only.";
inline constexpr const char* kResetFromAbout =
    "Are you sure you want to reset this ebook's settings\rto their original settings?";
inline constexpr const char* kResetQuestion =
    "Are you sure you want to reset this ebook window to the default settings?";
inline constexpr const char* kImportReadOnly =
    "This book was opened \"read only\" and cannot be updated by importing PGN games.";
inline constexpr const char* kPasteReadOnly =
    "This ebook was opened \"Read Only\" and cannot be updated by pasting PGN.";
inline constexpr const char* kGameFileReadOnly =
    "This ebook was opened \"Read Only\" and cannot be updated by importing PGN.";
inline constexpr const char* kEmptyClipboard = "The clipboard holds no text to import.";
}  // namespace ebook_text

class TEbookCommands {
 public:
  TEbookCommands(TEbookController& controller, TEbookCommandsHost& host, TEbookDialogs& dialogs,
                 Prompts& prompts, Clipboard& clipboard);

  void ShowAboutEbookWindow();
  void AskToResetEbookToDefaultSettings();
  void AskToCopyEbook();
  void AskToRenameEbook();
  // True when the ebook was deleted (or its file could not be) and the
  // window is to close; nothing is written back then.
  bool AskToDeleteEbook();
  void ToggleReadOnly();

  // "Import Games...": a chosen file, the "Import PGN" window, the import.
  void AskToImportPGN();
  // "Paste PGN From Clipboard...": the clipboard's text from a private
  // work file, removed afterwards; the window then shows the pasted game up
  // to its first new move.
  void ImportPGNFromClipboard();
  // One game file (the last Lichess game): the "Paste PGN" window, the
  // import with the novelty bookmark and no summary. False when nothing
  // was imported (refused, cancelled), the user told why.
  bool ImportPGNGameFrom(const std::string& pgnFileName);
  // An import whose options were asked already (the watched files): the
  // request as given, into this window's ebook, which then shows the new
  // positions. Nullopt when it was refused (read-only, another import).
  std::optional<pgn::TPGNImportSummary> ImportPGNThreaded(const pgn::TPGNImportRequest& request,
                                                          pgn::TPGNImportOptions& options);

  // "Export Line as a Game..." and "Export Tree as PGN..." (the tree below
  // the current position).
  void ExportLineAsPGN();
  void ExportTreeAsPGN();

  // "Get SQLite Pragmas...": the driver and the fixed pragmas; a sent
  // pragma is answered only when it is one that reads.
  std::vector<std::string> PragmaLines();
  std::string SendPragma(const std::string& text);
  void ShowPragmas();

 private:
  // The copy and rename dialogs: a usable name (trailing blanks removed)
  // that is not in the ebook's folder yet, or nullopt on Cancel.
  std::optional<std::string> AskForFreeName(const std::string& caption, const std::string& label,
                                            std::string proposed);
  // Refuses (with the message given) a read-only ebook, and any ebook that
  // an import is writing already.
  bool RefuseImport(const char* readOnlyMessage);
  std::optional<pgn::TPGNImportSummary> RunImport(const pgn::TPGNImportRequest& request,
                                                  pgn::TPGNImportOptions& options);
  static pgn::TPGNImportRequest Request(const std::string& file,
                                        const pgn::TPGNImportOptions& options,
                                        bool saveNoveltyBookmark, bool showResultDialog);

  TEbookController& fController;
  TEbookCommandsHost& fHost;
  TEbookDialogs& fDialogs;
  Prompts& fPrompts;
  Clipboard& fClipboard;
};

}  // namespace tav
