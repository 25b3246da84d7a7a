#include "marlet/core/search_music.h"

#include <cwchar>

#include "common/base/format.h"
#include "common/base/services.h"
#include "marlet/core/conversion.h"
#include "marlet/core/log.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"music";
constexpr size_t kLongestMovieId = 63;

using Extract = bool (XmlNode::*)(std::wstring&) const;

struct Field {
  const wchar_t* name;
  Extract extract;
  std::wstring* target;
  // Set once the target was written.
  bool* written = nullptr;
};

// Fills each field whose child reports success; true when the last recognised child did.
bool FillFields(const std::vector<xml::Node>& children, std::initializer_list<Field> fields) {
  bool last = false;
  for (const xml::Node& child : children) {
    const std::wstring name = child.name();
    for (const Field& field : fields) {
      if (name != field.name) continue;
      std::wstring value;
      last = (XmlNode(child, name).*field.extract)(value);
      if (!last) continue;
      *field.target = std::move(value);
      if (field.written) *field.written = true;
    }
  }
  return last;
}

std::wstring ServiceUrl(base::Service service, const std::wstring& path) {
  return base::Services().Url(service, path);
}

}  // namespace

int CSearchMusic::Post(int kind, int code, const std::wstring& url, LPARAM cookie) {
  set_request_kind(kind);
  answer_.clear();
  SetRequest(url, &answer_);
  PostRequest(code, cookie);
  return 0;
}

int CSearchMusic::SearchMusicCount(const std::wstring& keyword, LPARAM cookie) {
  const std::wstring url =
      ServiceUrl(base::Service::kMusic, L"/vrn6_music_plugin?search=" + UrlEncode(keyword));
  LogInfo(kModule, L"SearchCount: %s", url.c_str());
  return Post(kKindMusicCount, 1000, url, cookie);
}

int CSearchMusic::SearchMusicPage(const std::wstring& keyword, int begin, int num, LPARAM cookie) {
  const std::wstring url = ServiceUrl(base::Service::kMusic,
                                      base::Format(L"/vrn6_music_plugin?search=%s&begin=%d&num=%d",
                                                   UrlEncode(keyword), begin, num));
  LogInfo(kModule, L"SearchResult: %s", url.c_str());
  return Post(kKindMusicPage, 1002, url, cookie);
}

int CSearchMusic::GetMusicPlayURL(const std::wstring& content_id, LPARAM cookie) {
  const std::wstring url = ServiceUrl(base::Service::kMusic, L"/vrn6_mp3_url?cid=" + content_id);
  LogInfo(kModule, L"RequestURL: %s", url.c_str());
  return Post(kKindMusicUrl, 1001, url, cookie);
}

int CSearchMusic::SearchSuggest(const std::wstring& base, const wchar_t* keyword, LPARAM cookie) {
  if (!keyword || !*keyword) return 0;
  return Post(kKindSuggest, 1003, base + UrlEncode(keyword) + L"&from=ovix", cookie);
}

int CSearchMusic::GetMoviePlayURL(const std::wstring& id, LPARAM cookie) {
  const size_t colon = id.find(L':');
  // Such an id is no request: it fails at once, without a look-up.
  std::wstring url;
  if (colon != id.npos && id.size() <= kLongestMovieId) {
    url = ServiceUrl(base::Service::kMovie, L"/fcg-bin/gu.fcgi?mid=" + id.substr(0, colon) +
                                                L"&sid=" + id.substr(colon + 1));
  }
  LogInfo(kModule, L"RequestURL: %s", url.c_str());
  return Post(kKindMoviePlayUrl, 1006, url, cookie);
}

int CSearchMusic::RequestMovieInfo(const std::wstring& movie_id, LPARAM cookie) {
  const std::wstring url = ServiceUrl(base::Service::kMovie, L"/fcg-bin/gm.fcgi?mid=" + movie_id);
  LogInfo(kModule, L"RequestURL: %s", url.c_str());
  return Post(kKindMovieInfo, 1007, url, cookie);
}

