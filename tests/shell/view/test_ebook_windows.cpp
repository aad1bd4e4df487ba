// The program with its real ebook windows, headless: one window per ebook
// file whichever way it is opened, and a repertoire that is there again
// after the program ended and started anew.
#include <QApplication>
#include <QLineEdit>

#include "../shell_support.h"
#include "ebook_window/view/ebook_window.h"
#include "shell/view/ebook_windows.h"
#include "shell/view/main_form.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

class TNoUrls : public UrlOpener {
 public:
  bool Open(const std::string&) override { return false; }
};

class TQuietWelcomeForm : public TTAVMainForm {
 public:
  using TTAVMainForm::TTAVMainForm;
  bool ShowWelcome() override { return true; }
};

class TEbookWindowsTest : public ::testing::Test {
 protected:
  TEbookWindowsTest() {
    static int argc = 1;
    static char name[] = "shell_window_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      new QApplication(argc, argv);
    }
    fs::create_directories(home.Root() / "program");
    fs::create_directories(Data() + "Game Trees");
    fs::create_directories(Data() + "Ebooks");
    fs::copy_file(fs::path(BinaryDir()) / "src/shell/view/KEYLINE.4MD",
                  Data() + "Game Trees/KEYLINE.4MD");
  }
  std::string Data() { return (home.Home() / "Documents/Tavolin/").string(); }

  TTAVMainForm& Start(std::vector<std::string> files = {}) {
    form.reset();
    preferences = std::make_unique<TProgramPreferencesRecord>();
    TProgramFolders folders = home.Folders();
    folders.ProgramFolder = home.Root() / "program";
    form = std::make_unique<TQuietWelcomeForm>(*preferences, folders, prompts, dialogs, urls,
                                               windows, std::move(files));
    windows.SetMainForm(form.get());
    EXPECT_TRUE(form->Create());
    return *form;
  }

  // The ebook windows on the screen.
  static std::vector<TEbookWindow*> Shown() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TEbookWindow*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TEbookWindow*>(w); e && e->isVisible()) shown.push_back(e);
    return shown;
  }

  TTestHome home;
  ScriptedPrompts prompts;
  TScriptedDialogs dialogs;
  TNoUrls urls;
  TEbookWindows windows{prompts};
  std::unique_ptr<TProgramPreferencesRecord> preferences;
  std::unique_ptr<TTAVMainForm> form;
};

TEST_F(TEbookWindowsTest, OneWindowPerFileAndTheRepertoireComesBack) {
  const std::string file = Data() + "Ebooks/Najdorf.4MD";
  fs::create_directory_symlink(Data() + "Ebooks", home.Root() / "link");
  const std::string linked = (home.Root() / "link/Najdorf.4MD").string();

  TTAVMainForm& first = Start();
  first.RunStartupTasks();
  dialogs.Answer(Data() + "Ebooks/Najdorf");
  first.Command("New Ebook...")->trigger();
  ASSERT_EQ(Shown().size(), 1u);
  TEbookWindow* window = Shown()[0];
  EXPECT_EQ(window->windowTitle(), "Najdorf");
  for (const char* move : {"e4", "c5", "Nf3"}) {
    window->MoveBox()->setText(move);
    emit window->MoveBox()->returnPressed();
  }
  // Open under other names, and handed over by a second start: the same window.
  dialogs.Answer(Data() + "Ebooks/../Ebooks/Najdorf.4MD");
  first.Command("Open Ebook...")->trigger();
  first.Controller().HandOver(linked);
  EXPECT_EQ(Shown(), std::vector<TEbookWindow*>{window});
  EXPECT_EQ(first.Controller().EbookWindows().size(), 1u);
  first.close();
  EXPECT_TRUE(Shown().empty());

  // The session and the command line name the same file: one window, on
  // the line the user left.
  TTAVMainForm& second = Start({linked, file});
  second.RunStartupTasks();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(second.Controller().EbookWindows().size(), 1u);
  TEbookController& c = Shown()[0]->Controller();
  EXPECT_EQ(c.NumberOfPliesPlayed(), 3);
  EXPECT_EQ(c.Line().Notation(3), "Nf3");
  second.close();
}

}  // namespace
}  // namespace tav::test
