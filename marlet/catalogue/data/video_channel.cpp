/*
 * Reads the local video and radio catalogue from database files in one folder and returns it as
 * plain records. Load opens pubinfo.dat, which lists channels and movie types; a channel's movies
 * sit in a numbered file of their own, which GetChannelDB opens on first use and caches until
 * CloseAll. The channel and type listings also note which channels have a file, and the search by
 * name walks just those, so it finds nothing until a listing has run. Results are appended to the
 * caller's list without clearing it, and database exceptions end as a log line.
 */
#include "marlet/catalogue/data/video_channel.h"

#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"channel";
constexpr wchar_t kRadioModule[] = L"radio";
constexpr wchar_t kPubinfoFile[] = L"pubinfo.dat";
constexpr wchar_t kRadioFile[] = L"radioinfo.dat";

// Columns of t_movieinfolist. The texts start at column 6, so the name is texts[0] of a MovieInfo
// and the actors, at column 8, are texts[2].
constexpr int kMovieTextColumn = 6;
constexpr int kMovieNameColumn = 6;
constexpr int kMovieActorsColumn = 8;

std::wstring ChannelFileName(int channel_id) {
  return base::Format(L"%d.dat", channel_id);
}

}  // namespace

// Opens nothing: until Load succeeds, the calls that need the catalogue return false. The radio
// list does not depend on Load.
CVideoChannel::CVideoChannel(VideoChannelOptions options) : options_(std::move(options)) {}

void CVideoChannel::Log(const wchar_t* module, const std::wstring& line) const {
  // The callback is optional, and calling an empty std::function would throw. Callers hold the
  // lock here, so the callback runs under it.
  if (options_.log) options_.log(module, line);
}

// Joins without a separator, relying on the folder's trailing backslash. The result goes to
// SqlDatabase::Open, while the file checks use the wide path.
std::string CVideoChannel::Utf8Path(const std::wstring& name) const {
  return base::ToUtf8(options_.vod_folder + name);
}

bool CVideoChannel::ChannelFileExists(int channel_id) const {
  return base::FileExists(options_.vod_folder + ChannelFileName(channel_id));
}

// A stateless code page encodes a wide match as a byte match, so the bytes rule most rows out
// without decoding them; a byte match may still straddle characters and is checked in UTF-16.
bool CVideoChannel::Matches(const SqlResultSet& row, int column, std::string_view needle,
                            const std::wstring& keyword) const {
  const std::string_view text = row.TextField(column);
  // An empty needle is found at position 0 of any text, and so is an empty keyword below, so an
  // empty search accepts each row.
  if (text.find(needle) == std::string_view::npos) return false;
  return base::ToWide(text, options_.code_page).find(keyword) != std::wstring::npos;
}

std::wstring CVideoChannel::Text(const SqlResultSet& row, int column) const {
  return base::ToWide(row.TextField(column), options_.code_page);
}

// The channel is not read from the row; the caller supplies it. Numbers come from column 0 onwards
// and column 0 is the movie id, which the list and search calls rely on.
MovieInfo CVideoChannel::ReadMovie(const SqlResultSet& row, int channel_id) const {
  MovieInfo info;
  info.channel_id = channel_id;
  for (int i = 0; i < MovieInfo::kNumberColumns; ++i) info.numbers[i] = row.IntField(i);
  for (int i = 0; i < MovieInfo::kTextColumns; ++i) info.texts[i] = Text(row, kMovieTextColumn + i);
  return info;
}

bool CVideoChannel::is_open() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

// Any early return leaves the catalogue closed, because open_ is set after pubinfo.dat has opened.
// Loading again also drops the cached channels, including those remembered as unavailable, so
// files brought by a package are noticed.
bool CVideoChannel::Load() {
  const std::lock_guard lock(mutex_);
  // A package replaces the files: nothing of the old catalogue may stay open over it.
  CloseAll();
  if (options_.apply_package) options_.apply_package();
  if (!base::FileExists(options_.vod_folder + kPubinfoFile)) return false;
  try {
    if (!pubinfo_.Open(Utf8Path(kPubinfoFile))) return false;
  } catch (const SqlException&) {
    Log(kModule, L"Failed to open pubinfo table.");
    return false;
  }
  open_ = true;
  return true;
}

