/*
 * Connects the client to a UCI chess engine run as a child process and keeps one reader thread per
 * connection. Connect starts the process and its ReadEngineOutput thread, sends the startup
 * commands, then waits on fChanged for the engine's first output, its initialisation and its
 * readiness. fMutex guards fProcess, the session, the log and the queue of pending messages; the
 * reader feeds lines into fSession under it and notifies fChanged. Messages queued by Report are
 * shown later by DeliverMessages, outside the lock. A conversation ends from our side in
 * EndConversation or from the engine's in EngineLost; whichever takes fProcess first shuts the
 * process down.
 */
#include "engine_client/engine_controller.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tav {
namespace {

// Bytes read per wake-up before the stop flag is looked at again; each read
// of at most TChildProcess::kReadChunk hands its lines over under the lock.
constexpr std::size_t kMaxBytesPerPoll = 1024 * 1024;

}  // namespace

TChessEngineController::TChessEngineController(Prompts& prompts, Clock& clock,
                                               TEngineClientOptions options)
    : fPrompts(prompts), fOptions(options), fLog(clock), fSession(fLog) {}

TChessEngineController::~TChessEngineController() {
  EndConversation(false);
  StopReader();
}

void TChessEngineController::Report(const std::string& message) {
  // Every caller here holds fMutex; the message is shown later by DeliverMessages, so Prompts is
  // never called under the lock.
  fPendingMessages.push_back(message);
}

void TChessEngineController::SetStartupCommands(bool sendStartupCommands,
                                                std::vector<std::string> commands) {
  std::lock_guard<std::mutex> lock(fMutex);
  // Takes effect on the next Connect, which copies the list under the lock.
  fSendStartupCommands = sendStartupCommands;
  fStartupCommands = std::move(commands);
}

void TChessEngineController::SetPieceLetters(const TPieceLetters& letters) {
  std::lock_guard<std::mutex> lock(fMutex);
  fSession.SetPieceLetters(letters);
}

bool TChessEngineController::Connect(const std::string& engineFileName) {
  std::vector<std::string> startupCommands;
  bool alreadyConnected = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    alreadyConnected = fProcess != nullptr;
    if (alreadyConnected) Report("Problem with ConnectViaPipes()");
  }
  if (alreadyConnected) {
    DeliverMessages();
    // A second Connect while connected reports the problem but still answers true.
    return true;
  }
  // A reader whose engine ended leaves its thread joinable; assigning a new std::thread to a
  // joinable fReader would call std::terminate.
  StopReader();  // of a conversation that ended on the engine's side

  std::string problem;
  ProcessPtr process = StartChessEngine(engineFileName, problem);
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Begun even when the start failed, so the analysis carries the file name either way.
    fSession.Begin();
    fSession.Analysis().EngineFileName = engineFileName;
    if (process) {
      fProcess = process;
      fEngineSentSomething = false;
      if (fSendStartupCommands) startupCommands = fStartupCommands;
    } else {
      Report(problem);
      Report("Problem with ConnectViaPipes()");
    }
  }
  if (!process) {
    DeliverMessages();
    return false;
  }
  // If eventfd fails it returns -1; poll ignores a negative descriptor and StopReader skips the
  // write, so the reader then sees the stop flag within PollMs.
  fWakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The reader holds its own copy of the pointer, so the process outlives fProcess being reset.
  fReader = std::thread(&TChessEngineController::ReadEngineOutput, this, process, fWakeDescriptor);

  using std::chrono::milliseconds;
  // True once the reader or a disconnection has replaced fProcess; read only under the lock, and
  // it ends every wait below early.
  auto gone = [&] { return fProcess != process; };
  std::unique_lock<std::mutex> lock(fMutex);
  fChanged.wait_for(lock, milliseconds(fOptions.SpeakWaitMs),
                    [&] { return fEngineSentSomething || gone(); });
  lock.unlock();
  // Sent without the lock, which SendLine takes itself.
  for (const std::string& command : startupCommands) SendLine(command);

  // One deadline for both waits. Example: HandshakeWaitMs 5000 and initialisation after 4000 ms
  // leave 1000 ms for readiness.
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(fOptions.HandshakeWaitMs);
  lock.lock();
  fChanged.wait_until(lock, deadline, [&] { return fSession.UciInitialized() || gone(); });
  lock.unlock();
  SendLine("isready");
  lock.lock();
  fChanged.wait_until(lock, deadline, [&] { return fSession.UciReady() || gone(); });
  // Not reported when gone, since EngineLost has reported that already.
  if (!gone() && !fSession.UciReady()) Report("The UCI engine is not ready.");
  lock.unlock();

  DeliverMessages();
  // May be false if the engine died during the handshake.
  return Connected();
}

