/*
 * Keeps an ebook in an SQLite file: a main table of position records keyed by the normalised
 * board, plus side tables for board names, tags, training counts, a bookmark and a single row of
 * preferences. Position records and training counts are looked up through the board's
 * normalisation, and rates and assessments are flipped on the way in and out when that
 * normalisation reverses colours; names, tags and the bookmark use the board exactly as given.
 * Almost every database call runs inside Shown, which shows an SQLite error to the user once, at
 * the outermost call, and rethrows it. A batch (BeginBatch, CommitBatch, EndBatch, driven by
 * TBook45Batch) holds one long transaction under enlarged cache and memory-map settings that
 * EndBatch restores. A process-wide list of connected stores keeps CreateDatabase from deleting a
 * file another store holds.
 */
#include "store/book45.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "core/board_key.h"
#include "core/utils.h"
#include "store/ebook_schema.h"
#include "store/record_codec.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

// Unit name passed with every EAssertionFailed raised in this file.
constexpr const char* kUnit = "Book45";
// Board names are cut to this length by CleanBoardName before they are stored or looked up, so a
// longer name and its first 41 characters find the same row.
constexpr std::size_t kMaxBoardNameLength = 41;
// While a batch runs: the page cache in KiB, how much changed pages may
// take before they are written out ahead of the commit (KiB), and how much
// of the file is mapped into memory (bytes; SQLite's own limit is a little
// below 2 GiB).
constexpr std::int64_t kBatchCacheKiB = 32 * 1024;
// Turned into a page count for cache_spill in BeginBatch, using the file's page size.
constexpr std::int64_t kBatchChangedKiB = 256 * 1024;
// This asks for more than SQLite's own limit, and SQLite lowers the request to its maximum.
constexpr std::int64_t kBatchMapBytes = std::int64_t(2) << 30;

// Stores that are connected to a file, so that creating an ebook never
// deletes a file another store holds.
std::mutex gOpenStoresMutex;
// One pointer per store with an open connection, read and changed only under gOpenStoresMutex; a
// pointer is added by Connect and removed on close or destruction.
std::vector<const TBook45*> gOpenStores;

// Skips a store already listed, because Connect can run twice for one store (PrepareOpenedFile
// reconnects read-only) without a close in between.
void Register(const TBook45* book) {
  std::lock_guard lock(gOpenStoresMutex);
  if (std::find(gOpenStores.begin(), gOpenStores.end(), book) == gOpenStores.end())
    gOpenStores.push_back(book);
}

// Removes every entry for this store; a store that is not listed is left as it is, so closing
// twice is harmless.
void Unregister(const TBook45* book) {
  std::lock_guard lock(gOpenStoresMutex);
  gOpenStores.erase(std::remove(gOpenStores.begin(), gOpenStores.end(), book), gOpenStores.end());
}

// Raised when a lookup meant to match at most one row matches more; the count is the number of
// rows found.
[[noreturn]] void InvalidRecordCount(const std::string& operation, std::int64_t count) {
  throw EAssertionFailed(operation + "() has an invalid RecordCount of " + std::to_string(count),
                         kUnit);
}

// Call after the first row was read: a second row is an impossible count.
void RequireNoSecondRow(sql::Statement& s, const std::string& operation) {
  // Most callers have read one row already; no further row means the count was valid. With three
  // matching rows, the loop below ends with count 3 and that figure is reported.
  if (!s.Step()) return;
  std::int64_t count = 2;
  while (s.Step()) ++count;
  InvalidRecordCount(operation, count);
}

// Key of a board exactly as given (names, tags, bookmark).
std::string ExactKey(const ChessBoardType& board) {
  // Side tables use this key, so a board and its colour-reversed twin have separate names, tags
  // and bookmarks.
  return MakeStringFromChessBoard(board);
}

// Boards that normalise to the same board give the same key; callers that must flip values pass
// `normalization` to learn whether colours were reversed.
std::string NormalizedKey(const ChessBoardType& board, TNormalization* normalization = nullptr) {
  const TNormalization n = GetNormalization(board);
  if (normalization) *normalization = n;
  return MakeStringFromChessBoard(ApplyNormalization(board, n));
}

// A key read from a side table; malformed keys are damaged data.
ChessBoardType StoredBoard(const std::string& key, const std::string& operation) {
  // A stored key of any length other than 70 characters is treated as damage rather than decoded.
  if (key.size() != 70)
    throw EDatabaseProblem(operation + "() read a board key of " + std::to_string(key.size()) +
                           " characters. The database is damaged.");
  return MakeChessBoardFromString(key);
}

InformantRateType StoredRate(std::int64_t value) {
  // The stored integer is clamped before the narrowing cast, so a huge value cannot wrap round
  // into an int that passes the check; the clamped value is then checked by IsValidInformantRate.
  if (!IsValidInformantRate(int(std::clamp<std::int64_t>(value, -1, 11))))
    throw EDatabaseProblem("TBook45.FillInEverything() has an invalid informant rate (" +
                           std::to_string(value) + "). The database is damaged.");
  return InformantRateType(value);
}

// Used on every name that reaches a query or insert, so lookups and stored names agree on length.
std::string CleanBoardName(const std::string& name) {
  return CutToCharacters(name, kMaxBoardNameLength);
}

// Preferences store panel sizes as integers: the fraction is dropped toward zero, so 12.9 becomes
// 12 and -12.9 becomes -12.
std::int64_t Truncated(float value) {
  return std::int64_t(std::trunc(double(value)));
}

// A table or index name paired with the text that creates it.
struct SchemaObject {
  const char* name;
  std::string_view text;
};
// Checked in this order by EnsureCurrentTables; any object missing from the file is created from
// its text.
constexpr SchemaObject kSchemaObjects[] = {
    {"tMainPosition", kCreateMainPosition},
    {"tBoardName", kCreateBoardName},
    {"iboardnamesbyboardname", kCreateBoardNameIndex},
    {"tTraining", kCreateTraining},
    {"tSpeedLearning", kCreateSpeedLearning},
    {"tBoardTag", kCreateBoardTag},
    {"tEbookPreferences106", kCreateEbookPreferences},
    {"tBookmarkPosition", kCreateBookmarkPosition},
    {"tBookmarkPastMoves", kCreateBookmarkPastMoves},
};

// Renames without ever replacing an existing file.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
  // RENAME_NOREPLACE makes the kernel refuse with EEXIST when `to` exists, so an existing file is
  // never overwritten.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS mean the flag itself is unsupported; any other error, EEXIST included, ends
  // the attempt as a failure.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() also refuses an existing target.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  // After the link the file has both names; unlinking the old one leaves it under the new name
  // only.
  unlink(from.c_str());
  return true;
}

// Shows a failing statement to the user, once.
void ShowOnce(Prompts& prompts, sql::SqliteError& e) {
  // The flag travels with the error object, so an error rethrown through several layers is shown
  // at most once.
  if (e.Shown()) return;
  prompts.Message(e.what());
  e.MarkShown();
}

}  // namespace

// ---- life ----

TBook45::TBook45(Prompts& prompts) : fPrompts(&prompts) {}

// EndBatch runs first, rolling back any uncommitted batch work, so the preferences are written
// outside the batch transaction; errors are swallowed because a destructor must not throw.
TBook45::~TBook45() {
  EndBatch();
  try {
    if (IsOpen() && !fSessionReadOnly) WriteEbookPreferences();
  } catch (...) {
  }
  fConnection.Close();
  Unregister(this);
}

// Runs f and, when an SQLite error escapes, shows it only if this is the outermost Shown on the
// call stack; nested calls such as BoardNameExists inside DeleteBoardName just rethrow, giving one
// message per failing operation.
template <class F>
auto TBook45::Shown(F&& f) -> decltype(f()) {
  // The counter is lowered by the destructor, so it stays right when f throws.
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(fShownDepth);
  try {
    return f();
  } catch (sql::SqliteError& e) {
    // fShownDepth is still raised here, so the outermost call sees 1 while nested calls see 2 or
    // more.
    if (fShownDepth == 1) ShowOnce(*fPrompts, e);
    throw;
  }
}

// Either the preference stored in the file or the session itself (reference-only, unwritable file,
// newer format) can make the ebook read-only.
void TBook45::RequireWritable(const char* operation) const {
  if (GetReadOnly())
    throw EAssertionFailed(std::string(operation) + "() Ebook was opened \"Read Only\"", kUnit);
}

// Counts writes only while a batch runs; outside a batch each write commits on its own.
void TBook45::NoteWrite() {
  if (InBatch()) ++fBatchWrites;
}