bool CVideoChannel::UnInit() {
  const std::lock_guard lock(mutex_);
  CloseAll();
  return true;
}

// Destroys the databases that GetChannelDB handed out as raw pointers, so such a pointer must not
// be kept after the lock is released. The known channels go too, and a search needs a fresh
// listing afterwards.
void CVideoChannel::CloseAll() {
  open_ = false;
  radio_open_ = false;
  pubinfo_.Close();
  radio_.Close();
  channels_.clear();
  known_channels_.clear();
}

// Returns a pointer owned by channels_, or null when the catalogue is closed, the channel has no
// file or opening it threw. The caller must hold the lock for as long as it uses the pointer.
SqlDatabase* CVideoChannel::GetChannelDB(int channel_id) {
  if (!open_) return nullptr;
  if (const auto found = channels_.find(channel_id); found != channels_.end()) {
    return found->second.get();
  }
  std::unique_ptr<SqlDatabase> database;
  if (ChannelFileExists(channel_id)) {
    database = std::make_unique<SqlDatabase>();
    try {
      // Refused for want of the library, it stays cached unopened and its queries fail.
      database->Open(Utf8Path(ChannelFileName(channel_id)));
    } catch (const SqlException&) {
      Log(kModule, base::Format(L"Failed to call GetChannelDB. channelid: %d", channel_id));
      database.reset();
    }
  }
  // A null is cached as well: a channel whose file was absent or broken at the first request stays
  // unavailable until CloseAll, without the disk being asked again.
  return channels_.emplace(channel_id, std::move(database)).first->second.get();
}

bool CVideoChannel::GetChannelList(std::vector<ChannelInfo>* list) {
  const std::lock_guard lock(mutex_);
  if (!open_ || !list) return false;
  try {
    // The ids are collected first, so this result set is finished before the query for each
    // channel starts on the same database.
    std::vector<int> ids;
    for (SqlResultSet rows = pubinfo_.Query("SELECT distinct channelid FROM t_channelinfolist;");
         !rows.AtEnd(); rows.NextRow()) {
      ids.push_back(rows.IntField(0));
    }
    for (const int id : ids) {
      // A channel named in pubinfo.dat but without its own file is neither listed nor searched
      // later.
      if (!ChannelFileExists(id)) continue;
      ChannelInfo channel;
      channel.channel_id = id;
      const std::string sql =
          base::Format("SELECT * FROM t_channelinfolist WHERE channelid='%d';", id);
      for (SqlResultSet rows = pubinfo_.Query(sql); !rows.AtEnd(); rows.NextRow()) {
        // The table has one row per movie and repeats the channel's name, so the name of the last
        // row stays.
        channel.name = Text(rows, 1);
        channel.movie_ids.push_back(rows.IntField(2));
      }
      list->push_back(std::move(channel));
      known_channels_[id] = id;
    }
    return true;
  } catch (const SqlException&) {
    Log(kModule, L"Failed to call GetChannelList");
    // Channels appended before the exception stay in the list although the call reports failure.
    return false;
  }
}

bool CVideoChannel::GetMovieTypeInfoList(std::vector<MovieTypeInfo>* list) {
  const std::lock_guard lock(mutex_);
  if (!open_ || !list) return false;
  try {
    std::vector<int> types;
    for (SqlResultSet rows = pubinfo_.Query("SELECT distinct typeno FROM t_typeinfolist;");
         !rows.AtEnd(); rows.NextRow()) {
      types.push_back(rows.IntField(0));
    }
    for (const int type_no : types) {
      MovieTypeInfo type;
      type.type_no = type_no;
      const std::string sql =
          base::Format("SELECT * FROM t_typeinfolist WHERE typeno='%d';", type_no);
      for (SqlResultSet rows = pubinfo_.Query(sql); !rows.AtEnd(); rows.NextRow()) {
        type.name = Text(rows, 1);
        const int channel_id = rows.IntField(2);
        // Entries pointing to a channel without a file are dropped. A type with three entries, of
        // which one channel has a file, is returned with one entry; with none it is left out
        // below.
        if (!ChannelFileExists(channel_id)) continue;
        type.entries.push_back({channel_id, Text(rows, 3)});
        known_channels_[channel_id] = channel_id;
      }
      if (!type.entries.empty()) list->push_back(std::move(type));
    }
    return true;
  } catch (const SqlException&) {
    Log(kModule, L"Failed to call GetMovieTypeInfoList.");
    return false;
  }
}

