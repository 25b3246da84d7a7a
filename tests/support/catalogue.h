#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Catalogue databases and update packages as the update server would send them: SQLite files whose
// texts are GBK bytes, and packages of gzip entries.
namespace ovix::test {

// A column value; wide texts are stored as GBK bytes.
using SqlValue = std::variant<std::nullptr_t, int, std::wstring>;

// A database file written through the staged SQLite library.
class TestDatabase {
 public:
  explicit TestDatabase(const std::wstring& path);
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  ~TestDatabase();

  void Execute(const std::string& sql);
  void Insert(const std::string& table, const std::vector<SqlValue>& row);
  // Inserts run inside one transaction between these.
  void Begin() { Execute("BEGIN;"); }
  void Commit() { Execute("COMMIT;"); }

 private:
  void* connection_ = nullptr;
};

// An invented Chinese title or name, the same for the same number.
std::wstring ChineseTitle(uint32_t number);
std::wstring ChineseName(uint32_t number);

// The tables of the catalogue's files, created empty.
void CreatePubinfo(TestDatabase& database);
void CreateChannelTables(TestDatabase& database);
void CreateRadioTable(TestDatabase& database);

// A movie row of 19 columns: id, five numbers (the third is listed in the trees, the fourth is the
// picture format), then name, director, actors, two texts, description and seven texts.
std::vector<SqlValue> MovieRow(int movie_id, const std::wstring& name, const std::wstring& director,
                               const std::wstring& actors, int listed_number = 0,
                               int picture_format = 1);
// A sub-item row: movie id, sub id, order, a number, name, a text, url, a text.
std::vector<SqlValue> SubRow(int movie_id, int sub_id, int order, const std::wstring& name,
                             const std::wstring& url);

struct CatalogueShape {
  int channels = 3;
  int movies_per_channel = 10;
  int subs_per_movie = 2;
  // Each type has one entry per channel.
  int types = 2;
  // The first channel's number; the others follow.
  int first_channel = 1;
  // Where the sub-items' media are: "<address>/<movie id>/<sub id>.<extension>".
  std::wstring media_address = L"http://127.0.0.1";
  std::wstring media_extension = L"wmv";
};

// Writes pubinfo.dat and one database per channel into `folder` (ending in a backslash). Movie
// ids are channel * 100000 + index, titles ChineseTitle(id), actors ChineseName(id) and
// ChineseName(id + 1), sub-item urls as the shape's media address says.
void WriteCatalogue(const std::wstring& folder, const CatalogueShape& shape);

// The music charts of topmusic.dat: a chart number and its row count, in table order.
struct ChartShape {
  int flag;
  int rows;
};
// Row i of chart f has the title ChineseTitle(f * 1000 + i), the singer ChineseName(f * 1000 + i),
// the content id "cid<f>-<i>", the album "专辑<i>", the size "<i>.5M" and the flag in column 9.
void WriteTopMusic(const std::wstring& folder, const std::vector<ChartShape>& charts);
std::wstring ChartContentId(int flag, int row);

// radioinfo.dat with `stations` rows named "电台<i>" whose urls are "mms://127.0.0.1/radio<i>",
// but empty for every i that `without_url` lists.
void WriteRadioList(const std::wstring& folder, int stations, const std::vector<int>& without_url);

struct PackageEntry {
  std::string name;  // ANSI, with backslashes
  std::string data;  // stored as a gzip stream unless `raw`
  bool raw = false;
};
// A package: the mark, 29 bytes of padding and the entries.
std::string CataloguePackage(const std::vector<PackageEntry>& entries);
std::string Gzip(const std::string& data);

}  // namespace ovix::test
