#include "tests/support/catalogue.h"

#include <windows.h>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"

namespace ovix::test {
namespace {

struct Sqlite {
  decltype(&sqlite3_open) open = nullptr;
  decltype(&sqlite3_close) close = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_prepare_v2) prepare = nullptr;
  decltype(&sqlite3_bind_text) bind_text = nullptr;
  decltype(&sqlite3_bind_int) bind_int = nullptr;
  decltype(&sqlite3_bind_null) bind_null = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
};

const Sqlite& Library() {
  static const Sqlite sqlite = [] {
    // Loaded for the test's whole life; the product code binds its own copy of the handle.
    const HMODULE module = LoadLibraryW(L"sqlite3dll.dll");
    if (!module) throw std::runtime_error("sqlite3dll.dll is not staged");
    Sqlite s;
    if (!base::BindExport(module, "sqlite3_open", s.open) ||
        !base::BindExport(module, "sqlite3_close", s.close) ||
        !base::BindExport(module, "sqlite3_exec", s.exec) ||
        !base::BindExport(module, "sqlite3_prepare_v2", s.prepare) ||
        !base::BindExport(module, "sqlite3_bind_text", s.bind_text) ||
        !base::BindExport(module, "sqlite3_bind_int", s.bind_int) ||
        !base::BindExport(module, "sqlite3_bind_null", s.bind_null) ||
        !base::BindExport(module, "sqlite3_step", s.step) ||
        !base::BindExport(module, "sqlite3_finalize", s.finalize) ||
        !base::BindExport(module, "sqlite3_errmsg", s.errmsg)) {
      throw std::runtime_error("sqlite3dll.dll lacks a function");
    }
    return s;
  }();
  return sqlite;
}

sqlite3* Db(void* connection) {
  return static_cast<sqlite3*>(connection);
}

constexpr wchar_t kTitleStarts[] = L"龙凤星月山海风云花雪天地金玉春秋";
constexpr wchar_t kTitleMiddles[] = L"之城门影梦歌剑心路火";
constexpr wchar_t kTitleEnds[] = L"传说记录英雄少年时代故事江湖归来";
constexpr wchar_t kSurnames[] = L"王李张刘陈杨黄赵吴周徐孙马朱胡郭";
constexpr wchar_t kGivenNames[] = L"伟芳娜敏静丽强磊军洋勇艳杰娟涛明";

wchar_t Pick(std::wstring_view table, uint32_t& number) {
  const wchar_t c = table[number % table.size()];
  number /= static_cast<uint32_t>(table.size());
  return c;
}

}  // namespace

TestDatabase::TestDatabase(const std::wstring& path) {
  sqlite3* connection = nullptr;
  if (Library().open(base::ToUtf8(path).c_str(), &connection) != SQLITE_OK) {
    Library().close(connection);
    throw std::runtime_error("cannot create a test database");
  }
  connection_ = connection;
}

TestDatabase::~TestDatabase() {
  Library().close(Db(connection_));
}

void TestDatabase::Execute(const std::string& sql) {
  if (Library().exec(Db(connection_), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + Library().errmsg(Db(connection_)));
  }
}

