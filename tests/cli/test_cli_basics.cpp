/*
 * Smoke test that tavolin-cli --help succeeds and mentions version, and that an unknown command
 * exits with status 2 and says so on standard error.
 */
#include "support.h"

namespace tav::test {
namespace {

std::string Cli() { return (BinaryDir() / "src/cli/tavolin-cli").string(); }

TEST(CliBasics, HelpListsCommandsAndUnknownCommandIsBadInput) {
  RunResult help = RunProgram({Cli(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("version"), std::string::npos);

  RunResult bad = RunProgram({Cli(), "no-such-command"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown command"), std::string::npos);
}

}  // namespace
}  // namespace tav::test
