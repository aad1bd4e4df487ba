#pragma once
// The tavolin-cli command table. Each cmd_*.cpp file registers the commands
// of one library, so commands of different libraries stay apart:
//
//   const Registrar kPerft{{
//       .name = "perft",
//       .usage = "<FEN|startpos> <depth> [options]",
//       .summary = "counts the leaf nodes of the legal move tree",
//       .options = {{.name = "--divide", .help = "lists each move's count first"}},
//       .example = "tavolin-cli perft startpos 5",
//       .json = "{fen, depth, nodes, divide: [{move, nodes}]}",
//       .run = RunPerft}};
//
// Everything a user reads about a command comes from this one entry:
// `tavolin-cli perft --help`, the overview of `--help`, the man page and the
// bash completion. The README's tavolin-cli section shows each example (a
// test checks that it does).
//
// - options: each option the command takes, declared once. The table parses
//   them before run is called: an option not declared, a missing value or a
//   value outside `choices` is bad input (status 2, naming the help). run
//   reads them back with Has, Value and List.
// - json: set when the command reports data. It describes the document in
//   the help and makes `--json` an option: run then writes one document
//   with WriteJson instead of the text (streams: one document per line).
//   Field names are lower_snake_case and stay stable once released.
// - progress: set for long commands. `--quiet` becomes an option; run drives
//   a TerminalProgress (cli/console.h) and skips its report when Quiet().
// - run: messages of the libraries go through call.console (a Prompts);
//   output goes to standard output. It returns the exit status (0 success,
//   1 failure); it throws UsageError for bad input (status 2) and any other
//   exception for a failure (status 1), both shown as one line.
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav::cli {

class Console;

// Bad input from the user: exit status 2. Any other exception: status 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Option {
  std::string name{};   // "--plies"
  std::string value{};  // what follows it in the help ("N", "<path>"); empty: a flag
  std::string help{};   // one line
  // Takes the words up to the next option ("--moves e2e4 e7e5"), not one.
  bool list = false;
  // The only values allowed; the shell completes them.
  std::vector<std::string> choices{};
};

struct Invocation;

struct Command {
  std::string name{};     // the words that start the command line ("perft", "ebook create")
  std::string usage{};    // the arguments, one line: "<ebook> <pgn> [options]"
  std::string summary{};  // one line: what it does
  std::vector<Option> options{};
  std::string example{};  // one command line, shown in the help and the README
  std::string json{};     // the document --json writes; empty: no --json
  bool progress = false;
  // Runs the command; returns the exit status.
  std::function<int(Invocation&)> run{};
};

// One run of a command: its arguments as the table read them.
struct Invocation {
  const Command& command;
  Console& console;
  std::vector<std::string> args;  // the words that are not options, in order
  // Each option given: the values of each time it was given, in order.
  std::map<std::string, std::vector<std::vector<std::string>>> options;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  // The value of a one-value option (the last one given), or fallback.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
  // The words of a list option (the last time it was given).
  std::vector<std::string> List(const std::string& option) const;
  // The words of a list option, each time it was given ("--moves e4 c5
  // --moves c4").
  std::vector<std::vector<std::string>> Lists(const std::string& option) const;
  bool Json() const { return Has("--json"); }
  bool Quiet() const { return Has("--quiet"); }
  // Bad input unless there are min..max arguments; `what` says which ones
  // ("an ebook and a PGN file").
  void ExpectArguments(std::size_t min, std::size_t max, const std::string& what) const;
  // One JSON document on one line of standard output (flushed, for streams).
  void WriteJson(const nlohmann::ordered_json& document) const;
};

std::vector<Command>& Registry();

struct Registrar {
  explicit Registrar(Command c) { Registry().push_back(std::move(c)); }
};

// The words of a command's name: "ebook create" -> {"ebook", "create"}.
std::vector<std::string> NameWords(const std::string& name);
// The command whose name the words start with, or null; the longest name
// wins, so "ebook create" and "ebook" may both exist. `used` is its number
// of words.
const Command* FindCommand(const std::vector<std::string>& words, std::size_t& used);
// Every command, sorted by name.
std::vector<const Command*> SortedCommands();
// The options a command takes: its own, then --json, --quiet and --help.
std::vector<Option> AllOptions(const Command& command);
// Reads the words after the command's name; bad input is a UsageError that
// names the command's help.
Invocation ReadInvocation(const Command& command, Console& console,
                          const std::vector<std::string>& words);
// The text of `tavolin-cli <command> --help`.
std::string CommandHelp(const Command& command);
// The summary as a sentence: capital first letter, full stop.
std::string Sentence(const std::string& summary);
// The whole table as one JSON document, for tools: [{name, usage, summary,
// options: [{name, value, help, list, choices}], example, json, progress}].
std::string TableJson();
// " (see tavolin-cli <command> --help)"
std::string SeeHelp(const Command& command);

}  // namespace tav::cli
