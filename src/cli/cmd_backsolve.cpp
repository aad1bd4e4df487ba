// backsolve: carries rates, numeric assessments and subtree sizes up an
// ebook's lines.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console_prompts.h"
#include "core/utils.h"
#include "store/backsolver.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

class NoProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return false; }
};

// The position after the moves (text or coordinates) from a FEN or startpos.
ChessBoardType ReadStart(const std::vector<std::string>& words) {
  TChessParser parser;
  parser.SetBoard(ReadPosition(words.at(0)));
  for (std::size_t i = 1; i < words.size(); ++i) {
    ReadMove(parser, words[i], i);
    parser.MakeMoveNotation();
  }
  return parser.GetBoard();
}

int RunBacksolve(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::vector<std::string> from;
  TBacksolveOptions options;
  options.NamedPositions = false;
  bool rates = false, assessments = false, sizes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--from") {
      if (!from.empty()) throw UsageError("--from is given twice");
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) from.push_back(args[++i]);
      if (from.empty()) throw UsageError("--from needs a position (a FEN or startpos)");
    } else if (a == "--rates") {
      rates = true;
    } else if (a == "--assessments") {
      assessments = true;
    } else if (a == "--sizes") {
      sizes = true;
    } else if (a == "--named") {
      options.NamedPositions = true;
    } else if (a == "--ignore-unrated-leaves") {
      options.IgnoreUnratedLeaves = true;
    } else if (a == "--favor-unclear") {
      options.FavorUnclearOverEquality = true;
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 1) throw UsageError("expects one ebook");
  if (rates || assessments || sizes) {
    options.Rates = rates;
    options.Assessments = assessments;
    options.Sizes = sizes;
  }
  const ChessBoardType start = from.empty() ? InitialBoard() : ReadStart(from);
  if (!std::filesystem::is_regular_file(files[0])) throw UsageError("no such file: " + files[0]);

  ConsolePrompts prompts;
  TBook45 book(prompts);
  try {
    book.OpenDatabase(files[0]);
  } catch (const ENotAnEbook& e) {
    throw UsageError(e.what());
  }
  if (book.GetReadOnly()) {
    book.CloseDatabase();  // closing now also skips the preferences save
    throw std::runtime_error("This book was opened \"read only.\"");
  }
  NoProgress progress;
  const TBacksolveSummary s = Backsolve(book, start, options, progress);
  std::cout << "Positions visited: " << ThousandsSeparated(s.PositionsVisited) << "\n"
            << "Positions changed: " << ThousandsSeparated(s.PositionsChanged) << "\n"
            << "Cycles found:      " << ThousandsSeparated(s.CyclesFound) << "\n";
  return 0;
}

const Registrar kBacksolve{
    {"backsolve",
     "<ebook> [--from <FEN|startpos> [move...]] [--rates] [--assessments] [--sizes] [--named] "
     "[--ignore-unrated-leaves] [--favor-unclear]",
     "carries rates, numeric assessments and subtree sizes up from the lines below every "
     "position reached from the starting position (or the one given); --rates, --assessments "
     "and --sizes choose parts (all three when none is given); named positions are leaves "
     "unless --named",
     RunBacksolve}};

}  // namespace
}  // namespace tav::cli
