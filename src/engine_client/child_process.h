#pragma once
// A program run as a child process on pipes. No shell is involved: the
// program gets exactly the arguments given. It runs in a process group of
// its own, so it can be ended as a whole, with the default handling of the
// signals a parent may have changed (an ignored SIGPIPE or SIGTERM would
// survive the exec) and none blocked. The pipes are opened with O_CLOEXEC,
// so the child holds them only as its standard handles, and our ends are
// non-blocking.
//
// Threads: writing and CloseInput are safe from any thread; reading and
// Finish belong to one thread at a time.
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine_client/line_splitter.h"

namespace tav {

struct TChildOptions {
  // arguments[0] is the program: a path, or with searchPath a name looked up
  // in PATH as a shell would.
  std::vector<std::string> arguments;
  bool searchPath = false;
  // The child's working folder; empty keeps ours.
  std::string folder;
  // Where the child's standard error goes.
  enum class Errors { kIntoOutput, kSeparate, kDiscarded };
  Errors errors = Errors::kIntoOutput;
};

// Where a start failed and the errno value it failed with.
struct TChildStartFailure {
  enum class Step { kOutputPipe, kInputPipe, kErrorPipe, kSetup, kSpawn };
  Step step = Step::kSpawn;
  int error = 0;
};

class TChildProcess {
 public:
  // Starts the program. On failure returns nullptr and fills failure;
  // nothing is left running and no descriptor stays open.
  static std::unique_ptr<TChildProcess> Start(const TChildOptions& options,
                                              TChildStartFailure* failure = nullptr);

  // Ends the child at once (SIGTERM, then SIGKILL on its group) if Finish
  // was not called.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return fPid; }

  // ---- input ----
  // Writes the data, waiting at most waitMs for room in the pipe. Returns 0
  // or an errno value (EPIPE when the child closed its input, ETIMEDOUT when
  // it did not read in time, EBADF after CloseInput). Never raises SIGPIPE.
  int Write(std::string_view data, int waitMs);
  // Writes text followed by one line feed, as Write.
  int WriteLine(const std::string& text, int waitMs);
  // The child sees end of file on its input.
  void CloseInput();

  // ---- output ----
  enum class Stream { kOutput, kErrors };
  struct TRead {
    std::size_t bytes = 0;  // read by this call; 0 with !ended: nothing was waiting
    bool ended = false;     // the stream reached its end or failed; its descriptor is closed
    int error = 0;          // errno of a failed read
  };
  // The descriptor of a stream to wait on with poll, -1 once it has ended
  // (and always for kErrors unless the errors are kept separate).
  int Descriptor(Stream stream) const { return stream == Stream::kOutput ? fOutput : fErrors; }
  // Waits up to timeoutMs until a stream still open has something to read or
  // has ended. False when the time ran out or no stream is open.
  bool WaitForOutput(int timeoutMs);
  // One non-blocking read of at most maxBytes of the output, cut into lines
  // by the line splitter; the completed lines are appended. Once the output
  // ends, text after its last line feed comes as a last line.
  TRead ReadLines(std::vector<TEngineLine>& lines, std::size_t maxBytes = kReadChunk);
  // One non-blocking read of at most maxBytes of a stream, appended as it
  // came. Read a stream either as lines or as bytes, not both.
  TRead ReadBytes(Stream stream, std::string& text, std::size_t maxBytes = kReadChunk);

  // ---- stop ----
  enum class Ending { kExited, kTerminated, kKilled };
  // Closes the child's input (a program that quits on "quit" should have
  // been sent it first), keeps draining and discarding its output so a last
  // write cannot block it, and waits up to quitWaitMs for it to exit; then
  // SIGTERM on the process group and up to terminateWaitMs more; then
  // SIGKILL. Whatever is left in the group once the child has exited is
  // killed too, and the child is reaped. Read what is wanted first. A second
  // call only returns the first one's answer.
  Ending Finish(int quitWaitMs, int terminateWaitMs);
  // After Finish: the exit status, or 128 + the number of the signal that
  // ended the child.
  int ExitCode() const { return fExitCode; }

  static constexpr std::size_t kReadChunk = 64 * 1024;

 private:
  TChildProcess(pid_t pid, int input, int output, int errors)
      : fPid(pid), fInput(input), fOutput(output), fErrors(errors) {}
  TRead ReadSome(int& descriptor, char* buffer, std::size_t size);
  bool WaitForExit(int waitMs);  // true once the child has exited (not yet reaped)
  void DrainOutput();

  pid_t fPid;
  std::mutex fInputMutex;  // guards fInput against a close during a write
  int fInput;
  int fOutput;
  int fErrors;
  TEngineLineSplitter fSplitter;
  std::vector<char> fBuffer;
  std::size_t fDrained = 0;
  bool fFinished = false;
  Ending fEnding = Ending::kExited;
  int fExitCode = -1;
};

}  // namespace tav
