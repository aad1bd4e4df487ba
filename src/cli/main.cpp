// tavolin-cli: the command-line companion of Tavolin Express.
#include <csignal>
#include <exception>
#include <iostream>

#include "cli/command.h"
#include "cli/console.h"

namespace tav::cli {
namespace {

// Each command comes from SortedCommands as its name, its usage (if any) and an indented summary.
// This text goes to standard error when no arguments are given (exit 2) and to standard output
// when help is asked for (exit 0).
void PrintOverview(std::ostream& out) {
  out << "tavolin-cli: the command-line companion of Tavolin Express\n\n"
         "Usage: tavolin-cli <command> [arguments] [options]\n\nCommands:\n";
  for (const Command* c : SortedCommands()) {
    out << "  " << c->name << (c->usage.empty() ? "" : " " + c->usage) << "\n      " << c->summary
        << "\n";
  }
  out << "\n`tavolin-cli <command> --help` shows a command's options and an example.\n"
         "Positions are given as a FEN text in one argument, or the word startpos.\n"
         "Commands that report data take --json; long commands show their progress on a\n"
         "terminal and take --quiet.\n"
         "Exit status: 0 success, 1 failure, 2 bad input; errors are one line on standard\n"
         "error. `tavolin-cli --help --json` describes every command as JSON.\n";
}

// Words after "--" are arguments, so a literal "--help" there does not ask for help.
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--") return false;
    if (w == "--help" || w == "-h") return true;
  }
  return false;
}

// The Console is flushed before standard output, so held messages come before the exit. On failure
// Flush gets the error text, so a held line equal to the final error line is not printed twice.
// Usage errors exit 2, other exceptions exit 1.
int Run(const Command& command, const std::vector<std::string>& words) {
  Console console;
  try {
    Invocation call = ReadInvocation(command, console, words);
    console.SetQuiet(call.Quiet());
    const int status = command.run(call);
    console.Flush();
    // Output that could not be written is a failure, not a success. (A
    // reader that went away ends the process by SIGPIPE before this.)
    if (!std::cout.flush()) throw std::runtime_error("could not write the output");
    return status;
  } catch (const UsageError& e) {
    console.Flush(e.what());
    std::cerr << "tavolin-cli " << command.name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    console.Flush(e.what());
    std::cerr << "tavolin-cli " << command.name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace
}  // namespace tav::cli

int main(int argc, char** argv) {
  using namespace tav::cli;
  // A reader that stops reading (`tavolin-cli moves startpos | head -1`) ends
  // the process quietly, as the shell expects, even when the caller ignored
  // SIGPIPE.
  std::signal(SIGPIPE, SIG_DFL);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintOverview(std::cerr);
    return 2;
  }
  if (args[0] == "--version") args[0] = "version";
  const bool help = args[0] == "--help" || args[0] == "-h" || args[0] == "help";
  if (help) args.erase(args.begin());
  std::size_t used = 0;
  // The words before `used` name the command; the rest are its arguments.
  const Command* command = FindCommand(args, used);
  // "help --json" is checked before the unknown-command test, because "--json" names no command.
  if (help && args == std::vector<std::string>{"--json"}) {
    std::cout << TableJson() << "\n";
    return 0;
  }
  if (help && args.empty()) {
    PrintOverview(std::cout);
    return 0;
  }
  // A word starting with "-" is reported as an unknown option, anything else as an unknown
  // command.
  if (!command) {
    std::cerr << "tavolin-cli: unknown " << (args[0].rfind('-', 0) == 0 ? "option" : "command")
              << " \"" << args[0] << "\" (see tavolin-cli --help)\n";
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + static_cast<long>(used), args.end());
  if (help || AsksForHelp(rest)) {
    std::cout << CommandHelp(*command);
    return 0;
  }
  return Run(*command, rest);
}
