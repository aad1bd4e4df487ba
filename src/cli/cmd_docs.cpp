// The man page and the bash completion, written from the command table (the
// build runs both, so they always list the commands as they are).
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"

namespace tav::cli {
namespace {

// Text a user types (commands, options, examples): backslashes and hyphens
// kept literal.
std::string Literal(const std::string& text) {
  // Makes text print as typed in roff. A backslash becomes \e, which prints a backslash. A hyphen
  // becomes \-, which keeps it a plain minus sign rather than a typographic hyphen. For example,
  // --json becomes \-\-json.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Running text: only what roff would take as a request is escaped.
std::string Prose(const std::string& text) {
  // Only backslashes are escaped here, so hyphens in prose may be set as ordinary hyphens.
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\e") : std::string(1, c);
  // roff reads a line that starts with a dot or an apostrophe as a request. The zero-width \& in
  // front makes it text, so ".4MD files" becomes "\&.4MD files".
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Writes the whole page to standard output in one pass. TAV_VERSION is joined to the neighbouring
// literals by string-literal concatenation, so it must expand to a string literal.
int RunMan(Invocation& call) {
  call.ExpectArguments(0, 0, "no arguments");
  std::ostream& out = std::cout;
  out << ".TH TAVOLIN\\-CLI 1 \"\" \"tavolin\\-cli " TAV_VERSION "\" \"User Commands\"\n"
      << ".SH NAME\ntavolin\\-cli \\- the command\\-line companion of Tavolin Express\n"
      << ".SH SYNOPSIS\n.B tavolin\\-cli\n.I command\n[\\fIarguments\\fR] [\\fIoptions\\fR]\n"
      << ".br\n.B tavolin\\-cli\n.I command\n.B \\-\\-help\n"
      << ".br\n.B tavolin\\-cli \\-\\-help\n.br\n.B tavolin\\-cli \\-\\-version\n"
      << ".SH DESCRIPTION\n"
         "tavolin\\-cli runs the libraries of Tavolin Express from a shell: chess positions, "
         "ebooks (repertoire files, .4MD), PGN import and export, game file searches and "
         "engine analysis.\n"
         ".PP\nPositions are given as a FEN text in one argument (four to six fields), or the "
         "word startpos. Moves are given in short algebraic notation or in coordinates "
         "(e2e4, e7e8q).\n"
         ".PP\nOutput goes to standard output. Commands that report data write JSON instead of "
         "text with \\fB\\-\\-json\\fR: one document on one line, or one per line for a stream. "
         "Long commands show a progress line on standard error when it is a terminal, and one "
         "summary line otherwise; \\fB\\-\\-quiet\\fR leaves only errors. Ctrl\\-C stops them "
         "where the work can stop cleanly.\n"
      << ".SH COMMANDS\n";
  // The commands come in the order SortedCommands gives. Each one gets a subsection heading, its
  // name and usage in bold or literal text, its summary as a sentence, its options as tagged
  // paragraphs, and its example if it has one.
  for (const Command* c : SortedCommands()) {
    out << ".SS " << Literal(c->name) << "\n.B tavolin\\-cli " << Literal(c->name) << "\n";
    if (!c->usage.empty()) out << Literal(c->usage) << "\n";
    out << ".PP\n" << Prose(Sentence(c->summary)) << "\n";
    for (const Option& o : AllOptions(*c)) {
      // An option's value placeholder is added after a space only when it is non-empty, so flags
      // such as --divide show their name alone.
      out << ".TP\n.B " << Literal(o.name) << (o.value.empty() ? "" : " " + Literal(o.value))
          << "\n"
          << Prose(o.help) << "\n";
    }
    if (!c->example.empty()) {
      // The .nf and .fi pair turns off filling, so the example keeps its spacing. The .RS and .RE
      // pair indents it.
      out << ".PP\nExample:\n.PP\n.RS\n.nf\n" << Literal(c->example) << "\n.fi\n.RE\n";
    }
  }
  out << ".SH EXIT STATUS\n"
         ".TP\n.B 0\nsuccess\n.TP\n.B 1\nfailure: the work could not be done or was stopped\n"
         ".TP\n.B 2\nbad input: an unknown command or option, a bad value, a file that is "
         "missing or not an ebook\n"
         ".PP\nAn error is one line on standard error. A reader that stops reading "
         "(tavolin\\-cli moves startpos | head \\-1) ends tavolin\\-cli quietly, as it ends "
         "any program of a pipe (status 141 in the shell).\n";
  return 0;
}

// Wraps a word in single quotes for bash. Each quote inside becomes '\'', which closes the quoted
// text, adds an escaped quote and reopens. For example, it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The set is already sorted and free of duplicates. Its words are joined with single spaces and
// quoted as one argument for compgen -W.
std::string WordList(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return Quoted(out);
}

// Builds a bash script with two case statements. The first completes command names word by word.
// The second finds the command on the line and offers its options, or the allowed values after an
// option that has choices.
int RunCompletion(Invocation& call) {
  call.ExpectArguments(1, 1, "the shell (bash)");
  if (call.args[0] != "bash") throw UsageError("only bash is known, not \"" + call.args[0] + "\"");
  // The words that may follow each beginning of a command line.
  std::map<std::string, std::set<std::string>> next;
  std::vector<const Command*> commands = SortedCommands();
  for (const Command* c : commands) {
    std::string before;
    for (const std::string& w : NameWords(c->name)) {
      next[before].insert(w);
      before += w + " ";
    }
  }
  // These words are offered only as the first word, next to the first words of all command names.
  next[""].insert({"help", "--help", "--version"});
  std::ostream& out = std::cout;
  out << "# bash completion for tavolin-cli, written by `tavolin-cli completion bash`.\n"
         "_tavolin_cli() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local line=\" ${COMP_WORDS[*]:1:COMP_CWORD-1} \" options\n"
         "  COMPREPLY=()\n"
         "  case \"$line\" in\n";
  for (const auto& [before, words] : next) {
    // The pattern is the prefix with a space on each side. The empty prefix is given a second
    // space so that it matches the two-space line of the first word. For example, the prefix
    // "ebook " gives the pattern " ebook ", which matches exactly when only "ebook" has been
    // typed.
    out << "    " << Quoted(" " + before + (before.empty() ? " " : ""))
        << ") COMPREPLY=($(compgen -W " << WordList(words) << " -- \"$cur\")); return ;;\n";
  }
  out << "  esac\n  case \"$line\" in\n";
  // Longest names first, so that "ebook show" wins over an "ebook" command.
  std::stable_sort(commands.begin(), commands.end(), [](const Command* a, const Command* b) {
    return NameWords(a->name).size() > NameWords(b->name).size();
  });
  for (const Command* c : commands) {
    // The pattern " name *" matches once the full command name has been typed, whatever options
    // follow it.
    out << "    " << Quoted(" " + c->name + " ") << "*)\n";
    std::set<std::string> names;
    std::string choices;
    for (const Option& o : AllOptions(*c)) {
      names.insert(o.name);
      // Options without choices add only their names. Their values fall to the default completion.
      if (o.choices.empty()) continue;
      choices += "        " + o.name + ") COMPREPLY=($(compgen -W " +
                 WordList({o.choices.begin(), o.choices.end()}) + " -- \"$cur\")); return ;;\n";
    }
    // When the previous word is an option with a fixed list of values, only those values are
    // offered, and the function returns before the option names.
    if (!choices.empty()) out << "      case \"$prev\" in\n" << choices << "      esac\n";
    out << "      options=" << WordList(names) << " ;;\n";
  }
  // A line that matches no command leaves COMPREPLY empty. Since the script ends with complete -o
  // default, bash then falls back to its default file-name completion. Option names are offered
  // only when the current word starts with a hyphen.
  out << "    *) return ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")); fi\n"
         "}\n"
         "complete -o default -F _tavolin_cli tavolin-cli\n";
  return 0;
}

// Having no usage, this entry skips the usage line of its man-page section.
const Registrar kMan{{.name = "man",
                      .summary = "writes the man page of tavolin-cli (roff) to standard output",
                      .example = "tavolin-cli man > tavolin-cli.1 && man -l tavolin-cli.1",
                      .run = RunMan}};
const Registrar kCompletion{
    {.name = "completion",
     .usage = "bash",
     .summary = "writes the bash completion script of tavolin-cli to standard output",
     .example = "source <(tavolin-cli completion bash)",
     .run = RunCompletion}};

}  // namespace
}  // namespace tav::cli
