#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "engine_client/engine_process.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

bool NoChildren() {
  return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Everything the engine writes until it closes its output.
std::string ReadToEnd(TChessEngineProcess& engine) {
  std::string text;
  char buffer[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{engine.OutputDescriptor(), POLLIN, 0};
    poll(&p, 1, 100);
    ssize_t n = read(engine.OutputDescriptor(), buffer, sizeof buffer);
    if (n > 0) text.append(buffer, n);
    if (n == 0) return text;
  }
  ADD_FAILURE() << "engine output did not end";
  return text;
}

TEST(EngineProcess, FailedStartsReportTheCauseAndLeaveNothingBehind) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  auto script = [&](const std::string& name, const std::string& text, mode_t mode) {
    WriteFile(dir / name, text);
    chmod((dir / name).c_str(), mode);
    return (dir / name).string();
  };
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir / "missing").string(),
       "The engine file could not be found. " + (dir / "missing").string()},
      {folder, "The engine file could not be found. " + folder},
      {"", "The engine file could not be found. "},
      {script("plain.sh", "#!/bin/sh\necho uciok\n", 0644),
       "Could not run the engine from " + folder + ". (13)"},
      {script("nointerpreter.sh", "#!/no/such/interpreter\n", 0755),
       "Could not find the engine in " + folder + ". (2)"},
      {script("garbage.exe", std::string("\x01\x02\x03 not a program\n"), 0755),
       "Could not run the engine from " + folder + ". (8)"},
  };
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(TChessEngineProcess::Start(c.path, message), nullptr) << c.path;
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(NoChildren()) << c.path;
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST(EngineProcess, RunsInItsFolderWithItsPathAloneInItsOwnGroup) {
  const fs::path engine = EngineFixture("where_am_i.sh");
  const fs::path cwd = fs::current_path();
  // A relative name must still work although the child changes its folder.
  std::string message;
  auto process = TChessEngineProcess::Start(fs::relative(engine).string(), message);
  ASSERT_NE(process, nullptr) << message;
  EXPECT_EQ(getpgid(process->Pid()), process->Pid());
  EXPECT_EQ(fs::current_path(), cwd);

  ASSERT_EQ(process->WriteLine("uci", 1000), 0);
  ASSERT_EQ(process->WriteLine("files", 1000), 0);
  ASSERT_EQ(process->WriteLine("quit", 1000), 0);
  const std::string out = ReadToEnd(*process);
  EXPECT_NE(out.find("id author cwd=" + engine.parent_path().string() +
                     " args=0 zero=" + engine.string() + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("uciok\n"), std::string::npos) << "standard error is not in the output";

  // The engine holds its pipes only as its standard handles: a copy under
  // another number would keep a pipe open after we close our end.
  std::map<std::string, std::string> files;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string fd, number, target;
    if (words >> fd >> number >> target && fd == "fd") files[number] = target;
  }
  ASSERT_TRUE(files.count("0") && files.count("1") && files.count("2")) << out;
  EXPECT_EQ(files["1"], files["2"]);
  for (const auto& [number, target] : files) {
    if (number != "0") {
      EXPECT_NE(target, files["0"]) << "input pipe also open as fd " << number;
    }
    if (number != "1" && number != "2") {
      EXPECT_NE(target, files["1"]) << "output pipe also open as fd " << number;
    }
  }
  EXPECT_EQ(process->Finish(5000, 5000), TChessEngineProcess::Ending::kExited);
  EXPECT_TRUE(NoChildren());
}

TEST(EngineProcess, WritingToAnEngineThatHasGoneFailsQuietly) {
  std::string message;
  auto process = TChessEngineProcess::Start(EngineFixture("where_am_i.sh"), message);
  ASSERT_NE(process, nullptr) << message;
  ASSERT_EQ(process->WriteLine("quit", 1000), 0);
  ReadToEnd(*process);
  ASSERT_TRUE(WaitUntil([&] { return process->WriteLine("isready", 1000) == EPIPE; }));
  // Still here: no SIGPIPE reached this process.
  EXPECT_EQ(process->Finish(5000, 5000), TChessEngineProcess::Ending::kExited);
  EXPECT_EQ(process->WriteLine("isready", 1000), EBADF);
}

TEST(EngineProcess, FinishEndsEachKindOfEngineAndItsWholeGroup) {
  using Ending = TChessEngineProcess::Ending;
  struct Case {
    const char* engine;
    std::vector<std::string> commands;  // the last one is answered before Finish
    int quitWaitMs;
    Ending ending;
  } cases[] = {
      {"silent.sh", {}, 20000, Ending::kExited},                     // leaves at end of input
      {"where_am_i.sh", {"quit"}, 20000, Ending::kExited},           // leaves on "quit"
      {"flood.sh", {"uci", "go infinite"}, 20000, Ending::kExited},  // its writes fail
      {"ignores_quit.sh", {"isready"}, 200, Ending::kKilled},        // ignores SIGTERM too
  };
  for (const Case& c : cases) {
    std::string message;
    auto process = TChessEngineProcess::Start(EngineFixture(c.engine), message);
    ASSERT_NE(process, nullptr) << message;
    const pid_t pid = process->Pid();
    for (const std::string& command : c.commands) ASSERT_EQ(process->WriteLine(command, 1000), 0);
    if (!c.commands.empty()) {
      // Answered: the shell has set its traps and started its child.
      pollfd p{process->OutputDescriptor(), POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 20000), 1);
    }
    EXPECT_EQ(process->Finish(c.quitWaitMs, 200), c.ending) << c.engine;
    EXPECT_TRUE(NoEngineLeft(pid)) << c.engine;
    EXPECT_TRUE(NoChildren());
  }
}

}  // namespace
}  // namespace tav::test
