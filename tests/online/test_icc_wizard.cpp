/*
 * Drives the ICC wizard through fake windows and prompts and checks which windows it opens, in
 * what order, and what watch entries it adds. Pages answers each kind of window from its own queue
 * and records every window shown, so a test can check both the order of questions and the
 * proposals in them. Rig builds a temporary ICC log folder and target folders and runs
 * RunICCWizard against a watch list, a game-files list and a callback that counts the "check now"
 * step. The other tests cover the handle and PGN-file checks, which ICC interfaces need the
 * wizard, and the start-up question.
 */
#include <deque>
#include <filesystem>

#include "online/icc_wizard.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::WriteFile;

// The wizard's windows, answering from queues; a missing answer is Cancel.
class Pages : public TIccWizardPages {
 public:
  // Records the file name, then hands out the next choice. An empty queue returns kCancel, so a
  // test that supplies too few answers ends the wizard the way a user pressing Cancel would.
  TIccWatchChoice AskToWatch(const std::string& fileName) override {
    asked.push_back("watch " + fileName);
    if (watch.empty()) return TIccWatchChoice::kCancel;
    const TIccWatchChoice c = watch.front();
    watch.pop_front();
    return c;
  }
  std::optional<std::string> AskHandle() override {
    asked.push_back("handle");
    return Take(handles);
  }
  std::optional<std::string> AskPGNFile(const std::string& proposal) override {
    asked.push_back("pgn " + proposal);
    return Take(pgnFiles);
  }
  // Keeps the page's Request text as well as its proposal, so a test can check the White and Black
  // wording in the order the pages appeared.
  std::optional<std::string> AskEbook(const TIccEbookPage& page) override {
    asked.push_back("ebook " + page.Proposal);
    requests.push_back(page.Request);
    return Take(ebooks);
  }
  // Each queue is used front first, one answer per window. asked holds every window in the order
  // shown, in forms such as "watch a.PGN" or "pgn <proposal>".
  std::deque<TIccWatchChoice> watch;
  std::deque<std::string> handles, pgnFiles, ebooks;
  std::vector<std::string> asked, requests;

 private:
  // An empty queue gives nullopt, which the wizard takes as Cancel for the handle, PGN and ebook
  // windows.
  static std::optional<std::string> Take(std::deque<std::string>& q) {
    if (q.empty()) return std::nullopt;
    std::string v = q.front();
    q.pop_front();
    return v;
  }
};

// files is both the starting Games menu and where AddFile appends, so a test can see that a new
// file lands after the existing ones.
class GameFileList : public TGameFilesList {
 public:
  std::vector<std::string> GameFiles() override { return files; }
  void AddFile(const std::string& f) override { files.push_back(f); }
  std::vector<std::string> files;
};

struct Rig {
  // The log folder is created so the wizard finds it, while the PGN and Ebooks folders are only
  // named. They end in "/" because proposals are built as folder plus file name, for example
  // PGNFolder + "My ICC Games.PGN".
  Rig() {
    settings.LogFolder = DefaultIccLogFolder(dir.Path());
    settings.PGNFolder = (dir / "PGN").string() + "/";
    settings.BookFolder = (dir / "Ebooks").string() + "/";
    fs::create_directory(settings.LogFolder);
  }
  // The lambda counts how many times the wizard asks for the watched files to be checked.
  // showAtStartup is read back after the run to see whether the wizard cleared it.
  void Run() {
    RunICCWizard(
        settings, watched, gameFiles, pages, prompts, [this] { ++checks; }, showAtStartup);
  }
  std::string Log(const std::string& name) { return (settings.LogFolder / name).string(); }
  TempDir dir;
  TIccWizardSettings settings;
  TWatchPGNFileList watched;
  GameFileList gameFiles;
  Pages pages;
  ScriptedPrompts prompts;
  int checks = 0;
  bool showAtStartup = true;
};

