// The SQLite access layer: open flags, named parameters, the statement
// cache, transactions and error texts.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "store/sqlite.h"
#include "support.h"

namespace tav::test {
namespace {

using sql::Connection;
using sql::OpenMode;
using sql::SqliteError;
using sql::Statement;
using sql::Transaction;

// Each test gets its own temporary directory, so the path t.db never exists before the test
// creates it.
class SqliteLayer : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = (dir / "t.db").string();
  // The table is made through a kCreate connection, and a separate kReadWrite connection is
  // returned. That second open works only because the create step already made the file. The
  // creating connection goes out of scope when Make returns.
  Connection Make() {
    Connection c(path, OpenMode::kCreate);
    c.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v INT)");
    return Connection(path, OpenMode::kReadWrite);
  }
};

TEST_F(SqliteLayer, ReadWriteNeverCreatesAMissingFile) {
  // Neither non-creating mode may make the file. Each one must throw, leave the connection closed
  // and leave nothing on disk.
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly}) {
    Connection c;
    EXPECT_THROW(c.Open(path, mode), SqliteError);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  Connection c(path, OpenMode::kCreate);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SqliteLayer, ReadOnlyConnectionRefusesWritesWithSqliteText) {
  Make();
  Connection ro(path, OpenMode::kReadOnly);
  EXPECT_TRUE(ro.IsReadOnly());
  try {
    ro.Execute("INSERT INTO t VALUES ('a', 1)");
    FAIL() << "write on a read-only connection succeeded";
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "attempt to write a readonly database");
    // Code() may carry SQLite's extended result bits, so it is masked with 0xff to compare only
    // the primary code.
    EXPECT_EQ(e.Code() & 0xff, SQLITE_READONLY);
    EXPECT_EQ(e.Sql(), "INSERT INTO t VALUES ('a', 1)");
  }
}

TEST_F(SqliteLayer, NamedParametersRoundTripTextExactly) {
  Connection c = Make();
  // Quotes, trailing blanks and SQL-looking text are data, never statement text.
  const std::vector<std::string> keys = {
      "plain", "it's", "trailing   ", "x'); DROP TABLE t; --", std::string("nul\0inside", 10), ""};
  // Row i stores i as v, so reading v back proves that the lookup found the row of that exact key.
  // This includes the key with an embedded NUL and the empty key.
  for (size_t i = 0; i < keys.size(); ++i)
    c.Prepare("INSERT INTO t (k, v) VALUES (:k, :v)").Bind(":k", keys[i]).Bind(":v", int(i)).Run();
  for (size_t i = 0; i < keys.size(); ++i) {
    Statement s = c.Prepare("SELECT k, v FROM t WHERE k = :k");
    s.Bind(":k", keys[i]);
    ASSERT_TRUE(s.Step()) << i;
    EXPECT_EQ(s.Text("k"), keys[i]);
    EXPECT_EQ(s.Int("v"), int64_t(i));
    // A second Step that returns false shows that exactly one row matched each key.
    EXPECT_FALSE(s.Step());
  }
  EXPECT_TRUE(sql::TableExists(c, "t"));
}

// Text reads back as the UTF-8 that was bound, whatever encoding the file
// keeps its text in.
TEST_F(SqliteLayer, TextReadsBackAsUtf8InEveryFileEncoding) {
  // The explicit length 11 keeps the embedded NUL and the character after it. Without it the
  // string would end at the NUL.
  const std::string text = std::string("Caf\xc3\xa9 \xe2\x99\x9e\0x", 11);
  for (const char* encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
    const std::string file = (dir / (std::string(encoding) + ".db")).string();
    Connection c(file, OpenMode::kCreate);
    c.Execute(std::string("PRAGMA encoding = '") + encoding + "'");
    c.Execute("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)");
    c.Prepare("INSERT INTO t (k, v) VALUES (:k, :v)").Bind(":k", "a").Bind(":v", text).Run();
    // Row b holds empty text. ORDER BY k reads row a first.
    c.Prepare("INSERT INTO t (k, v) VALUES (:k, :v)").Bind(":k", "b").Bind(":v", "").Run();
    Statement s = c.Prepare("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Text(0), text) << encoding;
    // Text and TextView must both return every byte, including the ones after the NUL.
    EXPECT_EQ(s.TextView(0), text) << encoding;
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.TextView(0), "") << encoding;
  }
}

