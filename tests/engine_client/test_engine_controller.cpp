// The controller against scripted engines that misbehave in one way each.
#include <sys/wait.h>

#include "engine_client/engine_controller.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

const std::string kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
const std::string kAfterNf3Nf6 = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -";
// The text the controller shows once it notices that the engine's output has ended; tests match it
// literally.
const std::string kEngineDied = "Problem with PeekNamedPipe(...)  GetLastError=32";

// The fixture engines say nothing before "uci", and the well-behaved ones
// answer at once, so only the wait for the first output is cut short here.
TEngineClientOptions Options() {
  TEngineClientOptions options;
  options.SpeakWaitMs = 100;
  // These long waits only limit how long a broken fixture can hold up a test, since a working
  // fixture answers well before them.
  options.HandshakeWaitMs = 20000;
  options.QuitWaitMs = 20000;
  options.TerminateWaitMs = 20000;
  return options;
}

// Each test gets a fresh temporary folder, a ScriptedPrompts that takes the messages the
// controller must show in order (Expect adds one, Done checks that all of them came), a real
// clock, and a controller built by Open.
class Controller : public ::testing::Test {
 protected:
  // Assigning to the unique_ptr destroys any earlier controller first, so calling Open again in a
  // loop also disconnects the previous engine. The log is always written into the test's own
  // folder.
  void Open(TEngineClientOptions options = Options()) {
    engine = std::make_unique<TChessEngineController>(prompts, clock, options);
    engine->SetLogFileName(LogName());
  }
  std::string LogName() const { return (dir / "engine.log").string(); }
  // Rereads the whole file on each call, so it includes every line written since the previous
  // call.
  std::string Log() const { return ReadFile(dir / "engine.log"); }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // Returns a snapshot by value, and two calls may see different analyses. Tests that check
  // several fields together therefore copy one snapshot first.
  TEngineAnalysis A() const { return engine->GetAnalysis(); }

  TempDir dir;
  ScriptedPrompts prompts;
  SteadyClock clock;
  std::unique_ptr<TChessEngineController> engine;
};

