/*
 * Wraps SQLite's default VFS so tests can make writes and syncs fail on demand. TFaultVfs
 * registers a ShimVfs as the new default. Its xOpen lays each file out as a ShimFile header
 * followed by the lower VFS's own file record. Every I/O method forwards to that inner file, but
 * writes and syncs first ask the owning TFaultVfs, whose atomic counters and limits decide between
 * passing the call on and returning SQLITE_FULL or SQLITE_IOERR_FSYNC. LeaveUnfinishedChange and
 * RunSql work on database files through their own connections.
 */
#include "sqlite_faults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace tav::test {
namespace {

// The shim's file: its own header, then the file of the VFS below.
struct ShimFile {
  // Must stay the first member: SQLite passes a pointer to the start of the block, and every cast
  // to ShimFile* relies on that pointer being the start of this struct.
  sqlite3_file base;
  // Points into the same block SQLite allocated, right after this struct (set in ShimOpen), so it
  // is never freed separately.
  sqlite3_file* real;
  TFaultVfs* owner;
};

sqlite3_file* Real(sqlite3_file* f) {
  return reinterpret_cast<ShimFile*>(f)->real;
}

int ShimClose(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
int ShimRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int ShimWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  // A refused write returns SQLITE_FULL before the inner file is touched, so none of its bytes
  // land; AllowWrite counts only the writes it lets through.
  if (!reinterpret_cast<ShimFile*>(f)->owner->AllowWrite(amount)) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file* f, int flags) {
  if (!reinterpret_cast<ShimFile*>(f)->owner->AllowSync()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int ShimLock(sqlite3_file* f, int lock) {
  return Real(f)->pMethods->xLock(Real(f), lock);
}
int ShimUnlock(sqlite3_file* f, int lock) {
  return Real(f)->pMethods->xUnlock(Real(f), lock);
}
int ShimCheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int ShimFileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int ShimSectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int ShimDeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShimShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShimShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int ShimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int ShimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// iVersion 3, with the methods in the order sqlite3_io_methods declares them, through xFetch and
// xUnfetch.
const sqlite3_io_methods kShimMethods = {3,
                                         ShimClose,
                                         ShimRead,
                                         ShimWrite,
                                         ShimTruncate,
                                         ShimSync,
                                         ShimFileSize,
                                         ShimLock,
                                         ShimUnlock,
                                         ShimCheckReservedLock,
                                         ShimFileControl,
                                         ShimSectorSize,
                                         ShimDeviceCharacteristics,
                                         ShimShmMap,
                                         ShimShmLock,
                                         ShimShmBarrier,
                                         ShimShmUnmap,
                                         ShimFetch,
                                         ShimUnfetch};

// The VFS below, kept beside the shim's own record.
struct ShimVfs {
  // First member, so the sqlite3_vfs* that SQLite hands to ShimOpen and the other VFS methods
  // casts back to ShimVfs*.
  sqlite3_vfs vfs;
  sqlite3_vfs* below;
  TFaultVfs* owner;
};

sqlite3_vfs* BelowOf(sqlite3_vfs* vfs) {
  return reinterpret_cast<ShimVfs*>(vfs)->below;
}

int ShimOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite allocates szOsFile bytes for file, which the constructor sets to sizeof(ShimFile) plus
  // the lower VFS's size, so the inner record fits just past this header.
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  shim->owner = reinterpret_cast<ShimVfs*>(vfs)->owner;
  sqlite3_vfs* below = BelowOf(vfs);
  const int rc = below->xOpen(below, name, shim->real, flags, outFlags);
  // SQLite calls xClose only on files whose methods are set.
  shim->base.pMethods = shim->real->pMethods ? &kShimMethods : nullptr;
  return rc;
}
int ShimDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  return BelowOf(vfs)->xDelete(BelowOf(vfs), name, syncDir);
}
int ShimAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return BelowOf(vfs)->xAccess(BelowOf(vfs), name, flags, out);
}
int ShimFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return BelowOf(vfs)->xFullPathname(BelowOf(vfs), name, size, out);
}

}  // namespace

