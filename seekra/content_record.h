#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What the content server answers and the cache keeps, as plain values. No Windows header.
namespace ovix::seekra {

// Element name to text, in the order of the names' code units. A later element of a name replaces
// the earlier one.
using NameValueMap = std::map<std::wstring, std::wstring, std::less<>>;

struct MusicRecord {
  std::wstring cid, song, singer, album, mtv_preview, tag;
};

struct MovieRecord {
  std::wstring cid, title, keyword, size, english_title, year, area, genres, director, artist,
      language, format, intro, play_time, quality, picture_count;
  std::vector<std::wstring> picture_links;
  std::wstring picture_width, picture_height;
};

struct LyricRecord {
  std::wstring song, singer, album, lyrics, time_lyrics, picture_url;
};

struct SoftwareRecord {
  std::wstring cid, title, software_name, version, description;
};

// An unknown answer keeps only the content id it was asked for.
struct UnknownRecord {
  std::wstring cid;
};

// Numbered as the interfaces' vrnContentType.
enum class ContentKind { kUnknown = 0, kMovie = 1, kMusic = 2, kSoftware = 3, kLyric = 4 };

using ContentRecord =
    std::variant<UnknownRecord, MovieRecord, MusicRecord, SoftwareRecord, LyricRecord>;

ContentKind KindOf(const ContentRecord& record);

// The kind that a type word names, in any case: "music", "movie", "lrc", "soft", "unknown".
std::optional<ContentKind> KindOfWord(std::wstring_view word);

// The record of `kind` that the table's elements fill, by exact element names. A movie's picture
// links are the texts of the names that contain "piclink" in any case, in the table's order.
ContentRecord FillRecord(ContentKind kind, const NameValueMap& table);

// The text inside "[!CDATA[ ... ]]" markers, trimmed; other text as it stands.
std::wstring UnwrapCData(std::wstring_view text);

// "singer@song": the text before the first '@' and the text after it. Without '@' the whole key
// is the song.
struct LyricKey {
  std::wstring singer, song;
};
LyricKey SplitLyricKey(std::wstring_view key);
std::wstring MakeLyricKey(std::wstring_view singer, std::wstring_view song);

// Case-insensitive for A to Z, as the server's and the cache's words are compared.
bool SameWord(std::wstring_view a, std::wstring_view b);

}  // namespace ovix::seekra
