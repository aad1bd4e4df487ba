/*
 * Exercises StartChessEngine and the child process it returns. A start that fails must return null
 * with a message naming the cause, leaving no child and no extra open descriptor. A start that
 * succeeds must run the engine in its own folder as the leader of its own process group, with only
 * its three standard handles on the pipes and with standard error merged into the output. The
 * engine must then end by itself after "quit".
 */
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "engine_client/engine_process.h"
#include "engine_test_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

TEST(EngineProcess, FailedStartsReportTheCauseAndLeaveNothingBehind) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  // Writes a script file with the given permission bits and returns its path.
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
  // Counted before and after all the cases, so a pipe end leaked by any failed start shows up.
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(StartChessEngine(c.path, message), nullptr) << c.path;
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
  // A relative path is given while the child changes into the engine's folder, so the path must be
  // resolved before the change, and the test's own working folder must be left untouched.
  auto process = StartChessEngine(fs::relative(engine).string(), message);
  ASSERT_NE(process, nullptr) << message;
  // The engine leads its own group: its group id equals its pid.
  EXPECT_EQ(getpgid(process->Pid()), process->Pid());
  EXPECT_EQ(fs::current_path(), cwd);

  // WriteLine returns 0 when the line was written within the 1000 ms allowed.
  ASSERT_EQ(process->WriteLine("uci", 1000), 0);
  ASSERT_EQ(process->WriteLine("files", 1000), 0);
  ASSERT_EQ(process->WriteLine("quit", 1000), 0);
  // After "quit" the fixture exits and closes its output, which ends the reading.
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
  // Collects the fixture's "fd NUMBER TARGET" lines into a map, keyed by descriptor number.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string fd, number, target;
    if (words >> fd >> number >> target && fd == "fd") files[number] = target;
  }
  ASSERT_TRUE(files.count("0") && files.count("1") && files.count("2")) << out;
  // Standard output and standard error share one pipe.
  EXPECT_EQ(files["1"], files["2"]);
  for (const auto& [number, target] : files) {
    if (number != "0") {
      EXPECT_NE(target, files["0"]) << "input pipe also open as fd " << number;
    }
    if (number != "1" && number != "2") {
      EXPECT_NE(target, files["1"]) << "output pipe also open as fd " << number;
    }
  }
  // An engine that quits by itself within the first wait ends as kExited.
  EXPECT_EQ(process->Finish(5000, 5000), TChildProcess::Ending::kExited);
  EXPECT_TRUE(NoChildren());
}

}  // namespace
}  // namespace tav::test
