// The command line, the configuration file and the console dialect of the
// corvane binary; perft counts that read their input.
#include <string>
#include <vector>

#include "corvane_session.h"
#include "support.h"

namespace tav::test {
namespace {

// Expected standard output, byte for byte, for every rejected command line, so any change to the
// binary's usage text has to be copied here exactly.
const char kUsage[] =
    "usage: corvane [options]\n"
    "   Book options:\n"
    "   -B FILE     Use FILE as opening book\n"
    "   -I PGN-file Build opening book from PGN-file\n"
    "   -D DEPTH    Cut book lines at DEPTH\n"
    "   -o          Disable opening book\n"
    "\n   Output options:\n"
    "   -v          Print the version number and exit\n"
    "   -d          Print diagram\n"
    "   -n          Print move number before whites move\n"
    "   -H          Print hash usage\n"
    "   -q          Suppress all output\n"
    "   -l FILE     Send log output to FILE\n"
    "\n   Search optins:\n"
    "   -a          Start in analyze mode\n"
    "   -N MOVES    Start in analyze mode and analyze N-best moves\n"
    "   -e          Disable Pondering\n"
    "   -m DEPTH    Max depth\n"
    "\n   Other optins:\n"
    "   -c FILE     Configuration file\n"
    "   -C          Print default configuration\n"
    "   -h SIZE     Hash size (xxM, xxK or bytes)\n"
    "   -b FEN      Load FEN position\n"
    "   -x          Disable endgame tables\n"
    "\n   Test suit:\n"
    "   -T FILE     Run an epd test suit from FILE\n"
    "   -t SEC      Test suit time (default 10 seconds)\n"
    "   -p PLY      Extra test ply (default 3)\n";

// What "-C" prints when no other option changes a value; the 700, 1 and 32M here are the
// "default=" values in the warnings below, since 32M is 32 × 1048576 = 33554432.
const char kDefaultConfig[] =
    "RESIGN 700\n"
    "KEEP_HASH 1\n"
    "HASH 32M\n"
    "EGTB_HASH_SIZE 1M\n"
    "LOGFNAME \"\"\n"
    "BOOK \"corvane.bok\"\n"
    "TB_PATH \"tb\"\n"
    "REDUCTIONS 0\n";

// The program path is put in front as argv[0], which is why error lines are expected to begin with
// that path; an empty input gives the process no commands on standard input.
RunResult Corvane(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), CorvanePath().string());
  return RunProgram(args, input, 120);
}

TEST(CorvaneCommandLine, BadOptionsPrintTheUsageText) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // on standard error, "" for none
  };
  const std::string program = CorvanePath().string();
  // Each of these cases exits with status 2 and the usage text. "-qz" shows that a bad letter is
  // still caught after a valid one in the same group. "-m deep" and "-m 65" show that a value can
  // be rejected for its content as well as for being missing. "-L" and "-P" print the usage but
  // leave standard error empty.
  const Case cases[] = {
      {{"-z"}, "illegal option -- z"},
      {{"-qz"}, "illegal option -- z"},
      {{"-m"}, "option requires an argument -- m"},
      {{"-m", "deep"}, "invalid option -- m"},
      {{"-m", "65"}, "invalid option -- m"},
      {{"-N", "0"}, "invalid option -- N"},
      {{"-h", "12Q"}, "invalid option -- h"},
      {{"-L", "x"}, ""},
      {{"-P", "x"}, ""},
  };
  for (const Case& c : cases) {
    RunResult r = Corvane(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, kUsage) << c.args[0];
    // An empty message means that standard error must be empty.
    if (*c.message)
      EXPECT_EQ(r.err, program + ": " + c.message + "\n") << c.args[0];
    else
      EXPECT_EQ(r.err, "");
  }
}

TEST(CorvaneCommandLine, VersionAndDefaultConfiguration) {
  RunResult v = Corvane({"-v"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "Corvane 1.0.1\n");
  RunResult c = Corvane({"-C"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, kDefaultConfig);
  // 64M is 64 × 1048576 = 67108864 bytes. Because "-C" comes after "-h" and "-l", its listing
  // shows those values instead of the defaults.
  RunResult h = Corvane({"-h", "64M", "-l", "game.log", "-C"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("Hash size 67108864\n"), std::string::npos);
  EXPECT_NE(h.out.find("HASH 64M\n"), std::string::npos);
  EXPECT_NE(h.out.find("LOGFNAME \"game.log\"\n"), std::string::npos);
}

TEST(CorvaneConfiguration, FileValuesWarningsAndCommandLinePrecedence) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Case three checks several things at once. A line starting with "#" is skipped, so 99M never
  // appears. Words after the quoted BOOK value raise no warning. A changed HASH is reported in
  // bytes. Case four shows that "-h" wins over the file's HASH and gives no warning. Case five
  // shows that an unknown keyword and its value are each warned about.
  const Case cases[] = {
      {"RESIGN 700\n", {}, {"Loading configuration: "}, {"Warning"}},
      {"RESIGN 500\n", {}, {"Warning: RESIGN changed, default=700, newvalue=500\n"}, {}},
      {"# HASH 99M is a comment\nHASH 64M\nBOOK \"main.bok\" trailing\n",
       {},
       {"Warning: HASH changed, default=33554432, newvalue=67108864\n", "Total hash size 64M\n"},
       {"99M", "unknown symbol"}},
      {"HASH 16M\n", {"-h", "64M"}, {"Total hash size 64M\n"}, {"Warning"}},
      {"FOO 12\nKEEP_HASH 0\n",
       {},
       {"Warning: unknown symbol: FOO\n", "Warning: unknown symbol: 12\n",
        "Warning: KEEP_HASH changed, default=1, newvalue=0\n"},
       {}},
  };
  // Each case gets a fresh directory, and its file is passed with "-c" after any other arguments.
  // Sending "quit" ends the process after loading.
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "my.cfg", c.file);
    std::vector<std::string> args = c.args;
    args.push_back("-c");
    args.push_back((dir / "my.cfg").string());
    RunResult r = Corvane(args, "quit\n");
    EXPECT_EQ(r.status, 0) << c.file;
    for (const std::string& text : c.present)
      EXPECT_NE(r.out.find(text), std::string::npos) << c.file << " lacks " << text << "\n"
                                                     << r.out;
    for (const std::string& text : c.absent)
      EXPECT_EQ(r.out.find(text), std::string::npos) << c.file << " has " << text;
  }
  // A missing file keeps the defaults and says why.
  RunResult missing = Corvane({"-c", "/nonexistent/corvane.cfg"}, "quit\n");
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.err.find("/nonexistent/corvane.cfg: No such file or directory"),
            std::string::npos);
  EXPECT_NE(missing.out.find("Total hash size 32M\n"), std::string::npos);
}

