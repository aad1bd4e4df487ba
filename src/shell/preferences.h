#pragma once
// The program preferences: one record read by every window, its factory
// defaults, and its INI file. Enumerations are kept as one byte each; their
// named values live in namespace prefs so they cannot collide with the
// enumerations of the libraries, which take plain values from their callers.
// The board display settings are the board's own record.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "board/diagram_preferences.h"
#include "core/interfaces.h"
#include "shell/folders.h"

namespace tav {

namespace prefs {

// TAppendOrErase
inline constexpr std::uint8_t kAppend = 0;
inline constexpr std::uint8_t kErase = 1;
// GameResultType
inline constexpr std::uint8_t kGameResultUnknown = 0;
inline constexpr std::uint8_t kWhiteWon = 1;
inline constexpr std::uint8_t kBlackWon = 2;
inline constexpr std::uint8_t kDraw = 3;
// Starting point of batch EPD export, position selection and backsolving.
inline constexpr std::uint8_t kStartEPDExportFromStartingPosition = 0;
inline constexpr std::uint8_t kStartEPDExportFromCurrentPosition = 1;
inline constexpr std::uint8_t kSelectPositionsFromStartingPosition = 0;
inline constexpr std::uint8_t kSelectPositionsFromCurrentPosition = 1;
inline constexpr std::uint8_t kSelectOnlyWhiteToMove = 0;
inline constexpr std::uint8_t kSelectOnlyBlackToMove = 1;
inline constexpr std::uint8_t kSelectBothWhiteAndBlackToMove = 2;
inline constexpr std::uint8_t kStartBackSolveFromStartingPosition = 0;
inline constexpr std::uint8_t kStartBackSolveFromCurrentPosition = 1;
// TAfterAnimatingGame
inline constexpr std::uint8_t kAfterAnimatingGameStop = 0;
inline constexpr std::uint8_t kAfterAnimatingGameRestartGame = 1;
inline constexpr std::uint8_t kAfterAnimatingGameNextGame = 2;
// Candidate order of the ebook window (the items of the preferences dialog).
inline constexpr std::uint8_t kSortCandidatesNotAtAll = 0;
inline constexpr std::uint8_t kSortCandidatesByInformantRate = 1;
inline constexpr std::uint8_t kSortCandidatesByNumericAssessment = 2;
// Training modes, who the computer plays, where training rewinds to.
inline constexpr std::uint8_t kRandom = 0;
inline constexpr std::uint8_t kRandomCoverage = 1;
inline constexpr std::uint8_t kSequentialCoverage = 2;
inline constexpr std::uint8_t kReviewDue = 3;
inline constexpr std::uint8_t kComputerPlaysWhite = 0;
inline constexpr std::uint8_t kComputerPlaysBlack = 1;
inline constexpr std::uint8_t kComputerPlaysBothSides = 2;
inline constexpr std::uint8_t kComputerDoesNotPlay = 3;
inline constexpr std::uint8_t kTrainingRewindToStartingPosition = 0;
inline constexpr std::uint8_t kTrainingRewindToWhereTrainingBegan = 1;
inline constexpr std::uint8_t kTrainingRewindToLastBranch = 2;
// Engines.
inline constexpr std::uint8_t kChessEngineConnectViaDDE = 0;
inline constexpr std::uint8_t kChessEngineConnectViaFiles = 1;
inline constexpr std::uint8_t kChessEngineWinboard = 0;
inline constexpr std::uint8_t kChessEngineUCI = 1;
inline constexpr std::uint8_t kChessEngineMacintosh = 2;
// Window states.
inline constexpr std::uint8_t kWindowStateNormal = 0;
inline constexpr std::uint8_t kWindowStateMinimized = 1;
inline constexpr std::uint8_t kWindowStateMaximized = 2;
// Game tree candidate order.
inline constexpr std::uint8_t kSortMCCandidatesByNumberOfGames = 0;
inline constexpr std::uint8_t kSortMCCandidatesByYear = 1;
inline constexpr std::uint8_t kSortMCCandidatesByWins = 2;
inline constexpr std::uint8_t kSortMCCandidatesByWinsAndDraws = 3;
// Novelty finder.
inline constexpr std::uint8_t kNoveltyFinderBasedOnManualSymbol = 0;
inline constexpr std::uint8_t kNoveltyFinderBasedOnBacksolvedSymbol = 1;
inline constexpr std::uint8_t kNoveltyFinderBasedOnEitherSymbol = 2;
// Font style bits (the style is kept in memory only).
inline constexpr std::uint8_t kFontBold = 1;
inline constexpr std::uint8_t kFontItalic = 2;
inline constexpr std::uint8_t kFontUnderline = 4;
inline constexpr std::uint8_t kFontStrikeOut = 8;

inline constexpr std::uint32_t kSentinelValue = 0x0F0F0F0F;
struct TPreferencesFontRecord {
  std::uint32_t Color = 0;
  std::string Name;  // at most 50 characters
  std::int32_t Size = 0;
  std::uint8_t Style = 0;
  bool operator==(const TPreferencesFontRecord&) const = default;
};

struct TNoveltyHighlightColors {
  bool Green = false;
  bool Yellow = false;
  bool Red = false;
  bool operator==(const TNoveltyHighlightColors&) const = default;
};

}  // namespace prefs

// Every field is read directly by the windows. Texts are UTF-8; a letter is
// one UTF-8 character.
struct TProgramPreferencesRecord {
  // Online.
  std::string LichessWhiteRepertoire;
  std::string LichessBlackRepertoire;
  std::string LichessPGNFile;
  bool LichessAddGamesToPGNFile = false;
  std::string LichessHandle;
  // Base addresses of the web services (section "Online"): the Lichess
  // service, and the program's own site, which holds the update status
  // files, the update page and the help pages.
  std::string LichessServiceAddress;
  std::string MakerSiteAddress;
  // Debugging.
  bool DebugBeepForOvercalls = false;
  bool LogChessEngine = false;
  TDiagram2DPreferences Diagram2DPreferences;  // the board display settings
  // Folders; each ends with "/".
  std::string RootDataFolder;
  std::string PGNFolder;
  std::string BookFolder;
  std::string ZovuVedadiTreeFolder;
  std::string EPDFolder;
  std::string TemporaryFolder;
  // Behaviour flags.
  bool SoundIsOn = false;
  bool WantsRealTimeBackSolving = false;
  bool WantsBackSolveInformationDisplayed = false;
  bool WantsBreadcrumbsDisplayed = false;
  bool WantsFloatingHintsDisplayed = false;
  bool WantsEngineAnalysisWindowOpen = false;
  bool AskForPromotionPiece = false;
  bool WantsNumericAssessmentsBackSolved = false;
  bool WantsInformantRatesBackSolved = false;
  bool WantsAccumulationsBackSolved = false;
  // Files.
  std::string ZovuVedadiTreeFileName;
  std::string KeylineFileName;
  std::string ASCIIFileName;
  std::uint8_t ASCIIAppendOrErase = prefs::kAppend;
  std::string ASCIIFileExtension;
  // PGN export.
  std::string PGNExportFileName;
  std::uint8_t PGNExportAppendOrErase = prefs::kAppend;
  bool PGNExportExportComments = false;
  std::string PGNExportEvent;
  std::string PGNExportSite;
  std::string PGNExportDateYear;   // 4 characters
  std::string PGNExportDateMonth;  // 2 characters
  std::string PGNExportDateDay;    // 2 characters
  std::string PGNExportRound;      // 2 characters
  std::string PGNExportWhite;
  std::string PGNExportBlack;
  std::uint8_t PGNExportGameResult = prefs::kGameResultUnknown;
  std::string PGNExportECO;
  // EPD.
  std::string EPDFileName;
  std::uint8_t EPDAppendOrErase = prefs::kAppend;
  std::int32_t EPDAllLeaf = 0;
  bool EPDReplaceExistingNumericAssessments = false;
  bool EPDReplaceExistingPVCommentLines = false;
  bool EPDPositiveCEFavorsWhite = false;
  bool EPDExportBlankCEsOnly = false;
  std::uint8_t EPDBatchExportAppendOrErase = prefs::kAppend;
  std::uint8_t EPDBatchExportStartExportFrom = prefs::kStartEPDExportFromStartingPosition;
  bool EPDBatchExportExportOnlyLeafNodes = false;
  bool EPDBatchExportExportNamedPositions = false;
  bool EPDBatchExportDoNotExportPositionsWithNumericAssessments = false;
  std::int32_t EPDBatchExportBeyondMoveNumber = 0;
  // Position selection.
  std::string SelectPositionsSetName;  // 255 characters
  std::uint8_t SelectPositionsAppendOrErase = prefs::kAppend;
  std::uint8_t SelectPositionsStartFrom = prefs::kSelectPositionsFromStartingPosition;
  std::uint8_t SelectPositionsSideToMove = prefs::kSelectOnlyWhiteToMove;
  bool SelectPositionsIgnoreLeafNodes = false;
  bool SelectPositionsSelectNamedPositions = false;
  std::int32_t SelectPositionsBeyondMove = 0;
  std::int32_t SelectPositionsUpToMove = 0;
  // Speed learning.
  std::int32_t SpeedLearningTimeBeforeArrow = 0;
  std::int32_t SpeedLearningTimeAfterArrow = 0;
  std::int32_t SpeedLearningTimeBetweenDiagrams = 0;
  bool SpeedLearningSideToMoveAtBottom = false;
  bool SpeedLearningLoop = false;
  bool SpeedTestingSideToMoveAtBottom = false;
  bool SpeedTestingLoop = false;
  std::string Analyst1Path;
  std::string Analyst2Path;
  // Text export.
  std::int32_t VariationBeginsWithMoveNumber = 0;
  std::int32_t ExportComments = 0;
  std::int32_t ExportMoves = 0;
  std::int32_t ExportMoveNumbers = 0;
  bool ExportStartWithWhiteMove = false;
  std::int32_t ExportStartAtMoveNumber = 0;
  std::int32_t ExportStopAtMoveNumber = 0;
  std::int32_t ExportNumberOfTabsLeftOfMoves = 0;
  std::int32_t ExportNumberofReturnsAfterMoves = 0;
  std::int32_t ExportNumberOfTabsLeftOfDiagram = 0;
  std::int32_t ExportNumberOfReturnsAfterDiagram = 0;
  bool ExportWantsFramesOnDiagrams = false;
  std::string ExportDiagramPrefixTagText;
  std::string ExportDiagramPostfixTagText;
  std::string ExportMovesPrefixTagText;
  std::string ExportMovesPostfixTagText;
  std::string ExportCommentsPrefixTagText;
  std::string ExportCommentsPostfixTagText;
  // Import.
  std::int32_t ImportNumberOfPlies = 0;
  bool ImportRecordGamesUsingFirstHeaderLine = false;
  bool ImportPutGameHeaderInLastPositionComment = false;
  bool ImportSuppressDuplicateCommentLines = false;
  bool ImportBookAddNamedPositions = false;
  bool ImportBookIgnoreRedColorCode = false;
  bool ImportBookIgnoreYellowColorCode = false;
  bool ImportBookIgnoreGreenColorCode = false;
  std::int32_t ImportBookMaximumPlyDepth = 0;
  bool PGNRecordGamesUsingPlayerNames = false;
  // Game animation.
  std::int32_t NumberOfSecondsToAnimate = 0;
  std::uint8_t AfterAnimatingGame = prefs::kAfterAnimatingGameStop;
  // Notation.
  std::uint8_t PromotionPiece = 0;  // 2 knight, 3 bishop, 4 rook, 5 queen
  bool IndicateCaptures = false;
  bool IndicateChecks = false;
  bool UseFigurines = false;
  bool UseFigurinesForAnalysisSheets = false;
  std::uint8_t FigurineKingNumber = 0;
  std::uint8_t FigurineQueenNumber = 0;
  std::uint8_t FigurineRookNumber = 0;
  std::uint8_t FigurineBishopNumber = 0;
  std::uint8_t FigurineKnightNumber = 0;
  std::uint8_t FigurinePawnNumber = 0;
  std::string KingLetter;
  std::string QueenLetter;
  std::string RookLetter;
  std::string BishopLetter;
  std::string KnightLetter;
  std::string PawnLetter;
  std::string WhiteLetter;
  std::string BlackLetter;
  // Candidates and backsolving.
  std::uint8_t SortCandidatesBy = prefs::kSortCandidatesNotAtAll;
  bool FavorUnclearOverEquality = false;
  bool BacksolveNamedPositions = false;
  bool BacksolveIgnoreUnassessedLeafNodes = false;
  std::uint8_t StartSolvingFrom = prefs::kStartBackSolveFromStartingPosition;
  // Training.
  std::uint8_t TrainingMode = prefs::kRandom;
  std::uint8_t TrainingRandomComputerPlays = prefs::kComputerPlaysWhite;
  bool TrainingRandomComputerMustPlayTopCandidate = false;
  bool TrainingRandomHumanMustPlayTopCandidate = false;
  bool TrainingRandomShowNotInTheBookMessage = false;
  bool TrainingRandomShowNoMoreCandidatesMessage = false;
  bool TrainingRandomHideInformation = false;
  std::uint8_t TrainingRandomRewindTo = prefs::kTrainingRewindToStartingPosition;
  std::uint8_t TrainingRandomCoverageComputerPlays = prefs::kComputerPlaysWhite;
  bool TrainingRandomCoverageComputerMustPlayTopCandidate = false;
  bool TrainingRandomCoverageHumanMustPlayTopCandidate = false;
  bool TrainingRandomCoverageShowNotInTheBookMessage = false;
  bool TrainingRandomCoverageShowNoMoreCandidatesMessage = false;
  bool TrainingRandomCoverageShowTrainingCompleteMessage = false;
  bool TrainingRandomCoverageHideInformation = false;
  std::uint8_t TrainingRandomCoverageRewindTo = prefs::kTrainingRewindToStartingPosition;
  std::int32_t TrainingRandomCoverageHowManyInARowToComplete = 0;
  std::int32_t TrainingRandomCoverageFirstTimeCredit = 0;
  std::uint8_t TrainingSequentialCoverageComputerPlays = prefs::kComputerPlaysWhite;
  bool TrainingSequentialCoverageComputerMustPlayTopCandidate = false;
  bool TrainingSequentialCoverageHumanMustPlayTopCandidate = false;
  bool TrainingSequentialCoverageShowNotInTheBookMessage = false;
  bool TrainingSequentialCoverageShowNoMoreCandidatesMessage = false;
  bool TrainingSequentialCoverageShowTrainingCompleteMessage = false;
  bool TrainingSequentialCoverageHideInformation = false;
  std::uint8_t TrainingSequentialCoverageRewindTo = prefs::kTrainingRewindToStartingPosition;
  std::int32_t TrainingSequentialCoverageHowManyInARowToComplete = 0;
  std::int32_t TrainingSequentialCoverageFirstTimeCredit = 0;
  std::uint8_t TrainingReviewDueComputerPlays = prefs::kComputerPlaysBlack;
  bool TrainingReviewDueHumanMustPlayTopCandidate = false;
  bool TrainingReviewDueShowNotInTheBookMessage = true;
  bool TrainingReviewDueShowNoMoreCandidatesMessage = false;
  bool TrainingReviewDueHideInformation = true;
  std::uint8_t TrainingReviewDueRewindTo = prefs::kTrainingRewindToStartingPosition;
  bool TrainingLimitedByMoves = false;
  std::int32_t TrainingLimitedNumberOfMoves = 0;
  bool TrainingShowLimitedReachedMessage = false;
  // Fonts.
  prefs::TPreferencesFontRecord CommentFont;
  prefs::TPreferencesFontRecord CandidateFont;
  prefs::TPreferencesFontRecord DiagramFont;
  prefs::TPreferencesFontRecord AnalysisSheetFont;
  std::int32_t DiagramFontKind = 0;  // 0..9
  std::int32_t DiagramPrintHorizontalOffset = 0;
  std::int32_t DiagramPrintVerticalOffset = 0;
  std::int32_t PastMovesFontSize = 0;
  // Engine.
  std::string ChessEngineWinboardFileName;
  std::string ChessEngineUCIFileName;
  std::uint8_t ChessEngineWinboardConnectionType = prefs::kChessEngineConnectViaDDE;
  std::uint8_t ChessEngineKind = prefs::kChessEngineWinboard;
  bool ChessEngineSendStartupCommands = false;
  std::array<std::string, 20> WinboardChessEngineStartupCommands;  // 80 characters each
  std::array<std::string, 20> UCIChessEngineStartupCommands;       // 80 characters each
  std::string ChessEngineNicknameWinboard;
  std::string ChessEngineNicknameUCI;
  bool ChessEngineAppendNodeCount = false;
  std::int32_t ChessEngineEPDMinimumNodesInMillions = 0;
  std::int32_t ChessEngineEPDMinimumTime = 0;
  std::int32_t ChessEngineEPDMinimumDepth = 0;
  std::int32_t InformantRateScoreForWins = 0;
  std::int32_t InformantRateScoreForClearAd = 0;
  std::int32_t InformantRateScoreForSlightAd = 0;
  std::int16_t LanguageOffset = 0;
  // Window placements.
  std::int32_t UCIEngineWindowLeft = 0;
  std::int32_t UCIEngineWindowTop = 0;
  std::int32_t UCIEngineWindowWidth = 0;
  std::int32_t UCIEngineWindowHeight = 0;
  std::int32_t WinboardEngineWindowLeft = 0;
  std::int32_t WinboardEngineWindowTop = 0;
  std::int32_t WinboardEngineWindowWidth = 0;
  std::int32_t WinboardEngineWindowHeight = 0;
  std::int32_t AnalysisBankWindowLeft = 0;
  std::int32_t AnalysisBankWindowTop = 0;
  std::int32_t AnalysisBankWindowWidth = 0;
  std::int32_t AnalysisBankWindowHeight = 0;
  std::int32_t AnalysisBankColumnZeroWidth = 0;
  std::int32_t AnalysisBankColumnOneWidth = 0;
  std::int32_t AnalysisBankLeftPanelWidth = 0;
  bool AnalysisBankHideWhenNoMatch = false;
  std::uint8_t MainWindowState = prefs::kWindowStateNormal;
  std::int32_t MainWindowLeft = 0;
  std::int32_t MainWindowTop = 0;
  std::int32_t MainWindowWidth = 0;
  std::int32_t MainWindowHeight = 0;
  std::uint8_t GameListWindowState = prefs::kWindowStateNormal;
  std::int32_t GameListWindowLeft = 0;
  std::int32_t GameListWindowTop = 0;
  std::int32_t GameListWindowWidth = 0;
  std::int32_t GameListWindowHeight = 0;
  std::array<std::int32_t, 7> GameListWindowColumnWidthArray{};
  std::uint8_t GameWindowState = prefs::kWindowStateNormal;
  std::int32_t GameWindowLeft = 0;
  std::int32_t GameWindowTop = 0;
  std::int32_t GameWindowWidth = 0;
  std::int32_t GameWindowHeight = 0;
  std::int32_t GameWindowLeftPanelWidth = 0;
  std::int32_t GameWindowEnginePanelHeight = 0;
  std::int32_t GameWindowEngineRightPanelWidth = 0;
  std::int32_t GameWindowCommandsPanelHeight = 0;
  std::int32_t GameWindowHeaderMemoHeight = 0;
  std::int32_t GameWindowPastMovesPanelHeight = 0;
  std::int32_t GameWindowCandidatePanelHeight = 0;
  std::uint8_t SortZovuVedadiTreeCandidatesBy = prefs::kSortMCCandidatesByNumberOfGames;
  prefs::TNoveltyHighlightColors NoveltyHighlightColors;
  std::string QuellanDatabaseFileName;
  bool ShowWelcomeMessage = false;
  std::string UserName;
  // Imported-position naming.
  std::int32_t FENImportNamingInstruction = 0;
  std::string FENImportStartingSequentialName;
  std::int32_t FENImportStartingSequentialNumber = 0;
  bool FENImportDoNotOverwriteExistingNames = false;
  // Novelty finder.
  std::int32_t NoveltyFinderWhiteWinsHigh = 0;
  std::int32_t NoveltyFinderWhiteWinsLow = 0;
  std::int32_t NoveltyFinderWhiteClearAdHigh = 0;
  std::int32_t NoveltyFinderWhiteClearAdLow = 0;
  std::int32_t NoveltyFinderWhiteSlightAdHigh = 0;
  std::int32_t NoveltyFinderWhiteSlightAdLow = 0;
  std::int32_t NoveltyFinderEqualHigh = 0;
  std::int32_t NoveltyFinderEqualLow = 0;
  std::int32_t NoveltyFinderUnclearHigh = 0;
  std::int32_t NoveltyFinderUnclearLow = 0;
  std::int32_t NoveltyFinderWithCompensationHigh = 0;
  std::int32_t NoveltyFinderWithCompensationLow = 0;
  std::int32_t NoveltyFinderLoopHigh = 0;
  std::int32_t NoveltyFinderLoopLow = 0;
  std::int32_t NoveltyFinderBlackWinsHigh = 0;
  std::int32_t NoveltyFinderBlackWinsLow = 0;
  std::int32_t NoveltyFinderBlackClearAdHigh = 0;
  std::int32_t NoveltyFinderBlackClearAdLow = 0;
  std::int32_t NoveltyFinderBlackSlightAdHigh = 0;
  std::int32_t NoveltyFinderBlackSlightAdLow = 0;
  std::string NoveltyFinderStartingSequentialName;
  std::int32_t NoveltyFinderStartingSequentialNumber = 0;
  bool NoveltyFinderDoNotOverwriteExistingNames = false;
  std::int32_t NoveltyFinderMaximumNovelties = 0;
  std::uint8_t NoveltyFinderBasedOn = prefs::kNoveltyFinderBasedOnManualSymbol;
  bool NoveltyFinderLeafNodesOnly = false;
  // Leaf-node finder.
  bool LeafNodeFinderOnlyWithoutAssessment = false;
  bool LeafNodeFinderOnlyWithoutInformantRate = false;
  std::string LeafNodeFinderStartingSequentialName;
  std::int32_t LeafNodeFinderStartingSequentialNumber = 0;
  bool LeafNodeFinderDoNotOverwriteExistingNames = false;
  std::int32_t LeafNodeFinderMaximumPositions = 0;
  // Start-up messages.
  bool ShowMissingInstallerSettingsMessage = false;
  bool ShowICCMessageDuringStartup = false;
  bool ShowInstallMacintoshSampleEbooksMessageDuringStartup = false;
  bool UseKeylineDescriptions = false;
  bool ShowInterbookTranspositions = false;
  // 0x0F0F0F0F marks a complete, valid record.
  std::uint32_t SentinelValue = 0;

