#pragma once
// A chess engine run as a child process: its standard input and output are
// pipes, standard error goes into the output pipe, it runs in the folder of
// its executable and in a process group of its own, so it can be ended as a
// whole. No shell is involved: the executable is started with its path as the
// only argument.
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

namespace tav {

class TChessEngineProcess {
 public:
  // Starts the executable. On failure returns nullptr and sets message to the
  // text to show the user; nothing is left running and no descriptor stays open.
  static std::unique_ptr<TChessEngineProcess> Start(const std::string& engineFileName,
                                                    std::string& message);

  // Ends the engine at once (SIGKILL on its group) if Finish was not called.
  ~TChessEngineProcess();
  TChessEngineProcess(const TChessEngineProcess&) = delete;
  TChessEngineProcess& operator=(const TChessEngineProcess&) = delete;

  pid_t Pid() const { return fPid; }
  // Read end of the engine's output, non-blocking. Read it from one thread only.
  int OutputDescriptor() const { return fOutput; }

  // Writes text followed by one line feed, waiting at most waitMs for room in
  // the pipe. Returns 0 or an errno value (EPIPE when the engine closed its
  // input, ETIMEDOUT when it did not read in time, EBADF after CloseInput).
  // Never raises SIGPIPE. Safe to call from any thread.
  int WriteLine(const std::string& text, int waitMs);

  enum class Ending { kExited, kTerminated, kKilled };
  // Closes the engine's input (it sees end of file), keeps draining its output
  // so a last write cannot block it, and waits up to quitWaitMs for it to exit;
  // then SIGTERM on the process group and up to terminateWaitMs more; then
  // SIGKILL. Whatever is left in the group once the engine has exited is
  // killed too, and the engine is reaped. Call once, after the last read.
  Ending Finish(int quitWaitMs, int terminateWaitMs);

 private:
  TChessEngineProcess(pid_t pid, int input, int output)
      : fPid(pid), fInput(input), fOutput(output) {}
  bool WaitForExit(int waitMs);  // true once the engine has exited (not yet reaped)
  void DrainOutput();

  pid_t fPid;
  std::mutex fInputMutex;  // guards fInput against a close during a write
  int fInput;
  int fOutput;
  size_t fDrained = 0;
  bool fFinished = false;
};

}  // namespace tav