TFaultVfs::TFaultVfs() {
  fBelow = sqlite3_vfs_find(nullptr);
  if (!fBelow) throw std::runtime_error("SQLite has no default VFS");
  // Copying the whole default record keeps its version, path limit and remaining methods
  // (randomness, sleep, time and so on); only the fields set below are replaced.
  auto* shim = new ShimVfs{*fBelow, fBelow, this};
  shim->vfs.szOsFile = int(sizeof(ShimFile)) + fBelow->szOsFile;
  shim->vfs.zName = "tav-faults";
  shim->vfs.pNext = nullptr;
  shim->vfs.xOpen = ShimOpen;
  shim->vfs.xDelete = ShimDelete;
  shim->vfs.xAccess = ShimAccess;
  shim->vfs.xFullPathname = ShimFullPathname;
  fVfs = &shim->vfs;
  sqlite3_vfs_register(fVfs, 1);
}

TFaultVfs::~TFaultVfs() {
  sqlite3_vfs_register(fBelow, 1);  // the default again
  sqlite3_vfs_unregister(fVfs);
  // fVfs is the address of the first member of the ShimVfs made in the constructor, so the cast
  // recovers that object.
  delete reinterpret_cast<ShimVfs*>(fVfs);
}

void TFaultVfs::FailWritesAfter(std::int64_t bytes) {
  // Limits are relative to what has already gone through: with 4096 bytes written,
  // FailWritesAfter(1000) sets the limit to 5096, and FailWritesAfter(0) refuses the next write of
  // one byte or more.
  fWriteLimit = fBytesWritten + bytes;
}

void TFaultVfs::FailSyncsAfter(int syncs) {
  fSyncLimit = fSyncs + syncs;
}

void TFaultVfs::Arm(const TDiskFault& fault) {
  // A negative field leaves that limit as it is rather than clearing it; Heal clears both.
  if (fault.bytes >= 0) FailWritesAfter(fault.bytes);
  if (fault.syncs >= 0) FailSyncsAfter(fault.syncs);
}

void TFaultVfs::Heal() {
  fWriteLimit = kNever;
  fSyncLimit = kNever;
}

bool TFaultVfs::AllowWrite(std::int64_t bytes) {
  // A write that would cross the limit is refused whole: at 5000 written and a limit of 5096, a
  // 4096-byte write fails while a 96-byte one passes.
  if (fBytesWritten + bytes > fWriteLimit) {
    ++fFailures;
    return false;
  }
  fBytesWritten += bytes;
  return true;
}

bool TFaultVfs::AllowSync() {
  // Syncs succeed until their total reaches fSyncLimit; with 3 made, FailSyncsAfter(2) lets
  // exactly two more through.
  if (fSyncs >= fSyncLimit) {
    ++fFailures;
    return false;
  }
  ++fSyncs;
  return true;
}

void LeaveUnfinishedChange(const std::string& path) {
  // A child process makes the change, so its abrupt end leaves the file as a crashed writer would
  // while the test process carries on.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    // A small page cache makes SQLite write changed pages into the file
    // before the commit, after saving their old content in the journal.
    const char* change =
        "PRAGMA cache_size=5; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < 3000) INSERT INTO tMainPosition (fboard, fcomments) SELECT "
        "printf('%070d', i), hex(randomblob(400)) FROM n;";
    const bool started =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, change, nullptr, nullptr, nullptr) == SQLITE_OK;
    // _exit skips destructors and atexit handlers, so the open connection is never closed and its
    // uncommitted journal stays on disk.
    _exit(started ? 0 : 1);  // no commit, no rollback, no clean-up
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change did not start";
  std::error_code ec;
  ASSERT_GT(std::filesystem::file_size(path + "-journal", ec), 0u) << "no journal stayed";
}

std::string RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string first;
  sqlite3_stmt* statement = nullptr;
  // sqlite3_prepare_v2 compiles only the first statement of sql; anything after it is not run.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    int rc = sqlite3_step(statement);
    // A NULL first column gives a null pointer and leaves first empty.
    if (rc == SQLITE_ROW && sqlite3_column_text(statement, 0))
      first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    // The remaining rows are stepped through so that a statement that writes runs to completion;
    // any end other than SQLITE_DONE fails the test.
    if (rc != SQLITE_DONE) ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    ADD_FAILURE() << sql << ": " << (db ? sqlite3_errmsg(db) : "cannot open " + path);
  }
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
  return first;
}

}  // namespace tav::test