TEST(IccWizard, EachLogFileBecomesAWhiteAndABlackEntryWithTheHandleAskedOnce) {
  Rig rig;
  // notes.txt should be ignored, and a.PGN shows that the upper-case extension still counts.
  for (const char* name : {"c.pgn", "a.PGN", "b.pgn", "notes.txt"}) {
    WriteFile(rig.settings.LogFolder / name, "");
  }
  // b.pgn is watched already (under another name for the same file).
  rig.watched.AddARow({(rig.settings.LogFolder / "." / "b.pgn").string(), "", "/x.4MD",
                       pgn::kImportWhiteAndBlackGames, ""});
  // b.pgn is already watched, so only two files should be asked about: a.PGN and c.pgn.
  rig.pages.watch = {TIccWatchChoice::kWatch, TIccWatchChoice::kWatch};
  rig.pages.handles = {"Tester"};
  const std::string games = rig.settings.PGNFolder + "ICC.PGN";
  rig.pages.pgnFiles = {games, games};
  // Two ebook answers per file. The second file picks /r/B2.4MD for Black, which shows each file's
  // Black ebook is chosen on its own.
  rig.pages.ebooks = {"/r/W.4MD", "/r/B.4MD", "/r/W.4MD", "/r/B2.4MD"};
  rig.gameFiles.files = {"/other.pgn"};
  // The prompts come in this order: yes to checking now, which makes checks 1; yes to adding
  // ICC.PGN to the Games menu; then the closing message.
  rig.prompts
      .Expect("question",
              "Everything is set up.  \rDo you want to check the watched PGN files now?",
              Answer::kYes)
      .Expect("question",
              "It is recommended that this file be added to the Games menu.\rICC.PGN\rAdd this "
              "file so you can search and view the games in it?",
              Answer::kYes)
      .Expect("message", "The ICC Wizard is done.");
  rig.Run();
  // The handle is asked only once. The first file gets default names in the configured folders,
  // and the second file's proposals repeat the first file's answers (games, /r/W.4MD, /r/B.4MD).
  EXPECT_EQ(rig.pages.asked,
            (std::vector<std::string>{
                "watch a.PGN", "handle", "pgn " + rig.settings.PGNFolder + "My ICC Games.PGN",
                "ebook " + rig.settings.BookFolder + "My White Repertoire.4MD",
                "ebook " + rig.settings.BookFolder + "My Black Repertoire.4MD", "watch c.pgn",
                "pgn " + games, "ebook /r/W.4MD", "ebook /r/B.4MD"}));
  EXPECT_EQ(rig.pages.requests[0],
            "Choose an ebook that will get the moves from your games as WHITE.");
  EXPECT_EQ(rig.pages.requests[1],
            "Choose an ebook that will get the moves from your games as BLACK.");
  // The 5 rows are the existing b.pgn row plus a White and a Black row for each new file. GetInfo
  // counts from 1 here, so the new rows are 2 to 5.
  ASSERT_EQ(rig.watched.GetNumberOfRows(), 5);
  const std::vector<TWatchPGNFileRecord> expected = {
      {rig.Log("a.PGN"), games, "/r/W.4MD", pgn::kImportWhiteGamesOnly, "Tester"},
      {rig.Log("a.PGN"), games, "/r/B.4MD", pgn::kImportBlackGamesOnly, "Tester"},
      {rig.Log("c.pgn"), games, "/r/W.4MD", pgn::kImportWhiteGamesOnly, "Tester"},
      {rig.Log("c.pgn"), games, "/r/B2.4MD", pgn::kImportBlackGamesOnly, "Tester"},
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.watched.GetInfo(i + 2), expected[i]) << i;
  EXPECT_EQ(rig.checks, 1);
  // A run that reaches the end clears the start-up flag.
  EXPECT_FALSE(rig.showAtStartup);
  EXPECT_EQ(rig.gameFiles.files, (std::vector<std::string>{"/other.pgn", games}));
}

TEST(IccWizard, ItEndsEarlyWithTheRightWordsAndKeepsWhatWasAddedBeforeACancel) {
  {
    Rig rig;
    // Without the log folder, the wizard stops with a message naming the folder and leaves the
    // start-up flag set.
    fs::remove(rig.settings.LogFolder);
    rig.prompts.Expect("message", "The default ICC database folder could not be found.  \r" +
                                      rig.settings.LogFolder.string() +
                                      "\rICC may not be installed or it may be using a custom "
                                      "folder.");
    rig.Run();
    EXPECT_TRUE(rig.showAtStartup);
  }
  {
    Rig rig;
    // An existing but empty log folder gets its own message.
    rig.prompts.Expect("message",
                       "There were no ICC PGN files in the default folder.\rEither no games have "
                       "been played yet or ICC needs to be configured to save games.");
    rig.Run();
  }
  {
    Rig rig;
    WriteFile(rig.settings.LogFolder / "a.pgn", "");
    // The only log file is already watched, so the wizard stops before any window opens.
    rig.watched.AddARow({rig.Log("a.pgn"), "", "/x.4MD", pgn::kImportWhiteAndBlackGames, ""});
    rig.prompts.Expect("message",
                       "All the ICC PGN files are already set up in the Watch PGN function.");
    rig.Run();
    EXPECT_TRUE(rig.pages.asked.empty());
  }
  {
    // Three files: the advice first; the first is skipped, the second set
    // up, and a Cancel in the third's ebook window ends the wizard.
    Rig rig;
    for (const char* name : {"a.pgn", "b.pgn", "c.pgn"})
      WriteFile(rig.settings.LogFolder / name, "");
    // Answers: skip a.pgn, watch b.pgn, and watch c.pgn. c.pgn then runs out of ebook answers at
    // its Black ebook window, which acts as a Cancel.
    rig.pages.watch = {TIccWatchChoice::kSkip, TIccWatchChoice::kWatch, TIccWatchChoice::kWatch};
    rig.pages.handles = {"Tester"};
    rig.pages.pgnFiles = {"/g.pgn", "/g.pgn"};
    rig.pages.ebooks = {"/W.4MD", "/B.4MD", "/W.4MD"};
    // With more than one unwatched file, the advice message comes first and states the count.
    rig.prompts.Expect("message",
                       "There were 3 different ICC PGN files found.\rThe wizard will ask you what "
                       "to do with each file.\rYou may find it easier to connect many of the "
                       "files to the same \rpermanent PGN file and to the same repertoire files. "
                       "\rIf so, just click along.");
    rig.Run();
    // b.pgn's White and Black rows survive the Cancel. Because the wizard did not finish, it
    // neither runs the check nor clears the start-up flag.
    EXPECT_EQ(rig.watched.GetNumberOfRows(), 2);
    EXPECT_EQ(rig.watched.GetInfo(1).SourceFile, rig.Log("b.pgn"));
    EXPECT_EQ(rig.checks, 0);
    EXPECT_TRUE(rig.showAtStartup);
  }
}

