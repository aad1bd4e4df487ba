// Commands of the PGN library: import, export, export-line.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/fen.h"
#include "core/interfaces.h"
#include "core/parser.h"
#include "core/utils.h"
#include "pgn/pgn_export.h"
#include "pgn/pgn_importer.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

// The text is either "none", which marks no colour, or a comma-separated list of g/green, y/yellow
// and r/red, matched case by case. For example, "g,r" sets Green and Red: the first item runs from
// 0 to the comma at 1, the second from 2 to npos, which is mapped to size 3, and then start
// becomes 4, which ends the loop. Because the loop runs while start <= size, an empty text or a
// trailing comma produces an empty item, and the whole text is refused. Repeated items are
// harmless.
pgn::TNoveltyColorMarks ReadColours(const std::string& text) {
  pgn::TNoveltyColorMarks marks{false, false, false};
  if (text == "none") return marks;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    if (item == "g" || item == "green") {
      marks.Green = true;
    } else if (item == "y" || item == "yellow") {
      marks.Yellow = true;
    } else if (item == "r" || item == "red") {
      marks.Red = true;
    } else {
      throw UsageError("novelty colours are a list of g, y, r (or none), not \"" + text + "\"");
    }
    start = comma + 1;
  }
  return marks;
}

// Games skipped and games not stored are printed only when their counts are non-zero. The Errors
// line is followed by a parenthesised breakdown of only the non-zero error kinds, for example
// "Errors: N (2 unclosed comments, 1 unbalanced variations)", with no parentheses when every kind
// is zero.
void PrintImportReport(const pgn::TPGNImportSummary& s, const std::string& ebook) {
  std::cout << "Imported " << s.FileName << " into " << ebook << "\n"
            << "Games imported:  " << ThousandsSeparated(s.GamesImported) << "\n";
  if (s.GamesFiltered) {
    std::cout << "Games skipped:   " << ThousandsSeparated(s.GamesFiltered) << " (other players)\n";
  }
  if (s.GamesNotStored) {
    std::cout << "Games not stored: " << ThousandsSeparated(s.GamesNotStored)
              << " (read, then undone by the error below)\n";
  }
  std::cout << "Positions added: " << ThousandsSeparated(s.PositionsAdded) << "\n"
            << "Moves read:      " << ThousandsSeparated(s.MovesRead) << "\n"
            << "Lines read:      " << ThousandsSeparated(s.LinesRead) << "\n"
            << "Errors:          " << ThousandsSeparated(s.Errors());
  std::vector<std::string> parts;
  auto part = [&](std::int64_t n, const char* what) {
    if (n) parts.push_back(ThousandsSeparated(n) + " " + what);
  };
  part(s.GamesWithBadFEN, "games with an unusable FEN");
  part(s.SkippedMoveTokens, "move texts that are no legal move");
  part(s.UnterminatedComments, "unclosed comments");
  part(s.UnbalancedVariations, "unbalanced variations");
  part(s.CommentErrors, "comments not stored");
  part(s.CandidatesRefused, "moves past 30 candidates");
  // The first part opens the parenthesis and each later part is preceded by a comma.
  for (std::size_t i = 0; i < parts.size(); ++i) std::cout << (i ? ", " : " (") << parts[i];
  std::cout << (parts.empty() ? "" : ")") << "\n"
            << "Time:            " << pgn::FormatElapsed(s.ElapsedMs) << " (" << s.ElapsedMs
            << " ms)\n";
}

