/*
 * Runs the built tavolin-cli binary on a small three-game PGN text to check the index and search
 * subcommands from outside: exit status, standard output, standard error and the files they leave.
 * Each test writes its files into its own TempDir and builds an argument list that starts with
 * Cli(). It then compares the captured output with fixed text, or with the JSON document the same
 * command prints under --json. Search builds the game index itself when the PGN file has none or
 * has changed, so no test depends on another having run first.
 */
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Path of the CLI binary under the build directory; every argument list in this file starts with
// it.
std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

const std::string kGames =
    "[Event \"a\"]\n[Site \"Wijk\"]\n[Date \"1985.01.20\"]\n[White \"Karpov, A\"]\n"
    "[Black \"Kasparov, G\"]\n[Result \"1-0\"]\n[ECO \"B44\"]\n\n1. e4 c5 2. Nf3 e6 1-0\n\n"
    "[Site \"Linares\"]\n[Date \"1993.??.??\"]\n[White \"kasparov, g\"]\n[Black \"Karpov, A\"]\n"
    "[Result \"1/2-1/2\"]\n[ECO \"E97\"]\n\n1. d4 Nf6 2. c4 g6 1/2-1/2\n\n"
    "[White \"Anand, V\"]\n[Black \"Karpov, A\"]\n[Result \"0-1\"]\n\n1. e4 c5 2. Nc3 0-1\n";

