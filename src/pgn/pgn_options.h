#pragma once
// The option values of PGN import and export, as plain records. The option
// windows and tavolin-cli fill them; the import and the exports read them.
// Field names are the preference keys under which the program keeps them.
#include <optional>
#include <string>

namespace tav::pgn {

// Highlights given to every candidate that an import adds.
struct TNoveltyColorMarks {
  bool Green = false;
  bool Yellow = true;
  bool Red = false;
  friend bool operator==(const TNoveltyColorMarks&, const TNoveltyColorMarks&) = default;
};

enum TWatchPGNGamesToImport : int {
  kImportWhiteAndBlackGames = 0,
  kImportWhiteGamesOnly = 1,
  kImportBlackGamesOnly = 2,
};

// How the starting position of a game with a FEN tag is named.
enum TFENNamingInstruction : int {
  kFENDoNotName = 1,
  kFENSequentialNames = 2,
  kFENWhitePlayerNames = 3,
  kFENBlackPlayerNames = 4,
  kFENWhiteAndBlackNames = 5,
  kFENNotationNames = 6,
};

// What the "Name Imported Positions" window sets.
struct TFENNamingOptions {
  int FENImportNamingInstruction = kFENSequentialNames;  // 1..6
  std::string FENImportStartingSequentialName = "Puzzle";
  int FENImportStartingSequentialNumber = 1;  // the import advances it
  bool FENImportDoNotOverwriteExistingNames = true;
};

// What the "Import PGN" and "Paste PGN" windows set.
struct TPGNImportOptions {
  int ImportNumberOfPlies = 500;  // main-line plies read per game
  bool ImportPutGameHeaderInLastPositionComment = true;
  bool ImportSuppressDuplicateCommentLines = true;
  TNoveltyColorMarks NoveltyHighlightColors;
  TFENNamingOptions FENNaming;
};

// Where the options of an import of a whole file come from: the program
// asks the user in the "Import PGN" window (and keeps the choices), code
// without windows takes the stored options.
class TImportOptionsSource {
 public:
  virtual ~TImportOptionsSource() = default;
  // Before a PGN file is imported; none on Cancel.
  virtual std::optional<TPGNImportOptions> ImportOptions(const std::string& pgnFile) = 0;
};

// One import run: the file and what the caller asks for.
struct TPGNImportRequest {
  std::string theFileName;
  TNoveltyColorMarks theNoveltyCandidateColor;
  // An ebook without moves gets no novelty marks unless this is set.
  bool MarkNoveltiesInEmptyEbook = false;
  bool SaveNoveltyBookmark = false;
  TWatchPGNGamesToImport GamesToImport = kImportWhiteAndBlackGames;
  std::string PlayerName;  // cut to 80 characters when the import starts
  bool ShowResultDialog = true;
};

enum TPGNExportGameResult : int {
  kExportResultUnknown = 0,
  kExportResultWhiteWon = 1,
  kExportResultBlackWon = 2,
  kExportResultDraw = 3,
};

// What the two "Export PGN" windows set.
struct TPGNExportOptions {
  std::string PGNExportFileName;
  int PGNExportAppendOrErase = 0;  // 0 append, 1 replace the file
  bool PGNExportExportComments = true;
  std::string PGNExportEvent;
  std::string PGNExportSite;
  std::string PGNExportWhite;
  std::string PGNExportBlack;
  std::string PGNExportECO;
  std::string PGNExportDateYear;   // at most 4 characters
  std::string PGNExportDateMonth;  // at most 2
  std::string PGNExportDateDay;    // at most 2
  std::string PGNExportRound;      // at most 2
  int PGNExportGameResult = kExportResultUnknown;
};

}  // namespace tav::pgn
