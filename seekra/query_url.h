#pragma once

#include <string>
#include <string_view>

// The content server's requests. The host is a setting; paths and keys are the server's.
namespace ovix::seekra {

// For a value in a URL: letters, digits and "-._~" stay, everything else becomes "%XX" of its
// UTF-8 bytes. A hexadecimal content id comes out unchanged.
std::wstring EscapeUrlValue(std::wstring_view value);

// The lyric values as the server expects them: every UTF-8 byte as "%xx", letters and digits
// too, of at most 1023 bytes cut at a character boundary.
std::wstring EncodeLyricValue(std::wstring_view value);

// For the form body, which travels as UTF-16: only '%', '&' and '+' are escaped.
std::wstring EscapeFormValue(std::wstring_view value);

// `base` is the server's address up to its path, such as "http://host:port"; empty stays empty.
std::wstring ContentQueryUrl(std::wstring_view base, std::wstring_view cid);
std::wstring PeerQueryUrl(std::wstring_view base, std::wstring_view cid, std::wstring_view title,
                          std::wstring_view ed2k, std::wstring_view torrent_title);
std::wstring LyricQueryUrl(std::wstring_view base, std::wstring_view singer,
                           std::wstring_view song);
std::wstring UploadBody(std::wstring_view cid, std::wstring_view type, std::wstring_view xml);

}  // namespace ovix::seekra
