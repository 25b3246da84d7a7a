#pragma once

#include <string>
#include <string_view>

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

// "hh:mm:ss".
std::string FormatHms(int seconds);

}  // namespace ovix::player
