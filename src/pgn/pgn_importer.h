#pragma once
// PGN import into an ebook: every legal move of every game (main line and
// variations) becomes a candidate of the position it was played from; the
// last position gets the game's result as its rate and, on request, two
// header lines; comments and glyphs become comments, move symbols and rates.
//
// TPGNImporter runs an import on the calling thread; TPGNImporterThreaded
// runs it on a thread of its own. Either reports once per game through
// Progress (from the thread that imports) and honours a stop request
// between games.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "core/position_information.h"
#include "pgn/pgn_options.h"
#include "pgn/pgn_reader.h"
#include "store/book45.h"

namespace tav::pgn {

// Asks how the starting positions of FEN games are to be named ("Name
// Imported Positions"), showing the first such game. True on OK with the
// choices stored into `options`; false on Cancel.
class TFENNamingPrompt {
 public:
  virtual ~TFENNamingPrompt() = default;
  virtual bool Ask(const std::string& whitePlayerName, const std::string& blackPlayerName,
                   const std::string& fen, TFENNamingOptions& options) = 0;
};

// The figures an import reports, once per game and at the end.
struct TPGNImportProgress {
  std::int64_t GamesImported = 0;
  std::int64_t CandidatesAdded = 0;  // new moves stored so far
  std::int64_t LinesRead = 0;
  std::string WhitePlayerName;
  std::string BlackPlayerName;
  std::string Site;
  std::int64_t BytesReadSoFar = 0;
  std::int64_t FileSizeInBytes = 1;
  // 0..100, computed in 64 bits.
  int Percent() const;
};

// The counts of stored work (games, positions, candidates) are counts of
// what was committed to the ebook: after an error they leave out what the
// error undid.
struct TPGNImportSummary {
  std::string FileName;
  std::int64_t GamesImported = 0;    // games whose moves were read and stored
  std::int64_t GamesNotStored = 0;   // read to their end, then undone by the error
  std::int64_t GamesFiltered = 0;    // not the player's games
  std::int64_t GamesWithBadFEN = 0;  // skipped: the FEN tag gave no playable position
  std::int64_t PositionsAdded = 0;
  std::int64_t MovesRead = 0;  // legal moves read, variations included
  std::int64_t CandidatesAdded = 0;
  std::int64_t CandidatesRefused = 0;  // a position already had 30 candidates
  std::int64_t SkippedMoveTokens = 0;  // move text that was no legal move
  std::int64_t UnterminatedComments = 0;
  std::int64_t UnbalancedVariations = 0;
  std::int64_t CommentErrors = 0;
  std::int64_t LinesRead = 0;
  std::int64_t BytesRead = 0;
  std::int64_t FileSize = 0;
  std::int64_t ElapsedMs = 0;
  bool FinishedProperly = false;  // ran to the end of the file without a stop or an error
  std::string Error;              // the error that ended the import early (a failed commit too)

  // Everything that was skipped or repaired while reading.
  std::int64_t Errors() const {
    return GamesWithBadFEN + SkippedMoveTokens + UnterminatedComments + UnbalancedVariations +
           CommentErrors + CandidatesRefused;
  }
};

// "1:15" for 75 seconds, "0:05" for 5.
std::string FormatElapsed(std::int64_t milliseconds);

// The name a FEN game's starting position gets under a naming rule (1..6),
// before any uniqueness suffix; minDigits pads the sequential number (the
// import uses 4, the naming window's preview 3). At most 41 characters.
std::string FENPositionName(const TFENNamingOptions& options, int number, int minDigits,
                            const std::string& white, const std::string& black,
                            const std::string& fen);

class TPGNImporter {
 public:
  // naming may be null: the stored naming choice is then used without asking.
  TPGNImporter(TBook45& book, Prompts& prompts, Progress& progress,
               TFENNamingPrompt* naming = nullptr);
  ~TPGNImporter();

  void SetStartingValues(const TPGNImportRequest& request, const TPGNImportOptions& options);
  // Records written before the next commit, which comes at the end of a
  // game (250,000 unless set).
  void SetWritesPerCommit(std::int64_t writes) { fWritesPerCommit = writes; }
  // Runs the whole import, committing between games. Errors end it early
  // and are kept in the summary; what was committed before them stays.
  void Execute();
  // Callable from any thread; honoured between games.
  void AskToStop() { fUserAskedToStop = true; }

  const TPGNImportSummary& Summary() const { return fSummary; }
  // The naming choice and the next sequential number after the run, for the
  // caller to keep.
  const TFENNamingOptions& FENNaming() const { return fOptions.FENNaming; }
  // The last figures reported (safe to read from any thread).
  TPGNImportProgress LastProgress() const;