TEST_F(Controller, AFailedStartIsReportedAndLeavesNoConnection) {
  Open();
  const std::string missing = (dir / "no-engine").string();
  prompts.Expect("information", "The engine file could not be found. " + missing)
      .Expect("information", "Problem with ConnectViaPipes()");
  EXPECT_FALSE(engine->Connect(missing));
  EXPECT_FALSE(engine->Connected());
  EXPECT_EQ(engine->GetEngineProcessId(), 0);
  EXPECT_FALSE(engine->SendEPDPositionToEngine(kStart, 0));
  EXPECT_TRUE(prompts.Done());
  // waitpid on any child with WNOHANG fails with ECHILD only when this process has no children at
  // all. That proves the failed start left neither a running process nor an unreaped one.
  EXPECT_TRUE(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
  // The file name is recorded even though the start failed.
  EXPECT_EQ(A().EngineFileName, missing);
}

TEST_F(Controller, StartupCommandsGoOneLineEachAndTheHandshakeCompletes) {
  Open();
  // A line break inside a preference must not smuggle "quit" to the engine.
  engine->SetStartupCommands(true,
                             {"uci", "", "setoption name Hash value 1\nquit", "debug off\r\nquit"});
  // This fixture answers with its working folder, argument count and program name as its author
  // line, which is how the start-up conditions are checked.
  const std::string path = EngineFixture("where_am_i.sh");
  ASSERT_TRUE(engine->Connect(path));
  const pid_t pid = engine->GetEngineProcessId();
  EXPECT_GT(pid, 0);
  // uciok came on standard error; the author line reports how the engine was started.
  EXPECT_EQ(A().Copyright,
            "cwd=" + std::filesystem::path(path).parent_path().string() + " args=0 zero=" + path);
  EXPECT_TRUE(A().Connected);
  const std::string log = Log();
  // Each preference is cut at its first line break, and only the text before it goes to the
  // engine. The log must show the commands in their given order, with isready after all of them,
  // and never "quit".
  const size_t uci = log.find("] uci\n"), hash = log.find("] setoption name Hash value 1\n"),
               debug = log.find("] debug off\n"), ready = log.find("] isready\n");
  ASSERT_NE(ready, std::string::npos) << log;
  EXPECT_TRUE(uci < hash && hash < debug && debug < ready) << log;
  EXPECT_EQ(log.find("quit"), std::string::npos) << log;

  // A second Connect leaves the first conversation alone.
  prompts.Expect("information", "Problem with ConnectViaPipes()");
  // Connect still returns true and shows the pipe message, and the unchanged process id shows that
  // no second engine was started.
  EXPECT_TRUE(engine->Connect(path));
  EXPECT_EQ(engine->GetEngineProcessId(), pid);
  EXPECT_TRUE(prompts.Done());

  // The engine would have left on an injected "quit"; it is still there.
  EXPECT_TRUE(engine->Connected());
  engine->Disconnect();
  EXPECT_FALSE(engine->Connected());
  EXPECT_TRUE(LogHas("] quit\n"));
  EXPECT_TRUE(NoEngineLeft(pid));
  // Disconnecting twice must neither prompt nor fail.
  engine->Disconnect();  // nothing to do
}

TEST_F(Controller, ASilentEngineGetsTheStartupCommandsAndIsReportedNotReady) {
  // isready must reach a silent engine whether or not the startup commands are sent; only "uci"
  // depends on the flag.
  for (bool sendStartupCommands : {true, false}) {
    TEngineClientOptions options = Options();
    // Short waits keep the silent fixture from holding the test; after 300 ms without readyok the
    // controller reports the engine not ready.
    options.SpeakWaitMs = 300;
    options.HandshakeWaitMs = 300;
    Open(options);
    engine->SetStartupCommands(sendStartupCommands, {"uci"});
    prompts.Expect("information", "The UCI engine is not ready.");
    EXPECT_TRUE(engine->Connect(EngineFixture("silent.sh")));
    EXPECT_TRUE(prompts.Done());
    EXPECT_TRUE(engine->Connected());  // the connection stays up
    const std::string log = Log();
    const size_t uci = log.find("] uci\n"), ready = log.find("] isready\n");
    ASSERT_NE(ready, std::string::npos) << log;
    if (sendStartupCommands) {
      EXPECT_LT(uci, ready) << log;
    } else {
      EXPECT_EQ(uci, std::string::npos) << log;
    }
    const pid_t pid = engine->GetEngineProcessId();
    engine.reset();  // disconnects
    EXPECT_TRUE(NoEngineLeft(pid));
  }
}

TEST_F(Controller, AnEngineThatCrashesIsNoticedReapedAndReportedOnce) {
  Open();
  ASSERT_TRUE(engine->Connect(EngineFixture("crash_after_lines.sh")));
  const pid_t pid = engine->GetEngineProcessId();
  EXPECT_EQ(A().Copyright, "Crash Test");
  // The message comes with the first call after the death, maybe this very one.
  prompts.Expect("information", kEngineDied);
  // This may still succeed, because the death need not have been noticed yet; the one expected
  // message may therefore come from this call or from a later one.
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  ASSERT_TRUE(WaitUntil([&] { return !engine->Connected(); }));
  EXPECT_EQ(A().PrincipalVariation, "");
  EXPECT_EQ(A().Score, kNoEngineScore);
  EXPECT_FALSE(A().Analyzing);
  // These calls come after the death and must not show the message again. Done below fails if any
  // prompt other than the single expected one had come.
  engine->DeliverMessages();
  engine->DeliverMessages();
  engine->SendEPDPositionToEngine(kStart, 0);
  engine->StopAnalyzing();
  engine->Disconnect();
  EXPECT_TRUE(prompts.Done());
  EXPECT_TRUE(NoEngineLeft(pid));

  // The controller can be connected again afterwards.
  ASSERT_TRUE(engine->Connect(EngineFixture("where_am_i.sh")));
  EXPECT_EQ(A().Copyright.substr(0, 4), "cwd=");
}

TEST_F(Controller, AFloodOfOutputNeitherBlocksTheCallerNorShowsStaleLines) {
  TEngineClientOptions options = Options();
  // Limits how long one write to the engine may block; the oversized command below relies on it to
  // return.
  options.WriteWaitMs = 300;
  Open(options);
  ASSERT_TRUE(engine->Connect(EngineFixture("flood.sh")));
  const pid_t pid = engine->GetEngineProcessId();
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  // More than 20000 nodes means many flood lines have been read while the engine keeps writing,
  // which shows that reading keeps up without blocking the caller.
  ASSERT_TRUE(WaitUntil([&] { return A().Nodes > 20000; }));
  EXPECT_EQ(A().PrincipalVariation, "1.e4 e5");
  EXPECT_EQ(A().Depth, 5);
  EXPECT_EQ(A().SelDepth, 9);
  EXPECT_EQ(A().NodesPerSecond, 1000);
  // The engine never reads again, so its lines belong to the old search forever.
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kAfterNf3Nf6, 2));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(A().PrincipalVariation, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  engine->StopAnalyzing();
  // More than its input pipe holds: the write gives up instead of hanging.
  prompts.Expect("information", "Problem with WriteFile(hChildStdinWrDup...)  GetLastError=110");
  // With the engine not reading, 200000 digits cannot all be written, so the write stops after
  // WriteWaitMs and reports the failure instead of blocking.
  engine->SendCommand("setoption name Hash value " + std::string(200000, '9'));
  EXPECT_TRUE(prompts.Done());
  engine->Disconnect();
  EXPECT_TRUE(prompts.Done());
  EXPECT_TRUE(NoEngineLeft(pid));
}

