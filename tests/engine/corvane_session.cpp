/*
 * Drives a child corvane, or another program, over pipes and keeps its standard output as an
 * ordered list of lines. The constructor starts the process with standard error kept apart. Send
 * writes command lines. WaitFor pulls output in through ReadSome until a line passes a predicate,
 * and fScanned remembers where the next search starts, so each line is matched at most once.
 * Finish closes input, drains both streams, waits for the exit status and fails the test if
 * standard error reports sanitizer faults. StockfishLegalMoves runs a reference engine once and
 * collects the moves from its perft output.
 */
#include "corvane_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "support.h"

namespace tav::test {
namespace {

// Longest wait for room in corvane's input (a failure guard only).
constexpr int kWriteWaitMs = 120 * 1000;

}  // namespace

std::filesystem::path CorvanePath() {
  return BinaryDir() / "src" / "engine" / "corvane";
}

CorvaneSession::CorvaneSession(const std::vector<std::string>& args,
                               const std::filesystem::path& workDir,
                               const std::filesystem::path& program) {
  TChildOptions options;
  options.arguments = {program.empty() ? CorvanePath().string() : program.string()};
  options.arguments.insert(options.arguments.end(), args.begin(), args.end());
  options.folder = workDir.string();
  options.errors = TChildOptions::Errors::kSeparate;
  fProcess = TChildProcess::Start(options);
  if (!fProcess) {
    ADD_FAILURE() << "cannot start " << options.arguments[0];
    return;
  }
  // Both streams count as open only after a successful start. When the start failed, ReadSome
  // returns false at once, WaitFor reports that output ended, and Finish returns -1.
  fOutputOpen = fErrorsOpen = true;
}

CorvaneSession::~CorvaneSession() = default;

void CorvaneSession::Send(const std::string& line) {
  if (fProcess) fProcess->WriteLine(line, kWriteWaitMs);
}

bool CorvaneSession::ReadSome(int timeoutMs) {
  // With both streams ended there is nothing to wait for. This also keeps fProcess from being used
  // when the start failed.
  if (!fOutputOpen && !fErrorsOpen) return false;
  fProcess->WaitForOutput(timeoutMs);
  if (fErrorsOpen) {
    // Standard error is gathered as one block of bytes rather than as lines, so that Finish can
    // search it as a whole.
    fErrorsOpen = !fProcess->ReadBytes(TChildProcess::Stream::kErrors, fErrors).ended;
  }
  if (fOutputOpen) {
    std::vector<TEngineLine> lines;
    fOutputOpen = !fProcess->ReadLines(lines).ended;
    for (TEngineLine& line : lines) fLines.push_back(std::move(line.text));
  }
  // Only standard output decides the result; standard error may still be open.
  return fOutputOpen;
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
    // It gives up on ended output only if the last read added no lines. Lines that came with the
    // end of output are still tested on the next pass.
    if (!ReadSome(100) && fScanned == fLines.size()) {
      ADD_FAILURE() << "corvane ended before the expected line";
      return "";
    }
  }
}

std::string CorvaneSession::WaitForPrefix(const std::string& prefix, int limitSeconds) {
  // rfind starting at position 0 can only match at index 0, so this is a prefix test.
  return WaitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, limitSeconds);
}

int CorvaneSession::CountPrefix(const std::string& prefix, size_t from) const {
  int n = 0;
  for (size_t i = from; i < fLines.size(); ++i) n += fLines[i].rfind(prefix, 0) == 0;
  return n;
}

int CorvaneSession::Finish(int limitSeconds) {
  if (!fProcess) return -1;
  fProcess->CloseInput();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  // Reading in 100 ms steps until both streams end keeps the pipes drained, so a child that writes
  // a lot can still reach its exit.
  while ((fOutputOpen || fErrorsOpen) && std::chrono::steady_clock::now() < deadline) {
    ReadSome(100);
  }
  // The wait for the exit gets only what is left of the same deadline, clamped at zero if draining
  // used it all.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (fProcess->Finish(std::max(0, static_cast<int>(left.count())), 0) !=
      TChildProcess::Ending::kExited) {
    ADD_FAILURE() << "corvane did not end";
  }
  // Sanitizer builds report faults on standard error and may carry on.
  EXPECT_EQ(fErrors.find("runtime error"), std::string::npos) << fErrors;
  EXPECT_EQ(fErrors.find("Sanitizer"), std::string::npos) << fErrors;
  return fProcess->ExitCode();
}

std::vector<std::string> StockfishLegalMoves(const std::string& stockfish, const std::string& fen) {
  RunResult r = RunProgram({stockfish}, "position fen " + fen + "\ngo perft 1\nquit\n", 60);
  std::vector<std::string> moves;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(": ");
    // A perft line looks like "e2e4: 1". The colon comes at 4 for a plain move or at 5 for a
    // promotion such as "e7e8q", and the first space must follow it directly; other output lines
    // fail this test.
    if (colon >= 4 && colon <= 5 && line.find(' ') == colon + 1)
      moves.push_back(line.substr(0, colon));
  }
  return moves;
}

}  // namespace tav::test
