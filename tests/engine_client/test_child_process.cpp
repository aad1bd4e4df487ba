/*
 * Tests for the child process wrapper: each starts a shell command or a fixture engine, writes
 * lines to it, reads its output and standard error until each stream reports its end, then calls
 * Finish and checks how the child ended and its exit code. Reads poll with WaitForOutput first and
 * give up after twenty seconds. The tests also check that nothing is left behind: no unreaped
 * child, no extra open descriptor, no live process in the engine's group.
 */
#include <signal.h>

#include "engine_client/child_process.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
using Errors = TChildOptions::Errors;
using Stream = TChildProcess::Stream;

std::unique_ptr<TChildProcess> StartFixture(const std::string& engine) {
  TChildOptions options;
  options.arguments = {EngineFixture(engine)};
  return TChildProcess::Start(options);
}

// Lines of the output and bytes of standard error until both end.
void ReadBoth(TChildProcess& child, std::vector<std::string>& lines, std::string& errors) {
  // Lines collect here and are copied as text only after the loop, so a time-out still returns
  // whatever arrived.
  std::vector<TEngineLine> read;
  bool outputEnded = false, errorsEnded = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Each stream is read until its own end flag is set and is not read again after that.
  while (!(outputEnded && errorsEnded) && std::chrono::steady_clock::now() < deadline) {
    child.WaitForOutput(100);
    if (!outputEnded) outputEnded = child.ReadLines(read).ended;
    if (!errorsEnded) errorsEnded = child.ReadBytes(Stream::kErrors, errors).ended;
  }
  for (const TEngineLine& line : read) lines.push_back(line.text);
}

TEST(ChildProcess, StandardErrorIsKeptApartMergedOrDiscarded) {
  const std::string script = "echo out; echo err >&2; printf 'no line feed'; exit 3";
  struct Case {
    Errors errors;
    std::vector<std::string> lines;
    std::string errorText;
  } cases[] = {
      {Errors::kSeparate, {"out", "no line feed"}, "err\n"},
      {Errors::kIntoOutput, {"out", "err", "no line feed"}, ""},
      {Errors::kDiscarded, {"out", "no line feed"}, ""},
  };
  for (const Case& c : cases) {
    TChildOptions options;
    options.arguments = {"/bin/sh", "-c", script};
    options.errors = c.errors;
    auto child = TChildProcess::Start(options);
    ASSERT_NE(child, nullptr);
    // Only kSeparate gives standard error a descriptor of its own; the merged and discarded modes
    // report a negative one.
    EXPECT_EQ(child->Descriptor(Stream::kErrors) >= 0, c.errors == Errors::kSeparate);
    std::vector<std::string> lines;
    std::string errors;
    ReadBoth(*child, lines, errors);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(errors, c.errorText);
    EXPECT_EQ(child->Finish(5000, 5000), TChildProcess::Ending::kExited);
    EXPECT_EQ(child->ExitCode(), 3);
  }
  EXPECT_TRUE(NoChildren());
}

TEST(ChildProcess, ProgramIsLookedUpInPathOnlyWhenAsked) {
  TempDir dir;
  // Counted before the failing start, so a start that fails but leaves a pipe open changes the
  // count.
  const int descriptors = OpenDescriptors();
  TChildOptions options;
  options.arguments = {"sh", "-c", "pwd"};
  options.folder = dir.Path().string();
  TChildStartFailure failure;
  // Without searchPath, "sh" is not looked up in PATH, so the start fails at the spawn step with
  // ENOENT.
  EXPECT_EQ(TChildProcess::Start(options, &failure), nullptr);
  EXPECT_EQ(failure.step, TChildStartFailure::Step::kSpawn);
  EXPECT_EQ(failure.error, ENOENT);
  EXPECT_EQ(OpenDescriptors(), descriptors);

  options.searchPath = true;
  auto child = TChildProcess::Start(options, &failure);
  ASSERT_NE(child, nullptr);
  // The child runs in options.folder, so pwd prints that folder; it is compared in canonical form.
  EXPECT_EQ(ReadToEnd(*child), fs::canonical(dir.Path()).string() + "\n");
  EXPECT_EQ(child->Finish(5000, 5000), TChildProcess::Ending::kExited);
  EXPECT_EQ(child->ExitCode(), 0);
}

TEST(ChildProcess, WritingToAChildThatHasGoneFailsQuietly) {
  auto process = StartFixture("where_am_i.sh");
  ASSERT_NE(process, nullptr);
  ASSERT_EQ(process->WriteLine("quit", 1000), 0);
  ReadToEnd(*process);
  // Polled because the child may still hold its input open after its output ends; once it closes
  // it, the write returns EPIPE instead of raising SIGPIPE.
  ASSERT_TRUE(WaitUntil([&] { return process->WriteLine("isready", 1000) == EPIPE; }));
  // Still here: no SIGPIPE reached this process.
  EXPECT_EQ(process->Finish(5000, 5000), TChildProcess::Ending::kExited);
  // After Finish the input is closed, so a write returns EBADF.
  EXPECT_EQ(process->WriteLine("isready", 1000), EBADF);
}

TEST(ChildProcess, FinishEndsEachKindOfChildAndItsWholeGroup) {
  // Ignored here, as a program that writes to pipes may do: the child must
  // still get the default, or the flood below would never end.
  struct IgnorePipeSignal {
    // signal returns the handler it replaces; the destructor puts it back so later tests keep the
    // usual SIGPIPE behaviour.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    ~IgnorePipeSignal() { signal(SIGPIPE, previous); }
  } ignore;
  using Ending = TChildProcess::Ending;
  struct Case {
    const char* engine;
    std::vector<std::string> commands;  // the last one is answered before Finish
    int quitWaitMs;
    Ending ending;
    int exitCode;
  } cases[] = {
      {"silent.sh", {}, 20000, Ending::kExited, 0},            // leaves at end of input
      {"where_am_i.sh", {"quit"}, 20000, Ending::kExited, 0},  // leaves on "quit"
      {"flood.sh",
       {"uci", "go infinite"},
       20000,
       Ending::kExited,  // its writes fail
       128 + SIGPIPE},
      {"ignores_quit.sh", {"isready"}, 200, Ending::kKilled, 128 + SIGKILL},  // ignores SIGTERM
  };
  for (const Case& c : cases) {
    auto process = StartFixture(c.engine);
    ASSERT_NE(process, nullptr);
    const pid_t pid = process->Pid();
    for (const std::string& command : c.commands) ASSERT_EQ(process->WriteLine(command, 1000), 0);
    if (!c.commands.empty()) {
      // Answered: the shell has set its traps and started its child.
      ASSERT_TRUE(process->WaitForOutput(20000));
    }
    // The quit wait is 200 ms for the engine that ignores quit and SIGTERM, so it soon reaches
    // SIGKILL.
    EXPECT_EQ(process->Finish(c.quitWaitMs, 200), c.ending) << c.engine;
    EXPECT_EQ(process->ExitCode(), c.exitCode) << c.engine;
    // The engine's pid doubles as its process group, so this also catches processes the script
    // started.
    EXPECT_TRUE(NoEngineLeft(pid)) << c.engine;
    EXPECT_TRUE(NoChildren());
  }
}

}  // namespace
}  // namespace tav::test
