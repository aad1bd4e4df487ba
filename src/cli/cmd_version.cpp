/*
 * Registers the version command, which accepts no arguments and prints the program name followed
 * by TAV_VERSION, a string literal joined to the text at compile time.
 */
#include <iostream>

#include "cli/command.h"

namespace tav::cli {
namespace {

const Registrar kVersion{{.name = "version",
                          .summary = "prints the program version (also --version)",
                          .example = "tavolin-cli --version",
                          .run = [](Invocation& call) {
                            call.ExpectArguments(0, 0, "no arguments");
                            std::cout << "tavolin-cli " TAV_VERSION "\n";
                            return 0;
                          }}};

}  // namespace
}  // namespace tav::cli
