// Failures on the way to the file: full disks, failing syncs, another
// program holding the file, a writer killed in the middle of a change, files
// the user made read-only. Every failure reaches the caller, and the file
// keeps exactly what was committed.
#include <sqlite3.h>
#include <sys/stat.h>

#include "sqlite_faults.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

TPositionInformation Position(int i) {
  // Distinct positions for i < 320: one white rook on ranks 2 to 6, another
  // on rank 7.
  TPositionInformation info;
  info.Board = Fen("4k3/8/8/8/8/8/8/4K3 w - -");
  const int a = i % 40, b = i / 40;
  SetPiece(info.Board, (a / 8 + 1) * 10 + a % 8, kWhiteRook);
  SetPiece(info.Board, 60 + b, kWhiteRook);
  info.fComments = {std::string(200, char('a' + i % 26))};
  return info;
}

std::string IntegrityCheck(const std::string& path) {
  return RawText(path, "PRAGMA integrity_check");
}

std::int64_t Positions(const std::string& path) {
  return RawInt(path, "SELECT count(*) FROM tMainPosition");
}

class StoreFaults : public ::testing::Test {
 protected:
  void SetUp() override { NewEbook(path); }
  TempDir dir;
  std::string path = (dir / "faults.4MD").string();
  TFaultVfs vfs;  // made before every connection of the test, gone after them
};

// ---- commits of a batch ----

// Bytes that the commit of the second half of the batch writes (journal and
// ebook), measured on a copy without faults.
std::int64_t BytesOfTheSecondCommit(const std::string& copy, TFaultVfs& vfs) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(copy);
  TBook45Batch batch(book);
  for (int i = 0; i < 40; ++i) book.UpdateEverything(Position(i));
  batch.Commit();
  for (int i = 40; i < 120; ++i) book.UpdateEverything(Position(i));
  const std::int64_t before = vfs.BytesWritten();
  batch.End();
  return vfs.BytesWritten() - before;
}

// The failure of the last commit (End) or of one in the middle (Commit), at
// every stage of writing: the journal, the ebook, each sync. The caller gets
// the error, the batch is over, and the file holds the first commit.
TEST_F(StoreFaults, AFailedCommitIsReportedAndTheFileKeepsTheEarlierCommit) {
  const std::string copy = (dir / "measure.4MD").string();
  NewEbook(copy);
  const std::int64_t bytes = BytesOfTheSecondCommit(copy, vfs);
  ASSERT_GT(bytes, 40 * 200);
  const std::vector<TDiskFault> cases = {
      {"journal not written", 0, -1, "database or disk is full"},
      {"journal half written", bytes / 4, -1, "database or disk is full"},
      {"ebook half written", bytes * 3 / 4, -1, "database or disk is full"},
      {"last page", bytes - 1, -1, "database or disk is full"},
      {"journal not synced", -1, 0, "disk I/O error"},
      {"ebook not synced", -1, 1, "disk I/O error"},
  };
  for (bool last : {true, false}) {
    for (const TDiskFault& c : cases) {
      SCOPED_TRACE(c.name + (last ? ", last commit" : ", middle commit"));
      fs::remove(path);
      NewEbook(path);
      {
        ScriptedPrompts prompts;
        prompts.Expect("message", c.error);
        TBook45 book(prompts);
        book.OpenDatabase(path);
        TBook45Batch batch(book);
        for (int i = 0; i < 40; ++i) book.UpdateEverything(Position(i));
        ASSERT_TRUE(batch.Commit());
        for (int i = 40; i < 120; ++i) book.UpdateEverything(Position(i));
        vfs.Arm(c);
        try {
          last ? batch.End() : batch.Commit();
          ADD_FAILURE() << "the commit did not fail";
        } catch (const sql::SqliteError& e) {
          EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_FALSE(batch.Active());
        EXPECT_FALSE(book.InBatch());
        vfs.Heal();
        EXPECT_FALSE(book.Connection().InTransaction());
        EXPECT_EQ(book.NumberOfPositions(), 40);
      }
      EXPECT_EQ(IntegrityCheck(path), "ok");
      EXPECT_EQ(Positions(path), 40);
      EXPECT_FALSE(fs::exists(path + "-journal"));
    }
  }
}

// Another program reading the ebook past the busy time-out keeps the commit
// from happening: "database is locked" reaches the caller, and the batch's
// writes are rolled back instead of left hanging.
TEST_F(StoreFaults, AReaderHoldingTheFilePastTheBusyTimeOut) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  book.Connection().SetBusyTimeout(50);
  sql::Connection reader(path, sql::OpenMode::kReadOnly);
  reader.Execute("BEGIN");
  EXPECT_EQ(reader.QueryInt("SELECT count(*) FROM tMainPosition"), 0);
  TBook45Batch batch(book);
  for (int i = 0; i < 10; ++i) book.UpdateEverything(Position(i));
  prompts.Expect("message", "database is locked");
  try {
    batch.End();
    ADD_FAILURE() << "the commit did not fail";
  } catch (const sql::SqliteError& e) {
    EXPECT_EQ(e.Code() & 0xff, SQLITE_BUSY);
  }
  EXPECT_FALSE(book.Connection().InTransaction());
  reader.Execute("COMMIT");
  EXPECT_EQ(book.NumberOfPositions(), 0);
  book.UpdateEverything(Position(0));  // the ebook is not left locked
  EXPECT_EQ(Positions(path), 1);
}

// ---- single operations ----

