/*
 * Tests for the preferences file and the program's folders. A record saved with
 * SavePreferencesToINIFile is checked key by key, in order, against a fixture list. It is also
 * filled with distinct values and read back, and edited by hand to show how
 * LoadPreferencesFromINIFile cuts, converts and leaves out values. LoadPreferences is driven
 * through first starts, an installer's data folder and unusable files, with its messages scripted
 * in ScriptedPrompts. ResetOutOfRangePreferences, DefaultEngines, the XDG folder lookup and
 * EnsurePrivateFolder are each checked case by case.
 */
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "core/errors.h"
#include "shell/ini_file.h"
#include "shell/preferences.h"
#include "shell_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// "[Section]" lines and keys, in file order, as the file format lists them.
std::vector<std::pair<std::string, std::string>> ExpectedKeys() {
  std::ifstream in(Fixture("shell/preference_keys.txt"));
  std::vector<std::pair<std::string, std::string>> keys;
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A "[Section]" line sets the section for the keys below it, and substr drops its first and
    // last characters, the brackets; blank lines are skipped, and a key above any section line
    // keeps an empty section name.
    if (line.front() == '[')
      section = line.substr(1, line.size() - 2);
    else
      keys.emplace_back(section, line);
  }
  return keys;
}

std::vector<std::pair<std::string, std::string>> FileKeys(const fs::path& file) {
  // Sections and keys are taken in the order TIniFile gives them, and the test compares the lists
  // with ==, so both order and content must match the fixture.
  TIniFile ini = TIniFile::Load(file);
  std::vector<std::pair<std::string, std::string>> keys;
  for (const auto& s : ini.Sections())
    for (const auto& k : ini.Keys(s)) keys.emplace_back(s, k);
  return keys;
}

// Gives every field a value that differs from its factory value and from
// every other field, so a key read into the wrong field shows.
void FillDistinct(TProgramPreferencesRecord& p) {
  // n counts the fields from 1 in the order PreferenceFields lists them, and every value except a
  // flag's is built from n, which is what keeps the values apart.
  int n = 0;
  for (TPreferenceField& f : PreferenceFields(p)) {
    ++n;
    // Value holds a pointer to the field, and the lambda is instantiated per pointed-to type:
    // unsigned fields get 0xF0000000 + n, signed 32-bit ones -100000 - n, and any other kind n %
    // 100 + 100, between 100 and 199.
    std::visit(
        [&](auto* v) {
          using T = std::remove_pointer_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            *v = !*v;
          } else if constexpr (std::is_same_v<T, std::string>) {
            // The text starts with "é", two bytes in UTF-8, so a one-character field is given
            // exactly those two bytes, one letter, while other bounded fields are cut to
            // MaxCharacters bytes.
            std::string text = "é" + std::to_string(n) + " = ♞ " + f.Key;
            *v =
                f.MaxCharacters ? text.substr(0, f.MaxCharacters == 1 ? 2 : f.MaxCharacters) : text;
          } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            *v = 0xF0000000u + n;
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            *v = -100000 - n;
          } else {
            *v = static_cast<T>(n % 100 + 100);
          }
        },
        f.Value);
  }
}

TEST(Preferences, TheFileHoldsEveryKeyInItsOrderWithTheSentinelLast) {
  TempDir dir;
  TProgramPreferencesRecord p;
  // A default-constructed record is enough here, since only which keys are written and their order
  // are checked, not their values.
  SavePreferencesToINIFile(p, dir / "TavolinPrefs126.INI");
  auto expected = ExpectedKeys();
  // 321 keys, and six of the "Review Due" training mode.
  ASSERT_EQ(expected.size(), 18u + 2u + 327u);
  EXPECT_EQ(FileKeys(dir / "TavolinPrefs126.INI"), expected);

  // The set holds key names without their sections, so equal sizes mean no key name appears twice,
  // even across different sections.
  std::set<std::string> unique;
  for (const auto& [s, k] : expected) unique.insert(k);
  EXPECT_EQ(unique.size(), expected.size());
}

