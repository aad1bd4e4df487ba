// tavolin-cli: the command-line companion of Tavolin Express.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/command.h"

namespace tav::cli {

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

void PrintHelp(std::ostream& out) {
  auto commands = Registry();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  out << "tavolin-cli: the command-line companion of Tavolin Express\n\n"
         "Usage: tavolin-cli <command> [arguments]\n\nCommands:\n";
  for (const auto& c : commands) {
    out << "  " << c.name << (c.usage.empty() ? "" : " " + c.usage) << "\n      " << c.summary
        << "\n";
  }
  out << "\nPositions are given as a FEN text in one argument, or the word startpos.\n"
         "Errors are one line on standard error; exit status 2 means bad input, 1 a failure.\n";
}

}  // namespace
}  // namespace tav::cli

int main(int argc, char** argv) {
  using namespace tav::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return args.empty() ? 2 : 0;
  }
  // The longest registered name that the arguments start with wins, so
  // "ebook create" and "ebook" may both exist.
  const Command* best = nullptr;
  size_t bestWords = 0;
  for (const auto& c : Registry()) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= c.name.size()) {
      size_t sp = c.name.find(' ', start);
      if (sp == std::string::npos) sp = c.name.size();
      words.push_back(c.name.substr(start, sp - start));
      start = sp + 1;
    }
    if (words.size() > args.size() || words.size() <= bestWords) continue;
    if (std::equal(words.begin(), words.end(), args.begin())) {
      best = &c;
      bestWords = words.size();
    }
  }
  if (!best) {
    std::cerr << "tavolin-cli: unknown command \"" << args[0] << "\" (see tavolin-cli --help)\n";
    return 2;
  }
  std::vector<std::string> rest(args.begin() + bestWords, args.end());
  try {
    return best->run(rest);
  } catch (const UsageError& e) {
    std::cerr << "tavolin-cli " << best->name << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "tavolin-cli " << best->name << ": " << e.what() << "\n";
    return 1;
  }
}
