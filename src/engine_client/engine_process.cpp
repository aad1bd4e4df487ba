#include "engine_client/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

extern char** environ;

namespace tav {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Output read and thrown away while an engine is leaving (it may report
// something while saving its files); more than this is a flood.
constexpr size_t kMaxDrainedBytes = 1024 * 1024;

SteadyTime After(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

int MsUntil(SteadyTime deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::string SpawnErrorText(int code, const std::string& folder) {
  switch (code) {
    case ENOENT:
      return "Could not find the engine in " + folder + ". (" + std::to_string(code) + ")";
    case ENOMEM:
    case EAGAIN:
      return "There was not enough memory to run the engine.";
    default:
      return "Could not run the engine from " + folder + ". (" + std::to_string(code) + ")";
  }
}

void CloseBoth(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

// Signals whose disposition the engine must not inherit from us (an ignored
// SIGPIPE or SIGTERM would survive the exec).
void DefaultSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&set, sig);
}

}  // namespace

std::unique_ptr<TChessEngineProcess> TChessEngineProcess::Start(const std::string& engineFileName,
                                                                std::string& message) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Absolute, because the child changes its folder before the executable is looked up.
  fs::path path = engineFileName.empty() ? fs::path() : fs::absolute(engineFileName, ec);
  struct stat st {};
  if (path.empty() || ec || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    message = "The engine file could not be found. " + engineFileName;
    return nullptr;
  }
  const std::string folder = path.parent_path().string();

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    message = "Problem with CreatePipe(hChildStdoutRd...)  GetLastError=" + std::to_string(errno);
    return nullptr;
  }
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    message = "Problem with CreatePipe(hChildStdinRd...)  GetLastError=" + std::to_string(errno);
    CloseBoth(out);
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  DefaultSignals(defaults);
  int rc = posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes, 0);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &noSignals);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  if (rc != 0) {
    message =
        "There was a problem loading the engine from " + folder + ". (" + std::to_string(rc) + ")";
  } else {
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    if (rc != 0) message = SpawnErrorText(rc, folder);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc == 0) {
    // Our copies of the child's ends go, so end of file is seen when the engine exits.
    close(in[0]);
    close(out[1]);
    fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
    fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<TChessEngineProcess>(new TChessEngineProcess(pid, in[1], out[0]));
  }
  CloseBoth(in);
  CloseBoth(out);
  return nullptr;
}

TChessEngineProcess::~TChessEngineProcess() {
  if (!fFinished) Finish(0, 0);
}

int TChessEngineProcess::WriteLine(const std::string& text, int waitMs) {
  const std::string data = text + "\n";
  std::lock_guard<std::mutex> lock(fInputMutex);
  if (fInput < 0) return EBADF;

  // A write to a pipe whose reader has gone raises SIGPIPE, which would end
  // the whole program: keep it blocked in this thread and swallow it.
  sigset_t pipeSignal, previousMask, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE);

  const SteadyTime deadline = After(waitMs);
  size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    ssize_t n = write(fInput, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      int left = MsUntil(deadline);
      if (left == 0) {
        error = ETIMEDOUT;
        break;
      }
      pollfd p{fInput, POLLOUT, 0};
      poll(&p, 1, left);
    } else {
      error = n < 0 ? errno : EIO;
      break;
    }
  }
  if (error == EPIPE && !wasPending) {
    timespec zero{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  return error;
}

void TChessEngineProcess::DrainOutput() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fOutput, buffer, sizeof buffer);
    if (n > 0) fDrained += static_cast<size_t>(n);
    if (n > 0 && fDrained <= kMaxDrainedBytes) continue;
    if (n < 0 && (errno == EINTR)) continue;
    // At the end, or an engine that keeps writing instead of leaving: with
    // our end closed, its next write fails.
    if (n >= 0 || errno != EAGAIN) {
      close(fOutput);
      fOutput = -1;
    }
    return;
  }
}

bool TChessEngineProcess::WaitForExit(int waitMs) {
  const SteadyTime deadline = After(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    siginfo_t info{};
    int rc = waitid(P_PID, static_cast<id_t>(fPid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid == fPid) return true;
    if (rc != 0 && errno == ECHILD) return true;  // reaped elsewhere (SIGCHLD ignored)
    if (waitMs >= 0 && MsUntil(deadline) == 0) return false;
    if (fOutput >= 0) {
      pollfd p{fOutput, POLLIN, 0};
      poll(&p, 1, 10);
      DrainOutput();
    } else {
      poll(nullptr, 0, 10);
    }
  }
}

TChessEngineProcess::Ending TChessEngineProcess::Finish(int quitWaitMs, int terminateWaitMs) {
  fFinished = true;
  {
    std::lock_guard<std::mutex> lock(fInputMutex);
    if (fInput >= 0) close(fInput);
    fInput = -1;
  }
  Ending ending = Ending::kExited;
  if (!WaitForExit(quitWaitMs)) {
    ending = Ending::kTerminated;
    kill(-fPid, SIGTERM);
    if (!WaitForExit(terminateWaitMs)) {
      ending = Ending::kKilled;
      kill(-fPid, SIGKILL);
      WaitForExit(-1);
    }
  }
  // The engine is a zombie now, so its group id cannot have been reused:
  // anything it left running in its group would become an orphan.
  kill(-fPid, SIGKILL);
  int status = 0;
  while (waitpid(fPid, &status, 0) < 0 && errno == EINTR) {
  }
  if (fOutput >= 0) close(fOutput);
  fOutput = -1;
  return ending;
}

}  // namespace tav
