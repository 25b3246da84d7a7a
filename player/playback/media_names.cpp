#include "player/playback/media_names.h"

#include "common/base/format.h"
#include "common/base/strings.h"

namespace ovix::player {
namespace {

bool IsLocalPath(std::string_view text) {
  return text.size() >= 2 && text[1] == ':';
}

}  // namespace

std::string UrlScheme(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  return base::ToLowerAscii(text.substr(0, colon + 1));
}

bool IsStreamUrl(std::string_view url) {
  const std::string scheme = UrlScheme(url);
  return scheme == "http:" || scheme == "mms:" || scheme == "rtsp:";
}

std::string NameFromPathOrUrl(std::string_view text) {
  const size_t slash = text.find_last_of("\\/");
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  if (IsLocalPath(text)) return std::string(text.substr(start));
  const size_t query = text.rfind('?');
  if (query == std::string_view::npos) return std::string(text.substr(start));
  if (query < start) return {};
  return std::string(text.substr(start, query - start));
}

std::string FileExtension(std::string_view text) {
  const size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string_view extension = text.substr(dot);
  if (!IsLocalPath(text)) {
    const size_t query = text.rfind('?');
    if (query != std::string_view::npos && dot < query) {
      extension = text.substr(dot, query - dot);
    } else if (query != std::string_view::npos) {
      const size_t before = text.substr(0, query).rfind('.');
      extension = before == std::string_view::npos ? std::string_view()
                                                   : text.substr(before, query - before);
    }
  }
  if (extension.find_first_of("\\/") != std::string_view::npos) return {};
  return base::ToLowerAscii(extension.substr(0, extension.find('?')));
}

const char* MediaFromName(MediaFrom kind) {
  switch (kind) {
    case MediaFrom::kLocal:
      return "MF_LOCAL";
    case MediaFrom::kVideo:
      return "MF_VIDEO";
    case MediaFrom::kMusic:
      return "MF_MUSIC";
    case MediaFrom::kMtv:
      return "MF_MTV";
    case MediaFrom::kKiv:
      return "MF_KIV";
    case MediaFrom::kTv:
      return "MF_TV";
    case MediaFrom::kRadio:
      return "MF_RADIO";
    case MediaFrom::kMusicSpeed:
      return "MF_MUSIC_SPEED";
    default:
      return "";
  }
}

bool CompatibilityMode(int32_t real_player_version, std::string_view url) {
  // RealPlayer 10.0.1 packed as its version numbers are: 10 << 24 | 0 << 16 | 1 << 8.
  constexpr int32_t kRealPlayer10 = 0x0A000100;
  return real_player_version < kRealPlayer10 && !IsStreamUrl(url);
}

std::string FormatHms(int seconds) {
  return base::Format("%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void TrimSpaces(std::string& text) {
  constexpr const char* kSpaces = " \t\r\n";
  const size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text = text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

}  // namespace ovix::player