TEST_F(Controller, LinesOfAMegabyteAreDroppedAloneAndTheRestIsRead) {
  Open();
  ASSERT_TRUE(engine->Connect(EngineFixture("megabyte_line.sh")));  // no "not ready" message
  EXPECT_EQ(A().Copyright, "Before the big lines");
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  ASSERT_TRUE(WaitUntil([&] { return A().PrincipalVariation == "1.d4 d5"; }));
  // Each oversized line leaves only a short notice with its size in the log, which is why the
  // whole log stays under 10000 bytes even after two lines of about a megabyte.
  EXPECT_TRUE(LogHas("] Line of 1048586 bytes discarded: longer than 32768 bytes\n"))
      << Log().size();
  EXPECT_TRUE(LogHas("] Line of 1048592 bytes discarded: longer than 32768 bytes\n"));
  EXPECT_LT(Log().size(), 10000u);
}

TEST_F(Controller, CarriageReturnsBeforeLineFeedsAreNotPartOfTheLines) {
  Open();
  ASSERT_TRUE(engine->Connect(EngineFixture("crlf.sh")));
  EXPECT_EQ(A().Copyright, "Carriage Return");
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  // The fixture ends its lines with CR LF; the carriage return must be gone both from the parsed
  // line and from the log.
  ASSERT_TRUE(WaitUntil([&] { return !A().PrincipalVariation.empty(); }));
  EXPECT_EQ(A().PrincipalVariation, "1.Nf3 d5");
  EXPECT_EQ(A().Score, -40);
  EXPECT_EQ(Log().find('\r'), std::string::npos);
}

TEST_F(Controller, NumbersThatDoNotReadFallBackToTheirDefaults) {
  Open();
  ASSERT_TRUE(engine->Connect(EngineFixture("garbage_numbers.sh")));
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  // Depth 8 reads, which shows the line was taken even though its other numbers fell back to their
  // defaults.
  ASSERT_TRUE(WaitUntil([&] { return A().Depth == 8; }));
  const TEngineAnalysis a = A();
  EXPECT_EQ(a.PrincipalVariation, "1.e4 e5 2.Nf3");
  EXPECT_EQ(a.Score, kNoEngineScore);
  EXPECT_EQ(a.MovesUntilMate, kNoMovesUntilMate);
  EXPECT_EQ(a.Nodes, 0);
  EXPECT_EQ(a.SelDepth, 0);
  EXPECT_EQ(a.NodesPerSecond, 0);
}

