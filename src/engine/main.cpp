// corvane: the console chess engine. Start-up: options, banner,
// configuration and log file, tables, position, tablebases; then a test
// suite, a book build, or the command loop.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "book.h"
#include "engine.h"
#include "options.h"
#include "version.h"

using namespace corvane;

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // Large (move lists and history stacks): on the heap.
  auto engine = std::make_unique<Engine>();
  Engine& e = *engine;
  CommandLine cl;
  int status = ParseOptions(argc, argv, &cl, e);
  if (status >= 0) return status;

  e.out.Log("Corvane %s\n", kVersion);
  Reply("feature done=0\n");

  bool configRead = e.config.ReadFile(cl.configFile, e.out, cl.configNamed);
  e.out.OpenLogFile(e.config.Text(kLogFileName));
  time_t now = time(nullptr);
  e.out.Log("Logfile: %s", ctime(&now));
  if (!configRead && !cl.configNamed)
    e.out.Note("No configuration file %s: defaults used\n", cl.configFile);

  InitEvaluation();
  AllocateHash(e);
  SetUpGame(e, nullptr);

  e.settings.timeLeft = 30000;
  if (cl.fen) SetUpGame(e, cl.fen);

  if (!e.tablebases.disabled && *e.config.Text(kTbPath) && isatty(0))
    InitTablebasesFrom(e, e.config.Text(kTbPath));

  if (cl.testSuite) {
    status = RunTestSuite(e, cl.testSuite, e.settings.testSeconds, e.settings.testExtraPlies);
    e.out.CloseLogFile();
    return status;
  }
  if (cl.bookPgn) {
    status = BuildBook(cl.bookPgn, e.config.Text(kBook), e.settings.bookCutDepth);
    e.out.CloseLogFile();
    return status;
  }
  if (e.settings.bookEnabled) e.book.Open(e.config.Text(kBook), e.out);
  return MainLoop(e);
}
