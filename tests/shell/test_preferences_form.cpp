// The preferences dialog as a plain form: what "OK" stores and in which
// cases it refuses, the board presets, the speed slider, the engine file,
// and the PGN options as the preferences keep them.
#include <gtest/gtest.h>

#include "shell/pgn_preferences.h"
#include "shell/preferences_form.h"
#include "shell_support.h"

namespace tav::test {
namespace {

// Each test starts from a fresh copy of the factory preferences, built with "/data/" as the data
// folder and a fixed program folder.
TProgramPreferencesRecord Defaults() {
  TProgramFolders folders;
  folders.ProgramFolder = "/opt/tavolin/bin";
  return FactoryPreferences("/data/", folders);
}

// A Load followed by a Store with every field changed. The expectations show which form values are
// copied as typed and which are shortened or normalised on the way into the preferences.
TEST(PreferencesForm, OpensWithEveryValueAndOkStoresEveryValue) {
  TProgramPreferencesRecord p = Defaults();
  // Under the default letters, piece number 3 loads as "B". After the letters change below, "T"
  // stores as piece number 4.
  p.PromotionPiece = 3;
  TempDir trees;
  // The tree file must exist. Load splits its path into a bare file name and a folder that ends in
  // "/".
  WriteFile(trees / "Masters.GMT", "");
  p.ZovuVedadiTreeFileName = (trees / "Masters.GMT").string();
  TPreferencesForm f = TPreferencesForm::Load(p, p.Diagram2DPreferences);
  EXPECT_EQ(f.King + f.Queen + f.Rook + f.Bishop + f.Knight, "KQRBN");
  EXPECT_EQ(f.Promotion, "B");
  EXPECT_EQ(f.TreeFileName, "Masters.GMT");
  EXPECT_EQ(f.TreeFolder, trees.Path().string() + "/");
  EXPECT_TRUE(f.UCIEngine);
  EXPECT_EQ(f.StartupCommands, "uci\n");
  // With no tree in the preferences, the file name field shows the kNoTreeSelected text instead.
  EXPECT_EQ(TPreferencesForm::Load(Defaults(), {}).TreeFileName, kNoTreeSelected);

  f.King = "R";
  f.Queen = "D";
  f.Rook = "T";
  f.Bishop = "L";
  f.Knight = "S";
  // Only the first letter of each colour word is kept, so "Weiss" and "Schwarz" store as "W" and
  // "S".
  f.White = "Weiss";
  f.Black = "Schwarz";
  f.Promotion = "T";
  f.SortCandidatesBy = 2;
  f.VariationBeginsWithMoveNumber = 7;
  f.IndicateCaptures = false;
  f.IndicateChecks = false;
  f.PastMovesFontSize = 30;
  f.UseKeylineDescriptions = false;
  f.CommentFontSize = 20;
  f.CandidateFontSize = 40;
  f.SendStartupCommands = false;
  // Each line goes into its own slot of UCIChessEngineStartupCommands. The 100-character line is
  // cut to 80 characters, and the slots after the last line are left empty.
  f.StartupCommands = "uci\nsetoption name Hash value 64\n" + std::string(100, 'x');
  f.ScoreForWins = 200;
  f.ScoreForClearAd = 90;
  f.ScoreForSlightAd = 40;
  f.AppendNodeCount = false;
  f.LogEngine = true;
  f.UCINickname = "Fish";
  f.Diagram.ShowFrame = false;
  // Analyst1Path is set on the record, not the form. Store still hands it back with a trailing
  // "/".
  p.Analyst1Path = "/analysts/one";
  // Every value here is valid, so Store must not prompt.
  QuietPrompts quiet;
  f.Store(p, quiet);
  EXPECT_EQ(p.KingLetter + p.QueenLetter + p.RookLetter + p.BishopLetter + p.KnightLetter, "RDTLS");
  EXPECT_EQ(p.WhiteLetter, "W");
  EXPECT_EQ(p.BlackLetter, "S");
  EXPECT_EQ(p.PromotionPiece, 4);
  EXPECT_EQ(p.SortCandidatesBy, 2);
  EXPECT_EQ(p.VariationBeginsWithMoveNumber, 7);
  EXPECT_FALSE(p.IndicateCaptures || p.IndicateChecks || p.UseKeylineDescriptions);
  EXPECT_EQ(p.PastMovesFontSize, 30);
  EXPECT_EQ(p.CommentFont.Size, 20);
  EXPECT_EQ(p.CandidateFont.Size, 40);
  EXPECT_FALSE(p.ChessEngineSendStartupCommands);
  EXPECT_EQ(p.UCIChessEngineStartupCommands[1], "setoption name Hash value 64");
  EXPECT_EQ(p.UCIChessEngineStartupCommands[2], std::string(80, 'x'));
  EXPECT_EQ(p.UCIChessEngineStartupCommands[3], "");
  EXPECT_EQ(p.InformantRateScoreForWins, 200);
  EXPECT_EQ(p.InformantRateScoreForClearAd, 90);
  EXPECT_EQ(p.InformantRateScoreForSlightAd, 40);
  EXPECT_FALSE(p.ChessEngineAppendNodeCount);
  EXPECT_TRUE(p.LogChessEngine);
  EXPECT_EQ(p.ChessEngineNicknameUCI, "Fish");
  EXPECT_FALSE(p.Diagram2DPreferences.ShowFrame);
  EXPECT_EQ(p.Analyst1Path, "/analysts/one/");
}

// One bad letter makes Store keep all five old letters, including the valid "S" for the knight.
// Every other field is still stored.
TEST(PreferencesForm, BadPieceLettersKeepTheOldOnesAndEverythingElseIsStored) {
  const struct {
    const char* queen;
    const char* message;
  } cases[] = {{"K", kPieceLettersNotUnique}, {"", kPieceLettersBlank}, {" ", kPieceLettersBlank}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TProgramPreferencesRecord p = Defaults();
    TPreferencesForm f = TPreferencesForm::Load(p, p.Diagram2DPreferences);
    f.Queen = c.queen;
    f.Knight = "S";
    f.White = "w";
    f.PastMovesFontSize = 50;
    ScriptedPrompts prompts;
    // The scripted prompts accept exactly this one message for each case.
    prompts.Expect("message", c.message);
    f.Store(p, prompts);
    EXPECT_EQ(p.QueenLetter, "Q");
    EXPECT_EQ(p.KnightLetter, "N");
    EXPECT_EQ(p.WhiteLetter, "w");
    EXPECT_EQ(p.PastMovesFontSize, 50);
  }
}

// There are twelve slider positions, 0 to 11. Position 11 means no animation, and 9 is 3000. Times
// below the first step clamp to 0, and times above the last step fall to the "off" end.
TEST(PreferencesForm, SpeedSliderRunsFromSlowToFastAndThenOff) {
  EXPECT_EQ(TPreferencesForm::SpeedPosition(3000), 9);
  EXPECT_EQ(TPreferencesForm::SpeedTime(9), 3000u);
  EXPECT_EQ(TPreferencesForm::SpeedTime(11), 0u);  // the far end: no animation
  EXPECT_EQ(TPreferencesForm::SpeedPosition(0), 11);
  EXPECT_EQ(TPreferencesForm::SpeedPosition(100), 0);
  EXPECT_EQ(TPreferencesForm::SpeedPosition(9000), 11);
  // Left to right the time grows, and a larger time slides faster.
  for (int p = 1; p < 11; ++p)
    EXPECT_GT(TPreferencesForm::SpeedTime(p), TPreferencesForm::SpeedTime(p - 1));
  // Every position maps to a time and back to itself, including 11 through time 0.
  for (int p = 0; p < 12; ++p)
    EXPECT_EQ(TPreferencesForm::SpeedPosition(TPreferencesForm::SpeedTime(p)), p);
}

// Presets and colour changes write into the form's Diagram preferences, not into the stored
// record.
TEST(PreferencesForm, BoardPresetsColoursAndPieceSets) {
  TPreferencesForm f = TPreferencesForm::Load(Defaults(), {});
  f.BlueGenius();
  EXPECT_EQ(f.Diagram.LightSquareColor, 0xFFBFFFFCu);
  EXPECT_EQ(f.Diagram.ChessPieceKind, kChessGraphicsZurichBig);
  EXPECT_FALSE(f.Diagram.UseSquareBitmaps || f.Diagram.UseFrameBitmaps);
  f.BrownPersonal();
  EXPECT_EQ(f.Diagram.DarkSquareColor, 0xFFA57D5Au);
  // BrownPersonal chooses the piece set that the list shows as item 1.
  EXPECT_EQ(f.PieceSetItem(), 1);  // Merida
  f.FactoryDefaults();
  EXPECT_TRUE(f.Diagram.UseSquareBitmaps);
  f.SetSquareColor(true, 0xFF112233);
  EXPECT_EQ(f.Diagram.LightSquareColor, 0xFF112233u);
  EXPECT_FALSE(f.Diagram.UseSquareBitmaps);  // a colour switches the textures off
  // List items 0 to 4 map to piece kinds item + 1 and back again.
  for (int item = 0; item < 5; ++item) {
    f.SetPieceSetItem(item);
    EXPECT_EQ(f.Diagram.ChessPieceKind, item + 1);
    EXPECT_EQ(f.PieceSetItem(), item);
  }
  // A piece kind that has no list item of its own maps to the item of its family.
  f.Diagram.ChessPieceKind = kChessGraphicsLinaresSmall;
  EXPECT_EQ(f.PieceSetItem(), 2);  // shown as Linares
}

// Choosing a UCI engine splits its path into a folder with a trailing "/" and a file name. The
// nickname is the file name without its extension.
TEST(PreferencesForm, EngineFileAndStartupCommandsPerKind) {
  TPreferencesForm f = TPreferencesForm::Load(Defaults(), {});
  QuietPrompts quiet;
  EXPECT_TRUE(f.ChooseUCIEngine("/engines/stockfish_15.EXE", quiet));
  EXPECT_EQ(f.UCIFolder, "/engines/");
  EXPECT_EQ(f.UCINickname, "stockfish_15");
  // NicknameOf cuts at the first dot, but only when something comes before it. "Fish.exe.bak"
  // gives "Fish", while ".exe" stays whole.
  EXPECT_EQ(TPreferencesForm::NicknameOf("corvane"), "corvane");
  EXPECT_EQ(TPreferencesForm::NicknameOf(".exe"), ".exe");
  EXPECT_EQ(TPreferencesForm::NicknameOf("Fish.exe.bak"), "Fish");

  // A path the dialog cannot keep whole is refused, never cut.
  ScriptedPrompts prompts;
  // At 209 characters, this path is longer than the dialog can keep. ChooseUCIEngine returns false
  // and leaves the earlier file name in place.
  const std::string longName = "/engines/" + std::string(201, 'e');
  prompts.Expect("message", kEnginePathTooLong + longName);
  EXPECT_FALSE(f.ChooseUCIEngine(longName, prompts));
  EXPECT_EQ(f.UCIFileName, "stockfish_15.EXE");

  // Switching the kind keeps what was typed for the kind left.
  f.StartupCommands = "uci\nisready\n";
  // Leaving UCI saves the typed commands and shows the Winboard commands. Switching back brings
  // the saved UCI text back.
  f.SetEngineKind(false);
  EXPECT_EQ(f.StartupCommands, "xboard\nnew\nnoise 25000\nlog off\n");
  f.SetEngineKind(true);
  EXPECT_EQ(f.StartupCommands, "uci\nisready\n");
}

// Import and export options are copied out of the preferences, edited, stored, and read back. The
// default import depth is 500 plies.
TEST(PGNPreferences, ImportAndExportOptionsRoundTripThroughThePreferences) {
  TProgramPreferencesRecord p = Defaults();
  pgn::TPGNImportOptions i = ImportOptionsFrom(p);
  EXPECT_EQ(i.ImportNumberOfPlies, 500);
  i.ImportNumberOfPlies = 12;
  // The test checks two of the three highlight flags set here.
  i.NoveltyHighlightColors = {true, false, true};
  i.FENNaming.FENImportStartingSequentialNumber = 44;
  StoreImportOptions(p, i);
  EXPECT_EQ(p.ImportNumberOfPlies, 12);
  EXPECT_TRUE(p.NoveltyHighlightColors.Green && p.NoveltyHighlightColors.Red);
  EXPECT_EQ(p.FENImportStartingSequentialNumber, 44);
  pgn::TPGNExportOptions e = ExportOptionsFrom(p);
  EXPECT_EQ(e.PGNExportFileName, p.PGNExportFileName);
  e.PGNExportRound = "3";
  e.PGNExportGameResult = 2;
  StoreExportOptions(p, e);
  EXPECT_EQ(p.PGNExportRound, "3");
  EXPECT_EQ(p.PGNExportGameResult, 2);
  // A fresh read of the stored record gives back the new round.
  EXPECT_EQ(ExportOptionsFrom(p).PGNExportRound, "3");
}

}  // namespace
}  // namespace tav::test
