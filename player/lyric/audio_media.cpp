#include "player/lyric/audio_media.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "player/playback/media_names.h"

namespace ovix::player {
namespace {

constexpr std::string_view kAudioExtensions[] = {
    ".wma", ".wav",  ".mpa", ".mp2", ".m1a",  ".m2a",  ".ac3", ".dts", ".mp3",
    ".mid", ".midi", ".rmi", ".aif", ".aifc", ".aiff", ".au",  ".snd", ".cda",
    ".m4a", ".aac",  ".mka", ".ram", ".ra",   ".mpc",  ".ape",
};

}  // namespace

bool IsAudioUrl(std::string_view url) {
  const std::string extension = FileExtension(url);
  return !extension.empty() && std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions),
                                         extension) != std::end(kAudioExtensions);
}

}  // namespace ovix::player
