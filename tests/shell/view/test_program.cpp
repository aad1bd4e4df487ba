// The program itself, started as a child process in a private home.
#include <QImage>

#include "../shell_support.h"
#include "shell/ini_file.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

std::string Tavolin() {
  return (BinaryDir() / "src/shell/view/tavolin").string();
}

TEST(Program, OptionsAreCheckedBeforeAnythingStarts) {
  TTestHome home;
  home.Set("QT_QPA_PLATFORM", "offscreen");
  RunResult help = RunProgram({Tavolin(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tavolin"), std::string::npos);
  RunResult bad = RunProgram({Tavolin(), "--no-such-option"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown option --no-such-option"), std::string::npos);
  EXPECT_FALSE(fs::exists(home.Home() / ".config/tavolin"));
}

TEST(Program, ScreenshotsOfTheFirstStartsShowWhatTheUserWouldSee) {
  TTestHome home;
  home.Set("QT_QPA_PLATFORM", "offscreen");
  const fs::path settings = home.Home() / ".config/tavolin";
  const fs::path data = home.Home() / "Documents/Tavolin";

  // First start: the message about the new documents folder waits for OK.
  RunResult first = RunProgram({Tavolin(), "--screenshot", (home.Root() / "1.png").string()});
  ASSERT_EQ(first.status, 0) << first.err;
  QImage message(QString::fromStdString((home.Root() / "1.png").string()));
  EXPECT_FALSE(message.isNull());
  EXPECT_LT(message.width(), 500);
  TIniFile ini = TIniFile::Load(settings / "TavolinPrefs126.INI");
  EXPECT_EQ(ini.Keys("Diagram2DPreferences").size(), 18u);
  EXPECT_EQ(ini.Keys("ProgramPreferences").size(), 327u);
  EXPECT_TRUE(fs::exists(data / "Game Trees/KEYLINE.4MD"));
  EXPECT_TRUE(fs::is_directory(data / "Ebooks/Games"));

  // Second start: the welcome message.
  RunResult second = RunProgram({Tavolin(), "--screenshot", (home.Root() / "2.png").string()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_FALSE(QImage(QString::fromStdString((home.Root() / "2.png").string())).isNull());

  // With the welcome switched off: the ebook named on the command line opens
  // in its own window, the active one in the picture, and is kept for next time.
  ini = TIniFile::Load(settings / "TavolinPrefs126.INI");
  ini.WriteString("ProgramPreferences", "ShowWelcomeMessage", "0");
  ini.WriteString("Online", "MakerSiteAddress", kNoWebService);
  ini.Save(settings / "TavolinPrefs126.INI");
  fs::copy_file(data / "Game Trees/KEYLINE.4MD", data / "Ebooks/Openings.4MD");
  RunResult third = RunProgram({Tavolin(), "--screenshot", (home.Root() / "3.png").string(),
                                (data / "Ebooks/Openings.4MD").string()});
  ASSERT_EQ(third.status, 0) << third.err;
  QImage window(QString::fromStdString((home.Root() / "3.png").string()));
  EXPECT_GT(window.width(), 543);
  EXPECT_EQ(TIniFile::Load(settings / "TAVebooks2.INI").ReadString("OpenBooks", "Book1"),
            (data / "Ebooks/Openings.4MD").string());
}

// A file name that is no UTF-8 is the file system's bytes all the way: the
// ebook named so on the command line opens, and the session keeps its name.
TEST(Program, AnEbookWhoseNameIsNoUtf8OpensFromTheCommandLine) {
  TTestHome home;
  home.Set("QT_QPA_PLATFORM", "offscreen");
  const fs::path settings = home.Home() / ".config/tavolin";
  const fs::path data = home.Home() / "Documents/Tavolin";
  ASSERT_EQ(RunProgram({Tavolin(), "--screenshot", (home.Root() / "1.png").string()}).status, 0);
  TIniFile ini = TIniFile::Load(settings / "TavolinPrefs126.INI");
  ini.WriteString("ProgramPreferences", "ShowWelcomeMessage", "0");
  ini.Save(settings / "TavolinPrefs126.INI");
  const std::string name = (data / "Ebooks/R\xE9pertoire.4MD").string();  // Latin-1
  fs::copy_file(data / "Game Trees/KEYLINE.4MD", name);
  RunResult r = RunProgram({Tavolin(), "--screenshot", (home.Root() / "2.png").string(), name});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("does not exist"), std::string::npos) << r.err;
  EXPECT_EQ(TIniFile::Load(settings / "TAVebooks2.INI").ReadString("OpenBooks", "Book1"), name);
}

}  // namespace
}  // namespace tav::test
