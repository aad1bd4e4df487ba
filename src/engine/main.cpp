// corvane: the console chess engine. Start-up: options, banner,
// configuration and log file, tables, position, tablebases; then a test
// suite, a book build, or the command loop.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "book.h"
#include "config.h"
#include "epd.h"
#include "eval.h"
#include "game.h"
#include "options.h"
#include "output.h"
#include "protocol.h"
#include "settings.h"
#include "tt.h"
#include "version.h"

using namespace corvane;

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  CommandLine cl;
  int status = ParseOptions(argc, argv, &cl);
  if (status >= 0) return status;

  Log("Corvane %s\n", kVersion);
  Reply("feature done=0\n");

  ReadConfigFile(cl.configFile);
  OpenLogFile(ConfigText(kLogFileName));
  time_t now = time(nullptr);
  Log("Logfile: %s", ctime(&now));

  InitEvaluation();
  uint64_t bytes = ClampHashBytes(uint64_t(ConfigValue(kHash)));
  Log("Total hash size %s\n", FormatHashSize(bytes).c_str());
  if (!AllocateHashTables(bytes)) {
    fputs("malloc: ran out of memory\n", stderr);
    FatalExit(1);
  }
  SetUpGame(nullptr);

  gTimeLeft = 30000;
  if (cl.fen) SetUpGame(cl.fen);

  if (!gTbDisabled && *ConfigText(kTbPath) && isatty(0)) InitTablebasesFrom(ConfigText(kTbPath));

  if (cl.testSuite) {
    status = RunTestSuite(cl.testSuite, gTestSeconds, gTestExtraPlies);
    CloseLogFile();
    return status;
  }
  if (cl.bookPgn) {
    status = BuildBook(cl.bookPgn, gBookCutDepth);
    CloseLogFile();
    return status;
  }
  if (gBookEnabled) OpenBook(ConfigText(kBook));
  return MainLoop();
}
