#pragma once

#include <string>
#include <vector>

#include "marlet/core/http_get.h"
#include "marlet/core/xml_node.h"

namespace ovix::marlet {

// Request kinds, echoed in the result message.
enum SearchKind : int {
  kKindMusicCount = 1,
  kKindMusicPage = 2,
  kKindMusicUrl = 3,
  kKindSuggest = 5,
  kKindMoviePlayUrl = 7,
  kKindMovieInfo = 8,
};

struct MusicSearchItem {
  std::wstring cid, title, singer, album, time, size, mtvpreview;
};

struct MusicUrlInfo {
  std::wstring cid, cdnCid;
  // Base64 of a url in the ANSI code page.
  std::wstring speedurl;
  std::wstring cdnurl, singer, song;

  void Clear() { *this = {}; }
};

// The part of a movie's record that the movie service describes.
struct MovieDescription {
  std::wstring director, actors, description;
  int picture_format = 0;
};

// The client of the online music, suggestion and movie services. Each request goes to the
// `HttpGet` worker; when WM_HTTPGET_RESULT reaches the owner window, that request's answer is the
// one that the parsers read, and the owner calls the parser of the message's kind. Hosts come
// from Services.ini; an unset one fails the request at once.
class CSearchMusic : public HttpGet, public XmlNode {
 public:
  // The cookie lets a caller tell an answer of an older search from the current one.
  int SearchMusicCount(const std::wstring& keyword, LPARAM cookie = 0);
  int SearchMusicPage(const std::wstring& keyword, int begin, int num, LPARAM cookie = 0);
  int GetMusicPlayURL(const std::wstring& content_id, LPARAM cookie);
  // `base` ends where the keyword begins, e.g. the suggestion host + "/ovix_complete?ac=".
  int SearchSuggest(const std::wstring& base, const wchar_t* keyword, LPARAM cookie);
  // "movie id:episode id".
  int GetMoviePlayURL(const std::wstring& id, LPARAM cookie);
  int RequestMovieInfo(const std::wstring& movie_id, LPARAM cookie);

  // The parsers fill what the answer holds and leave the rest of the record as it was.
  int SearchCountCallback();
  int MusicListCallback(std::vector<MusicSearchItem>* items);
  int SearchSuggestCallback(std::vector<std::wstring>* words);
  int MusicPlayURLCallback(MusicUrlInfo& info);
  int MoviePlayURLCallback(std::wstring& url);
  int MovieInfoCallback(MovieDescription& info);

  // The answer that the parsers read.
  std::wstring answer() const { return answer_; }

 private:
  int Post(int kind, int code, const std::wstring& url, LPARAM cookie);

  std::wstring answer_;
};

}  // namespace ovix::marlet
