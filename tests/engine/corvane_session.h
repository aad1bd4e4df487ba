#pragma once
// A running corvane process driven line by line over pipes, for protocol
// tests that must see a reply before sending the next command.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_client/child_process.h"

namespace tav::test {

std::filesystem::path CorvanePath();

class CorvaneSession {
 public:
  // Runs corvane, or the given program (a UCI oracle such as stockfish).
  explicit CorvaneSession(const std::vector<std::string>& args = {},
                          const std::filesystem::path& workDir = {},
                          const std::filesystem::path& program = {});
  ~CorvaneSession();
  CorvaneSession(const CorvaneSession&) = delete;
  CorvaneSession& operator=(const CorvaneSession&) = delete;

  void Send(const std::string& line);
  // Reads output until a line satisfies the test and returns it. Gives up
  // (returning "" and failing the test) only after a generous safety limit.
  std::string WaitFor(const std::function<bool(const std::string&)>& test, int limitSeconds = 120);
  std::string WaitForPrefix(const std::string& prefix, int limitSeconds = 120);
  // Every line read so far, in order.
  const std::vector<std::string>& Lines() const { return fLines; }
  // Lines read since the given index that start with the prefix.
  int CountPrefix(const std::string& prefix, size_t from = 0) const;
  // Closes standard input, reads the remaining output and waits for the
  // exit status (128 + signal when killed).
  int Finish(int limitSeconds = 120);
  const std::string& Errors() const { return fErrors; }

 private:
  // Waits up to timeoutMs for output and reads what came; false once the
  // output has ended.
  bool ReadSome(int timeoutMs);
  std::unique_ptr<TChildProcess> fProcess;
  bool fOutputOpen = false, fErrorsOpen = false;
  std::string fErrors;
  std::vector<std::string> fLines;
  size_t fScanned = 0;
};

// Legal moves of a position in coordinates, from Debian's stockfish.
std::vector<std::string> StockfishLegalMoves(const std::string& stockfish, const std::string& fen);

}  // namespace tav::test