TEST_F(SqliteLayer, UnknownParameterOrColumnIsAnError) {
  Connection c = Make();
  Statement s = c.Prepare("SELECT v FROM t WHERE k = :k");
  // ":key" is not a parameter of this statement, so Bind throws instead of ignoring it.
  EXPECT_THROW(s.Bind(":key", "x"), SqliteError);
  s.Bind(":k", "x");
  EXPECT_FALSE(s.Step());
  // Only v is a result column, so a lookup of k by name fails.
  EXPECT_THROW(s.Column("k"), SqliteError);
}

TEST_F(SqliteLayer, OnlyOneStatementPerText) {
  Connection c = Make();
  // The second statement after the semicolon is refused at prepare time, so DROP never runs, as
  // the TableExists check below confirms.
  EXPECT_THROW(c.Prepare("SELECT 1; DROP TABLE t"), SqliteError);
  EXPECT_THROW(c.Prepare("   "), SqliteError);
  EXPECT_TRUE(sql::TableExists(c, "t"));
  // Blanks, semicolons and comments after the statement are fine.
  EXPECT_EQ(c.QueryInt("SELECT 7;  -- seven\n /* done */ "), 7);
}

TEST_F(SqliteLayer, StatementCacheReusesCleanStatements) {
  Connection c = Make();
  const std::string q = "SELECT v FROM t WHERE k = :k";
  c.Execute("INSERT INTO t VALUES ('a', 1)");
  // The counts below are measured against this baseline, not against zero.
  const size_t before = c.CachedStatementCount();
  {
    Statement s = c.Prepare(q);
    s.Bind(":k", "a");
    ASSERT_TRUE(s.Step());
    // A second user of the same text while the first is mid-result gets its own statement.
    Statement t = c.Prepare(q);
    t.Bind(":k", "a");
    ASSERT_TRUE(t.Step());
    EXPECT_EQ(s.Int(0), 1);
  }
  // Both statements return to the cache when s and t go out of scope, which raises the count by
  // two.
  EXPECT_EQ(c.CachedStatementCount(), before + 2);
  // A statement from the cache starts with cleared bindings.
  Statement again = c.Prepare(q);
  // Taking one statement back out of the cache lowers the count by one.
  EXPECT_EQ(c.CachedStatementCount(), before + 1);
  EXPECT_FALSE(again.Step());  // :k is NULL, matching nothing
}

TEST_F(SqliteLayer, StatementsOutliveCloseAndReopenSafely) {
  Connection c = Make();
  Statement s = c.Prepare("SELECT count(*) FROM t");
  // The connection is closed while s still holds a statement prepared on it.
  c.Close();
  EXPECT_FALSE(c.IsOpen());
  EXPECT_THROW(c.Prepare("SELECT 1"), SqliteError);
  c.Open(path, OpenMode::kReadWrite);
  { Statement old = std::move(s); }  // finalised, not handed to the new connection
  // The reopened connection's cache starts empty and receives nothing from the old statement.
  EXPECT_EQ(c.CachedStatementCount(), 0u);
  EXPECT_EQ(c.QueryInt("SELECT count(*) FROM t"), 0);
}

TEST_F(SqliteLayer, TransactionsCommitRollBackAndNest) {
  Connection c = Make();
  {
    // This transaction is never committed, so its insert is rolled back when it leaves scope.
    Transaction t(c);
    c.Execute("INSERT INTO t VALUES ('rolled', 1)");
    EXPECT_TRUE(c.InTransaction());
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(c.QueryInt("SELECT count(*) FROM t"), 0);

  {
    Transaction outer(c);
    c.Execute("INSERT INTO t VALUES ('kept', 1)");
    try {
      // The clash throws before inner.Commit. The inner transaction then rolls back its 'inner'
      // row, while the outer transaction and its 'kept' row stay alive.
      Transaction inner(c);
      c.Execute("INSERT INTO t VALUES ('inner', 2)");
      c.Execute("INSERT INTO t VALUES ('kept', 3)");  // primary key clash
      inner.Commit();
    } catch (const SqliteError& e) {
      EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed"), std::string::npos);
    }
    // The result is that only the row from before the failed inner block is committed.
    outer.Commit();
  }
  Statement s = c.Prepare("SELECT k FROM t ORDER BY k");
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.Text(0), "kept");
  EXPECT_FALSE(s.Step());
}