  bool operator==(const TProgramPreferencesRecord&) const = default;
};

// The one program-wide record.
extern TProgramPreferencesRecord gPreferences;

inline constexpr const char* kDiagramSection = "Diagram2DPreferences";
inline constexpr const char* kProgramSection = "ProgramPreferences";
inline constexpr const char* kOnlineSection = "Online";

// One key of the preferences file and the field it stores. The codec, the
// defaults check and the tests all walk this one table.
struct TPreferenceField {
  const char* Section;
  std::string Key;
  std::variant<bool*, std::int32_t*, std::uint32_t*, std::int16_t*, std::uint8_t*,
               T2DChessGraphicsKind*, std::string*>
      Value;
  std::size_t MaxCharacters = 0;  // texts: cut to this many UTF-8 characters; 0 = no bound
};

// Every key in file order: the diagram section first, then the online
// section, then the program section ending with "SentinelValue".
std::vector<TPreferenceField> PreferenceFields(TProgramPreferencesRecord& p);

// The engines a first start names: stockfish (the program's own copy in
// Engines/Stockfish/, else the first of the system's places) as the UCI
// engine, and the shipped corvane (Engines/corvane/corvane in the program's
// folder, else corvane beside the program) as the other; without stockfish
// but with corvane, corvane is the UCI engine too. A missing engine keeps
// its place in the program's Engines folder.
struct TDefaultEngines {
  std::string UCIFileName, UCINickname;
  std::string OtherFileName, OtherNickname;
};
TDefaultEngines DefaultEngines(const std::filesystem::path& programFolder,
                               const std::vector<std::filesystem::path>& systemStockfish);

// The factory defaults for a data folder (ending with "/"), computed only:
// nothing is created and nothing is shown.
TProgramPreferencesRecord FactoryPreferences(const std::string& rootDataFolder,
                                             const TProgramFolders& folders);

// The factory defaults, as the program sets them: finds the data folder (the
// installer's, else the documents folder's), creates the data folders and
// tells the user what it did.
void SetDefaultPreferences(TProgramPreferencesRecord& p, const TProgramFolders& folders,
                           Prompts& prompts);

// Reads every key; a missing key gives false, 0 or "". Throws
// EAssertionFailed when the file does not exist or lacks "SentinelValue",
// EFileProblem when it cannot be read.
void LoadPreferencesFromINIFile(TProgramPreferencesRecord& p, const std::filesystem::path& file);
// Writes every key, "SentinelValue" last; keys of other sections and
// unknown keys already in the file are kept. Throws EFileProblem.
void SavePreferencesToINIFile(const TProgramPreferencesRecord& p,
                              const std::filesystem::path& file);

// Values that would crash or divide by zero (a size, a texture number, a
// count, a threshold, an enumeration outside its range, an empty or
// repeated piece letter) are reset to their factory values; flags keep what
// was stored. Returns the keys that were reset.
std::vector<std::string> ResetOutOfRangePreferences(TProgramPreferencesRecord& p,
                                                    const TProgramFolders& folders);

// The start-up load: the preferences file when it holds a complete record,
// else the factory defaults; then the out-of-range clean-up.
void LoadPreferences(TProgramPreferencesRecord& p, const TProgramFolders& folders,
                     Prompts& prompts);

}  // namespace tav