TEST(CliGames, IndexReportsTheGamesAndTheTime) {
  TempDir dir;
  WriteFile(dir / "games.pgn", kGames);
  const RunResult r = RunProgram({Cli(), "index", (dir / "games.pgn").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Games indexed: 3\n"), std::string::npos) << r.out;
  // Only the integer part of the printed time is checked, which assumes that indexing three games
  // takes under a second.
  EXPECT_NE(r.out.find("Seconds:       0."), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "games.GM4"));

  // Status 2 is the usage error: no PGN path, a path that does not exist, and a .txt file holding
  // one stray character.
  EXPECT_EQ(RunProgram({Cli(), "index"}).status, 2);
  EXPECT_EQ(RunProgram({Cli(), "index", (dir / "missing.pgn").string()}).status, 2);
  WriteFile(dir / "notes.txt", "x");
  EXPECT_EQ(RunProgram({Cli(), "index", (dir / "notes.txt").string()}).status, 2);
}

TEST(CliGames, SearchPrintsOneLinePerGameAndTheStatistics) {
  // Offsets of the second and third games; they are the first field of those games' result lines,
  // and together they bound the second game's text for the --pgn check.
  const std::size_t second = kGames.find("[Site \"Linares");
  const std::size_t third = kGames.find("[White \"Anand");
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, kGames);
  // No index yet: the search makes it first.
  const RunResult byName = RunProgram({Cli(), "search", pgn, "--white", "ka"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  // The indexing note goes to standard error, leaving standard output to the game lines and the
  // statistics line.
  EXPECT_NE(byName.err.find("Indexed " + pgn + ": 3 games"), std::string::npos) << byName.err;
  // Each line is offset, ECO, White, Black, result, year and site, joined by tabs; 'ka' matches
  // the first White and, ignoring case, the second. The last line counts white wins, draws and
  // black wins: one 1-0 and one draw give 1-1-0.
  EXPECT_EQ(byName.out, "0\tB44\tKarpov, A\tKasparov, G\t1-0\t1985\tWijk\n" +
                            std::to_string(second) +
                            "\tE97\tkasparov, g\tKarpov, A\t1/2-1/2\t1993\tLinares\n"
                            "2 games  1-1-0\n");

  // Both the first and third games open 1.e4 c5, but the result list '0-1,draw' drops the first
  // game's 1-0 and keeps the third, a Black win.
  const RunResult byMoves =
      RunProgram({Cli(), "search", pgn, "--moves", "e4", "c5", "--result", "0-1,draw"});
  ASSERT_EQ(byMoves.status, 0) << byMoves.err;
  EXPECT_EQ(byMoves.out,
            std::to_string(third) + "\t\tAnand, V\tKarpov, A\t0-1\t????\t?\n1 game  0-0-1\n");

  const std::string out = (dir / "found.pgn").string();
  // 'KARPOV' matches Black in the second and third games; the year range keeps the second, whose
  // Date tag has a known year, while the third has no Date tag at all.
  const RunResult toFile =
      RunProgram({Cli(), "search", pgn, "--black", "KARPOV", "--year", "1990..1999", "--pgn", out});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  // With --pgn the matched games are written to the named file, and the count is reported on
  // standard output.
  EXPECT_NE(toFile.out.find("Games added to " + out + ": 1\n"), std::string::npos) << toFile.out;
  // The game whole, without the blank line after it.
  EXPECT_EQ(ReadFile(out), kGames.substr(second, third - second - 1));

  // A changed file is indexed again without asking.
  WriteFile(pgn, kGames + "\n[White \"Karpov, A\"]\n\n1. c4 *\n");
  // 'karpov' as White matches the first game and the appended one; the appended game has no ECO
  // tag, so the range A..B keeps only the first game's B44.
  const RunResult again = RunProgram({Cli(), "search", pgn, "--white", "karpov", "--eco", "A..B"});
  ASSERT_EQ(again.status, 0) << again.err;
  // The rewritten file holds four games, so a count of 4 shows that the index was built again and
  // not reused.
  EXPECT_NE(again.err.find("Indexed " + pgn + ": 4 games"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "0\tB44\tKarpov, A\tKasparov, G\t1-0\t1985\tWijk\n1 game  1-0-0\n");
}

// The lines of a text, the fields of a line.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  // std::getline drops each separator and yields no empty last part after a trailing one, so
  // "a\nb\n" gives two lines; two tabs in a row still give an empty field between them.
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Runs index as text and then with --json, and rebuilds the whole text output from the JSON
// fields.
TEST(CliGames, IndexJsonHoldsWhatTheTextShows) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, kGames);
  const RunResult text = RunProgram({Cli(), "index", pgn});
  ASSERT_EQ(text.status, 0) << text.err;
  const RunResult document = RunProgram({Cli(), "index", pgn, "--json"});
  ASSERT_EQ(document.status, 0) << document.err;
  const nlohmann::json index = nlohmann::json::parse(document.out);
  std::smatch seconds;
  // The two runs are timed separately, so the seconds line is taken from the text itself;
  // seconds[0] is the whole match with its newline, so the text must end there.
  ASSERT_TRUE(std::regex_search(text.out, seconds, std::regex(R"(Seconds: +(\d+\.\d)\n)")));
  // The text is the 'Indexed <pgn> into <index>' line, the count line and the seconds line, in
  // that order and nothing more.
  EXPECT_EQ(text.out, "Indexed " + index["pgn_file"].get<std::string>() + " into " +
                          index["index_file"].get<std::string>() +
                          "\nGames indexed: " + std::to_string(index["games_indexed"].get<int>()) +
                          "\n" + seconds[0].str());
  EXPECT_EQ(index["index_file"], (dir / "games.GM4").string());
  EXPECT_EQ(index["games_indexed"], 3);
  EXPECT_GE(index["seconds"].get<double>(), 0.0);
  EXPECT_EQ(index["stopped"], false);
  // --quiet leaves the document alone.
  EXPECT_EQ(
      nlohmann::json::parse(RunProgram({Cli(), "index", pgn, "--json", "--quiet"}).out).size(),
      index.size());
}

// Each search as text and as JSON: every figure of the text is in the
// document, and the document holds nothing the text lacks besides the file
// of each game with one file and the zero or empty figures.
TEST(CliGames, SearchJsonHoldsWhatTheTextShows) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  const std::string other = (dir / "more.pgn").string();
  WriteFile(pgn, kGames);
  // A second file with one unfinished game ('*'), so searches over both files show a file per game
  // and an unknown result.
  WriteFile(other,
            "[White \"Karpov, A\"]\n[Black \"Timman, J\"]\n[Result \"*\"]\n[Date "
            "\"1979.??.??\"]\n\n1. c4 *\n");
  // The third and fourth searches name two files, and the last one also writes a PGN file, which
  // adds the 'Games added' line; the last argument of each list names it in failure traces.
  const std::vector<std::vector<std::string>> searches = {
      {pgn, "--white", "ka"},
      {pgn, "--moves", "e4", "c5", "--result", "0-1,draw"},
      {pgn, other, "--black", "karpov"},
      {pgn, other, "--white", "karpov"},
      {pgn, "--white", "nobody"},
      {pgn, other, "--year", "1970..1990", "--pgn", (dir / "found.pgn").string()},
  };
  for (const auto& search : searches) {
    std::vector<std::string> args = {Cli(), "search"};
    args.insert(args.end(), search.begin(), search.end());
    SCOPED_TRACE(search.back());
    const RunResult text = RunProgram(args);
    ASSERT_EQ(text.status, 0) << text.err;
    args.push_back("--json");
    const RunResult document = RunProgram(args);
    ASSERT_EQ(document.status, 0) << document.err;
    // The document is one line: its only newline is its last character.
    EXPECT_EQ(document.out.find('\n'), document.out.size() - 1) << "one line";
    const nlohmann::json found = nlohmann::json::parse(document.out);

    const std::vector<std::string> lines = Split(text.out, '\n');
    const nlohmann::json& games = found["games"];
    ASSERT_GE(lines.size(), games.size() + 1);
    // search[1] is the second path only in the searches over two files, and only then does a text
    // line carry the file as an eighth field.
    const bool severalFiles = search[1] == other;
    for (std::size_t i = 0; i < games.size(); ++i) {
      const nlohmann::json& g = games[i];
      // The offset is read as a 64-bit number and printed back as decimal text; the other fields
      // must be JSON strings for this conversion, the year included.
      std::vector<std::string> expected = {std::to_string(g["offset"].get<std::int64_t>()),
                                           g["eco"],
                                           g["white"],
                                           g["black"],
                                           g["result"],
                                           g["year"],
                                           g["site"]};
      if (severalFiles) expected.push_back(g["file"]);
      EXPECT_EQ(Split(lines[i], '\t'), expected);
      // The JSON gives every game its file, even when only one file was searched.
      EXPECT_TRUE(g["file"] == pgn || g["file"] == other) << g["file"];
    }
    const int count = found["count"];
    EXPECT_EQ(count, static_cast<int>(games.size()));
    const auto figure = [&found](const char* field) {
      return std::to_string(found[field].get<std::int64_t>());
    };
    const std::int64_t unknowns = found["unknown_results"];
    // A fourth figure for unknown results appears only when it is non-zero: 'karpov' as White over
    // both files finds a 1-0 and the unfinished game, so the line reads '2 games  1-0-0-1'.
    EXPECT_EQ(lines[games.size()], std::to_string(count) + (count == 1 ? " game  " : " games  ") +
                                       figure("white_wins") + "-" + figure("draws") + "-" +
                                       figure("black_wins") +
                                       (unknowns ? "-" + figure("unknown_results") : ""));
    // Lines after the statistics line: none without --pgn, otherwise exactly the 'Games added'
    // line.
    std::vector<std::string> rest(lines.begin() + games.size() + 1, lines.end());
    if (found["pgn_file"].is_null()) {
      EXPECT_TRUE(rest.empty());
    } else {
      EXPECT_EQ(rest,
                std::vector<std::string>{"Games added to " + found["pgn_file"].get<std::string>() +
                                         ": " + figure("games_in_pgn_file")});
    }
    // These searches read whole files and find few games, so every figure below stays at its zero,
    // false or empty value.
    EXPECT_EQ(found["list_full"], false);
    EXPECT_EQ(found["more_matched"], 0);
    EXPECT_EQ(found["damaged_games"], 0);
    EXPECT_EQ(found["interrupted"], false);
    EXPECT_EQ(found["skipped_files"], nlohmann::json::array());
  }
}

// Each case must end with status 2 and a message: no file, a missing file, 'e5' as White's first
// move, --moves with no moves after it, a year without a range, a reversed range, an unknown
// result word and an option search does not take.
TEST(CliGames, SearchRefusesBadInput) {
  TempDir dir;
  const std::string pgn = (dir / "games.pgn").string();
  WriteFile(pgn, kGames);
  const std::vector<std::vector<std::string>> bad = {
      {"search"},
      {"search", (dir / "missing.pgn").string()},
      {"search", pgn, "--moves", "e5"},
      {"search", pgn, "--moves"},
      {"search", pgn, "--year", "19"},
      {"search", pgn, "--year", "2000..1990"},
      {"search", pgn, "--result", "win"},
      {"search", pgn, "--colour", "white"},
  };
  // args is taken by value, so the binary path can be put in front without changing the table.
  for (std::vector<std::string> args : bad) {
    args.insert(args.begin(), Cli());
    const RunResult r = RunProgram(args);
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.out;
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
}  // namespace tav::test
