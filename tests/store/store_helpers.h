#pragma once
// Small helpers shared by the ebook store tests.
#include <string>

#include "store/book45.h"
#include "store/sqlite.h"
#include "support.h"

namespace tav::test {

// A new ebook file at path, made by the store itself.
inline std::string NewEbook(const std::filesystem::path& path) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.CreateDatabase(path.string());
  return path.string();
}

// The text of one value read straight from the file (not through the store).
inline std::string RawText(const std::string& path, const std::string& sql) {
  sql::Connection c(path, sql::OpenMode::kReadOnly);
  sql::Statement s = c.Prepare(sql);
  return s.Step() ? s.Text(0) : "<no row>";
}

inline std::int64_t RawInt(const std::string& path, const std::string& sql) {
  sql::Connection c(path, sql::OpenMode::kReadOnly);
  return c.QueryInt(sql);
}

inline void RawExecute(const std::string& path, const std::string& sql) {
  sql::Connection c(path, sql::OpenMode::kReadWrite);
  c.Execute(sql);
}

}  // namespace tav::test
