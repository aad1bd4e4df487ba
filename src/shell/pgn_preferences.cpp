/*
 * Copies the PGN import and export options, field by field, between the preferences record and the
 * plain option records, in both directions. Each Store function writes back exactly the fields
 * that its From function reads. Fields of the preferences record that are not named here are left
 * alone, so a round trip changes nothing else.
 */
#include "shell/pgn_preferences.h"

namespace tav {

pgn::TPGNImportOptions ImportOptionsFrom(const TProgramPreferencesRecord& p) {
  pgn::TPGNImportOptions o;
  o.ImportNumberOfPlies = p.ImportNumberOfPlies;
  o.ImportPutGameHeaderInLastPositionComment = p.ImportPutGameHeaderInLastPositionComment;
  o.ImportSuppressDuplicateCommentLines = p.ImportSuppressDuplicateCommentLines;
  // The three novelty colour flags are copied by position, in Green, Yellow, Red order, so this
  // brace form lines up only while both types keep that member order.
  o.NoveltyHighlightColors = {p.NoveltyHighlightColors.Green, p.NoveltyHighlightColors.Yellow,
                              p.NoveltyHighlightColors.Red};
  // The flat FEN naming preferences go into the nested FENNaming group of the options.
  o.FENNaming.FENImportNamingInstruction = p.FENImportNamingInstruction;
  o.FENNaming.FENImportStartingSequentialName = p.FENImportStartingSequentialName;
  o.FENNaming.FENImportStartingSequentialNumber = p.FENImportStartingSequentialNumber;
  o.FENNaming.FENImportDoNotOverwriteExistingNames = p.FENImportDoNotOverwriteExistingNames;
  return o;
}

// Only the import fields that ImportOptionsFrom reads are written, so the other import
// preferences, such as the book-import ones, keep their values.
void StoreImportOptions(TProgramPreferencesRecord& p, const pgn::TPGNImportOptions& o) {
  p.ImportNumberOfPlies = o.ImportNumberOfPlies;
  p.ImportPutGameHeaderInLastPositionComment = o.ImportPutGameHeaderInLastPositionComment;
  p.ImportSuppressDuplicateCommentLines = o.ImportSuppressDuplicateCommentLines;
  p.NoveltyHighlightColors = {o.NoveltyHighlightColors.Green, o.NoveltyHighlightColors.Yellow,
                              o.NoveltyHighlightColors.Red};
  p.FENImportNamingInstruction = o.FENNaming.FENImportNamingInstruction;
  p.FENImportStartingSequentialName = o.FENNaming.FENImportStartingSequentialName;
  p.FENImportStartingSequentialNumber = o.FENNaming.FENImportStartingSequentialNumber;
  p.FENImportDoNotOverwriteExistingNames = o.FENNaming.FENImportDoNotOverwriteExistingNames;
}

// The export file name and every header field come over unchanged, with no check or default
// applied here.
pgn::TPGNExportOptions ExportOptionsFrom(const TProgramPreferencesRecord& p) {
  pgn::TPGNExportOptions o;
  o.PGNExportFileName = p.PGNExportFileName;
  o.PGNExportAppendOrErase = p.PGNExportAppendOrErase;
  o.PGNExportExportComments = p.PGNExportExportComments;
  o.PGNExportEvent = p.PGNExportEvent;
  o.PGNExportSite = p.PGNExportSite;
  o.PGNExportWhite = p.PGNExportWhite;
  o.PGNExportBlack = p.PGNExportBlack;
  o.PGNExportECO = p.PGNExportECO;
  o.PGNExportDateYear = p.PGNExportDateYear;
  o.PGNExportDateMonth = p.PGNExportDateMonth;
  o.PGNExportDateDay = p.PGNExportDateDay;
  o.PGNExportRound = p.PGNExportRound;
  o.PGNExportGameResult = p.PGNExportGameResult;
  return o;
}

void StoreExportOptions(TProgramPreferencesRecord& p, const pgn::TPGNExportOptions& o) {
  p.PGNExportFileName = o.PGNExportFileName;
  // The append-or-erase and game-result values are narrowed to a byte for the record, and
  // ResetOutOfRangePreferences later holds them to 0..1 and 0..3.
  p.PGNExportAppendOrErase = std::uint8_t(o.PGNExportAppendOrErase);
  p.PGNExportExportComments = o.PGNExportExportComments;
  p.PGNExportEvent = o.PGNExportEvent;
  p.PGNExportSite = o.PGNExportSite;
  p.PGNExportWhite = o.PGNExportWhite;
  p.PGNExportBlack = o.PGNExportBlack;
  p.PGNExportECO = o.PGNExportECO;
  p.PGNExportDateYear = o.PGNExportDateYear;
  p.PGNExportDateMonth = o.PGNExportDateMonth;
  p.PGNExportDateDay = o.PGNExportDateDay;
  p.PGNExportRound = o.PGNExportRound;
  p.PGNExportGameResult = std::uint8_t(o.PGNExportGameResult);
}

}  // namespace tav
