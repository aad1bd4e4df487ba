// tavolin-cli backsolve.
#include <regex>

#include "store/book45.h"
#include "support.h"

namespace tav::test {
namespace {

// A local runner that puts the built program's path in front of the arguments; args is taken by
// value so it can be changed.
RunResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), (BinaryDir() / "src/cli/tavolin-cli").string());
  return RunProgram(args);
}

// The exact summary backsolve prints, with the counts aligned after the labels; e.g. Summary(4, 2,
// 0) gives three lines ending in 4, 2 and 0.
std::string Summary(int visited, int changed, int cycles) {
  return "Positions visited: " + std::to_string(visited) +
         "\nPositions changed: " + std::to_string(changed) +
         "\nCycles found:      " + std::to_string(cycles) + "\n";
}

class CliBacksolve : public ::testing::Test {
 protected:
  // The four lines build a small tree. "Nf3 e5 e4" reaches the same position as "e4 e5 Nf3", so
  // one position is shared. "Nf3 Nf6 Ng1 Ng8" returns to the start position, which makes the one
  // cycle the summaries count.
  void SetUp() override {
    ASSERT_EQ(Cli({"ebook", "create", book}).status, 0);
    for (std::vector<std::string> line : {std::vector<std::string>{"e4", "e5", "Nf3"},
                                          {"e4", "c5"},
                                          {"Nf3", "e5", "e4"},
                                          {"Nf3", "Nf6", "Ng1", "Ng8"}}) {
      line.insert(line.begin(), {"ebook", "add", book});
      RunResult r = Cli(line);
      ASSERT_EQ(r.status, 0) << r.err;
    }
  }
  // The "in tree" figure ebook show gives for the first candidate.
  std::string FirstSize(const std::vector<std::string>& position) {
    std::vector<std::string> args = {"ebook", "show", book};
    args.insert(args.end(), position.begin(), position.end());
    const RunResult r = Cli(args);
    // Looks for " in tree" after the first "successor:" and steps back to the ", " before the
    // number. When either is missing the whole output is returned, so a failing comparison shows
    // what was printed.
    const std::size_t end = r.out.find(" in tree", r.out.find("successor:"));
    const std::size_t start = r.out.rfind(", ", end) + 2;
    return end == std::string::npos ? r.out : r.out.substr(start, end - start);
  }
  TempDir dir;
  std::string book = (dir / "repertoire.4MD").string();
};

TEST_F(CliBacksolve, SolvesFromTheStartOrTheGivenPosition) {
  // A subtree first: after 1.e4 the positions e4, e4 e5, e4 c5 and the
  // shared one after 2.Nf3.
  RunResult sub = Cli({"backsolve", book, "--from", "startpos", "e4"});
  ASSERT_EQ(sub.status, 0) << sub.err;
  EXPECT_EQ(sub.out, Summary(4, 2, 0));  // e4 and e4 e5 grow; the leaves stay at 1
  // The time is printed as minutes:seconds, and the pattern allows only under ten seconds.
  EXPECT_TRUE(std::regex_match(sub.err, std::regex("backsolve: done in 0:0\\d\n"))) << sub.err;
  EXPECT_EQ(FirstSize({"startpos"}), "4");  // 1.e4 leads to a position with 4
  EXPECT_EQ(FirstSize({"startpos", "Nf3"}), "1") << "not solved yet";

  RunResult all = Cli({"backsolve", book});
  ASSERT_EQ(all.status, 0) << all.err;
  // start, e4, e4 e5, e4 c5, Nf3, Nf3 e5, Nf3 Nf6, Nf3 Nf6 Ng1 and the shared position.
  EXPECT_EQ(all.out, Summary(9, 5, 1));
  EXPECT_EQ(FirstSize({"startpos", "Nf3"}), "2");
  // A second full run changes nothing but still meets the cycle.
  EXPECT_EQ(Cli({"backsolve", book}).out, Summary(9, 0, 1));

  // Parts chosen one by one: sizes are already solved.
  RunResult rates = Cli({"backsolve", book, "--rates", "--assessments", "--named"});
  // Choosing rates, assessments and names explicitly changes nothing, since the first full run
  // already solved the tree.
  EXPECT_EQ(rates.out, Summary(9, 0, 1));
  EXPECT_EQ(rates.status, 0);
}

TEST_F(CliBacksolve, RefusesAReadOnlyEbookAndBadInput) {
  {
    ScriptedPrompts prompts;
    TBook45 b(prompts);
    b.OpenDatabase(book);
    b.SetReadOnly(true);
  }
  const std::string before = ReadFile(book);
  RunResult r = Cli({"backsolve", book});
  // A read-only ebook is a failure with status 1, while the bad-input cases below give status 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavolin-cli backsolve: the ebook " + book + " is read-only\n");
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";

  const std::string text = (dir / "notes.4MD").string();
  // A 3000-byte text file with the ebook extension, so it is the contents that must be refused.
  WriteFile(text, std::string(3000, 'x'));
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"backsolve"},
       "tavolin-cli backsolve: expects one ebook (see tavolin-cli backsolve --help)\n"},
      {{"backsolve", book, "--depth"},
       "tavolin-cli backsolve: unknown option --depth (see tavolin-cli backsolve --help)\n"},
      {{"backsolve", book, "--from"},
       "tavolin-cli backsolve: --from needs a position (a FEN or startpos)\n"},
      {{"backsolve", book, "--from", "startpos", "e4", "e4"},
       "tavolin-cli backsolve: illegal move \"e4\" at ply 2\n"},
      {{"backsolve", (dir / "missing.4MD").string()},
       "tavolin-cli backsolve: no such ebook: " + (dir / "missing.4MD").string() + "\n"},
      {{"backsolve", text}, "tavolin-cli backsolve: The file notes.4MD is not an ebook.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult bad = Cli(c.args);
    // Each bad input exits with status 2, prints the exact message on standard error and nothing
    // on standard output.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, c.err);
    EXPECT_EQ(bad.out, "");
  }
  // None of the refused runs may have written to the ebook, checked byte for byte.
  EXPECT_TRUE(ReadFile(book) == before) << "the ebook file changed";
}

}  // namespace
}  // namespace tav::test