TEST(Preferences, EveryKeyComesBackFromTheFile) {
  TempDir dir;
  TProgramPreferencesRecord written;
  FillDistinct(written);
  // FillDistinct may have changed the sentinel along with the other fields; it is set back because
  // loading checks it, as the later tests show.
  written.SentinelValue = prefs::kSentinelValue;
  SavePreferencesToINIFile(written, dir / "p.INI");

  TProgramPreferencesRecord read;
  LoadPreferencesFromINIFile(read, dir / "p.INI");
  // The whole record is compared, so a key read into the wrong field, or a value altered on the
  // way through the file, fails here.
  EXPECT_TRUE(read == written);
  // Spot checks of the written form: flags as 1/0, enumerations as ordinals,
  // colours as unsigned decimals, letters as one UTF-8 character.
  TIniFile ini = TIniFile::Load(dir / "p.INI");
  EXPECT_EQ(ini.ReadString("Diagram2DPreferences", "ShowFrame"), "0");
  EXPECT_EQ(ini.ReadString("ProgramPreferences", "SoundIsOn"), "1");
  // KingLetter holds "é…" cut to two bytes, which is the single letter "é".
  EXPECT_EQ(ini.ReadString("ProgramPreferences", "KingLetter"), "é");
  EXPECT_EQ(ini.ReadString("ProgramPreferences", "SentinelValue"), "252645135");
  // LightSquareColor is the tenth field FillDistinct visits, so it holds 0xF0000000 + 10 =
  // 4026531850, written as an unsigned decimal.
  EXPECT_EQ(ini.ReadString("Diagram2DPreferences", "LightSquareColor"), "4026531850");
}

TEST(Preferences, ReadingCutsBoundedTextsAndDefaultsNothing) {
  TempDir dir;
  TProgramPreferencesRecord p = FactoryPreferences("/data/", TProgramFolders{});
  SavePreferencesToINIFile(p, dir / "p.INI");
  TIniFile ini = TIniFile::Load(dir / "p.INI");
  // Each value written below exceeds its field, and the load afterwards shows the cut: the year to
  // 4 characters, the round to 2 letters rather than bytes, the queen letter to one, the font name
  // to 50, the second UCI command to 80 and the set name to 255.
  ini.WriteString("ProgramPreferences", "PGNExportDateYear", "2024-05-06");
  ini.WriteString("ProgramPreferences", "PGNExportRound", "ééé");
  ini.WriteString("ProgramPreferences", "QueenLetter", "ФX");
  ini.WriteString("ProgramPreferences", "CommentFontName", std::string(60, 'a'));
  ini.WriteString("ProgramPreferences", "UCIChessEngineStartupCommands2", std::string(90, 'b'));
  ini.WriteString("ProgramPreferences", "SelectPositionsSetName", std::string(300, 'c'));
  // "-16777216" is read into an unsigned 32-bit field and wraps to 2^32 - 16777216 = 4278190080,
  // that is 0xFF000000; "123456789012" does not fit the plies field and reads as 0.
  ini.WriteString("Diagram2DPreferences", "DarkSquareColor", "-16777216");
  ini.WriteString("ProgramPreferences", "ImportNumberOfPlies", "123456789012");
  // Lines deleted from the file read as false, 0 and empty, not as defaults.
  ini.EraseSection("Diagram2DPreferences");
  // The file is rebuilt in a fresh TIniFile that copies every ProgramPreferences key except three
  // and adds back only DarkSquareColor in the erased section; the sentinel is among the copied
  // keys, so the load still succeeds.
  TIniFile kept;
  for (const auto& key : ini.Keys("ProgramPreferences"))
    if (key != "ShowWelcomeMessage" && key != "PastMovesFontSize" && key != "WhiteLetter")
      kept.WriteString("ProgramPreferences", key, *ini.Value("ProgramPreferences", key));
  kept.WriteString("Diagram2DPreferences", "DarkSquareColor", "-16777216");
  kept.Save(dir / "p.INI");

  TProgramPreferencesRecord r;
  LoadPreferencesFromINIFile(r, dir / "p.INI");
  EXPECT_EQ(r.PGNExportDateYear, "2024");
  EXPECT_EQ(r.PGNExportRound, "éé");
  EXPECT_EQ(r.QueenLetter, "Ф");
  EXPECT_EQ(r.CommentFont.Name, std::string(50, 'a'));
  EXPECT_EQ(r.UCIChessEngineStartupCommands[1], std::string(80, 'b'));
  EXPECT_EQ(r.SelectPositionsSetName, std::string(255, 'c'));
  EXPECT_EQ(r.Diagram2DPreferences.DarkSquareColor, 0xFF000000u);
  EXPECT_EQ(r.ImportNumberOfPlies, 0);
  EXPECT_FALSE(r.ShowWelcomeMessage);
  EXPECT_EQ(r.PastMovesFontSize, 0);
  EXPECT_EQ(r.WhiteLetter, "");
  EXPECT_FALSE(r.Diagram2DPreferences.ShowFrame);
  EXPECT_EQ(r.Diagram2DPreferences.LightSquareTexture, 0);
  EXPECT_EQ(r.SentinelValue, prefs::kSentinelValue);
}

