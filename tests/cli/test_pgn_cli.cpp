/*
 * Drives the import, export and export-line subcommands of the built CLI with PGN fixtures and a
 * fresh .4MD ebook in a TempDir, checking the report each one prints and the PGN each one writes.
 * Import builds or extends the ebook, and export writes its move tree back as one PGN game, from
 * the start or from a given position. Export-line writes single lines and can append them to an
 * existing file. One helper opens the resulting ebook directly through TBook45 to read the colour
 * marks on the starting position's candidates.
 */
#include <filesystem>

#include "core/board.h"
#include "store/book45.h"
#include "support.h"

namespace tav::test {
namespace {

std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

// The move text of a PGN file on one line.
std::string MoveTextOf(const std::string& pgn) {
  // The move text is taken to start after the first ']' followed by a blank line, which ends the
  // first tag section; text without that gives an empty string.
  std::size_t body = pgn.find("]\n\n");
  std::string text = body == std::string::npos ? "" : pgn.substr(body + 3);
  // Newlines become spaces and trailing spaces are cut, so a file ending 'Nc6 *' and two newlines
  // compares as '... Nc6 *'.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The fixture is one game with variations; its tree, as export writes it below, holds 17 moves,
// and import reports those 17 moves with 18 positions added.
TEST(CliPgn, ImportCreatesTheEbookAndReportsWhatItDid) {
  TempDir dir;
  const std::string ebook = (dir / "rep.4MD").string();
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  RunResult first = RunProgram({Cli(), "import", ebook, pgn, "--no-header-comment"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Games imported:  1\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Positions added: 18\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Moves read:      17\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Errors:          0\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Time:            0:0"), std::string::npos) << first.out;
  // A second import of the same file adds 0 positions, as every position is already stored.
  RunResult again = RunProgram({Cli(), "import", ebook, pgn});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Positions added: 0\n"), std::string::npos) << again.out;

  // A malformed file still exits 0; its errors are counted and split by kind, 8 + 1 + 3 = 12.
  RunResult bad = RunProgram({Cli(), "import", ebook, Fixture("pgn/malformed.pgn").string()});
  ASSERT_EQ(bad.status, 0) << bad.err;
  EXPECT_NE(bad.out.find("Errors:          12 (8 move texts that are no legal move, 1 unclosed "
                         "comments, 3 unbalanced variations)"),
            std::string::npos)
      << bad.out;
}

TEST(CliPgn, ExportWritesTheTreeAndTheLine) {
  TempDir dir;
  const std::string ebook = (dir / "rep.4MD").string();
  ASSERT_EQ(RunProgram({Cli(), "import", ebook, Fixture("pgn/variations.pgn").string(),
                        "--no-header-comment"})
                .status,
            0);
  const std::string out = (dir / "tree.pgn").string();
  RunResult tree = RunProgram({Cli(), "export", ebook, out});
  ASSERT_EQ(tree.status, 0) << tree.err;
  // The export reports the same 18 positions that import added.
  EXPECT_EQ(tree.out, "Exported 18 positions to " + out + "\n");
  // The tree of a single game with its variations is that game again.
  EXPECT_EQ(MoveTextOf(ReadFile(out)),
            "1. e4 (1. d4 d5 (1...Nf6 2. c4 (2. Nf3 g6) e6) 2. c4) (1. c4) e5 2. Nf3 (2. f4 "
            "exf4 (2...d5 3. exd5)) Nc6 *");

  // --from takes 'startpos' and moves from it; the game then starts from that position with a FEN
  // tag, and its move numbers start again at 1.
  RunResult below = RunProgram({Cli(), "export", ebook, out, "--from", "startpos", "e4", "e5"});
  ASSERT_EQ(below.status, 0) << below.err;
  const std::string text = ReadFile(out);
  EXPECT_NE(text.find("[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 0\"]"),
            std::string::npos)
      << text;
  // Only the tree below 1.e4 e5 is written, so the 1.d4 and 1.c4 lines are gone.
  EXPECT_EQ(MoveTextOf(text), "1. Nf3 (1. f4 exf4 (1...d5 2. exd5)) Nc6 *");

  const std::string line = (dir / "line.pgn").string();
  RunResult l1 = RunProgram({Cli(), "export-line", ebook, line, "e4", "e5", "Nf3"});
  ASSERT_EQ(l1.status, 0) << l1.err;
  // --append adds a second game to the file instead of replacing it, so the first game must still
  // be followed by the second game's tags.
  RunResult l2 = RunProgram({Cli(), "export-line", ebook, line, "--append", "d4"});
  ASSERT_EQ(l2.status, 0) << l2.err;
  const std::string lines = ReadFile(line);
  // The first game's tags end with ECO, and a blank line separates the two games.
  EXPECT_NE(lines.find("[ECO \"?\"]\n\n1. e4 e5 2. Nf3 *\n\n[Event \"?\"]"), std::string::npos)
      << lines;
  // The last 9 characters are '1. d4 *' and two newlines, so the appended game comes last.
  EXPECT_EQ(lines.substr(lines.size() - 9), "1. d4 *\n\n");
}

// With --games white and --player, two games are imported and the fixture's other two are reported
// as skipped for other players.
TEST(CliPgn, PlayerFilterAndColours) {
  TempDir dir;
  const std::string ebook = (dir / "rep.4MD").string();
  RunResult r = RunProgram({Cli(), "import", ebook, Fixture("pgn/players.pgn").string(), "--games",
                            "white", "--player", "carlsen, magnus", "--novelty-colours", "g,r"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Games imported:  2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Games skipped:   2 (other players)\n"), std::string::npos) << r.out;
}

// Whether a candidate of the ebook's starting position has a colour mark.
bool StartHasMarks(const std::string& ebook) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabaseReadOnly(ebook);
  TPositionInformation info;
  info.Board = InitialBoard();
  // FillInEverything fills info for the board set just before; the candidates are then read from
  // CandidateArray up to NumberOfCandidates.
  book.FillInEverything(info);
  book.CloseDatabase();
  bool marked = false;
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const TCandidateRecord& c = info.CandidateArray[i];
    // Any of the three highlights on any candidate counts as a mark.
    marked = marked || c.RedHighlight || c.YellowHighlight || c.GreenHighlight;
  }
  return marked;
}

// Two ebooks are made from the same PGN: without --novelty-colours the starting position's
// candidates stay unmarked, and with 'g' at least one of them has a highlight.
TEST(CliPgn, AnEbookWithoutMovesGetsNoveltyMarksOnlyWhenAskedFor) {
  TempDir dir;
  const std::string plain = (dir / "plain.4MD").string();
  const std::string asked = (dir / "asked.4MD").string();
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  ASSERT_EQ(RunProgram({Cli(), "import", plain, pgn}).status, 0);
  EXPECT_FALSE(StartHasMarks(plain));
  ASSERT_EQ(RunProgram({Cli(), "import", asked, pgn, "--novelty-colours", "g"}).status, 0);
  EXPECT_TRUE(StartHasMarks(asked));
}

TEST(CliPgn, BadInputIsAUsageError) {
  TempDir dir;
  const std::string ebook = (dir / "rep.4MD").string();
  const std::string pgn = Fixture("pgn/variations.pgn").string();
  // Each case must fail with status 2 and text on standard error: missing PGN argument, --games
  // white without --player, --player with --games both, an unknown colour, plies of 0 and of 1000,
  // an unknown option, a missing PGN, a missing ebook, a bad FEN for --from, and e4 repeated as
  // Black's reply.
  const std::vector<std::vector<std::string>> cases = {
      {"import", ebook},
      {"import", ebook, pgn, "--games", "white"},
      {"import", ebook, pgn, "--games", "both", "--player", "x"},
      {"import", ebook, pgn, "--novelty-colours", "purple"},
      {"import", ebook, pgn, "--plies", "0"},
      {"import", ebook, pgn, "--plies", "1000"},
      {"import", ebook, pgn, "--unknown"},
      {"import", ebook, (dir / "none.pgn").string()},
      {"export", (dir / "none.4MD").string(), (dir / "x.pgn").string()},
      {"export", ebook, (dir / "x.pgn").string(), "--from", "not a fen"},
      {"export-line", ebook, (dir / "x.pgn").string(), "e4", "e4"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{Cli()};
    argv.insert(argv.end(), c.begin(), c.end());
    // Before a non-import case the ebook is made once if the failing import cases left none, so
    // export and export-line fail on their other arguments and not on a missing ebook.
    if (c[0] != "import" && !std::filesystem::exists(ebook)) {
      ASSERT_EQ(RunProgram({Cli(), "import", ebook, pgn}).status, 0);
    }
    RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, 2) << c[0] << " " << (c.size() > 2 ? c.back() : "") << "\n" << r.err;
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
}  // namespace tav::test
