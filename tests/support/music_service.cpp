/*
 * Imitates the music search, play-url and suggestion services on an HttpServer. The free functions
 * build the XML answers from an index or id alone, so a test can work out the expected values with
 * the same functions. MusicService routes four paths to Answer, which picks the reply by path and
 * query. Its settings are shared between the test's thread and the server's threads, so setters
 * and Answer take the mutex.
 */
#include "tests/support/music_service.h"

#include <algorithm>

#include "common/base/encoding.h"
#include "common/base/format.h"
#include "common/base/text.h"
#include "tests/support/catalogue.h"

namespace ovix::test {
namespace {

std::string Utf8(const std::wstring& text) {
  return base::ToUtf8(text);
}

std::string CData(const std::wstring& text) {
  // The text must not contain "]]>", which would end the section early.
  return "<![CDATA[" + Utf8(text) + "]]>";
}

}  // namespace

std::wstring SearchTitle(const std::wstring& keyword, int index) {
  return keyword + base::Format(L"之歌%d", index);
}

std::wstring SearchContentId(int index) {
  return base::Format(L"s%d", index);
}

std::wstring SearchMtvId(int index) {
  // Odd results have no preview and give an empty element in the page.
  return index % 2 == 0 ? base::Format(L"m%d", index) : L"";
}

std::wstring CdnUrl(const std::wstring& content_id, const std::wstring& host) {
  return L"http://" + host + L"/cdn/" + content_id + L".mp3";
}

std::wstring SpeedUrl(const std::wstring& content_id, const std::wstring& host) {
  return L"http://" + host + L"/speed/" + content_id + L".mp3";
}

std::string MusicCountAnswer(int total) {
  return base::Format("<?xml version=\"1.0\" encoding=\"utf-8\"?><totalnum>%d</totalnum>", total);
}

std::string MusicPageAnswer(const std::wstring& keyword, int begin, int count) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Music>";
  // Values follow the absolute index and not the place on the page, so result 13 has the time
  // "3:23" and the size "13.1M" whichever page it is on.
  for (int i = begin; i < begin + count; ++i) {
    xml += "<MusicInfo><cid>" + Utf8(SearchContentId(i)) + "</cid><title>" +
           CData(SearchTitle(keyword, i)) + "</title><singer>" + CData(ChineseName(i)) +
           "</singer><album>" + CData(base::Format(L"专辑%d", i)) + "</album><time>3:2" +
           std::to_string(i % 10) + "</time><size>" + std::to_string(i) + ".1M</size>" +
           "<mtvpreview>" + Utf8(SearchMtvId(i)) + "</mtvpreview></MusicInfo>";
  }
  return xml + "</Music>";
}

std::string MusicUrlAnswer(const std::wstring& content_id, const std::wstring& host) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Info><cid>" + Utf8(content_id) + "</cid>";
  // The ids from SearchContentId start with "s", so songs found by a search get only the speed
  // url.
  if (content_id.starts_with(L"cid")) {
    xml += "<cdnurl>" + Utf8(CdnUrl(content_id, host)) + "</cdnurl>";
  }
  // Converted to GBK before the encoding, so the Base64 text holds GBK bytes although the XML
  // around it is UTF-8.
  const std::string speed = base::ToNarrow(SpeedUrl(content_id, host), base::kCodePageGbk);
  xml += "<speedurl>" + base::Base64Encode(base::AsBytes(speed)) + "</speedurl>";
  return xml + "<singer>" + CData(L"歌手") + "</singer></Info>";
}

std::string SuggestAnswer(const std::vector<std::wstring>& words) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Suggest>";
  for (const std::wstring& word : words) xml += "<SuggestWord>" + Utf8(word) + "</SuggestWord>";
  return xml + "</Suggest>";
}

MusicService::MusicService(HttpServer& server) {
  // The routes keep a pointer to this object, so it must live for as long as the server can
  // receive requests for them.
  const auto answer = [this](const HttpRequest& request) { return Answer(request); };
  server.Route("/vrn6_music_plugin", answer);
  server.Route("/vrn6_mp3_url", answer);
  server.Route("/ovix_complete", answer);
  server.Route("/lumo_complete", answer);
}

void MusicService::set_total(int total) {
  // A change here affects requests answered from now on. A response already built keeps the values
  // it was given.
  const std::lock_guard lock(mutex_);
  total_ = total;
}

void MusicService::set_page_size(int page_size) {
  const std::lock_guard lock(mutex_);
  page_size_ = page_size;
}

void MusicService::set_delay(std::chrono::milliseconds delay) {
  const std::lock_guard lock(mutex_);
  delay_ = delay;
}

void MusicService::HoldUrlAnswers(std::shared_ptr<base::Event> gate) {
  const std::lock_guard lock(mutex_);
  // Each response shares ownership of its gate. Passing null lets later answers through, but those
  // already held still wait for the old gate to be set.
  url_gate_ = std::move(gate);
}

void MusicService::set_garbage(bool garbage) {
  const std::lock_guard lock(mutex_);
  garbage_ = garbage;
}

void MusicService::set_failing(bool failing) {
  const std::lock_guard lock(mutex_);
  failing_ = failing;
}

void MusicService::set_media_host(std::wstring host) {
  const std::lock_guard lock(mutex_);
  media_host_ = std::move(host);
}

std::wstring MusicService::KeywordOf(const HttpRequest& request) {
  std::string key = "search";
  // Searches carry the keyword under "search", the two suggestion paths under "ac".
  if (request.path() == "/ovix_complete" || request.path() == "/lumo_complete") key = "ac";
  std::string escaped = request.Query(key);
  // Before the percent escapes are decoded, so that an escaped plus survives: "a+b%2Bc" becomes "a
  // b+c".
  std::replace(escaped.begin(), escaped.end(), '+', ' ');
  return base::ToWide(base::PercentDecode(escaped), base::kCodePageGbk);
}

HttpResponse MusicService::Answer(const HttpRequest& request) {
  // Held only while the answer is built. The server waits for the delay and the gate after this
  // returns, so a held answer does not block the setters.
  const std::lock_guard lock(mutex_);
  HttpResponse response{.delay = delay_};
  // Failure goes before garbage when both are set. Both keep the delay but skip the gate, which is
  // set further down for play urls.
  if (failing_) {
    response.status = 500;
    return response;
  }
  if (garbage_) {
    response.body = "<<<not xml";
    return response;
  }
  const std::string path = request.path();
  if (path == "/vrn6_mp3_url") {
    response.gate = url_gate_;
    response.body = MusicUrlAnswer(base::ToWide(request.Query("cid"), CP_UTF8), media_host_);
  } else if (path == "/ovix_complete" || path == "/lumo_complete") {
    const std::wstring typed = KeywordOf(request);
    // A search without "begin" asks for the number of results, one with it for a page.
    response.body = SuggestAnswer({typed + L"一", typed + L"二", typed + L"三"});
  } else if (request.Query("begin").empty()) {
    response.body = MusicCountAnswer(total_);
  } else {
    const int begin = std::stoi(request.Query("begin"));
    // A negative page size, the default, means as many as were asked for, while 0 gives empty
    // pages. "num" is read only in the first case and must then be a number, or stoi throws.
    const int asked = page_size_ >= 0 ? page_size_ : std::stoi(request.Query("num"));
    // With 45 results and 10 asked for, begin 40 gives 5 and begin 50 gives -5, which becomes an
    // empty page. A page never has more than 1000.
    const int count = std::clamp(std::min(asked, total_ - begin), 0, 1000);
    response.body = MusicPageAnswer(KeywordOf(request), begin, count);
  }
  return response;
}

}  // namespace ovix::test
