#include "pgn/pgn_importer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>

#include "core/board_key.h"
#include "core/codes.h"
#include "core/errors.h"
#include "core/utils.h"
#include "pgn/pgn_text.h"
#include "store/record_codec.h"

namespace tav::pgn {
namespace {

constexpr std::size_t kMaxNameCharacters = 41;
constexpr std::size_t kPlayerNameCharacters = 80;
// Records kept in memory after they were written or read.
constexpr std::size_t kCachedRecords = 32;
// Records written between commits (taken between games, so a game is
// stored whole or not at all). A crash loses the games since the last
// commit, which importing the file again adds back. Each commit writes
// every page changed since the last one (and journals it first), so fewer
// commits write each page less often: importing 20,000 games (1.3 million
// writes) into an empty ebook took a fifth to three quarters more CPU time
// at 50,000 writes a commit than at 250,000. At this interval a commit
// comes every two to ten seconds of importing.
constexpr std::int64_t kWritesPerCommit = 250000;

std::string Padded(int number, int minDigits) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < minDigits) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  return digits;
}

}  // namespace

int TPGNImportProgress::Percent() const {
  if (FileSizeInBytes <= 0) return 0;
  std::int64_t p = BytesReadSoFar * 100 / FileSizeInBytes;
  return static_cast<int>(p < 0 ? 0 : p > 100 ? 100 : p);
}

