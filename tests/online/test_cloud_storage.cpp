/*
 * Drives TCloudStorageController against FakeDropbox through the window's actions: listing local
 * ebooks, signing in, uploading, downloading, deleting and forgetting. It checks buttons, prompt
 * texts, progress texts, and files on disk and in the fake. Rig builds the whole chain: a settings
 * file in a temporary folder, a client on a real curl HTTP client aimed at the fake, scripted
 * prompts and browser, a recording view, and a runner that does each task inline. Because the
 * runner is inline, every action has finished when its call returns. Each prompt is scripted with
 * Expect before the action that shows it.
 */
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "fake_dropbox.h"
#include "online/cloud_storage.h"
#include "support.h"

namespace tav::online::test {
namespace {

namespace fs = std::filesystem;
using tav::test::ReadFile;
using tav::test::ScriptedPrompts;
using tav::test::TempDir;
using tav::test::WriteFile;

// Runs each task at once on the calling thread.
class InlineRunner : public TTaskRunner {
 public:
  // work and done run on the calling thread, so the controller's completion step has run before
  // Run returns.
  void Run(std::function<void()> work, std::function<void()> done) override {
    work();
    done();
  }
};

// Records what the controller asks the window to show. Only ShowProgress takes the mutex; with
// InlineRunner every call arrives on the test thread anyway.
class RecordingView : public TCloudStorageView {
 public:
  void Refresh() override { ++refreshes; }
  void ShowProgress(std::int64_t done, std::int64_t total, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    progressShown = true;
    // Calls with empty text leave the list alone, so progress.back() is the last worded step, such
    // as "300,000 of 300,000 uploaded".
    if (!text.empty()) progress.push_back(text);
    lastTotal = total;
    lastDone = done;
  }
  void HideProgress() override { progressShown = false; }
  void ShowSignInWindow(const std::string& url) override { signInUrl = url; }
  void HideSignInWindow() override { signInUrl.clear(); }
  std::mutex mutex;
  int refreshes = 0;
  bool progressShown = false;
  std::vector<std::string> progress;
  std::int64_t lastDone = 0, lastTotal = 0;
  std::string signInUrl;
};

struct Rig {
  // Members are built in declaration order, and controller is declared last, so everything it
  // refers to already exists. The open-ebook lambda reads openEbook at each call, so a test can
  // change it later. The date lambda turns a time t into "date t", which lets tests predict date
  // texts.
  Rig()
      : file(settingsDir / kDropboxFileName),
        client(http, dropbox.Settings(), file),
        browser(dropbox),
        controller(
            client, prompts, browser, view, runner,
            [this](const std::string& path) { return path == openEbook; },
            [](std::int64_t t) { return "date " + std::to_string(t); },
            "https://help.example/tavolin") {
    // A folder whose name ends in .4MD; the first test shows it never enters the local list.
    fs::create_directory(books / "sub.4MD");
  }
  // The trailing slash lets tests build full paths as Books() + name.
  std::string Books() const { return books.Path().string() + "/"; }
  void SignIn() {
    controller.Connect();
    // ASSERT_TRUE in this void helper only returns from SignIn; the test itself keeps running.
    ASSERT_TRUE(controller.Authenticated());
  }
  int Find(const std::string& path) const {
    const auto& items = controller.CloudItems();
    // Linear search by path; -1 when no item has that path.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].Path == path) return static_cast<int>(i);
    return -1;
  }
  TempDir settingsDir;
  TempDir books;
  FakeDropbox dropbox;
  TCurlHttpClient http{"tavolin-test"};
  TDropboxFile file;
  TDropboxClient client;
  ScriptedPrompts prompts;
  ScriptedBrowser browser;
  RecordingView view;
  InlineRunner runner;
  std::string openEbook;
  TCloudStorageController controller;
};

TEST(CloudStorageWindow, TheLocalListHoldsEbooksOnlyAndPreselectsTheWindowsEbook) {
  Rig rig;
  // Of these names only a.4MD and b.4md are kept: journals, .4MDX, .bak, the .txt file and the
  // bare "4MD" are all dropped.
  for (const char* name : {"b.4md", "a.4MD", "a.4MD-journal", "c.4md-journal", "d.4MDX",
                           "x.4MD.bak", "notes.txt", "4MD"}) {
    WriteFile(rig.books / name, "1234567");
  }
  // 1,234,567 bytes, to check the digit grouping of the size text.
  WriteFile(rig.books / "big.4MD", std::string(1234567, 'x'));
  struct stat st {};
  ::stat((rig.books / "big.4MD").c_str(), &st);
  // The third argument preselects big.4MD, which sorts third: "b.4md" comes before "big.4MD"
  // because '.' precedes 'i'.
  rig.controller.Execute("dropbox-window", rig.Books(), rig.Books() + "big.4MD");
  EXPECT_EQ(rig.controller.LocalNames(), (std::vector<std::string>{"a.4MD", "b.4md", "big.4MD"}));
  // FileNameList holds full paths, in the same order as LocalNames.
  EXPECT_EQ(rig.controller.FileNameList()[1], rig.Books() + "b.4md");
  EXPECT_EQ(rig.controller.LocalSelected(), 2);
  EXPECT_EQ(rig.controller.LocalSizeText(), "1,234,567");
  EXPECT_EQ(rig.controller.LocalDateText(), "date " + std::to_string(st.st_mtime));
  EXPECT_TRUE(rig.controller.HelpVisible());
  // Only "Connect" until signed in, whatever is selected.
  EXPECT_EQ(rig.controller.Buttons(), TCloudButtons{});
  rig.controller.SelectLocal(0);
  EXPECT_FALSE(rig.controller.Buttons().Upload);

  rig.controller.Help();
  // The help address is the Rig's base address, a slash, and the window name passed to Execute.
  EXPECT_EQ(rig.browser.opened.back(), "https://help.example/tavolin/dropbox-window");
  // With no window name and no file, help is hidden and no local row is selected.
  rig.controller.Execute("", rig.Books(), "");
  EXPECT_FALSE(rig.controller.HelpVisible());
  EXPECT_EQ(rig.controller.LocalSelected(), -1);
}

TEST(CloudStorageWindow, SignInUploadDeleteAndForgetWithTheirButtonsAndMessages) {
  Rig rig;
  WriteFile(rig.books / "Rep.4MD", std::string(300000, 'r'));
  rig.dropbox.AddFolder("/Books");
  rig.dropbox.AddFile("/Books/Old.4MD", "old");
  rig.controller.Execute("dropbox-window", rig.Books(), "");
  rig.SignIn();
  EXPECT_EQ(rig.view.signInUrl, "");  // the "Authorize" window closed again
  EXPECT_TRUE(fs::exists(rig.file.Path()));
  // The six flags in TCloudButtons' declaration order.
  TCloudButtons connected{false, true, false, true, true, true};
  EXPECT_EQ(rig.controller.Buttons(), connected);
  ASSERT_EQ(rig.controller.CloudItems().size(), 2u);

  // A folder is selected: no download; the upload goes into it.
  rig.controller.SelectCloud(rig.Find("/Books"));
  EXPECT_FALSE(rig.controller.Buttons().Download);
  EXPECT_EQ(rig.controller.CloudSizeText(), "");
  rig.controller.SelectLocal(0);
  EXPECT_TRUE(rig.controller.Buttons().Upload);
  // Scripted before the call, since the message shows while Upload runs.
  rig.prompts.Expect("message", "File Rep.4MD uploaded");
  rig.controller.Upload();
  EXPECT_EQ(rig.dropbox.Content("/Books/Rep.4MD"), std::string(300000, 'r'));
  EXPECT_FALSE(rig.view.progressShown);
  EXPECT_EQ(rig.view.progress.back(), "300,000 of 300,000 uploaded");
  // The listing is recursive: /Books, /Books/Old.4MD and the new /Books/Rep.4MD.
  EXPECT_EQ(rig.controller.CloudItems().size(), 3u);

  // A file is selected: the upload goes beside it; "add" refuses to replace.
  rig.controller.SelectCloud(rig.Find("/Books/Rep.4MD"));
  EXPECT_EQ(rig.controller.CloudSizeText(), "300,000");
  // The controller's line and the client's message are joined by "\r".
  rig.prompts.Expect("error",
                     "The file Rep.4MD could not be uploaded.\rA file of that name is in Dropbox "
                     "already (path/conflict/file).");
  rig.controller.Upload();
  // A refused upload leaves the sign-in in place.
  EXPECT_TRUE(rig.controller.Authenticated());
  WriteFile(rig.books / "Rep.4MD", "new");
  // Only with overwrite set does the second upload replace the file.
  rig.controller.SetOverwrite(true);
  rig.prompts.Expect("message", "File Rep.4MD uploaded");
  rig.controller.Upload();
  EXPECT_EQ(rig.dropbox.Content("/Books/Rep.4MD"), "new");

  rig.controller.SelectCloud(rig.Find("/Books"));
  rig.prompts.Expect("question", "Are you sure you want to delete \"Books\" from the cloud?",
                     Answer::kNo);
  // Answering no leaves the folder and its contents in place.
  rig.controller.Delete();
  EXPECT_TRUE(rig.dropbox.HasFile("/Books/Old.4MD"));
  rig.prompts.Expect("question", "Are you sure you want to delete \"Books\" from the cloud?",
                     Answer::kYes);
  rig.controller.Delete();
  EXPECT_FALSE(rig.dropbox.HasFile("/Books/Old.4MD"));
  // Deleting /Books takes its contents with it, so nothing is left to list.
  EXPECT_TRUE(rig.controller.CloudItems().empty());

  rig.prompts
      .Expect("question", "Are you sure you want to forget this Dropbox account?", Answer::kYes)
      .Expect("information", "Dropbox account information has been cleared.");
  rig.controller.Forget();
  EXPECT_TRUE(rig.dropbox.Revoked());
  EXPECT_FALSE(rig.controller.Authenticated());
  EXPECT_EQ(rig.controller.Buttons(), TCloudButtons{});
  EXPECT_FALSE(rig.client.HasStoredSignIn());
}

TEST(CloudStorageWindow, DownloadsStayInTheEbookFolderAskBeforeReplacingAndKeepTheirDate) {
  Rig rig;
  rig.dropbox.AddFile("/Rep.4MD", "from the cloud", "2018-02-03T04:05:06Z");
  // An entry whose listed name has folder parts and leading dots, reached by its path "/odd/evil".
  rig.dropbox.AddOddEntry("../../.evil.4MD", "/odd/evil", "odd");
  rig.dropbox.AddOddEntry("..", "/odd/dots", "dots");
  WriteFile(rig.books / "Rep.4MD", "local");
  rig.controller.Execute("dropbox-window", rig.Books(), "");
  rig.SignIn();

  // No item selected: only the local list is read again.
  WriteFile(rig.books / "New.4MD", "");
  // New.4MD appears only because the local folder is read again.
  rig.controller.Download();
  EXPECT_EQ(rig.controller.LocalNames(), (std::vector<std::string>{"New.4MD", "Rep.4MD"}));

  rig.controller.SelectCloud(rig.Find("/Rep.4MD"));
  EXPECT_EQ(rig.controller.CloudDateText(),
            "date " + std::to_string(ParseDropboxTime("2018-02-03T04:05:06Z")));
  rig.prompts.Expect("confirm",
                     "This file already exists. Is it OK to overwrite it with the file downloaded "
                     "from the cloud?",
                     Answer::kCancel);
  rig.controller.Download();
  // Cancel at the overwrite question leaves the local file as it was.
  EXPECT_EQ(ReadFile(rig.books / "Rep.4MD"), "local");

  // An ebook open in a window is never replaced under it.
  rig.openEbook = rig.Books() + "Rep.4MD";
  rig.prompts.Expect("message", "This ebook is open in a window. Close it before replacing it.");
  rig.controller.Download();
  rig.openEbook.clear();

  rig.prompts
      .Expect("confirm",
              "This file already exists. Is it OK to overwrite it with the file downloaded from "
              "the cloud?",
              Answer::kOk)
      .Expect("message", "File Rep.4MD downloaded");
  rig.controller.Download();
  EXPECT_EQ(ReadFile(rig.books / "Rep.4MD"), "from the cloud");
  // "from the cloud" is 14 bytes, so the last progress step is 14 of 14.
  EXPECT_EQ(rig.view.progress.back(), "14 of 14 downloaded");
  struct stat st {};
  ::stat((rig.books / "Rep.4MD").c_str(), &st);
  // The download sets the local mtime to the time given to AddFile.
  EXPECT_EQ(st.st_mtime, ParseDropboxTime("2018-02-03T04:05:06Z"));

  // A name with folders and leading dots lands as a plain file here.
  rig.controller.SelectCloud(rig.Find("/odd/evil"));
  rig.prompts.Expect("message", "File evil.4MD downloaded");
  rig.controller.Download();
  // Folder parts and leading dots are dropped, so "../../.evil.4MD" becomes "evil.4MD" in the
  // ebook folder.
  EXPECT_EQ(ReadFile(rig.books / "evil.4MD"), "odd");
  EXPECT_FALSE(fs::exists(rig.books.Path().parent_path() / ".evil.4MD"));
  EXPECT_FALSE(fs::exists(rig.books.Path().parent_path().parent_path() / ".evil.4MD"));
  rig.controller.SelectCloud(rig.Find("/odd/dots"));
  // ".." leaves no usable name after the dots are dropped, so it is refused with an error.
  rig.prompts.Expect("error", "The name \"..\" cannot be used for a file on this computer.");
  rig.controller.Download();
  // Backslashes count as folder separators too; "..." strips to the empty name.
  EXPECT_EQ(LocalNameForCloudFile("a\\b\\..\\c.4MD"), "c.4MD");
  EXPECT_EQ(LocalNameForCloudFile("..."), "");
}

TEST(CloudStorageWindow, AnEndedSignInAsksToSignInAgainAndARefusedOneIsAccessDenied) {
  Rig rig;
  rig.controller.Execute("dropbox-window", rig.Books(), "");
  rig.SignIn();
  // Disconnect clears the buttons and the list, but the stored tokens stay in the file.
  rig.controller.Disconnect();
  EXPECT_EQ(rig.controller.Buttons(), TCloudButtons{});
  EXPECT_TRUE(rig.controller.CloudItems().empty());

  // Stored tokens are used without the browser.
  rig.controller.Connect();
  EXPECT_TRUE(rig.controller.Authenticated());
  // Still one browser visit, from the first sign-in.
  EXPECT_EQ(rig.browser.opened.size(), 1u);
  rig.controller.Disconnect();

  // The stored tokens stop working; the controller asks, and a yes opens the browser again.
  rig.dropbox.WithdrawTokens();
  rig.prompts.Expect(
      "question",
      "The Dropbox sign-in has expired or was withdrawn.\rDo you want to sign in again?",
      Answer::kYes);
  rig.controller.Connect();
  EXPECT_EQ(rig.browser.opened.size(), 2u);
  EXPECT_TRUE(rig.controller.Authenticated());
  rig.controller.Disconnect();

  // With no tokens stored, the fresh client must go through the browser, where deny makes it
  // refuse.
  rig.file.ClearTokens();
  TDropboxClient fresh(rig.http, rig.dropbox.Settings(), rig.file);
  TCloudStorageController controller(
      fresh, rig.prompts, rig.browser, rig.view, rig.runner,
      [](const std::string&) { return false; }, [](std::int64_t) { return ""; }, "");
  controller.Execute("", rig.Books(), "");
  rig.browser.deny = true;
  rig.prompts.Expect("error", "Dropbox access denied");
  controller.Connect();
  EXPECT_FALSE(controller.Authenticated());
  EXPECT_EQ(controller.Buttons(), TCloudButtons{});
}

}  // namespace
}  // namespace tav::online::test