// Saves the current cache and map settings, switches to batch settings, then opens the
// transaction; if BEGIN fails, EndBatch puts the saved settings back.
void TBook45::BeginBatch() {
  TAV_ASSERT(!InBatch(), "BeginBatch() a batch is already running.", kUnit);
  TAV_ASSERT(!fConnection.InTransaction(), "BeginBatch() a transaction is already open.", kUnit);
  Shown([&] {
    // Bulk work touches pages all over the file. Reads come straight from
    // the file mapped into memory, changed pages stay in memory until the
    // commit (up to a large limit), and the page cache for the rest can stay
    // small.
    fCacheSizeOutsideBatch = fConnection.QueryInt("PRAGMA cache_size");
    fMapSizeOutsideBatch = fConnection.QueryInt("PRAGMA mmap_size");
    const std::int64_t pageSize =
        std::max<std::int64_t>(512, fConnection.QueryInt("PRAGMA page_size"));
    // SQLite also reads the spill figure as a flag from its lowest byte: a
    // multiple of 256 would switch spilling off altogether.
    std::int64_t spillPages = std::max<std::int64_t>(1, kBatchChangedKiB * 1024 / pageSize);
    // With 4096-byte pages, 256 × 1024 KiB gives 268,435,456 / 4096 = 65,536 pages, a multiple of
    // 256, so it becomes 65,535 and spilling stays on.
    if (spillPages % 256 == 0) --spillPages;
    // A negative cache_size is read by SQLite as KiB, so -32768 means a 32 MiB cache.
    fConnection.Execute("PRAGMA cache_size=" + std::to_string(-kBatchCacheKiB));
    fConnection.Execute("PRAGMA cache_spill=" + std::to_string(spillPages));
    fConnection.Execute("PRAGMA mmap_size=" + std::to_string(kBatchMapBytes));
    fInBatch = true;
    fBatchWrites = 0;
  });
  try {
    // BEGIN IMMEDIATE takes the write lock at once, so a long batch cannot fail later when it
    // first writes; a read-only connection cannot take that lock and uses a plain BEGIN.
    Shown([&] { fConnection.Execute(fConnection.IsReadOnly() ? "BEGIN" : "BEGIN IMMEDIATE"); });
  } catch (...) {
    EndBatch();
    throw;
  }
}

// Commits the batch's transaction and either opens the next one (goOn) or ends the batch; returns
// false when SQLite had already dropped the transaction and nothing could be committed.
bool TBook45::CommitBatch(bool goOn) {
  TAV_ASSERT(InBatch(), "CommitBatch() no batch is running.", kUnit);
  // A failing statement may have made SQLite undo the whole transaction.
  const bool stored = fConnection.InTransaction();
  try {
    Shown([&] {
      if (stored) fConnection.Execute("COMMIT");
      // The write counter measures work since the last commit.
      fBatchWrites = 0;
      // Opening the next transaction straight away keeps the batch holding its lock between
      // commits.
      if (goOn) fConnection.Execute(fConnection.IsReadOnly() ? "BEGIN" : "BEGIN IMMEDIATE");
    });
  } catch (...) {
    // A commit that failed on a lock leaves the transaction open: it is
    // rolled back, so nothing is left half-decided.
    EndBatch();
    throw;
  }
  // The transaction is already committed here, so EndBatch only restores the settings.
  if (!goOn) EndBatch();
  return stored;
}

// Never throws, so destructors and catch blocks can call it; when no batch runs it does nothing,
// which makes repeated calls harmless.
void TBook45::EndBatch() noexcept {
  if (!InBatch()) return;
  fInBatch = false;
  fBatchWrites = 0;
  try {
    if (fConnection.InTransaction()) fConnection.Execute("ROLLBACK");
  } catch (...) {
    // The journal stays behind and is rolled back when the file is next opened.
  }
  try {
    if (IsOpen()) {
      fConnection.Execute("PRAGMA cache_size=" + std::to_string(fCacheSizeOutsideBatch));
      fConnection.Execute("PRAGMA cache_spill=1");  // spilling beyond cache_size, as by default
      fConnection.Execute("PRAGMA mmap_size=" + std::to_string(fMapSizeOutsideBatch));
    }
  } catch (...) {
  }
}

// Starts the batch at once; if that throws, no object exists and nothing is left to undo.
TBook45Batch::TBook45Batch(TBook45& book) : fBook(book) {
  fBook.BeginBatch();
}

// A batch neither committed with End nor already ended is rolled back here, so unfinished work is
// never stored.
TBook45Batch::~TBook45Batch() {
  if (Active()) fBook.EndBatch();
}

// Stores the work so far and keeps the batch running; returns whether anything was committed.
bool TBook45Batch::Commit() {
  TAV_ASSERT(Active(), "TBook45Batch.Commit() the batch is over.", kUnit);
  return fBook.CommitBatch(true);
}

// fActive is cleared before the commit, so the destructor never ends the batch a second time, even
// when CommitBatch throws (it has ended the batch by then).
bool TBook45Batch::End() {
  TAV_ASSERT(Active(), "TBook45Batch.End() the batch is over.", kUnit);
  fActive = false;
  return fBook.CommitBatch(false);
}

// A separate transaction cannot be opened inside a batch's one; the transaction is built inside
// Shown so a failing BEGIN reaches the user.
TBook45Transaction::TBook45Transaction(TBook45& book) : fBook(book) {
  TAV_ASSERT(!book.InBatch(), "TBook45Transaction() a batch is running.", kUnit);
  fBook.Shown([&] { fTransaction.emplace(fBook.fConnection); });
}

// Committing through Shown shows a failing COMMIT to the user before it propagates.
void TBook45Transaction::Commit() {
  fBook.Shown([&] { fTransaction->Commit(); });
}

// ---- file ----

std::string TBook45::ShortName() const {
  // The bare file name used in user messages.
  return fs::path(fFileName).filename().string();
}

// fs::equivalent compares the files themselves, so two spellings of one path match; with the
// error_code overload an error such as a missing file simply gives false.
bool TBook45::HoldsFile(const std::string& path) const {
  std::error_code ec;
  return IsOpen() && fs::equivalent(fExpandedFileName, path, ec);
}

// Holds the list's lock while asking each registered store, so no store can register or leave
// during the check.
bool TBook45::IsOpenEbook(const std::string& path) {
  std::lock_guard lock(gOpenStoresMutex);
  return std::any_of(gOpenStores.begin(), gOpenStores.end(),
                     [&](const TBook45* book) { return book->HoldsFile(path); });
}

// Registers only after the connection opened; a failing Open throws before the store is listed.
void TBook45::Connect(sql::OpenMode mode) {
  fConnection.Open(fExpandedFileName, mode);
  Register(this);
}

// Ends any batch (rolling it back) before closing, then leaves the list of open stores.
void TBook45::CloseDatabase() {
  EndBatch();
  fConnection.Close();
  Unregister(this);
}

// Replaces any file at fileName with a new, empty ebook holding the current schema, data version
// and default preferences, then closes it; the caller must open it afterwards. Failures throw, so
// the result is always true.
bool TBook45::CreateDatabase(const std::string& fileName) {
  CloseDatabase();
  fFileName = fileName;
  // The absolute, normalised path is what the connection opens and what HoldsFile compares.
  fExpandedFileName = fs::absolute(fileName).lexically_normal().string();
  fReferenceOnly = fSessionReadOnly = false;
  const std::string cannotDelete =
      "A database already exists that cannot be deleted. \r" + fileName;
  if (fs::exists(fileName)) {
    // This store was closed just above, so only another store holding the file can stop the
    // deletion.
    if (IsOpenEbook(fileName)) {
      fPrompts->Message(cannotDelete);
      throw EFileProblem(cannotDelete);
    }
    std::error_code ec;
    fs::remove(fileName, ec);
    if (ec) {
      fPrompts->Message(cannotDelete);
      throw EFileProblem(ec.message() + ": " + fileName);
    }
    TAV_ASSERT(!fs::exists(fileName), cannotDelete, kUnit);
    // A journal left next to the old file must never be played into the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(fileName + suffix, ec);
  }
  // Schema, version and preferences are written in one transaction; a failure removes the file
  // again, so no half-made ebook is left.
  try {
    Shown([&] {
      Connect(sql::OpenMode::kCreate);
      sql::Transaction t(fConnection);
      for (std::string_view text : kEbookCreationTexts) fConnection.Execute(std::string(text));
      SetDataVersion();
      SetEbookPreferencesToDefaultSettings();
      WriteEbookPreferences();
      t.Commit();
    });
  } catch (...) {
    CloseDatabase();
    std::error_code ec;
    fs::remove(fileName, ec);  // no half-made ebook stays behind
    throw;
  }
  // Closed even on success: creating never leaves the ebook open.
  CloseDatabase();
  return true;
}