std::string FormatElapsed(std::int64_t milliseconds) {
  const std::int64_t seconds = milliseconds / 1000;
  const std::int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string FENPositionName(const TFENNamingOptions& options, int number, int minDigits,
                            const std::string& white, const std::string& black,
                            const std::string& fen) {
  switch (options.FENImportNamingInstruction) {
    case kFENSequentialNames: {
      const std::string suffix = "-" + Padded(number, minDigits);
      const std::size_t room =
          suffix.size() >= kMaxNameCharacters ? 0 : kMaxNameCharacters - suffix.size();
      return CutToCharacters(
          CutToCharacters(options.FENImportStartingSequentialName, room) + suffix,
          kMaxNameCharacters);
    }
    case kFENWhitePlayerNames:
      return CutToCharacters(white, kMaxNameCharacters);
    case kFENBlackPlayerNames:
      return CutToCharacters(black, kMaxNameCharacters);
    case kFENWhiteAndBlackNames:
      return CutToCharacters(white + "-" + black, kMaxNameCharacters);
    case kFENNotationNames:
      return CutToCharacters(fen, kMaxNameCharacters);
    default:
      return "";
  }
}

// A record kept in memory; its board and the row it belongs to (the
// normalised board) are kept side by side in the importer's search arrays.
struct TPGNImporter::CachedRecord {
  TPositionInformation info;
  std::uint64_t used = 0;
};

namespace {
// What an unused or forgotten cache slot holds: no position has en passant
// value -1, so no search ever finds it.
ChessBoardType NoBoard() {
  ChessBoardType board;
  board.EnPassantSquare = kNoSquare;
  return board;
}
}  // namespace

// Turns what the reader finds into ebook records.
class TPGNImporter::Listener : public PGNMoveListener {
 public:
  Listener(TPGNImporter& importer, TPGNGameReader& reader) : fImporter(importer), fReader(reader) {}

  void OnMove(const ChessBoardType& before, const ChessMoveType& move, int depth,
              int ply) override {
    if (fImporter.KnowsCandidate(before, move)) return;
    TPositionInformation& info = fImporter.Load(before);
    if (CandidatesContainMove(move, info.NumberOfCandidates, info.CandidateArray)) return;
    if (depth == 0 && !fFoundNoveltyForThisGame) {
      fFoundNoveltyForThisGame = true;
      // The bookmark line holds at most 500 plies; a later novelty keeps
      // the line found before it.
      if (ply <= kMaxPlies) {
        fImporter.fNovelty = {true, fReader.StartingBoard(), fReader.MainLine()};
      }
    }
    if (info.NumberOfCandidates >= kMaxCandidates) {
      ++fImporter.fSummary.CandidatesRefused;
      return;
    }
    TCandidateRecord& c = info.CandidateArray[info.NumberOfCandidates];
    c = TCandidateRecord{};
    c.Move = move;
    c.Move.Diacritic = kNoDiacritic;
    const TNoveltyColorMarks& marks = fImporter.fNoveltyMarks;
    c.GreenHighlight = marks.Green;
    c.YellowHighlight = marks.Yellow;
    c.RedHighlight = marks.Red;
    ++info.NumberOfCandidates;
    fImporter.Store(info);
    ++fImporter.fSummary.CandidatesAdded;
  }

  void OnComment(const ChessBoardType& board, const std::string& rawText) override {
    try {
      std::vector<std::string> lines = LayOutComment(PGNBytesToUtf8(rawText));
      if (lines.empty()) return;
      TPositionInformation& info = fImporter.Load(board);
      info.fComments.insert(info.fComments.end(), lines.begin(), lines.end());
      fImporter.Store(info);
    } catch (const sql::SqliteError&) {
      throw;  // the store failed, not the comment: the import ends
    } catch (const std::exception& e) {
      fImporter.CommentError(e);
    }
  }

  void OnMoveGlyph(const ChessBoardType& before, const ChessMoveType& move, int nag) override {
    TPositionInformation& info = fImporter.Load(before);
    const int index = FindCandidate(move, info.NumberOfCandidates, info.CandidateArray);
    if (index < 0) return;
    const DiacriticType symbol = DiacriticFromNag(nag);
    if (info.CandidateArray[index].Move.Diacritic == symbol) return;
    info.CandidateArray[index].Move.Diacritic = symbol;
    fImporter.Store(info);
  }

  void OnPositionGlyph(const ChessBoardType& board, int nag) override {
    const InformantRateType rate = InformantRateFromNag(nag);
    TPositionInformation& info = fImporter.Load(board);
    // A position with candidates has a row: an unchanged one is not rewritten.
    if (info.NumberOfCandidates > 0 && info.StaticInformantRate == rate) return;
    info.StaticInformantRate = rate;
    if (info.NumberOfCandidates == 0) info.BacksolvedInformantRate = rate;
    fImporter.Store(info);
  }

  void OnVariationEnd(const ChessBoardType& board) override {
    // The variation's last position must exist in the ebook.
    if (!fImporter.fBook.BoardExists(board)) fImporter.Store(fImporter.Load(board));
  }

 private:
  TPGNImporter& fImporter;
  TPGNGameReader& fReader;
  bool fFoundNoveltyForThisGame = false;
};

TPGNImporter::TPGNImporter(TBook45& book, Prompts& prompts, Progress& progress,
                           TFENNamingPrompt* naming)
    : fBook(book),
      fPrompts(prompts),
      fProgress(progress),
      fNaming(naming),
      fWritesPerCommit(kWritesPerCommit) {}

TPGNImporter::~TPGNImporter() = default;

void TPGNImporter::SetStartingValues(const TPGNImportRequest& request,
                                     const TPGNImportOptions& options) {
  fRequest = request;
  fRequest.PlayerName = CutToCharacters(request.PlayerName, kPlayerNameCharacters);
  fOptions = options;
  fUserAskedToStop = false;
}

TPGNImportProgress TPGNImporter::LastProgress() const {
  std::lock_guard<std::mutex> lock(fProgressMutex);
  return fLastProgress;
}

bool TPGNImporter::StopRequested() {
  if (fProgress.StopRequested()) fUserAskedToStop = true;
  return fUserAskedToStop;
}

// Rows written by this import, kept (when the ebook had no positions before
// it) as a Bloom filter of their normalised boards: a row it has never seen
// does not exist, and finding that out needs no read. A false "maybe" only
// costs the read.
void TPGNImporter::StartWrittenRows(bool ebookWasEmpty, std::int64_t fileSize) {
  fWrittenRows.clear();
  if (!ebookWasEmpty) return;
  // About two bits per byte of PGN (ten and more per position), at most 64 MiB.
  const std::int64_t bits = std::clamp<std::int64_t>(fileSize * 2, 1 << 16, std::int64_t(1) << 29);
  fWrittenRows.assign(std::size_t(bits / 64), 0);
}

namespace {
constexpr int kRowHashes = 3;
// The filter bits of a row: double hashing from one 64-bit hash.
template <class F>
void ForEachRowBit(const ChessBoardType& row, std::size_t words, F&& f) {
  const std::uint64_t h = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(&row), sizeof row));
  const std::uint64_t step = (h >> 32) | 1;
  const std::uint64_t bits = std::uint64_t(words) * 64;
  for (int i = 0; i < kRowHashes; ++i) {
    const std::uint64_t bit = (h + std::uint64_t(i) * step) % bits;
    f(bit / 64, std::uint64_t(1) << (bit % 64));
  }
}
}  // namespace

