#pragma once
// A thin RAII layer over the SQLite C API, shared by every database file of
// the program (ebooks, game indexes, game trees).
//
// - Connection: one open database file, opened with explicit flags.
// - Statement: one prepared statement with named parameters (":name"). Handed
//   out by Connection::Prepare from a cache keyed by the SQL text; when the
//   Statement object goes, the prepared statement is reset, its bindings are
//   cleared and it returns to the cache for the next user of the same text.
// - Transaction: a guard that commits on Commit() and rolls back otherwise.
//   It uses savepoints, so guards nest (also inside a batch transaction).
// - SqliteError: a failing call, carrying sqlite3_errmsg and the SQL text.
//
// Each Prepare accepts exactly one statement: SQL text with anything but
// blanks after the first statement is refused, so text can never smuggle in
// a second statement.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tav::sql {

class SqliteError : public EDatabaseProblem {
 public:
  // what() is the text SQLite gave for the failure.
  SqliteError(const std::string& message, int code, std::string sql)
      : EDatabaseProblem(message), fCode(code), fSql(std::move(sql)) {}
  int Code() const { return fCode; }  // extended result code (or SQLITE_MISUSE for our own checks)
  // The file's content is damaged (SQLITE_CORRUPT), as opposed to a file
  // that cannot be read or written at all.
  bool DamagedFile() const;
  const std::string& Sql() const { return fSql; }
  // Set by the code that showed the error to the user (the ebook store shows
  // each failing statement as it happens), so that no caller further up
  // shows it a second time.
  void MarkShown() { fShown = true; }
  bool Shown() const { return fShown; }

 private:
  int fCode;
  std::string fSql;
  bool fShown = false;
};

// Whether the user has seen this error already: an SqliteError marked as
// shown. Every other error still needs showing by whoever catches it.
bool AlreadyShown(const std::exception& e);

enum class OpenMode {
  // An existing file; a missing file is an error, never a new empty one. A
  // file that may not be written (MayWriteFile) is opened read-only.
  kReadWrite,
  kReadOnly,  // an existing file that is never written
  kCreate,    // read and write, creating the file when it does not exist
};

struct ConnectionCore;  // shared by a connection and the statements it handed out
struct StatementText;   // one SQL text: its idle statements and the names resolved in it

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binding by name (":fboard"). A name the statement does not have is an
  // error, so a misspelt parameter cannot silently stay NULL.
  Statement& Bind(std::string_view name, std::int64_t value);
  Statement& Bind(std::string_view name, int value) { return Bind(name, std::int64_t{value}); }
  Statement& Bind(std::string_view name, std::string_view text);
  Statement& Bind(std::string_view name, const char* text) {
    return Bind(name, std::string_view(text));
  }
  Statement& Bind(std::string_view name, const std::string& text) {
    return Bind(name, std::string_view(text));
  }
  Statement& BindNull(std::string_view name);
  // Binds text without copying it, for bulk writers that bind their own
  // locals: the bytes must stay valid and unchanged until the statement has
  // run to the end (Run) or goes.
  Statement& BindUncopied(std::string_view name, std::string_view text);

  // Steps once: true when a row is available, false when the statement is done.
  bool Step();
  // Steps to the end, for statements that return no rows.
  void Run();
  // Rewinds the statement (bindings are kept) so it can run again.
  void Rewind();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // Index of a result column by name; an unknown name is an error. Names
  // found once are remembered for every statement of the same SQL text.
  int Column(std::string_view name) const;
  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  std::string Text(int column) const;  // exactly as stored, never trimmed; NULL gives ""
  // The same bytes without a copy; valid until the next Step, Rewind or the
  // statement goes.
  std::string_view TextView(int column) const;
  std::int64_t Int(std::string_view name) const { return Int(Column(name)); }
  std::string Text(std::string_view name) const { return Text(Column(name)); }

  const std::string& Sql() const;

 private:
  friend class Connection;
  Statement(std::shared_ptr<ConnectionCore> core, sqlite3_stmt* stmt,
            std::shared_ptr<StatementText> text);
  [[noreturn]] void Fail(int rc) const;
  int ParameterIndex(std::string_view name) const;
  void Release() noexcept;

  std::shared_ptr<ConnectionCore> fCore;
  sqlite3_stmt* fStmt = nullptr;
  std::shared_ptr<StatementText> fText;
};

// One thread at a time may use a connection and its statements.
class Connection {
 public:
  Connection();
  Connection(const std::string& path, OpenMode mode);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens a file; an open connection is closed first. Throws SqliteError.
  // A read-only open that meets the journal of a change that never finished
  // (the writer was killed) has it rolled back first, through a short
  // read-write connection, when the file and its folder may be written;
  // otherwise it throws SqliteError with code SQLITE_READONLY_ROLLBACK.
  void Open(const std::string& path, OpenMode mode);
  // Closes the file. Statements still alive are finalised when they go.
  void Close() noexcept;
  bool IsOpen() const;
  // How long a statement waits for another connection's lock before it fails
  // with "database is locked" (5 seconds from Open).
  void SetBusyTimeout(int milliseconds);
  const std::string& Path() const;
  // True when the connection cannot write (opened read-only, or the file is write-protected).
  bool IsReadOnly() const;
  // True while a transaction is open (outside autocommit).
  bool InTransaction() const;

  // A prepared statement for one SQL statement, taken from the cache when an
  // idle one with the same text exists.
  Statement Prepare(const std::string& sql);
  // Prepares, runs to the end and returns the number of rows changed.
  int Execute(const std::string& sql);
  // The first column of the first row as an integer (0 without a row).
  std::int64_t QueryInt(const std::string& sql);
  // Number of prepared statements kept in the cache, for tests.
  std::size_t CachedStatementCount() const;

  sqlite3* Handle() const;

 private:
  friend class Transaction;
  std::shared_ptr<ConnectionCore> fCore;
};

// Savepoint-based transaction guard: nests, commits on Commit(), rolls back
// on destruction otherwise (for example when an exception passes).
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Connection& fConnection;
  std::shared_ptr<ConnectionCore> fCore;  // the connection's file when the guard began
  std::string fName;
  bool fDone = false;
};

// True when the database has a table of that name; the name is bound as a
// parameter, never placed in the statement text.
bool TableExists(Connection& connection, std::string_view name);

// Names accepted by ReadPragma: pragmas that only report a value.
bool IsReadablePragma(std::string_view name);
// "PRAGMA <name>" for a name of the fixed list above, first column of the
// first row as text ("" without a row). Any other name throws SqliteError
// without running anything.
std::string ReadPragma(Connection& connection, std::string_view name);

}  // namespace tav::sql