TEST(Preferences, FactoryDefaultsHoldTheTellingValues) {
  TProgramFolders f;
  f.TemporaryFolder = "/run/user/1/tavolin";
  f.ProgramFolder = "/opt/tavolin";
  TProgramPreferencesRecord p = FactoryPreferences("/home/u/Documents/Tavolin/", f);
  // The folders follow from the data root passed in, each ending in a slash, while the temporary
  // folder comes from the program folders with a slash appended.
  EXPECT_EQ(p.BookFolder, "/home/u/Documents/Tavolin/Ebooks/");
  EXPECT_EQ(p.PGNFolder, "/home/u/Documents/Tavolin/Ebooks/Games/");
  EXPECT_EQ(p.ZovuVedadiTreeFolder, "/home/u/Documents/Tavolin/Game Trees/");
  EXPECT_EQ(p.EPDFolder, "/home/u/Documents/Tavolin/EPD/");
  EXPECT_EQ(p.TemporaryFolder, "/run/user/1/tavolin/");
  EXPECT_EQ(p.KeylineFileName, "/home/u/Documents/Tavolin/Game Trees/KEYLINE.4MD");
  EXPECT_EQ(p.ZovuVedadiTreeFileName, "/home/u/Documents/Tavolin/Game Trees/Rovoravi2600.GMT");
  EXPECT_EQ(p.PGNExportFileName, "/home/u/Documents/Tavolin/Ebooks/Games/EXPORT.PGN");
  EXPECT_EQ(p.ASCIIFileName, "/home/u/Documents/Tavolin/Text/EXPORT.TXT");
  EXPECT_EQ(p.EPDFileName, "/home/u/Documents/Tavolin/EPD/POSITION.EPD");
  EXPECT_TRUE(p.Diagram2DPreferences == TDiagram2DPreferences{});
  EXPECT_EQ(p.Diagram2DPreferences.ChessPieceKind, kChessGraphicsLinaresBig);
  EXPECT_EQ(p.Diagram2DPreferences.LightSquareTexture, 9);
  EXPECT_EQ(p.TrainingMode, prefs::kSequentialCoverage);
  EXPECT_EQ(p.TrainingSequentialCoverageHowManyInARowToComplete, 3);
  EXPECT_EQ(p.CandidateFont.Size, 35);
  EXPECT_EQ(p.WinboardChessEngineStartupCommands[2], "noise 25000");
  EXPECT_EQ(p.UCIChessEngineStartupCommands[0], "uci");
  EXPECT_EQ(p.UCIChessEngineStartupCommands[1], "");
  EXPECT_EQ(p.InformantRateScoreForSlightAd, 34);
  EXPECT_EQ(p.MainWindowWidth, 543);
  EXPECT_EQ(p.NoveltyFinderBlackWinsLow, -9999);
  EXPECT_TRUE(p.NoveltyHighlightColors.Yellow);
  EXPECT_FALSE(p.NoveltyHighlightColors.Green);
  EXPECT_FALSE(p.LogChessEngine);
  EXPECT_TRUE(p.ShowWelcomeMessage);
  EXPECT_EQ(p.SentinelValue, 252645135u);
  // Defaults pass the clean-up untouched.
  EXPECT_TRUE(ResetOutOfRangePreferences(p, f).empty());
}

