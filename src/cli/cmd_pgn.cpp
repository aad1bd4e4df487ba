// Commands of the PGN library: import, export, export-line.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console_prompts.h"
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

std::atomic<bool> gInterrupted{false};

// A progress line on a terminal; Ctrl-C asks the import to stop between games.
class ConsoleProgress : public Progress {
 public:
  ConsoleProgress() : fTerminal(isatty(STDERR_FILENO) == 1) {}
  ~ConsoleProgress() override { EndLine(); }
  // Shows the figures of a running import instead of the reported counts.
  void Watch(const pgn::TPGNImporterThreaded* importer) { fImporter = importer; }
  void EndLine() {
    if (fShown) std::cerr << "\n";
    fShown = false;
  }
  void Report(std::int64_t done, std::int64_t total, const std::string&) override {
    if (!fTerminal) return;
    std::string line;
    if (fImporter) {
      const pgn::TPGNImportProgress p = fImporter->LastProgress();
      line = std::to_string(p.Percent()) + "%  games " + ThousandsSeparated(p.GamesImported) +
             "  lines " + ThousandsSeparated(p.LinesRead);
    } else {
      line = ThousandsSeparated(done) + " of " + ThousandsSeparated(total) + " positions";
    }
    std::cerr << "\r" << line << "   " << std::flush;
    fShown = true;
  }
  bool StopRequested() override { return gInterrupted; }

 private:
  const pgn::TPGNImporterThreaded* fImporter = nullptr;
  bool fTerminal;
  bool fShown = false;
};

void OnInterrupt(int) {
  gInterrupted = true;
}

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

std::string NextValue(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
  return args[++i];
}

int RunImport(const std::vector<std::string>& args) {
  pgn::TPGNImportOptions options;
  pgn::TPGNImportRequest request;
  std::vector<std::string> files;
  bool playerGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--plies") {
      options.ImportNumberOfPlies = ReadNumber(NextValue(args, i), "--plies", 1, 999);
    } else if (a == "--games") {
      const std::string which = NextValue(args, i);
      if (which == "all") {
        request.GamesToImport = pgn::kImportWhiteAndBlackGames;
      } else if (which == "white") {
        request.GamesToImport = pgn::kImportWhiteGamesOnly;
      } else if (which == "black") {
        request.GamesToImport = pgn::kImportBlackGamesOnly;
      } else {
        throw UsageError("--games is all, white or black, not \"" + which + "\"");
      }
    } else if (a == "--player") {
      request.PlayerName = NextValue(args, i);
      playerGiven = true;
    } else if (a == "--no-header-comment") {
      options.ImportPutGameHeaderInLastPositionComment = false;
    } else if (a == "--novelty-colours" || a == "--novelty-colors") {
      options.NoveltyHighlightColors = ReadColours(NextValue(args, i));
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) throw UsageError("expects an ebook and a PGN file");
  if (request.GamesToImport != pgn::kImportWhiteAndBlackGames && !playerGiven) {
    throw UsageError("--games white or black needs --player NAME");
  }
  if (!fs::is_regular_file(files[1])) throw UsageError("no such PGN file: " + files[1]);
  request.theFileName = files[1];
  request.theNoveltyCandidateColor = options.NoveltyHighlightColors;
  request.ShowResultDialog = false;
  // A command cannot ask how the positions of FEN games are to be named:
  // they stay unnamed.
  options.FENNaming.FENImportNamingInstruction = pgn::kFENDoNotName;

  ConsolePrompts prompts;
  TBook45 book(prompts);
  if (!fs::exists(files[0]) && !book.CreateDatabase(files[0])) {
    throw std::runtime_error("the ebook " + files[0] + " could not be created");
  }
  book.OpenDatabase(files[0]);
  if (book.GetReadOnly()) throw std::runtime_error("the ebook " + files[0] + " is read-only");

  ConsoleProgress progress;
  pgn::TPGNImporterThreaded worker(book, prompts, progress);
  progress.Watch(&worker);
  worker.SetStartingValues(request, options);
  gInterrupted = false;
  struct sigaction action {
  }, previous{};
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, &previous);
  worker.Start();
  worker.Wait();
  sigaction(SIGINT, &previous, nullptr);
  progress.EndLine();

  const pgn::TPGNImportSummary& s = worker.Summary();
  std::cout << "Imported " << files[1] << " into " << files[0] << "\n"
            << "Games imported:  " << ThousandsSeparated(s.GamesImported) << "\n";
  if (s.GamesFiltered) {
    std::cout << "Games skipped:   " << ThousandsSeparated(s.GamesFiltered) << " (other players)\n";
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
  for (std::size_t i = 0; i < parts.size(); ++i) std::cout << (i ? ", " : " (") << parts[i];
  std::cout << (parts.empty() ? "" : ")") << "\n"
            << "Time:            " << pgn::FormatElapsed(s.ElapsedMs) << " (" << s.ElapsedMs
            << " ms)\n";
  if (!s.Error.empty()) throw std::runtime_error(s.Error);
  if (!s.FinishedProperly) {
    std::cout << "The import was interrupted.\n";
    return 1;
  }
  return 0;
}

