// Commands of the games library: index, search, mktree, gaps.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/fen.h"
#include "core/interfaces.h"
#include "core/notation.h"
#include "core/parser.h"
#include "core/utils.h"
#include "games/game_search.h"
#include "games/gap_report.h"
#include "games/index_files.h"
#include "games/index_keys.h"
#include "games/index_maker.h"
#include "games/search_form.h"
#include "games/tree_book.h"
#include "games/tree_maker.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;
using namespace tav::games;
using json = nlohmann::ordered_json;

// Ctrl-C stops a search between games.
class StopOnInterrupt : public Progress {
 public:
  // The progress figures are dropped. The searcher only polls StopRequested, which turns Ctrl-C
  // into a stop between games.
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return fInterrupt.Raised(); }

 private:
  InterruptFlag fInterrupt;
};

// Indexes one PGN file into the default cache folder, with a terminal progress display. The
// progress line is finished only when an index was made.
TIndexSummary Index(const fs::path& pgn, Console& console) {
  TerminalProgress progress(console, "index", "bytes");
  SteadyClock clock;
  TPGNIndexMaker maker(console, progress, clock);
  const TIndexSummary s = maker.Convert(pgn, DefaultIndexCacheFolder());
  if (s.Made) progress.Finish();
  return s;
}

// The extension is checked before the file's existence. Both failures are usage errors, which the
// man page lists as status 2.
void CheckPGNFile(const std::string& file) {
  if (!HasPGNExtension(file)) throw UsageError("not a .pgn file: " + file);
  if (!fs::is_regular_file(file)) throw UsageError("no such PGN file: " + file);
}

// Returns 1 when no index was made, when indexing was stopped and when an error was reported, and
// 0 otherwise.
int RunIndex(Invocation& call) {
  call.ExpectArguments(1, 1, "one PGN file");
  CheckPGNFile(call.args[0]);
  const TIndexSummary s = Index(call.args[0], call.console);
  if (!s.Made) return 1;
  if (call.Json()) {
    call.WriteJson({{"pgn_file", s.PGNFile.string()},
                    {"index_file", s.IndexFile.string()},
                    {"games_indexed", s.GamesIndexed},
                    {"seconds", double(s.ElapsedMs / 100) / 10},
                    {"stopped", s.Stopped}});
  } else if (!call.Quiet()) {
    std::cout << "Indexed " << s.PGNFile.string() << " into " << s.IndexFile.string() << "\n"
              << "Games indexed: " << ThousandsSeparated(s.GamesIndexed) << "\n"
              << "Seconds:       " << s.ElapsedMs / 1000 << "." << (s.ElapsedMs % 1000) / 100
              << "\n";
    if (s.Stopped) {
      std::cout << "The indexing was stopped: the index holds the games read so far.\n";
    }
  }
  return s.Stopped || !s.Error.empty() ? 1 : 0;
}

// Listed games go to standard output, one line each, or into a JSON array.
class PrintedList : public TGameListSink {
 public:
  PrintedList(const std::vector<TGameFile>& files, json* games) : fFiles(files), fGames(games) {}
  // The searcher stops adding games once kMaximumGamesInList have been taken.
  bool CanTakeMoreGames() const override { return fCount < kMaximumGamesInList; }
  void AddThisGame(const TGameListRecord& r) override {
    // GameFileNumber is used as an index into the same vector of files that was passed to the
    // search.
    const std::string& file = fFiles[r.GameFileNumber].FileName;
    if (fGames) {
      fGames->push_back({{"offset", r.RecordNumber},
                         {"eco", r.ECOCode},
                         {"white", r.WhitePlayerName},
                         {"black", r.BlackPlayerName},
                         {"result", r.Result},
                         {"year", r.Date},
                         {"site", r.Site},
                         {"file", file}});
    } else {
      std::cout << r.RecordNumber << "\t" << r.ECOCode << "\t" << r.WhitePlayerName << "\t"
                << r.BlackPlayerName << "\t" << r.Result << "\t" << r.Date << "\t" << r.Site;
      // The file column is printed only when several files were searched.
      if (fFiles.size() > 1) std::cout << "\t" << file;
      std::cout << "\n";
    }
    ++fCount;
    fStatistics.Count(r.Result);
  }
  int Count() const { return fCount; }
  const TGameStatistics& Statistics() const { return fStatistics; }