void TPGNImporter::NoteWrittenRow(const ChessBoardType& row) {
  if (fWrittenRows.empty()) return;
  ForEachRowBit(row, fWrittenRows.size(),
                [&](std::size_t word, std::uint64_t mask) { fWrittenRows[word] |= mask; });
}

bool TPGNImporter::RowMayExist(const ChessBoardType& row) const {
  if (fWrittenRows.empty()) return true;
  bool seen = true;
  ForEachRowBit(row, fWrittenRows.size(), [&](std::size_t word, std::uint64_t mask) {
    seen = seen && (fWrittenRows[word] & mask) != 0;
  });
  return seen;
}

bool TPGNImporter::KnowsCandidate(const ChessBoardType& board, const ChessMoveType& move) {
  fAbsent = false;
  for (std::size_t i = 0; i < fCachedBoards.size(); ++i) {
    if (fCachedBoards[i] == board) {
      const TPositionInformation& info = fCache[i]->info;
      return CandidatesContainMove(move, info.NumberOfCandidates, info.CandidateArray);
    }
  }
  if (!fWrittenRows.empty() && !RowMayExist(NormalizedBoard(board))) {
    fAbsent = true;
    fAbsentBoard = board;
    return false;
  }
  // Most moves of a file imported again are known: for them the candidate
  // moves are all that is read.
  int count = 0;
  if (!fBook.GetCandidatesForThisBoard(board, count, fCandidates)) {
    fAbsent = true;
    fAbsentBoard = board;
    return false;
  }
  return CandidatesContainMove(move, count, fCandidates);
}

TPositionInformation& TPGNImporter::Load(const ChessBoardType& board) {
  for (std::size_t i = 0; i < fCachedBoards.size(); ++i) {
    if (fCachedBoards[i] == board) {
      fCache[i]->used = ++fCacheClock;
      return fCache[i]->info;
    }
  }
  std::size_t slot = 0;
  if (fCache.size() < kCachedRecords) {
    fCache.push_back(std::make_unique<CachedRecord>());
    fCachedBoards.push_back(NoBoard());
    fCachedRows.push_back(NoBoard());
    slot = fCache.size() - 1;
  } else {
    for (std::size_t i = 1; i < fCache.size(); ++i) {
      if (fCache[i]->used < fCache[slot]->used) slot = i;
    }
    Forget(slot);
  }
  // What FillInEverything leaves alone for a position the ebook lacks gets
  // the values of a fresh record (candidate slots are filled as they are used).
  TPositionInformation& info = fCache[slot]->info;
  info.StaticInformantRate = kNoRate;
  info.BacksolvedInformantRate = kNoRate;
  info.Certainty = 0;
  info.OpeningCode.clear();
  info.Board = board;
  if (fAbsent && fAbsentBoard == board) {
    // Just found missing from the ebook: the record FillInEverything makes
    // of a missing row, without reading again.
    info.NumberOfCandidates = 0;
    info.NumberOfUnCandidates = 0;
    info.TotalVariationsInTree = 0;
    info.NumericAssessment = kNoNumericAssessment;
    info.fScriptCommands.clear();
    info.fComments.clear();
  } else {
    fBook.FillInEverything(info);
  }
  fAbsent = false;
  fCachedBoards[slot] = board;
  fCachedRows[slot] = NormalizedBoard(board);
  fCache[slot]->used = ++fCacheClock;
  return info;
}