// Returns false both when the movie is absent and when the query fails; just the latter is logged.
bool CVideoChannel::GetMovieInfo(int channel_id, int movie_id, MovieInfo* info) {
  const std::lock_guard lock(mutex_);
  SqlDatabase* database = GetChannelDB(channel_id);
  if (!database) return false;
  if (!info) return true;
  try {
    const std::string sql =
        base::Format("SELECT * FROM t_movieinfolist WHERE movieid = '%d';", movie_id);
    SqlResultSet rows = database->Query(sql);
    if (rows.AtEnd()) return false;
    // ReadMovie replaces the whole record, so the channel the caller put into it is saved first
    // and written back. It may differ from the channel_id argument, which merely picks the
    // database.
    const int caller_channel = info->channel_id;
    *info = ReadMovie(rows, caller_channel);
    return true;
  } catch (const SqlException&) {
    Log(kModule,
        base::Format(L"Failed GetMovieInfo. ChannelId: %d, MovieID: %d", channel_id, movie_id));
    return false;
  }
}

bool CVideoChannel::GetMovieInfoList(int channel_id, const std::vector<int>& movie_ids,
                                     std::vector<MovieInfo>* list) {
  // The fallback below calls GetMovieInfo, which locks again on the same thread; this is why the
  // mutex is recursive.
  const std::lock_guard lock(mutex_);
  SqlDatabase* database = GetChannelDB(channel_id);
  if (!database || !list) return false;
  // One scan of the table and a look-up by id, so a large channel costs one query.
  std::unordered_map<int, std::optional<MovieInfo>> movies;
  // A repeated id shares one slot, and an empty slot means that the movie has not been found.
  for (const int id : movie_ids) movies.try_emplace(id);
  try {
    for (SqlResultSet rows = database->Query("SELECT * FROM t_movieinfolist;"); !rows.AtEnd();
         rows.NextRow()) {
      const auto found = movies.find(rows.IntField(0));
      // The first row of an id wins, as a query for that id would give it.
      if (found != movies.end() && !found->second) found->second = ReadMovie(rows, channel_id);
    }
  } catch (const SqlException&) {
    // Each movie not read yet is asked for alone, as an expansion does movie by movie, and each
    // that fails says so itself.
    for (const int id : movie_ids) {
      // Movies read before the scan failed are kept and not queried again.
      std::optional<MovieInfo>& movie = movies.at(id);
      MovieInfo single{.channel_id = channel_id};
      if (!movie && GetMovieInfo(channel_id, id, &single)) movie = std::move(single);
    }
  }
  // Walking the request rather than the map restores order and repeats. For ids 7, 3, 7 and table
  // rows 3, 5, 7 the result is 7, 3, 7; an id without a row is passed over, and the call still
  // returns true.
  for (const int id : movie_ids) {
    if (const auto& movie = movies.at(id)) list->push_back(*movie);
  }
  return true;
}

bool CVideoChannel::GetMovieInfoListByType(int channel_id, std::vector<MovieInfo>* list) {
  const std::lock_guard lock(mutex_);
  SqlDatabase* database = GetChannelDB(channel_id);
  if (!database || !list) return false;
  try {
    for (SqlResultSet rows = database->Query("SELECT * FROM t_movieinfolist;"); !rows.AtEnd();
         rows.NextRow()) {
      list->push_back(ReadMovie(rows, channel_id));
    }
  } catch (const SqlException&) {
    // A failure part way is logged but not reported: the rows read so far stay and the call
    // returns true.
    Log(kModule, base::Format(L"Failed GetMovieInfo. MovieType: %d", channel_id));
  }
  return true;
}

