/*
 * Keeps the program preferences. A table built over one record maps each stored field to its INI
 * section, its key and an optional length limit, and loading and saving walk that table with a
 * reader or a writer visitor. Defaults come from FactoryPreferences, which derives folders and
 * file names from a data root and picks engines from what exists on disk. LoadPreferences reads
 * the file, falls back to the defaults when the file is missing, unreadable or has no matching
 * sentinel, and then always passes the record through ResetOutOfRangePreferences. Because the
 * table holds pointers into the record it was built over, it must not outlive that record.
 */
#include "shell/preferences.h"

#include <limits>
#include <optional>

#include "core/errors.h"
#include "core/utils.h"
#include "online/lichess.h"
#include "online/update_check.h"
#include "shell/ini_file.h"

namespace tav {

// Program-wide record; the functions in this file take the record as a parameter, so none of them
// reads or writes this instance directly.
TProgramPreferencesRecord gPreferences;

namespace fs = std::filesystem;

namespace {

// Builds the field table. Each Add records the section that is current at that moment, so a
// Section call affects only the entries added after it.
class TFieldTable {
 public:
  explicit TFieldTable(const char* section) : fSection(section) {}
  template <class T>
  void Add(std::string key, T* field, std::size_t maxCharacters = 0) {
    fFields.push_back({fSection, std::move(key), field, maxCharacters});
  }
  void Section(const char* section) { fSection = section; }
  // Moves the entries out and leaves the table empty; PreferenceFields calls it once, at its end.
  std::vector<TPreferenceField> Take() { return std::move(fFields); }

