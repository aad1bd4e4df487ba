#pragma once
// tavolin-cli commands register themselves here; each command file of this
// folder adds its own entries, so commands of different libraries stay apart.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav::cli {

// Bad input from the user: exit status 2. Any other exception: status 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  std::string name;     // first word on the command line ("perft", "ebook create")
  std::string usage;    // one line: arguments
  std::string summary;  // one line: what it does
  // Receives the arguments after the name; returns the exit status.
  std::function<int(const std::vector<std::string>&)> run;
};

std::vector<Command>& Registry();

struct Registrar {
  explicit Registrar(Command c) { Registry().push_back(std::move(c)); }
};

}  // namespace tav::cli
