/*
 * Starts a program as a child process on pipes with posix_spawn, then gives non-blocking,
 * time-limited access to its input and output, and ends it in stages. Start creates the pipes, has
 * PrepareSpawn describe the child's standard handles, process group and signal state, and keeps
 * only our ends. Write and CloseInput share fInput under fInputMutex. ReadLines and ReadBytes go
 * through ReadSome, which closes a stream's descriptor once it ends. Finish closes the input and
 * waits in WaitForExit, which keeps DrainOutput emptying the pipes; it then escalates to SIGTERM
 * and SIGKILL on the group and reaps the child once, so a later call from the destructor does
 * nothing.
 */
#include "engine_client/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// Passed to the spawn calls so the child inherits our environment unchanged.
extern char** environ;

namespace tav {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// Output read and thrown away while a child is leaving (it may report
// something while saving its files); more than this is a flood.
constexpr std::size_t kMaxDrainedBytes = 1024 * 1024;

SteadyTime After(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

int MsUntil(SteadyTime deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Clamped at zero so a passed deadline reads as no time left; poll treats a negative timeout as
  // waiting forever.
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  // Setting -1 makes a repeated close harmless; every descriptor field and pipe end here uses -1
  // to mean closed.
  fd = -1;
}

void ClosePipe(int fds[2]) {
  CloseDescriptor(fds[0]);
  CloseDescriptor(fds[1]);
}

void SetNonBlocking(int fd) {
  // Runs after the spawn and only on our ends, which are separate open file descriptions from the
  // child's, so the child's standard handles stay blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Signals whose disposition the child must not inherit from us.
void DefaultSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&set, sig);
}

// The spawn attributes and file actions for the child's standard handles.
int PrepareSpawn(const TChildOptions& options, int in[2], int out[2], int err[2],
                 posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
  // Each step runs only while rc is still 0, so the first failing call's error number is what is
  // returned.
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  DefaultSignals(defaults);
  // dup2 onto 0, 1 and 2 clears O_CLOEXEC on the new descriptors, so these copies are the only
  // pipe ends that survive the exec.
  int rc = posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (rc == 0) {
    switch (options.errors) {
      case TChildOptions::Errors::kIntoOutput:
        // Standard output and standard error share one pipe, so error text arrives mixed into the
        // lines that are read.
        rc = posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        break;
      case TChildOptions::Errors::kSeparate:
        rc = posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        break;
      case TChildOptions::Errors::kDiscarded:
        rc = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        break;
    }
  }
  if (rc == 0 && !options.folder.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  }
  // Group 0 makes a new group whose id is the child's pid; this is the group that kill(-fPid, ...)
  // in Finish signals.
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes, 0);
  // An empty mask keeps anything blocked in the spawning thread from staying blocked in the child.
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attributes, &noSignals);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (rc == 0) {
    rc = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  return rc;
}

}  // namespace