TEST(CorvaneConsole, CommandsOfTheConsoleDialect) {
  // perft 2 from the start counts 20 × 20 = 400 leaves. An unknown command is echoed back with the
  // whole line, arguments included.
  RunResult r = Corvane({}, "perft 2\ndisplay\nbook off\nbook\nrating 2600 2400\nfoo bar\nquit\n");
  EXPECT_EQ(r.status, 0);
  for (const char* text :
       {"Corvane 1.0.1\n", "Nodes searched: 400\n", "(0) White to move:\n", "Book off\n",
        "No book move\n", "Rating 2600 2400 -30\n", "Unknown command, foo bar\n"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  // The prompt is for a terminal: on a pipe it would run into the replies.
  EXPECT_EQ(r.out.find("corvane: "), std::string::npos);
}

TEST(CorvaneConsole, PlaysAMoveAndEndsOnAnIllegalOne) {
  // The input ends right after the move with no "quit", and the exit status is still 0. An illegal
  // move instead ends the process with status 1 and two messages, the second spelling the move as
  // e2-e5.
  RunResult r = Corvane({"-m", "3"}, "e2e4\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Best move: "), std::string::npos) << r.out;
  RunResult bad = Corvane({}, "e2e5\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Cannot accept e2e5\n"), std::string::npos);
  EXPECT_NE(bad.out.find("Invalid move: e2-e5\n"), std::string::npos);
}

TEST(CorvaneConsole, QuietOptionSilencesLogLines) {
  // "-q" hides the banner, but the perft result of 20 root moves is still printed.
  RunResult r = Corvane({"-q"}, "perft 1\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Corvane 1.0.1"), std::string::npos);
  EXPECT_NE(r.out.find("Nodes searched: 20\n"), std::string::npos);
}

TEST(CorvanePerft, ALongCountAnswersIsreadyAndEndsOnStopQuitOrEndOfInput) {
  // Perft 8 from the start counts 84,998,978,956 leaves, hours of work: only
  // the input read during the count can end it, as during a search.
  struct Mode {
    const char* name;
    const char* setup;  // "" for the console
    const char* count;
  } modes[] = {{"console", "", "perft 8"}, {"uci", "uci", "go perft 8"}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    // Both sub-tests start the count the same way; the console needs no setup line before it.
    auto start = [&](CorvaneSession& s) {
      if (*m.setup) s.Send(m.setup);
      s.Send(m.count);
    };
    {
      CorvaneSession s;
      start(s);
      // Answered at once; the count goes on.
      s.Send("isready");
      s.WaitForPrefix("readyok");
      // "readyok" came back while the count was still running, so no stop line may have been
      // printed yet.
      EXPECT_EQ(s.CountPrefix("Perft stopped"), 0);
      s.Send("stop");
      const std::string stopped = s.WaitForPrefix("Perft stopped: ");
      // The stop line reports progress out of the 20 legal root moves.
      EXPECT_NE(stopped.find(" of 20 root moves counted"), std::string::npos) << stopped;
      // The session goes on after the stop.
      s.Send("isready");
      s.WaitForPrefix("readyok");
      s.Send("quit");
      EXPECT_EQ(s.Finish(), 0);
      // A stopped count prints neither a node total nor a best move.
      EXPECT_EQ(s.CountPrefix("Nodes searched"), 0);
      EXPECT_EQ(s.CountPrefix("bestmove"), 0);
    }
    // Both "quit" and closing standard input, each on a fresh session, must end the process with
    // status 0 before the count finishes.
    for (bool quit : {true, false}) {
      // "quit", or the end of the input, ends the process during the count.
      CorvaneSession s;
      start(s);
      if (quit) s.Send("quit");
      EXPECT_EQ(s.Finish(), 0) << (quit ? "quit" : "end of input");
      EXPECT_EQ(s.CountPrefix("Nodes searched"), 0);
    }
  }
}

}  // namespace
}  // namespace tav::test
