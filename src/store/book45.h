#pragma once
// TBook45: the ebook store. One instance per open ebook file (".4MD"), with
// one SQLite connection for its whole life. Every read and write of an
// ebook goes through it.
//
// Conventions:
// - Boards are passed as shown. tMainPosition and tTraining key the
//   normalised board (twins share a row); tBoardName, tBoardTag and
//   tBookmarkPosition key the board exactly as given.
// - A failing statement is shown through Prompts::Message with SQLite's text
//   and then re-raised (sql::SqliteError, an EDatabaseProblem).
// - Damaged stored data raises EDatabaseProblem; programming errors (such as
//   writing to a read-only ebook) raise EAssertionFailed with unit "Book45".
// - Operations that issue several statements run in one transaction;
//   callers join several operations into one with TBook45Transaction.
// - Bulk writers keep one transaction open with TBook45Batch (below) and
//   commit it when they choose; nothing is committed behind their back.
// - A file this process may not write (MayWriteFile) is used read-only for
//   the session; its permissions are never changed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/codes.h"
#include "core/interfaces.h"
#include "core/position_information.h"
#include "store/ebook_preferences.h"
#include "store/sqlite.h"

namespace tav {

// The file is a database but not an ebook (for example a game index), or
// not a database at all. Nothing was changed in it.
class ENotAnEbook : public EDatabaseProblem {
 public:
  using EDatabaseProblem::EDatabaseProblem;
};

class TBook45 {
 public:
  explicit TBook45(Prompts& prompts);
  // Rolls back a batch still running, saves the preferences and closes,
  // ignoring errors.
  ~TBook45();
  TBook45(const TBook45&) = delete;
  TBook45& operator=(const TBook45&) = delete;

  // Where messages go from now on (the PGN import worker passes its own).
  void SetPrompts(Prompts& prompts) { fPrompts = &prompts; }

  // ---- file ----
  // Creates a new, empty ebook (replacing a file of that name unless another
  // open store holds it) and leaves it closed.
  bool CreateDatabase(const std::string& fileName);
  // Opens an existing ebook for reading and writing, bringing older data
  // versions up to date. Throws ENotAnEbook for other files (left unchanged).
  // A file from a newer program, or one this process may not write, is used
  // read-only for this session.
  void OpenDatabase(const std::string& fileName);
  // Opens a reference ebook (opening names) strictly read-only: no upgrade,
  // no preferences written, every writing operation refused.
  void OpenDatabaseReadOnly(const std::string& fileName);
  // Both opens first roll back a change a killed writer left unfinished;
  // when the file may not be written for that, they throw EDatabaseProblem
  // "<file name>: " + kLeftInTheMiddleOfAChange, without showing it.
  static constexpr const char* kLeftInTheMiddleOfAChange =
      "This ebook was left in the middle of a change that never finished (the program stopped "
      "while writing it). It can be opened once the change is undone, which needs permission "
      "to write the ebook and its folder.";
  void CloseDatabase();
  bool IsOpen() const { return fConnection.IsOpen(); }
  // True when a store of this process has that file open: the same file by
  // identity, under any of its names or links.
  static bool IsOpenEbook(const std::string& path);
  const std::string& GetFileName() const { return fFileName; }
  const std::string& GetExpandedFileName() const { return fExpandedFileName; }
  int GetDataVersion();
  void SetDataVersion();
  // Only the read-only pragmas of sql::IsReadablePragma; others throw.
  std::string GetPragma(const std::string& name);
  std::string GetDriverName() const;
  bool TableExists(const std::string& name);
  // Renames the file within its folder to newName + ".4MD" ("/", "\", "?",
  // "*" removed) and reopens it. Never replaces an existing file; on failure
  // the ebook stays open under its old name.
  void RenameDatabase(const std::string& newName);
  // Copies the closed file to the target (never over an existing file) and
  // reopens the ebook; false after a failure that was shown.
  bool CopyDatabaseTo(const std::string& targetFileName);

  // ---- the ebook's own preferences ----
  TEbookPreferencesRecord GetEbookPreferences();  // reloads from the file
  const TEbookPreferencesRecord& EbookPreferences() const { return fEbookPreferences; }
  void SaveEbookPreferences();
  void SetEbookPreferencesToDefaultSettings();
  // True when the stored flag is set or the file is used read-only this session.
  bool GetReadOnly() const;
  void SetReadOnly(bool readOnly);
  void SetWhiteAtBottom(bool whiteAtBottom);
  void SetWindowState(int state);
  void SetNormalWindowSizePreferences(int left, int top, int width, int height,
                                      float leftPanelWidth, float bottomPanelHeight,
                                      float pastMovesPanelHeight, float commentPanelHeight,
                                      float engineRightPanelWidth, float enginePanelHeight);
  void SetMaximizedWindowSizePreferences(float leftPanelWidth, float bottomPanelHeight,
                                         float pastMovesPanelHeight, float commentPanelHeight,
                                         float engineRightPanelWidth, float enginePanelHeight);

