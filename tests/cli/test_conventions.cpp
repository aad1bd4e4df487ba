// What every tavolin-cli command shares: help, options, JSON output,
// progress lines, exit statuses on a closed pipe, the man page, the bash
// completion and the README's examples.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "cli/console.h"
#include "cli_support.h"
#include "store/book45.h"
#include "support.h"

namespace tav::test {
namespace {

using nlohmann::json;

// Splits on whitespace, so a two-word command name such as "ebook show" becomes two arguments.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// getline drops each newline, and a final newline gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Strips thousands separators so that text counts such as "1,234" compare with JSON numbers.
std::string NoCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// The command table as tavolin-cli describes it.
json Table() {
  // The status is checked with EXPECT, not ASSERT, so a bad run still reaches json::parse, which
  // throws on output that is not JSON.
  const RunResult r = RunCli({"--help", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

TEST(CliConventions, EveryCommandHasHelpWithAnExample) {
  const json table = Table();
  // The table must list at least 14 commands.
  ASSERT_GE(table.size(), 14u);
  const RunResult overview = RunCli({"--help"});
  EXPECT_EQ(overview.status, 0);
  for (const json& command : table) {
    const std::string name = command["name"];
    SCOPED_TRACE(name);
    const std::string usage = command["usage"];
    // The general help lists each command on its own line, indented two spaces and followed by its
    // usage if it has one.
    EXPECT_NE(overview.out.find("\n  " + name + (usage.empty() ? "" : " " + usage) + "\n"),
              std::string::npos);
    EXPECT_FALSE(command["summary"].get<std::string>().empty());
    EXPECT_NE(command["example"].get<std::string>().find("tavolin-cli"), std::string::npos);
    std::vector<std::string> words = Words(name);
    // Both the long and the short help flag must succeed silently on standard error.
    for (const char* ask : {"--help", "-h"}) {
      std::vector<std::string> args = words;
      args.push_back(ask);
      const RunResult r = RunCli(args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // rfind at position 0 only matches at the start, so the help must begin with the usage line.
      EXPECT_EQ(r.out.rfind("Usage: tavolin-cli " + name, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("Example:\n  " + command["example"].get<std::string>()),
                std::string::npos);
      // Each option in the table must appear, indented two spaces, in the command's own help.
      for (const json& option : command["options"]) {
        EXPECT_NE(r.out.find("  " + option["name"].get<std::string>()), std::string::npos);
      }
    }
    words.insert(words.begin(), "help");
    // The form "help <command>" must give the same help as the flags.
    EXPECT_EQ(RunCli(words).out.rfind("Usage: tavolin-cli " + name, 0), 0u);
  }
}

TEST(CliConventions, AnUnknownOptionIsBadInputNamingTheHelp) {
  for (const json& command : Table()) {
    const std::string name = command["name"];
    std::vector<std::string> args = Words(name);
    args.push_back("--no-such-option");
    // The unknown option follows the command's words, so a two-word command is exercised as a
    // whole.
    const RunResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "tavolin-cli " + name + ": unknown option --no-such-option (see tavolin-cli " +
                         name + " --help)\n");
  }
}

TEST(CliConventions, TheCommandLineIsReadAsTheTableSays) {
  TempDir dir;
  const std::string ebook = (dir / "rep.4MD").string();
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  const struct {
    std::vector<std::string> args;
    int status;
    // Only a substring is required, so each case checks the part of the message that matters.
    std::string err;  // part of standard error
  } cases[] = {
      {{}, 2, "Usage: tavolin-cli <command>"},
      {{"no-such-command"}, 2, "tavolin-cli: unknown command \"no-such-command\""},
      {{"--bogus"}, 2, "tavolin-cli: unknown option \"--bogus\" (see tavolin-cli --help)"},
      {{"help", "bogus"}, 2, "unknown command \"bogus\""},
      {{"import", ebook, pgn, "--plies"},
       2,
       "--plies needs a value (see tavolin-cli import --help)"},
      {{"import", ebook, pgn, "--games", "both"},
       2,
       "--games is all, white or black, not \"both\""},
      {{"perft", "startpos", "1", "--divide=yes"}, 2, "--divide takes no value"},
      {{"moves", "startpos", "--quiet"}, 2, "unknown option --quiet"},
      {{"ebook", "info"}, 2, "expects one file name (see tavolin-cli ebook info --help)"},
      {{"version", "extra"}, 2, "expects no arguments"},
      {{"completion", "fish"}, 2, "only bash"},
      // "--" ends the options; --name=value is one option.
      {{"perft", "--", "startpos", "--divide"}, 2, "the depth must be a whole number"},
      {{"import", ebook, pgn, "--plies=3", "--quiet"}, 0, ""},
  };
  for (const auto& c : cases) {
    const RunResult r = RunCli(c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(r.status, c.status);
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
  const RunResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version is three dot-separated numbers, and the version command prints the same line as
  // the flag.
  EXPECT_TRUE(std::regex_match(version.out, std::regex(R"(tavolin-cli \d+\.\d+\.\d+\n)")));
  EXPECT_EQ(RunCli({"version"}).out, version.out);
}

// The commands that take moves, with {} where the moves go.
std::vector<std::vector<std::string>> CommandsWithMoves(const std::string& book,
                                                        const std::string& pgn,
                                                        const std::string& out) {
  // Each entry is a full argument list in which "{}" marks where the moves go; WithMoves fills it
  // in.
  return {{"fen", "startpos", "{}"},
          {"ebook", "show", book, "startpos", "{}"},
          {"ebook", "add", book, "{}"},
          {"backsolve", book, "--from", "startpos", "{}"},
          {"export", book, out, "--from", "startpos", "{}"},
          {"export-line", book, out, "{}"},
          {"search", pgn, "--moves", "{}"},
          {"analyse", "--engine", "/nonexistent/engine", "--moves", "{}"}};
}

std::vector<std::string> WithMoves(std::vector<std::string> command,
                                   const std::vector<std::string>& moves) {
  // Replaces the "{}" with the moves: erase returns the position it freed, and insert places the
  // moves there; e.g. {"fen", "startpos", "{}"} with {"e4", "e5"} gives {"fen", "startpos", "e4",
  // "e5"}.
  const auto at = std::find(command.begin(), command.end(), "{}");
  command.insert(command.erase(at), moves.begin(), moves.end());
  return command;
}

// Every command reads moves one way: short algebraic or coordinates, and an
// illegal one is bad input named with its ply.
TEST(CliConventions, EveryCommandReadsMovesOneWay) {
  TempDir dir;
  const std::string book = (dir / "rep.4MD").string();
  const std::string pgn = (dir / "games.pgn").string();
  const std::string out = (dir / "out.pgn").string();
  // One short game from players a and b, so search has exactly one match to report.
  WriteFile(pgn, "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
  ASSERT_EQ(RunCli({"ebook", "create", book}).status, 0);
  ASSERT_EQ(RunCli({"ebook", "add", book, "e4", "e5", "Nf3"}).status, 0);
  // The ebook is backsolved and the PGN indexed first, so show, export and search run on prepared
  // files.
  ASSERT_EQ(RunCli({"backsolve", book, "--quiet"}).status, 0);
  ASSERT_EQ(RunCli({"index", pgn, "--quiet"}).status, 0);
  for (const auto& command : CommandsWithMoves(book, pgn, out)) {
    SCOPED_TRACE(command[0]);
    // "e4" twice is legal for White and illegal for Black, so every command must name ply 2.
    const RunResult illegal = RunCli(WithMoves(command, {"e4", "e4"}));
    EXPECT_EQ(illegal.status, 2);
    EXPECT_NE(illegal.err.find(": illegal move \"e4\" at ply 2\n"), std::string::npos)
        << illegal.err;
    if (command[0] == "analyse") continue;  // would run the engine
    std::string written[2];
    RunResult run[2];
    // Both lists describe the same moves, one in short algebraic with an annotation mark on the
    // last move, one in coordinates.
    const std::vector<std::string> moves[2] = {{"e4", "e5", "Nf3!"}, {"e2e4", "e7e5", "g1f3"}};
    for (int i = 0; i < 2; ++i) {
      // Removing the output first keeps one run from reading the file the other run wrote.
      std::filesystem::remove(out);
      run[i] = RunCli(WithMoves(command, moves[i]));
      EXPECT_EQ(run[i].status, 0) << run[i].err;
      if (std::filesystem::exists(out)) written[i] = ReadFile(out);
    }
    // Both forms must give the same standard output and the same written file, which is empty when
    // the command writes none.
    EXPECT_EQ(run[0].out, run[1].out);
    EXPECT_EQ(written[0], written[1]);
  }
  // The moves reached the commands.
  EXPECT_EQ(RunCli({"fen", "startpos", "e2e4", "e5", "g1f3"}).out,
            "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -\n");
  // The one indexed game matches, printed as a tab-separated row and a results line.
  EXPECT_EQ(RunCli({"search", pgn, "--moves", "e2e4", "e7e5", "g1f3"}).out,
            "0\t\ta\tb\t1-0\t????\t?\n1 game  1-0-0\n");
}

// A missing ebook or a file that is not one is bad input for every command
// that opens an ebook, and the file stays as it was.
TEST(CliConventions, AFileThatIsNotAnEbookIsBadInputForEveryCommand) {
  TempDir dir;
  const std::string notes = (dir / "notes.4MD").string();
  const std::string missing = (dir / "missing.4MD").string();
  const std::string out = (dir / "out.pgn").string();
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  WriteFile(notes, "not an ebook\n");
  // Here "{}" stands for the ebook path, not for moves; WithMoves fills it all the same.
  const std::vector<std::vector<std::string>> commands = {
      {"import", "{}", pgn},   {"export", "{}", out},   {"export-line", "{}", out, "e4"},
      {"ebook", "info", "{}"}, {"ebook", "show", "{}"}, {"ebook", "add", "{}", "e4"},
      {"backsolve", "{}"},
  };
  for (const auto& command : commands) {
    // Ebook subcommands are named with both words in their messages.
    const std::string name = command[0] == "ebook" ? "ebook " + command[1] : command[0];
    SCOPED_TRACE(name);
    // The file is named by its base name in the message, and its contents must stay as written.
    const RunResult bad = RunCli(WithMoves(command, {notes}));
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "tavolin-cli " + name + ": The file notes.4MD is not an ebook.\n");
    EXPECT_EQ(ReadFile(notes), "not an ebook\n");
    if (name == "import") continue;  // makes a missing ebook
    const RunResult none = RunCli(WithMoves(command, {missing}));
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "tavolin-cli " + name + ": no such ebook: " + missing + "\n");
    // A missing ebook is not created, and no output file is written, by any command but import.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Every command that writes an ebook refuses a read-only one in the same
// words, as a failure, and leaves the file as it was.
TEST(CliConventions, AReadOnlyEbookIsRefusedInTheSameWordsByEveryCommandThatWrites) {
  TempDir dir;
  const std::string book = (dir / "rep.4MD").string();
  ASSERT_EQ(RunCli({"ebook", "create", book}).status, 0);
  {
    ScriptedPrompts prompts;
    TBook45 b(prompts);
    b.OpenDatabase(book);
    b.SetReadOnly(true);
  }
  const std::string before = ReadFile(book);
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  const std::vector<std::vector<std::string>> commands = {
      {"import", book, pgn}, {"ebook", "add", book, "e4"}, {"backsolve", book}};
  for (const auto& command : commands) {
    const std::string name = command[0] == "ebook" ? "ebook " + command[1] : command[0];
    SCOPED_TRACE(name);
    const RunResult r = RunCli(command);
    // Read-only is a failure with status 1, not bad input.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavolin-cli " + name + ": the ebook " + book + " is read-only\n");
    // The check is byte for byte on the whole file.
    EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";
  }
}

// A small ebook with candidates, glyphs, rates and comments.
class CliJson : public ::testing::Test {
 protected:
  // The first import creates the ebook and the later two add to it, so the tree holds all three
  // fixtures.
  void SetUp() override {
    for (const char* file : {"pgn/glyphs.pgn", "pgn/comments.pgn", "pgn/variations.pgn"}) {
      const RunResult r = RunCli({"import", book, Fixture(file).string(), "--quiet"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  // Text and JSON of the same command.
  std::pair<std::string, json> Both(std::vector<std::string> args) {
    const RunResult text = RunCli(args);
    EXPECT_EQ(text.status, 0) << text.err;
    // The same arguments with --json must succeed as well.
    args.push_back("--json");
    const RunResult document = RunCli(args);
    EXPECT_EQ(document.status, 0) << document.err;
    // The JSON is written on a single line: the only newline is the last character.
    EXPECT_EQ(document.out.find('\n'), document.out.size() - 1) << "one line";
    return {text.out, json::parse(document.out)};
  }
  TempDir dir;
  std::string book = (dir / "rep.4MD").string();
};

TEST_F(CliJson, EbookInfo) {
  const auto [text, info] = Both({"ebook", "info", book});
  std::map<std::string, std::string> fields;
  for (const std::string& line : Lines(text)) {
    const std::size_t colon = line.find(": ");
    // Each text line is "label: value", split at the first ": ".
    fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  EXPECT_EQ(fields["file"], info["file"]);
  EXPECT_EQ(fields["data version"], std::to_string(info["data_version"].get<int>()));
  EXPECT_GT(info["positions"].get<int>(), 20);
  const std::pair<const char*, const char*> counts[] = {{"positions", "positions"},
                                                        {"names", "names"},
                                                        {"tags", "tags"},
                                                        {"training records", "training_records"}};
  for (const auto& [label, field] : counts) {
    // The text counts use thousands separators and the JSON counts do not.
    EXPECT_EQ(NoCommas(fields[label]), std::to_string(info[field].get<std::int64_t>())) << label;
  }
  EXPECT_EQ(fields["read only"], info["read_only"].get<bool>() ? "yes" : "no");
  // Exactly seven lines, so the text shows no field that the checks above skip.
  EXPECT_EQ(fields.size(), 7u);
}

TEST_F(CliJson, EbookShowOfSeveralPositions) {
  // An empty list shows the start position, since no position argument is given.
  const std::vector<std::vector<std::string>> positions = {
      {}, {"startpos", "e4"}, {"startpos", "e4", "e5", "Nf3"}, {"startpos", "d4", "d5", "c4"}};
  for (const auto& position : positions) {
    std::vector<std::string> args = {"ebook", "show", book};
    args.insert(args.end(), position.begin(), position.end());
    const auto [text, p] = Both(args);
    SCOPED_TRACE(text);
    const std::vector<std::string> lines = Lines(text);
    std::size_t i = 0;
    // A rate is printed as its name with its meaning in brackets.
    auto rate = [](const json& r) {
      return r["name"].get<std::string>() + " (" + r["meaning"].get<std::string>() + ")";
    };
    // No assessment prints "none"; a positive one gets a plus sign, e.g. 35 gives "+35", while a
    // negative one keeps its own minus.
    auto assessment = [](const json& a) {
      return a.is_null() ? std::string("none")
                         : (a.get<int>() > 0 ? "+" : "") + std::to_string(a.get<int>());
    };
    EXPECT_EQ(lines[i++], "position: " + p["fen"].get<std::string>());
    EXPECT_EQ(lines[i++], "static rate: " + rate(p["static_rate"]));
    EXPECT_EQ(lines[i++], "backsolved rate: " + rate(p["backsolved_rate"]));
    EXPECT_EQ(lines[i++], "numeric assessment: " + assessment(p["numeric_assessment"]));
    EXPECT_EQ(lines[i++], "certainty: " + std::to_string(p["certainty"].get<int>()));
    EXPECT_EQ(lines[i++], "opening code: " + p["opening_code"].get<std::string>());
    EXPECT_EQ(lines[i++],
              "variations in tree: " + std::to_string(p["variations_in_tree"].get<int>()));
    EXPECT_EQ(lines[i++], p["comment"].empty() ? "comment: (none)" : "comment:");
    for (const json& line : p["comment"]) EXPECT_EQ(lines[i++], "  " + line.get<std::string>());
    EXPECT_EQ(lines[i++], "candidates: " + std::to_string(p["candidates"].size()));
    // With Black to move the candidates are written with "..." before the move.
    const std::string dots =
        p["fen"].get<std::string>().find(" b ") != std::string::npos ? "..." : "";
    for (const json& c : p["candidates"]) {
      std::smatch m;
      const std::string line = lines[i++];
      // Groups: 1 the dots, 2 the SAN (lazy, so trailing ! and ? fall to group 3), 3 the
      // diacritic, 5 the marks inside brackets, and 6 the successor text.
      ASSERT_TRUE(std::regex_match(
          line, m,
          std::regex(R"(  \d+\. (\.\.\.)?(\S+?)([!?]*)( \[([a-z ]+)\])?  successor: (.*))")))
          << line;
      EXPECT_EQ(m[1].str(), dots);
      EXPECT_EQ(m[2].str(), c["san"].get<std::string>());
      EXPECT_EQ(m[3].str(), c["diacritic"].get<std::string>());
      std::string marks;
      for (const json& mark : c["marks"])
        marks += (marks.empty() ? "" : " ") + mark.get<std::string>();
      EXPECT_EQ(m[5].str(), marks);
      const json& s = c["successor"];
      // A successor missing from the ebook is written as such; otherwise the text shows its rate,
      // assessment and tree size, e.g. "..., assessment +35, 4 in tree".
      EXPECT_EQ(m[6].str(),
                s.is_null()
                    ? "not in the ebook"
                    : rate(s["rate"]) + ", assessment " + assessment(s["numeric_assessment"]) +
                          ", " + std::to_string(s["variations_in_tree"].get<int>()) + " in tree");
    }
    EXPECT_EQ(lines[i++], "uncandidates: " + std::to_string(p["uncandidates"].size()));
    int number = 0;
    for (const json& u : p["uncandidates"]) {
      const std::string from = u["from"];
      // Uncandidates are numbered from 1 and give the position they come from, with "..." when
      // Black is to move there.
      EXPECT_EQ(lines[i++], "  " + std::to_string(++number) + ". " +
                                (from.find(" b ") != std::string::npos ? "..." : "") +
                                u["san"].get<std::string>() + " from " + from);
    }
    // Every text line must be accounted for, so nothing extra is printed.
    EXPECT_EQ(i, lines.size());
  }
  // Positions with more to compare than defaults.
  const auto [start, s] = Both({"ebook", "show", book});
  EXPECT_FALSE(s["comment"].empty());
  const auto [glyphs, g] = Both({"ebook", "show", book, "startpos", "e4", "e5"});
  // The glyphs fixture gives the first candidate after 1.e4 e5 the mark "!!".
  EXPECT_EQ(g["candidates"][0]["diacritic"], "!!");
}

TEST_F(CliJson, MovesAndPerftAgreeWithTheirText) {
  // The start position, a middle-game position with castling rights, and a pawn about to promote.
  for (const std::string fen :
       {"startpos", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/P7/8/8/8/8/6k1/4K3 w - -"}) {
    SCOPED_TRACE(fen);
    const auto [moves, m] = Both({"moves", fen});
    const auto [divide, d] = Both({"perft", fen, "2", "--divide"});
    std::vector<std::string> sans, ucis;
    for (const json& move : m["moves"]) {
      sans.push_back(move["san"]);
      ucis.push_back(move["uci"]);
    }
    // The text lists one SAN per line, in the same order as the JSON.
    EXPECT_EQ(sans, Lines(moves));
    // The moves in coordinates are the moves perft --divide counts, in the same order.
    std::vector<std::string> divideLines = Lines(divide);
    ASSERT_FALSE(divideLines.empty());
    // The last line of --divide is the total; the lines before it give one count per move.
    EXPECT_EQ(divideLines.back(), std::to_string(d["nodes"].get<std::uint64_t>()));
    divideLines.pop_back();
    ASSERT_EQ(divideLines.size(), d["divide"].size());
    for (std::size_t i = 0; i < divideLines.size(); ++i) {
      const json& entry = d["divide"][i];
      EXPECT_EQ(divideLines[i], entry["move"].get<std::string>() + ": " +
                                    std::to_string(entry["nodes"].get<std::uint64_t>()));
      // The divide entries come in the same order as the moves in coordinates.
      EXPECT_EQ(entry["move"], ucis.at(i));
    }
    const auto [count, c] = Both({"perft", fen, "2"});
    // Without --divide, perft prints only the total, and that total equals the divided one.
    EXPECT_EQ(count, std::to_string(c["nodes"].get<std::uint64_t>()) + "\n");
    EXPECT_EQ(c["nodes"], d["nodes"]);
  }
}

TEST(CliJsonStream, AnalyseWritesOneObjectPerUpdate) {
  // A script that plays an engine and reports updates.
  const std::string engine = Fixture("engines/two_updates.sh").string();
  const std::vector<std::string> args = {"analyse", "--engine", engine, "--seconds", "1"};
  const RunResult text = RunCli(args);
  ASSERT_EQ(text.status, 0) << text.err;
  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const RunResult stream = RunCli(jsonArgs);
  ASSERT_EQ(stream.status, 0) << stream.err;
  std::vector<json> updates;
  for (const std::string& line : Lines(stream.out)) updates.push_back(json::parse(line));
  ASSERT_FALSE(updates.empty());
  // The last update of both is the mate; the score is White's.
  EXPECT_EQ(Lines(text.out).back(), "depth 9 score +M3 nodes 1,234,567 pv 1.d4 d5 2.c4");
  // The JSON gives mate as a move count in its own field, where the text writes +M3 and thousands
  // separators.
  EXPECT_EQ(updates.back(), json::parse(R"({"depth": 9, "seldepth": 12, "score": {"mate": 3},
                                           "nodes": 1234567, "pv": "1.d4 d5 2.c4"})"));
  // The first update is only checked when exactly two arrive.
  if (updates.size() == 2) {
    EXPECT_EQ(updates[0]["score"], json::parse(R"({"cp": 35})"));
    EXPECT_EQ(updates[0]["pv"], "1.e4 e5");
  }
}

// Runs tavolin-cli with standard output and standard error on `out` and
// `err` (closed here) and SIGPIPE ignored, as some callers leave it; returns
// the wait status and what `reader` delivered. Every descriptor the test
// opens is close-on-exec, so the child holds no other.
std::pair<int, std::string> RunOn(const std::vector<std::string>& args, int out, int err,
                                  int reader) {
  // Static, so the path is worked out once and cli.data() gives the non-const char* that execv
  // takes.
  static std::string cli = Cli();
  std::vector<char*> argv = {cli.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // SIGPIPE is ignored in the child; the closed-pipe test still expects the child to end by
    // SIGPIPE, so what is checked is tavolin-cli's own handling of it.
    signal(SIGPIPE, SIG_IGN);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers of the forked copy of the test
    // process.
    _exit(127);
  }
  // The parent must close its copies of the write ends, or the read below would never see the end
  // of the output.
  close(out);
  close(err);
  std::string text;
  char buffer[4096];
  // A terminal reports EIO instead of the end once the last writer has gone.
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(reader);
  int status = 0;
  // Returns the raw wait status so callers can tell an exit code from a signal.
  waitpid(pid, &status, 0);
  return {status, text};
}

// Standard error of a successful run on a pseudo-terminal (raw, so that what
// is written arrives unchanged) or on a pipe; standard output is dropped.
std::string StandardError(const std::vector<std::string>& args, bool terminal) {
  int ends[2] = {-1, -1};
  if (terminal) {
    // openpty gives the controlling end in ends[0], read by the test, and the terminal end in
    // ends[1], which the child writes to.
    EXPECT_EQ(openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr), 0);
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    termios mode{};
    tcgetattr(ends[1], &mode);
    // Raw mode stops the terminal from turning "\n" into "\r\n", so the anchored patterns below
    // see exactly what was written.
    cfmakeraw(&mode);
    tcsetattr(ends[1], TCSANOW, &mode);
  } else {
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  }
  const auto [status, text] =
      RunOn(args, open("/dev/null", O_WRONLY | O_CLOEXEC), ends[1], ends[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  return text;
}

TEST(CliProgress, ALineRedrawnOnATerminalAndOneSummaryElsewhere) {
  TempDir dir;
  const std::string book = (dir / "rep.4MD").string();
  const std::string pgn = Fixture("pgn/players.pgn").string();
  // A slow machine adds a rate after half a second.
  const std::string rate = "(, [0-9.]+ [kMG]?B/s|, [0-9,]+ positions/s)?";
  const std::string onTerminal = StandardError({"import", book, pgn}, true);
  EXPECT_TRUE(
      std::regex_search(onTerminal, std::regex(R"(^import: \d+% \d+ B of 367 B, \d+ games)")))
      << onTerminal;
  EXPECT_TRUE(std::regex_search(onTerminal,
                                std::regex("\rimport: 367 B in 0:0\\d, 4 games" + rate + " *\n$")))
      << onTerminal;
  const std::string onPipe = StandardError({"import", book, pgn}, false);
  // On a pipe only the single summary line is written, with no running lines.
  EXPECT_TRUE(
      std::regex_match(onPipe, std::regex("import: 367 B in 0:0\\d, 4 games" + rate + "\n")))
      << onPipe;

  const std::string out = (dir / "tree.pgn").string();
  const std::string exportTerminal = StandardError({"export", book, out}, true);
  EXPECT_TRUE(std::regex_search(
      exportTerminal,
      std::regex(R"(^export: \d+% 6 of 9 positions[^\r]*\rexport: 6 positions in 0:0\d)" + rate +
                 " *\n$")))
      << exportTerminal;
  const std::string exportPipe = StandardError({"export", book, out}, false);
  EXPECT_TRUE(
      std::regex_match(exportPipe, std::regex("export: 6 positions in 0:0\\d" + rate + "\n")))
      << exportPipe;

  for (bool terminal : {true, false}) {
    // --quiet prints nothing on either kind of output.
    EXPECT_EQ(StandardError({"import", book, pgn, "--quiet"}, terminal), "");
    EXPECT_EQ(StandardError({"export", book, out, "--quiet"}, terminal), "");
  }
  const RunResult quiet = RunCli({"import", book, pgn, "--quiet"});
  // With --quiet, a run through RunCli prints nothing on either stream.
  EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST(CliProgress, LinesGiveDoneTotalRateAndTimeLeft) {
  using cli::ProgressFigures;
  const struct {
    ProgressFigures figures;
    std::string running;
    std::string summary;
  } cases[] = {
      {{"import", "bytes", 12'300'000, 27'100'000, 4000, "1,234 games"},
       "import: 45% 12.3 MB of 27.1 MB, 1,234 games, 3.1 MB/s, 0:04 left",
       "import: 12.3 MB in 0:04, 1,234 games, 3.1 MB/s"},
      {{"export", "positions", 1234, 2741, 1500, ""},
       "export: 45% 1,234 of 2,741 positions, 822 positions/s, 0:01 left",
       "export: 1,234 positions in 0:01, 822 positions/s"},
      // No rate before half a second of work, no time left at the end.
      {{"export", "positions", 10, 10, 499, ""},
       "export: 100% 10 of 10 positions",
       "export: 10 positions in 0:00"},
      {{"import", "bytes", 999, 0, 0, ""}, "import: 0% 999 B of 0 B", "import: 999 B in 0:00"},
      {{"import", "bytes", 5'000'000'000, 5'000'000'000, 3'723'000, ""},
       "import: 100% 5.0 GB of 5.0 GB, 1.3 MB/s",
       "import: 5.0 GB in 62:03, 1.3 MB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::RunningLine(c.figures), c.running);
    EXPECT_EQ(cli::SummaryLine(c.figures, false), c.summary);
  }
  // A stopped run reports the percentage it reached and its done and total counts.
  EXPECT_EQ(cli::SummaryLine(cases[1].figures, true),
            "export: stopped at 45%, 1,234 of 2,741 positions in 0:01, 822 positions/s");
}

// Runs tavolin-cli with standard output on a pipe nobody reads any more, the
// way `| head -1` leaves it; returns the wait status and standard error.
std::pair<int, std::string> WriteToClosedPipe(const std::vector<std::string>& args) {
  int out[2], err[2];
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  // The read end is closed before the fork, so the child's first write hits a pipe with no reader.
  close(out[0]);
  return RunOn(args, out[1], err[1], err[0]);
}

TEST(CliExit, AReaderThatStopsEndsTheCommandQuietly) {
  TAV_REQUIRE_TOOL(bash, "bash");
  // pipefail makes the shell report tavolin-cli's status; 141 is 128 plus SIGPIPE's 13, for the
  // case where head exits before the output is finished.
  const RunResult head = RunProgram(
      {bash, "-c", "set -o pipefail; \"$0\" moves startpos | head -1; echo \"status $?\" >&2",
       Cli()});
  // Nc3 is the first of the moves tavolin-cli lists for the start position.
  EXPECT_EQ(head.out, "Nc3\n");
  EXPECT_TRUE(head.err == "status 0\n" || head.err == "status 141\n") << head.err;

  for (const std::vector<std::string>& args : {std::vector<std::string>{"moves", "startpos"},
                                               {"perft", "startpos", "3", "--divide", "--json"}}) {
    const auto [status, err] = WriteToClosedPipe(args);
    // Both a plain text command and a JSON one must end by SIGPIPE and print no message, although
    // the child ignores that signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << args[0] << " " << status;
    EXPECT_EQ(err, "");
  }
}

TEST(CliExit, OutputThatCannotBeWrittenIsAFailure) {
  // Every write to /dev/full fails, which the program reports as a failure with status 1.
  RunResult r = RunProgram({"/bin/sh", "-c", "\"$0\" moves startpos > /dev/full", Cli()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavolin-cli moves: could not write the output\n");
}

TEST(CliDocs, TheManPageAndCompletionAreBuiltFromTheTable) {
  const std::string man = ReadFile(BinaryDir() / "src/cli/tavolin-cli.1");
  // The man page built with the program must match what the man command prints now.
  EXPECT_EQ(man, RunCli({"man"}).out) << "the man page of the build is out of date";
  for (const json& command : Table()) {
    std::string name;
    // roff writes a hyphen as "\-", so command names with hyphens are escaped before the search.
    for (char c : command["name"].get<std::string>())
      name += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(man.find("\n.SS " + name + "\n"), std::string::npos) << name;
  }
  TAV_REQUIRE_TOOL(groff, "groff");
  // -z throws away the rendered page and -ww turns on all warnings, so any text on standard error
  // is a roff problem.
  const RunResult render = RunProgram(
      {groff, "-man", "-Tutf8", "-ww", "-z", (BinaryDir() / "src/cli/tavolin-cli.1").string()});
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.err, "") << "roff warnings";
}

TEST(CliDocs, BashCompletesCommandsOptionsAndChoices) {
  TAV_REQUIRE_TOOL(bash, "bash");
  const std::string script = (BinaryDir() / "src/cli/tavolin-cli.bash").string();
  const std::pair<std::string, std::string> cases[] = {
      {"tavolin-cli eb", "ebook"},
      {"tavolin-cli ebook ", "add create info show"},
      {"tavolin-cli ebook sh", "show"},
      {"tavolin-cli export", "export export-line"},
      {"tavolin-cli import a.4MD --g", "--games"},
      {"tavolin-cli import a.4MD --games ", "all black white"},
      {"tavolin-cli export-line x.4MD --", "--append --help --no-comments"},
      {"tavolin-cli ebook info x.4MD --", "--help --json"},
      {"tavolin-cli --ver", "--version"},
  };
  for (const auto& [line, expected] : cases) {
    // The script sources the completion and splits the line into COMP_WORDS, adding an empty last
    // word when the line ends in a space. It then points COMP_CWORD at that last word, calls
    // _tavolin_cli and prints COMPREPLY.
    const RunResult r = RunProgram(
        {bash, "-c",
         "source \"$0\"; read -ra COMP_WORDS <<< \"$1\"; [[ $1 == *' ' ]] && COMP_WORDS+=('');"
         "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tavolin_cli; echo \"${COMPREPLY[*]}\"",
         script, line});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected + "\n") << line;
  }
}

TEST(CliDocs, TheReadmeShowsEveryCommandsExample) {
  // Each command's example from the table must appear word for word in the README.
  const std::string readme = ReadFile(SourceDir() / "README.md");
  for (const json& command : Table()) {
    EXPECT_NE(readme.find(command["example"].get<std::string>()), std::string::npos)
        << command["name"].get<std::string>();
  }
}

}  // namespace
}  // namespace tav::test
