#include "tests/support/content_server.h"

#include "common/base/format.h"

namespace ovix::test {

std::string TimedLyric() {
  std::string lyric;
  for (int line = 0; line < 10; ++line) {
    lyric += base::Format("[%02d:%02d.00]第%d行歌词\n", line / 6, line % 6 * 10, line + 1);
  }
  return lyric;
}

void RouteContentInfo(HttpServer& server, bool knows_ids) {
  server.Route("/vrn6_cid_resinfo", [knows_ids](const HttpRequest& request) {
    constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    if (!request.Query("cid").empty()) {
      return HttpResponse{
          .body = std::string(kHead) +
                  (knows_ids ? "<INFO type=\"music\"><song>月亮</song><singer>歌手</singer></INFO>"
                             : "<INFO type=\"\"/>")};
    }
    return HttpResponse{.body = std::string(kHead) + "<INFO type=\"lrc\"><time_lyrics>" +
                                TimedLyric() + "</time_lyrics></INFO>"};
  });
}

}  // namespace ovix::test
