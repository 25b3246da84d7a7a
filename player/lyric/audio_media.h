#pragma once

#include <string_view>

namespace ovix::player {

// Whether the url names an audio format by its extension, in any case. The lyric window stands in
// place of the picture for these.
bool IsAudioUrl(std::string_view url);

}  // namespace ovix::player
