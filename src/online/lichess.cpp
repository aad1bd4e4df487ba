/*
 * Turns the user's settings into a Lichess request, and a downloaded game into repertoire entries.
 * The set-up checks and panel text validate the handle and the files, and LichessLastGameAddress
 * builds the request. ImportLichessGame reads the work file and lets FindLichessSide pick White or
 * Black by where the handle is quoted. It then hands the file to a TLichessEbooks to import into
 * that colour's ebook and, when asked, appends the game to the PGN file. TLichessEbookFiles is the
 * windowless path: it opens the ebook itself and runs the PGN importer on the calling thread.
 */
#include "online/lichess.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/errors.h"
#include "core/output_file.h"

namespace tav::online {
namespace {

// Only ASCII A to Z change, and every other byte passes as it is, so lowering never changes a
// string's length or the positions in it.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

bool IsHandleCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The name of the tag whose quoted value starts at valueQuote, when the line
// reads `[Name "value"...`; "" otherwise.
std::string TagNameBefore(const std::string& line, std::size_t valueQuote) {
  // Blanks may come before the '['. For `[White "bob"]` with the value's quote at 7: open is 0,
  // end stops at the blank at 6, and the next non-blank is at 7, so "White" is returned; a quote
  // anywhere else gives "".
  const std::size_t open = line.find_first_not_of(" \t");
  if (open == std::string::npos || line[open] != '[') return "";
  std::size_t end = open + 1;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '"') ++end;
  if (line.find_first_not_of(" \t", end) != valueQuote) return "";
  return line.substr(open + 1, end - open - 1);
}

// The error_code overload never throws: a missing path, or one that cannot be examined, is just
// not a file.
bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Binary mode keeps carriage returns. An empty file succeeds with empty text; only a failed open
// or a bad stream gives false.
bool ReadWholeFile(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool LichessIsSetUp(const TLichessSettings& s) {
  return !s.LichessWhiteRepertoire.empty() && !s.LichessBlackRepertoire.empty() &&
         !s.LichessHandle.empty() && (!s.LichessPGNFile.empty() || !s.LichessAddGamesToPGNFile);
}

// The cleaned handle is written back before any check, so the caller keeps it even when a later
// check refuses. The checks run as handle, White ebook, Black ebook, PGN file, and the first
// failure is returned.
std::string CheckLichessSetup(TLichessSettings& s) {
  s.LichessHandle = RemoveBlanks(s.LichessHandle);
  if (s.LichessHandle.empty()) return "The Lichess handle must be filled in.";
  if (!IsValidLichessHandle(s.LichessHandle)) return InvalidHandleMessage(s.LichessHandle);
  if (!IsFile(s.LichessWhiteRepertoire)) {
    return "The White repertoire ebook does not exist.";
  }
  if (!IsFile(s.LichessBlackRepertoire)) {
    return "The Black repertoire ebook does not exist.";
  }
  // With adding on, a PGN file path of four characters or fewer counts as not set.
  if (s.LichessAddGamesToPGNFile && s.LichessPGNFile.size() <= 4)
    return "The PGN file must be set.";
  return "";
}

TFilePanelText LichessFilePanel(const std::string& path, bool showFolderWhenMissing) {
  if (IsFile(path)) {
    return {std::filesystem::path(path).filename().string(), FolderPart(path)};
  }
  return {"<not set>", showFolderWhenMissing ? FolderPart(path) : ""};
}

bool IsValidLichessHandle(const std::string& handle) {
  // Length is counted in bytes; any non-ASCII byte fails the character test below.
  if (handle.size() < 2 || handle.size() > 30) return false;
  for (char c : handle) {
    if (!IsHandleCharacter(c)) return false;
  }
  return true;
}

std::string InvalidHandleMessage(const std::string& handle) {
  return "\"" + handle +
         "\" is not a Lichess user name: it must be 2 to 30 letters, digits, \"_\" or \"-\".";
}

std::string RemoveBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out += c;
  }
  return out;
}

std::string LichessLastGameAddress(const std::string& serviceAddress, const std::string& handle) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  // Unsigned bytes keep c >> 4 within 0 to 15. A valid handle passes unchanged; any other byte is
  // percent-encoded, e.g. a blank becomes %20.
  for (unsigned char c : handle) {
    if (IsHandleCharacter(static_cast<char>(c)) || c == '.' || c == '~') {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 15];
    }
  }
  return AddressWithPath(serviceAddress, "/api/games/user/" + path + "?max=1");
}

std::string LichessDownloadFailure(const THttpResult& result, const std::string& handle) {
  const std::string answered = "(the server answered " + HttpStatusText(result.Status) + ")";
  // A status error is told by its code: 404 as an unknown player, 429 as rate limiting, 500 or
  // above as a server failure, anything else as a refusal. Other errors reuse the client's own
  // message.
  switch (result.Error) {
    case THttpError::kStatus:
      if (result.Status == 404) {
        return "Lichess has no player named \"" + handle + "\" " + answered + ".";
      }
      if (result.Status == 429) {
        return "Lichess is limiting requests " + answered +
               ". Please wait a minute before trying again.";
      }
      if (result.Status >= 500) {
        return "Lichess could not answer just now " + answered + ". Please try again later.";
      }
      return "Lichess refused the request " + answered + ".";
    case THttpError::kTooLarge:
      return result.Message + " That is no single game, so nothing was imported.";
    case THttpError::kCancelled:
      return "The download was cancelled; nothing was imported.";
    default:
      return result.Message;
  }
}