void TBook45::OpenDatabase(const std::string& fileName) {
  Open(fileName, false);
}

void TBook45::OpenDatabaseReadOnly(const std::string& fileName) {
  Open(fileName, true);
}

// Connects, checks that the file is an ebook, reads its data version, upgrades or downgrades the
// session, then loads preferences; every failure before the preferences closes the store again.
void TBook45::Open(const std::string& fileName, bool referenceOnly) {
  TAV_ASSERT(fs::exists(fileName),
             "OpenDatabase() - Database file does not exist.  Folder or file name may have "
             "illegal characters.",
             kUnit);
  CloseDatabase();
  fFileName = fileName;
  fExpandedFileName = fs::absolute(fileName).lexically_normal().string();
  // fReferenceOnly keeps what the caller asked for; fSessionReadOnly may be raised below by the
  // file's permissions or its version.
  fReferenceOnly = fSessionReadOnly = referenceOnly;

  // Look before changing anything: a file that is not an ebook stays as it is.
  try {
    Connect(referenceOnly ? sql::OpenMode::kReadOnly : sql::OpenMode::kReadWrite);
  } catch (const sql::SqliteError& e) {
    CloseDatabase();
    // SQLITE_READONLY_ROLLBACK is the error SQLite gives when a read-only connection finds a
    // journal that must first be rolled back; it becomes a message saying the file was left in the
    // middle of a change.
    if (e.Code() != SQLITE_READONLY_ROLLBACK) throw;
    throw EDatabaseProblem(ShortName() + ": " + kLeftInTheMiddleOfAChange);
  }
  // A file this process may not write is opened read-only by the connection.
  if (fConnection.IsReadOnly()) fSessionReadOnly = true;
  int version = 0;
  try {
    // The data version is read only from a file that has the main table, so a foreign SQLite file
    // is never asked about it.
    const bool ebook = sql::TableExists(fConnection, "tMainPosition");
    if (ebook) version = GetDataVersion();
    if (!ebook) {
      CloseDatabase();
      throw ENotAnEbook("The file " + ShortName() + " is not an ebook.");
    }
  } catch (sql::SqliteError& e) {
    CloseDatabase();
    // The low byte of an extended code is its primary code, so every variant of SQLITE_NOTADB
    // counts as "not an ebook".
    if ((e.Code() & 0xff) == SQLITE_NOTADB)
      throw ENotAnEbook("The file " + ShortName() + " is not an ebook.");
    // GetDataVersion already ran inside Shown and may have shown this error; ShowOnce keeps it
    // from appearing twice.
    ShowOnce(*fPrompts, e);
    throw;
  }

  try {
    PrepareOpenedFile(version, referenceOnly);
  } catch (...) {
    CloseDatabase();
    throw;
  }
  try {
    // Preferences that cannot be read only produce a message; the ebook stays open.
    LoadEbookPreferences();
  } catch (const std::exception& e) {
    fPrompts->Message(e.what());
  }
}

// A writable session on a file newer than kEbookDataVersion is reconnected read-only so it is
// never changed; a writable session on any other version is upgraded; reference-only sessions are
// left as they are.
void TBook45::PrepareOpenedFile(int version, bool referenceOnly) {
  if (!referenceOnly && version > kEbookDataVersion) {
    fPrompts->Message(ShortName() +
                      "\rThis database is in a format made by a newer version of the program.  "
                      "Using the newer program is recommended.");
    fSessionReadOnly = true;
    Connect(sql::OpenMode::kReadOnly);
  } else if (!fSessionReadOnly) {
    UpdateDatabase();
  }
}

// The data version is kept in SQLite's user_version field of the file header.
int TBook45::GetDataVersion() {
  return Shown([&] { return int(fConnection.QueryInt("PRAGMA user_version")); });
}

void TBook45::SetDataVersion() {
  Shown([&] {
    fConnection.Execute("PRAGMA user_version=" + std::to_string(kEbookDataVersion) + ";");
  });
}

std::string TBook45::GetPragma(const std::string& name) {
  return Shown([&] { return sql::ReadPragma(fConnection, name); });
}

std::string TBook45::GetDriverName() const {
  // sqlite3_libversion reports the SQLite library linked into the program.
  return std::string("SQLite ") + sqlite3_libversion();
}

bool TBook45::TableExists(const std::string& name) {
  return Shown([&] { return sql::TableExists(fConnection, name); });
}

// For each schema object, counts sqlite_master entries of that name and runs the creation text
// only when there are none, so existing tables and their rows are kept.
void TBook45::EnsureCurrentTables() {
  for (const SchemaObject& o : kSchemaObjects) {
    sql::Statement s = fConnection.Prepare("SELECT count(*) FROM sqlite_master WHERE name = :name");
    s.Bind(":name", o.name);
    if (s.Step() && s.Int(0) == 0) {
      // The counting statement is reset before the creation text runs on the same connection.
      s.Rewind();
      fConnection.Execute(std::string(o.text));
    }
  }
}

// Brings an older file up to kEbookDataVersion in one transaction. For version 104, say, the
// preferences table is kept, the speed-learning table is dropped and rebuilt empty, missing
// objects are created and the version is set.
void TBook45::UpdateDatabase() {
  const int version = GetDataVersion();
  // Files already at the current version are never touched.
  if (version == kEbookDataVersion) return;
  if (version == 103)
    fPrompts->Message(ShortName() +
                      "\rThis database is in an older format. (data version 103) It will be "
                      "updated automatically.");
  else if (version == 104 || version == 105)
    fPrompts->Message(ShortName() +
                      "\rThis database is in an older format. (data version 104/105) It will be "
                      "updated automatically.");
  // One transaction per upgrade: an interrupted upgrade leaves the old file,
  // and every step looks at what exists, so running it again is harmless.
  Shown([&] {
    sql::Transaction t(fConnection);
    // Files at version 103 get a fresh preferences table holding default settings.
    if (version == 103) {
      if (sql::TableExists(fConnection, "tEbookPreferences106"))
        fConnection.Execute("DROP TABLE tEbookPreferences106");
      fConnection.Execute(std::string(kCreateEbookPreferences));
      SetEbookPreferencesToDefaultSettings();
      WriteEbookPreferences();
    }
    // Versions 103 to 105 lose their speed-learning rows: the table is dropped and created anew.
    if (version >= 103 && version <= 105) {
      if (sql::TableExists(fConnection, "tSpeedLearning"))
        fConnection.Execute("DROP TABLE tSpeedLearning");
      fConnection.Execute(std::string(kCreateSpeedLearning));
    }
    EnsureCurrentTables();
    SetDataVersion();
    t.Commit();
  });
}

// Renames the file within its folder and reopens it under the new name. Slashes, backslashes,
// question marks and asterisks are dropped and ".4MD" is added, so "My/Book?" becomes
// "MyBook.4MD".
void TBook45::RenameDatabase(const std::string& newName) {
  TAV_ASSERT(!fExpandedFileName.empty(), "TBook45.RenameDatabase() fExpandedFileName is blank.",
             kUnit);
  std::string clean;
  for (char c : newName)
    if (c != '/' && c != '\\' && c != '?' && c != '*') clean += c;
  TAV_ASSERT(!clean.empty(), "TBook45.RenameDatabase() The new file name is blank.", kUnit);
  const fs::path from = fExpandedFileName;
  const fs::path to = from.parent_path() / (clean + ".4MD");
  // A name that cleans to the current path leaves everything as it is, open and unchanged.
  if (to == from) return;
  const std::string oldName = fFileName;
  const bool referenceOnly = fReferenceOnly;
  // The connection is closed first so the file is renamed while no store of this object uses it.
  CloseDatabase();
  // On failure the old file is reopened with the same mode before the exception, so the ebook is
  // still usable.
  if (!RenameNoReplace(from, to)) {
    try {
      Open(oldName, referenceOnly);
    } catch (const std::exception& e) {
      fPrompts->Message(e.what());
    }
    throw EAssertionFailed("RenameFile() failed.", kUnit);
  }
  try {
    // A failure to reopen under the new name only produces a message; the rename itself stands.
    Open(to.string(), referenceOnly);
  } catch (const std::exception&) {
    fPrompts->Message("TBook45.RenameDatabase() OpenDatabase() failed.");
  }
}