std::unique_ptr<TChildProcess> TChildProcess::Start(const TChildOptions& options,
                                                    TChildStartFailure* failure) {
  using Step = TChildStartFailure::Step;
  auto fail = [&](Step step, int error) {
    if (failure) *failure = {step, error};
    return nullptr;
  };
  // argv[0] is needed below as the program to run.
  if (options.arguments.empty()) return fail(Step::kSetup, EINVAL);

  int out[2] = {-1, -1}, in[2] = {-1, -1}, err[2] = {-1, -1};
  // O_CLOEXEC is set when the pipe is created, so a process spawned meanwhile by another thread
  // cannot inherit these ends.
  if (pipe2(out, O_CLOEXEC) != 0) return fail(Step::kOutputPipe, errno);
  if (pipe2(in, O_CLOEXEC) != 0) {
    const int error = errno;
    ClosePipe(out);
    return fail(Step::kInputPipe, error);
  }
  // The error pipe exists only for kSeparate; otherwise err stays {-1, -1} and closing it is a
  // no-op.
  if (options.errors == TChildOptions::Errors::kSeparate && pipe2(err, O_CLOEXEC) != 0) {
    const int error = errno;
    ClosePipe(out);
    ClosePipe(in);
    return fail(Step::kErrorPipe, error);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Records which stage rc came from, so the failure reads kSetup or kSpawn.
  Step step = Step::kSetup;
  int rc = PrepareSpawn(options, in, out, err, actions, attributes);
  pid_t pid = 0;
  if (rc == 0) {
    step = Step::kSpawn;
    // argv points into the strings of options.arguments; const_cast only fits the POSIX signature.
    std::vector<char*> argv;
    for (const std::string& argument : options.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    rc = options.searchPath
             ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
             : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The spawn functions return an error number instead of setting errno, so rc goes straight into
  // the failure.
  if (rc != 0) {
    ClosePipe(in);
    ClosePipe(out);
    ClosePipe(err);
    return fail(step, rc);
  }
  // Our copies of the child's ends go, so end of file is seen when it exits.
  CloseDescriptor(in[0]);
  CloseDescriptor(out[1]);
  CloseDescriptor(err[1]);
  SetNonBlocking(out[0]);
  SetNonBlocking(in[1]);
  if (err[0] >= 0) SetNonBlocking(err[0]);
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<TChildProcess>(new TChildProcess(pid, in[1], out[0], err[0]));
}

TChildProcess::~TChildProcess() {
  // With both waits 0: input closed, SIGTERM at once if the child has not exited, then SIGKILL and
  // a wait without limit.
  if (!fFinished) Finish(0, 0);
}

// ---- input ----

int TChildProcess::Write(std::string_view data, int waitMs) {
  // Held for the whole write, so CloseInput cannot close fInput halfway through.
  std::lock_guard<std::mutex> lock(fInputMutex);
  if (fInput < 0) return EBADF;

  // A write to a pipe whose reader has gone raises SIGPIPE, which would end
  // the whole program: keep it blocked in this thread and swallow it.
  sigset_t pipeSignal, previousMask, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
  sigpending(&pending);
  // Notes whether SIGPIPE was already pending, so only a signal raised by this write is taken away
  // below.
  const bool wasPending = sigismember(&pending, SIGPIPE);

  const SteadyTime deadline = After(waitMs);
  std::size_t done = 0;
  int error = 0;
  while (done < data.size()) {
    ssize_t n = write(fInput, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Example: with waitMs 0 the first EAGAIN finds no time left and returns ETIMEDOUT; the
      // result of poll is not needed, since the loop retries the write.
      int left = MsUntil(deadline);
      if (left == 0) {
        error = ETIMEDOUT;
        break;
      }
      pollfd p{fInput, POLLOUT, 0};
      poll(&p, 1, left);
    } else {
      // A zero-byte write of a non-empty buffer counts as EIO.
      error = n < 0 ? errno : EIO;
      break;
    }
  }
  if (error == EPIPE && !wasPending) {
    timespec zero{0, 0};
    // The SIGPIPE our write raised is pending while blocked; a zero timeout takes it off without
    // waiting, so restoring the mask cannot deliver it.
    sigtimedwait(&pipeSignal, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  return error;
}

int TChildProcess::WriteLine(const std::string& text, int waitMs) {
  // One Write call, so the line and its feed go out under one hold of the lock.
  return Write(text + "\n", waitMs);
}

void TChildProcess::CloseInput() {
  std::lock_guard<std::mutex> lock(fInputMutex);
  CloseDescriptor(fInput);
}

// ---- output ----

TChildProcess::TRead TChildProcess::ReadSome(int& descriptor, char* buffer, std::size_t size) {
  TRead result;
  if (descriptor < 0) {
    // A closed stream keeps answering ended with no bytes, so callers may go on reading after the
    // end.
    result.ended = true;
    return result;
  }
  for (;;) {
    const ssize_t n = read(descriptor, buffer, size);
    if (n > 0) {
      result.bytes = static_cast<std::size_t>(n);
      return result;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return result;
    // read returning 0 is the end of the stream (error 0); either way the descriptor, passed by
    // reference, becomes -1.
    result.error = n < 0 ? errno : 0;
    result.ended = true;
    CloseDescriptor(descriptor);
    return result;
  }
}

bool TChildProcess::WaitForOutput(int timeoutMs) {
  pollfd waitFor[2];
  nfds_t count = 0;
  for (int fd : {fOutput, fErrors}) {
    if (fd >= 0) waitFor[count++] = {fd, POLLIN, 0};
  }
  if (count == 0) return false;
  for (;;) {
    // EINTR restarts poll with the full timeout again.
    const int n = poll(waitFor, count, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // A pipe whose writer has gone reports POLLHUP, so an ended stream also yields true.
    return n > 0;
  }
}

TChildProcess::TRead TChildProcess::ReadLines(std::vector<TEngineLine>& lines,
                                              std::size_t maxBytes) {
  // The buffer only grows and is reused by each later read.
  if (fBuffer.size() < maxBytes) fBuffer.resize(maxBytes);
  const TRead result = ReadSome(fOutput, fBuffer.data(), maxBytes);
  if (result.bytes > 0) fSplitter.Feed(fBuffer.data(), result.bytes, lines);
  if (result.ended) fSplitter.Finish(lines);
  return result;
}

TChildProcess::TRead TChildProcess::ReadBytes(Stream stream, std::string& text,
                                              std::size_t maxBytes) {
  const std::size_t had = text.size();
  text.resize(had + maxBytes);
  const TRead result =
      ReadSome(stream == Stream::kOutput ? fOutput : fErrors, text.data() + had, maxBytes);
  // Grown by maxBytes for the read, then cut back to what came; EAGAIN appends nothing.
  text.resize(had + result.bytes);
  return result;
}

// ---- stop ----

void TChildProcess::DrainOutput() {
  char buffer[4096];
  for (int* fd : {&fOutput, &fErrors}) {
    // fDrained adds up over every call for this object's life. Example: a child writing 2 MiB
    // while quitting has its stream closed once the total passes 1 MiB.
    while (*fd >= 0) {
      const ssize_t n = read(*fd, buffer, sizeof buffer);
      if (n > 0) fDrained += static_cast<std::size_t>(n);
      if (n > 0 && fDrained <= kMaxDrainedBytes) continue;
      if (n < 0 && errno == EINTR) continue;
      // At the end, or a child that keeps writing instead of leaving: with
      // our end closed, its next write fails.
      if (n >= 0 || errno != EAGAIN) CloseDescriptor(*fd);
      break;
    }
  }
}

bool TChildProcess::WaitForExit(int waitMs) {
  // A negative waitMs means no deadline: the check below is skipped for it.
  const SteadyTime deadline = After(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the child a zombie, so its group id stays reserved until the final kill and
    // waitpid in Finish.
    int rc = waitid(P_PID, static_cast<id_t>(fPid), &info, WEXITED | WNOHANG | WNOWAIT);
    // With WNOHANG and nothing exited yet, si_pid stays at its zero initial value.
    if (rc == 0 && info.si_pid == fPid) return true;
    if (rc != 0 && errno == ECHILD) return true;  // reaped elsewhere (SIGCHLD ignored)
    if (waitMs >= 0 && MsUntil(deadline) == 0) return false;
    // Waits up to 10 ms for output; with both streams closed it sleeps 10 ms instead, so the loop
    // never spins.
    if (!WaitForOutput(10) && fOutput < 0 && fErrors < 0) poll(nullptr, 0, 10);
    DrainOutput();
  }
}

TChildProcess::Ending TChildProcess::Finish(int quitWaitMs, int terminateWaitMs) {
  // Once reaped, the process id and its group id may belong to others.
  if (fFinished) return fEnding;
  // Set before any waiting, so a second call returns fEnding instead of signalling a pid that may
  // be reused.
  fFinished = true;
  CloseInput();
  Ending ending = Ending::kExited;
  if (!WaitForExit(quitWaitMs)) {
    ending = Ending::kTerminated;
    // The negative pid signals the whole process group.
    kill(-fPid, SIGTERM);
    if (!WaitForExit(terminateWaitMs)) {
      ending = Ending::kKilled;
      kill(-fPid, SIGKILL);
      // After SIGKILL the child must exit, so no limit is needed.
      WaitForExit(-1);
    }
  }
  // The child is a zombie now, so its group id cannot have been reused:
  // anything it left running in its group would become an orphan.
  kill(-fPid, SIGKILL);
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(fPid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped == fPid) {
    // Example: exit code 3 gives 3, death by signal 9 gives 137. If waitpid did not return fPid,
    // fExitCode stays -1.
    fExitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                      : -1;
  }
  // Closed after reaping; anything still unread is discarded.
  CloseDescriptor(fOutput);
  CloseDescriptor(fErrors);
  fEnding = ending;
  return ending;
}

}  // namespace tav