TEST(Preferences, TheFirstStartNamesStockfishAndTheShippedCorvane) {
  TempDir dir;
  const fs::path program = dir / "program";
  const fs::path systemStockfish = dir / "usr/games/stockfish";
  const std::string ownStockfish = (program / "Engines/Stockfish/stockfish").string();
  const std::string shipped = (program / "Engines/corvane/corvane").string();
  const std::string beside = (program / "corvane").string();
  const std::string system = systemStockfish.string();
  // Each case lists the engine files that exist and the file names and nickname DefaultEngines
  // should choose.
  struct Case {
    std::vector<std::string> present;
    std::string uci, uciNickname, other;
  };
  // Per these cases, the program's own stockfish comes before a system one; without any stockfish
  // the shipped corvane, or failing it the one beside the program, is the UCI engine too. With no
  // files at all the own-stockfish and shipped paths are still named.
  const Case cases[] = {
      {{}, ownStockfish, "Stockfish 12 64bit", shipped},
      {{system, shipped}, system, "Stockfish 12 64bit", shipped},
      {{ownStockfish, system, beside}, ownStockfish, "Stockfish 12 64bit", beside},
      // Without stockfish the shipped engine is the UCI engine too.
      {{shipped}, shipped, "corvane", shipped},
      {{beside}, beside, "corvane", beside},
      {{shipped, beside}, shipped, "corvane", shipped},
  };
  for (const Case& c : cases) {
    // Both trees are removed before each case, so files written for an earlier case are not found.
    fs::remove_all(program);
    fs::remove_all(dir / "usr");
    std::string present;
    for (const std::string& file : c.present) {
      present += file + " ";
      fs::create_directories(fs::path(file).parent_path());
      WriteFile(file, "#!/bin/sh\n");
    }
    // The second argument lists the system places searched for stockfish; only usr/games is ever
    // created by the cases.
    const TDefaultEngines d = DefaultEngines(program, {dir / "usr/bin/stockfish", systemStockfish});
    SCOPED_TRACE(present);
    EXPECT_EQ(d.UCIFileName, c.uci);
    EXPECT_EQ(d.UCINickname, c.uciNickname);
    EXPECT_EQ(d.OtherFileName, c.other);
    EXPECT_EQ(d.OtherNickname, "corvane");
  }
}

TEST(Preferences, FirstStartCreatesTheDataFoldersAndSaysSo) {
  TTestHome home;
  TProgramFolders folders = home.Folders();
  const std::string data = (home.Home() / "Documents/Tavolin/").string();
  ScriptedPrompts prompts;
  // The first start has no preferences file, so LoadPreferences creates the data folders under
  // Documents/Tavolin and reports it once.
  prompts.Expect("message", "A folder has been created for the Tavolin documents.\r" + data);
  TProgramPreferencesRecord p;
  LoadPreferences(p, folders, prompts);
  EXPECT_TRUE(prompts.Done());
  EXPECT_EQ(p.RootDataFolder, data);
  for (const auto& sub : {"Ebooks", "Ebooks/Games", "Game Trees", "EPD"})
    EXPECT_TRUE(fs::is_directory(data + sub)) << sub;
  EXPECT_EQ(p.TemporaryFolder, (home.Root() / "run/tavolin/").string());
  struct stat st {};
  ASSERT_EQ(stat(p.TemporaryFolder.c_str(), &st), 0);
  // Only the owner may read, write or enter the temporary folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(p.SentinelValue, prefs::kSentinelValue);

  // A second start reads the saved file back and says nothing.
  p.LichessHandle = "someone";
  fs::create_directories(folders.SettingsFolder);
  SavePreferencesToINIFile(p, folders.PreferencesFile());
  // quiet has nothing scripted, so the second start is expected to show no message.
  ScriptedPrompts quiet;
  TProgramPreferencesRecord again;
  LoadPreferences(again, folders, quiet);
  EXPECT_TRUE(again == p);
}

