/*
 * Implements the command table. Registrar objects fill Registry during static initialization, and
 * FindCommand picks the registered command with the longest name matching the leading words.
 * ReadInvocation parses the remaining words against AllOptions into an Invocation, which run reads
 * through Has, Value, List and Lists. AllOptions appends --json, --quiet and --help according to
 * the command's json and progress fields. The same list drives CommandHelp's text and TableJson's
 * description, so parsing, help and tools all see one set of options. Bad input surfaces as a
 * UsageError ending with SeeHelp's pointer.
 */
#include "cli/command.h"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

namespace tav::cli {
namespace {

// This is a linear search; if two options share a name, the first declared is found.
const Option* FindOption(const std::vector<Option>& options, const std::string& name) {
  for (const Option& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// A word must have more than two characters, so the bare "--" is not an option word and reaches
// the separator branch of ReadInvocation.
bool IsOptionWord(const std::string& word) {
  return word.size() > 2 && word.rfind("--", 0) == 0;
}

// The first choice is added alone, the last after " or ", and the others after ", ". {"white",
// "black"} gives "white or black", and {"a", "b", "c"} gives "a, b or c".
std::string Choices(const std::vector<std::string>& choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  return text;
}

}  // namespace

// A function-local static is built on first use, so Registrars in any translation unit can append
// to it during static initialization, whatever the initialization order.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

std::vector<std::string> NameWords(const std::string& name) {
  std::vector<std::string> words;
  std::size_t start = 0;
  // The loop splits at each single space, and the <= bound also emits the last piece. "ebook
  // create" gives {"ebook", "create"}, "" gives {""}, and a double space yields an empty word.
  while (start <= name.size()) {
    std::size_t space = name.find(' ', start);
    if (space == std::string::npos) space = name.size();
    words.push_back(name.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

const Command* FindCommand(const std::vector<std::string>& words, std::size_t& used) {
  const Command* best = nullptr;
  used = 0;
  for (const Command& c : Registry()) {
    const std::vector<std::string> name = NameWords(c.name);
    // Skipping names longer than the words keeps std::equal within `words`. Skipping names no
    // longer than the current match lets only a longer name replace it, so of two equal-length
    // matches the first registered wins.
    if (name.size() > words.size() || name.size() <= used) continue;
    if (std::equal(name.begin(), name.end(), words.begin())) {
      best = &c;
      used = name.size();
    }
  }
  return best;
}

std::vector<const Command*> SortedCommands() {
  std::vector<const Command*> commands;
  for (const Command& c : Registry()) commands.push_back(&c);
  // The pointers point into Registry and stay valid only while nothing more is appended to it.
  std::sort(commands.begin(), commands.end(),
            [](const Command* a, const Command* b) { return a->name < b->name; });
  return commands;
}

std::vector<Option> AllOptions(const Command& command) {
  std::vector<Option> options = command.options;
  // The order is the command's own options, then --json, then --quiet, then --help, which is also
  // the order of the help text and TableJson.
  if (!command.json.empty()) {
    options.push_back({.name = "--json", .help = "writes JSON instead of text: " + command.json});
  }
  if (command.progress) {
    options.push_back({.name = "--quiet", .help = "shows nothing but errors"});
  }
  options.push_back({.name = "--help", .help = "shows this help (also -h)"});
  return options;
}

std::string Sentence(const std::string& summary) {
  std::string text = summary;
  // Only an ASCII lowercase first letter is capitalized. An empty summary becomes ".".
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

std::string SeeHelp(const Command& command) {
  return " (see tavolin-cli " + command.name + " --help)";
}

Invocation ReadInvocation(const Command& command, Console& console,
                          const std::vector<std::string>& words) {
  Invocation call{command, console, {}, {}};
  const std::vector<Option> options = AllOptions(command);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // After "--", every word is an argument, including a second "--". Before it, any word that is
    // not an option word is an argument.
    if (optionsEnded || !IsOptionWord(word)) {
      if (word == "--" && !optionsEnded) {
        optionsEnded = true;
      } else {
        call.args.push_back(word);
      }
      continue;
    }
    // --name or --name=value
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const Option* option = FindOption(options, name);
    if (!option) throw UsageError("unknown option " + name + SeeHelp(command));
    std::vector<std::string> values;
    if (equals != std::string::npos) values.push_back(word.substr(equals + 1));
    // A flag given with "=value" is bad input.
    if (option->value.empty()) {
      if (!values.empty()) throw UsageError(name + " takes no value" + SeeHelp(command));
    } else if (option->list) {
      while (i + 1 < words.size() && !IsOptionWord(words[i + 1])) values.push_back(words[++i]);
    } else if (values.empty()) {
      // A one-value option without "=" takes the next word, whatever it looks like; at the end of
      // the words it is bad input.
      if (i + 1 >= words.size()) throw UsageError(name + " needs a value" + SeeHelp(command));
      values.push_back(words[++i]);
    }
    // Only the first value is checked against the choices.
    if (!option->choices.empty() && !values.empty() &&
        std::find(option->choices.begin(), option->choices.end(), values.front()) ==
            option->choices.end()) {
      throw UsageError(name + " is " + Choices(option->choices) + ", not \"" + values.front() +
                       "\"" + SeeHelp(command));
    }
    // Each occurrence is appended, so a repeated option keeps every set of values. Value and List
    // read the last one, and Lists reads them all.
    call.options[name].push_back(std::move(values));
  }
  return call;
}

std::string Invocation::Value(const std::string& option, const std::string& fallback) const {
  const std::vector<std::string> last = List(option);
  // For a flag, or a list option given with no words, `last` is empty and the fallback is
  // returned.
  return last.empty() ? fallback : last.back();
}

std::vector<std::string> Invocation::List(const std::string& option) const {
  const auto it = options.find(option);
  // back() is safe here because ReadInvocation creates each entry together with its first
  // occurrence.
  return it == options.end() ? std::vector<std::string>{} : it->second.back();
}

std::vector<std::vector<std::string>> Invocation::Lists(const std::string& option) const {
  const auto it = options.find(option);
  return it == options.end() ? std::vector<std::vector<std::string>>{} : it->second;
}

void Invocation::ExpectArguments(std::size_t min, std::size_t max, const std::string& what) const {
  if (args.size() < min || args.size() > max) {
    throw UsageError("expects " + what + SeeHelp(command));
  }
}

void Invocation::WriteJson(const nlohmann::ordered_json& document) const {
  // Text that is not UTF-8 (an old comment) is written with U+FFFD rather
  // than failing the whole document.
  std::cout << document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << std::endl;
}

std::string TableJson() {
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  for (const Command* c : SortedCommands()) {
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const Option& o : AllOptions(*c)) {
      options.push_back({{"name", o.name},
                         {"value", o.value},
                         {"help", o.help},
                         {"list", o.list},
                         {"choices", o.choices}});
    }
    table.push_back({{"name", c->name},
                     {"usage", c->usage},
                     {"summary", c->summary},
                     {"options", std::move(options)},
                     {"example", c->example},
                     {"json", c->json},
                     {"progress", c->progress}});
  }
  return table.dump();
}

std::string CommandHelp(const Command& command) {
  std::string text = "Usage: tavolin-cli " + command.name +
                     (command.usage.empty() ? "" : " " + command.usage) + "\n\n" +
                     Sentence(command.summary) + "\n\nOptions:\n";
  const std::vector<Option> options = AllOptions(command);
  // The left column is as wide as the longest "name value", capped at 28. A left part shorter than
  // the width is padded; any other moves its help to the next line, indented width + 2. For train
  // due, width is 18, so "--side SIDE" (11 characters) gets 7 blanks before the two-blank gap.
  std::size_t width = 0;
  for (const Option& o : options) width = std::max(width, o.name.size() + 1 + o.value.size());
  width = std::min<std::size_t>(width, 28);
  for (const Option& o : options) {
    std::string left = o.name + (o.value.empty() ? "" : " " + o.value);
    left = "  " + left +
           (left.size() < width ? std::string(width - left.size(), ' ')
                                : "\n" + std::string(width + 2, ' '));
    text += left + "  " + o.help + "\n";
  }
  if (!command.example.empty()) text += "\nExample:\n  " + command.example + "\n";
  return text;
}

}  // namespace tav::cli