// Options common to both exports; the rest of the arguments is returned.
std::vector<std::string> ExportOptions(const std::vector<std::string>& args,
                                       pgn::TPGNExportOptions& options, bool allowFrom,
                                       std::vector<std::string>* from) {
  options.PGNExportAppendOrErase = 1;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--append") {
      options.PGNExportAppendOrErase = 0;
    } else if (a == "--no-comments") {
      options.PGNExportExportComments = false;
    } else if (a == "--from" && allowFrom) {
      from->assign(args.begin() + static_cast<long>(i) + 1, args.end());
      if (from->empty()) throw UsageError("--from needs a position");
      break;
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a);
    } else {
      rest.push_back(a);
    }
  }
  return rest;
}

void OpenForReading(TBook45& book, const std::string& fileName) {
  if (!fs::is_regular_file(fileName)) throw UsageError("no such ebook: " + fileName);
  book.OpenDatabaseReadOnly(fileName);
}

// Plays SAN moves from a board; bad input is a usage error.
std::vector<ChessMoveType> PlayMoves(const ChessBoardType& start,
                                     const std::vector<std::string>& moves, ChessBoardType* end) {
  TChessParser parser;
  parser.SetBoard(start);
  std::vector<ChessMoveType> played;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    parser.SetNotation(moves[i]);
    if (!parser.NotationIsLegal()) {
      throw UsageError("illegal move \"" + moves[i] + "\" at ply " + std::to_string(i + 1));
    }
    played.push_back(parser.GetChessMove());
    parser.MakeMoveNotation();
  }
  if (end) *end = parser.GetBoard();
  return played;
}

int RunExport(const std::vector<std::string>& args) {
  pgn::TPGNExportOptions options;
  std::vector<std::string> from;
  std::vector<std::string> files = ExportOptions(args, options, true, &from);
  if (files.size() != 2) throw UsageError("expects an ebook and an output file");
  ChessBoardType start = InitialBoard();
  if (!from.empty()) {
    PlayMoves(ReadPosition(from[0]), {from.begin() + 1, from.end()}, &start);
  }
  options.PGNExportFileName = files[1];
  ConsolePrompts prompts;
  TBook45 book(prompts);
  OpenForReading(book, files[0]);
  ConsoleProgress progress;
  pgn::TBookToPGNExporter exporter(book, prompts, progress);
  gInterrupted = false;
  if (!exporter.ExportToPGN(start, options)) return 1;
  std::cout << "Exported " << ThousandsSeparated(exporter.PositionsWritten()) << " positions to "
            << files[1] << "\n";
  return 0;
}

int RunExportLine(const std::vector<std::string>& args) {
  pgn::TPGNExportOptions options;
  std::vector<std::string> rest = ExportOptions(args, options, false, nullptr);
  if (rest.size() < 2) throw UsageError("expects an ebook, an output file and moves");
  const std::vector<ChessMoveType> moves =
      PlayMoves(InitialBoard(), {rest.begin() + 2, rest.end()}, nullptr);
  options.PGNExportFileName = rest[1];
  ConsolePrompts prompts;
  TBook45 book(prompts);
  OpenForReading(book, rest[0]);
  if (!pgn::ExportLineAsGame(book, prompts, InitialBoard(), moves, options)) return 1;
  std::cout << "Exported a line of " << moves.size() << " plies to " << rest[1] << "\n";
  return 0;
}

const Registrar kImport{
    {"import",
     "<ebook> <pgn> [--plies N] [--games all|white|black --player NAME] [--no-header-comment] "
     "[--novelty-colours g,y,r]",
     "imports the games of a PGN file into an ebook (created when missing)", RunImport}};
const Registrar kExport{
    {"export", "<ebook> <out.pgn> [--append] [--no-comments] [--from <FEN|startpos> [move...]]",
     "writes the ebook tree below a position as one PGN game", RunExport}};
const Registrar kExportLine{
    {"export-line", "<ebook> <out.pgn> [--append] [--no-comments] <move...>",
     "writes a line of moves with its comments as one PGN game", RunExportLine}};

}  // namespace
}  // namespace tav::cli