 private:
  // This is a reference, so the files vector must outlive the list. In RunSearch both live in the
  // same scope.
  const std::vector<TGameFile>& fFiles;
  json* fGames;
  int fCount = 0;
  TGameStatistics fStatistics;
};

// "A..B" into its two ends; "A" alone is both.
void ReadRange(const std::string& text, std::string& start, std::string& end) {
  // Splits at the first "..". For example, "1990..1999" gives 1990 and 1999, "..1999" gives an
  // empty start, and "1990" gives an empty end.
  const std::size_t dots = text.find("..");
  start = text.substr(0, dots);
  end = dots == std::string::npos ? "" : text.substr(dots + 2);
}

int RunSearch(Invocation& call) {
  call.ExpectArguments(1, SIZE_MAX, "one or more PGN files");
  TSearchForm form;
  std::vector<TGameFile> files;
  // Each range option maps to the pair of form fields that holds its two ends.
  const std::pair<const char*, std::pair<std::string*, std::string*>> ranges[] = {
      {"--white", {&form.StartingWhitePlayerName, &form.EndingWhitePlayerName}},
      {"--black", {&form.StartingBlackPlayerName, &form.EndingBlackPlayerName}},
      {"--eco", {&form.StartingECOCode, &form.EndingECOCode}},
      {"--year", {&form.StartingYear, &form.EndingYear}}};
  for (const auto& [option, ends] : ranges) {
    if (call.Has(option)) ReadRange(call.Value(option), *ends.first, *ends.second);
  }
  if (call.Has("--result")) {
    // Once --result is given, only the results it lists are kept.
    form.WhiteWins = form.BlackWins = form.Draws = false;
    // The trailing comma lets the loop take the last item like the others. For example, "1-0,draw"
    // yields 1-0 and draw. An empty item, as in "1-0,,draw", is rejected.
    const std::string list = call.Value("--result") + ",";
    for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos;
         start = comma + 1) {
      const std::string r = list.substr(start, comma - start);
      if (r == "1-0") {
        form.WhiteWins = true;
      } else if (r == "0-1") {
        form.BlackWins = true;
      } else if (r == "draw" || r == "1/2-1/2") {
        form.Draws = true;
      } else {
        throw UsageError("--result is a list of 1-0, 0-1 and draw, not \"" + r + "\"");
      }
    }
  }
  // Each repetition of --moves adds its own encoded move order, and any one of them turns on
  // move-order search.
  for (const std::vector<std::string>& moves : call.Lists("--moves")) {
    if (moves.empty()) throw UsageError("--moves needs moves");
    TChessParser parser;
    form.EncodedMoveOrders.push_back(EncodeMoveOrder(PlayMoves(parser, moves)));
    form.MoveOrderSearch = true;
  }
  if (call.Has("--pgn")) {
    form.PGNFileName = call.Value("--pgn");
    // With --pgn the games found go both into the list and into that file.
    form.WhereToPutGames = kPutGamesInBothListAndPGNFile;
  }
  for (const std::string& file : call.args) {
    CheckPGNFile(file);
    files.push_back({file, true});
  }

  TGameSearchCriteria criteria;
  // A search form that fails its check gives status 2, the status for bad input.
  if (!CheckSearchForm(form, call.console, criteria)) return 2;
  StopOnInterrupt progress;
  SteadyClock clock;
  // A file without a usable index is indexed on the spot.
  TGameSearcher searcher(
      call.console, progress, clock, DefaultIndexCacheFolder(),
      [&call](const fs::path& pgn) {
        const TIndexSummary s = Index(pgn, call.console);
        if (s.Made) {
          call.console.Information("Indexed " + pgn.string() + ": " +
                                   ThousandsSeparated(s.GamesIndexed) +
                                   (s.GamesIndexed == 1 ? " game" : " games"));
        }
        return s.Made && !s.Stopped;
      },
      false);
  json games = json::array();
  // Passing a null pointer selects the text output of PrintedList.
  PrintedList list(files, call.Json() ? &games : nullptr);
  const TSearchSummary s = searcher.SearchForGames(files, criteria, &list);
  // The run counts as failed when it was interrupted or when any file was skipped, even if games
  // were listed.
  const bool failed = s.Interrupted || !s.SkippedFiles.empty();
  if (call.Json()) {
    const TGameStatistics& statistics = list.Statistics();
    call.WriteJson({{"games", std::move(games)},
                    {"count", list.Count()},
                    {"white_wins", statistics.WhiteWins},
                    {"draws", statistics.Draws},
                    {"black_wins", statistics.BlackWins},
                    {"unknown_results", statistics.Unknowns},
                    {"list_full", s.ListFull},
                    {"more_matched", s.MoreGamesMatched},
                    {"pgn_file", s.PGNFileName.empty() ? json() : json(s.PGNFileName)},
                    {"games_in_pgn_file", s.GamesInPGNFile},
                    {"damaged_games", s.DamagedGames},
                    {"interrupted", s.Interrupted},
                    {"skipped_files", s.SkippedFiles}});
    return failed ? 1 : 0;
  }
  std::cout << ThousandsSeparated(list.Count()) << (list.Count() == 1 ? " game  " : " games  ")
            << list.Statistics().Line() << "\n";
  // The overflow note appears only when the list filled up and further games still matched.
  if (s.ListFull && s.MoreGamesMatched > 0) {
    std::cout << "The list is full: " << ThousandsSeparated(s.MoreGamesMatched) << " more "
              << (s.MoreGamesMatched == 1 ? "game" : "games") << " matched"
              << (s.PGNFileName.empty() ? "" : " (all of them are in the PGN file)") << ".\n";
  }
  if (!s.PGNFileName.empty()) {
    std::cout << "Games added to " << s.PGNFileName << ": " << ThousandsSeparated(s.GamesInPGNFile)
              << "\n";
  }
  if (s.DamagedGames > 0) {
    std::cout << ThousandsSeparated(s.DamagedGames) << " damaged "
              << (s.DamagedGames == 1 ? "game was" : "games were") << " skipped.\n";
  }
  if (s.Interrupted) std::cout << "The search was interrupted.\n";
  return failed ? 1 : 0;
}