 private:
  class Listener;
  struct CachedRecord;
  void Run();
  void Commit(TBook45Batch& batch, bool goOn);
  bool StopRequested();
  bool PassesPlayerFilter(const PGNGameHeader& header) const;
  bool NameStartingPosition(const PGNGameHeader& header, const ChessBoardType& board);
  void EndOfGame(TPGNGameReader& reader);
  void WriteNoveltyBookmark();
  void UpdateTheScreenCounters(TPGNGameReader* reader, const PGNGameHeader* header);
  // Records, with the few last written kept in memory so that a record
  // written a moment ago is not read again.
  // True when the position has the move among its candidates already.
  bool KnowsCandidate(const ChessBoardType& board, const ChessMoveType& move);
  void StartWrittenRows(bool ebookWasEmpty, std::int64_t fileSize);
  void NoteWrittenRow(const ChessBoardType& row);
  bool RowMayExist(const ChessBoardType& row) const;
  TPositionInformation& Load(const ChessBoardType& board);
  void Store(TPositionInformation& info);
  void Forget(std::size_t slot);
  void ClearCache();
  void CommentError(const std::exception& e);

  TBook45& fBook;
  Prompts& fPrompts;
  Progress& fProgress;
  TFENNamingPrompt* fNaming;
  TPGNImportRequest fRequest;
  TPGNImportOptions fOptions;
  std::atomic<bool> fUserAskedToStop{false};
  std::int64_t fWritesPerCommit;
  bool fAskedForFENNamingInstructions = false;
  bool fAlreadyShowedExceptionErrorMessage = false;
  TPGNImportSummary fSummary;

  // The novelty line: from its game's first position through the last
  // novelty found in any game; without a novelty, the starting board of the
  // last game read and no moves.
  struct NoveltyLine {
    bool found = false;
    ChessBoardType board;
    std::vector<ChessMoveType> moves;
  };
  NoveltyLine fNovelty;
  // What the last commit stored.
  struct Committed {
    std::int64_t games = 0;
    std::int64_t candidates = 0;
    std::int64_t positions = 0;
    NoveltyLine novelty;
  };
  Committed fCommitted;
  std::int64_t fPositionsBefore = 0;
  // The marks new candidates get in this run.
  TNoveltyColorMarks fNoveltyMarks;

  std::vector<std::unique_ptr<CachedRecord>> fCache;
  // Per slot of fCache its board and its row (normalised board), side by
  // side for a quick search; a forgotten slot holds a board no search finds.
  std::vector<ChessBoardType> fCachedBoards;
  std::vector<ChessBoardType> fCachedRows;
  std::uint64_t fCacheClock = 0;
  // Candidates read by KnowsCandidate, and the board it last found missing
  // from the ebook (valid until the next load or write).
  TCandidateArray fCandidates;
  bool fAbsent = false;
  ChessBoardType fAbsentBoard;
  // Bloom filter of the rows written, when the ebook started without
  // positions (empty otherwise).
  std::vector<std::uint64_t> fWrittenRows;

  mutable std::mutex fProgressMutex;
  TPGNImportProgress fLastProgress;
};

// The import on a thread of its own ("PGNImporterThread"). Progress,
// Prompts and the naming prompt are called on that thread; a window passes
// implementations that run their work on the user-interface thread and wait
// for it. The ebook must not be used by anyone else until Wait returns.
class TPGNImporterThreaded {
 public:
  TPGNImporterThreaded(TBook45& book, Prompts& prompts, Progress& progress,
                       TFENNamingPrompt* naming = nullptr);
  ~TPGNImporterThreaded();  // stops and waits when still running

  void SetStartingValues(const TPGNImportRequest& request, const TPGNImportOptions& options) {
    fImporter.SetStartingValues(request, options);
  }
  // Starts the worker; finished() is then run on the worker thread when the
  // import has ended.
  void Start(std::function<void()> finished = {});
  void AskToStop() { fImporter.AskToStop(); }
  // Waits for the worker to end.
  void Wait();
  bool Finished() const { return fFinished; }

  const TPGNImportSummary& Summary() const { return fImporter.Summary(); }
  const TFENNamingOptions& FENNaming() const { return fImporter.FENNaming(); }
  TPGNImportProgress LastProgress() const { return fImporter.LastProgress(); }

 private:
  TPGNImporter fImporter;
  std::thread fThread;
  std::atomic<bool> fFinished{false};
};

}  // namespace tav::pgn