// Copies the ebook's file to a new path without overwriting anything, closing the connection for
// the copy and reopening it afterwards if it was open; returns false after telling the user when
// it cannot copy.
bool TBook45::CopyDatabaseTo(const std::string& targetFileName) {
  TAV_ASSERT(!fExpandedFileName.empty(), "TBook45.CopyDatabaseTo() fExpandedFileName is blank.",
             kUnit);
  const fs::path target = targetFileName;
  TAV_ASSERT(target.has_parent_path(),
             "TBook45.CopyDatabaseTo() aTargetFileName is missing a path.", kUnit);
  TAV_ASSERT(target.has_filename(), "TBook45.CopyDatabaseTo() aTargetFileName is blank.", kUnit);
  std::error_code ec;
  // fs::equivalent gives false when the target does not exist yet, which is the usual case.
  if (fs::equivalent(target, fExpandedFileName, ec)) {
    fPrompts->Error("Cannot copy a file to itself.");
    return false;
  }
  const std::string name = fFileName;
  const bool wasOpen = IsOpen();
  const bool reference = fReferenceOnly;
  CloseDatabase();
  const bool existed = fs::exists(target, ec);
  // An existing target is never copied onto; copy_options::none would also refuse it.
  bool copied = !existed && fs::copy_file(fExpandedFileName, target, fs::copy_options::none, ec);
  // Only a target this call created is removed, never a file that was there before.
  if (!copied && !existed) fs::remove(target, ec);  // no partial copy stays behind
  if (wasOpen) {
    try {
      Open(name, reference);
    } catch (const std::exception& e) {
      fPrompts->Message(e.what());
    }
  }
  if (!copied) {
    fPrompts->Error("Copy failed.");
    return false;
  }
  return true;
}

// ---- preferences ----

void TBook45::SetEbookPreferencesToDefaultSettings() {
  // The record's own member initialisers give the default settings.
  fEbookPreferences = {};
}

// Either source of read-only wins: the stored preference or the session's state.
bool TBook45::GetReadOnly() const {
  return fEbookPreferences.ReadOnly || fSessionReadOnly;
}

// An unchanged value writes nothing; a changed one is saved at once unless the session is
// read-only.
void TBook45::SetReadOnly(bool readOnly) {
  if (fEbookPreferences.ReadOnly == readOnly) return;
  fEbookPreferences.ReadOnly = readOnly;
  SaveEbookPreferences();
}

// Changed only in memory; it reaches the file with the next save or when the store is destroyed.
void TBook45::SetWhiteAtBottom(bool whiteAtBottom) {
  fEbookPreferences.WhiteAtBottom = whiteAtBottom;
}

void TBook45::SetWindowState(int state) {
  fEbookPreferences.WindowState = state;
}

// All normal-window sizes are replaced together and saved at once.
void TBook45::SetNormalWindowSizePreferences(int left, int top, int width, int height,
                                             float leftPanelWidth, float bottomPanelHeight,
                                             float pastMovesPanelHeight, float commentPanelHeight,
                                             float engineRightPanelWidth, float enginePanelHeight) {
  TEbookPreferencesRecord& p = fEbookPreferences;
  p.NormalWindowLeft = left;
  p.NormalWindowTop = top;
  p.NormalWindowWidth = width;
  p.NormalWindowHeight = height;
  p.NormalLeftPanelWidth = leftPanelWidth;
  p.NormalBottomPanelHeight = bottomPanelHeight;
  p.NormalPastMovesPanelHeight = pastMovesPanelHeight;
  p.NormalCommentPanelHeight = commentPanelHeight;
  p.NormalEngineRightPanelWidth = engineRightPanelWidth;
  p.NormalEnginePanelHeight = enginePanelHeight;
  SaveEbookPreferences();
}

void TBook45::SetMaximizedWindowSizePreferences(float leftPanelWidth, float bottomPanelHeight,
                                                float pastMovesPanelHeight,
                                                float commentPanelHeight,
                                                float engineRightPanelWidth,
                                                float enginePanelHeight) {
  TEbookPreferencesRecord& p = fEbookPreferences;
  p.FullScreenLeftPanelWidth = leftPanelWidth;
  p.FullScreenBottomPanelHeight = bottomPanelHeight;
  p.FullScreenPastMovesPanelHeight = pastMovesPanelHeight;
  p.FullScreenCommentPanelHeight = commentPanelHeight;
  p.FullScreenEngineRightPanelWidth = engineRightPanelWidth;
  p.FullScreenEnginePanelHeight = enginePanelHeight;
  SaveEbookPreferences();
}

// Reloads from the file each call, so changes held only in memory (such as SetWhiteAtBottom) are
// replaced by the stored values.
TEbookPreferencesRecord TBook45::GetEbookPreferences() {
  LoadEbookPreferences();
  return fEbookPreferences;
}

// A missing preferences table gives defaults; a writable session also creates the table and stores
// those defaults before reading them back.
void TBook45::LoadEbookPreferences() {
  try {
    if (!sql::TableExists(fConnection, "tEbookPreferences106")) {
      SetEbookPreferencesToDefaultSettings();
      if (fSessionReadOnly) return;
      fConnection.Execute(std::string(kCreateEbookPreferences));
      WriteEbookPreferences();
    }
    sql::Statement s = fConnection.Prepare("SELECT * FROM tEbookPreferences106");
    // An empty table leaves the in-memory preferences as they were.
    if (!s.Step()) {
      fPrompts->Message("Ebook Preferences were not found.");
      return;
    }
    TEbookPreferencesRecord p;
    // Each helper reads a column by name: flags are any non-zero value, numbers are clamped to 32
    // bits, and panel sizes come back as floats from the integers Truncated stored.
    auto flag = [&](const char* column) { return s.Int(column) != 0; };
    auto number = [&](const char* column) {
      return std::int32_t(std::clamp<std::int64_t>(s.Int(column), INT32_MIN, INT32_MAX));
    };
    auto real = [&](const char* column) { return float(s.Int(column)); };
    p.ReadOnly = flag("fread_only");
    p.UsingSafetyMode = flag("fuse_safety_mode");
    p.PlayMultimediaAutomatically = flag("fplay_multimedia_automatically");
    p.WhiteAtBottom = flag("fwhite_at_bottom");
    p.WindowState = number("fwindow_state");
    p.NormalWindowLeft = number("fwindow_left");
    p.NormalWindowTop = number("fwindow_top");
    p.NormalWindowWidth = number("fwindow_width");
    p.NormalWindowHeight = number("fwindow_height");
    p.NormalLeftPanelWidth = real("fnormal_left_panel_width");
    p.NormalBottomPanelHeight = real("fnormal_bottom_panel_height");
    p.NormalCommentPanelHeight = real("fnormal_comment_panel_height");
    p.NormalEngineRightPanelWidth = real("fnormal_engine_right_panel_width");
    p.NormalEnginePanelHeight = real("fnormal_engine_panel_height");
    p.NormalPastMovesPanelHeight = real("fnormal_past_moves_panel_height");
    p.FullScreenLeftPanelWidth = real("ffullscreen_left_panel_width");
    p.FullScreenBottomPanelHeight = real("ffullscreen_bottom_panel_height");
    p.FullScreenCommentPanelHeight = real("ffullscreen_comment_panel_height");
    p.FullScreenPastMovesPanelHeight = real("ffullscreen_past_moves_panel_height");
    p.FullScreenEngineRightPanelWidth = real("ffullscreen_engine_right_panel_width");
    p.FullScreenEnginePanelHeight = real("ffullscreen_engine_panel_height");
    p.LastPlatformToOpenThisDatabase = number("flast_platform_to_open_this_database");
    // A second row throws EAssertionFailed, which the SqliteError handler below does not catch;
    // the in-memory preferences stay unchanged.
    RequireNoSecondRow(s, "GetEbookPreferences");
    // A file last opened on platform 1 has its normal window height raised by 38; the platform is
    // then recorded as this one for the next write.
    if (p.LastPlatformToOpenThisDatabase == 1) p.NormalWindowHeight += 38;
    p.LastPlatformToOpenThisDatabase = kThisPlatform;
    fEbookPreferences = p;
  } catch (const sql::SqliteError& e) {
    fPrompts->Message(e.what());
    SetEbookPreferencesToDefaultSettings();
  }
}

