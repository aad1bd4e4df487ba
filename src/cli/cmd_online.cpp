// Commands of the online library: lichess-last.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/console.h"
#include "online/lichess.h"
#include "online/lichess_loader.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

// A folder of this process's own (mode 0700) for the work file, removed
// with everything in it when the command ends.
class TPrivateFolder {
 public:
  // mkdtemp overwrites the trailing XXXXXX in place, which is why name.data() is passed. TMPDIR is
  // used when it is set and non-empty, otherwise /tmp. On failure the constructor throws, so no
  // destructor ever removes a folder that was not made.
  TPrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = (fs::path(tmp && *tmp ? tmp : "/tmp") / "tavolin-cli-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("no temporary folder could be made");
    fPath = name;
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TPrivateFolder() {
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
  }
  // Copying is deleted so that two objects can never both remove the same folder.
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  const fs::path& Path() const { return fPath; }

 private:
  fs::path fPath;
};

// One game needs no progress line; Ctrl-C still stops the import.
class InterruptProgress : public Progress {
 public:
  // Only a reference is held, so the flag must outlive this object.
  explicit InterruptProgress(const InterruptFlag& interrupt) : fInterrupt(interrupt) {}
  // Progress counts are ignored; the only job here is answering StopRequested from the interrupt
  // flag.
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return fInterrupt.Raised(); }

 private:
  const InterruptFlag& fInterrupt;
};

// The handle and both repertoire options are checked before any folder, network client or thread
// exists. The last game is then downloaded by a worker thread into a work file in a private
// folder, and the game is imported from that file into the White or Black ebook. The exit status
// is 0 only when the game was imported and, when an append was asked for, the append did not fail.
int RunLichessLast(Invocation& call) {
  call.ExpectArguments(1, 1, "one Lichess user name");
  online::TLichessSettings settings;
  settings.LichessWhiteRepertoire = call.Value("--white");
  settings.LichessBlackRepertoire = call.Value("--black");
  if (call.Has("--pgn")) {
    settings.LichessPGNFile = call.Value("--pgn");
    settings.LichessAddGamesToPGNFile = true;
  }
  if (call.Has("--base-url")) settings.ServiceAddress = call.Value("--base-url");
  settings.LichessHandle = call.args[0];
  if (!online::IsValidLichessHandle(settings.LichessHandle)) {
    throw UsageError(online::InvalidHandleMessage(settings.LichessHandle));
  }
  // The handle is validated first, so a bad handle is reported even when the ebooks are also
  // missing.
  if (settings.LichessWhiteRepertoire.empty() || settings.LichessBlackRepertoire.empty()) {
    throw UsageError("needs --white and --black ebooks");
  }

  // The folder is declared before the work file and the worker, so it is destroyed after them and
  // its removal happens last.
  TPrivateFolder folder;
  pgn::TPastedPGNFile workFile(folder.Path(), "", "LICHESS");
  online::TCurlHttpClient client(online::UserAgent("tavolin-cli"));
  // The state is written by the worker thread and polled by this thread, hence the atomic.
  std::atomic<int> state{online::kLichessIdle};
  online::TLoadLichessLastGameThread worker(
      client, online::LichessLastGameAddress(settings.ServiceAddress, settings.LichessHandle),
      online::kLichessLimits, workFile.Path(), state);
  const InterruptFlag interrupt;
  worker.Start();
  // This loop polls every 50 ms until the worker reports downloaded or failed. Cancel is called on
  // each pass while the interrupt flag stays raised.
  while (state != online::kLichessDownloaded && state != online::kLichessFailed) {
    if (interrupt.Raised()) worker.Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Wait joins the thread only after the state is final, so Result is read from a finished worker.
  worker.Wait();
  if (!worker.Result().Ok()) {
    throw std::runtime_error(
        online::LichessDownloadFailure(worker.Result(), settings.LichessHandle));
  }

  // The same interrupt flag serves both the download loop and the import through this progress
  // object.
  InterruptProgress progress(interrupt);
  pgn::TPGNImportOptions options;
  // A command cannot ask how the position of a game from a set-up position
  // is to be named: it stays unnamed.
  options.FENNaming.FENImportNamingInstruction = pgn::kFENDoNotName;
  online::TLichessEbookFiles ebooks(call.console, progress, options);
  const online::TLichessImportResult result =
      online::ImportLichessGame(settings, workFile.Path(), ebooks, call.console);
  // Nothing is printed when the game was not imported; ImportLichessGame receives the console for
  // its own messages.
  if (result.Imported) {
    std::cout << "The game went into the "
              << (result.Side == online::TLichessSide::kWhite ? "White" : "Black") << " repertoire "
              << result.Ebook << " (" << ebooks.Summary().PositionsAdded << " positions added)\n";
    if (settings.LichessAddGamesToPGNFile && !result.AppendFailed) {
      std::cout << "and was appended to " << settings.LichessPGNFile << "\n";
    }
  }
  return result.Imported && !result.AppendFailed ? 0 : 1;
}

const Registrar kLichessLast{
    {.name = "lichess-last",
     .usage = "<handle> --white W.4MD --black B.4MD [options]",
     .summary = "downloads the player's last Lichess game into the White or Black repertoire "
                "ebook (novelty bookmark set) and appends it to the PGN file",
     .options = {{.name = "--white", .value = "W.4MD", .help = "the White repertoire ebook"},
                 {.name = "--black", .value = "B.4MD", .help = "the Black repertoire ebook"},
                 {.name = "--pgn", .value = "games.pgn", .help = "appends the game to this file"},
                 {.name = "--base-url",
                  .value = "URL",
                  .help = "the service's address (default https://lichess.org)"}},
     .example = "tavolin-cli lichess-last alice --white W.4MD --black B.4MD --pgn lichess.pgn",
     .run = RunLichessLast}};

}  // namespace
}  // namespace tav::cli