  // ---- position records ----
  // Reads the row of info.Board into info, in the shown frame. Without a
  // row the counts are 0, TotalVariationsInTree 0 and no assessment; rates,
  // certainty and opening code keep their values.
  void FillInEverything(TPositionInformation& info, std::vector<std::string>* commentMemo);
  void FillInEverything(TPositionInformation& info);
  // Writes info as the row of info.Board (the whole row).
  void UpdateEverything(const TPositionInformation& info,
                        const std::vector<std::string>* commentMemo);
  void UpdateEverything(const TPositionInformation& info);
  bool BoardExists(const ChessBoardType& board);
  // The backsolved values of a position in the shown frame. Without a row:
  // false, kNoRate, 0 variations, numericAssessment left unchanged.
  bool GetBacksolveInformationForThisBoard(const ChessBoardType& board, InformantRateType& rate,
                                           int& numericAssessment, std::uint16_t& totalVariations);
  // The candidate moves (with their symbols and colour marks) of a position
  // in the shown frame, read without the rest of its row; the other fields
  // of each candidate are reset as FillInEverything resets them. Without a
  // row: false and count 0.
  bool GetCandidatesForThisBoard(const ChessBoardType& board, int& count,
                                 TCandidateArray& candidates);
  std::int64_t NumberOfPositions();
  // A position's row exactly as the file holds it (each column after the
  // key, nullopt for NULL), so that the window's undo can put it back.
  using TStoredRow = std::vector<std::optional<std::string>>;
  // The row of this position (by its normalised key); nullopt without one.
  std::optional<TStoredRow> ReadPositionRow(const ChessBoardType& board);
  // Puts back a row as ReadPositionRow gave it (a row the position has
  // keeps its rowid), or removes the position's row when row is nullopt.
  void WritePositionRow(const ChessBoardType& board, const std::optional<TStoredRow>& row);
  // Opening code and description from the first comment line of the
  // position ("B20 Sicilian Defence"); both empty when there is none.
  void GetKeylineInformation(const ChessBoardType& board, std::string& code,
                             std::string& description);

  // ---- position names (board as given) ----
  void UpdateBoardName(const ChessBoardType& board, const std::string& name);
  bool DeleteBoardName(const std::string& name);
  bool DeleteBoardNameByBoard(const ChessBoardType& board);
  bool BoardHasAName(const ChessBoardType& board);
  bool BoardNameExists(const std::string& name);
  bool GetNameForThisBoard(const ChessBoardType& board, std::string& name);
  bool GetBoardForThisName(const std::string& name, ChessBoardType& board);
  // Next/previous name in byte order; the found name replaces `name`.
  bool GetBoardNameAfter(std::string& name);
  bool GetBoardNameBefore(std::string& name);
  std::int64_t NumberOfBoardNames();
  void DeleteAllBoardNames();

  // ---- board tags (board as given) ----
  void AddBoardTag(const ChessBoardType& board, int tag);
  bool DeleteBoardTag(const ChessBoardType& board);
  bool BoardTagExists(const ChessBoardType& board);
  void DeleteAllBoardTags();
  std::int64_t NumberOfBoardTags();

  // ---- bookmark ----
  void DeleteBookmark();
  void AddBookmarkPosition(const ChessBoardType& board);
  void AddBookmarkPastMove(int ply, const ChessMoveType& move);
  // The whole bookmark in one transaction: the old one goes, the moves are
  // stored as plies 1..n and the starting board as the position.
  void SaveBookmark(const ChessBoardType& startingBoard, const std::vector<ChessMoveType>& moves);
  bool ReadBookmarkPosition(ChessBoardType& board);
  bool ReadBookmarkPastMove(int ply, ChessMoveType& move);