void TChessEngineController::Disconnect(bool abortConnection) {
  EndConversation(abortConnection);
  DeliverMessages();
}

void TChessEngineController::EndConversation(bool abortConnection) {
  ProcessPtr process;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // Taking fProcess under the lock stops the reader handing over lines and makes EngineLost
    // leave the shutdown to this call.
    process = std::move(fProcess);
    fSession.ClearAnalysis();
    if (process && !abortConnection) fLog.WriteToLog(true, "quit");
  }
  // Wakes a Connect waiting in another thread, whose gone() is now true.
  fChanged.notify_all();
  // Joined before Finish, which reads the same descriptors; reading belongs to one thread at a
  // time.
  StopReader();
  if (!process) return;
  // An abort skips "quit"; Finish still closes the input and escalates.
  if (!abortConnection) process->WriteLine("quit", fOptions.WriteWaitMs);
  process->Finish(fOptions.QuitWaitMs, fOptions.TerminateWaitMs);
}

void TChessEngineController::StopReader() {
  if (fReader.joinable()) {
    // The flag is set first; the eventfd write then makes poll return so the reader sees it.
    fStopReader = true;
    const std::uint64_t one = 1;
    if (fWakeDescriptor >= 0 && write(fWakeDescriptor, &one, sizeof one) < 0) {
      // The reader still sees the flag within one poll interval.
    }
    fReader.join();
  }
  // Closed only after the join, so the reader never polls a closed or reused descriptor.
  if (fWakeDescriptor >= 0) close(fWakeDescriptor);
  fWakeDescriptor = -1;
  fStopReader = false;
}

bool TChessEngineController::Connected() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fProcess != nullptr;
}

bool TChessEngineController::EngineReady() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fProcess != nullptr && fSession.UciReady();
}

pid_t TChessEngineController::GetEngineProcessId() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fProcess ? fProcess->Pid() : 0;
}

void TChessEngineController::SendLine(const std::string& command) {
  // Cut at the first CR, LF or NUL (the length 3 keeps the NUL in the set). Example: "go\r\nquit"
  // sends only "go"; "\nx" sends nothing.
  const std::string line = command.substr(0, command.find_first_of(std::string("\r\n\0", 3)));
  if (line.empty()) return;
  ProcessPtr process;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fProcess) return;
    // Copied so the write runs outside the lock while the process stays alive.
    process = fProcess;
    fLog.WriteToLog(true, line);
  }
  const int error = process->WriteLine(line, fOptions.WriteWaitMs);
  // A closed pipe means the engine has gone; the reader reports that once.
  if (error != 0 && error != EPIPE && error != EBADF) {
    std::lock_guard<std::mutex> lock(fMutex);
    Report("Problem with WriteFile(hChildStdinWrDup...)  GetLastError=" + std::to_string(error));
  }
}

void TChessEngineController::SendCommand(const std::string& command) {
  SendLine(command);
  DeliverMessages();
}

bool TChessEngineController::SendEPDPositionToEngine(const std::string& epd,
                                                     int numberOfPliesPlayed,
                                                     bool ignoreIfAlreadyAnalyzingThisPosition) {
  std::vector<std::string> commands;
  bool accepted = false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fProcess) return false;
    // The session decides the commands under the lock; they are sent after it is released.
    commands = fSession.AnalysePosition(epd, numberOfPliesPlayed,
                                        ignoreIfAlreadyAnalyzingThisPosition, accepted);
  }
  for (const std::string& command : commands) SendLine(command);
  DeliverMessages();
  return accepted;
}

void TChessEngineController::StopAnalyzing() {
  std::vector<std::string> commands;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fProcess) return;
    commands = fSession.StopAnalyzing();
  }
  for (const std::string& command : commands) SendLine(command);
  DeliverMessages();
}