void TPGNImporter::Forget(std::size_t slot) {
  fCachedBoards[slot] = NoBoard();
  fCachedRows[slot] = NoBoard();
}

void TPGNImporter::ClearCache() {
  fAbsent = false;
  fCache.clear();
  fCachedBoards.clear();
  fCachedRows.clear();
}

void TPGNImporter::Store(TPositionInformation& info) {
  fAbsent = false;
  std::size_t written = fCache.size();
  for (std::size_t i = 0; i < fCache.size(); ++i) {
    if (&fCache[i]->info == &info) written = i;
  }
  try {
    fBook.UpdateEverything(info);
  } catch (...) {
    // The record in memory may now differ from the ebook: forget it.
    if (written < fCache.size()) Forget(written);
    throw;
  }
  NoteWrittenRow(written < fCache.size() ? fCachedRows[written] : NormalizedBoard(info.Board));
  if (written == fCache.size()) return;
  // A twin (the same row seen in another frame) read before this write is
  // out of date now; it is read again when it is needed.
  const ChessBoardType row = fCachedRows[written];
  for (std::size_t i = 0; i < fCachedRows.size(); ++i) {
    if (i != written && fCachedRows[i] == row) Forget(i);
  }
}

void TPGNImporter::CommentError(const std::exception& e) {
  ++fSummary.CommentErrors;
  ClearCache();
  if (fAlreadyShowedExceptionErrorMessage) return;
  fAlreadyShowedExceptionErrorMessage = true;
  fPrompts.Message(e.what());
  fPrompts.Message(
      "There was a problem interpreting a comment in the PGN file.  Move this window and note "
      "the game information.");
}

bool TPGNImporter::PassesPlayerFilter(const PGNGameHeader& header) const {
  switch (fRequest.GamesToImport) {
    case kImportWhiteGamesOnly:
      return UpperCase(fRequest.PlayerName) == UpperCase(header.White);
    case kImportBlackGamesOnly:
      return UpperCase(fRequest.PlayerName) == UpperCase(header.Black);
    default:
      return true;
  }
}

bool TPGNImporter::NameStartingPosition(const PGNGameHeader& h, const ChessBoardType& board) {
  TFENNamingOptions& naming = fOptions.FENNaming;
  const bool unique = naming.FENImportDoNotOverwriteExistingNames;
  std::string name;
  if (naming.FENImportNamingInstruction == kFENSequentialNames) {
    name = FENPositionName(naming, naming.FENImportStartingSequentialNumber, 4, h.White, h.Black,
                           h.FEN);
    while (unique && fBook.BoardNameExists(name)) {
      ++naming.FENImportStartingSequentialNumber;
      name = FENPositionName(naming, naming.FENImportStartingSequentialNumber, 4, h.White, h.Black,
                             h.FEN);
    }
  } else {
    const std::string base = FENPositionName(naming, 0, 0, h.White, h.Black, h.FEN);
    name = base;
    for (int i = 2; unique && !name.empty() && fBook.BoardNameExists(name); ++i) {
      const std::string suffix = "(" + std::to_string(i) + ")";
      name = CutToCharacters(base, kMaxNameCharacters - suffix.size()) + suffix;
    }
  }
  if (name.empty()) return false;
  fBook.UpdateBoardName(board, name);
  return true;
}