  // ---- training (normalised board) ----
  int GetNumberOfTrainingSuccessesForBoard(const ChessBoardType& board);
  bool TrainingBoardExists(const ChessBoardType& board);
  void SetThisBoardsTrainingSuccessTo(const ChessBoardType& board, int successes);
  void AddOneTrainingSuccessToBoard(const ChessBoardType& board);
  bool TrainingDeleteBoard(const ChessBoardType& board);
  void RemoveAllTrainingSuccessFromBoard(const ChessBoardType& board);
  void ResetTraining();
  std::int64_t NumberOfTrainingPositions();

  // True while a TBook45Batch runs on this store.
  bool InBatch() const { return fInBatch; }

  // The connection, for tests and diagnostics only; callers work through
  // the operations above (and TBook45Transaction, TBook45Batch).
  sql::Connection& Connection() { return fConnection; }

 private:
  friend class TBook45Transaction;
  friend class TBook45Batch;
  template <class F>
  auto Shown(F&& f) -> decltype(f());
  void RequireWritable(const char* operation) const;
  void NoteWrite();
  void BeginBatch();
  bool CommitBatch(bool goOn);
  void EndBatch() noexcept;
  void Open(const std::string& fileName, bool referenceOnly);
  void Connect(sql::OpenMode mode);
  void PrepareOpenedFile(int version, bool referenceOnly);
  void UpdateDatabase();
  void EnsureCurrentTables();
  void LoadEbookPreferences();
  void WriteEbookPreferences();
  bool HoldsFile(const std::string& path) const;
  std::string ShortName() const;
  bool KeyExists(const std::string& normalizedKey);
  void InsertBoardName(const ChessBoardType& board, const std::string& name);

  Prompts* fPrompts;
  std::string fFileName;
  std::string fExpandedFileName;
  TEbookPreferencesRecord fEbookPreferences;
  sql::Connection fConnection;
  bool fReferenceOnly = false;    // opened with OpenDatabaseReadOnly
  bool fSessionReadOnly = false;  // a reference ebook, or a newer data version
  int fShownDepth = 0;
  bool fInBatch = false;
  std::int64_t fBatchWrites = 0;  // writes since the batch's last commit
  std::int64_t fCacheSizeOutsideBatch = 0;
  std::int64_t fMapSizeOutsideBatch = 0;
};

// Several store operations as one: what they write between the start of the
// scope and Commit is kept together or not at all, and a scope left without
// Commit (an exception passing) rolls it back. Scopes nest; they do not mix
// with batches. A failing statement is shown as every store error is.
class TBook45Transaction {
 public:
  explicit TBook45Transaction(TBook45& book);
  TBook45Transaction(const TBook45Transaction&) = delete;
  TBook45Transaction& operator=(const TBook45Transaction&) = delete;
  void Commit();

 private:
  TBook45& fBook;
  std::optional<sql::Transaction> fTransaction;
};

// A batch: bulk writes (PGN import, conversion, indexing...) in one open
// transaction that the writer commits at points it chooses, so that what it
// counts as done is what the file holds.
//
//   TBook45Batch batch(book);              // opens the transaction
//   for (each item) {
//     ...store operations...               // each write counts as pending
//     if (batch.PendingWrites() >= kPerCommit && batch.Commit()) done = items;
//   }
//   if (batch.End()) done = items;         // the last commit
//
// - Nothing commits by itself: not a store operation, not a destructor. A
//   batch that goes without End() (an exception passing) rolls back what it
//   wrote since its last commit; so does closing the ebook.
// - Commit() and End() throw sql::SqliteError (shown, as every store error)
//   when the commit fails: a full disk, an I/O error, another program
//   holding the file past the busy time-out. The writes since the last
//   commit are then rolled back and the batch is over; earlier commits stay.
// - They return false when there was nothing left to commit because a
//   failing statement made SQLite undo the whole transaction (a full disk):
//   the writes since the last commit are lost. After a failing statement,
//   call Commit() (or End()) before writing on.
// - Batches do not nest, and no other transaction may be open when one
//   begins; store operations that use transactions of their own nest inside.
class TBook45Batch {
 public:
  explicit TBook45Batch(TBook45& book);
  ~TBook45Batch();
  TBook45Batch(const TBook45Batch&) = delete;
  TBook45Batch& operator=(const TBook45Batch&) = delete;

  // Writes since the last commit.
  std::int64_t PendingWrites() const { return fBook.fBatchWrites; }
  // Commits the pending writes and goes on in a new transaction.
  bool Commit();
  // Commits the pending writes and ends the batch.
  bool End();
  // False once End() ran or a failed commit ended the batch.
  bool Active() const { return fActive && fBook.InBatch(); }

 private:
  TBook45& fBook;
  bool fActive = true;
};

}  // namespace tav
