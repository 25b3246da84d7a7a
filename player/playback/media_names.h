#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "player/playback/play_item.h"

// What the player reads off a path or URL. Texts are narrow, in the ANSI code page.
namespace ovix::player {

// Up to and including the first ':', lower-cased; empty without one.
std::string UrlScheme(std::string_view text);

// A network stream: scheme http, mms or rtsp.
bool IsStreamUrl(std::string_view url);

// The file name, without a URL's query.
std::string NameFromPathOrUrl(std::string_view path_or_url);

// ".mp3", lower-cased; empty when the last part has none.
std::string FileExtension(std::string_view path_or_url);

// The kind's name in the open log: "MF_LOCAL" to "MF_MUSIC_SPEED", empty for any other value.
const char* MediaFromName(MediaFrom kind);

// The player control's compatibility mode for an open: on for a local file while the installed
// RealPlayer is older than 10.0.1 (or missing, version 0); off for streams.
bool CompatibilityMode(int32_t real_player_version, std::string_view url);

// Without leading and trailing tabs, line feeds, carriage returns and spaces.
void TrimSpaces(std::string& text);

// "hh:mm:ss".
std::string FormatHms(int seconds);

}  // namespace ovix::player
