#include "store/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/output_file.h"

namespace tav::sql {

struct StatementText {
  explicit StatementText(std::string text) : sql(std::move(text)) {}
  std::string sql;
  std::vector<sqlite3_stmt*> idle;
  // Parameter and column indexes by name, the same for every statement
  // prepared from this text (columns are checked again on use: a changed
  // table can change what "*" stands for).
  std::vector<std::pair<std::string, int>> parameters;
  std::vector<std::pair<std::string, int>> columns;
};

struct ConnectionCore {
  sqlite3* db = nullptr;
  std::string path;
  std::unordered_map<std::string, std::shared_ptr<StatementText>> texts;
  int savepointDepth = 0;  // savepoints of Transaction guards now open

  void CloseDb() noexcept {
    for (auto& [sql, text] : texts) {
      for (sqlite3_stmt* s : text->idle) sqlite3_finalize(s);
      text->idle.clear();
    }
    texts.clear();
    if (db) sqlite3_close_v2(db);  // deferred until statements still in use are finalised
    db = nullptr;
    path.clear();
  }
  ~ConnectionCore() { CloseDb(); }
};

bool SqliteError::DamagedFile() const {
  return (fCode & 0xff) == SQLITE_CORRUPT;
}

namespace {

[[noreturn]] void Throw(sqlite3* db, int rc, const std::string& sql) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  throw SqliteError(message, code, sql);
}

bool OnlyBlanksAndComments(const char* tail) {
  const char* p = tail;
  while (*p) {
    if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      if (!end) return true;  // an unterminated comment runs to the end
      p = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

ConnectionCore& OpenCore(const std::shared_ptr<ConnectionCore>& core, const char* what) {
  if (!core || !core->db) throw SqliteError("The database is not open.", SQLITE_MISUSE, what);
  return *core;
}

}  // namespace

// ---- Statement ----

Statement::Statement(std::shared_ptr<ConnectionCore> core, sqlite3_stmt* stmt,
                     std::shared_ptr<StatementText> text)
    : fCore(std::move(core)), fStmt(stmt), fText(std::move(text)) {}

Statement::Statement(Statement&& other) noexcept
    : fCore(std::move(other.fCore)), fStmt(other.fStmt), fText(std::move(other.fText)) {
  other.fStmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    Release();
    fCore = std::move(other.fCore);
    fStmt = other.fStmt;
    fText = std::move(other.fText);
    other.fStmt = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  Release();
}

void Statement::Release() noexcept {
  if (!fStmt) return;
  // A statement whose connection was closed (or reopened on another file)
  // is finalised; otherwise it goes back to the cache, clean.
  if (fCore && fCore->db && sqlite3_db_handle(fStmt) == fCore->db) {
    sqlite3_reset(fStmt);
    sqlite3_clear_bindings(fStmt);
    try {
      fText->idle.push_back(fStmt);
    } catch (...) {
      sqlite3_finalize(fStmt);
    }
  } else {
    sqlite3_finalize(fStmt);
  }
  fStmt = nullptr;
}

const std::string& Statement::Sql() const {
  static const std::string kNone;
  return fText ? fText->sql : kNone;
}

void Statement::Fail(int rc) const {
  Throw(fStmt ? sqlite3_db_handle(fStmt) : nullptr, rc, Sql());
}

int Statement::ParameterIndex(std::string_view name) const {
  for (const auto& [known, index] : fText->parameters) {
    if (known == name) return index;
  }
  std::string n(name);
  int index = sqlite3_bind_parameter_index(fStmt, n.c_str());
  if (index == 0)
    throw SqliteError("The statement has no parameter " + n + ".", SQLITE_MISUSE, Sql());
  fText->parameters.emplace_back(std::move(n), index);
  return index;
}

Statement& Statement::Bind(std::string_view name, std::int64_t value) {
  int rc = sqlite3_bind_int64(fStmt, ParameterIndex(name), value);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::Bind(std::string_view name, std::string_view text) {
  int rc = sqlite3_bind_text64(fStmt, ParameterIndex(name), text.data(), text.size(),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::BindUncopied(std::string_view name, std::string_view text) {
  int rc = sqlite3_bind_text64(fStmt, ParameterIndex(name), text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::BindNull(std::string_view name) {
  int rc = sqlite3_bind_null(fStmt, ParameterIndex(name));
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(fStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Read the message before the reset that lets the statement run again.
  std::string message = sqlite3_errmsg(sqlite3_db_handle(fStmt));
  int code = sqlite3_extended_errcode(sqlite3_db_handle(fStmt));
  sqlite3_reset(fStmt);
  throw SqliteError(message, code, Sql());
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Rewind() {
  sqlite3_reset(fStmt);
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(fStmt);
}

std::string Statement::ColumnName(int column) const {
  const char* n = sqlite3_column_name(fStmt, column);
  return n ? n : "";
}

int Statement::Column(std::string_view name) const {
  const int n = sqlite3_column_count(fStmt);
  const auto named = [&](int i) {
    const char* c = sqlite3_column_name(fStmt, i);
    return c && name == c;
  };
  for (auto& [known, index] : fText->columns) {
    if (known != name) continue;
    if (index < n && named(index)) return index;
    for (int i = 0; i < n; ++i) {
      if (named(i)) return index = i;
    }
    break;
  }
  for (int i = 0; i < n; ++i) {
    if (named(i)) {
      fText->columns.emplace_back(std::string(name), i);
      return i;
    }
  }
  throw SqliteError("The result has no column " + std::string(name) + ".", SQLITE_MISUSE, Sql());
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(fStmt, column) == SQLITE_NULL;
}

std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(fStmt, column);
}

std::string Statement::Text(int column) const {
  return std::string(TextView(column));
}

std::string_view Statement::TextView(int column) const {
  const unsigned char* t = sqlite3_column_text(fStmt, column);
  if (!t) return {};
  return std::string_view(reinterpret_cast<const char*>(t),
                          static_cast<std::size_t>(sqlite3_column_bytes(fStmt, column)));
}

// ---- Connection ----

Connection::Connection() : fCore(std::make_shared<ConnectionCore>()) {}

Connection::Connection(const std::string& path, OpenMode mode) : Connection() {
  Open(path, mode);
}

Connection::~Connection() {
  Close();
}

namespace {

constexpr int kBusyTimeoutMs = 5000;

sqlite3* OpenHandle(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int code = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close_v2(db);
    throw SqliteError(message + ": " + path, code, "");
  }
  sqlite3_extended_result_codes(db, 1);
  // Another process (tavolin-cli next to the program) may hold the file briefly.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

// Reads the file header, which is when SQLite looks for the journal of an
// unfinished change. Other failures (a file that is no database) are left
// to the first statement of the caller.
bool LeftInTheMiddleOfAChange(sqlite3* db) {
  sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  return sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK;
}

// A read-only connection cannot roll back a journal left by a writer that
// was killed; one read-write connection that reads the file does.
sqlite3* OpenReadOnly(const std::string& path, int flags) {
  sqlite3* db = OpenHandle(path, flags | SQLITE_OPEN_READONLY);
  if (!LeftInTheMiddleOfAChange(db)) return db;
  sqlite3_close_v2(db);
  if (!MayWriteFile(path))
    throw SqliteError(
        "The file was left in the middle of a change that never finished, and it "
        "cannot be written to undo the change: " +
            path,
        SQLITE_READONLY_ROLLBACK, "");
  sqlite3* writer = OpenHandle(path, flags | SQLITE_OPEN_READWRITE);
  const int rc = sqlite3_exec(writer, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(writer);
    const int code = sqlite3_extended_errcode(writer);
    sqlite3_close_v2(writer);
    throw SqliteError(message + ": " + path, code, "");
  }
  sqlite3_close_v2(writer);
  return OpenHandle(path, flags | SQLITE_OPEN_READONLY);
}

}  // namespace

void Connection::Open(const std::string& path, OpenMode mode) {
  // Once per process, before SQLite starts: without its allocation
  // statistics every allocation of SQLite skips a global mutex. Nothing here
  // reads those statistics.
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
  Close();
  // Without SQLITE_OPEN_URI a file name is never read as a URI. A connection
  // is used by one thread at a time, so SQLite's own locking is not needed.
  const int flags = SQLITE_OPEN_NOMUTEX;
  sqlite3* db = nullptr;
  switch (mode) {
    case OpenMode::kReadWrite:
      db = MayWriteFile(path) ? OpenHandle(path, flags | SQLITE_OPEN_READWRITE)
                              : OpenReadOnly(path, flags);
      break;
    case OpenMode::kReadOnly:
      db = OpenReadOnly(path, flags);
      break;
    case OpenMode::kCreate:
      db = OpenHandle(path, flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      break;
  }
  fCore = std::make_shared<ConnectionCore>();
  fCore->db = db;
  fCore->path = path;
}

void Connection::Close() noexcept {
  if (fCore) fCore->CloseDb();
}

void Connection::SetBusyTimeout(int milliseconds) {
  if (IsOpen()) sqlite3_busy_timeout(fCore->db, milliseconds);
}

bool Connection::IsOpen() const {
  return fCore && fCore->db;
}

const std::string& Connection::Path() const {
  return fCore->path;
}

bool Connection::IsReadOnly() const {
  return IsOpen() && sqlite3_db_readonly(fCore->db, "main") == 1;
}

bool Connection::InTransaction() const {
  return IsOpen() && !sqlite3_get_autocommit(fCore->db);
}

sqlite3* Connection::Handle() const {
  return fCore ? fCore->db : nullptr;
}

Statement Connection::Prepare(const std::string& sql) {
  ConnectionCore& core = OpenCore(fCore, sql.c_str());
  auto it = core.texts.find(sql);
  if (it != core.texts.end() && !it->second->idle.empty()) {
    sqlite3_stmt* s = it->second->idle.back();
    it->second->idle.pop_back();
    return Statement(fCore, s, it->second);
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(core.db, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Throw(core.db, rc, sql);
  }
  if (!stmt) throw SqliteError("The SQL text holds no statement.", SQLITE_MISUSE, sql);
  if (tail && !OnlyBlanksAndComments(tail)) {
    sqlite3_finalize(stmt);
    throw SqliteError("The SQL text holds more than one statement.", SQLITE_MISUSE, sql);
  }
  if (it == core.texts.end()) {
    try {
      it = core.texts.emplace(sql, std::make_shared<StatementText>(sql)).first;
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
  }
  return Statement(fCore, stmt, it->second);
}

int Connection::Execute(const std::string& sql) {
  Statement s = Prepare(sql);
  s.Run();
  return sqlite3_changes(fCore->db);
}

std::int64_t Connection::QueryInt(const std::string& sql) {
  Statement s = Prepare(sql);
  return s.Step() ? s.Int(0) : 0;
}

std::size_t Connection::CachedStatementCount() const {
  std::size_t n = 0;
  if (fCore)
    for (const auto& [sql, text] : fCore->texts) n += text->idle.size();
  return n;
}

// ---- Transaction ----

// Savepoints are named by their nesting depth on the connection, so that the
// statements of every transaction come back from the cache instead of piling
// up in it with a new name each time.
Transaction::Transaction(Connection& connection)
    : fConnection(connection), fCore(connection.fCore) {
  if (!fCore) throw SqliteError("The database is not open.", SQLITE_MISUSE, "SAVEPOINT");
  fName = "tav_" + std::to_string(fCore->savepointDepth + 1);
  fConnection.Execute("SAVEPOINT " + fName);
  ++fCore->savepointDepth;
}

void Transaction::Commit() {
  if (fDone) return;
  fConnection.Execute("RELEASE SAVEPOINT " + fName);
  fDone = true;
  --fCore->savepointDepth;
}

Transaction::~Transaction() {
  if (fDone) return;
  --fCore->savepointDepth;
  if (!fConnection.IsOpen()) return;
  try {
    fConnection.Execute("ROLLBACK TO SAVEPOINT " + fName);
    fConnection.Execute("RELEASE SAVEPOINT " + fName);
  } catch (const SqliteError&) {
    // SQLite already rolled the whole transaction back (for example after a full disk).
  }
}

// ---- helpers ----

bool TableExists(Connection& connection, std::string_view name) {
  Statement s =
      connection.Prepare("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=:name");
  s.Bind(":name", name);
  return s.Step() && s.Int(0) > 0;
}

namespace {
// Pragmas that only read a value; none of them changes the file.
constexpr std::array<std::string_view, 20> kReadablePragmas = {
    "application_id",  "auto_vacuum",  "cache_size",         "checkpoint_fullfsync",
    "encoding",        "foreign_keys", "freelist_count",     "fullfsync",
    "integrity_check", "journal_mode", "journal_size_limit", "locking_mode",
    "page_count",      "page_size",    "quick_check",        "schema_version",
    "synchronous",     "temp_store",   "user_version",       "wal_autocheckpoint"};
}  // namespace

bool IsReadablePragma(std::string_view name) {
  return std::find(kReadablePragmas.begin(), kReadablePragmas.end(), name) !=
         kReadablePragmas.end();
}

std::string ReadPragma(Connection& connection, std::string_view name) {
  if (!IsReadablePragma(name))
    throw SqliteError("\"" + std::string(name) + "\" is not a pragma that can be read here.",
                      SQLITE_MISUSE, "");
  Statement s = connection.Prepare("PRAGMA " + std::string(name));
  return s.Step() ? s.Text(0) : "";
}

bool AlreadyShown(const std::exception& e) {
  const auto* error = dynamic_cast<const SqliteError*>(&e);
  return error && error->Shown();
}

}  // namespace tav::sql