TEST(IccWizard, HandleAndFileChecksAndTheAdviceForOtherClients) {
  const struct {
    const char* handle;
    const char* problem;
  } handles[] = {{"", "The ICC handle cannot be left blank."},
                 {"two words", "The ICC handle cannot contain blanks."},
                 {"ab", "The ICC handle must be an actual handle."},
                 {"abc", ""}};
  // An empty string means the handle is accepted. "ab" is refused and "abc" passes, so the
  // shortest accepted handle here has three characters.
  for (const auto& h : handles) EXPECT_EQ(IccHandleProblem(h.handle), h.problem) << h.handle;
  EXPECT_EQ(IccPGNFileProblem(""), "You must choose a file to move the games to.");
  EXPECT_EQ(IccPGNFileProblem("/g.pgn"), "");

  ScriptedPrompts prompts;
  // These interfaces need the wizard and show no prompt. Dasher and unlisted interfaces instead
  // get two advice messages each and return false.
  EXPECT_TRUE(IccInterfaceNeedsWizard(TIccInterface::kIccForWindows, prompts));
  EXPECT_TRUE(IccInterfaceNeedsWizard(TIccInterface::kBlitzin, prompts));
  prompts
      .Expect("message",
              "Dasher's default settings do not save your games to a PGN file.\rIn Dasher, "
              "choose Edit | Settings and click the Playing tab. \rThen check Autosave "
              "Games.\rClick the folder icon to pick a PGN file name.")
      .Expect("message",
              "After you've given Dasher a log file, connect that PGN file\rto Tavolin using "
              "Games | Set Watched Game Files\rand click the Add File button.")
      .Expect("message", "Chances are your interface can be set to log your\rgames to a PGN file. ")
      .Expect("message",
              "Once it is set to log your games, connect that PGN file to\rTavolin using Games | "
              "Set Watched Game Files \rand click the Add File button.");
  EXPECT_FALSE(IccInterfaceNeedsWizard(TIccInterface::kDasher, prompts));
  EXPECT_FALSE(IccInterfaceNeedsWizard(TIccInterface::kNotListed, prompts));
}

TEST(IccWizard, TheStartUpQuestionAsksOnlyWhenTheLogFolderExistsAndRemembersTheAnswer) {
  TempDir dir;
  const fs::path folder = DefaultIccLogFolder(dir.Path());
  ScriptedPrompts prompts;
  int asked = 0;
  TIccStartupAnswer answer;
  auto ask = [&] {
    ++asked;
    return answer;
  };
  bool show = true;
  // While the log folder does not exist, the question is not asked at all and the result is false.
  EXPECT_FALSE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_EQ(asked, 0);
  fs::create_directory(folder);
  // The first field is whether to run the wizard now and the second is the "don't show again" box,
  // as the "Later" comments show.
  answer = {false, false};  // "Later"
  EXPECT_FALSE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_TRUE(show);
  answer = {true, false};
  EXPECT_TRUE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_TRUE(show);
  answer = {true, true};
  prompts.Expect("message",
                 "This message won't appear again. You can run the ICC Wizard at any time from "
                 "the File menu.");
  // Running with the box ticked shows a one-time notice and clears show.
  EXPECT_TRUE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_FALSE(show);
  // With show cleared, the function returns false without asking, so asked stays at 3.
  EXPECT_FALSE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_EQ(asked, 3);
  show = true;
  // Choosing "Later" with the box ticked clears show without the notice.
  answer = {false, true};  // "Later" with the box ticked
  EXPECT_FALSE(AskIccAtStartup(show, folder, ask, prompts));
  EXPECT_FALSE(show);
}

}  // namespace
}  // namespace tav::online::test
