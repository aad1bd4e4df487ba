// tavolin-cli train due.
#include "core/board.h"
#include "core/parser.h"
#include "store/book45.h"
#include "store/review_schedule.h"
#include "support.h"

namespace tav::test {
namespace {

// Runs the CLI with the given arguments after the binary path.
RunResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {(BinaryDir() / "src/cli/tavolin-cli").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Plays SAN moves from the start and returns the board; an illegal move fails the test, and an
// empty list gives the starting board.
ChessBoardType After(const std::vector<std::string>& moves) {
  TChessParser parser;
  for (const std::string& m : moves) EXPECT_TRUE(parser.PlayMove(m)) << m;
  return parser.GetBoard();
}

// Fails the test on any message, information or error, and answers yes or OK to every question, so
// the store below runs with no one to answer.
class SilentPrompts : public Prompts {
 public:
  void Message(const std::string& text) override { ADD_FAILURE() << text; }
  void Information(const std::string& text) override { ADD_FAILURE() << text; }
  void Error(const std::string& text) override { ADD_FAILURE() << text; }
  Answer Question(const std::string&, bool) override { return Answer::kYes; }
  Answer Confirm(const std::string&) override { return Answer::kOk; }
  void Beep() override {}
};

TEST(CliTrainDue, CountsAndListsTheDuePositionsOfADay) {
  TempDir dir;
  const std::string book = (dir / "repertoire.4MD").string();
  ASSERT_EQ(Cli({"ebook", "create", book}).status, 0);
  ASSERT_EQ(Cli({"ebook", "add", book, "e4", "e5", "Nf3"}).status, 0);
  ASSERT_EQ(Cli({"ebook", "add", book, "e4", "c5", "Nc3"}).status, 0);
  // Before any review every position with candidates is due; the schema is untouched.
  RunResult r = Cli({"train", "due", book, "--side", "white", "--today", "2026-12-13"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The start, 1.e4 e5 and 1.e4 c5 each have a White candidate, so three White positions are due,
  // each named by its move line; since all are due now, nothing is due later.
  EXPECT_EQ(r.out,
            "3 positions due on 2026-12-13\nnext due: none\n  (starting position)\n  1. e4 e5\n"
            "  1. e4 c5\n");
  {
    // The scope ends the store and the schedule before the CLI reads the file again.
    SilentPrompts prompts;
    TBook45 store(prompts);
    store.OpenDatabase(book);
    TReviewSchedule schedule(store, prompts);
    EXPECT_FALSE(schedule.TableExists());
    const std::int64_t day = *DayFromText("2026-12-13");
    schedule.RecordAnswer(After({}), true, day);            // due 12-14
    schedule.RecordAnswer(After({"e4", "e5"}), true, day);  // twice: due 12-16
    schedule.RecordAnswer(After({"e4", "e5"}), true, day);
    // Naming the position after 1.e4 c5 makes due list it by that name.
    store.UpdateBoardName(After({"e4", "c5"}), "Sicilian");
  }
  r = Cli({"train", "due", book, "--side", "white", "--today", "2026-12-13"});
  // Only the named position had no answer recorded, so one is due; the start, due a day later, is
  // the next.
  EXPECT_EQ(r.out, "1 position due on 2026-12-13\nnext due: 2026-12-14\n  Sicilian\n");
  // Three days on, the start (due after one day) and 1.e4 e5 (due after three) are due again with
  // the unanswered one, giving 3.
  r = Cli({"train", "due", book, "--side", "white", "--today", "2026-12-16", "--json"});
  EXPECT_NE(r.out.find("\"due\":3"), std::string::npos) << r.out;
  // Black's positions: those after 1.e4.
  r = Cli({"train", "due", book, "--side", "black", "--today", "2026-12-13"});
  // Black has candidates in one position, after 1.e4, and no answer was recorded for it.
  EXPECT_EQ(r.out, "1 position due on 2026-12-13\nnext due: none\n  1. e4\n");
}

// Status 2 for a file that is not an ebook, a missing ebook, a side other than white or black, and
// month 13; --help exits 0.
TEST(CliTrainDue, BadInput) {
  TempDir dir;
  const std::string notEbook = (dir / "notes.txt").string();
  WriteFile(notEbook, "not an ebook");
  EXPECT_EQ(Cli({"train", "due", notEbook}).status, 2);
  EXPECT_EQ(Cli({"train", "due", (dir / "missing.4MD").string()}).status, 2);
  const std::string book = (dir / "r.4MD").string();
  ASSERT_EQ(Cli({"ebook", "create", book}).status, 0);
  EXPECT_EQ(Cli({"train", "due", book, "--side", "both"}).status, 2);
  EXPECT_EQ(Cli({"train", "due", book, "--today", "2026-13-01"}).status, 2);
  EXPECT_EQ(Cli({"train", "due", "--help"}).status, 0);
}

}  // namespace
}  // namespace tav::test