// Deletes every row and inserts one, in its own transaction, so after the commit the table holds
// exactly one row; callers wrap it in Shown.
void TBook45::WriteEbookPreferences() {
  TEbookPreferencesRecord& p = fEbookPreferences;
  // The stored platform is always this one after a write.
  p.LastPlatformToOpenThisDatabase = kThisPlatform;
  sql::Transaction t(fConnection);
  fConnection.Execute("DELETE FROM tEbookPreferences106");
  sql::Statement s = fConnection.Prepare(
      "INSERT INTO tEbookPreferences106 (fread_only, fuse_safety_mode, "
      "fplay_multimedia_automatically, fwhite_at_bottom, fwindow_state, fwindow_left, "
      "fwindow_top, fwindow_width, fwindow_height, fnormal_left_panel_width, "
      "fnormal_bottom_panel_height, fnormal_comment_panel_height, "
      "fnormal_engine_right_panel_width, fnormal_engine_panel_height, "
      "fnormal_past_moves_panel_height, ffullscreen_left_panel_width, "
      "ffullscreen_bottom_panel_height, ffullscreen_comment_panel_height, "
      "ffullscreen_past_moves_panel_height, ffullscreen_engine_right_panel_width, "
      "ffullscreen_engine_panel_height, flast_platform_to_open_this_database) VALUES "
      "(:fread_only, :fuse_safety_mode, :fplay_multimedia_automatically, :fwhite_at_bottom, "
      ":fwindow_state, :fwindow_left, :fwindow_top, :fwindow_width, :fwindow_height, "
      ":fnormal_left_panel_width, :fnormal_bottom_panel_height, :fnormal_comment_panel_height, "
      ":fnormal_engine_right_panel_width, :fnormal_engine_panel_height, "
      ":fnormal_past_moves_panel_height, :ffullscreen_left_panel_width, "
      ":ffullscreen_bottom_panel_height, :ffullscreen_comment_panel_height, "
      ":ffullscreen_past_moves_panel_height, :ffullscreen_engine_right_panel_width, "
      ":ffullscreen_engine_panel_height, :flast_platform_to_open_this_database)");
  s.Bind(":fread_only", int(p.ReadOnly))
      .Bind(":fuse_safety_mode", int(p.UsingSafetyMode))
      .Bind(":fplay_multimedia_automatically", int(p.PlayMultimediaAutomatically))
      .Bind(":fwhite_at_bottom", int(p.WhiteAtBottom))
      .Bind(":fwindow_state", p.WindowState)
      .Bind(":fwindow_left", p.NormalWindowLeft)
      .Bind(":fwindow_top", p.NormalWindowTop)
      .Bind(":fwindow_width", p.NormalWindowWidth)
      .Bind(":fwindow_height", p.NormalWindowHeight)
      .Bind(":fnormal_left_panel_width", Truncated(p.NormalLeftPanelWidth))
      .Bind(":fnormal_bottom_panel_height", Truncated(p.NormalBottomPanelHeight))
      .Bind(":fnormal_comment_panel_height", Truncated(p.NormalCommentPanelHeight))
      .Bind(":fnormal_engine_right_panel_width", Truncated(p.NormalEngineRightPanelWidth))
      .Bind(":fnormal_engine_panel_height", Truncated(p.NormalEnginePanelHeight))
      .Bind(":fnormal_past_moves_panel_height", Truncated(p.NormalPastMovesPanelHeight))
      .Bind(":ffullscreen_left_panel_width", Truncated(p.FullScreenLeftPanelWidth))
      .Bind(":ffullscreen_bottom_panel_height", Truncated(p.FullScreenBottomPanelHeight))
      .Bind(":ffullscreen_comment_panel_height", Truncated(p.FullScreenCommentPanelHeight))
      .Bind(":ffullscreen_past_moves_panel_height", Truncated(p.FullScreenPastMovesPanelHeight))
      .Bind(":ffullscreen_engine_right_panel_width", Truncated(p.FullScreenEngineRightPanelWidth))
      .Bind(":ffullscreen_engine_panel_height", Truncated(p.FullScreenEnginePanelHeight))
      .Bind(":flast_platform_to_open_this_database", p.LastPlatformToOpenThisDatabase)
      .Run();
  t.Commit();
}

void TBook45::SaveEbookPreferences() {
  if (fSessionReadOnly) return;  // a file this session may not change
  // Shown shows a failing write to the user before it propagates.
  Shown([&] { WriteEbookPreferences(); });
}

// ---- position records ----

void TBook45::FillInEverything(TPositionInformation& info) {
  FillInEverything(info, nullptr);
}

// Loads the record for info.Board into info, in the board's own frame. Counts, tree size,
// assessment, script and comments are cleared first, so a missing record leaves them empty; the
// rates, certainty and opening code keep their previous values in that case.
void TBook45::FillInEverything(TPositionInformation& info, std::vector<std::string>* commentMemo) {
  std::vector<std::string>& comments = commentMemo ? *commentMemo : info.fComments;
  info.NumberOfCandidates = 0;
  info.NumberOfUnCandidates = 0;
  info.TotalVariationsInTree = 0;
  info.NumericAssessment = kNoNumericAssessment;
  info.fScriptCommands.clear();
  comments.clear();
  TNormalization n;
  // n tells the decoders and the flips below how to map the stored record back to the board as
  // given.
  const std::string key = NormalizedKey(info.Board, &n);
  Shown([&] {
    // The columns of the row in table order, read by position.
    static const std::string kSelect =
        "SELECT fboard, fstatic_informant_rate, fbacksolved_informant_rate, "
        "ftotal_variations_in_tree, fnumeric_assessment, fcertainty, fopening_code, fcomments, "
        "fscript_commands, fcandidate_moves, funcandidate_moves FROM tMainPosition WHERE fboard = "
        ":fboard";
    // Indices of the SELECT's columns, in the order the query lists them.
    enum {
      kBoard,
      kStaticRate,
      kBacksolvedRate,
      kVariations,
      kAssessment,
      kCertainty,
      kOpeningCode,
      kComments,
      kScript,
      kCandidates,
      kUnCandidates
    };
    sql::Statement s = fConnection.Prepare(kSelect);
    // key is declared outside the lambda, so it outlives the statement that reads it uncopied.
    s.BindUncopied(":fboard", key);
    if (!s.Step()) return;
    // The stored key must equal the searched one; anything else is reported as corruption.
    if (s.TextView(kBoard) != key) {
      fPrompts->Message("Database corruption");
      throw EAssertionFailed("FillInEverything() Board strings do not match.", kUnit);
    }
    // Values go into locals and reach info only after RequireNoSecondRow, so a damaged record
    // throws without info being half filled.
    InformantRateType staticRate = StoredRate(s.Int(kStaticRate));
    InformantRateType backsolvedRate = StoredRate(s.Int(kBacksolvedRate));
    int assessment = StoredNumericAssessment(s.Int(kAssessment));
    // A record reached through a colour-reversed board holds values from the other side's view;
    // they are flipped into the view of the board as given.
    if (n.ColorReversal) {
      staticRate = FlipInformantRate(staticRate);
      backsolvedRate = FlipInformantRate(backsolvedRate);
      assessment = FlipNumericAssessment(assessment);
    }
    // Candidates are decoded through n, so their moves fit the board as given rather than the
    // stored one.
    const int candidates = DecodeCandidates(s.TextView(kCandidates), n, info.CandidateArray);
    const int unCandidates =
        DecodeUnCandidates(s.TextView(kUnCandidates), n, info.UnCandidateArray);
    std::vector<std::string> commentLines = SplitLines(s.TextView(kComments));
    std::vector<std::string> scriptLines = SplitLines(s.TextView(kScript));
    // SaturatedVariations brings the stored tree size into the 16-bit field.
    const std::uint16_t variations = SaturatedVariations(s.Int(kVariations));
    const std::int64_t certainty = s.Int(kCertainty);
    std::string openingCode = CutToCharacters(s.Text(kOpeningCode), kMaxOpeningCodeLength);
    RequireNoSecondRow(s, "FillInEverything");

    info.StaticInformantRate = staticRate;
    info.BacksolvedInformantRate = backsolvedRate;
    info.NumericAssessment = assessment;
    info.TotalVariationsInTree = variations;
    // Certainty is clamped to 32 bits rather than wrapped.
    info.Certainty = std::int32_t(std::clamp<std::int64_t>(certainty, INT32_MIN, INT32_MAX));
    info.OpeningCode = std::move(openingCode);
    info.NumberOfCandidates = std::uint8_t(candidates);
    info.NumberOfUnCandidates = std::uint8_t(unCandidates);
    info.fScriptCommands = std::move(scriptLines);
    comments = std::move(commentLines);
  });
}