TLichessSide FindLichessSide(const std::string& pgnText, const std::string& handle) {
  // Both the handle and each line are lowered, so "Bob" matches `[White "bob"]`. Lowering keeps
  // positions, so the index found in the lowered line also points into the original line.
  const std::string quoted = "\"" + LowerCase(handle) + "\"";
  std::istringstream in(pgnText);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t at = LowerCase(line).find(quoted);
    if (at == std::string::npos) continue;
    const std::string tag = TagNameBefore(line, at);
    if (tag == "White") return TLichessSide::kWhite;
    if (tag == "Black") return TLichessSide::kBlack;
    // The first line that quotes the handle decides even when it is no White or Black tag, so a
    // matching value in another tag ends the search with kNone.
    return TLichessSide::kNone;
  }
  return TLichessSide::kNone;
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool AppendGameToPGNFile(const std::string& pgnFile, const std::string& pgnText) {
  // The leading newline separates this game from whatever the file already ends with.
  std::string out = "\n";
  std::istringstream in(pgnText);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line;
    out += '\n';
  }
  // A failed append is cut back: the file never ends in half a game.
  try {
    TOutputFile file(pgnFile, TOutputFile::Mode::kAppend);
    file.Write(out);
    file.Commit();
    return true;
  } catch (const EFileProblem&) {
    return false;
  }
}

TLichessImportResult ImportLichessGame(const TLichessSettings& settings,
                                       const std::filesystem::path& workFile,
                                       TLichessEbooks& ebooks, Prompts& prompts) {
  TLichessImportResult result;
  std::string text;
  // An empty download is treated like an unreadable one: nothing is imported or appended.
  if (!ReadWholeFile(workFile, text) || text.empty()) {
    prompts.Information("Nothing was downloaded from lichess.");
    return result;
  }
  result.Side = FindLichessSide(text, settings.LichessHandle);
  if (result.Side == TLichessSide::kNone) {
    prompts.Information("The downloaded file does not contain a game played by " +
                        settings.LichessHandle + ".");
    return result;
  }
  const std::string target = result.Side == TLichessSide::kWhite ? settings.LichessWhiteRepertoire
                                                                 : settings.LichessBlackRepertoire;
  // kNotOpened and kNotFound return before the PGN file is touched; kImported and kNotImported
  // both go on to the append.
  switch (ebooks.ImportGameInto(target, workFile.string())) {
    case TLichessEbooks::TOutcome::kNotOpened:
      prompts.Information("This ebook could not be opened: " + FolderPart(target));
      return result;
    case TLichessEbooks::TOutcome::kNotFound:
      prompts.Information("This ebook could not be found: " + FolderPart(target));
      return result;
    case TLichessEbooks::TOutcome::kImported:
      result.Imported = true;
      result.Ebook = target;
      break;
    case TLichessEbooks::TOutcome::kNotImported:
      break;
  }
  // The game is kept in the PGN file even when its import was cancelled.
  if (settings.LichessAddGamesToPGNFile && !AppendGameToPGNFile(settings.LichessPGNFile, text)) {
    result.AppendFailed = true;
    prompts.Information("This PGN file could not be updated with this game: " +
                        FolderPart(settings.LichessPGNFile));
  }
  return result;
}

pgn::TPGNImportRequest OneGameImportRequest(const std::string& pgnFile,
                                            const pgn::TNoveltyColorMarks& colours) {
  pgn::TPGNImportRequest request;
  request.theFileName = pgnFile;
  request.theNoveltyCandidateColor = colours;
  request.SaveNoveltyBookmark = true;
  request.GamesToImport = pgn::kImportWhiteAndBlackGames;
  request.ShowResultDialog = false;
  return request;
}

TLichessEbooks::TOutcome TLichessEbookFiles::ImportGameInto(const std::string& ebook,
                                                            const std::string& pgnFile) {
  // A missing ebook is reported as kNotOpened without building a TBook45; any std::exception while
  // opening gives the same outcome.
  if (!IsFile(ebook)) return TOutcome::kNotOpened;
  TBook45 book(fPrompts);
  try {
    book.OpenDatabase(ebook);
  } catch (const std::exception&) {
    return TOutcome::kNotOpened;
  }
  // A read-only ebook is refused after opening, and the user is told why.
  if (book.GetReadOnly()) {
    fPrompts.Information(
        "This ebook was opened \"Read Only\" and cannot be updated by importing PGN.");
    return TOutcome::kNotImported;
  }
  pgn::TPGNImporter importer(book, fPrompts, fProgress);
  importer.SetStartingValues(OneGameImportRequest(pgnFile, fOptions.NoveltyHighlightColors),
                             fOptions);
  importer.Execute();
  // The summary is kept even when the import failed, so Summary() shows the latest attempt.
  fSummary = importer.Summary();
  if (!fSummary.Error.empty()) {
    fPrompts.Information(fSummary.Error);
    return TOutcome::kNotImported;
  }
  // With no error, only an import that finished properly counts; a cancelled one gives
  // kNotImported.
  return fSummary.FinishedProperly ? TOutcome::kImported : TOutcome::kNotImported;
}

}  // namespace tav::online