void TChessEngineController::StartTalkingWithThisWindow(TEngineConversationOwner* window) {
  if (fCurrentClientWindow && fCurrentClientWindow != window) {
    // Only one window talks with the engine; the previous one is told to stop first.
    fCurrentClientWindow->StopChessEngineConversation();
  }
  fCurrentClientWindow = window;
}

void TChessEngineController::StopTalkingWithThisWindow(TEngineConversationOwner* window) {
  if (fCurrentClientWindow == window) fCurrentClientWindow = nullptr;
}

TEngineAnalysis TChessEngineController::GetAnalysis() const {
  std::lock_guard<std::mutex> lock(fMutex);
  TEngineAnalysis analysis = fSession.Analysis();
  // Filled from fProcess at the moment of copying.
  analysis.Connected = fProcess != nullptr;
  return analysis;
}

void TChessEngineController::SetEngineNickname(const std::string& nickname) {
  std::lock_guard<std::mutex> lock(fMutex);
  fSession.Analysis().EngineNickname = nickname;
  ++fSession.Analysis().Version;
}

void TChessEngineController::SetLogFileName(const std::string& logFileName) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fLog.SetLogFileName(logFileName))
      Report("TChessEngineController.SetLogFileName() failed.");
  }
  DeliverMessages();
}

void TChessEngineController::WriteToLog(bool toEngine, const std::string& text) {
  std::lock_guard<std::mutex> lock(fMutex);
  fLog.WriteToLog(toEngine, text);
}

std::string TChessEngineController::EngineTimeStamp() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLog.EngineTimeStamp();
}

void TChessEngineController::DeliverMessages() {
  // A nested call, such as one made from inside Information, returns at once and the outer loop
  // delivers the rest; Guard clears the flag on every exit.
  if (fDeliveringMessages) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(fDeliveringMessages);
  for (;;) {
    std::string message;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      // Each message is taken out under the lock and shown without it, so Information may call
      // back into the controller.
      if (fPendingMessages.empty()) return;
      message = std::move(fPendingMessages.front());
      fPendingMessages.pop_front();
    }
    fPrompts.Information(message);
  }
}

void TChessEngineController::ReadEngineOutput(ProcessPtr process, int wakeDescriptor) {
  std::vector<TEngineLine> lines;
  while (!fStopReader) {
    pollfd waitFor[2] = {{process->Descriptor(TChildProcess::Stream::kOutput), POLLIN, 0},
                         {wakeDescriptor, POLLIN, 0}};
    // The result of poll is not needed: ReadLines does not block and yields 0 bytes when nothing
    // is waiting.
    poll(waitFor, 2, fOptions.PollMs);
    // Drain what is there without blocking; a flood yields after a while.
    std::size_t taken = 0;
    // Example: with kReadChunk 64 KiB, at most 16 full reads happen per wake-up before poll runs
    // again.
    while (!fStopReader && taken < kMaxBytesPerPoll) {
      lines.clear();
      const TChildProcess::TRead read = process->ReadLines(lines);
      if (read.ended) {
        // At the end or on a read error the thread ends; StopReader joins it later.
        EngineLost(process, read.error);
        return;
      }
      if (read.bytes == 0) break;
      taken += read.bytes;
      {
        std::lock_guard<std::mutex> lock(fMutex);
        // No EngineLost here: whoever took fProcess finishes the process.
        if (fProcess != process) return;  // the conversation is being ended
        for (const TEngineLine& line : lines) fSession.HandleLine(line);
        // Ends Connect's first wait for the engine's output.
        fEngineSentSomething = true;
      }
      fChanged.notify_all();
    }
  }
}

void TChessEngineController::EngineLost(const ProcessPtr& process, int error) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fProcess != process) return;  // a disconnection is under way and finishes it
    // Makes Connected false and ends Connect's waits through gone().
    fProcess.reset();
    fSession.ClearAnalysis();
    // End of file on the output pipe stands for the broken pipe of a dead engine.
    if (error == 0) {
      Report("Problem with PeekNamedPipe(...)  GetLastError=" + std::to_string(EPIPE));
    } else {
      Report("Problem in CheckPipes() with ReadFile(...)  GetLastError=" + std::to_string(error));
    }
  }
  fChanged.notify_all();
  // Runs on the reader thread outside the lock; it is the only reader left, so Finish does not
  // race with reads.
  process->Finish(fOptions.QuitWaitMs, fOptions.TerminateWaitMs);
}

}  // namespace tav