TEST_F(Controller, AnEngineReplayingAnOldLineAfterANewPositionIsNotBelieved) {
  Open();
  ASSERT_TRUE(engine->Connect(EngineFixture("stale_replay.sh")));
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  ASSERT_TRUE(WaitUntil([&] { return A().Score == 31; }));
  EXPECT_EQ(A().PrincipalVariation, "1.e4 e5");
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kAfterNf3Nf6, 2));
  // Once the engine's last line is in, none of its old analysis may show.
  ASSERT_TRUE(WaitUntil([&] { return LogHas("cp 888"); }));
  const TEngineAnalysis a = A();
  EXPECT_TRUE(LogHas("cp 777"));
  EXPECT_EQ(a.Score, kNoEngineScore);
  EXPECT_EQ(a.PrincipalVariation, "");
  EXPECT_EQ(a.Depth, 0);
  EXPECT_EQ(a.EPD, kAfterNf3Nf6);
}

TEST_F(Controller, AnEngineIgnoringQuitAndSigtermIsKilledWithItsGroup) {
  TEngineClientOptions options = Options();
  // Both waits expire quickly, so Disconnect goes past the quit and the termination phases to
  // killing the group, and this must happen without any prompt.
  options.QuitWaitMs = 300;
  options.TerminateWaitMs = 300;
  Open(options);
  ASSERT_TRUE(engine->Connect(EngineFixture("ignores_quit.sh")));
  const pid_t pid = engine->GetEngineProcessId();
  engine->Disconnect();
  EXPECT_FALSE(engine->Connected());
  EXPECT_TRUE(NoEngineLeft(pid));
  EXPECT_TRUE(prompts.Done());
}

TEST_F(Controller, AnEngineThatClosesItsOutputButRunsOnIsDisconnectedAndEnded) {
  TEngineClientOptions options = Options();
  options.QuitWaitMs = 300;
  Open(options);
  // This fixture closes its output but keeps running, and the closed output alone must be enough
  // to be reported as a dead engine and to end the process.
  ASSERT_TRUE(engine->Connect(EngineFixture("closes_output.sh")));
  const pid_t pid = engine->GetEngineProcessId();
  prompts.Expect("information", kEngineDied);
  ASSERT_TRUE(engine->SendEPDPositionToEngine(kStart, 0));
  ASSERT_TRUE(WaitUntil([&] { return !engine->Connected(); }));
  engine->Disconnect();
  EXPECT_TRUE(prompts.Done());
  EXPECT_TRUE(NoEngineLeft(pid));
}

TEST_F(Controller, ALogFileThatCannotBeWrittenIsReported) {
  Open();
  // A log path whose folder does not exist makes SetLogFileName show this message.
  prompts.Expect("information", "TChessEngineController.SetLogFileName() failed.");
  engine->SetLogFileName((dir / "no" / "folder" / "engine.log").string());
  EXPECT_TRUE(prompts.Done());
  engine->SetLogFileName("");
}

TEST_F(Controller, OneWindowAtATimeOwnsTheConversation) {
  struct Window : TEngineConversationOwner {
    int stops = 0;
    void StopChessEngineConversation() override { ++stops; }
  } ebook, game;
  Open();
  engine->StartTalkingWithThisWindow(&ebook);
  // Starting again with the current owner does not stop it.
  engine->StartTalkingWithThisWindow(&ebook);
  EXPECT_EQ(ebook.stops, 0);
  engine->StartTalkingWithThisWindow(&game);
  EXPECT_EQ(ebook.stops, 1);
  // Only the current owner can end its own conversation, so the next Start by ebook still stops
  // game.
  engine->StopTalkingWithThisWindow(&ebook);  // not the owner: no effect
  engine->StartTalkingWithThisWindow(&ebook);
  EXPECT_EQ(game.stops, 1);
  // Once the owner has stopped, the next window takes over without stopping anyone, so ebook's
  // count stays at 1.
  engine->StopTalkingWithThisWindow(&ebook);
  engine->StartTalkingWithThisWindow(&game);
  EXPECT_EQ(ebook.stops, 1);
}

}  // namespace
}  // namespace tav::test
