#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "marlet/catalogue/data/catalogue_records.h"
#include "marlet/catalogue/data/sql_database.h"

namespace ovix::marlet {

// Where a diagnostic line goes: a module word and the text.
using CatalogueLog = std::function<void(const wchar_t* module, const std::wstring& line)>;

struct VideoChannelOptions {
  // Ends in a backslash.
  std::wstring vod_folder;
  // The code page of the databases' texts.
  UINT code_page = CP_ACP;
  CatalogueLog log;
  // Applies a waiting update package; runs at the start of each load while every database is
  // closed.
  std::function<void()> apply_package;
};

// The read-only view of the local video and radio catalogue. The data thread and the window's
// thread both call it; one lock serialises them, so no database is closed under a query.
class CVideoChannel {
 public:
  explicit CVideoChannel(VideoChannelOptions options);
  CVideoChannel(const CVideoChannel&) = delete;
  CVideoChannel& operator=(const CVideoChannel&) = delete;
  virtual ~CVideoChannel() { UnInit(); }

  bool Load();
  bool UnInit();
  bool is_open() const;

  bool GetChannelList(std::vector<ChannelInfo>* list);
  bool GetMovieTypeInfoList(std::vector<MovieTypeInfo>* list);
  // Without a record, tells whether the channel's database exists.
  bool GetMovieInfo(int channel_id, int movie_id, MovieInfo* info);
  // The movies of `movie_ids` that the channel holds, in that order, read with one query.
  bool GetMovieInfoList(int channel_id, const std::vector<int>& movie_ids,
                        std::vector<MovieInfo>* list);
  bool GetMovieInfoListByType(int channel_id, std::vector<MovieInfo>* list);
  bool GetMovieInfoListByMovieName(const std::wstring& keyword, std::vector<MovieInfo>* list);
  bool GetSubInfoList(int channel_id, int movie_id, std::vector<MovieSubInfo>* list);
  bool GetRadioList(std::vector<RadioInfo>* list);

  // A search stops a channel once the result holds this many movies.
  static constexpr size_t kSearchChannelLimit = 100;

 private:
  // All under `mutex_`.
  void CloseAll();
  SqlDatabase* GetChannelDB(int channel_id);
  bool ChannelFileExists(int channel_id) const;
  std::string Utf8Path(const std::wstring& name) const;
  void Log(const wchar_t* module, const std::wstring& line) const;
  MovieInfo ReadMovie(const SqlResultSet& row, int channel_id) const;
  std::wstring Text(const SqlResultSet& row, int column) const;
  bool Matches(const SqlResultSet& row, int column, std::string_view needle,
               const std::wstring& keyword) const;

  VideoChannelOptions options_;
  mutable std::recursive_mutex mutex_;
  SqlDatabase pubinfo_;
  SqlDatabase radio_;
  std::map<int, std::unique_ptr<SqlDatabase>> channels_;
  std::map<int, int> known_channels_;
  bool open_ = false;
  bool radio_open_ = false;
};

}  // namespace ovix::marlet