// Writes the comments held by info itself.
void TBook45::UpdateEverything(const TPositionInformation& info) {
  UpdateEverything(info, &info.fComments);
}

// Writes the whole record for info.Board, inserting it or replacing every value of the existing
// one. A null commentMemo stores empty comments.
void TBook45::UpdateEverything(const TPositionInformation& info,
                               const std::vector<std::string>* commentMemo) {
  RequireWritable("UpdateEverything");
  // Rates are checked before any flip, in the frame the caller gave.
  TAV_ASSERT(IsValidInformantRate(info.StaticInformantRate) &&
                 IsValidInformantRate(info.BacksolvedInformantRate),
             "UpdateEverything() was given an invalid informant rate.", kUnit);
  TNormalization n;
  const std::string key = NormalizedKey(info.Board, &n);
  InformantRateType staticRate = info.StaticInformantRate;
  InformantRateType backsolvedRate = info.BacksolvedInformantRate;
  int assessment = StoredNumericAssessment(info.NumericAssessment);
  // The mirror of FillInEverything: values are flipped into the stored frame, so reading back
  // through the same board gives what was written.
  if (n.ColorReversal) {
    staticRate = FlipInformantRate(staticRate);
    backsolvedRate = FlipInformantRate(backsolvedRate);
    assessment = FlipNumericAssessment(assessment);
  }
  // Candidates are encoded into the stored frame before the statement is built.
  const std::string candidates =
      EncodeCandidates(info.CandidateArray.data(), info.NumberOfCandidates, n);
  const std::string unCandidates =
      EncodeUnCandidates(info.UnCandidateArray.data(), info.NumberOfUnCandidates, n);
  Shown([&] {
    // One statement writes the whole row, inserting it or rewriting the one
    // the key already has (its rowid stays).
    static const std::string kWrite =
        "INSERT INTO tMainPosition (fboard, fstatic_informant_rate, fbacksolved_informant_rate, "
        "ftotal_variations_in_tree, fnumeric_assessment, fcertainty, fopening_code, fcomments, "
        "fscript_commands, fcandidate_moves, funcandidate_moves) VALUES (:fboard, "
        ":fstatic_informant_rate, :fbacksolved_informant_rate, :ftotal_variations_in_tree, "
        ":fnumeric_assessment, :fcertainty, :fopening_code, :fcomments, :fscript_commands, "
        ":fcandidate_moves, :funcandidate_moves) ON CONFLICT (fboard) DO UPDATE SET "
        "fstatic_informant_rate = excluded.fstatic_informant_rate, fbacksolved_informant_rate = "
        "excluded.fbacksolved_informant_rate, ftotal_variations_in_tree = "
        "excluded.ftotal_variations_in_tree, fnumeric_assessment = excluded.fnumeric_assessment, "
        "fcertainty = excluded.fcertainty, fopening_code = excluded.fopening_code, fcomments = "
        "excluded.fcomments, fscript_commands = excluded.fscript_commands, fcandidate_moves = "
        "excluded.fcandidate_moves, funcandidate_moves = excluded.funcandidate_moves";
    // Every text bound below lives until the statement has run.
    const std::string openingCode = CutToCharacters(info.OpeningCode, kMaxOpeningCodeLength);
    // These locals live until Run below, as BindUncopied needs.
    const std::string comments = commentMemo ? JoinLines(*commentMemo) : std::string();
    const std::string script = JoinLines(info.fScriptCommands);
    sql::Statement s = fConnection.Prepare(kWrite);
    s.BindUncopied(":fboard", key)
        .Bind(":fstatic_informant_rate", int(staticRate))
        .Bind(":fbacksolved_informant_rate", int(backsolvedRate))
        .Bind(":ftotal_variations_in_tree", int(info.TotalVariationsInTree))
        .Bind(":fnumeric_assessment", assessment)
        .Bind(":fcertainty", info.Certainty)
        .BindUncopied(":fopening_code", openingCode)
        .BindUncopied(":fcomments", comments)
        .BindUncopied(":fscript_commands", script)
        .BindUncopied(":fcandidate_moves", candidates)
        .BindUncopied(":funcandidate_moves", unCandidates)
        .Run();
  });
  // Counted only once the statement has run.
  NoteWrite();
}

// A colour-reversed twin or a transposition of a stored position counts as existing, since both
// give the same normalised key.
bool TBook45::BoardExists(const ChessBoardType& board) {
  return KeyExists(NormalizedKey(board));
}

// Looks up a key already normalised; more than one row is treated as an impossible count.
bool TBook45::KeyExists(const std::string& key) {
  return Shown([&] {
    sql::Statement s =
        fConnection.Prepare("SELECT rowid FROM tMainPosition WHERE fboard = :fboard");
    s.Bind(":fboard", key);
    if (!s.Step()) return false;
    RequireNoSecondRow(s, "BoardExists");
    return true;
  });
}

// Reads only the three backsolved values, flipped into the frame of `board`. A missing record sets
// rate to kNoRate and totalVariations to 0, leaves numericAssessment untouched and returns false.
bool TBook45::GetBacksolveInformationForThisBoard(const ChessBoardType& board,
                                                  InformantRateType& rate, int& numericAssessment,
                                                  std::uint16_t& totalVariations) {
  TNormalization n;
  const std::string key = NormalizedKey(board, &n);
  return Shown([&] {
    sql::Statement s = fConnection.Prepare(
        "SELECT fbacksolved_informant_rate, ftotal_variations_in_tree, fnumeric_assessment FROM "
        "tMainPosition WHERE fboard = :fboard");
    s.Bind(":fboard", key);
    if (!s.Step()) {
      rate = kNoRate;
      totalVariations = 0;
      return false;
    }
    InformantRateType r = StoredRate(s.Int(0));
    const std::uint16_t variations = SaturatedVariations(s.Int(1));
    int assessment = StoredNumericAssessment(s.Int(2));
    RequireNoSecondRow(s, "GetBacksolveInformationForThisBoard");
    if (n.ColorReversal) {
      r = FlipInformantRate(r);
      assessment = FlipNumericAssessment(assessment);
    }
    rate = r;
    totalVariations = variations;
    numericAssessment = assessment;
    return true;
  });
}

// count is cleared before the lookup, so a missing record leaves it 0; moves are decoded into the
// frame of `board`.
bool TBook45::GetCandidatesForThisBoard(const ChessBoardType& board, int& count,
                                        TCandidateArray& candidates) {
  TNormalization n;
  const std::string key = NormalizedKey(board, &n);
  count = 0;
  return Shown([&] {
    static const std::string kSelect =
        "SELECT fcandidate_moves FROM tMainPosition WHERE fboard = :fboard";
    sql::Statement s = fConnection.Prepare(kSelect);
    s.BindUncopied(":fboard", key);
    if (!s.Step()) return false;
    const int found = DecodeCandidates(s.TextView(0), n, candidates);
    RequireNoSecondRow(s, "GetCandidatesForThisBoard");
    count = found;
    return true;
  });
}

