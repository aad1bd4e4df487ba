#pragma once
// The user's last Lichess game: the settings it needs, the request, which
// side the user had, and the import of the downloaded game into the White
// or Black repertoire with the copy kept in a PGN file.
#include <filesystem>
#include <string>

#include "core/interfaces.h"
#include "online/http_client.h"
#include "pgn/pgn_importer.h"
#include "store/book45.h"

namespace tav::online {

inline constexpr const char* kLichessServiceAddress = "https://lichess.org";

// The time-outs and size cap of the download of one game: a game's PGN with
// clock comments is a few kilobytes.
inline constexpr THttpLimits kLichessLimits{10000, 60000, 1 << 20};

// The program preferences this command reads and the set-up window writes.
struct TLichessSettings {
  std::string LichessHandle;
  std::string LichessWhiteRepertoire;
  std::string LichessBlackRepertoire;
  std::string LichessPGNFile;
  bool LichessAddGamesToPGNFile = false;
  // The service's base address, without the API path.
  std::string ServiceAddress = kLichessServiceAddress;
};

// The ebooks and the handle are set, and the PGN file when games go there.
bool LichessIsSetUp(const TLichessSettings& settings);

// The "Configure Lichess" window's OK: removes every blank from the handle,
// then returns the first refusal as told to the user, "" when all is set.
std::string CheckLichessSetup(TLichessSettings& settings);

// What a file panel of the set-up window shows: the file name and its
// folder when the file exists, "<not set>" otherwise (with the folder only
// when showFolderWhenMissing).
struct TFilePanelText {
  std::string Name;
  std::string Folder;
};
TFilePanelText LichessFilePanel(const std::string& path, bool showFolderWhenMissing);

// A Lichess user name: 2 to 30 letters, digits, "_" and "-".
bool IsValidLichessHandle(const std::string& handle);
// Why a handle is refused, as told to the user.
std::string InvalidHandleMessage(const std::string& handle);
std::string RemoveBlanks(const std::string& text);

// serviceAddress + "/api/games/user/" + the handle percent-encoded + "?max=1".
std::string LichessLastGameAddress(const std::string& serviceAddress, const std::string& handle);

// What a failed download is told as, naming the status where there is one.
std::string LichessDownloadFailure(const THttpResult& result, const std::string& handle);

enum class TLichessSide { kNone, kWhite, kBlack };

// The first line of the PGN text that quotes the handle (letter case
// ignored) decides: a White or Black tag there gives the side, any other
// line kNone.
TLichessSide FindLichessSide(const std::string& pgnText, const std::string& handle);

// The part of a path up to and including its last "/".
std::string FolderPart(const std::string& path);

// Appends an empty line and then the PGN text to the file (created when
// missing). False when the file could not be written.
bool AppendGameToPGNFile(const std::string& pgnFile, const std::string& pgnText);

// Where the downloaded game goes: the program opens the ebook in a window
// and imports there; tavolin-cli opens the file itself.
class TLichessEbooks {
 public:
  enum class TOutcome {
    kImported,
    kNotOpened,    // the ebook could not be opened
    kNotFound,     // opened, but no window holds it
    kNotImported,  // the user cancelled the import, or it failed and said why
  };
  virtual ~TLichessEbooks() = default;
  // Opens the ebook (an open one is brought forward) and imports the
  // one-game file into it with the novelty bookmark.
  virtual TOutcome ImportGameInto(const std::string& ebook, const std::string& pgnFile) = 0;
};

struct TLichessImportResult {
  bool Imported = false;
  bool AppendFailed = false;
  TLichessSide Side = TLichessSide::kNone;
  std::string Ebook;  // the ebook that received the game
};

// The steps after a download that succeeded: check that the game is the
// user's, import it into the repertoire of the user's colour, append it to
// the PGN file when asked. Every refusal is told through prompts.
TLichessImportResult ImportLichessGame(const TLichessSettings& settings,
                                       const std::filesystem::path& workFile,
                                       TLichessEbooks& ebooks, Prompts& prompts);

// The request of a one-game import: all games, the novelty bookmark saved,
// no summary window.
pgn::TPGNImportRequest OneGameImportRequest(const std::string& pgnFile,
                                            const pgn::TNoveltyColorMarks& colours);

// Opens each ebook file itself and imports on the calling thread, as
// tavolin-cli does without windows.
class TLichessEbookFiles : public TLichessEbooks {
 public:
  TLichessEbookFiles(Prompts& prompts, Progress& progress, const pgn::TPGNImportOptions& options)
      : fPrompts(prompts), fProgress(progress), fOptions(options) {}
  TOutcome ImportGameInto(const std::string& ebook, const std::string& pgnFile) override;
  // The last import's figures.
  const pgn::TPGNImportSummary& Summary() const { return fSummary; }

 private:
  Prompts& fPrompts;
  Progress& fProgress;
  pgn::TPGNImportOptions fOptions;
  pgn::TPGNImportSummary fSummary;
};

}  // namespace tav::online
