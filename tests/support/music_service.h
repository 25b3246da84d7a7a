#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/handle.h"
#include "tests/support/http_server.h"

// The online music and suggestion services as the music panel speaks to them: keywords arrive as
// GBK percent escapes, answers are UTF-8 XML.
namespace ovix::test {

// Result i of a search for `keyword`: content id "s<i>", title keyword + "之歌" + i, singer
// ChineseName(i), and for even i the MTV preview id "m<i>".
std::wstring SearchTitle(const std::wstring& keyword, int index);
std::wstring SearchContentId(int index);
std::wstring SearchMtvId(int index);

// The play urls that the service answers: a content id starting "cid" has a cdn url, any other
// only a speed url (Base64 of a GBK url). They lead to `host`, as "/cdn/<id>.mp3" and
// "/speed/<id>.mp3".
std::wstring CdnUrl(const std::wstring& content_id, const std::wstring& host = L"127.0.0.1");
std::wstring SpeedUrl(const std::wstring& content_id, const std::wstring& host = L"127.0.0.1");

std::string MusicCountAnswer(int total);
// Results begin to begin + count - 1 of `keyword`.
std::string MusicPageAnswer(const std::wstring& keyword, int begin, int count);
std::string MusicUrlAnswer(const std::wstring& content_id, const std::wstring& host = L"127.0.0.1");
std::string SuggestAnswer(const std::vector<std::wstring>& words);

// Routes the music paths and the music suggestion path on `server`. A search has `total` results,
// and a page answers `page_size` of them however many it is asked for.
class MusicService {
 public:
  explicit MusicService(HttpServer& server);

  void set_total(int total);
  void set_page_size(int page_size);
  // Each answer waits this long first.
  void set_delay(std::chrono::milliseconds delay);
  // Play-url answers wait for the gate while it is set up.
  void HoldUrlAnswers(std::shared_ptr<base::Event> gate);
  // Answers are garbage, or 500.
  void set_garbage(bool garbage);
  void set_failing(bool failing);
  // The host of the play urls.
  void set_media_host(std::wstring host);

  // The keyword of a request target, GBK-decoded.
  static std::wstring KeywordOf(const HttpRequest& request);

 private:
  HttpResponse Answer(const HttpRequest& request);

  std::mutex mutex_;
  int total_ = 45;
  int page_size_ = -1;
  std::chrono::milliseconds delay_{};
  std::shared_ptr<base::Event> url_gate_;
  bool garbage_ = false;
  bool failing_ = false;
  std::wstring media_host_ = L"127.0.0.1";
};

}  // namespace ovix::test