// Counts records, that is normalised positions, so twins and transpositions count once.
std::int64_t TBook45::NumberOfPositions() {
  return Shown(
      [&] { return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tMainPosition"); });
}

namespace {
// The columns of a position's row after its key, in table order.
constexpr std::array<const char*, 10> kPositionColumns = {"fstatic_informant_rate",
                                                          "fbacksolved_informant_rate",
                                                          "ftotal_variations_in_tree",
                                                          "fnumeric_assessment",
                                                          "fcertainty",
                                                          "fopening_code",
                                                          "fcomments",
                                                          "fscript_commands",
                                                          "fcandidate_moves",
                                                          "funcandidate_moves"};
}  // namespace

// Reads a record's columns as raw text, without decoding or flipping; NULL columns become nullopt.
// Returns nullopt when no record exists. WritePositionRow takes this row back unchanged.
std::optional<TBook45::TStoredRow> TBook45::ReadPositionRow(const ChessBoardType& board) {
  const std::string key = NormalizedKey(board);
  return Shown([&]() -> std::optional<TStoredRow> {
    // Built once: "SELECT fstatic_informant_rate, fbacksolved_informant_rate, ... FROM
    // tMainPosition WHERE fboard = :fboard".
    static const std::string kSelect = [] {
      std::string sql = "SELECT";
      for (const char* c : kPositionColumns)
        sql += std::string(c == kPositionColumns[0] ? " " : ", ") + c;
      return sql + " FROM tMainPosition WHERE fboard = :fboard";
    }();
    sql::Statement s = fConnection.Prepare(kSelect);
    s.BindUncopied(":fboard", key);
    if (!s.Step()) return std::nullopt;
    TStoredRow row;
    for (int i = 0; i < int(kPositionColumns.size()); ++i)
      row.push_back(s.IsNull(i) ? std::nullopt : std::optional<std::string>(s.Text(i)));
    RequireNoSecondRow(s, "ReadPositionRow");
    return row;
  });
}

// Restores a record read by ReadPositionRow: nullopt deletes the record, otherwise every column is
// written as given, NULL where the row holds nullopt.
void TBook45::WritePositionRow(const ChessBoardType& board, const std::optional<TStoredRow>& row) {
  RequireWritable("WritePositionRow");
  TAV_ASSERT(!row || row->size() == kPositionColumns.size(),
             "WritePositionRow() was given a row of another table.", kUnit);
  const std::string key = NormalizedKey(board);
  Shown([&] {
    if (!row) {
      fConnection.Prepare("DELETE FROM tMainPosition WHERE fboard = :fboard")
          .BindUncopied(":fboard", key)
          .Run();
      return;
    }
    // Integer columns take the digits back as integers (their affinity), so
    // every value is stored as it was read.
    static const std::string kWrite = [] {
      // Builds the column list, the parameter list and "fstatic_informant_rate =
      // excluded.fstatic_informant_rate, ..." for the update part.
      std::string names = "fboard", values = ":fboard", updates;
      for (const char* c : kPositionColumns) {
        names += std::string(", ") + c;
        values += std::string(", :") + c;
        updates += std::string(updates.empty() ? "" : ", ") + c + " = excluded." + c;
      }
      return "INSERT INTO tMainPosition (" + names + ") VALUES (" + values +
             ") ON CONFLICT (fboard) DO UPDATE SET " + updates;
    }();
    sql::Statement s = fConnection.Prepare(kWrite);
    s.BindUncopied(":fboard", key);
    for (std::size_t i = 0; i < kPositionColumns.size(); ++i) {
      const std::string name = std::string(":") + kPositionColumns[i];
      // The bound text lives in `row`, which outlives the statement.
      if ((*row)[i])
        s.BindUncopied(name, *(*row)[i]);
      else
        s.BindNull(name);
    }
    s.Run();
  });
  NoteWrite();
}

// Takes an opening code and description from the first comment line of the position's record: "B12
// Main line" gives code "B12" and description "Main line". Both are cleared first and stay empty
// if the line does not fit that form.
void TBook45::GetKeylineInformation(const ChessBoardType& board, std::string& code,
                                    std::string& description) {
  code.clear();
  description.clear();
  // A closed ebook gives empty results without touching the database.
  if (!IsOpen()) return;
  TPositionInformation info;
  info.Board = board;
  std::vector<std::string> comment;
  FillInEverything(info, &comment);
  // A comment whose joined text sorts before three spaces, such as one or two spaces, gives
  // nothing.
  if (comment.empty() || JoinLines(comment) < "   ") return;
  const std::string& line = comment.front();
  if (line.size() >= 3 && line[0] >= 'A' && line[0] <= 'E' &&
      std::isdigit((unsigned char)line[1]) && std::isdigit((unsigned char)line[2])) {
    code = line.substr(0, 3);
    const std::size_t start = line.find_first_not_of(' ', 3);
    // Leading spaces after the code are skipped; a line of only spaces after it gives an empty
    // description.
    description = start == std::string::npos ? "" : line.substr(start);
  }
}

// ---- names ----

void TBook45::UpdateBoardName(const ChessBoardType& board, const std::string& name) {
  RequireWritable("UpdateBoardName");
  const std::string clean = CleanBoardName(name);
  TAV_ASSERT(!clean.empty(), "UpdateBoardName() was passed a blank board name.", kUnit);
  Shown([&] {
    sql::Transaction t(fConnection);
    DeleteBoardNameByBoard(board);
    DeleteBoardName(clean);
    InsertBoardName(board, clean);
    t.Commit();
  });
  NoteWrite();
}

// Writes no checks for duplicates and no Shown; callers run it inside their own Shown and
// transaction, as UpdateBoardName does.
void TBook45::InsertBoardName(const ChessBoardType& board, const std::string& name) {
  RequireWritable("InsertBoardName");
  TAV_ASSERT(!name.empty(), "InsertBoardName() was passed a blank board name.", kUnit);
  fConnection.Prepare("INSERT INTO tBoardName (fboard, fboard_name) VALUES (:fboard, :fboard_name)")
      .Bind(":fboard", ExactKey(board))
      .Bind(":fboard_name", name)
      .Run();
}

// Returns false, deleting nothing, when no board has that name.
bool TBook45::DeleteBoardName(const std::string& name) {
  const std::string clean = CleanBoardName(name);
  return Shown([&] {
    if (!BoardNameExists(clean)) return false;
    fConnection.Prepare("DELETE FROM tBoardName WHERE fboard_name = :fboard_name")
        .Bind(":fboard_name", clean)
        .Run();
    return true;
  });
}

// Returns false when the board as given has no name.
bool TBook45::DeleteBoardNameByBoard(const ChessBoardType& board) {
  return Shown([&] {
    if (!BoardHasAName(board)) return false;
    fConnection.Prepare("DELETE FROM tBoardName WHERE fboard = :fboard")
        .Bind(":fboard", ExactKey(board))
        .Run();
    return true;
  });
}

// Uses the exact key, so a colour-reversed twin's name does not count.
bool TBook45::BoardHasAName(const ChessBoardType& board) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare("SELECT * FROM tBoardName WHERE fboard = :fboard");
    s.Bind(":fboard", ExactKey(board));
    if (!s.Step()) return false;
    RequireNoSecondRow(s, "BoardHasAName");
    return true;
  });
}

// More than one board with the same name throws as an impossible count.
bool TBook45::BoardNameExists(const std::string& name) {
  const std::string clean = CleanBoardName(name);
  return Shown([&] {
    sql::Statement s =
        fConnection.Prepare("SELECT * FROM tBoardName WHERE fboard_name = :fboard_name");
    s.Bind(":fboard_name", clean);
    if (!s.Step()) return false;
    RequireNoSecondRow(s, "BoardExists");
    return true;
  });
}

// Needs both a record for the board's normalised position and a name for its exact key; either
// missing gives false and leaves name unchanged.
bool TBook45::GetNameForThisBoard(const ChessBoardType& board, std::string& name) {
  return Shown([&] {
    if (!BoardExists(board)) return false;
    sql::Statement s =
        fConnection.Prepare("SELECT fboard_name FROM tBoardName WHERE fboard = :fboard");
    s.Bind(":fboard", ExactKey(board));
    if (!s.Step()) return false;
    std::string found = CleanBoardName(s.Text(0));
    RequireNoSecondRow(s, "GetNameForThisBoard");
    name = std::move(found);
    return true;
  });
}

// The stored key is checked by StoredBoard before it becomes a board; board changes only on
// success.
bool TBook45::GetBoardForThisName(const std::string& name, ChessBoardType& board) {
  const std::string clean = CleanBoardName(name);
  return Shown([&] {
    if (!BoardNameExists(clean)) return false;
    sql::Statement s =
        fConnection.Prepare("SELECT fboard FROM tBoardName WHERE fboard_name = :fboard_name");
    s.Bind(":fboard_name", clean);
    if (!s.Step()) return false;
    const ChessBoardType found = StoredBoard(s.Text(0), "GetBoardForThisName");
    RequireNoSecondRow(s, "GetNameForThisBoard");
    board = found;
    return true;
  });
}

// Replaces name with the next name in the column's sort order and returns true, or returns false
// and leaves it unchanged when none follows; repeated calls step through all names.
bool TBook45::GetBoardNameAfter(std::string& name) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare(
        "SELECT fboard_name FROM tBoardName WHERE fboard_name > :fboard_name ORDER BY "
        "fboard_name LIMIT 1");
    s.Bind(":fboard_name", name);
    if (!s.Step()) return false;
    std::string found = s.Text(0);
    RequireNoSecondRow(s, "GetNameForThisBoard");
    TAV_ASSERT(found != name, "GetBoardNameAfter() - theNextBoardName is the same name.", kUnit);
    name = std::move(found);
    return true;
  });
}

// The reverse of GetBoardNameAfter: the nearest name before the given one.
bool TBook45::GetBoardNameBefore(std::string& name) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare(
        "SELECT fboard_name FROM tBoardName WHERE fboard_name < :fboard_name ORDER BY "
        "fboard_name DESC LIMIT 1");
    s.Bind(":fboard_name", name);
    if (!s.Step()) return false;
    std::string found = s.Text(0);
    RequireNoSecondRow(s, "GetNameForThisBoard");
    TAV_ASSERT(found != name, "GetBoardNameBefore() - thePreviousBoardName is the same name.",
               kUnit);
    name = std::move(found);
    return true;
  });
}