// Options are read and checked, and the PGN file is checked, before the ebook is created or
// opened, so usage errors leave no new file behind. The import runs on a worker thread that this
// thread starts and waits for. The report is printed before any error is thrown, so the counts of
// a partial import are still shown. The exit status is 1 when the import did not finish properly.
int RunImport(Invocation& call) {
  call.ExpectArguments(2, 2, "an ebook and a PGN file");
  const std::vector<std::string>& files = call.args;
  pgn::TPGNImportOptions options;
  pgn::TPGNImportRequest request;
  if (call.Has("--plies")) {
    options.ImportNumberOfPlies = ReadNumber(call.Value("--plies"), "--plies", 1, 999);
  }
  // Only "white" and "black" change the request; "all" or any other value leaves its default.
  const std::string games = call.Value("--games", "all");
  if (games == "white") request.GamesToImport = pgn::kImportWhiteGamesOnly;
  if (games == "black") request.GamesToImport = pgn::kImportBlackGamesOnly;
  request.PlayerName = call.Value("--player");
  if (call.Has("--no-header-comment")) options.ImportPutGameHeaderInLastPositionComment = false;
  // Both spellings are accepted; if both are given, the later one in this list, --novelty-colors,
  // wins. Either one also asks for novelty marks in an ebook that has no moves yet.
  for (const char* colours : {"--novelty-colours", "--novelty-colors"}) {
    if (call.Has(colours)) {
      options.NoveltyHighlightColors = ReadColours(call.Value(colours));
      request.MarkNoveltiesInEmptyEbook = true;
    }
  }
  // A colour filter without a player name has no games to pick, so it is refused.
  if (request.GamesToImport != pgn::kImportWhiteAndBlackGames && !call.Has("--player")) {
    throw UsageError("--games white or black needs --player NAME");
  }
  if (!fs::is_regular_file(files[1])) throw UsageError("no such PGN file: " + files[1]);
  request.theFileName = files[1];
  // This copy is taken after the colour loop, so it is either the parsed colours or the default
  // from the options.
  request.theNoveltyCandidateColor = options.NoveltyHighlightColors;
  request.ShowResultDialog = false;
  // A command cannot ask how the positions of FEN games are to be named:
  // they stay unnamed.
  options.FENNaming.FENImportNamingInstruction = pgn::kFENDoNotName;

  TBook45 book(call.console);
  // A missing ebook is created here; because of &&, an existing file is never passed to
  // CreateDatabase.
  if (!fs::exists(files[0]) && !book.CreateDatabase(files[0])) {
    throw std::runtime_error("the ebook " + files[0] + " could not be created");
  }
  OpenEbook(book, files[0], false);

  TerminalProgress progress(call.console, "import", "bytes");
  pgn::TPGNImporterThreaded worker(book, call.console, progress);
  // The detail callback reads the worker's latest game count each time the progress line is
  // redrawn.
  progress.SetDetail(
      [&worker] { return ThousandsSeparated(worker.LastProgress().GamesImported) + " games"; });
  // Starting values must be set before Start, and Wait blocks until the import thread ends.
  worker.SetStartingValues(request, options);
  worker.Start();
  worker.Wait();
  progress.Finish();

  const pgn::TPGNImportSummary& s = worker.Summary();
  if (!call.Quiet()) PrintImportReport(s, files[0]);
  if (!s.Error.empty()) throw std::runtime_error(s.Error);
  if (!s.FinishedProperly) {
    if (!call.Quiet()) std::cout << "The import was interrupted.\n";
    return 1;
  }
  return 0;
}

// The options both exports take.
pgn::TPGNExportOptions ExportOptions(const Invocation& call) {
  pgn::TPGNExportOptions options;
  options.PGNExportAppendOrErase = call.Has("--append") ? 0 : 1;
  if (call.Has("--no-comments")) options.PGNExportExportComments = false;
  return options;
}

// What an export left out, and its exit status: 1 when anything was.
int LeftOut(const Invocation& call, std::int64_t damagedRecords, std::int64_t illegalMoves) {
  if (!call.Quiet() && damagedRecords) {
    std::cout << "Left out: " << ThousandsSeparated(damagedRecords)
              << " damaged records, with the moves after them\n";
  }
  if (!call.Quiet() && illegalMoves) {
    std::cout << "Left out: " << ThousandsSeparated(illegalMoves)
              << " candidate moves that are not legal\n";
  }
  return damagedRecords || illegalMoves ? 1 : 0;
}