// The first argument is the tree file to write and the rest are PGN files, each checked before any
// work starts. --plies must lie between 1 and kMaxPlies.
int RunMakeTree(Invocation& call) {
  call.ExpectArguments(2, SIZE_MAX, "a tree file and one or more PGN files");
  TTreeMakerOptions options;
  if (call.Has("--plies"))
    options.Plies = ReadNumber(call.Value("--plies"), "--plies", 1, kMaxPlies);
  if (call.Has("--min-games")) {
    options.MinGames = ReadNumber(call.Value("--min-games"), "--min-games", 1, 1'000'000'000);
  }
  std::vector<fs::path> pgns;
  for (std::size_t i = 1; i < call.args.size(); ++i) {
    CheckPGNFile(call.args[i]);
    pgns.emplace_back(call.args[i]);
  }
  TerminalProgress progress(call.console, "mktree", "");
  SteadyClock clock;
  TTreeMaker maker(call.console, progress, clock, options);
  const TTreeSummary s = maker.Make(call.args[0], pgns);
  // The progress line is closed when the tree was made and also when it was stopped, so the stop
  // message does not follow an open progress line.
  if (s.Made || s.Stopped) progress.Finish();
  // A stopped run is checked before Made, so it always ends with status 1 and its own message.
  if (s.Stopped) {
    if (!call.Quiet()) std::cout << "The tree was stopped; nothing was written.\n";
    return 1;
  }
  if (!s.Made) return 1;
  if (call.Json()) {
    call.WriteJson({{"tree_file", s.TreeFile.string()},
                    {"positions", s.PositionsWritten},
                    {"games_read", s.GamesRead},
                    {"games_counted", s.GamesCounted},
                    {"games_without_result", s.GamesWithoutResult},
                    {"games_not_from_start", s.GamesNotFromStart},
                    {"seconds", double(s.ElapsedMs / 100) / 10}});
  } else if (!call.Quiet()) {
    std::cout << "Made " << s.TreeFile.string() << "\n"
              << "Positions:     " << ThousandsSeparated(s.PositionsWritten) << "\n"
              << "Games counted: " << ThousandsSeparated(s.GamesCounted) << " of "
              << ThousandsSeparated(s.GamesRead) << "\n";
    if (s.GamesWithoutResult > 0) {
      std::cout << "Skipped:       " << ThousandsSeparated(s.GamesWithoutResult)
                << " without a result\n";
    }
    if (s.GamesNotFromStart > 0) {
      std::cout << "Skipped:       " << ThousandsSeparated(s.GamesNotFromStart)
                << " not from the initial position\n";
    }
    std::cout << "Seconds:       " << s.ElapsedMs / 1000 << "." << (s.ElapsedMs % 1000) / 100
              << "\n";
  }
  return 0;
}

// Both --tree and --side are required. UserPlaysWhite is true only for the exact value white.
int RunGaps(Invocation& call) {
  call.ExpectArguments(1, 1, "one ebook");
  if (!call.Has("--tree")) throw UsageError("needs --tree <file.GMT>");
  if (!call.Has("--side")) throw UsageError("needs --side white or --side black");
  TGapOptions options;
  options.UserPlaysWhite = call.Value("--side") == "white";
  if (call.Has("--min-percent")) {
    options.MinPercent = ReadNumber(call.Value("--min-percent"), "--min-percent", 1, 100);
    // A share alone is the threshold.
    options.MinGames = 1;
  }
  if (call.Has("--min-games")) {
    options.MinGames = ReadNumber(call.Value("--min-games"), "--min-games", 1, 1'000'000'000);
  }
  if (call.Has("--limit")) {
    // Limit caps the number of gaps kept in the report. GapsFound still counts all of them.
    options.Limit = std::size_t(ReadNumber(call.Value("--limit"), "--limit", 1, 1'000'000'000));
  }
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  TTreeBook01 tree(call.console);
  tree.OpenDatabase(call.Value("--tree"));
  StopOnInterrupt progress;
  // The stop flag of the progress object lets Ctrl-C end the walk early, with the gaps found so
  // far kept.
  const TGapReport report = FindRepertoireGaps(book, tree, options, progress);
  if (call.Json()) {
    json gaps = json::array();
    for (const TRepertoireGap& g : report.Gaps) {
      json moves = json::array();
      // The path to each gap is given in coordinates, from the initial position.
      for (const ChessMoveType& m : g.Path) moves.push_back(CoordinateMove(m));
      gaps.push_back({{"line", g.LineText()},
                      {"moves", std::move(moves)},
                      {"fen", GetEPDString(g.Position)},
                      {"reply", g.ReplyNotation},
                      {"reply_in_ebook", g.ReplyIsCandidate},
                      {"games", g.Games},
                      {"position_games", g.PositionGames},
                      {"share_percent", g.SharePercent()},
                      {"white_wins", g.Results.WhiteWins},
                      {"draws", g.Results.Draws},
                      {"black_wins", g.Results.BlackWins},
                      {"latest_year", g.Results.LatestYear}});
    }
    call.WriteJson({{"side", options.UserPlaysWhite ? "white" : "black"},
                    {"min_games", options.MinGames},
                    {"min_percent", options.MinPercent},
                    {"gaps", std::move(gaps)},
                    {"gaps_found", report.GapsFound},
                    {"positions_visited", report.PositionsVisited},
                    {"damaged_positions", report.DamagedPositions},
                    {"stopped", report.Stopped}});
    // A stopped walk gives status 1 in JSON mode as well.
    return report.Stopped ? 1 : 0;
  }
  std::cout << "Gaps in the " << (options.UserPlaysWhite ? "White" : "Black")
            << " repertoire: replies played in at least " << ThousandsSeparated(options.MinGames)
            << (options.MinGames == 1 ? " game" : " games");
  // The share clause is printed only when MinPercent is above 0.
  if (options.MinPercent > 0) std::cout << " and " << options.MinPercent << "% of the games";
  std::cout << " that the ebook does not answer\n"
            << "  games  share  line\n";
  // Pads text on the left to the given width. For example, "12" at width 7 gets five spaces. Text
  // already at or over the width is left as it is.
  const auto right = [](const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
  };
  for (const TRepertoireGap& g : report.Gaps) {
    std::cout << right(ThousandsSeparated(g.Games), 7) << "  "
              << right(std::to_string(g.SharePercent()) + "%", 5) << "  " << g.LineText()
              << (g.ReplyIsCandidate ? "  (in the ebook, no answer after it)" : "") << "\n";
  }
  std::cout << ThousandsSeparated(report.GapsFound) << (report.GapsFound == 1 ? " gap" : " gaps");
  // Fewer gaps are listed than were found only when --limit cut the list, and the note says how
  // many are shown.
  if (report.Gaps.size() < std::size_t(report.GapsFound)) {
    std::cout << " (the " << report.Gaps.size() << " most played shown)";
  }
  std::cout << " in " << ThousandsSeparated(report.PositionsVisited)
            << " positions of the repertoire\n";
  if (report.DamagedPositions > 0) {
    std::cout << ThousandsSeparated(report.DamagedPositions)
              << " damaged records of the ebook were skipped.\n";
  }
  if (report.Stopped) std::cout << "The search was stopped: the gaps found so far are listed.\n";
  return report.Stopped ? 1 : 0;
}

// The progress flag marks this command as one that shows a progress line.
const Registrar kIndex{
    {.name = "index",
     .usage = "<file.pgn>",
     .summary = "indexes the games of a PGN file for searches (the index goes beside it, or to "
                "~/.cache/tavolin/indexes when its folder is read-only)",
     .example = "tavolin-cli index games.pgn",
     .json = "one object {pgn_file, index_file, games_indexed, seconds, stopped}",
     .progress = true,
     .run = RunIndex}};
const Registrar kSearch{
    {.name = "search",
     .usage = "<file.pgn...> [options]",
     .summary = "searches indexed PGN files (indexing them first when needed): one line per game "
                "(offset, ECO, White, Black, result, year, site; the file too with several "
                "files), then the count and White wins-draws-Black wins",
     .options = {{.name = "--white", .value = "A[..B]", .help = "White's name from A (to B)"},
                 {.name = "--black", .value = "A[..B]", .help = "Black's name from A (to B)"},
                 {.name = "--eco", .value = "A00[..E99]", .help = "the ECO code from A00 (to E99)"},
                 {.name = "--year", .value = "1990[..2000]", .help = "the year (range)"},
                 {.name = "--result",
                  .value = "1-0,0-1,draw",
                  .help = "only games with these results"},
                 {.name = "--moves",
                  .value = "<move...>",
                  .help = "games that reach the position after these moves; may be repeated",
                  .list = true},
                 {.name = "--pgn", .value = "out.pgn", .help = "also appends the games found"}},
     .example = "tavolin-cli search games.pgn --white carl --year 1990..1999 --result 1-0,draw",
     .json = "one object {games: [{offset, eco, white, black, result, year, site, file}], count, "
             "white_wins, draws, black_wins, unknown_results, list_full, more_matched, pgn_file "
             "(null without --pgn), games_in_pgn_file, damaged_games, interrupted, skipped_files}",
     .run = RunSearch}};
const Registrar kMakeTree{
    {.name = "mktree",
     .usage = "<out.GMT> <file.pgn...> [options]",
     .summary = "makes a game tree of the positions of PGN games: results, latest year and the "
                "moves played from and into each; written only when complete",
     .options = {{.name = "--plies",
                  .value = "N",
                  .help = "positions up to N plies into each "
                          "game (40)"},
                 {.name = "--min-games",
                  .value = "K",
                  .help = "leaves out positions reached by fewer than K games (1)"}},
     .example = "tavolin-cli mktree masters.GMT a.pgn b.pgn --plies 40 --min-games 2",
     .json = "one object {tree_file, positions, games_read, games_counted, "
             "games_without_result, games_not_from_start, seconds}",
     .progress = true,
     .run = RunMakeTree}};
const Registrar kGaps{
    {.name = "gaps",
     .usage = "<ebook.4MD> --tree <file.GMT> --side white|black [options]",
     .summary = "lists the opponent's replies in the ebook's repertoire that the tree shows "
                "played often and the ebook does not answer, most played first, with the moves "
                "to each",
     .options = {{.name = "--tree", .value = "<file.GMT>", .help = "the game tree"},
                 {.name = "--side",
                  .value = "white|black",
                  .help = "the side the ebook's repertoire is for",
                  .choices = {"white", "black"}},
                 {.name = "--min-games",
                  .value = "K",
                  .help = "replies played in at least K games (10; 1 with --min-percent)"},
                 {.name = "--min-percent",
                  .value = "P",
                  .help = "and in at least P% of the games of the position"},
                 {.name = "--limit", .value = "N", .help = "the N most played gaps only"}},
     .example = "tavolin-cli gaps white.4MD --tree masters.GMT --side white --min-games 10 "
                "--limit 20",
     .json = "one object {side, min_games, min_percent, gaps: [{line, moves, fen, reply, "
             "reply_in_ebook, games, position_games, share_percent, white_wins, draws, "
             "black_wins, latest_year}], gaps_found, positions_visited, damaged_positions, "
             "stopped}",
     .run = RunGaps}};

}  // namespace
}  // namespace tav::cli
