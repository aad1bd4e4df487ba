// backsolve: carries rates, numeric assessments and subtree sizes up an
// ebook's lines.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/utils.h"
#include "store/backsolver.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

// Every option is read before the ebook is opened, so bad arguments fail without touching it.
int RunBacksolve(Invocation& call) {
  call.ExpectArguments(1, 1, "one ebook");
  TBacksolveOptions options;
  options.NamedPositions = call.Has("--named");
  options.IgnoreUnratedLeaves = call.Has("--ignore-unrated-leaves");
  options.FavorUnclearOverEquality = call.Has("--favor-unclear");
  // Naming any of the three parts backsolves only the named ones; naming none keeps the defaults
  // of TBacksolveOptions.
  if (call.Has("--rates") || call.Has("--assessments") || call.Has("--sizes")) {
    options.Rates = call.Has("--rates");
    options.Assessments = call.Has("--assessments");
    options.Sizes = call.Has("--sizes");
  }
  const std::vector<std::string> from = call.List("--from");
  // --from given with no words is refused here, since an empty list would otherwise fall back to
  // the initial position.
  if (call.Has("--from") && from.empty()) {
    throw UsageError("--from needs a position (a FEN or startpos)");
  }
  // The moves after the position are played from it, so "--from startpos e4" starts after 1.e4.
  const ChessBoardType start = from.empty() ? InitialBoard() : ReadPositionAndMoves(from);
  const std::string& file = call.args[0];
  TBook45 book(call.console);
  // Opened for writing, so a read-only ebook fails before any work starts.
  OpenEbook(book, file, false);
  TerminalProgress progress(call.console, "backsolve", "");
  const TBacksolveSummary s = Backsolve(book, start, options, progress);
  // The progress display is finished before anything is printed.
  progress.Finish();
  // A stopped run leaves the ebook unchanged and exits with 1; its message is printed as text even
  // when JSON is asked for, unless quiet.
  if (s.Stopped) {
    if (!call.Quiet()) std::cout << "The backsolve was stopped; nothing was changed.\n";
    return 1;
  }
  // JSON output is written whether or not quiet is set; quiet suppresses only the text summary.
  if (call.Json()) {
    call.WriteJson({{"positions_visited", s.PositionsVisited},
                    {"positions_changed", s.PositionsChanged},
                    {"cycles_found", s.CyclesFound}});
  } else if (!call.Quiet()) {
    std::cout << "Positions visited: " << ThousandsSeparated(s.PositionsVisited) << "\n"
              << "Positions changed: " << ThousandsSeparated(s.PositionsChanged) << "\n"
              << "Cycles found:      " << ThousandsSeparated(s.CyclesFound) << "\n";
  }
  return 0;
}

// The --from option is a list, read back by call.List, so it takes the position and then any
// number of moves.
const Registrar kBacksolve{
    {.name = "backsolve",
     .usage = "<ebook> [options]",
     .summary = "carries rates, numeric assessments and subtree sizes up from the lines below "
                "every position reached from the starting position (or the one given)",
     .options = {{.name = "--from",
                  .value = "<FEN|startpos> [move...]",
                  .help = "the position to start from (default: the initial one)",
                  .list = true},
                 {.name = "--rates",
                  .help = "backsolves the rates (all three parts when none is chosen)"},
                 {.name = "--assessments", .help = "backsolves the numeric assessments"},
                 {.name = "--sizes", .help = "backsolves the subtree sizes"},
                 {.name = "--named", .help = "solves below named positions too (leaves otherwise)"},
                 {.name = "--ignore-unrated-leaves",
                  .help = "leaves out candidates whose position has no record"},
                 {.name = "--favor-unclear", .help = "prefers unclear to equal for both sides"}},
     .example = "tavolin-cli backsolve repertoire.4MD --from startpos e4",
     .json = "one object {positions_visited, positions_changed, cycles_found}",
     .progress = true,
     .run = RunBacksolve}};

}  // namespace
}  // namespace tav::cli
