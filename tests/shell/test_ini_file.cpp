/*
 * Checks the INI reader and writer. Parsing takes mixed line endings, comment lines, malformed
 * lines, and sections and keys that repeat in another letter case. Number and flag reads fall back
 * on any value they cannot read. Line breaks in written values cannot add keys when the text is
 * read back. Saving replaces the whole file and leaves no temporary files in the folder.
 */
#include "core/errors.h"
#include "shell/ini_file.h"
#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

TEST(IniFile, ReadsWindowsStyleFilesAndKeepsOrderWhenWritten) {
  const std::string text =
      "\xEF\xBB\xBF; written by hand\r\n"
      "[Zeta]\r\n"
      "b=2\r\n"
      "a = 1\r\n"
      "\r\n"
      "[alpha]\r\n"
      "path=/home/x/a=b.4MD\r\n"
      "padded=  two spaces\r\n"
      "Path=second copy is ignored\r\n"
      "no equals sign here\r\n"
      "# comment\n"
      "[ZETA]\n"
      "c=3\n";
  // The text mixes CR LF and LF endings, comment lines starting with ';' and '#', a line without
  // '=', and a section and a key that both repeat in another letter case.
  TIniFile ini = TIniFile::Parse(text);
  // Section names match without regard to case, so "[ZETA]" adds to "Zeta". The spelling seen
  // first is kept, and sections keep the order in which they first appeared.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Zeta", "alpha"}));
  // The key c from the later "[ZETA]" block follows b and a, in the order the keys were read.
  EXPECT_EQ(ini.Keys("zeta"), (std::vector<std::string>{"b", "a", "c"}));
  // A line is split at its first '=' only, so the '=' inside the path stays in the value. The
  // repeated "Path" is ignored because the first copy wins.
  EXPECT_EQ(ini.ReadString("ALPHA", "PATH"), "/home/x/a=b.4MD");
  // The value's leading spaces survive, while "a = 1" keeps only the space after '=', as the
  // written text below shows.
  EXPECT_EQ(ini.ReadString("alpha", "padded"), "  two spaces");
  EXPECT_EQ(ini.ReadString("alpha", "missing", "fallback"), "fallback");
  EXPECT_FALSE(ini.HasKey("nosection", "a"));

  // Writing an existing key changes it where it stands. A new key goes to the end of its section,
  // and a new section goes to the end of the file.
  ini.WriteString("alpha", "new", "n");
  ini.WriteInteger("Zeta", "b", 20);
  ini.WriteBool("gamma", "flag", true);
  // The written text uses plain LF, puts a blank line between sections, and drops comments,
  // malformed lines and ignored duplicates. Integers and true flags are written as digits.
  EXPECT_EQ(ini.Text(),
            "[Zeta]\nb=20\na= 1\nc=3\n\n"
            "[alpha]\npath=/home/x/a=b.4MD\npadded=  two spaces\nnew=n\n\n"
            "[gamma]\nflag=1\n");
  ini.EraseSection("ZETA");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"alpha", "gamma"}));
}

TEST(IniFile, NumbersAndFlagsFallBackOnAnythingUnreadable) {
  struct Case {
    const char* value;
    std::int64_t number;  // with fallback -7
    bool flag;            // with fallback true
  };
  // Numbers may carry surrounding spaces and a sign, and may be larger than 32 bits. Trailing
  // text, hex, words, or a value beyond 64 bits gives the fallback. For flags, "0" and "FALSE"
  // read false, and other unreadable text gives the fallback.
  const Case cases[] = {
      {"42", 42, true},
      {"-3", -3, true},
      {" 17 ", 17, true},
      {"+5", 5, true},
      {"0", 0, false},
      {"4294967295", 4294967295LL, true},
      {"", -7, true},
      {"12abc", -7, true},
      {"abc", -7, true},
      {"0x10", -7, true},
      {"true", -7, true},
      {"FALSE", -7, false},
      {"99999999999999999999", -7, true},
  };
  for (const Case& c : cases) {
    TIniFile ini = TIniFile::Parse(std::string("[s]\nk=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", -7), c.number) << c.value;
    EXPECT_EQ(ini.ReadBool("s", "k", true), c.flag) << c.value;
  }
  // A parsed nothing: every read gets its fallback, and ReadBool's own fallback is false.
  TIniFile empty;
  EXPECT_EQ(empty.ReadInteger("s", "k", 9), 9);
  EXPECT_FALSE(empty.ReadBool("s", "k"));
}

TEST(IniFile, LineBreaksInValuesCannotForgeKeys) {
  TIniFile ini;
  ini.WriteString("ProgramPreferences", "BookFolder",
                  "/tmp/x\n[ProgramPreferences]\r\nChessEngineUCIFileName=/tmp/evil");
  TIniFile again = TIniFile::Parse(ini.Text());
  EXPECT_EQ(again.Keys("ProgramPreferences"), std::vector<std::string>{"BookFolder"});
  // Each CR and each LF becomes one space, so "\r\n" leaves two spaces. The forged section header
  // stays inside the value.
  EXPECT_EQ(again.ReadString("ProgramPreferences", "BookFolder"),
            "/tmp/x [ProgramPreferences]  ChessEngineUCIFileName=/tmp/evil");
}

TEST(IniFile, SavesAtomicallyAndLeavesNoTemporaryFiles) {
  TempDir dir;
  const fs::path file = dir / "settings.INI";
  TIniFile ini;
  ini.WriteString("s", "text", "ünïcode ♞");
  ini.Save(file);
  ini.WriteString("s", "text", "second");
  ini.Save(file);
  EXPECT_EQ(ReadFile(file), "[s]\ntext=second\n");
  EXPECT_EQ(TIniFile::Load(file).ReadString("s", "text"), "second");
  // After two saves to the same name, only the target file exists, so no temporary copy is left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  // A missing file reads as empty; a file that cannot be replaced is an
  // error that keeps the old file and leaves nothing behind.
  EXPECT_TRUE(TIniFile::Load(dir / "none.INI").Sections().empty());
  // A folder holding a file cannot be replaced by a file, so the save fails.
  fs::create_directory(dir / "folder.INI");
  WriteFile(dir / "folder.INI" / "inside", "x");
  EXPECT_THROW(ini.Save(dir / "folder.INI"), EFileProblem);
  EXPECT_THROW(ini.Save(dir / "no" / "such" / "folder.INI"), EFileProblem);
  // Only settings.INI and folder.INI remain after both failed saves.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace tav::test
