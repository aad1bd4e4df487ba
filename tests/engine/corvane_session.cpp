#include "corvane_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "support.h"

extern char** environ;

namespace tav::test {

std::filesystem::path CorvanePath() {
  return BinaryDir() / "src" / "engine" / "corvane";
}

CorvaneSession::CorvaneSession(const std::vector<std::string>& args,
                               const std::filesystem::path& workDir) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
  std::string path = CorvanePath().string();
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  int rc = posix_spawn(&fPid, path.c_str(), &fa, nullptr, cargs.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fIn = in[1];
  fOut = out[0];
  fErr = err[0];
  signal(SIGPIPE, SIG_IGN);
  fcntl(fOut, F_SETFL, O_NONBLOCK);
  fcntl(fErr, F_SETFL, O_NONBLOCK);
  if (rc != 0) {
    fPid = -1;
    ADD_FAILURE() << "cannot start " << path;
  }
}

CorvaneSession::~CorvaneSession() {
  if (fPid > 0 && fStatus < 0) {
    kill(fPid, SIGKILL);
    waitpid(fPid, nullptr, 0);
  }
  if (fIn >= 0) close(fIn);
  if (fOut >= 0) close(fOut);
  if (fErr >= 0) close(fErr);
}

void CorvaneSession::Send(const std::string& line) {
  if (fIn < 0) return;
  std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fIn, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

bool CorvaneSession::ReadSome(int timeoutMs) {
  pollfd fds[2];
  int n = 0, outIndex = -1, errIndex = -1;
  if (fOut >= 0) fds[outIndex = n++] = {fOut, POLLIN, 0};
  if (fErr >= 0) fds[errIndex = n++] = {fErr, POLLIN, 0};
  if (n == 0) return false;
  if (poll(fds, nfds_t(n), timeoutMs) <= 0) return fOut >= 0;
  char buf[65536];
  if (errIndex >= 0 && fds[errIndex].revents) {
    ssize_t k = read(fErr, buf, sizeof buf);
    if (k > 0) {
      fErrors.append(buf, size_t(k));
    } else if (k == 0 || errno != EAGAIN) {
      close(fErr);
      fErr = -1;
    }
  }
  if (outIndex >= 0 && fds[outIndex].revents) {
    ssize_t k = read(fOut, buf, sizeof buf);
    if (k > 0) {
      fPartial.append(buf, size_t(k));
      size_t nl;
      while ((nl = fPartial.find('\n')) != std::string::npos) {
        fLines.push_back(fPartial.substr(0, nl));
        fPartial.erase(0, nl + 1);
      }
    } else if (k == 0 || errno != EAGAIN) {
      if (!fPartial.empty()) fLines.push_back(fPartial);
      fPartial.clear();
      close(fOut);
      fOut = -1;
    }
  }
  return fOut >= 0;
}

std::string CorvaneSession::WaitFor(const std::function<bool(const std::string&)>& test,
                                    int limitSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  for (;;) {
    for (; fScanned < fLines.size(); ++fScanned)
      if (test(fLines[fScanned])) return fLines[fScanned++];
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "no expected line within " << limitSeconds << " s";
      return "";
    }
    if (!ReadSome(100) && fScanned == fLines.size()) {
      ADD_FAILURE() << "corvane ended before the expected line";
      return "";
    }
  }
}

std::string CorvaneSession::WaitForPrefix(const std::string& prefix, int limitSeconds) {
  return WaitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, limitSeconds);
}

int CorvaneSession::CountPrefix(const std::string& prefix, size_t from) const {
  int n = 0;
  for (size_t i = from; i < fLines.size(); ++i) n += fLines[i].rfind(prefix, 0) == 0;
  return n;
}

int CorvaneSession::Finish(int limitSeconds) {
  if (fIn >= 0) {
    close(fIn);
    fIn = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  while (fOut >= 0 && std::chrono::steady_clock::now() < deadline) ReadSome(100);
  if (fPid <= 0) return -1;
  int status = 0;
  while (waitpid(fPid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "corvane did not end";
      kill(fPid, SIGKILL);
      waitpid(fPid, &status, 0);
      break;
    }
    usleep(10000);
  }
  fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  while (fErr >= 0 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
    ReadSome(100);
  // Sanitizer builds report faults on standard error and may carry on.
  EXPECT_EQ(fErrors.find("runtime error"), std::string::npos) << fErrors;
  EXPECT_EQ(fErrors.find("Sanitizer"), std::string::npos) << fErrors;
  return fStatus;
}

std::vector<std::string> StockfishLegalMoves(const std::string& stockfish, const std::string& fen) {
  RunResult r = RunProgram({stockfish}, "position fen " + fen + "\ngo perft 1\nquit\n", 60);
  std::vector<std::string> moves;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(": ");
    if (colon >= 4 && colon <= 5 && line.find(' ') == colon + 1)
      moves.push_back(line.substr(0, colon));
  }
  return moves;
}

}  // namespace tav::test
