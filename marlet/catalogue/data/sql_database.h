#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A small wrapper over the SQLite library, which is loaded at run time on the first open.
namespace ovix::marlet {

inline constexpr int kSqlWrapperError = 1000;
inline constexpr int kDefaultBusyTimeout = 60000;

// The standard name of an SQLite result code, "SQL_WRAPPER_ERROR" for the wrapper's own.
const char* SqliteErrorName(int code);

// Every failure of SQLite or of the wrapper. The message is "<name>[<code>]: <text>".
class SqlException {
 public:
  SqlException(int code, std::string_view text);
  virtual ~SqlException() = default;

  int code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  int code_;
  std::string message_;
};

struct SqliteFunctions;

// The loaded library. When it cannot be loaded, or lacks one of its functions, `on_failure` runs
// (a message box in the product) and every open reports the database as not open; the next open
// tries again.
struct SqliteLibraryOptions {
  std::wstring file = L"sqlite3dll.dll";
  std::function<void()> on_failure;
};
// For tests: another file name or failure notice. Takes effect at the next load attempt.
void SetSqliteLibraryOptions(SqliteLibraryOptions options);
// Null when the library is not available; loads it on the first call that finds it.
const SqliteFunctions* SqliteLibrary();

// The rows of one statement, positioned on the first row or at the end.
class SqlResultSet {
 public:
  SqlResultSet(const SqliteFunctions& sqlite, sqlite3* database, sqlite3_stmt* statement,
               bool at_end);
  SqlResultSet(SqlResultSet&& other) noexcept;
  SqlResultSet& operator=(SqlResultSet&&) = delete;
  virtual ~SqlResultSet();

  bool AtEnd() const { return at_end_; }
  void NextRow();
  int IntField(int column, int fallback = 0) const;
  // Valid until the next step.
  std::string_view TextField(int column, std::string_view fallback = {}) const;
  int ColumnType(int column) const;
  void Release();

 private:
  void CheckStatement() const;
  [[noreturn]] void FailStep();

  const SqliteFunctions* sqlite_;
  sqlite3* database_;
  sqlite3_stmt* statement_;
  bool at_end_;
  int column_count_;
};

// One connection. Not locked: its owner decides the thread.
class SqlDatabase {
 public:
  SqlDatabase() = default;
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;
  virtual ~SqlDatabase() { Close(); }

  // True when open afterwards, false when the library is not available. Throws when SQLite
  // refuses the file; the refused connection is closed again.
  bool Open(std::string_view utf8_file_name);
  void Close();
  SqlResultSet Query(std::string_view utf8_sql);

  bool is_open() const { return open_; }
  const std::string& file_name() const { return file_name_; }

 private:
  static constexpr size_t kMaxFileName = 1023;

  std::string file_name_;
  sqlite3* connection_ = nullptr;
  bool open_ = false;
  const SqliteFunctions* sqlite_ = nullptr;
};

}  // namespace ovix::marlet