void TPGNImporter::UpdateTheScreenCounters(TPGNGameReader* reader, const PGNGameHeader* header) {
  TPGNImportProgress p;
  p.GamesImported = fSummary.GamesImported;
  p.CandidatesAdded = fSummary.CandidatesAdded;
  if (reader) {
    p.LinesRead = reader->Scanner().LinesRead();
    p.BytesReadSoFar = reader->Scanner().Position();
    p.FileSizeInBytes = std::max<std::int64_t>(1, fSummary.FileSize);
  }
  if (header) {
    p.WhitePlayerName = header->White;
    p.BlackPlayerName = header->Black;
    p.Site = header->Site;
  }
  {
    std::lock_guard<std::mutex> lock(fProgressMutex);
    fLastProgress = p;
  }
  fProgress.Report(p.BytesReadSoFar, p.FileSizeInBytes,
                   header ? header->White + "-" + header->Black + ", " + header->Site : "");
}

void TPGNImporter::EndOfGame(TPGNGameReader& reader) {
  ++fSummary.GamesImported;
  const PGNGameHeader& header = reader.Header();
  TPositionInformation& info = Load(reader.CurrentBoard());
  bool changed = info.NumberOfCandidates == 0;  // the game's last position must have a row
  if (fOptions.ImportPutGameHeaderInLastPositionComment) {
    for (const std::string& line : HeaderCommentLines(header)) {
      bool present = false;
      if (fOptions.ImportSuppressDuplicateCommentLines) {
        for (const std::string& c : info.fComments) present = present || c == line;
      }
      if (!present) {
        info.fComments.push_back(line);
        changed = true;
      }
    }
  }
  if (info.StaticInformantRate == kNoRate) {
    info.StaticInformantRate = ResultRate(header.RawResult);
    changed = changed || info.StaticInformantRate != kNoRate;
  }
  if (changed) Store(info);
}

void TPGNImporter::WriteNoveltyBookmark() {
  try {
    fBook.DeleteBookmark();
  } catch (const std::exception&) {
    fPrompts.Message("There was a problem deleting the bookmark.");
  }
  const NoveltyLine& line = fCommitted.novelty;
  try {
    for (std::size_t i = 0; i < line.moves.size(); ++i) {
      fBook.AddBookmarkPastMove(static_cast<int>(i) + 1, line.moves[i]);
    }
  } catch (const std::exception&) {
    fPrompts.Message("TEbookWindow.UpdateBookMark() Error adding past move.");
  }
  try {
    fBook.AddBookmarkPosition(line.board);
  } catch (const std::exception&) {
    fPrompts.Message("TEbookWindow.UpdateBookMark() Error adding position.");
  }
}

void TPGNImporter::Execute() {
  const auto started = std::chrono::steady_clock::now();
  fSummary = TPGNImportSummary{};
  fSummary.FileName = fRequest.theFileName;
  fNovelty = NoveltyLine{false, InitialBoard(), {}};
  fCommitted = Committed{0, 0, 0, fNovelty};
  fPositionsBefore = 0;
  fAskedForFENNamingInstructions = false;
  fAlreadyShowedExceptionErrorMessage = false;
  ClearCache();
  try {
    Run();
  } catch (const std::exception& e) {
    fSummary.Error = e.what();
  }
  ClearCache();
  // The batch is over: what the counts say now is what the ebook holds.
  fSummary.GamesNotStored = fSummary.GamesImported - fCommitted.games;
  fSummary.GamesImported = fCommitted.games;
  fSummary.CandidatesAdded = fCommitted.candidates;
  {
    std::lock_guard<std::mutex> lock(fProgressMutex);
    fLastProgress.GamesImported = fSummary.GamesImported;
  }
  fSummary.PositionsAdded = fCommitted.positions - fPositionsBefore;
  if (fRequest.SaveNoveltyBookmark) WriteNoveltyBookmark();
  fSummary.FinishedProperly = !fUserAskedToStop && fSummary.Error.empty();
  fSummary.ElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)
                           .count();
}

// Commits between games, so that a game is stored whole or not at all and
// the counts of the last commit are the counts of what the ebook holds.
void TPGNImporter::Commit(TBook45Batch& batch, bool goOn) {
  const std::int64_t positions = fBook.NumberOfPositions();  // once committed
  if (!(goOn ? batch.Commit() : batch.End()))
    throw EDatabaseProblem("The changes since the last commit were undone after an error.");
  fCommitted = Committed{fSummary.GamesImported, fSummary.CandidatesAdded, positions, fNovelty};
}

