#pragma once
// The option windows shown before a PGN import or export, as plain forms:
// what each window shows, filled from the stored options, and what it
// stores back. The Qt windows (pgn/view) only copy between a form and their
// controls, so every rule here is tested without a window.
#include <array>
#include <string>

#include "pgn/pgn_options.h"

namespace tav::pgn {

// "Import PGN" (a file chosen by the user or a watched file) and "Paste PGN"
// (the clipboard, or one downloaded game).
enum class TImportWindowKind { kImportFile, kPaste };

struct TImportOptionsForm {
  TImportWindowKind Kind = TImportWindowKind::kImportFile;
  std::string FileName;  // "Importing From:" (file import only)
  int NumberOfPlies = 500;
  bool PutGameHeader = true;
  bool SuppressDuplicateCommentLines = true;
  bool Green = false;
  bool Yellow = true;
  bool Red = false;

  static TImportOptionsForm Load(TImportWindowKind kind, const std::string& fileName,
                                 const TPGNImportOptions& options);
  // The number box's limits: 1..999 for a file, 0..500 for a paste.
  int MinimumPlies() const { return Kind == TImportWindowKind::kImportFile ? 1 : 0; }
  int MaximumPlies() const { return Kind == TImportWindowKind::kImportFile ? 999 : 500; }
  // OK: the five values (the number of plies within the box's limits).
  void StoreInto(TPGNImportOptions& options) const;
};

// "Name Imported Positions": asked once per import that meets a game with a
// FEN tag, showing that game.
struct TFENNamingForm {
  std::string White, Black, FEN;
  int Choice = 0;  // 1..6 as TFENNamingInstruction; 0 when none is selected
  std::string SequentialName;
  int StartNumber = 1;
  bool DoNotOverwrite = true;

  static TFENNamingForm Load(const std::string& white, const std::string& black,
                             const std::string& fen, const TFENNamingOptions& options);
  // The name the choice gives the shown game (the sequential number padded
  // to three digits; the import pads to four).
  std::string Preview() const;
  // The name and number boxes are enabled only for sequential names.
  bool SequentialControlsEnabled() const { return Choice == kFENSequentialNames; }
  // OK: the choice (kept when none is selected), the name, number and box.
  void StoreInto(TFENNamingOptions& options) const;
};

// The two "Export PGN" windows: the whole tree (file name and folder shown
// apart, a default extension) or one line (the full path shown).
enum class TExportWindowKind { kTree, kLine };

struct TExportOptionsForm {
  // The "Result" entries; the stored values 1, 2, 3 and 0 select them.
  static constexpr std::array<const char*, 4> kResultItems = {"1-0", "0-1", "Draw", "Unknown"};

  TExportWindowKind Kind = TExportWindowKind::kTree;
  std::string FileName;
  bool Append = true;
  bool Erase = false;
  bool ExportComments = true;
  std::string Event, Site, Year, Month, Day, Round, White, Black, ECO;
  int ResultItem = 3;

  static TExportOptionsForm Load(TExportWindowKind kind, const TPGNExportOptions& options);
  // "Export To:" and "In Folder:" (empty for the line window).
  std::string ExportToText() const;
  std::string FolderText() const;
  // A file chosen with "PGN File...": the window shows it, and it is
  // stored at once.
  void ChooseFile(const std::string& fileName, TPGNExportOptions& options);
  // When the window closes, by OK or by Cancel: every value, the date
  // parts and the round cut to their lengths.
  void StoreInto(TPGNExportOptions& options) const;
};

// The option windows as the program shows them; tests script them. Each
// returns true on OK with the choices stored into the options; the export
// windows store into the options on Cancel too.
class TPGNOptionWindows {
 public:
  virtual ~TPGNOptionWindows() = default;
  virtual bool AskImportOptions(const std::string& fileName, TPGNImportOptions& options) = 0;
  virtual bool AskPasteOptions(TPGNImportOptions& options) = 0;
  virtual bool AskExportTreeOptions(TPGNExportOptions& options) = 0;
  virtual bool AskExportLineOptions(TPGNExportOptions& options) = 0;
};

}  // namespace tav::pgn
