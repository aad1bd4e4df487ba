// Commands of the legacy library: convert-legacy.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console_prompts.h"
#include "core/interfaces.h"
#include "legacy/legacy_conversion.h"
#include "store/book45.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> gStopConversion{false};

void OnInterrupt(int) {
  gStopConversion = true;
}

// The running figures on one terminal line; Ctrl-C asks the conversion to
// stop after the current position or name.
class ConversionProgress : public Progress {
 public:
  ConversionProgress() : fTerminal(isatty(STDERR_FILENO) == 1) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, &fPrevious);
    gStopConversion = false;
  }
  ~ConversionProgress() override {
    sigaction(SIGINT, &fPrevious, nullptr);
    EndLine();
  }
  void EndLine() {
    if (fShown) std::cerr << "\n";
    fShown = false;
  }
  void Report(std::int64_t, std::int64_t, const std::string& text) override {
    if (!fTerminal) return;
    std::cerr << "\r" << text << "\x1b[K" << std::flush;
    fShown = true;
  }
  bool StopRequested() override { return gStopConversion; }

 private:
  bool fTerminal;
  bool fShown = false;
  struct sigaction fPrevious {};
};

int RunConvertLegacy(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.rfind("--", 0) == 0) throw UsageError("unknown option " + a);
  }
  if (args.size() != 2) throw UsageError("expects an older ebook (.2MD) and a new ebook (.4MD)");
  const std::string& oldFile = args[0];
  const std::string& newFile = args[1];
  if (!fs::is_regular_file(oldFile)) throw UsageError("no such older ebook: " + oldFile);
  if (fs::exists(newFile)) throw UsageError("the ebook " + newFile + " exists; it is not replaced");

  ConsolePrompts prompts;
  TBook45 book(prompts);
  if (!legacy::CreateEbookForConversion(book, newFile))
    throw std::runtime_error("the ebook " + newFile + " could not be created");
  SteadyClock clock;
  legacy::TLegacyConversionReport report;
  bool opened = false;
  {
    ConversionProgress progress;
    legacy::TLegacyConversion conversion(book, prompts, progress, clock);
    opened = conversion.Run(oldFile);
    report = conversion.Report();
  }
  book.CloseDatabase();
  if (!opened) {
    std::error_code ec;
    fs::remove(newFile, ec);  // nothing but the starting position was written
    return 1;
  }
  for (const std::string& problem : report.Problems) std::cerr << problem << "\n";
  std::cout << "Converted " << oldFile << " into " << newFile << "\n";
  for (const std::string& line : report.SummaryLines(0)) std::cout << line << "\n";
  const bool complete = !report.PositionsStopped && !report.PositionsCancelled &&
                        report.CommitProblem.empty() && !report.NamesStopped &&
                        report.NameProblem.empty() && report.PositionsLost == 0 &&
                        report.NamesLost == 0;
  return complete ? 0 : 1;
}

const Registrar kConvertLegacy({"convert-legacy", "<old.2MD> <new.4MD>",
                                "convert an older ebook file set into a new ebook",
                                RunConvertLegacy});

}  // namespace
}  // namespace tav::cli