TEST(Preferences, TheInstallersDataFolderWins) {
  TTestHome home;
  TProgramFolders folders = home.Folders();
  fs::create_directories(folders.SettingsFolder);
  // The installer file's DataFolder replaces Documents/Tavolin as the data root, gains a trailing
  // slash, and Documents is never created.
  WriteFile(folders.InstallerFile(),
            "[Installer Settings]\nDataFolder=" + (home.Root() / "chess").string() + "\n");
  ScriptedPrompts prompts;  // the folder is named, so nothing is said
  TProgramPreferencesRecord p;
  LoadPreferences(p, folders, prompts);
  EXPECT_EQ(p.RootDataFolder, (home.Root() / "chess/").string());
  EXPECT_TRUE(fs::is_directory(home.Root() / "chess/Game Trees"));
  EXPECT_FALSE(fs::exists(home.Home() / "Documents"));
}

TEST(Preferences, UnusableFilesFallBackToTheDefaults) {
  struct Case {
    const char* name;
    std::string text;
    bool reportsProblem;
  };
  // A wrong sentinel drops the file silently; no sentinel, or bytes that are not an INI file,
  // bring a message naming the file. In each case SoundIsOn comes back as its default, true,
  // though the first two files say 0. The explicit length keeps the leading null byte in the third
  // text.
  const Case cases[] = {
      {"wrong sentinel", "[ProgramPreferences]\nSoundIsOn=0\nSentinelValue=252645136\n", false},
      {"no sentinel", "[ProgramPreferences]\nSoundIsOn=0\n", true},
      {"not an INI file", std::string("\x00\x01\x02garbage", 10), true},
  };
  for (const Case& c : cases) {
    // A fresh home per case keeps folders and files from reaching the next case.
    TTestHome home;
    TProgramFolders folders = home.Folders();
    fs::create_directories(folders.SettingsFolder);
    fs::create_directories(home.Home() / "Documents/Tavolin");
    WriteFile(folders.PreferencesFile(), c.text);
    ScriptedPrompts prompts;
    if (c.reportsProblem)
      prompts.Expect("message", "There was a problem reading this file: TavolinPrefs126.INI");
    TProgramPreferencesRecord p;
    LoadPreferences(p, folders, prompts);
    EXPECT_TRUE(prompts.Done()) << c.name;
    EXPECT_TRUE(p.SoundIsOn) << c.name;
    EXPECT_EQ(p.SentinelValue, prefs::kSentinelValue) << c.name;
  }
}

TEST(Preferences, LoadingAFileWithoutSentinelIsAnAssertion) {
  TempDir dir;
  WriteFile(dir / "p.INI", "[ProgramPreferences]\nSoundIsOn=1\n");
  TProgramPreferencesRecord p;
  try {
    // This loader throws where LoadPreferences, in the previous test, shows a message and falls
    // back to defaults.
    LoadPreferencesFromINIFile(p, dir / "p.INI");
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "LoadPreferencesFromINIFile SentinelValue missing");
  }
  // A file that does not exist throws the same assertion type.
  EXPECT_THROW(LoadPreferencesFromINIFile(p, dir / "none.INI"), EAssertionFailed);
}