// The tree is exported from the initial position, or from the position built by --from. When
// ExportToPGN fails, the command returns 1 without finishing the progress line. An interrupted
// export also returns 1, as does a complete export that left out damaged records or illegal
// candidates.
int RunExport(Invocation& call) {
  call.ExpectArguments(2, 2, "an ebook and an output file");
  pgn::TPGNExportOptions options = ExportOptions(call);
  ChessBoardType start = InitialBoard();
  if (call.Has("--from")) {
    const std::vector<std::string> from = call.List("--from");
    if (from.empty()) throw UsageError("--from needs a position" + SeeHelp(call.command));
    start = ReadPositionAndMoves(from);
  }
  options.PGNExportFileName = call.args[1];
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  TerminalProgress progress(call.console, "export", "positions");
  pgn::TBookToPGNExporter exporter(book, call.console, progress);
  if (!exporter.ExportToPGN(start, options)) return 1;
  progress.Finish();
  if (exporter.Stopped()) {
    if (!call.Quiet()) std::cout << "The export was interrupted.\n";
    return 1;
  }
  if (!call.Quiet()) {
    std::cout << "Exported " << ThousandsSeparated(exporter.PositionsWritten()) << " positions to "
              << call.args[1] << "\n";
  }
  return LeftOut(call, exporter.RecordsSkipped(), exporter.MovesSkipped());
}

// Every argument after the two file names is a move, and all of them are parsed before the ebook
// is opened, so a bad move fails before any file is touched. With no moves, a line of 0 plies is
// written.
int RunExportLine(Invocation& call) {
  call.ExpectArguments(2, SIZE_MAX, "an ebook, an output file and moves");
  pgn::TPGNExportOptions options = ExportOptions(call);
  TChessParser parser;
  const std::vector<ChessMoveType> moves =
      PlayMoves(parser, {call.args.begin() + 2, call.args.end()});
  options.PGNExportFileName = call.args[1];
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  std::int64_t damaged = 0;
  if (!pgn::ExportLineAsGame(book, call.console, InitialBoard(), moves, options, &damaged))
    return 1;
  std::cout << "Exported a line of " << moves.size() << " plies to " << call.args[1] << "\n";
  return LeftOut(call, damaged, 0);
}

// Both export commands share these two options; export adds --from to them.
const std::vector<Option> kExportOptions = {
    {.name = "--append", .help = "adds the game to the end of the file instead of replacing it"},
    {.name = "--no-comments", .help = "leaves the comments out"}};

const Registrar kImport{
    {.name = "import",
     .usage = "<ebook> <pgn> [options]",
     .summary = "imports the games of a PGN file into an ebook (created when missing)",
     .options = {{.name = "--plies",
                  .value = "N",
                  .help = "reads at most N plies of each game (1-999)"},
                 {.name = "--games",
                  .value = "all|white|black",
                  .help = "the player's games with that colour only (with --player)",
                  .choices = {"all", "white", "black"}},
                 {.name = "--player", .value = "NAME", .help = "the player --games picks"},
                 {.name = "--no-header-comment",
                  .help = "does not put the game's header lines in its last position's comment"},
                 {.name = "--novelty-colours",
                  .value = "g,y,r|none",
                  .help = "colours that mark the moves new to the ebook (default y; an ebook "
                          "without moves gets marks only with this option)"},
                 {.name = "--novelty-colors", .value = "g,y,r|none", .help = "the same"}},
     .example = "tavolin-cli import repertoire.4MD games.pgn --games white --player \"Carlsen, "
                "Magnus\"",
     .progress = true,
     .run = RunImport}};
const Registrar kExport{
    {.name = "export",
     .usage = "<ebook> <out.pgn> [options]",
     .summary = "writes the ebook tree below a position as one PGN game",
     .options = {kExportOptions[0],
                 kExportOptions[1],
                 {.name = "--from",
                  .value = "<FEN|startpos> [move...]",
                  .help = "the position the tree starts from (default: the initial one)",
                  .list = true}},
     .example = "tavolin-cli export repertoire.4MD tree.pgn --from startpos e4 e5",
     .progress = true,
     .run = RunExport}};
const Registrar kExportLine{
    {.name = "export-line",
     .usage = "<ebook> <out.pgn> <move...> [options]",
     .summary = "writes a line of moves with its comments as one PGN game",
     .options = kExportOptions,
     .example = "tavolin-cli export-line repertoire.4MD line.pgn e4 e5 Nf3 --append",
     .run = RunExportLine}};

}  // namespace
}  // namespace tav::cli