// Every transaction, nested or not, committed or rolled back, runs on the
// statements the cache already holds: a long session does not pile them up.
TEST_F(SqliteLayer, TransactionsReuseTheirCachedStatements) {
  Connection c = Make();
  // Each round inserts row i, and the inner transaction adds 1 to every v. The inner transaction
  // commits on even i, and the outer one commits unless i is a multiple of 3. For example, i = 3
  // rolls back both, and i = 4 commits both.
  const auto run = [&](int i) {
    Transaction outer(c);
    c.Prepare("INSERT INTO t (k, v) VALUES (:k, :v)")
        .Bind(":k", std::to_string(i))
        .Bind(":v", i)
        .Run();
    {
      Transaction inner(c);
      c.Execute("UPDATE t SET v = v + 1");
      if (i % 2 == 0) inner.Commit();
    }
    if (i % 3 != 0) outer.Commit();
  };
  run(1);
  run(2);
  run(3);
  // Rounds 1 to 3 have already taken the inner commit and rollback and the outer commit and
  // rollback, so their statements are in the cache before it is measured.
  const std::size_t cached = c.CachedStatementCount();
  for (int i = 4; i < 60; ++i) run(i);
  EXPECT_EQ(c.CachedStatementCount(), cached);
  // No transaction is left open. Of rounds 1 to 59, the 19 multiples of three were rolled back,
  // which leaves 40 rows.
  EXPECT_FALSE(c.InTransaction());
  // Rows of every third round were rolled back with their outer transaction.
  EXPECT_EQ(c.QueryInt("SELECT count(*) FROM t"), 59 - 59 / 3);
}

TEST_F(SqliteLayer, CommittedDataIsSeenByAnotherConnection) {
  Connection c = Make();
  Transaction t(c);
  c.Execute("INSERT INTO t VALUES ('x', 1)");
  Connection other(path, OpenMode::kReadOnly);
  // The read-only connection sees the table as it was until t commits.
  EXPECT_EQ(other.QueryInt("SELECT count(*) FROM t"), 0);
  t.Commit();
  EXPECT_EQ(other.QueryInt("SELECT count(*) FROM t"), 1);
}

TEST_F(SqliteLayer, TableExistsBindsTheName) {
  Connection c = Make();
  // Each name is compared as a bound value. Quoted text matches nothing, the lookup is
  // case-sensitive ("T" is not "t"), and sqlite_master has no row of its own.
  for (const char* name : {"t' OR '1'='1", "x'; DROP TABLE t; --", "T", "sqlite_master", ""})
    EXPECT_FALSE(sql::TableExists(c, name)) << name;
  EXPECT_TRUE(sql::TableExists(c, "t"));
}

TEST_F(SqliteLayer, OnlyReadOnlyPragmasFromTheFixedListRun) {
  Connection c = Make();
  // The value is written through Execute, because ReadPragma only reads.
  c.Execute("PRAGMA user_version=5;");
  EXPECT_EQ(sql::ReadPragma(c, "user_version"), "5");
  EXPECT_EQ(sql::ReadPragma(c, "encoding"), "UTF-8");
  EXPECT_EQ(sql::ReadPragma(c, "quick_check"), "ok");
  for (const char* bad : {"user_version=7", "user_version; DROP TABLE t", "journal_mode=WAL",
                          "writable_schema", "", "USER_VERSION", "user_version "}) {
    EXPECT_FALSE(sql::IsReadablePragma(bad)) << bad;
    EXPECT_THROW(sql::ReadPragma(c, bad), SqliteError) << bad;
  }
  EXPECT_EQ(c.QueryInt("PRAGMA user_version"), 5);
  EXPECT_TRUE(sql::TableExists(c, "t"));
  // Reading journal_mode is allowed even though assigning it was refused above.
  EXPECT_EQ(sql::ReadPragma(c, "journal_mode"), "delete");
}

}  // namespace
}  // namespace tav::test
