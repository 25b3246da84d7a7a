/*
 * Runs the SQLite wrapper against real database files in a temporary folder. SetUp makes a table
 * with one full row and one row of nulls; the tests open it through SqlDatabase, step through
 * result sets and check fallbacks, error codes and message texts. They also pin down when a bad
 * file is noticed: a path that cannot be opened fails in Open, but a file with wrong contents only
 * in the first query.
 */
#include "marlet/catalogue/data/sql_database.h"

#include <gtest/gtest.h>

#include "common/base/text.h"
#include "tests/support/catalogue.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

class SqlDatabaseTest : public testing::Test {
 protected:
  // The writing connection is local, so it is closed before a test opens the file.
  void SetUp() override {
    test::TestDatabase database(path_);
    database.Execute("CREATE TABLE t (n INTEGER, s TEXT);");
    database.Insert("t", {7, L"电影"});
    database.Insert("t", {nullptr, nullptr});
  }

  test::TemporaryFolder folder_;
  // A name outside ASCII shows that the UTF-8 path given to Open reaches the right file.
  std::wstring path_ = folder_ / L"数据.dat";
};

TEST_F(SqlDatabaseTest, ReadsRowsWithDefaultsForNull) {
  SqlDatabase database;
  ASSERT_TRUE(database.Open(base::ToUtf8(path_)));
  EXPECT_TRUE(database.Open("another name")) << "an open database is not reopened";

  SqlResultSet rows = database.Query("SELECT * FROM t;");
  ASSERT_FALSE(rows.AtEnd());
  EXPECT_EQ(rows.IntField(0), 7);
  EXPECT_EQ(base::ToWide(rows.TextField(1), base::kCodePageGbk), L"电影");
  rows.NextRow();
  ASSERT_FALSE(rows.AtEnd());
  // Asks for -1 because the default fallback of 0 could not be told from a stored 0.
  EXPECT_EQ(rows.IntField(0, -1), -1);
  EXPECT_EQ(rows.TextField(1, "none"), "none");
  rows.NextRow();
  EXPECT_TRUE(rows.AtEnd());

  EXPECT_TRUE(database.Query("SELECT * FROM t WHERE n = 99;").AtEnd());
}

TEST_F(SqlDatabaseTest, ErrorsCarryTheirCodeAndFormattedMessage) {
  SqlDatabase database;
  // Turns an exception into "<code> <message>", so one comparison covers both; "no error" makes an
  // action that did not throw fail its comparison.
  const auto message_of = [&](auto&& action) {
    try {
      action();
    } catch (const SqlException& error) {
      return std::to_string(error.code()) + " " + error.message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message_of([&] { database.Query("SELECT 1;"); }),
            "1000 SQL_WRAPPER_ERROR[1000]: Database not open");
  ASSERT_TRUE(database.Open(base::ToUtf8(path_)));
  EXPECT_EQ(message_of([&] { database.Query("SELECT * FROM missing;"); }), "1 SQLITE_ERROR[1]: ");
  // The table has columns 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(message_of([&] { database.Query("SELECT * FROM t;").IntField(2); }),
            "1000 SQL_WRAPPER_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(message_of([&] {
              SqlResultSet rows = database.Query("SELECT * FROM t;");
              rows.Release();
              rows.IntField(0);
            }),
            "1000 SQL_WRAPPER_ERROR[1000]: Null Virtual Machine pointer");
  EXPECT_STREQ(SqliteErrorName(101), "SQLITE_DONE");
  EXPECT_STREQ(SqliteErrorName(26), "UNKNOWN_ERROR");
}

TEST_F(SqlDatabaseTest, AFileThatIsNoDatabaseFailsItsFirstQuery) {
  const std::wstring garbage = folder_ / L"garbage.dat";
  test::WriteWholeFile(garbage, std::string(4096, 'x'));
  SqlDatabase database;
  ASSERT_TRUE(database.Open(base::ToUtf8(garbage)));
  try {
    database.Query("SELECT * FROM t;");
    FAIL() << "a damaged file was read";
  } catch (const SqlException& error) {
    // SQLite reads the file's header only when it is first needed, so the open passed and the
    // query reports 26, SQLITE_NOTADB.
    EXPECT_EQ(error.code(), 26) << error.message();
  }
}

TEST_F(SqlDatabaseTest, ARefusedOpenThrowsAndLeavesTheObjectClosed) {
  SqlDatabase database;
  // SQLite creates a missing file but not a missing folder, hence the folder in this path.
  EXPECT_THROW(database.Open(base::ToUtf8(folder_ / L"no such folder\\x.dat")), SqlException);
  EXPECT_FALSE(database.is_open());
  EXPECT_THROW(database.Query("SELECT 1;"), SqlException);
  // After a refused open the same object can still be used for another file.
  EXPECT_TRUE(database.Open(base::ToUtf8(path_)));
}

}  // namespace
}  // namespace ovix::marlet