 private:
  const char* fSection;
  std::vector<TPreferenceField> fFields;
};

}  // namespace

// The order is part of the contract. The diagram entries come first, then the online pair, then
// the program section, which ends with SentinelValue. ResetOutOfRangePreferences builds the table
// over two records and pairs the entries by position.
std::vector<TPreferenceField> PreferenceFields(TProgramPreferencesRecord& p) {
  TFieldTable t(kDiagramSection);
  TDiagram2DPreferences& d = p.Diagram2DPreferences;
  // The key of each field is its name.
#define TAV_D(name) t.Add(#name, &d.name)
  TAV_D(ShowAlgebraicHints);
  TAV_D(ShowFrame);
  TAV_D(DrawShadows);
  TAV_D(UseSquareBitmaps);
  TAV_D(UseFrameBitmaps);
  TAV_D(SpaceAroundDiagram);
  TAV_D(UniformFrameAroundDiagram);
  TAV_D(AnimationSpeed);
  TAV_D(DrawLastMoveArrows);
  TAV_D(LightSquareColor);
  TAV_D(DarkSquareColor);
  TAV_D(FrameColor);
  TAV_D(LightSquareTexture);
  TAV_D(DarkSquareTexture);
  TAV_D(FrameTexture);
  TAV_D(ChessPieceKind);
  TAV_D(HighlightOneColor);
  TAV_D(HighlightTwoColor);
#undef TAV_D

  t.Section(kOnlineSection);
  // The two web addresses have their own section, and ResetOutOfRangePreferences replaces them
  // when they are not http or https addresses.
  t.Add("LichessServiceAddress", &p.LichessServiceAddress);
  t.Add("MakerSiteAddress", &p.MakerSiteAddress);

  t.Section(kProgramSection);
// __VA_OPT__ adds the comma only when a length is given. TAV_P(KingLetter, 1) becomes
// t.Add("KingLetter", &p.KingLetter, 1), while TAV_P(SoundIsOn) passes no limit.
#define TAV_P(name, ...) t.Add(#name, &p.name __VA_OPT__(, ) __VA_ARGS__)
  TAV_P(LichessWhiteRepertoire);
  TAV_P(LichessBlackRepertoire);
  TAV_P(LichessPGNFile);
  TAV_P(LichessAddGamesToPGNFile);
  TAV_P(LichessHandle);
  TAV_P(DebugBeepForOvercalls);
  TAV_P(LogChessEngine);
  TAV_P(RootDataFolder);
  TAV_P(PGNFolder);
  TAV_P(BookFolder);
  TAV_P(ZovuVedadiTreeFolder);
  TAV_P(EPDFolder);
  TAV_P(TemporaryFolder);
  TAV_P(SoundIsOn);
  TAV_P(WantsRealTimeBackSolving);
  TAV_P(WantsBackSolveInformationDisplayed);
  TAV_P(WantsBreadcrumbsDisplayed);
  TAV_P(WantsFloatingHintsDisplayed);
  TAV_P(WantsEngineAnalysisWindowOpen);
  TAV_P(AskForPromotionPiece);
  TAV_P(WantsNumericAssessmentsBackSolved);
  TAV_P(WantsInformantRatesBackSolved);
  TAV_P(WantsAccumulationsBackSolved);
  TAV_P(ZovuVedadiTreeFileName);
  TAV_P(KeylineFileName);
  TAV_P(ASCIIFileName);
  TAV_P(ASCIIAppendOrErase);
  TAV_P(ASCIIFileExtension);
  TAV_P(PGNExportFileName);
  TAV_P(PGNExportAppendOrErase);
  TAV_P(PGNExportExportComments);
  TAV_P(PGNExportEvent);
  TAV_P(PGNExportSite);
  // Length limits take effect only in the string reader and are ignored for any other field type.
  TAV_P(PGNExportDateYear, 4);
  TAV_P(PGNExportDateMonth, 2);
  TAV_P(PGNExportDateDay, 2);
  TAV_P(PGNExportRound, 2);
  TAV_P(PGNExportWhite);
  TAV_P(PGNExportBlack);
  TAV_P(PGNExportGameResult);
  TAV_P(PGNExportECO);
  TAV_P(EPDFileName);
  TAV_P(EPDAppendOrErase);
  TAV_P(EPDAllLeaf);
  TAV_P(EPDReplaceExistingNumericAssessments);
  TAV_P(EPDReplaceExistingPVCommentLines);
  TAV_P(EPDPositiveCEFavorsWhite);
  TAV_P(EPDExportBlankCEsOnly);
  TAV_P(EPDBatchExportAppendOrErase);
  TAV_P(EPDBatchExportStartExportFrom);
  TAV_P(EPDBatchExportExportOnlyLeafNodes);
  TAV_P(EPDBatchExportExportNamedPositions);
  TAV_P(EPDBatchExportDoNotExportPositionsWithNumericAssessments);
  TAV_P(EPDBatchExportBeyondMoveNumber);
  TAV_P(SelectPositionsSetName, 255);
  TAV_P(SelectPositionsAppendOrErase);
  TAV_P(SelectPositionsStartFrom);
  TAV_P(SelectPositionsSideToMove);
  TAV_P(SelectPositionsIgnoreLeafNodes);
  TAV_P(SelectPositionsSelectNamedPositions);
  TAV_P(SelectPositionsBeyondMove);
  TAV_P(SelectPositionsUpToMove);
  TAV_P(SpeedLearningTimeBeforeArrow);
  TAV_P(SpeedLearningTimeAfterArrow);
  TAV_P(SpeedLearningTimeBetweenDiagrams);
  TAV_P(SpeedLearningSideToMoveAtBottom);
  TAV_P(SpeedLearningLoop);
  TAV_P(SpeedTestingSideToMoveAtBottom);
  TAV_P(SpeedTestingLoop);
  TAV_P(Analyst1Path);
  TAV_P(Analyst2Path);
  TAV_P(VariationBeginsWithMoveNumber);
  TAV_P(ExportComments);
  TAV_P(ExportMoves);
  TAV_P(ExportMoveNumbers);
  TAV_P(ExportStartWithWhiteMove);
  TAV_P(ExportStartAtMoveNumber);
  TAV_P(ExportStopAtMoveNumber);
  TAV_P(ExportNumberOfTabsLeftOfMoves);
  TAV_P(ExportNumberofReturnsAfterMoves);
  TAV_P(ExportNumberOfTabsLeftOfDiagram);
  TAV_P(ExportNumberOfReturnsAfterDiagram);
  TAV_P(ExportWantsFramesOnDiagrams);
  TAV_P(ExportDiagramPrefixTagText);
  TAV_P(ExportDiagramPostfixTagText);
  TAV_P(ExportMovesPrefixTagText);
  TAV_P(ExportMovesPostfixTagText);
  TAV_P(ExportCommentsPrefixTagText);
  TAV_P(ExportCommentsPostfixTagText);
  TAV_P(ImportNumberOfPlies);
  TAV_P(ImportRecordGamesUsingFirstHeaderLine);
  TAV_P(ImportPutGameHeaderInLastPositionComment);
  TAV_P(ImportSuppressDuplicateCommentLines);
  TAV_P(ImportBookAddNamedPositions);
  TAV_P(ImportBookIgnoreRedColorCode);
  TAV_P(ImportBookIgnoreYellowColorCode);
  TAV_P(ImportBookIgnoreGreenColorCode);
  TAV_P(ImportBookMaximumPlyDepth);
  TAV_P(PGNRecordGamesUsingPlayerNames);
  TAV_P(NumberOfSecondsToAnimate);
  TAV_P(AfterAnimatingGame);
  TAV_P(PromotionPiece);
  TAV_P(IndicateCaptures);
  TAV_P(IndicateChecks);
  TAV_P(UseFigurines);
  TAV_P(UseFigurinesForAnalysisSheets);
  TAV_P(FigurineKingNumber);
  TAV_P(FigurineQueenNumber);
  TAV_P(FigurineRookNumber);
  TAV_P(FigurineBishopNumber);
  TAV_P(FigurineKnightNumber);
  TAV_P(FigurinePawnNumber);
  // Each letter is kept to one character on load; ResetOutOfRangePreferences then fills in empty
  // letters and checks the five piece letters for repeats.
  TAV_P(KingLetter, 1);
  TAV_P(QueenLetter, 1);
  TAV_P(RookLetter, 1);
  TAV_P(BishopLetter, 1);
  TAV_P(KnightLetter, 1);
  TAV_P(PawnLetter, 1);
  TAV_P(WhiteLetter, 1);
  TAV_P(BlackLetter, 1);
  TAV_P(SortCandidatesBy);
  TAV_P(FavorUnclearOverEquality);
  TAV_P(BacksolveNamedPositions);
  TAV_P(BacksolveIgnoreUnassessedLeafNodes);
  TAV_P(StartSolvingFrom);
  TAV_P(TrainingMode);
  TAV_P(TrainingRandomComputerPlays);
  TAV_P(TrainingRandomComputerMustPlayTopCandidate);
  TAV_P(TrainingRandomHumanMustPlayTopCandidate);
  TAV_P(TrainingRandomShowNotInTheBookMessage);
  TAV_P(TrainingRandomShowNoMoreCandidatesMessage);
  TAV_P(TrainingRandomHideInformation);
  TAV_P(TrainingRandomRewindTo);
  TAV_P(TrainingRandomCoverageComputerPlays);
  TAV_P(TrainingRandomCoverageComputerMustPlayTopCandidate);
  TAV_P(TrainingRandomCoverageHumanMustPlayTopCandidate);
  TAV_P(TrainingRandomCoverageShowNotInTheBookMessage);
  TAV_P(TrainingRandomCoverageShowNoMoreCandidatesMessage);
  TAV_P(TrainingRandomCoverageShowTrainingCompleteMessage);
  TAV_P(TrainingRandomCoverageHideInformation);
  TAV_P(TrainingRandomCoverageRewindTo);
  TAV_P(TrainingRandomCoverageHowManyInARowToComplete);
  TAV_P(TrainingRandomCoverageFirstTimeCredit);
  TAV_P(TrainingSequentialCoverageComputerPlays);
  TAV_P(TrainingSequentialCoverageComputerMustPlayTopCandidate);
  TAV_P(TrainingSequentialCoverageHumanMustPlayTopCandidate);
  TAV_P(TrainingSequentialCoverageShowNotInTheBookMessage);
  TAV_P(TrainingSequentialCoverageShowNoMoreCandidatesMessage);
  TAV_P(TrainingSequentialCoverageShowTrainingCompleteMessage);
  TAV_P(TrainingSequentialCoverageHideInformation);
  TAV_P(TrainingSequentialCoverageRewindTo);
  TAV_P(TrainingSequentialCoverageHowManyInARowToComplete);
  TAV_P(TrainingSequentialCoverageFirstTimeCredit);
  TAV_P(TrainingReviewDueComputerPlays);
  TAV_P(TrainingReviewDueHumanMustPlayTopCandidate);
  TAV_P(TrainingReviewDueShowNotInTheBookMessage);
  TAV_P(TrainingReviewDueShowNoMoreCandidatesMessage);
  TAV_P(TrainingReviewDueHideInformation);
  TAV_P(TrainingReviewDueRewindTo);
  TAV_P(TrainingLimitedByMoves);
  TAV_P(TrainingLimitedNumberOfMoves);
  TAV_P(TrainingShowLimitedReachedMessage);
  // Fonts: colour, name and size each; the style is not stored.
  auto font = [&](const std::string& name, prefs::TPreferencesFontRecord& f) {
    t.Add(name + "Color", &f.Color);
    // Each key is the prefix plus a suffix, such as "CommentFontName", and the name is cut to 50
    // characters when it is read.
    t.Add(name + "Name", &f.Name, 50);
    t.Add(name + "Size", &f.Size);
  };
  font("CommentFont", p.CommentFont);
  font("CandidateFont", p.CandidateFont);
  font("DiagramFont", p.DiagramFont);
  TAV_P(DiagramFontKind);
  font("AnalysisSheetFont", p.AnalysisSheetFont);
  TAV_P(DiagramPrintHorizontalOffset);
  TAV_P(DiagramPrintVerticalOffset);
  TAV_P(PastMovesFontSize);
  TAV_P(ChessEngineWinboardFileName);
  TAV_P(ChessEngineUCIFileName);
  TAV_P(ChessEngineWinboardConnectionType);
  TAV_P(ChessEngineKind);
  TAV_P(ChessEngineSendStartupCommands);
  // Startup command keys are numbered from 1: index 0 is stored under
  // "WinboardChessEngineStartupCommands1" and index 19 under the key ending in 20. Each command is
  // cut to 80 characters when it is read.
  for (int i = 0; i < 20; ++i)
    t.Add("WinboardChessEngineStartupCommands" + std::to_string(i + 1),
          &p.WinboardChessEngineStartupCommands[i], 80);
  for (int i = 0; i < 20; ++i)
    t.Add("UCIChessEngineStartupCommands" + std::to_string(i + 1),
          &p.UCIChessEngineStartupCommands[i], 80);
  TAV_P(ChessEngineNicknameWinboard);
  TAV_P(ChessEngineNicknameUCI);
  TAV_P(ChessEngineAppendNodeCount);
  TAV_P(ChessEngineEPDMinimumNodesInMillions);
  TAV_P(ChessEngineEPDMinimumTime);
  TAV_P(ChessEngineEPDMinimumDepth);
  TAV_P(InformantRateScoreForWins);
  TAV_P(InformantRateScoreForClearAd);
  TAV_P(InformantRateScoreForSlightAd);
  TAV_P(LanguageOffset);
  TAV_P(UCIEngineWindowLeft);
  TAV_P(UCIEngineWindowTop);
  TAV_P(UCIEngineWindowWidth);
  TAV_P(UCIEngineWindowHeight);
  TAV_P(WinboardEngineWindowLeft);
  TAV_P(WinboardEngineWindowTop);
  TAV_P(WinboardEngineWindowWidth);
  TAV_P(WinboardEngineWindowHeight);
  TAV_P(AnalysisBankWindowLeft);
  TAV_P(AnalysisBankWindowTop);
  TAV_P(AnalysisBankWindowWidth);
  TAV_P(AnalysisBankWindowHeight);
  TAV_P(AnalysisBankColumnZeroWidth);
  TAV_P(AnalysisBankColumnOneWidth);
  TAV_P(AnalysisBankLeftPanelWidth);
  TAV_P(AnalysisBankHideWhenNoMatch);
  TAV_P(MainWindowState);
  TAV_P(MainWindowLeft);
  TAV_P(MainWindowTop);
  TAV_P(MainWindowWidth);
  TAV_P(MainWindowHeight);
  TAV_P(GameListWindowState);
  TAV_P(GameListWindowLeft);
  TAV_P(GameListWindowTop);
  TAV_P(GameListWindowWidth);
  TAV_P(GameListWindowHeight);
  // Column width keys are numbered from 0, so the seven widths use the suffixes 0 to 6, unlike the
  // startup commands above.
  for (int i = 0; i < 7; ++i)
    t.Add("GameListWindowColumnWidthArray" + std::to_string(i),
          &p.GameListWindowColumnWidthArray[i]);
  TAV_P(GameWindowState);
  TAV_P(GameWindowLeft);
  TAV_P(GameWindowTop);
  TAV_P(GameWindowWidth);
  TAV_P(GameWindowHeight);
  TAV_P(GameWindowLeftPanelWidth);
  TAV_P(GameWindowEnginePanelHeight);
  TAV_P(GameWindowEngineRightPanelWidth);
  TAV_P(GameWindowCommandsPanelHeight);
  TAV_P(GameWindowHeaderMemoHeight);
  TAV_P(GameWindowPastMovesPanelHeight);
  TAV_P(GameWindowCandidatePanelHeight);
  TAV_P(SortZovuVedadiTreeCandidatesBy);
  // The three novelty colour flags are nested members that the macro cannot stringize into one
  // name, so each gets an explicit key.
  t.Add("NoveltyHighlightColorsGreen", &p.NoveltyHighlightColors.Green);
  t.Add("NoveltyHighlightColorsYellow", &p.NoveltyHighlightColors.Yellow);
  t.Add("NoveltyHighlightColorsRed", &p.NoveltyHighlightColors.Red);
  TAV_P(QuellanDatabaseFileName);
  TAV_P(ShowWelcomeMessage);
  TAV_P(UserName);
  TAV_P(FENImportNamingInstruction);
  TAV_P(FENImportStartingSequentialName);
  TAV_P(FENImportStartingSequentialNumber);
  TAV_P(FENImportDoNotOverwriteExistingNames);
  TAV_P(NoveltyFinderWhiteWinsHigh);
  TAV_P(NoveltyFinderWhiteWinsLow);
  TAV_P(NoveltyFinderWhiteClearAdHigh);
  TAV_P(NoveltyFinderWhiteClearAdLow);
  TAV_P(NoveltyFinderWhiteSlightAdHigh);
  TAV_P(NoveltyFinderWhiteSlightAdLow);
  TAV_P(NoveltyFinderEqualHigh);
  TAV_P(NoveltyFinderEqualLow);
  TAV_P(NoveltyFinderUnclearHigh);
  TAV_P(NoveltyFinderUnclearLow);
  TAV_P(NoveltyFinderWithCompensationHigh);
  TAV_P(NoveltyFinderWithCompensationLow);
  TAV_P(NoveltyFinderLoopHigh);
  TAV_P(NoveltyFinderLoopLow);
  TAV_P(NoveltyFinderBlackWinsHigh);
  TAV_P(NoveltyFinderBlackWinsLow);
  TAV_P(NoveltyFinderBlackClearAdHigh);
  TAV_P(NoveltyFinderBlackClearAdLow);
  TAV_P(NoveltyFinderBlackSlightAdHigh);
  TAV_P(NoveltyFinderBlackSlightAdLow);
  TAV_P(NoveltyFinderStartingSequentialName);
  TAV_P(NoveltyFinderStartingSequentialNumber);
  TAV_P(NoveltyFinderDoNotOverwriteExistingNames);
  TAV_P(NoveltyFinderMaximumNovelties);
  TAV_P(NoveltyFinderBasedOn);
  TAV_P(NoveltyFinderLeafNodesOnly);
  TAV_P(LeafNodeFinderOnlyWithoutAssessment);
  TAV_P(LeafNodeFinderOnlyWithoutInformantRate);
  TAV_P(LeafNodeFinderStartingSequentialName);
  TAV_P(LeafNodeFinderStartingSequentialNumber);
  TAV_P(LeafNodeFinderDoNotOverwriteExistingNames);
  TAV_P(LeafNodeFinderMaximumPositions);
  TAV_P(ShowMissingInstallerSettingsMessage);
  TAV_P(ShowICCMessageDuringStartup);
  TAV_P(ShowInstallMacintoshSampleEbooksMessageDuringStartup);
  TAV_P(UseKeylineDescriptions);
  TAV_P(ShowInterbookTranspositions);
  // This must stay the last entry of the table, because its value decides in LoadPreferences
  // whether the whole read is kept or replaced by the defaults.
  TAV_P(SentinelValue);
#undef TAV_P
  return t.Take();
}

namespace {

// The first of the places that holds a file.
std::optional<fs::path> FirstExisting(const std::vector<fs::path>& places) {
  // The error_code overload does not throw. A path that cannot be examined counts as not holding a
  // file, and the first match in list order wins.
  std::error_code ec;
  for (const fs::path& p : places)
    if (fs::is_regular_file(p, ec)) return p;
  return std::nullopt;
}

}  // namespace

// Search order: ownStockfish under the program folder first, then the systemStockfish places in
// the order given; for the other engine, Engines/corvane first, then the file directly in the
// program folder. If no stockfish is found but corvane is, corvane becomes the UCI engine.
// Otherwise the UCI path is the stockfish that was found, or ownStockfish even when nothing is
// there. Example: if only programFolder/corvane exists, UCIFileName and OtherFileName both become
// that path.
TDefaultEngines DefaultEngines(const fs::path& programFolder,
                               const std::vector<fs::path>& systemStockfish) {
  const fs::path ownStockfish = programFolder / "Engines" / "Stockfish" / "stockfish";
  const fs::path ownCorvane = programFolder / "Engines" / "corvane" / "corvane";
  std::vector<fs::path> stockfishPlaces{ownStockfish};
  stockfishPlaces.insert(stockfishPlaces.end(), systemStockfish.begin(), systemStockfish.end());
  const std::optional<fs::path> stockfish = FirstExisting(stockfishPlaces);
  const std::optional<fs::path> corvane = FirstExisting({ownCorvane, programFolder / "corvane"});

  TDefaultEngines d;
  // OtherFileName always gets a value: the corvane that was found, or else ownCorvane even if it
  // is absent.
  d.OtherFileName = corvane.value_or(ownCorvane).string();
  d.OtherNickname = "corvane";
  if (!stockfish && corvane) {
    // Without stockfish the shipped engine analyses out of the box.
    d.UCIFileName = corvane->string();
    d.UCINickname = "corvane";
  } else {
    d.UCIFileName = stockfish.value_or(ownStockfish).string();
    d.UCINickname = "Stockfish 12 64bit";
  }
  return d;
}

// root is used as a plain prefix, so it must end with a separator. For example, a root of "/data/"
// gives the PGNFolder "/data/Ebooks/Games/".
TProgramPreferencesRecord FactoryPreferences(const std::string& root,
                                             const TProgramFolders& folders) {
  using namespace prefs;
  TProgramPreferencesRecord p;
  p.DebugBeepForOvercalls = true;
  // The diagram group is reset to its own defaults before the piece kind is chosen, so only that
  // one member differs from them.
  p.Diagram2DPreferences = TDiagram2DPreferences{};
  p.Diagram2DPreferences.ChessPieceKind = kChessGraphicsLinaresBig;

  p.RootDataFolder = root;
  p.PGNFolder = root + "Ebooks/Games/";
  p.BookFolder = root + "Ebooks/";
  p.ZovuVedadiTreeFolder = root + "Game Trees/";
  p.EPDFolder = root + "EPD/";
  p.TemporaryFolder = FolderText(folders.TemporaryFolder);
  // These constants are also what ResetOutOfRangePreferences restores for a bad address, because
  // it rebuilds these defaults.
  p.LichessServiceAddress = online::kLichessServiceAddress;
  p.MakerSiteAddress = online::kMakerSiteAddress;

  p.SoundIsOn = true;
  p.WantsRealTimeBackSolving = true;
  p.WantsBackSolveInformationDisplayed = true;
  p.WantsBreadcrumbsDisplayed = true;
  p.WantsFloatingHintsDisplayed = true;
  p.AskForPromotionPiece = true;
  p.WantsNumericAssessmentsBackSolved = true;
  p.WantsInformantRatesBackSolved = true;
  p.WantsAccumulationsBackSolved = true;

  // These are derived from ZovuVedadiTreeFolder, set above, so they must stay after it; likewise,
  // PGNExportFileName below uses PGNFolder.
  p.ZovuVedadiTreeFileName = p.ZovuVedadiTreeFolder + "Rovoravi2600.GMT";
  p.KeylineFileName = p.ZovuVedadiTreeFolder + "KEYLINE.4MD";
  p.ASCIIFileName = root + "Text/EXPORT.TXT";
  p.ASCIIFileExtension = "TXT";
  p.PGNExportFileName = p.PGNFolder + "EXPORT.PGN";
  p.PGNExportExportComments = true;
  p.EPDFileName = root + "EPD/POSITION.EPD";
  p.EPDReplaceExistingNumericAssessments = true;
  p.EPDReplaceExistingPVCommentLines = true;
  p.EPDBatchExportStartExportFrom = kStartEPDExportFromCurrentPosition;
  p.SelectPositionsSetName = "Position Set 1";
  p.SelectPositionsIgnoreLeafNodes = true;
  p.SelectPositionsUpToMove = 999;
  p.SpeedLearningTimeBeforeArrow = 5;
  p.SpeedLearningTimeAfterArrow = 5;
  p.SpeedLearningTimeBetweenDiagrams = 5;
  p.SpeedLearningSideToMoveAtBottom = true;
  p.SpeedLearningLoop = true;
  p.SpeedTestingSideToMoveAtBottom = true;
  p.SpeedTestingLoop = true;

  p.VariationBeginsWithMoveNumber = 1;
  p.ExportComments = 2;
  p.ExportMoves = 1;
  p.ExportMoveNumbers = 2;
  p.ExportStartWithWhiteMove = true;
  p.ExportStartAtMoveNumber = 1;
  p.ExportStopAtMoveNumber = 250;
  p.ExportNumberofReturnsAfterMoves = 2;
  p.ExportNumberOfReturnsAfterDiagram = 2;
  p.ExportWantsFramesOnDiagrams = true;

  p.ImportNumberOfPlies = 500;
  p.ImportRecordGamesUsingFirstHeaderLine = true;
  p.ImportPutGameHeaderInLastPositionComment = true;
  p.ImportSuppressDuplicateCommentLines = true;
  p.ImportBookAddNamedPositions = true;
  p.ImportBookMaximumPlyDepth = 500;
  p.PGNRecordGamesUsingPlayerNames = true;
  p.NumberOfSecondsToAnimate = 1;
  p.PromotionPiece = 5;
  p.IndicateCaptures = true;
  p.IndicateChecks = true;
  p.FigurineKingNumber = 190;
  p.FigurineQueenNumber = 189;
  p.FigurineRookNumber = 188;
  p.FigurineBishopNumber = 186;
  p.FigurineKnightNumber = 187;
  p.FigurinePawnNumber = 185;
  p.KingLetter = "K";
  p.QueenLetter = "Q";
  p.RookLetter = "R";
  p.BishopLetter = "B";
  p.KnightLetter = "N";
  p.PawnLetter = "P";
  p.WhiteLetter = "W";
  p.BlackLetter = "B";
  p.SortCandidatesBy = kSortCandidatesNotAtAll;
  p.BacksolveNamedPositions = true;
  p.StartSolvingFrom = kStartBackSolveFromStartingPosition;

  p.TrainingMode = kSequentialCoverage;
  p.TrainingRandomComputerPlays = kComputerPlaysBlack;
  p.TrainingRandomShowNotInTheBookMessage = true;
  p.TrainingRandomShowNoMoreCandidatesMessage = true;
  p.TrainingRandomHideInformation = true;
  p.TrainingRandomCoverageComputerPlays = kComputerPlaysBlack;
  p.TrainingRandomCoverageShowNotInTheBookMessage = true;
  p.TrainingRandomCoverageShowNoMoreCandidatesMessage = true;
  p.TrainingRandomCoverageShowTrainingCompleteMessage = true;
  p.TrainingRandomCoverageHideInformation = true;
  p.TrainingRandomCoverageHowManyInARowToComplete = 3;
  p.TrainingRandomCoverageFirstTimeCredit = 3;
  p.TrainingSequentialCoverageComputerPlays = kComputerPlaysBlack;
  p.TrainingSequentialCoverageShowNotInTheBookMessage = true;
  p.TrainingSequentialCoverageShowNoMoreCandidatesMessage = true;
  p.TrainingSequentialCoverageShowTrainingCompleteMessage = true;
  p.TrainingSequentialCoverageHideInformation = true;
  p.TrainingSequentialCoverageHowManyInARowToComplete = 3;
  p.TrainingSequentialCoverageFirstTimeCredit = 3;
  p.TrainingLimitedNumberOfMoves = 9;
  p.TrainingShowLimitedReachedMessage = true;

  // Only Color, Name and Size reach the file; the fourth value given here has no entry in the
  // table.
  p.CommentFont = {0, "Times New Roman", 18, 0};
  p.CandidateFont = {0, "Times New Roman", 35, 0};
  p.DiagramFont = {0, "Chess Merida", 20, 0};
  p.DiagramFontKind = 8;
  p.AnalysisSheetFont = {0, "Times New Roman", 12, 0};
  p.PastMovesFontSize = 24;

  p.ChessEngineKind = kChessEngineUCI;
  const TDefaultEngines engines =
      DefaultEngines(folders.ProgramFolder, {"/usr/games/stockfish", "/usr/bin/stockfish"});
  p.ChessEngineUCIFileName = engines.UCIFileName;
  p.ChessEngineNicknameUCI = engines.UCINickname;
  p.ChessEngineWinboardFileName = engines.OtherFileName;
  p.ChessEngineNicknameWinboard = engines.OtherNickname;
  p.ChessEngineWinboardConnectionType = kChessEngineConnectViaDDE;
  p.ChessEngineSendStartupCommands = true;
  p.WinboardChessEngineStartupCommands[0] = "xboard";
  p.WinboardChessEngineStartupCommands[1] = "new";
  p.WinboardChessEngineStartupCommands[2] = "noise 25000";
  p.WinboardChessEngineStartupCommands[3] = "log off";
  p.UCIChessEngineStartupCommands[0] = "uci";
  p.ChessEngineAppendNodeCount = true;
  p.ChessEngineEPDMinimumNodesInMillions = 100;
  p.ChessEngineEPDMinimumTime = 60;
  p.ChessEngineEPDMinimumDepth = 32;
  p.InformantRateScoreForWins = 133;
  p.InformantRateScoreForClearAd = 67;
  p.InformantRateScoreForSlightAd = 34;

  p.UCIEngineWindowLeft = 371;
  p.UCIEngineWindowTop = 129;
  p.UCIEngineWindowWidth = 285;
  p.UCIEngineWindowHeight = 176;
  p.WinboardEngineWindowLeft = 391;
  p.WinboardEngineWindowTop = 149;
  p.WinboardEngineWindowWidth = 285;
  p.WinboardEngineWindowHeight = 174;
  p.AnalysisBankWindowLeft = 473;
  p.AnalysisBankWindowTop = 391;
  p.AnalysisBankWindowWidth = 341;
  p.AnalysisBankWindowHeight = 179;
  p.AnalysisBankColumnZeroWidth = 70;
  p.AnalysisBankColumnOneWidth = 64;
  p.AnalysisBankLeftPanelWidth = 158;
  p.MainWindowState = prefs::kWindowStateNormal;
  p.MainWindowLeft = 3;
  p.MainWindowTop = 2;
  p.MainWindowWidth = 543;
  p.MainWindowHeight = 311;
  p.GameListWindowState = prefs::kWindowStateNormal;
  p.GameListWindowLeft = 7;
  p.GameListWindowTop = 30;
  p.GameListWindowWidth = 669;
  p.GameListWindowHeight = 280;
  p.GameWindowLeft = 20;
  p.GameWindowTop = 20;
  p.GameWindowWidth = 993;
  p.GameWindowHeight = 638;
  p.GameWindowLeftPanelWidth = 473;
  p.GameWindowEnginePanelHeight = 102;
  p.GameWindowEngineRightPanelWidth = 200;
  p.GameWindowCommandsPanelHeight = 57;
  p.GameWindowHeaderMemoHeight = 87;
  p.GameWindowPastMovesPanelHeight = 122;
  p.GameWindowCandidatePanelHeight = 148;
  // In Green, Yellow, Red order, so only Yellow is on by default.
  p.NoveltyHighlightColors = {false, true, false};
  p.QuellanDatabaseFileName = root + "Analysis/Quellan.4MD";
  p.ShowWelcomeMessage = true;

  p.FENImportNamingInstruction = 2;
  p.FENImportStartingSequentialName = "Puzzle";
  p.FENImportStartingSequentialNumber = 1;
  p.FENImportDoNotOverwriteExistingNames = true;
  p.NoveltyFinderWhiteWinsHigh = 9999;
  p.NoveltyFinderWhiteWinsLow = 100;
  p.NoveltyFinderWhiteClearAdHigh = 150;
  p.NoveltyFinderWhiteClearAdLow = 50;
  p.NoveltyFinderWhiteSlightAdHigh = 100;
  p.NoveltyFinderWhiteSlightAdLow = 0;
  p.NoveltyFinderEqualHigh = 50;
  p.NoveltyFinderEqualLow = -50;
  p.NoveltyFinderUnclearHigh = 50;
  p.NoveltyFinderUnclearLow = -50;
  p.NoveltyFinderWithCompensationHigh = 50;
  p.NoveltyFinderWithCompensationLow = -50;
  p.NoveltyFinderLoopHigh = 0;
  p.NoveltyFinderLoopLow = 0;
  p.NoveltyFinderBlackWinsHigh = -100;
  p.NoveltyFinderBlackWinsLow = -9999;
  p.NoveltyFinderBlackClearAdHigh = -50;
  p.NoveltyFinderBlackClearAdLow = -150;
  p.NoveltyFinderBlackSlightAdHigh = 0;
  p.NoveltyFinderBlackSlightAdLow = -100;
  p.NoveltyFinderStartingSequentialName = "Novelty";
  p.NoveltyFinderStartingSequentialNumber = 1;
  p.NoveltyFinderDoNotOverwriteExistingNames = true;
  p.NoveltyFinderMaximumNovelties = 100;
  p.NoveltyFinderBasedOn = kNoveltyFinderBasedOnEitherSymbol;
  p.LeafNodeFinderStartingSequentialName = "Leaf Node";
  p.LeafNodeFinderStartingSequentialNumber = 1;
  p.LeafNodeFinderDoNotOverwriteExistingNames = true;
  p.LeafNodeFinderMaximumPositions = 100;
  p.ShowMissingInstallerSettingsMessage = true;
  p.ShowICCMessageDuringStartup = true;
  p.ShowInstallMacintoshSampleEbooksMessageDuringStartup = true;
  p.UseKeylineDescriptions = true;
  p.ShowInterbookTranspositions = false;
  // A record built here always passes the sentinel test in LoadPreferences.
  p.SentinelValue = kSentinelValue;
  return p;
}

// Replaces every field of p with factory values. Of the old contents, only the installer-message
// flag is read.
void SetDefaultPreferences(TProgramPreferencesRecord& p, const TProgramFolders& folders,
                           Prompts& prompts) {
  // An empty result means there is no installer data folder; in that case a folder under the
  // documents folder is used, and it is created if it does not exist.
  std::string root = InstallerDataFolder(folders);
  if (root.empty() && p.ShowMissingInstallerSettingsMessage) {
    prompts.Message("The installer information could not be found in " +
                    folders.InstallerFile().string() + ".");
    p.ShowMissingInstallerSettingsMessage = false;
  }
  if (root.empty()) {
    root = FolderText(folders.DocumentsFolder / "Tavolin");
    std::error_code ec;
    // The creation message appears only when the folder was missing and CreateFolder reported
    // success.
    if (!fs::exists(root, ec) && CreateFolder(root))
      prompts.Message("A folder has been created for the Tavolin documents.\r" + root);
  }
  p = FactoryPreferences(root, folders);
  // Problems here are reported by the main window, which checks the folders
  // again when it is created.
  for (const std::string* folder :
       {&p.PGNFolder, &p.BookFolder, &p.ZovuVedadiTreeFolder, &p.EPDFolder})
    CreateFolder(*folder);
  // Only EFileProblem is swallowed here; any other exception from EnsurePrivateFolder reaches the
  // caller.
  try {
    EnsurePrivateFolder(p.TemporaryFolder);
  } catch (const EFileProblem&) {
  }
}

namespace {

// Visitor that reads one table entry into the field it points to. A key missing from the file
// gives 0, false or an empty string, so a field absent from the file is overwritten with that
// value rather than kept.
struct TFieldReader {
  const TIniFile& ini;
  const TPreferenceField& field;

