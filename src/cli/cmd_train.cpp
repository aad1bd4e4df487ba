// tavolin-cli train due: what the "Review Due" training mode would drill today.
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/fen.h"
#include "core/parser.h"
#include "store/book45.h"
#include "store/review_schedule.h"

namespace tav::cli {
namespace {

using json = nlohmann::ordered_json;

// "1. e4 e5 2. Nf3", from the starting position.
std::string MovePath(const std::vector<ChessMoveType>& moves) {
  // The parser starts from its default position and advances one move per step, so each move's
  // notation is taken in the position where it is played.
  TChessParser parser;
  std::string text;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (!text.empty()) text += ' ';
    // Only White's moves carry a number: i / 2 + 1 turns index 0 into "1. " and index 2 into "2.
    // ". For e4 e5 Nf3 this builds "1. e4 e5 2. Nf3".
    if (parser.WhiteOnMove()) text += std::to_string(i / 2 + 1) + ". ";
    text += parser.NotationFor(moves[i]);
    parser.MakeMoveNotation();
  }
  return text;
}

// Opens the ebook and walks the due positions from the initial board for the chosen side and day.
// It lists at most `limit` of them, then reports the full due count and the next due date as JSON
// or as text.
int RunDue(Invocation& call) {
  call.ExpectArguments(1, 1, "one ebook");
  // The system calendar gives the default day, and --today replaces it. Text that DayFromText
  // cannot parse is a UsageError, so the exit status is 2.
  std::int64_t today = SystemCalendar().Today();
  if (call.Has("--today")) {
    const std::optional<std::int64_t> day = DayFromText(call.Value("--today"));
    if (!day)
      throw UsageError("--today takes a date as YYYY-MM-DD, not \"" + call.Value("--today") + "\"");
    today = *day;
  }
  // The table already rejects --side values other than white and black, so kBoth is reached only
  // when --side is left out.
  const std::string sideName = call.Value("--side", "both");
  const TReviewSide side = sideName == "white"   ? TReviewSide::kWhite
                           : sideName == "black" ? TReviewSide::kBlack
                                                 : TReviewSide::kBoth;
  // --limit is read in the range 0..100000 and defaults to 10. A limit of 0 lists no positions but
  // still reports the full count.
  const int limit =
      call.Has("--limit") ? ReadNumber(call.Value("--limit"), "--limit", 0, 100000) : 10;
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  const TDueWalk walk = WalkDuePositions(book, call.console, InitialBoard(), side, today);
  json positions = json::array();
  for (const TDuePosition& due : walk.Due) {
    // The limit caps only the listed positions; walk.Due.size() below still counts every due
    // position.
    if (int(positions.size()) >= limit) break;
    std::string name;
    book.GetNameForThisBoard(due.Board, name);
    positions.push_back(
        {{"name", name}, {"moves", MovePath(due.Path)}, {"fen", GetEPDString(due.Board)}});
  }
  // With no later due day, next_due is JSON null in the document and "none" in the text.
  const json nextDue = walk.NextDue ? json(DayText(*walk.NextDue)) : json(nullptr);
  if (call.Json()) {
    call.WriteJson({{"file", call.args[0]},
                    {"today", DayText(today)},
                    {"side", sideName},
                    {"due", walk.Due.size()},
                    {"next_due", nextDue},
                    {"positions", positions}});
    return 0;
  }
  // Only a count of exactly 1 drops the plural: 0 gives "0 positions", 1 gives "1 position".
  std::cout << walk.Due.size() << " position" << (walk.Due.size() == 1 ? "" : "s") << " due on "
            << DayText(today) << "\n";
  std::cout << "next due: " << (walk.NextDue ? DayText(*walk.NextDue) : "none") << "\n";
  for (const json& p : positions) {
    const std::string moves = p["moves"].get<std::string>();
    const std::string name = p["name"].get<std::string>();
    // A position's name is shown first. Without a name, its move path is shown, and an empty path
    // means the starting position itself.
    std::cout << "  " << (name.empty() ? (moves.empty() ? "(starting position)" : moves) : name)
              << "\n";
  }
  return 0;
}

// Constructed during static initialization, this registers the command. The table checks --side
// against its choices before RunDue reads it.
const Registrar kDue{
    {.name = "train due",
     .usage = "<ebook> [options]",
     .summary = "how many positions the review mode drills today, and the first of them "
                "(position name or moves from the start)",
     .options = {{.name = "--side",
                  .value = "SIDE",
                  .help = "only the positions where this side is to move",
                  .choices = {"white", "black"}},
                 {.name = "--today", .value = "YYYY-MM-DD", .help = "the day to count for"},
                 {.name = "--limit", .value = "N", .help = "positions listed (10)"}},
     .example = "tavolin-cli train due repertoire.4MD --side white",
     .json = "one object {file, today, side, due, next_due (date or null), positions: [{name, "
             "moves, fen}]}",
     .run = RunDue}};

}  // namespace
}  // namespace tav::cli
