// Commands of the games library: index, search.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console_prompts.h"
#include "core/interfaces.h"
#include "core/parser.h"
#include "core/utils.h"
#include "games/game_search.h"
#include "games/index_files.h"
#include "games/index_keys.h"
#include "games/index_maker.h"
#include "games/search_form.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;
using namespace tav::games;

std::atomic<bool> gStop{false};

void OnInterrupt(int) {
  gStop = true;
}

// Ctrl-C asks the work to stop between games for as long as it runs.
class InterruptGuard {
 public:
  InterruptGuard() {
    gStop = false;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, &fPrevious);
  }
  ~InterruptGuard() { sigaction(SIGINT, &fPrevious, nullptr); }

 private:
  struct sigaction fPrevious {};
};

// The share of the file indexed, on a terminal's standard error.
class IndexingProgress : public Progress {
 public:
  IndexingProgress() : fTerminal(isatty(STDERR_FILENO) == 1) {}
  ~IndexingProgress() override {
    if (fShown) std::cerr << "\n";
  }
  void Report(std::int64_t done, std::int64_t total, const std::string&) override {
    if (!fTerminal || total <= 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == fPercent) return;
    fPercent = percent;
    std::cerr << "\rindexing " << percent << "%" << std::flush;
    fShown = true;
  }
  bool StopRequested() override { return gStop; }

 private:
  bool fTerminal;
  bool fShown = false;
  int fPercent = -1;
};

class StopOnInterrupt : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return gStop; }
};

TIndexSummary Index(const fs::path& pgn, Prompts& prompts) {
  IndexingProgress progress;
  SteadyClock clock;
  TPGNIndexMaker maker(prompts, progress, clock);
  return maker.Convert(pgn, DefaultIndexCacheFolder());
}

void CheckPGNFile(const std::string& file) {
  if (!HasPGNExtension(file)) throw UsageError("not a .pgn file: " + file);
  if (!fs::is_regular_file(file)) throw UsageError("no such PGN file: " + file);
}

int RunIndex(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) throw UsageError("expects one PGN file");
  CheckPGNFile(args[0]);
  ConsolePrompts prompts;
  InterruptGuard interrupt;
  const TIndexSummary s = Index(args[0], prompts);
  if (!s.Made) return 1;
  std::cout << "Indexed " << s.PGNFile.string() << " into " << s.IndexFile.string() << "\n"
            << "Games indexed: " << ThousandsSeparated(s.GamesIndexed) << "\n"
            << "Seconds:       " << s.ElapsedMs / 1000 << "." << (s.ElapsedMs % 1000) / 100 << "\n";
  if (s.Stopped) std::cout << "The indexing was stopped: the index holds the games read so far.\n";
  return s.Stopped || !s.Error.empty() ? 1 : 0;
}

// Listed games go to standard output, one line each.
class PrintedList : public TGameListSink {
 public:
  PrintedList(const std::vector<TGameFile>& files) : fFiles(files) {}
  bool CanTakeMoreGames() const override { return fCount < kMaximumGamesInList; }
  void AddThisGame(const TGameListRecord& r) override {
    std::cout << r.RecordNumber << "\t" << r.ECOCode << "\t" << r.WhitePlayerName << "\t"
              << r.BlackPlayerName << "\t" << r.Result << "\t" << r.Date << "\t" << r.Site;
    if (fFiles.size() > 1) std::cout << "\t" << fFiles[r.GameFileNumber].FileName;
    std::cout << "\n";
    ++fCount;
    fStatistics.Count(r.Result);
  }
  int Count() const { return fCount; }
  const TGameStatistics& Statistics() const { return fStatistics; }

 private:
  const std::vector<TGameFile>& fFiles;
  int fCount = 0;
  TGameStatistics fStatistics;
};

// "A..B" into its two ends; "A" alone is both.
void ReadRange(const std::string& text, std::string& start, std::string& end) {
  const std::size_t dots = text.find("..");
  start = text.substr(0, dots);
  end = dots == std::string::npos ? "" : text.substr(dots + 2);
}

