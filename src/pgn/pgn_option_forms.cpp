/*
 * Fills the import, FEN-naming and export forms from the stored option records and writes them
 * back, so a window only copies between a form and its controls. Each Load brings stored values
 * into a range the window can show: plies are clamped to that window's box, a naming choice
 * outside 1..6 shows as none, and an unknown result code shows as the last item. StoreInto clamps
 * the plies and the result item again on the way back, and keeps the stored naming choice or
 * append/erase choice when the form has none selected.
 */
#include "pgn/pgn_option_forms.h"

#include <algorithm>
#include <filesystem>

#include "core/utils.h"
#include "pgn/pgn_importer.h"

namespace tav::pgn {

TImportOptionsForm TImportOptionsForm::Load(TImportWindowKind kind, const std::string& fileName,
                                            const TPGNImportOptions& options) {
  TImportOptionsForm f;
  f.Kind = kind;
  // A paste window has no source file, so its FileName stays empty.
  f.FileName = kind == TImportWindowKind::kImportFile ? fileName : "";
  // A stored value may lie outside this window's box: 0 saved from a paste becomes 1 in a file
  // window, and 999 saved from a file becomes 500 in a paste window.
  f.NumberOfPlies = std::clamp(options.ImportNumberOfPlies, f.MinimumPlies(), f.MaximumPlies());
  f.PutGameHeader = options.ImportPutGameHeaderInLastPositionComment;
  f.SuppressDuplicateCommentLines = options.ImportSuppressDuplicateCommentLines;
  f.Green = options.NoveltyHighlightColors.Green;
  f.Yellow = options.NoveltyHighlightColors.Yellow;
  f.Red = options.NoveltyHighlightColors.Red;
  return f;
}

void TImportOptionsForm::StoreInto(TPGNImportOptions& options) const {
  options.ImportNumberOfPlies = std::clamp(NumberOfPlies, MinimumPlies(), MaximumPlies());
  options.ImportPutGameHeaderInLastPositionComment = PutGameHeader;
  options.ImportSuppressDuplicateCommentLines = SuppressDuplicateCommentLines;
  options.NoveltyHighlightColors = {Green, Yellow, Red};
}

TFENNamingForm TFENNamingForm::Load(const std::string& white, const std::string& black,
                                    const std::string& fen, const TFENNamingOptions& options) {
  TFENNamingForm f;
  f.White = white;
  f.Black = black;
  f.FEN = fen;
  const int choice = options.FENImportNamingInstruction;
  // A stored value outside 1..6 selects no choice (0) rather than one the window cannot show.
  f.Choice = choice >= kFENDoNotName && choice <= kFENNotationNames ? choice : 0;
  f.SequentialName = options.FENImportStartingSequentialName;
  f.StartNumber = options.FENImportStartingSequentialNumber;
  f.DoNotOverwrite = options.FENImportDoNotOverwriteExistingNames;
  return f;
}

std::string TFENNamingForm::Preview() const {
  TFENNamingOptions o;
  o.FENImportNamingInstruction = Choice;
  o.FENImportStartingSequentialName = SequentialName;
  // StartNumber is passed as the number itself, so the preview shows the name the first sequential
  // number gives, padded to three digits where the import pads to four.
  return FENPositionName(o, StartNumber, 3, White, Black, FEN);
}

void TFENNamingForm::StoreInto(TFENNamingOptions& options) const {
  // With Choice 0 the stored instruction is kept as it was; the other three fields are stored
  // whatever they hold.
  if (Choice >= kFENDoNotName && Choice <= kFENNotationNames)
    options.FENImportNamingInstruction = Choice;
  options.FENImportStartingSequentialName = SequentialName;
  options.FENImportStartingSequentialNumber = StartNumber;
  options.FENImportDoNotOverwriteExistingNames = DoNotOverwrite;
}

TExportOptionsForm TExportOptionsForm::Load(TExportWindowKind kind,
                                            const TPGNExportOptions& options) {
  TExportOptionsForm f;
  f.Kind = kind;
  f.FileName = options.PGNExportFileName;
  // The two flags are derived apart, so a stored value other than 0 or 1 leaves both unchecked.
  f.Append = options.PGNExportAppendOrErase == 0;
  f.Erase = options.PGNExportAppendOrErase == 1;
  f.ExportComments = options.PGNExportExportComments;
  f.Event = options.PGNExportEvent;
  f.Site = options.PGNExportSite;
  f.Year = options.PGNExportDateYear;
  f.Month = options.PGNExportDateMonth;
  f.Day = options.PGNExportDateDay;
  f.Round = options.PGNExportRound;
  f.White = options.PGNExportWhite;
  f.Black = options.PGNExportBlack;
  f.ECO = options.PGNExportECO;
  // Maps the result codes 1, 2, 3 and anything else to list positions 0..3 of kResultItems; for
  // example kExportResultDraw (3) selects item 2, "Draw".
  switch (options.PGNExportGameResult) {
    case kExportResultWhiteWon:
      f.ResultItem = 0;
      break;
    case kExportResultBlackWon:
      f.ResultItem = 1;
      break;
    case kExportResultDraw:
      f.ResultItem = 2;
      break;
    default:
      f.ResultItem = 3;
      break;
  }
  return f;
}

std::string TExportOptionsForm::ExportToText() const {
  // The line window shows the full path and an empty folder; the tree window splits it, so
  // "/a/b.pgn" shows "b.pgn" in "/a".
  if (Kind == TExportWindowKind::kLine) return FileName;
  return std::filesystem::path(FileName).filename().string();
}

std::string TExportOptionsForm::FolderText() const {
  if (Kind == TExportWindowKind::kLine) return "";
  return std::filesystem::path(FileName).parent_path().string();
}

void TExportOptionsForm::ChooseFile(const std::string& fileName, TPGNExportOptions& options) {
  FileName = fileName;
  options.PGNExportFileName = fileName;
}

void TExportOptionsForm::StoreInto(TPGNExportOptions& options) const {
  // With neither flag set the stored choice is left unchanged; when both are set, Append wins.
  if (Append)
    options.PGNExportAppendOrErase = 0;
  else if (Erase)
    options.PGNExportAppendOrErase = 1;
  options.PGNExportExportComments = ExportComments;
  options.PGNExportSite = Site;
  options.PGNExportEvent = Event;
  options.PGNExportDateYear = CutToCharacters(Year, 4);
  options.PGNExportDateMonth = CutToCharacters(Month, 2);
  options.PGNExportDateDay = CutToCharacters(Day, 2);
  options.PGNExportRound = CutToCharacters(Round, 2);
  // The inverse of the switch in Load; the clamp keeps any ResultItem on the array, so -1 stores
  // white won and 7 stores unknown.
  static constexpr int kResults[] = {kExportResultWhiteWon, kExportResultBlackWon,
                                     kExportResultDraw, kExportResultUnknown};
  options.PGNExportGameResult = kResults[std::clamp(ResultItem, 0, 3)];
  options.PGNExportWhite = White;
  options.PGNExportBlack = Black;
  options.PGNExportECO = ECO;
}

}  // namespace tav::pgn
