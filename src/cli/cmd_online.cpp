// Commands of the online library: lichess-last.
#include <signal.h>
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
#include "cli/console_prompts.h"
#include "online/lichess.h"
#include "online/lichess_loader.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) {
  gInterrupted = true;
}

// A folder of this process's own (mode 0700) for the work file, removed
// with everything in it when the command ends.
class TPrivateFolder {
 public:
  TPrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = (fs::path(tmp && *tmp ? tmp : "/tmp") / "tavolin-cli-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("no temporary folder could be made");
    fPath = name;
  }
  ~TPrivateFolder() {
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
  }
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;
  const fs::path& Path() const { return fPath; }

 private:
  fs::path fPath;
};

// One game needs no progress line; Ctrl-C still stops the import.
class InterruptProgress : public Progress {
 public:
  void Report(std::int64_t, std::int64_t, const std::string&) override {}
  bool StopRequested() override { return gInterrupted; }
};

std::string NextValue(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
  return args[++i];
}

int RunLichessLast(const std::vector<std::string>& args) {
  online::TLichessSettings settings;
  std::vector<std::string> handles;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--white") {
      settings.LichessWhiteRepertoire = NextValue(args, i);
    } else if (a == "--black") {
      settings.LichessBlackRepertoire = NextValue(args, i);
    } else if (a == "--pgn") {
      settings.LichessPGNFile = NextValue(args, i);
      settings.LichessAddGamesToPGNFile = true;
    } else if (a == "--base-url") {
      settings.ServiceAddress = NextValue(args, i);
    } else if (a.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + a);
    } else {
      handles.push_back(a);
    }
  }
  if (handles.size() != 1) throw UsageError("expects one Lichess user name");
  settings.LichessHandle = handles[0];
  if (!online::IsValidLichessHandle(settings.LichessHandle)) {
    throw UsageError(online::InvalidHandleMessage(settings.LichessHandle));
  }
  if (settings.LichessWhiteRepertoire.empty() || settings.LichessBlackRepertoire.empty()) {
    throw UsageError("needs --white and --black ebooks");
  }

  TPrivateFolder folder;
  pgn::TPastedPGNFile workFile(folder.Path(), "", "LICHESS");
  online::TCurlHttpClient client(online::UserAgent("tavolin-cli"));
  std::atomic<int> state{online::kLichessIdle};
  online::TLoadLichessLastGameThread worker(
      client, online::LichessLastGameAddress(settings.ServiceAddress, settings.LichessHandle),
      online::kLichessLimits, workFile.Path(), state);
  gInterrupted = false;
  struct sigaction action {
  }, previous{};
  action.sa_handler = OnInterrupt;
  sigaction(SIGINT, &action, &previous);
  worker.Start();
  while (state != online::kLichessDownloaded && state != online::kLichessFailed) {
    if (gInterrupted) worker.Cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.Wait();
  if (!worker.Result().Ok()) {
    sigaction(SIGINT, &previous, nullptr);
    throw std::runtime_error(
        online::LichessDownloadFailure(worker.Result(), settings.LichessHandle));
  }

  ConsolePrompts prompts;
  InterruptProgress progress;
  pgn::TPGNImportOptions options;
  // A command cannot ask how the position of a game from a set-up position
  // is to be named: it stays unnamed.
  options.FENNaming.FENImportNamingInstruction = pgn::kFENDoNotName;
  online::TLichessEbookFiles ebooks(prompts, progress, options);
  const online::TLichessImportResult result =
      online::ImportLichessGame(settings, workFile.Path(), ebooks, prompts);
  sigaction(SIGINT, &previous, nullptr);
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
    {"lichess-last", "<handle> --white W.4MD --black B.4MD [--pgn games.pgn] [--base-url URL]",
     "downloads the player's last Lichess game into the White or Black repertoire ebook "
     "(novelty bookmark set) and appends it to the PGN file",
     RunLichessLast}};

}  // namespace
}  // namespace tav::cli