// An operation outside a batch (the write-back of an edited position, a
// name with its transaction) fails whole and says so; the old record stays.
TEST_F(StoreFaults, AWriteBackOnAFullDiskFailsWholeAndSaysSo) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  TPositionInformation info = Position(0);
  book.UpdateEverything(info);
  info.fComments = {"edited"};
  for (int syncs : {-1, 0}) {
    SCOPED_TRACE(syncs < 0 ? "disk full" : "sync fails");
    const std::string error = syncs < 0 ? "database or disk is full" : "disk I/O error";
    syncs < 0 ? vfs.FailWritesAfter(0) : vfs.FailSyncsAfter(0);
    prompts.Expect("message", error);
    EXPECT_THROW(book.UpdateEverything(info), sql::SqliteError);
    prompts.Expect("message", error);
    EXPECT_THROW(book.UpdateBoardName(info.Board, "named"), sql::SqliteError);
    vfs.Heal();
  }
  TPositionInformation stored;
  stored.Board = info.Board;
  book.FillInEverything(stored);
  EXPECT_EQ(stored.fComments, Position(0).fComments);
  EXPECT_FALSE(book.BoardHasAName(info.Board));
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

// The transaction guard under every multi-statement operation: a commit
// that fails reaches the caller, and the guard rolls back when it goes.
TEST_F(StoreFaults, AFailedSavepointCommitReachesTheCaller) {
  sql::Connection c(path, sql::OpenMode::kReadWrite);
  {
    sql::Transaction t(c);
    c.Execute("INSERT INTO tBoardTag (fboard, ftag_number) VALUES ('x', 1)");
    vfs.FailSyncsAfter(0);
    EXPECT_THROW(t.Commit(), sql::SqliteError);
    vfs.Heal();
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(c.QueryInt("SELECT count(*) FROM tBoardTag"), 0);
}

TEST_F(StoreFaults, AnUpgradeOnAFullDiskLeavesTheOldVersion) {
  RawExecute(path, "PRAGMA user_version=105;");
  vfs.FailWritesAfter(0);
  {
    ScriptedPrompts prompts;
    prompts.Expect("message",
                   "faults.4MD\rThis database is in an older format. (data version 104/105) It "
                   "will be updated automatically.");
    prompts.Expect("message", "database or disk is full");
    TBook45 book(prompts);
    EXPECT_THROW(book.OpenDatabase(path), sql::SqliteError);
    EXPECT_FALSE(book.IsOpen());
  }
  vfs.Heal();
  EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 105);
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

// ---- a writer killed in the middle of a change ----

TEST_F(StoreFaults, AReadOnlyOpenRollsBackAChangeAKilledWriterLeft) {
  ScriptedPrompts prompts;
  {
    TBook45 book(prompts);
    book.OpenDatabase(path);
    book.UpdateEverything(Position(0));
  }
  LeaveUnfinishedChange(path);
  for (bool reference : {true, false}) {
    SCOPED_TRACE(reference ? "read-only" : "read and write");
    if (!reference) LeaveUnfinishedChange(path);
    TBook45 book(prompts);
    reference ? book.OpenDatabaseReadOnly(path) : book.OpenDatabase(path);
    EXPECT_EQ(book.NumberOfPositions(), 1);
    EXPECT_FALSE(fs::exists(path + "-journal"));
  }
  EXPECT_EQ(IntegrityCheck(path), "ok");
}

// When the file may not be written, the change cannot be undone: the open
// says why, and neither the file, its journal nor its permissions change.
TEST_F(StoreFaults, AnUnfinishedChangeInAFileThatMayNotBeWrittenIsExplained) {
  LeaveUnfinishedChange(path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string ebook = ReadFile(path), journal = ReadFile(path + "-journal");
  for (bool reference : {true, false}) {
    SCOPED_TRACE(reference ? "read-only" : "read and write");
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    try {
      reference ? book.OpenDatabaseReadOnly(path) : book.OpenDatabase(path);
      ADD_FAILURE() << "the ebook opened";
    } catch (const EDatabaseProblem& e) {
      EXPECT_EQ(e.what(), std::string("faults.4MD: ") + TBook45::kLeftInTheMiddleOfAChange);
    }
    EXPECT_FALSE(book.IsOpen());
  }
  EXPECT_TRUE(ReadFile(path) == ebook) << "the ebook changed";
  EXPECT_TRUE(ReadFile(path + "-journal") == journal) << "the journal changed";
  EXPECT_EQ(FileMode(path), 0444u);
}

// ---- files the user made read-only ----

TEST_F(StoreFaults, AReadOnlyFileIsUsedReadOnlyAndNeverMadeWritable) {
  {
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    book.OpenDatabase(path);
    book.UpdateEverything(Position(0));
  }
  RawExecute(path, "PRAGMA user_version=105;");  // an upgrade would write
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = ReadFile(path);
  {
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    book.OpenDatabase(path);
    EXPECT_TRUE(book.GetReadOnly());
    EXPECT_FALSE(book.EbookPreferences().ReadOnly);  // the stored flag is not touched
    EXPECT_EQ(book.NumberOfPositions(), 1);
    try {
      book.UpdateEverything(Position(1));
      ADD_FAILURE() << "the write went through";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), "UpdateEverything() Ebook was opened \"Read Only\"");
    }
    book.SetWindowState(2);
    book.SaveEbookPreferences();
  }
  EXPECT_EQ(FileMode(path), 0444u);
  EXPECT_TRUE(ReadFile(path) == before) << "the ebook changed";
  EXPECT_FALSE(fs::exists(path + "-journal"));
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ScriptedPrompts prompts;
  prompts.Expect("message",
                 "faults.4MD\rThis database is in an older format. (data version 104/105) It "
                 "will be updated automatically.");
  TBook45 book(prompts);
  book.OpenDatabase(path);
  EXPECT_FALSE(book.GetReadOnly());
}

}  // namespace
}  // namespace tav::test