void TestDatabase::Insert(const std::string& table, const std::vector<SqlValue>& row) {
  std::string sql = "INSERT INTO " + table + " VALUES (";
  for (size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
  sql += ");";
  const Sqlite& sqlite = Library();
  sqlite3_stmt* statement = nullptr;
  if (sqlite.prepare(Db(connection_), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite.errmsg(Db(connection_)));
  }
  for (size_t i = 0; i < row.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    if (const int* number = std::get_if<int>(&row[i])) {
      sqlite.bind_int(statement, index, *number);
    } else if (const std::wstring* text = std::get_if<std::wstring>(&row[i])) {
      const std::string bytes = base::ToNarrow(*text, base::kCodePageGbk);
      sqlite.bind_text(statement, index, bytes.data(), static_cast<int>(bytes.size()),
                       SQLITE_TRANSIENT);
    } else {
      sqlite.bind_null(statement, index);
    }
  }
  const int result = sqlite.step(statement);
  sqlite.finalize(statement);
  if (result != SQLITE_DONE) throw std::runtime_error(sql + ": insert failed");
}

std::wstring ChineseTitle(uint32_t number) {
  std::wstring title;
  title += Pick(kTitleStarts, number);
  title += Pick(kTitleMiddles, number);
  title += Pick(kTitleEnds, number);
  title += Pick(kTitleEnds, number);
  // The rest of the number keeps titles apart, in Chinese numerals.
  for (; number; number /= 10) title += L"零一二三四五六七八九"[number % 10];
  return title;
}

std::wstring ChineseName(uint32_t number) {
  std::wstring name;
  name += Pick(kSurnames, number);
  name += Pick(kGivenNames, number);
  name += Pick(kGivenNames, number);
  return name;
}

void CreatePubinfo(TestDatabase& database) {
  database.Execute(
      "CREATE TABLE t_channelinfolist (channelid INTEGER, channelname TEXT, movieid INTEGER);"
      "CREATE TABLE t_typeinfolist (typeno INTEGER, typename TEXT, channelid INTEGER, "
      "entryname TEXT);");
}

void CreateChannelTables(TestDatabase& database) {
  std::string movies =
      "CREATE TABLE t_movieinfolist (movieid INTEGER, n1 INTEGER, n2 INTEGER, "
      "picformat INTEGER, n4 INTEGER, n5 INTEGER, moviename TEXT, director TEXT, "
      "actors TEXT";
  for (int column = 9; column <= 18; ++column) movies += base::Format(", t%d TEXT", column);
  movies += ");";
  database.Execute(movies);
  database.Execute(
      "CREATE TABLE t_moviesubinfolist (movieid INTEGER, subid INTEGER, sorder INTEGER, "
      "n3 INTEGER, subname TEXT, t5 TEXT, url TEXT, t7 TEXT);");
}

void CreateRadioTable(TestDatabase& database) {
  database.Execute(
      "CREATE TABLE radio_info (name TEXT, t1 TEXT, t2 TEXT, t3 TEXT, url TEXT, t5 TEXT);");
}

std::vector<SqlValue> MovieRow(int movie_id, const std::wstring& name, const std::wstring& director,
                               const std::wstring& actors, int listed_number, int picture_format) {
  std::vector<SqlValue> row{movie_id, 0,    listed_number, picture_format, 0,
                            0,        name, director,      actors};
  row.push_back(L"");
  row.push_back(L"");
  row.push_back(name + L"的简介");
  for (int column = 12; column <= 18; ++column) row.push_back(L"");
  return row;
}

std::vector<SqlValue> SubRow(int movie_id, int sub_id, int order, const std::wstring& name,
                             const std::wstring& url) {
  return {movie_id, sub_id, order, 0, name, L"", url, L""};
}

void WriteCatalogue(const std::wstring& folder, const CatalogueShape& shape) {
  TestDatabase pubinfo(folder + L"pubinfo.dat");
  CreatePubinfo(pubinfo);
  pubinfo.Begin();
  for (int c = 0; c < shape.channels; ++c) {
    const int channel = shape.first_channel + c;
    TestDatabase database(folder + base::Format(L"%d.dat", channel));
    CreateChannelTables(database);
    database.Begin();
    for (int m = 0; m < shape.movies_per_channel; ++m) {
      const int id = channel * 100000 + m;
      const std::wstring actors = ChineseName(id) + L" " + ChineseName(id + 1);
      database.Insert("t_movieinfolist",
                      MovieRow(id, ChineseTitle(id), ChineseName(id + 7), actors, m));
      for (int s = 0; s < shape.subs_per_movie; ++s) {
        database.Insert("t_moviesubinfolist",
                        SubRow(id, s + 1, s + 1, base::Format(L"第%d集", s + 1),
                               base::Format(L"%s/%d/%d.%s", shape.media_address, id, s + 1,
                                            shape.media_extension)));
      }
      pubinfo.Insert("t_channelinfolist", {channel, base::Format(L"频道%d", channel), id});
    }
    database.Commit();
    for (int t = 0; t < shape.types; ++t) {
      pubinfo.Insert("t_typeinfolist", {t + 1, base::Format(L"类型%d", t + 1), channel,
                                        base::Format(L"分类%d-%d", t + 1, channel)});
    }
  }
  pubinfo.Commit();
}

std::wstring ChartContentId(int flag, int row) {
  return base::Format(L"cid%d-%d", flag, row);
}

void WriteTopMusic(const std::wstring& folder, const std::vector<ChartShape>& charts) {
  TestDatabase database(folder + L"topmusic.dat");
  database.Execute(
      "CREATE TABLE mp3_topmusic_table (title TEXT, n1 INTEGER, n2 INTEGER, cid TEXT, t4 TEXT, "
      "singer TEXT, album TEXT, size TEXT, n8 INTEGER, flag INTEGER);");
  database.Begin();
  for (const ChartShape& chart : charts) {
    for (int i = 0; i < chart.rows; ++i) {
      const auto number = static_cast<uint32_t>(chart.flag * 1000 + i);
      database.Insert(
          "mp3_topmusic_table",
          {ChineseTitle(number), i, 0, ChartContentId(chart.flag, i), L"", ChineseName(number),
           base::Format(L"专辑%d", i), base::Format(L"%d.5M", i), 0, chart.flag});
    }
  }
  database.Commit();
}

void WriteRadioList(const std::wstring& folder, int stations, const std::vector<int>& without_url) {
  TestDatabase database(folder + L"radioinfo.dat");
  CreateRadioTable(database);
  database.Begin();
  for (int i = 0; i < stations; ++i) {
    const bool no_url = std::find(without_url.begin(), without_url.end(), i) != without_url.end();
    database.Insert("radio_info",
                    {base::Format(L"电台%d", i), L"", L"", L"",
                     no_url ? L"" : base::Format(L"mms://127.0.0.1/radio%d", i), L""});
  }
  database.Commit();
}

std::string Gzip(const std::string& data) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

std::string CataloguePackage(const std::vector<PackageEntry>& entries) {
  std::string package = "1.0.0.1" + std::string(29, '\0');
  const auto put_length = [&package](size_t length) {
    for (int i = 0; i < 4; ++i) package += static_cast<char>((length >> (8 * i)) & 0xFF);
  };
  for (const PackageEntry& entry : entries) {
    const std::string data = entry.raw ? entry.data : Gzip(entry.data);
    put_length(entry.name.size());
    package += entry.name;
    put_length(data.size());
    package += data;
  }
  return package;
}

}  // namespace ovix::test
