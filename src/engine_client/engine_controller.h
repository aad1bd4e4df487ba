#pragma once
// The engine controller: runs one UCI engine, performs the handshake, sends
// positions to analyse and keeps the engine's analysis for the windows, which
// read it with GetAnalysis on a timer.
//
// Threads: every public operation is meant for the user-interface thread. A
// reader thread per connection waits for the engine's output (at most the
// poll interval at a time), reads all that is available and hands the lines
// to the UCI session; one mutex guards all shared state and is never held
// while waiting. The reader never calls the user: messages it produces (the
// engine died) wait until DeliverMessages, which every public operation that
// can produce messages also runs on its way out.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/interfaces.h"
#include "core/notation.h"
#include "engine_client/engine_log.h"
#include "engine_client/engine_process.h"
#include "engine_client/uci_session.h"

namespace tav {

// A window that can own the engine conversation.
class TEngineConversationOwner {
 public:
  virtual ~TEngineConversationOwner() = default;
  // Another window takes the engine over: stop showing and feeding it.
  virtual void StopChessEngineConversation() = 0;
};

struct TEngineClientOptions {
  int SpeakWaitMs = 4000;      // for the engine's first output after the start
  int HandshakeWaitMs = 4000;  // for "uciok" and "readyok" together
  int QuitWaitMs = 2000;       // for the engine to exit after "quit" and end of input
  int TerminateWaitMs = 1000;  // after SIGTERM, before SIGKILL
  int WriteWaitMs = 2000;      // for room in the engine's input pipe
  int PollMs = 200;            // longest wait of the reader thread between reads
};

class TChessEngineController {
 public:
  TChessEngineController(Prompts& prompts, Clock& clock, TEngineClientOptions options = {});
  // Disconnects (with "quit"); pending messages are dropped.
  ~TChessEngineController();
  TChessEngineController(const TChessEngineController&) = delete;
  TChessEngineController& operator=(const TChessEngineController&) = delete;

  // Preferences: whether to send the start-up commands, and the commands
  // (empty entries are skipped; each is sent as one line, cut at a line break).
  void SetStartupCommands(bool sendStartupCommands, std::vector<std::string> commands);
  // Letters of the notation written into the variations.
  void SetPieceLetters(const TPieceLetters& letters);

  // Starts the engine and performs the handshake. True when the engine runs
  // afterwards (also when it did not answer "readyok" in time, which is
  // reported). While connected, a second Connect only reports the problem.
  bool Connect(const std::string& engineFileName);
  // Ends the conversation: "quit" unless abortConnection, end of input, and
  // an engine that does not exit in time is terminated and then killed with
  // its whole process group. Returns once the engine has been reaped.
  void Disconnect(bool abortConnection = false);
  bool Connected() const;
  // Connected, and the engine answered the handshake ("readyok").
  bool EngineReady() const;

  // Starts the analysis of a position (FEN or EPD). Does nothing when not
  // connected or when ignoreIfAlreadyAnalyzingThisPosition is set and the
  // position is the one under analysis. False when the text is not a
  // playable position: the analysis is then stopped and cleared.
  bool SendEPDPositionToEngine(const std::string& epd, int numberOfPliesPlayed,
                               bool ignoreIfAlreadyAnalyzingThisPosition = true);
  // Pauses the analysis; the values stay, and the same position can be sent again.
  void StopAnalyzing();
  // One command line to the engine (text from a line break on is not sent).
  void SendCommand(const std::string& command);

  // The window that shows the analysis; a previous owner is told to stop.
  void StartTalkingWithThisWindow(TEngineConversationOwner* window);
  // A closing window lets go (nothing happens if it is not the owner).
  void StopTalkingWithThisWindow(TEngineConversationOwner* window);

  // Everything a window shows, copied under the lock.
  TEngineAnalysis GetAnalysis() const;
  int GetScore() const { return GetAnalysis().Score; }
  std::string GetPrincipleVariation() const { return GetAnalysis().PrincipalVariation; }
  std::string GetSecondaryVariation() const { return GetAnalysis().SecondaryVariation; }
  std::int64_t GetNodeCount() const { return GetAnalysis().Nodes; }
  int GetDepth() const { return GetAnalysis().Depth; }
  std::string GetCopyright() const { return GetAnalysis().Copyright; }
  std::string GetHintMove() const { return GetAnalysis().HintMove; }
  std::string GetBestLine() const { return GetAnalysis().BestLine; }
  std::string GetEngineFileName() const { return GetAnalysis().EngineFileName; }
  std::string GetEngineNickname() const { return GetAnalysis().EngineNickname; }
  void SetEngineNickname(const std::string& nickname);
  // Process id of the running engine, 0 when none.
  pid_t GetEngineProcessId() const;

  // The dialogue log (see TEngineLog). A file that cannot be written is reported.
  void SetLogFileName(const std::string& logFileName);
  void WriteToLog(bool toEngine, const std::string& text);
  std::string EngineTimeStamp() const;

  // Shows the messages that are waiting, in order. Call it from the window's
  // refresh timer; a call while messages are being shown returns at once.
  void DeliverMessages();

 private:
  using ProcessPtr = std::shared_ptr<TChildProcess>;
  void Report(const std::string& message);  // with fMutex held
  void SendLine(const std::string& command);
  void EndConversation(bool abortConnection);
  void StopReader();
  void ReadEngineOutput(ProcessPtr process, int wakeDescriptor);
  void EngineLost(const ProcessPtr& process, int error);

  Prompts& fPrompts;
  const TEngineClientOptions fOptions;

  mutable std::mutex fMutex;  // guards everything down to fPendingMessages
  std::condition_variable fChanged;
  TEngineLog fLog;
  TUciSession fSession;
  ProcessPtr fProcess;  // set while connected
  bool fEngineSentSomething = false;
  bool fSendStartupCommands = true;
  std::vector<std::string> fStartupCommands{"uci"};
  std::deque<std::string> fPendingMessages;

  // Touched by the user-interface thread only.
  std::thread fReader;
  std::atomic<bool> fStopReader{false};
  int fWakeDescriptor = -1;
  TEngineConversationOwner* fCurrentClientWindow = nullptr;
  bool fDeliveringMessages = false;
};

}  // namespace tav
