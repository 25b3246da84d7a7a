#include "marlet/catalogue/music/top_music.h"

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"topmusic";
constexpr size_t kMaxQuery = 2048;

enum Column : int {
  kTitle,
  kFirstNumber,
  kSecondNumber,
  kContentId,
  kFourthText,
  kSinger,
  kAlbum,
  kSize,
  kLastNumber,
};

std::string Utf8Query(const std::wstring& query) {
  return base::ToUtf8(base::CutText(query, kMaxQuery - 1));
}

}  // namespace

CTopMusic::CTopMusic(TopMusicOptions options) : options_(std::move(options)) {}

CTopMusic::~CTopMusic() {
  UnInit();
}

int CTopMusic::Init() {
  const std::lock_guard lock(mutex_);
  open_ = false;
  const std::wstring path = options_.vod_folder + kFileName;
  if (!base::FileExists(path)) return 0;
  try {
    if (!database_.is_open() && !database_.Open(base::ToUtf8(path))) {
      if (options_.log) options_.log(kModule, L"TopMusic data initialize failed.");
      return 0;
    }
  } catch (const SqlException&) {
    if (options_.log) options_.log(kModule, L"TopMusic data initialize failed.");
    return 0;
  }
  open_ = true;
  return 1;
}

int CTopMusic::UnInit() {
  const std::lock_guard lock(mutex_);
  open_ = false;
  database_.Close();
  return 1;
}

int CTopMusic::GetCount(int flag) {
  const std::lock_guard lock(mutex_);
  if (!open_) return 0;
  const std::wstring query =
      flag == kAllCharts
          ? std::wstring(L"SELECT count(*) FROM mp3_topmusic_table;")
          : base::Format(L"SELECT count(*) FROM mp3_topmusic_table WHERE flag=%d;", flag);
  try {
    SqlResultSet rows = database_.Query(Utf8Query(query));
    return rows.AtEnd() ? 0 : rows.IntField(0, 0);
  } catch (const SqlException&) {
    return 0;
  }
}

std::wstring CTopMusic::Text(const SqlResultSet& row, int column) const {
  return base::ToWide(row.TextField(column, {}), options_.code_page);
}

void CTopMusic::GetPage(int flag, int offset, int count, std::vector<TopMusicRecord>* records) {
  const std::lock_guard lock(mutex_);
  if (!records || !open_) return;
  const std::wstring query = base::Format(
      L"SELECT * FROM mp3_topmusic_table WHERE flag=%d LIMIT %d, %d;", flag, offset, count);
  try {
    for (SqlResultSet rows = database_.Query(Utf8Query(query)); !rows.AtEnd(); rows.NextRow()) {
      TopMusicRecord record;
      record.title = Text(rows, kTitle);
      record.first_number = rows.IntField(kFirstNumber, 0);
      record.second_number = rows.IntField(kSecondNumber, 0);
      record.content_id = Text(rows, kContentId);
      record.fourth_text = Text(rows, kFourthText);
      record.singer = Text(rows, kSinger);
      record.album = Text(rows, kAlbum);
      record.size = Text(rows, kSize);
      record.last_number = rows.IntField(kLastNumber, 0);
      records->push_back(std::move(record));
    }
  } catch (const SqlException&) {
    // The rows read before the error stay.
  }
}

}  // namespace ovix::marlet
