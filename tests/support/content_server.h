#pragma once

#include <string>
#include <string_view>

#include "tests/support/http_server.h"

// The content server of lyrics and content ids, as `ContentInfoHost` names it.
namespace ovix::test {

// "歌手" and "月亮" as a lyric query carries them.
inline constexpr std::string_view kLyricQuery = "song=%e6%9c%88%e4%ba%ae&singer=%e6%ad%8c%e6%89%8b";

// A line every ten seconds for a hundred seconds: "第<n>行歌词".
std::string TimedLyric();

// Routes the content path on `server`: a content id is the song "月亮" by "歌手", unless the server
// doesn't know ids, and every lyric asked by singer and song is `TimedLyric`.
void RouteContentInfo(HttpServer& server, bool knows_ids = true);

}  // namespace ovix::test
