#pragma once
// Database files in trouble, for tests: a full disk, failing syncs, a writer
// killed in the middle of a change.
#include <atomic>
#include <cstdint>
#include <string>

struct sqlite3_vfs;

namespace tav::test {

// A SQLite VFS that fails on purpose, so that full disks and I/O errors can
// be tested on any machine without mounting file systems.
//
// While a TFaultVfs lives it is SQLite's default VFS: every connection
// opened meanwhile (in this process, on any thread) goes through it, a thin
// shim over the VFS that was the default before. Connections opened through
// it must be closed before it goes. Until a fault is armed it only counts.
// One way for the disk to fail, for tables of cases.
struct TDiskFault {
  std::string name;
  std::int64_t bytes = -1;  // writes fail after this many more bytes; -1: they go through
  int syncs = -1;           // syncs fail after this many more; -1: they go through
  std::string error;        // what SQLite then says
};

class TFaultVfs {
 public:
  TFaultVfs();
  ~TFaultVfs();
  TFaultVfs(const TFaultVfs&) = delete;
  TFaultVfs& operator=(const TFaultVfs&) = delete;

  // A disk that fills up: once `bytes` more bytes have been written to any
  // file (database or journal), writes fail with SQLITE_FULL.
  void FailWritesAfter(std::int64_t bytes);
  // Syncs fail with SQLITE_IOERR_FSYNC after `syncs` more have succeeded.
  void FailSyncsAfter(int syncs);
  // The failures of a case.
  void Arm(const TDiskFault& fault);
  // No more failures.
  void Heal();

  // Bytes written and syncs made through the shim since it was made.
  std::int64_t BytesWritten() const { return fBytesWritten; }
  int Syncs() const { return fSyncs; }
  // Writes and syncs refused so far.
  int Failures() const { return fFailures; }

  // For the shim's file methods.
  bool AllowWrite(std::int64_t bytes);
  bool AllowSync();

 private:
  static constexpr std::int64_t kNever = INT64_MAX;
  sqlite3_vfs* fVfs;
  sqlite3_vfs* fBelow;
  std::atomic<std::int64_t> fBytesWritten{0};
  std::atomic<std::int64_t> fWriteLimit{kNever};
  std::atomic<int> fSyncs{0};
  std::atomic<std::int64_t> fSyncLimit{kNever};
  std::atomic<int> fFailures{0};
};

// Leaves the database file as a writer killed in the middle of a change
// leaves it: a child process starts a large change in tMainPosition, lets
// part of it reach the file and ends without committing or rolling back.
// The journal it leaves behind is "hot": the next connection that reads the
// file must roll it back. Fails the test when no journal stays.
void LeaveUnfinishedChange(const std::string& path);

// Runs SQL on a database file directly, as another program would (to damage
// a record, say); the first column of the first row as text ("" without
// one). Fails the test on an error.
std::string RunSql(const std::string& path, const std::string& sql);

}  // namespace tav::test
