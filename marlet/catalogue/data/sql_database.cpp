#include "marlet/catalogue/data/sql_database.h"

#include <sqlite3.h>

#include <mutex>
#include <utility>

#include "common/base/format.h"
#include "common/base/module.h"

namespace ovix::marlet {

// The library's functions, bound by name. The wrapper calls a few of them; all must exist, or
// the file is not the library it claims to be.
struct SqliteFunctions {
  decltype(&sqlite3_free) free;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_prepare) prepare;
  decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
  decltype(&sqlite3_changes) changes;
  decltype(&sqlite3_column_type) column_type;
  decltype(&sqlite3_vmprintf) vmprintf;
  decltype(&sqlite3_column_name) column_name;
  decltype(&sqlite3_column_decltype) column_decltype;
  decltype(&sqlite3_close) close;
  decltype(&sqlite3_exec) exec;
  decltype(&sqlite3_bind_int) bind_int;
  decltype(&sqlite3_open) open;
  decltype(&sqlite3_column_count) column_count;
  decltype(&sqlite3_free_table) free_table;
  decltype(&sqlite3_bind_blob) bind_blob;
  decltype(&sqlite3_bind_double) bind_double;
  decltype(&sqlite3_bind_null) bind_null;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_errmsg) errmsg;
  decltype(&sqlite3_busy_timeout) busy_timeout;
  decltype(&sqlite3_column_int) column_int;
  decltype(&sqlite3_column_blob) column_blob;
  decltype(&sqlite3_column_bytes) column_bytes;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_get_table) get_table;
  decltype(&sqlite3_column_double) column_double;
  decltype(&sqlite3_mprintf) mprintf;
  decltype(&sqlite3_reset) reset;
};

namespace {

constexpr const char* kErrorNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE"};

void ShowLoadFailure() {
  MessageBoxW(nullptr, L"Load sqlitedll.dll failed.", L"Error!", MB_OK);
}

struct LoadedLibrary {
  std::mutex mutex;
  SqliteLibraryOptions options{.on_failure = ShowLoadFailure};
  // Never freed once bound: cursors and connections of any thread may outlive every caller.
  HMODULE module = nullptr;
  SqliteFunctions functions{};
  bool bound = false;
};

LoadedLibrary& Library() {
  static LoadedLibrary library;
  return library;
}

bool BindAll(HMODULE module, SqliteFunctions& f) {
  return base::BindExport(module, "sqlite3_free", f.free) &&
         base::BindExport(module, "sqlite3_bind_text", f.bind_text) &&
         base::BindExport(module, "sqlite3_prepare", f.prepare) &&
         base::BindExport(module, "sqlite3_last_insert_rowid", f.last_insert_rowid) &&
         base::BindExport(module, "sqlite3_changes", f.changes) &&
         base::BindExport(module, "sqlite3_column_type", f.column_type) &&
         base::BindExport(module, "sqlite3_vmprintf", f.vmprintf) &&
         base::BindExport(module, "sqlite3_column_name", f.column_name) &&
         base::BindExport(module, "sqlite3_column_decltype", f.column_decltype) &&
         base::BindExport(module, "sqlite3_close", f.close) &&
         base::BindExport(module, "sqlite3_exec", f.exec) &&
         base::BindExport(module, "sqlite3_bind_int", f.bind_int) &&
         base::BindExport(module, "sqlite3_open", f.open) &&
         base::BindExport(module, "sqlite3_column_count", f.column_count) &&
         base::BindExport(module, "sqlite3_free_table", f.free_table) &&
         base::BindExport(module, "sqlite3_bind_blob", f.bind_blob) &&
         base::BindExport(module, "sqlite3_bind_double", f.bind_double) &&
         base::BindExport(module, "sqlite3_bind_null", f.bind_null) &&
         base::BindExport(module, "sqlite3_column_text", f.column_text) &&
         base::BindExport(module, "sqlite3_errmsg", f.errmsg) &&
         base::BindExport(module, "sqlite3_busy_timeout", f.busy_timeout) &&
         base::BindExport(module, "sqlite3_column_int", f.column_int) &&
         base::BindExport(module, "sqlite3_column_blob", f.column_blob) &&
         base::BindExport(module, "sqlite3_column_bytes", f.column_bytes) &&
         base::BindExport(module, "sqlite3_finalize", f.finalize) &&
         base::BindExport(module, "sqlite3_step", f.step) &&
         base::BindExport(module, "sqlite3_get_table", f.get_table) &&
         base::BindExport(module, "sqlite3_column_double", f.column_double) &&
         base::BindExport(module, "sqlite3_mprintf", f.mprintf) &&
         base::BindExport(module, "sqlite3_reset", f.reset);
}

std::string ErrorText(const SqliteFunctions& sqlite, sqlite3* database) {
  const char* text = database ? sqlite.errmsg(database) : nullptr;
  return text ? text : "";
}

}  // namespace