TEST(Preferences, OutOfRangeValuesAreResetAndFlagsAreKept) {
  TProgramFolders f;
  const TProgramPreferencesRecord d = FactoryPreferences("/d/", f);
  struct Case {
    const char* key;
    std::function<void(TProgramPreferencesRecord&)> spoil;
    std::function<bool(const TProgramPreferencesRecord&)> isDefault;
  };
// Each Case sets one field to a bad value through spoil and compares it with d through isDefault,
// which captures d by reference, so d must outlive the cases.
#define TAV_CASE(key, field, bad)                                                          \
  Case {                                                                                   \
    key, [](auto& p) { p.field = bad; }, [&](const auto& p) { return p.field == d.field; } \
  }
  const Case cases[] = {
      TAV_CASE("SpaceAroundDiagram", Diagram2DPreferences.SpaceAroundDiagram, 201),
      TAV_CASE("LightSquareTexture", Diagram2DPreferences.LightSquareTexture, 0),
      TAV_CASE("DarkSquareTexture", Diagram2DPreferences.DarkSquareTexture, 35),
      TAV_CASE("FrameTexture", Diagram2DPreferences.FrameTexture, -30),
      TAV_CASE("TrainingMode", TrainingMode, 4),
      TAV_CASE("TrainingReviewDueRewindTo", TrainingReviewDueRewindTo, 3),
      TAV_CASE("TrainingRandomCoverageHowManyInARowToComplete",
               TrainingRandomCoverageHowManyInARowToComplete, 0),
      TAV_CASE("TrainingSequentialCoverageHowManyInARowToComplete",
               TrainingSequentialCoverageHowManyInARowToComplete, -2),
      TAV_CASE("TrainingLimitedNumberOfMoves", TrainingLimitedNumberOfMoves, 2),
      TAV_CASE("TrainingSequentialCoverageComputerPlays", TrainingSequentialCoverageComputerPlays,
               4),
      TAV_CASE("TrainingRandomRewindTo", TrainingRandomRewindTo, 3),
      TAV_CASE("SortCandidatesBy", SortCandidatesBy, 3),
      TAV_CASE("ChessEngineKind", ChessEngineKind, prefs::kChessEngineMacintosh),
      TAV_CASE("PromotionPiece", PromotionPiece, 6),
      TAV_CASE("PromotionPiece", PromotionPiece, 1),
      TAV_CASE("ImportNumberOfPlies", ImportNumberOfPlies, 0),
      TAV_CASE("VariationBeginsWithMoveNumber", VariationBeginsWithMoveNumber, 501),
      TAV_CASE("NumberOfSecondsToAnimate", NumberOfSecondsToAnimate, 0),
      TAV_CASE("PastMovesFontSize", PastMovesFontSize, 0),
      TAV_CASE("CommentFontSize", CommentFont.Size, -12),
      TAV_CASE("CandidateFontSize", CandidateFont.Size, 0),
      TAV_CASE("InformantRateScoreForSlightAd", InformantRateScoreForSlightAd, 0),
      TAV_CASE("InformantRateScoreForWins", InformantRateScoreForWins, 40000),
      TAV_CASE("MainWindowWidth", MainWindowWidth, 0),
      TAV_CASE("MainWindowState", MainWindowState, 3),
      TAV_CASE("GameWindowHeight", GameWindowHeight, -5),
      TAV_CASE("WhiteLetter", WhiteLetter, ""),
      TAV_CASE("PawnLetter", PawnLetter, ""),
      TAV_CASE("LichessServiceAddress", LichessServiceAddress, ""),
      TAV_CASE("LichessServiceAddress", LichessServiceAddress, "file:///etc/passwd"),
      TAV_CASE("MakerSiteAddress", MakerSiteAddress, "www.tavolinexpress.com"),
      TAV_CASE("MakerSiteAddress", MakerSiteAddress, "https://"),
  };
#undef TAV_CASE
  for (const Case& c : cases) {
    // Two flags are turned off against their defaults first, to show the reset touches only the
    // spoiled field and keeps flags as they were found.
    TProgramPreferencesRecord p = d;
    p.SoundIsOn = false;
    p.UseKeylineDescriptions = false;
    c.spoil(p);
    auto reset = ResetOutOfRangePreferences(p, f);
    // Exactly one key is reported per case, the name of the field that was reset.
    EXPECT_EQ(reset, std::vector<std::string>{c.key}) << c.key;
    EXPECT_TRUE(c.isDefault(p)) << c.key;
    EXPECT_FALSE(p.SoundIsOn);
    EXPECT_FALSE(p.UseKeylineDescriptions);
  }

  // A service on this computer (a mirror, a test server) is an address too.
  TProgramPreferencesRecord local = d;
  local.LichessServiceAddress = "http://127.0.0.1:8080";
  // A local http address with a port passes, as the default https address does.
  EXPECT_TRUE(ResetOutOfRangePreferences(local, f).empty());
  EXPECT_EQ(d.LichessServiceAddress, "https://lichess.org");
  EXPECT_EQ(d.MakerSiteAddress, "https://www.tavolinexpress.com");

  // Two equal piece letters would make move texts ambiguous: all five go back.
  TProgramPreferencesRecord p = d;
  p.KingLetter = "Ж";
  p.QueenLetter = "F";
  p.RookLetter = "T";
  p.BishopLetter = "L";
  p.KnightLetter = "T";
  // Only rook and knight clash on "T", yet the three unique letters are reset as well.
  auto reset = ResetOutOfRangePreferences(p, f);
  EXPECT_EQ(reset.size(), 5u);
  EXPECT_EQ(p.KingLetter + p.QueenLetter + p.RookLetter + p.BishopLetter + p.KnightLetter, "KQRBN");
  // Letters of another language that differ are kept.
  p.KingLetter = "Ж";
  p.QueenLetter = "F";
  p.RookLetter = "T";
  p.BishopLetter = "L";
  p.KnightLetter = "S";
  EXPECT_TRUE(ResetOutOfRangePreferences(p, f).empty());
}

