// tavolin-cli ebook create, info, add and show.
#include "support.h"

namespace tav::test {
namespace {

std::string Cli() {
  return (BinaryDir() / "src/cli/tavolin-cli").string();
}

// Runs 'tavolin-cli ebook' with the given subcommand and its arguments.
RunResult Ebook(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Cli(), "ebook"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Counts newline characters, so a one-line message ending in a newline gives 1 and an empty
// message gives 0.
int Lines(const std::string& text) {
  return int(std::count(text.begin(), text.end(), '\n'));
}

// Each test starts with a new, empty ebook made by 'ebook create' in its own TempDir.
class CliEbook : public ::testing::Test {
 protected:
  void SetUp() override {
    RunResult r = Ebook({"create", book});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // dir is declared before book because book's initializer reads it, and members are built in
  // declaration order.
  TempDir dir;
  std::string book = (dir / "repertoire.4MD").string();
};

TEST_F(CliEbook, CreateAndInfo) {
  RunResult r = Ebook({"info", book});
  ASSERT_EQ(r.status, 0) << r.err;
  // A new ebook reports data version 106, zero records of each kind, and not read-only; standard
  // error stays empty.
  EXPECT_EQ(r.out, "file: " + book +
                       "\ndata version: 106\npositions: 0\nnames: 0\ntags: 0\ntraining records: "
                       "0\nread only: no\n");
  EXPECT_EQ(r.err, "");
  // An existing file is never replaced.
  const std::string before = ReadFile(book);
  // A second create on the same path ends with status 2 and names the path in its message.
  RunResult again = Ebook({"create", book});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "tavolin-cli ebook create: the file already exists: " + book + "\n");
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";
}

TEST_F(CliEbook, AddStoresCandidatesAndTranspositions) {
  // Moves are in SAN, and an annotation such as '!' is kept with the move. Four moves from the
  // start reach five positions.
  RunResult a = Ebook({"add", book, "e4", "e5", "Nf3!", "Nc6"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out,
            "e4: candidate added\ne5: candidate added\nNf3: candidate added\nNc6: candidate "
            "added\npositions: 5\n");
  // Coordinate moves in another order, 1.Nf3 e5 2.e4: the positions after 1.Nf3 and after 1.Nf3 e5
  // are new, and the last move transposes into the stored position after 1.e4 e5 2.Nf3, so the
  // count goes from 5 to 7.
  RunResult b = Ebook({"add", book, "g1f3", "e7e5", "e2e4"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out,
            "Nf3: candidate added\ne5: candidate added\ne4: candidate added\npositions: 7\n");

  // The FEN is shown without move counters. The uncandidates are the two stored moves that lead
  // into this position, each with the position it comes from: 2.Nf3 after 1.e4 e5, and 2.e4 after
  // 1.Nf3 e5.
  RunResult show = Ebook({"show", book, "startpos", "e4", "e5", "Nf3"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out,
            "position: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -\n"
            "static rate: kNoRate (no rate given)\n"
            "backsolved rate: kNoRate (no rate given)\n"
            "numeric assessment: none\n"
            "certainty: 0\n"
            "opening code: \n"
            "variations in tree: 1\n"
            "comment: (none)\n"
            "candidates: 1\n"
            "  1. ...Nc6  successor: kNoRate (no rate given), assessment none, 1 in tree\n"
            "uncandidates: 2\n"
            "  1. Nf3 from rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n"
            "  2. e4 from rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq -\n");

  // With no moves, show uses the starting position, whose two candidates are listed in the order
  // they were added.
  RunResult start = Ebook({"show", book});
  ASSERT_EQ(start.status, 0) << start.err;
  EXPECT_NE(start.out.find("candidates: 2\n  1. e4  successor"), std::string::npos) << start.out;
  EXPECT_NE(start.out.find("  2. Nf3  successor"), std::string::npos) << start.out;
  RunResult annotated = Ebook({"show", book, "startpos", "e4", "e5"});
  // The '!' given with Nf3 at the first add is shown with the candidate.
  EXPECT_NE(annotated.out.find("  1. Nf3!  successor"), std::string::npos) << annotated.out;

  // The colour-reversed twin of 1.e4 reads the same row in its own frame.
  RunResult twin = Ebook({"show", book, "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -"});
  ASSERT_EQ(twin.status, 0) << twin.err;
  // This FEN has Black's pawn on e5 and White to move. With colours swapped it is the position
  // after 1.e4, so its stored reply ...e5 is read here as e4.
  EXPECT_NE(twin.out.find("candidates: 1\n  1. e4  successor"), std::string::npos) << twin.out;
}

TEST_F(CliEbook, BadInputIsOneLineAndChangesNothing) {
  ASSERT_EQ(Ebook({"add", book, "d4"}).status, 0);
  const std::string before = ReadFile(book);
  const std::string text = (dir / "notes.4MD").string();
  // A 3000-byte text file with the ebook extension, so the refusal comes from its content and not
  // from its name.
  WriteFile(text, std::string(3000, 'x'));
  // Expected status and message for each case; an empty err only checks that exactly one line was
  // written. Plies count from 1: in 'e4 Ke7 Qh5' the second move is illegal, so the message says
  // ply 2. A legal move that leads to no stored position ends with status 1, not 2.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"add", book, "e4", "Ke7", "Qh5"},
       2,
       "tavolin-cli ebook add: illegal move \"Ke7\" at ply 2\n"},
      {{"add", book, "e9"}, 2, "tavolin-cli ebook add: illegal move \"e9\" at ply 1\n"},
      {{"show", book, "startpos", "Nf6"},
       2,
       "tavolin-cli ebook show: illegal move \"Nf6\" at ply 1\n"},
      {{"show", book, "not a fen"}, 2, ""},
      {{"info", (dir / "missing.4MD").string()},
       2,
       "tavolin-cli ebook info: no such ebook: " + (dir / "missing.4MD").string() + "\n"},
      {{"add", (dir / "missing.4MD").string(), "e4"}, 2, ""},
      {{"info", text}, 2, "tavolin-cli ebook info: The file notes.4MD is not an ebook.\n"},
      {{"add", text, "e4"}, 2, "tavolin-cli ebook add: The file notes.4MD is not an ebook.\n"},
      {{"show", book, "startpos", "e4"},
       1,
       "tavolin-cli ebook show: the position is not in the ebook\n"},
      {{"add", book}, 2, ""},
  };
  for (const auto& c : cases) {
    // c.args[2] is the first argument after the file, when there is one.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    RunResult r = Ebook(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    if (!c.err.empty()) EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Neither file changed, and the missing ebook was not created by info or add.
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";
  EXPECT_TRUE(ReadFile(text) == std::string(3000, 'x'));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.4MD"));
}

TEST_F(CliEbook, TheThirtyFirstCandidateIsRefusedAndNothingOfThatRunStays) {
  // After 1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 White has more than 30 legal moves.
  const std::vector<std::string> line = {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"};
  const std::vector<std::string> replies = {
      "a3",  "a4",  "b3",  "b4",  "c3",    "d3",  "d4",   "g3",  "g4",  "h3",
      "h4",  "Na3", "Nc3", "Ng1", "Ng5",   "Nh4", "Nxe5", "Ba6", "Bb3", "Bb5",
      "Bd3", "Bd5", "Be2", "Bf1", "Bxf7+", "Qe2", "Rf1",  "Rg1", "Kf1", "Ke2"};
  ASSERT_EQ(replies.size(), 30u);
  for (const auto& reply : replies) {
    std::vector<std::string> args = {"add", book};
    args.insert(args.end(), line.begin(), line.end());
    args.push_back(reply);
    RunResult r = Ebook(args);
    ASSERT_EQ(r.status, 0) << reply << ": " << r.err;
  }
  const std::string before = ReadFile(book);
  std::vector<std::string> args = {"add", book};
  args.insert(args.end(), line.begin(), line.end());
  // O-O would be the 31st candidate, and d6 would add a position after it.
  args.push_back("O-O");
  args.push_back("d6");
  RunResult r = Ebook(args);
  // The refusal is status 1, not a usage error, and the file is byte for byte as it was before the
  // run, so neither O-O nor d6 was kept.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavolin-cli ebook add: AddCandidate() No more candidates can be added.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";
}

TEST_F(CliEbook, NewerFilesAreShownButNeverWritten) {
  // The macro provides the sqlite3 name used below as the path of the sqlite3 program.
  TAV_REQUIRE_TOOL(sqlite3, "sqlite3");
  ASSERT_EQ(Ebook({"add", book, "e4"}).status, 0);
  // Raising the SQLite user_version to 107, one above the 106 that create writes, makes the file
  // look newer than the program.
  ASSERT_EQ(RunProgram({sqlite3, book, "PRAGMA user_version=107;"}).status, 0);
  const std::string before = ReadFile(book);
  RunResult info = Ebook({"info", book});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("data version: 107\n"), std::string::npos);
  // add prints the newer-format warning and then refuses with status 1, as the file is open
  // read-only; the file stays as it was.
  RunResult add = Ebook({"add", book, "d4"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err,
            "repertoire.4MD This database is in a format made by a newer version of the program.  "
            "Using the newer program is recommended.\n"
            "tavolin-cli ebook add: the ebook " + book + " is read-only\n");
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";

  // A game index (another SQLite file) is not an ebook and stays as it is.
  const std::string index = (dir / "games.GM4").string();
  // A SQLite file with a tGames table and version 104 is refused with status 2 as not an ebook.
  ASSERT_EQ(RunProgram(
                {sqlite3, index, "CREATE TABLE tGames (fGameNumber INT); PRAGMA user_version=104;"})
                .status,
            0);
  const std::string indexBefore = ReadFile(index);
  RunResult bad = Ebook({"add", index, "e4"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "tavolin-cli ebook add: The file games.GM4 is not an ebook.\n");
  EXPECT_TRUE(ReadFile(index) == indexBefore) << "the index file changed";
}

}  // namespace
}  // namespace tav::test