const char* SqliteErrorName(int code) {
  if (code >= 0 && code < static_cast<int>(std::size(kErrorNames))) return kErrorNames[code];
  switch (code) {
    case SQLITE_ROW:
      return "SQLITE_ROW";
    case SQLITE_DONE:
      return "SQLITE_DONE";
    case kSqlWrapperError:
      return "SQL_WRAPPER_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}

SqlException::SqlException(int code, std::string_view text)
    : code_(code),
      message_(base::Format("%s[%d]: %s", SqliteErrorName(code), code, std::string(text))) {}

void SetSqliteLibraryOptions(SqliteLibraryOptions options) {
  LoadedLibrary& library = Library();
  const std::lock_guard lock(library.mutex);
  library.options = std::move(options);
}

const SqliteFunctions* SqliteLibrary() {
  LoadedLibrary& library = Library();
  std::function<void()> notify;
  {
    const std::lock_guard lock(library.mutex);
    if (library.bound) return &library.functions;
    if (!library.module) library.module = LoadLibraryW(library.options.file.c_str());
    if (library.module && BindAll(library.module, library.functions)) {
      library.bound = true;
      return &library.functions;
    }
    if (library.module) FreeLibrary(std::exchange(library.module, nullptr));
    library.functions = {};
    notify = library.options.on_failure;
  }
  // Outside the lock: a message box pumps messages, and other threads may open meanwhile.
  if (notify) notify();
  return nullptr;
}

SqlResultSet::SqlResultSet(const SqliteFunctions& sqlite, sqlite3* database,
                           sqlite3_stmt* statement, bool at_end)
    : sqlite_(&sqlite),
      database_(database),
      statement_(statement),
      at_end_(at_end),
      column_count_(sqlite.column_count(statement)) {}

SqlResultSet::SqlResultSet(SqlResultSet&& other) noexcept
    : sqlite_(other.sqlite_),
      database_(other.database_),
      statement_(std::exchange(other.statement_, nullptr)),
      at_end_(other.at_end_),
      column_count_(other.column_count_) {}

SqlResultSet::~SqlResultSet() {
  try {
    Release();
  } catch (const SqlException&) {
    // A failed finalize has nothing left to give back.
  }
}

void SqlResultSet::CheckStatement() const {
  if (!statement_) throw SqlException(kSqlWrapperError, "Null Virtual Machine pointer");
}

void SqlResultSet::FailStep() {
  const int result = sqlite_->finalize(std::exchange(statement_, nullptr));
  throw SqlException(result, ErrorText(*sqlite_, database_));
}

void SqlResultSet::NextRow() {
  CheckStatement();
  const int result = sqlite_->step(statement_);
  if (result == SQLITE_DONE) {
    at_end_ = true;
  } else if (result != SQLITE_ROW) {
    FailStep();
  }
}

int SqlResultSet::ColumnType(int column) const {
  CheckStatement();
  if (column < 0 || column >= column_count_) {
    throw SqlException(kSqlWrapperError, "Invalid field index requested");
  }
  return sqlite_->column_type(statement_, column);
}

int SqlResultSet::IntField(int column, int fallback) const {
  if (ColumnType(column) == SQLITE_NULL) return fallback;
  return sqlite_->column_int(statement_, column);
}

std::string_view SqlResultSet::TextField(int column, std::string_view fallback) const {
  if (ColumnType(column) == SQLITE_NULL) return fallback;
  const auto* text = reinterpret_cast<const char*>(sqlite_->column_text(statement_, column));
  if (!text) return fallback;
  return {text, static_cast<size_t>(sqlite_->column_bytes(statement_, column))};
}

void SqlResultSet::Release() {
  if (!statement_) return;
  const int result = sqlite_->finalize(std::exchange(statement_, nullptr));
  if (result != SQLITE_OK) throw SqlException(result, ErrorText(*sqlite_, database_));
}

bool SqlDatabase::Open(std::string_view utf8_file_name) {
  if (open_) return true;
  const SqliteFunctions* sqlite = SqliteLibrary();
  if (!sqlite) return false;
  sqlite_ = sqlite;
  if (utf8_file_name.size() > kMaxFileName) {
    throw SqlException(kSqlWrapperError, "File name too long");
  }
  Close();
  const std::string name(utf8_file_name);
  sqlite3* connection = nullptr;
  if (const int result = sqlite->open(name.c_str(), &connection); result != SQLITE_OK) {
    const std::string text = ErrorText(*sqlite, connection);
    if (connection) sqlite->close(connection);
    throw SqlException(result, text);
  }
  connection_ = connection;
  sqlite->busy_timeout(connection_, kDefaultBusyTimeout);
  open_ = true;
  file_name_ = name;
  return true;
}

void SqlDatabase::Close() {
  if (connection_) sqlite_->close(std::exchange(connection_, nullptr));
  open_ = false;
  file_name_.clear();
}

SqlResultSet SqlDatabase::Query(std::string_view utf8_sql) {
  if (!connection_) throw SqlException(kSqlWrapperError, "Database not open");
  const std::string sql(utf8_sql);
  sqlite3_stmt* statement = nullptr;
  if (const int result = sqlite_->prepare(connection_, sql.c_str(), -1, &statement, nullptr);
      result != SQLITE_OK) {
    throw SqlException(result, "");
  }
  const int result = sqlite_->step(statement);
  if (result == SQLITE_DONE || result == SQLITE_ROW) {
    return SqlResultSet(*sqlite_, connection_, statement, result == SQLITE_DONE);
  }
  const int finalized = sqlite_->finalize(statement);
  throw SqlException(finalized, ErrorText(*sqlite_, connection_));
}

}  // namespace ovix::marlet
