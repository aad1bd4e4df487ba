/*
 * Checks an engine executable, starts it as a child process and turns start failures into text for
 * the user. StartChessEngine makes the path absolute and requires a regular file. It then asks
 * TChildProcess::Start to run the file in its own folder, with its errors merged into its output.
 * A failure record, holding the failed step and an error code, is turned into a message by
 * StartFailureText.
 */
#include "engine_client/engine_process.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace tav {
namespace {

// The failed step picks the text first. Only a spawn failure is told apart further by its errno:
// ENOENT gets its own message, ENOMEM and EAGAIN share one, and any other code gets the general
// one.
std::string StartFailureText(const TChildStartFailure& failure, const std::string& folder) {
  const std::string code = std::to_string(failure.error);
  switch (failure.step) {
    case TChildStartFailure::Step::kOutputPipe:
      return "Problem with CreatePipe(hChildStdoutRd...)  GetLastError=" + code;
    case TChildStartFailure::Step::kInputPipe:
    case TChildStartFailure::Step::kErrorPipe:
      return "Problem with CreatePipe(hChildStdinRd...)  GetLastError=" + code;
    case TChildStartFailure::Step::kSetup:
      return "There was a problem loading the engine from " + folder + ". (" + code + ")";
    case TChildStartFailure::Step::kSpawn:
      break;
  }
  switch (failure.error) {
    case ENOENT:
      return "Could not find the engine in " + folder + ". (" + code + ")";
    case ENOMEM:
    case EAGAIN:
      return "There was not enough memory to run the engine.";
    default:
      return "Could not run the engine from " + folder + ". (" + code + ")";
  }
}

}  // namespace

std::unique_ptr<TChildProcess> StartChessEngine(const std::string& engineFileName,
                                                std::string& message) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Absolute, because the child changes its folder before the executable is looked up.
  fs::path path = engineFileName.empty() ? fs::path() : fs::absolute(engineFileName, ec);
  struct stat st {};
  // An empty name, a path that cannot be made absolute, a missing file and anything that is not a
  // regular file (a folder, say) all end here before anything is started.
  if (path.empty() || ec || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    message = "The engine file could not be found. " + engineFileName;
    return nullptr;
  }
  TChildOptions options;
  options.arguments = {path.string()};
  options.folder = path.parent_path().string();
  options.errors = TChildOptions::Errors::kIntoOutput;
  TChildStartFailure failure;
  std::unique_ptr<TChildProcess> process = TChildProcess::Start(options, &failure);
  if (!process) message = StartFailureText(failure, options.folder);
  return process;
}

}  // namespace tav