void TPGNImporter::Run() {
  TPGNGameReader reader(fRequest.theFileName,
                        PGNReaderOptions{{}, 120, std::max(0, fOptions.ImportNumberOfPlies)});
  fSummary.FileSize = reader.Scanner().FileSize();
  // Whatever ends the run, the counts of what was read are kept.
  struct Totals {
    TPGNImporter& importer;
    TPGNGameReader& reader;
    ~Totals() {
      TPGNImportSummary& s = importer.fSummary;
      TPGNScanner& scanner = reader.Scanner();
      s.MovesRead = reader.MovesRead();
      s.SkippedMoveTokens = reader.SkippedMoveTokens();
      s.UnbalancedVariations = reader.UnbalancedVariations();
      s.UnterminatedComments = scanner.UnterminatedComments();
      s.LinesRead = scanner.LinesRead();
      s.BytesRead = scanner.Position();
      try {
        importer.UpdateTheScreenCounters(&reader, nullptr);
      } catch (...) {
      }
    }
  };
  if (fSummary.FileSize == 0) return;
  fPositionsBefore = fCommitted.positions = fBook.NumberOfPositions();
  Totals totals{*this, reader};
  TBook45Batch batch(fBook);
  StartWrittenRows(fPositionsBefore == 0, fSummary.FileSize);
  // In an ebook that holds no moves yet every move would be a novelty:
  // marking them all tells nothing, unless the caller asks for it.
  fNoveltyMarks = fPositionsBefore <= 1 && !fRequest.MarkNoveltiesInEmptyEbook
                      ? TNoveltyColorMarks{false, false, false}
                      : fRequest.theNoveltyCandidateColor;

  while (!StopRequested() && reader.NextGame()) {
    const PGNGameHeader& header = reader.Header();
    UpdateTheScreenCounters(&reader, &header);
    if (!PassesPlayerFilter(header)) {
      ++fSummary.GamesFiltered;
      continue;
    }
    if (!reader.SetUpStartingBoard()) {
      ++fSummary.GamesWithBadFEN;
      continue;
    }
    // Until a novelty is found the bookmark is the starting board of the
    // last game read: a puzzle the ebook holds already lands on the puzzle.
    if (!fNovelty.found) fNovelty.board = reader.StartingBoard();
    if (!header.FEN.empty()) {
      if (!fAskedForFENNamingInstructions) {
        fAskedForFENNamingInstructions = true;
        if (fNaming && !fNaming->Ask(header.White, header.Black, header.FEN, fOptions.FENNaming)) {
          fUserAskedToStop = true;
        }
      }
      NameStartingPosition(header, reader.StartingBoard());
      if (fUserAskedToStop) break;
    }
    Listener listener(*this, reader);
    reader.ReadMoves(listener);
    EndOfGame(reader);
    if (batch.PendingWrites() >= fWritesPerCommit) Commit(batch, true);
  }
  Commit(batch, false);
}

TPGNImporterThreaded::TPGNImporterThreaded(TBook45& book, Prompts& prompts, Progress& progress,
                                           TFENNamingPrompt* naming)
    : fImporter(book, prompts, progress, naming) {}

TPGNImporterThreaded::~TPGNImporterThreaded() {
  if (fThread.joinable()) {
    fImporter.AskToStop();
    fThread.join();
  }
}

void TPGNImporterThreaded::Start(std::function<void()> finished) {
  TAV_ASSERT(!fThread.joinable(), "TPGNImporterThreaded.Start() the import is already running.",
             "PGNImport");
  fFinished = false;
  fThread = std::thread([this, finished = std::move(finished)] {
    pthread_setname_np(pthread_self(), "PGNImporterThr");  // 15 characters at most
    fImporter.Execute();
    fFinished = true;
    if (finished) finished();
  });
}

void TPGNImporterThreaded::Wait() {
  if (fThread.joinable()) fThread.join();
}

}  // namespace tav::pgn