TEST(Folders, FollowTheXdgVariables) {
  TTestHome home;
  TProgramFolders f = home.Folders();
  // With the test home's variables, settings go under ~/.config/tavolin, temporary files under
  // run/tavolin in the test root, and documents in ~/Documents.
  EXPECT_EQ(f.SettingsFolder, home.Home() / ".config/tavolin");
  EXPECT_EQ(f.TemporaryFolder, home.Root() / "run/tavolin");
  EXPECT_EQ(f.DocumentsFolder, home.Home() / "Documents");
  EXPECT_EQ(f.PreferencesFile().filename(), "TavolinPrefs126.INI");
  EXPECT_EQ(f.EbookSessionFile().filename(), "TAVebooks2.INI");
  EXPECT_EQ(f.GameSessionFile().filename(), "TAVgames.INI");

  fs::create_directories(home.Home() / ".config");
  // The documents line names its folder through $HOME, which is expanded; the comment and desktop
  // lines are passed over.
  WriteFile(
      home.Home() / ".config/user-dirs.dirs",
      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // An empty XDG_CONFIG_HOME falls back to ~/.config, and a relative XDG_RUNTIME_DIR is ignored,
  // leaving /tmp/tavolin-<uid> for temporary files.
  home.Set("XDG_CONFIG_HOME", "");
  home.Set("XDG_RUNTIME_DIR", "relative/is/ignored");
  f = home.Folders();
  EXPECT_EQ(f.SettingsFolder, home.Home() / ".config/tavolin");
  EXPECT_EQ(f.DocumentsFolder, home.Home() / "Dokumente");
  EXPECT_EQ(f.TemporaryFolder, fs::path("/tmp") / ("tavolin-" + std::to_string(getuid())));
}

TEST(Folders, ThePrivateFolderIsClosedToOthersAndNeverFollowsALink) {
  TempDir dir;
  EnsurePrivateFolder(dir / "new");
  struct stat st {};
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::create_directory(dir / "open");
  // A folder that is open to everyone is narrowed to 0700, not left as found.
  fs::permissions(dir / "open", fs::perms::all);
  EnsurePrivateFolder(dir / "open");
  ASSERT_EQ(stat((dir / "open").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A symbolic link to a folder and a plain file both throw EFileProblem instead of being used or
  // changed.
  fs::create_directory_symlink(dir / "open", dir / "link");
  EXPECT_THROW(EnsurePrivateFolder(dir / "link"), EFileProblem);
  WriteFile(dir / "file", "x");
  EXPECT_THROW(EnsurePrivateFolder(dir / "file"), EFileProblem);
}

}  // namespace
}  // namespace tav::test
