// Commands of the legacy library: convert-legacy.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console.h"
#include "core/errors.h"
#include "core/interfaces.h"
#include "legacy/book3.h"
#include "legacy/legacy_conversion.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

// Checks run in this order: argument count, that the old file exists, that it opens as an older
// ebook, and that the new file is absent. Every usage error is therefore raised before anything is
// written. After that, the new ebook is created, the conversion is run, the book is closed, and
// the exit status is taken from the conversion report.
int RunConvertLegacy(Invocation& call) {
  call.ExpectArguments(2, 2, "an older ebook (.2MD) and a new ebook (.4MD)");
  const std::string& oldFile = call.args[0];
  const std::string& newFile = call.args[1];
  if (!fs::is_regular_file(oldFile)) throw UsageError("no such older ebook: " + oldFile);
  // A file that is no older ebook set is bad input, as a file that is no
  // ebook is for the other commands; nothing is created then.
  try {
    // The probe is opened only to test the old file and is destroyed at the end of the try block,
    // before the new ebook exists.
    legacy::TBook3 probe;
    probe.OpenDatabase(oldFile);
  } catch (const EDatabaseProblem& e) {
    std::string why = e.what();
    // Carriage returns in the reason become spaces, so the whole reason stays on the single line
    // of the usage message.
    std::replace(why.begin(), why.end(), '\r', ' ');
    throw UsageError("not an older ebook: " + oldFile + " (" + why + ")");
  }
  if (fs::exists(newFile)) throw UsageError("the ebook " + newFile + " exists; it is not replaced");

  TBook45 book(call.console);
  if (!legacy::CreateEbookForConversion(book, newFile))
    throw std::runtime_error("the ebook " + newFile + " could not be created");
  SteadyClock clock;
  legacy::TLegacyConversionReport report;
  bool opened = false;
  {
    // This inner scope destroys the progress line and the conversion before CloseDatabase below
    // runs; the report is copied out first because the conversion does not outlive the scope.
    TerminalProgress progress(call.console, "convert-legacy", "");
    legacy::TLegacyConversion conversion(book, call.console, progress, clock);
    opened = conversion.Run(oldFile);
    report = conversion.Report();
    // Finish is called only after a successful open; on failure the progress line is just
    // destroyed.
    if (opened) progress.Finish();
  }
  book.CloseDatabase();
  if (!opened) {
    std::error_code ec;
    fs::remove(newFile, ec);  // nothing but the starting position was written
    return 1;
  }
  for (const std::string& problem : report.Problems) call.console.Error(problem);
  if (!call.Quiet()) {
    std::cout << "Converted " << oldFile << " into " << newFile << "\n";
    for (const std::string& line : report.SummaryLines(0)) std::cout << line << "\n";
  }
  // The status is 0 only when no part stopped, was cancelled or hit a problem, and no position or
  // name was lost; for example, one lost name gives status 1 even though the new ebook is kept.
  const bool complete = !report.PositionsStopped && !report.PositionsCancelled &&
                        report.CommitProblem.empty() && !report.NamesStopped &&
                        report.NameProblem.empty() && report.PositionsLost == 0 &&
                        report.NamesLost == 0;
  return complete ? 0 : 1;
}

const Registrar kConvertLegacy{
    {.name = "convert-legacy",
     .usage = "<old.2MD> <new.4MD>",
     .summary = "converts an older ebook file set into a new ebook (never replaced); damaged "
                "records are skipped and listed",
     .example = "tavolin-cli convert-legacy old.2MD new.4MD",
     .progress = true,
     .run = RunConvertLegacy}};

}  // namespace
}  // namespace tav::cli