std::vector<ChessMoveType> ReadMoves(const std::vector<std::string>& sans) {
  TChessParser parser;
  parser.SetBoard(InitialBoard());
  std::vector<ChessMoveType> moves;
  for (const std::string& san : sans) {
    parser.SetNotation(san);
    if (!parser.NotationIsLegal()) {
      throw UsageError("illegal move \"" + san + "\" at ply " + std::to_string(moves.size() + 1));
    }
    moves.push_back(parser.GetChessMove());
    parser.MakeMoveNotation();
  }
  return moves;
}

int RunSearch(const std::vector<std::string>& args) {
  TSearchForm form;
  std::vector<TGameFile> files;
  const auto value = [&](std::size_t& i) {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    return args[++i];
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--white") {
      ReadRange(value(i), form.StartingWhitePlayerName, form.EndingWhitePlayerName);
    } else if (a == "--black") {
      ReadRange(value(i), form.StartingBlackPlayerName, form.EndingBlackPlayerName);
    } else if (a == "--eco") {
      ReadRange(value(i), form.StartingECOCode, form.EndingECOCode);
    } else if (a == "--year") {
      ReadRange(value(i), form.StartingYear, form.EndingYear);
    } else if (a == "--result") {
      form.WhiteWins = form.BlackWins = form.Draws = false;
      const std::string list = value(i) + ",";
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
    } else if (a == "--moves") {
      std::vector<std::string> sans;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) sans.push_back(args[++i]);
      if (sans.empty()) throw UsageError("--moves needs moves");
      form.EncodedMoveOrders.push_back(EncodeMoveOrder(ReadMoves(sans)));
      form.MoveOrderSearch = true;
    } else if (a == "--pgn") {
      form.PGNFileName = value(i);
      form.WhereToPutGames = kPutGamesInBothListAndPGNFile;
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a);
    } else {
      CheckPGNFile(a);
      files.push_back({a, true});
    }
  }
  if (files.empty()) throw UsageError("expects one or more PGN files");

  ConsolePrompts prompts;
  TGameSearchCriteria criteria;
  if (!CheckSearchForm(form, prompts, criteria)) return 2;
  InterruptGuard interrupt;
  StopOnInterrupt progress;
  SteadyClock clock;
  // A file without a usable index is indexed on the spot.
  TGameSearcher searcher(
      prompts, progress, clock, DefaultIndexCacheFolder(),
      [&prompts](const fs::path& pgn) {
        const TIndexSummary s = Index(pgn, prompts);
        if (s.Made) {
          std::cerr << "Indexed " << pgn.string() << ": " << ThousandsSeparated(s.GamesIndexed)
                    << " games\n";
        }
        return s.Made && !s.Stopped;
      },
      false);
  PrintedList list(files);
  const TSearchSummary s = searcher.SearchForGames(files, criteria, &list);
  std::cout << ThousandsSeparated(list.Count()) << (list.Count() == 1 ? " game  " : " games  ")
            << list.Statistics().Line() << "\n";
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
  return s.Interrupted || !s.SkippedFiles.empty() ? 1 : 0;
}

const Registrar kIndex{{"index", "<file.pgn>",
                        "indexes the games of a PGN file for searches (the index goes beside it, "
                        "or to ~/.cache/tavolin/indexes when its folder is read-only)",
                        RunIndex}};
const Registrar kSearch{
    {"search",
     "<file.pgn...> [--white A[..B]] [--black A[..B]] [--eco A00[..E99]] [--year 1990[..2000]] "
     "[--result 1-0,0-1,draw] [--moves e4 c5 Nf3 ...]... [--pgn out.pgn]",
     "searches indexed PGN files (indexing them first when needed): one line per game (offset, "
     "ECO, White, Black, result, year, site; the file too with several files), then the count "
     "and White wins-draws-Black wins; --pgn also appends the games to a PGN file",
     RunSearch}};

}  // namespace
}  // namespace tav::cli