  // Every integer field reads through here with a default of 0, so a missing key and an explicit 0
  // look the same.
  std::int64_t Number() const { return ini.ReadInteger(field.Section, field.Key, 0); }
  template <class T>
  T InRange() const {
    std::int64_t n = Number();
    // An out-of-range value becomes 0, not the nearest limit: 300 or -1 read into a uint8_t field
    // both give 0.
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return 0;
    return static_cast<T>(n);
  }
  void operator()(bool* v) const { *v = ini.ReadBool(field.Section, field.Key, false); }
  void operator()(std::int32_t* v) const { *v = InRange<std::int32_t>(); }
  void operator()(std::int16_t* v) const { *v = InRange<std::int16_t>(); }
  void operator()(std::uint8_t* v) const { *v = InRange<std::uint8_t>(); }
  // The kind is read as a byte like the other small numbers; ResetOutOfRangePreferences later
  // passes the diagram group to ResetUnusableDiagramPreferences.
  void operator()(T2DChessGraphicsKind* v) const {
    *v = static_cast<T2DChessGraphicsKind>(InRange<std::uint8_t>());
  }
  // For example, -1 gives 4294967295, 4294967295 stays as it is, and anything below the int32
  // minimum or above the uint32 maximum gives 0.
  void operator()(std::uint32_t* v) const {
    // Colours written by older builds as signed numbers are taken modulo 2^32.
    std::int64_t n = Number();
    *v = (n < std::numeric_limits<std::int32_t>::min() ||
          n > std::numeric_limits<std::uint32_t>::max())
             ? 0
             : static_cast<std::uint32_t>(n);
  }
  // The cut applies only when the entry has a limit; for example, a KingLetter of "Kg" becomes
  // "K".
  void operator()(std::string* v) const {
    *v = ini.ReadString(field.Section, field.Key, "");
    if (field.MaxCharacters) *v = CutToCharacters(*v, field.MaxCharacters);
  }
};

// Bools and strings use their own overloads, which overload resolution prefers over the template.
// Every other field type, integers and enums alike, is widened to int64 and written as a number.
struct TFieldWriter {
  TIniFile& ini;
  const TPreferenceField& field;
  void operator()(bool* v) const { ini.WriteBool(field.Section, field.Key, *v); }
  void operator()(std::string* v) const { ini.WriteString(field.Section, field.Key, *v); }
  template <class T>
  void operator()(T* v) const {
    ini.WriteInteger(field.Section, field.Key, static_cast<std::int64_t>(*v));
  }
};

}  // namespace

// Reads straight into p through a table built over p. Two TAV_ASSERT checks come first: the file
// must exist, and it must have the SentinelValue key in the program section. LoadPreferences
// treats any std::exception from here as an unreadable file.
void LoadPreferencesFromINIFile(TProgramPreferencesRecord& p, const fs::path& file) {
  std::error_code ec;
  TAV_ASSERT(fs::exists(file, ec), "GetPreferencesFromINIFile() File does not exist.",
             "Preferences");
  // The file is loaded once, and every lookup below goes against this in-memory copy.
  TIniFile ini = TIniFile::Load(file);
  TAV_ASSERT(ini.HasKey(kProgramSection, "SentinelValue"),
             "LoadPreferencesFromINIFile SentinelValue missing", "Preferences");
  // The table ends with "SentinelValue", so it is read last.
  for (const TPreferenceField& f : PreferenceFields(p)) std::visit(TFieldReader{ini, f}, f.Value);
}

// Loads the existing file so that sections other than the three written here survive; if loading
// raises EFileProblem, the save starts from an empty file.
void SavePreferencesToINIFile(const TProgramPreferencesRecord& p, const fs::path& file) {
  TIniFile ini;
  try {
    ini = TIniFile::Load(file);
  } catch (const EFileProblem&) {
  }
  // Erasing first drops keys that are no longer in the table, so these sections end up with
  // exactly the table's keys.
  ini.EraseSection(kDiagramSection);
  ini.EraseSection(kOnlineSection);
  ini.EraseSection(kProgramSection);
  // PreferenceFields needs a mutable record to hand out pointers, hence the copy of the const
  // input; the writer only reads through those pointers.
  TProgramPreferencesRecord copy = p;
  for (const TPreferenceField& f : PreferenceFields(copy))
    std::visit(TFieldWriter{ini, f}, f.Value);
  // Written once, after every field has been set.
  ini.Save(file);
}

// Fallbacks come from the factory preferences for the current root, so a reset field gets the
// value that a fresh setup would have. Returns the keys that were reset, in the order they were
// checked; an empty list means nothing changed.
std::vector<std::string> ResetOutOfRangePreferences(TProgramPreferencesRecord& p,
                                                    const TProgramFolders& folders) {
  const TProgramPreferencesRecord d = FactoryPreferences(p.RootDataFolder, folders);
  std::vector<std::string> reset;
  auto within = [&](const char* key, auto& field, const auto& fallback, std::int64_t low,
                    std::int64_t high) {
    // The field is widened to int64 before the comparison, so enums and narrow integers share one
    // check. For example, PromotionPiece 7 against the range 2..5 is set back to 5, and
    // "PromotionPiece" is recorded.
    std::int64_t v = static_cast<std::int64_t>(field);
    if (v < low || v > high) {
      field = fallback;
      reset.push_back(key);
    }
  };
#define TAV_RANGE(field, low, high) within(#field, p.field, d.field, low, high)
  // The board decides which of its settings it cannot use.
  TProgramPreferencesRecord before = p;
  // When the board resets something, the tables over the record before and after are walked in
  // step through the leading diagram entries, and each key whose value differs is recorded. This
  // works only because both tables have the same order and the same types.
  if (ResetUnusableDiagramPreferences(p.Diagram2DPreferences)) {
    auto now = PreferenceFields(p);
    auto old = PreferenceFields(before);
    for (std::size_t i = 0; i < now.size() && now[i].Section == kDiagramSection; ++i)
      if (now[i].Value.index() == old[i].Value.index() &&
          !std::visit([&](auto* a) { return *a == *std::get<decltype(a)>(old[i].Value); },
                      now[i].Value))
        reset.push_back(now[i].Key);
  }
  // Enumerations.
  TAV_RANGE(ASCIIAppendOrErase, 0, 1);
  TAV_RANGE(PGNExportAppendOrErase, 0, 1);
  TAV_RANGE(PGNExportGameResult, 0, 3);
  TAV_RANGE(EPDAppendOrErase, 0, 1);
  TAV_RANGE(EPDBatchExportAppendOrErase, 0, 1);
  TAV_RANGE(EPDBatchExportStartExportFrom, 0, 1);
  TAV_RANGE(SelectPositionsAppendOrErase, 0, 1);
  TAV_RANGE(SelectPositionsStartFrom, 0, 1);
  TAV_RANGE(SelectPositionsSideToMove, 0, 2);
  TAV_RANGE(AfterAnimatingGame, 0, 2);
  TAV_RANGE(SortCandidatesBy, 0, 2);
  TAV_RANGE(StartSolvingFrom, 0, 1);
  TAV_RANGE(TrainingMode, 0, 3);
  TAV_RANGE(TrainingReviewDueComputerPlays, 0, 3);
  TAV_RANGE(TrainingReviewDueRewindTo, 0, 2);
  TAV_RANGE(TrainingRandomComputerPlays, 0, 3);
  TAV_RANGE(TrainingRandomRewindTo, 0, 2);
  TAV_RANGE(TrainingRandomCoverageComputerPlays, 0, 3);
  TAV_RANGE(TrainingRandomCoverageRewindTo, 0, 2);
  TAV_RANGE(TrainingSequentialCoverageComputerPlays, 0, 3);
  TAV_RANGE(TrainingSequentialCoverageRewindTo, 0, 2);
  TAV_RANGE(ChessEngineWinboardConnectionType, 0, 1);
  // The bounds are the two engine-kind constants, so the accepted range follows their values.
  TAV_RANGE(ChessEngineKind, prefs::kChessEngineWinboard, prefs::kChessEngineUCI);
  TAV_RANGE(MainWindowState, 0, 2);
  TAV_RANGE(GameListWindowState, 0, 2);
  TAV_RANGE(GameWindowState, 0, 2);
  TAV_RANGE(SortZovuVedadiTreeCandidatesBy, 0, 3);
  TAV_RANGE(NoveltyFinderBasedOn, 0, 2);
  // Counts, sizes and thresholds.
  TAV_RANGE(PromotionPiece, 2, 5);
  TAV_RANGE(VariationBeginsWithMoveNumber, 1, 500);
  TAV_RANGE(ImportNumberOfPlies, 1, 999);
  TAV_RANGE(ImportBookMaximumPlyDepth, 1, 500);
  TAV_RANGE(NumberOfSecondsToAnimate, 1, 3600);
  TAV_RANGE(TrainingRandomCoverageHowManyInARowToComplete, 1, 1000);
  TAV_RANGE(TrainingRandomCoverageFirstTimeCredit, 0, 1000);
  TAV_RANGE(TrainingSequentialCoverageHowManyInARowToComplete, 1, 1000);
  TAV_RANGE(TrainingSequentialCoverageFirstTimeCredit, 0, 1000);
  TAV_RANGE(TrainingLimitedNumberOfMoves, 3, 200);
  TAV_RANGE(PastMovesFontSize, 1, 400);
  TAV_RANGE(InformantRateScoreForWins, 1, 32767);
  TAV_RANGE(InformantRateScoreForClearAd, 1, 32767);
  TAV_RANGE(InformantRateScoreForSlightAd, 1, 32767);
  // Window sizes only need to be between 1 and 100000; window positions are not checked.
  TAV_RANGE(MainWindowWidth, 1, 100000);
  TAV_RANGE(MainWindowHeight, 1, 100000);
  TAV_RANGE(GameListWindowWidth, 1, 100000);
  TAV_RANGE(GameListWindowHeight, 1, 100000);
  TAV_RANGE(GameWindowWidth, 1, 100000);
  TAV_RANGE(GameWindowHeight, 1, 100000);
#undef TAV_RANGE
  // Font sizes are checked by hand because their keys join the font name and "Size", which the
  // macro cannot stringize.
  within("CommentFontSize", p.CommentFont.Size, d.CommentFont.Size, 1, 400);
  // Web addresses: an older file has none, and only an http or https
  // address can be asked.
  auto address = [&](const char* key, std::string& field, const std::string& fallback) {
    const std::size_t scheme = field.find("://");
    const std::string name = scheme == std::string::npos ? "" : field.substr(0, scheme);
    // When "://" is missing, the name is empty, so the size test, where npos + 3 would wrap, is
    // never reached.
    if ((name != "http" && name != "https") || field.size() <= scheme + 3) {
      field = fallback;
      reset.push_back(key);
    }
  };
  address("LichessServiceAddress", p.LichessServiceAddress, d.LichessServiceAddress);
  address("MakerSiteAddress", p.MakerSiteAddress, d.MakerSiteAddress);
  within("CandidateFontSize", p.CandidateFont.Size, d.CandidateFont.Size, 1, 400);

  // Letters: an empty one takes its default; the five piece letters that the
  // notation reads must differ from each other.
  auto letter = [&](const char* key, std::string& field, const std::string& fallback) {
    // Only emptiness is checked here, because the reader has already cut each letter to one
    // character.
    if (field.empty()) {
      field = fallback;
      reset.push_back(key);
    }
  };
#define TAV_LETTER(field) letter(#field, p.field, d.field)
  TAV_LETTER(KingLetter);
  TAV_LETTER(QueenLetter);
  TAV_LETTER(RookLetter);
  TAV_LETTER(BishopLetter);
  TAV_LETTER(KnightLetter);
  TAV_LETTER(PawnLetter);
  TAV_LETTER(WhiteLetter);
  TAV_LETTER(BlackLetter);
#undef TAV_LETTER
  // The Pawn, White and Black letters are not compared, so BlackLetter "B" may equal BishopLetter.
  std::string* pieces[] = {&p.KingLetter, &p.QueenLetter, &p.RookLetter, &p.BishopLetter,
                           &p.KnightLetter};
  bool repeated = false;
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) repeated = repeated || *pieces[i] == *pieces[j];
  // Any repeat resets all five piece letters, not only the clashing ones: KingLetter "K" and
  // BishopLetter "K" bring all five back to K, Q, R, B and N.
  if (repeated) {
    p.KingLetter = d.KingLetter;
    p.QueenLetter = d.QueenLetter;
    p.RookLetter = d.RookLetter;
    p.BishopLetter = d.BishopLetter;
    p.KnightLetter = d.KnightLetter;
    reset.insert(reset.end(),
                 {"KingLetter", "QueenLetter", "RookLetter", "BishopLetter", "KnightLetter"});
  }
  return reset;
}

// Clears the sentinel, reads the file if there is one, replaces everything with defaults unless
// the sentinel matches, then applies the range checks. The list that ResetOutOfRangePreferences
// returns is not used here.
void LoadPreferences(TProgramPreferencesRecord& p, const TProgramFolders& folders,
                     Prompts& prompts) {
  // Cleared first so that a missing file, or one whose sentinel is not the expected value, leads
  // to the defaults.
  p.SentinelValue = 0;
  const fs::path file = folders.PreferencesFile();
  std::error_code ec;
  if (fs::exists(file, ec)) {
    try {
      LoadPreferencesFromINIFile(p, file);
    } catch (const std::exception&) {
      // A damaged or incomplete file must not keep the program from starting:
      // it counts as unreadable and the defaults are used.
      prompts.Message("There was a problem reading this file: " + file.filename().string());
      // Cleared again so that the defaults replace whatever the interrupted read stored.
      p.SentinelValue = 0;
    }
  }
  if (p.SentinelValue != prefs::kSentinelValue) SetDefaultPreferences(p, folders, prompts);
  // This runs after the defaults too, so even a record straight from FactoryPreferences goes
  // through the diagram and range checks.
  ResetOutOfRangePreferences(p, folders);
}

}  // namespace tav