std::int64_t TBook45::NumberOfBoardNames() {
  return Shown(
      [&] { return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tBoardName"); });
}

// Removes every board name in one statement.
void TBook45::DeleteAllBoardNames() {
  Shown([&] { fConnection.Execute("DELETE FROM tBoardName"); });
}

// ---- tags ----

void TBook45::AddBoardTag(const ChessBoardType& board, int tag) {
  RequireWritable("AddBoardTag");
  Shown([&] {
    sql::Transaction t(fConnection);
    DeleteBoardTag(board);
    fConnection
        .Prepare("INSERT INTO tBoardTag (fboard, ftag_number) VALUES (:fboard, :ftag_number)")
        .Bind(":fboard", ExactKey(board))
        .Bind(":ftag_number", tag)
        .Run();
    t.Commit();
  });
  NoteWrite();
}

// Returns false, deleting nothing, when the board as given has no tag.
bool TBook45::DeleteBoardTag(const ChessBoardType& board) {
  return Shown([&] {
    if (!BoardTagExists(board)) return false;
    fConnection.Prepare("DELETE FROM tBoardTag WHERE fboard = :fboard")
        .Bind(":fboard", ExactKey(board))
        .Run();
    return true;
  });
}

// Uses the exact key, like names.
bool TBook45::BoardTagExists(const ChessBoardType& board) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare("SELECT * FROM tBoardTag WHERE fboard = :fboard");
    s.Bind(":fboard", ExactKey(board));
    if (!s.Step()) return false;
    RequireNoSecondRow(s, "BoardExists");
    return true;
  });
}

void TBook45::DeleteAllBoardTags() {
  Shown([&] { fConnection.Execute("DELETE FROM tBoardTag"); });
}

std::int64_t TBook45::NumberOfBoardTags() {
  return Shown(
      [&] { return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tBoardTag"); });
}

// ---- bookmark ----

void TBook45::DeleteBookmark() {
  Shown([&] {
    sql::Transaction t(fConnection);
    fConnection.Execute("DELETE FROM tBookmarkPosition");
    fConnection.Execute("DELETE FROM tBookmarkPastMoves");
    t.Commit();
  });
}

// Stores the board exactly as given.
void TBook45::AddBookmarkPosition(const ChessBoardType& board) {
  Shown([&] {
    fConnection.Prepare("INSERT INTO tBookmarkPosition (fboard) VALUES (:fboard)")
        .Bind(":fboard", ExactKey(board))
        .Run();
  });
}

void TBook45::AddBookmarkPastMove(int ply, const ChessMoveType& move) {
  Shown([&] {
    fConnection
        .Prepare(
            "INSERT INTO tBookmarkPastMoves (fPly, fFromSquare, fToSquare, fPromotionPiece, "
            "fDiacritic) VALUES (:fPly, :fFromSquare, :fToSquare, :fPromotionPiece, :fDiacritic)")
        .Bind(":fPly", ply)
        .Bind(":fFromSquare", int(move.FromSquare))
        .Bind(":fToSquare", int(move.ToSquare))
        .Bind(":fPromotionPiece", int(move.PromotionPiece))
        .Bind(":fDiacritic", int(move.Diacritic))
        .Run();
  });
}

// Replaces the bookmark in one transaction; moves are numbered from ply 1, so three moves are
// stored as plies 1, 2 and 3.
void TBook45::SaveBookmark(const ChessBoardType& startingBoard,
                           const std::vector<ChessMoveType>& moves) {
  Shown([&] {
    sql::Transaction t(fConnection);
    DeleteBookmark();
    for (std::size_t i = 0; i < moves.size(); ++i) AddBookmarkPastMove(int(i) + 1, moves[i]);
    AddBookmarkPosition(startingBoard);
    t.Commit();
  });
}

// The stored key is checked by StoredBoard; board changes only when a row is read.
bool TBook45::ReadBookmarkPosition(ChessBoardType& board) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare("SELECT * FROM tBookmarkPosition");
    if (!s.Step()) return false;
    const ChessBoardType found = StoredBoard(s.Text("fboard"), "ReadBookmarkPosition");
    RequireNoSecondRow(s, "ReadBookmarkPosition");
    board = found;
    return true;
  });
}

// The four stored numbers are checked by IsValidStoredMove before the narrowing casts, so damaged
// values throw instead of wrapping.
bool TBook45::ReadBookmarkPastMove(int ply, ChessMoveType& move) {
  return Shown([&] {
    sql::Statement s = fConnection.Prepare("SELECT * FROM tBookmarkPastMoves WHERE fPly = :fPly");
    s.Bind(":fPly", ply);
    if (!s.Step()) return false;
    const std::int64_t from = s.Int("fFromSquare"), to = s.Int("fToSquare"),
                       promotion = s.Int("fPromotionPiece"), diacritic = s.Int("fDiacritic");
    RequireNoSecondRow(s, "ReadBookmarkPastMove");
    if (!IsValidStoredMove(from, to, promotion, diacritic))
      throw EDatabaseProblem("ReadBookmarkPastMove() read an invalid move for ply " +
                             std::to_string(ply) + ". The database is damaged.");
    move.FromSquare = SquareType(from);
    move.ToSquare = SquareType(to);
    move.PromotionPiece = PieceType(promotion);
    move.Diacritic = DiacriticType(diacritic);
    return true;
  });
}

// ---- training ----

int TBook45::GetNumberOfTrainingSuccessesForBoard(const ChessBoardType& board) {
  const std::string key = NormalizedKey(board);
  return Shown([&] {
    sql::Statement s =
        fConnection.Prepare("SELECT ftraining_successes FROM tTraining WHERE fboard = :fboard");
    s.Bind(":fboard", key);
    if (!s.Step()) return 0;
    const std::int64_t n = s.Int(0);
    RequireNoSecondRow(s, "GetNumberOfTrainingSuccessesForBoard");
    return int(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
  });
}

bool TBook45::TrainingBoardExists(const ChessBoardType& board) {
  const std::string key = NormalizedKey(board);
  return Shown([&] {
    sql::Statement s =
        fConnection.Prepare("SELECT ftraining_successes FROM tTraining WHERE fboard = :fboard");
    s.Bind(":fboard", key);
    if (!s.Step()) return false;
    RequireNoSecondRow(s, "TrainingBoardExists");
    return true;
  });
}

// Replaces any existing count with `successes` in one transaction.
void TBook45::SetThisBoardsTrainingSuccessTo(const ChessBoardType& board, int successes) {
  RequireWritable("SetThisBoardsTrainingSuccessTo");
  Shown([&] {
    sql::Transaction t(fConnection);
    if (TrainingBoardExists(board)) TrainingDeleteBoard(board);
    fConnection
        .Prepare(
            "INSERT INTO tTraining (fboard, ftraining_successes) VALUES (:fboard, "
            ":ftraining_successes)")
        .Bind(":fboard", NormalizedKey(board))
        .Bind(":ftraining_successes", successes)
        .Run();
    t.Commit();
  });
  NoteWrite();
}

// The count stops at INT32_MAX instead of overflowing; reading and writing run as separate steps.
void TBook45::AddOneTrainingSuccessToBoard(const ChessBoardType& board) {
  const int n = GetNumberOfTrainingSuccessesForBoard(board);
  SetThisBoardsTrainingSuccessTo(board, n == INT32_MAX ? n : n + 1);
}

// Deletes the row for the board's normalised key, if there is one.
bool TBook45::TrainingDeleteBoard(const ChessBoardType& board) {
  Shown([&] {
    fConnection.Prepare("DELETE FROM tTraining WHERE fboard = :fboard")
        .Bind(":fboard", NormalizedKey(board))
        .Run();
  });
  return true;
}

void TBook45::RemoveAllTrainingSuccessFromBoard(const ChessBoardType& board) {
  TrainingDeleteBoard(board);
}

// Removes every training count.
void TBook45::ResetTraining() {
  Shown([&] { fConnection.Execute("DELETE FROM tTraining"); });
}

// Counts rows, that is normalised positions with a training count.
std::int64_t TBook45::NumberOfTrainingPositions() {
  return Shown(
      [&] { return fConnection.QueryInt("SELECT COUNT(*) AS fcount_result FROM tTraining"); });
}

}  // namespace tav
