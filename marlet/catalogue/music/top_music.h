#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "marlet/catalogue/data/sql_database.h"
#include "marlet/catalogue/data/video_channel.h"

namespace ovix::marlet {

// The charts that the music panel shows.
inline constexpr int kChartNewSongs = 9;
inline constexpr int kChartPopular = 10;
inline constexpr int kChartMtv = 55;
// GetCount's flag for every row of the table.
inline constexpr int kAllCharts = -1;

// One row of a chart, read by column position.
struct TopMusicRecord {
  std::wstring title;
  int first_number = 0;
  int second_number = 0;
  std::wstring content_id;
  std::wstring fourth_text;
  std::wstring singer;
  std::wstring album;
  std::wstring size;
  int last_number = 0;
};

struct TopMusicOptions {
  // Ends in a backslash.
  std::wstring vod_folder;
  // The code page of the file's texts.
  UINT code_page = CP_THREAD_ACP;
  CatalogueLog log;
};

// The music charts of topmusic.dat. A package may replace the file, so the owner closes it first
// and opens it again afterwards. Query errors read as no rows.
class CTopMusic {
 public:
  explicit CTopMusic(TopMusicOptions options);
  CTopMusic(const CTopMusic&) = delete;
  CTopMusic& operator=(const CTopMusic&) = delete;
  virtual ~CTopMusic();

  // 1 when open for queries; an open database stays as it is.
  int Init();
  // Closes the database; 1.
  int UnInit();
  // 0 when not open or on an error.
  int GetCount(int flag);
  // Appends up to `count` rows of the chart from row `offset`, in the table's order.
  void GetPage(int flag, int offset, int count, std::vector<TopMusicRecord>* records);

  static constexpr wchar_t kFileName[] = L"topmusic.dat";

 private:
  std::wstring Text(const SqlResultSet& row, int column) const;

  TopMusicOptions options_;
  // marlet_release is an export that a host may call from any thread; the lock keeps its close
  // from cutting through a query of the panel's. The player itself calls it on the panel's
  // thread, once the panel is gone.
  std::mutex mutex_;
  SqlDatabase database_;
  bool open_ = false;
};

}  // namespace ovix::marlet