int CSearchMusic::SearchCountCallback() {
  LogInfo(kModule, L"CSearchMusic::SearchCountCallback  called.");
  if (!LoadXML(answer_, L"totalnum")) {
    LogInfo(kModule, L"loadXML failed.");
    return 0;
  }
  const std::vector<xml::Node> children = Children();
  if (children.empty()) return 0;
  return static_cast<int>(wcstol(children.front().text().c_str(), nullptr, 10));
}

int CSearchMusic::MusicListCallback(std::vector<MusicSearchItem>* items) {
  if (!items) return -1;
  if (!LoadXML(answer_, L"Music")) return 0;
  for (const xml::Node& child : Children()) {
    if (child.name() != L"MusicInfo") continue;
    MusicSearchItem item;
    FillFields(child.Children(), {{L"cid", &XmlNode::GetChildText, &item.cid},
                                  {L"title", &XmlNode::GetChildCData, &item.title},
                                  {L"singer", &XmlNode::GetChildCData, &item.singer},
                                  {L"album", &XmlNode::GetChildCData, &item.album},
                                  {L"time", &XmlNode::GetChildText, &item.time},
                                  {L"size", &XmlNode::GetChildText, &item.size},
                                  {L"mtvpreview", &XmlNode::GetChildText, &item.mtvpreview}});
    items->push_back(std::move(item));
  }
  return 0;
}

int CSearchMusic::SearchSuggestCallback(std::vector<std::wstring>* words) {
  OutputDebugStringW(L"Suggest !!!!!SearchSuggestCallback.....");
  if (!words || !LoadXML(answer_, L"Suggest")) return 0;
  if (!IsNamed()) {
    LogInfo(kModule, L"SearchSuggestCallback failed.");
    return 0;
  }
  bool last = false;
  for (const xml::Node& child : Children()) {
    if (child.name() != L"SuggestWord") continue;
    std::wstring word;
    last = XmlNode(child, L"SuggestWord").GetChildText(word);
    words->push_back(std::move(word));
  }
  OutputDebugStringW(L"Suggest !!!!!SearchSuggestCallback  succeed.");
  return last ? 1 : 0;
}

int CSearchMusic::MusicPlayURLCallback(MusicUrlInfo& info) {
  LogInfo(kModule, L"Succeeded get play url.");
  if (!LoadXML(answer_, L"info") || node().name() != L"Info") return 0;
  return FillFields(Children(), {{L"cid", &XmlNode::GetChildText, &info.cid},
                                 {L"cdnCid", &XmlNode::GetChildText, &info.cdnCid},
                                 {L"speedurl", &XmlNode::GetChildText, &info.speedurl},
                                 {L"cdnurl", &XmlNode::GetChildText, &info.cdnurl},
                                 {L"singer", &XmlNode::GetChildCData, &info.singer},
                                 {L"song", &XmlNode::GetChildCData, &info.song}})
             ? 1
             : 0;
}

int CSearchMusic::MoviePlayURLCallback(std::wstring& url) {
  LogInfo(kModule, L"Succeeded get play url. xml length: %d; xml content: %s",
          static_cast<int>(answer_.size()), answer_.c_str());
  if (!LoadXML(answer_, L"url")) {
    LogInfo(kModule, L"Load xml file failed. error code: %d", static_cast<int>(GetLastError()));
    return 0;
  }
  LogInfo(kModule, L"Load xml file success");
  if (!IsNamed()) return 0;
  return FillFields(Children(), {{L"wmv", &XmlNode::GetChildText, &url}}) ? 1 : 0;
}

int CSearchMusic::MovieInfoCallback(MovieDescription& info) {
  LogInfo(kModule, L"Succeeded get play url.");
  if (!LoadXML(answer_, L"movie") || !IsNamed()) return 0;
  std::wstring format;
  bool has_format = false;
  const bool last =
      FillFields(Children(), {{L"actor", &XmlNode::GetChildText, &info.actors},
                              {L"brief_desc", &XmlNode::GetChildText, &info.description},
                              {L"director", &XmlNode::GetChildText, &info.director},
                              {L"imgfmt", &XmlNode::GetChildText, &format, &has_format}});
  // An `imgfmt` without a number, an empty one too, reads as 0: a movie without a picture.
  if (has_format) info.picture_format = static_cast<int>(wcstol(format.c_str(), nullptr, 10));
  return last ? 1 : 0;
}

}  // namespace ovix::marlet
