/*
 * Helpers that find the built tavolin-cli under BinaryDir() and run it with given arguments
 * through RunProgram, for tests that drive the command line.
 */
#pragma once
// Running tavolin-cli from the tests.
#include <string>
#include <vector>

#include "support.h"

namespace tav::test {

inline std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

inline RunResult RunCli(const std::vector<std::string>& args) {
  // The program path must be argv's first entry, ahead of the caller's arguments.
  std::vector<std::string> argv = {Cli()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

}  // namespace tav::test