bool CVideoChannel::GetMovieInfoListByMovieName(const std::wstring& keyword,
                                                std::vector<MovieInfo>* list) {
  const std::lock_guard lock(mutex_);
  if (!open_ || !list) return false;
  const std::string needle = base::ToNarrow(keyword, options_.code_page);
  // Movie ids already accepted, across channels. The known channels are walked in ascending order,
  // so a movie held by channels 2 and 5 is returned once, with channel 2.
  std::set<int> taken;
  try {
    // The try block surrounds the whole walk, so an exception in one channel ends the search for
    // the remaining ones too.
    for (const auto& [channel_id, unused] : known_channels_) {
      SqlDatabase* database = GetChannelDB(channel_id);
      if (!database) continue;
      for (SqlResultSet rows = database->Query("SELECT * FROM t_movieinfolist;"); !rows.AtEnd();
           rows.NextRow()) {
        if (!Matches(rows, kMovieNameColumn, needle, keyword) &&
            !Matches(rows, kMovieActorsColumn, needle, keyword)) {
          continue;
        }
        if (!taken.insert(rows.IntField(0)).second) continue;
        list->push_back(ReadMovie(rows, channel_id));
        // Leaves this channel's scan, not the walk over channels. With 100 movies in the list, the
        // next channel still adds its first new match, making 101, and then stops. Movies the
        // caller already had in the list count as well.
        if (list->size() >= kSearchChannelLimit) break;
      }
    }
    return true;
  } catch (const SqlException&) {
    Log(kModule, base::Format(L"Failed GetMovieInfoListByMovieName. MovieName: %ls", keyword));
    return false;
  }
}

bool CVideoChannel::GetSubInfoList(int channel_id, int movie_id, std::vector<MovieSubInfo>* list) {
  const std::lock_guard lock(mutex_);
  SqlDatabase* database = GetChannelDB(channel_id);
  if (!database || !list) return false;
  try {
    const std::string sql = base::Format(
        "SELECT * FROM t_moviesubinfolist WHERE movieid = '%d' ORDER BY sorder, subid ASC;",
        movie_id);
    for (SqlResultSet rows = database->Query(sql); !rows.AtEnd(); rows.NextRow()) {
      MovieSubInfo sub;
      // Columns 0 to 3 are numbers and 4 to 7 are texts; their order in the table is what gives
      // the fields their meaning.
      for (int i = 0; i < 4; ++i) sub.numbers[i] = rows.IntField(i);
      for (int i = 0; i < 4; ++i) sub.texts[i] = Text(rows, 4 + i);
      list->push_back(std::move(sub));
    }
  } catch (const SqlException&) {
    Log(kModule, base::Format(L"Failed GetSubInfoList. MovieId: %d", movie_id));
  }
  return true;
}

bool CVideoChannel::GetRadioList(std::vector<RadioInfo>* list) {
  const std::lock_guard lock(mutex_);
  if (!list) return false;
  // Opened on first request and kept until CloseAll. A missing file or failed open leaves
  // radio_open_ false, so the next call tries again, unlike a channel, whose failure is cached.
  if (!radio_open_ && base::FileExists(options_.vod_folder + kRadioFile)) {
    try {
      radio_open_ = radio_.Open(Utf8Path(kRadioFile));
    } catch (const SqlException&) {
      Log(kRadioModule, L"Failed to call open radioinfo.dat");
    }
  }
  if (!radio_open_) return false;
  try {
    for (SqlResultSet rows = radio_.Query("SELECT * FROM radio_info;"); !rows.AtEnd();
         rows.NextRow()) {
      RadioInfo radio;
      for (int i = 0; i < 6; ++i) radio.texts[i] = Text(rows, i);
      list->push_back(std::move(radio));
    }
    return true;
  } catch (const SqlException&) {
    Log(kModule, L"Failed to call get record from radioinfo.dat");
    return false;
  }
}

}  // namespace ovix::marlet
