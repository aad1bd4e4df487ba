#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace tav::test {

namespace fs = std::filesystem;

std::string FindTool(const std::string& name) {
  if (name.find('/') != std::string::npos) return fs::exists(name) ? name : "";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/games:/usr/local/games";
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    fs::path p = fs::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p)) return p.string();
  }
  return "";
}

fs::path SourceDir() {
  const char* s = std::getenv("TAV_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(TAV_SOURCE_DIR_DEFAULT);
}

fs::path BinaryDir() {
  const char* s = std::getenv("TAV_BINARY_DIR");
  return s ? fs::path(s) : fs::path(TAV_BINARY_DIR_DEFAULT);
}

fs::path Fixture(const std::string& name) { return SourceDir() / "tests" / "fixtures" / name; }

bool UnderCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    fs::path p = fs::temp_directory_path() /
                 ("tavtest-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      fPath = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(fPath, ec);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
              int timeoutSeconds) {
  RunResult r;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    r.err = "spawn failed";
    return r;
  }
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
  if (inPipe[1] >= 0) fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true;
  char buf[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { fds[n] = {outPipe[0], POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
    if (inPipe[1] >= 0) { fds[n] = {inPipe[1], POLLOUT, 0}; inIdx = n++; }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, n, 100) <= 0) continue;
    if (outIdx >= 0 && fds[outIdx].revents) {
      ssize_t k = read(outPipe[0], buf, sizeof buf);
      if (k > 0) r.out.append(buf, k); else if (k == 0) outOpen = false;
    }
    if (errIdx >= 0 && fds[errIdx].revents) {
      ssize_t k = read(errPipe[0], buf, sizeof buf);
      if (k > 0) r.err.append(buf, k); else if (k == 0) errOpen = false;
    }
    if (inIdx >= 0 && fds[inIdx].revents) {
      ssize_t k = write(inPipe[1], input.data() + written, input.size() - written);
      if (k > 0) written += k;
      if (k < 0 || written == input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
      }
    }
  }
  if (inPipe[1] >= 0) close(inPipe[1]);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ScriptedPrompts::~ScriptedPrompts() {
  for (const auto& e : fExpected) ADD_FAILURE() << "expected prompt never came: " << e.kind << ": " << e.text;
}

ScriptedPrompts& ScriptedPrompts::Expect(std::string kind, std::string text, Answer answer) {
  fExpected.push_back({std::move(kind), std::move(text), answer});
  return *this;
}

Answer ScriptedPrompts::Take(const std::string& kind, const std::string& text) {
  fSeen.push_back(kind + ": " + text);
  if (fExpected.empty()) {
    ADD_FAILURE() << "unexpected prompt " << kind << ": " << text;
    return Answer::kCancel;
  }
  Expected e = fExpected.front();
  fExpected.pop_front();
  EXPECT_EQ(e.kind, kind) << "prompt text: " << text;
  EXPECT_EQ(e.text, text);
  return e.answer;
}

void ScriptedPrompts::Message(const std::string& text) { Take("message", text); }
void ScriptedPrompts::Information(const std::string& text) { Take("information", text); }
void ScriptedPrompts::Error(const std::string& text) { Take("error", text); }
Answer ScriptedPrompts::Question(const std::string& text, bool) { return Take("question", text); }
Answer ScriptedPrompts::Confirm(const std::string& text) { return Take("confirm", text); }
void ScriptedPrompts::Beep() { Take("beep", ""); }

}  // namespace tav::test
