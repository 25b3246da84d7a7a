#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The text side of a task entry, before the engine is asked anything: the wrapping of quillon://
// links with their Base64 texts, what the text itself tells of its kind, and the names in the
// engine's URL records. Nothing here needs a Windows header.
namespace ovix::haulder {

bool IsQuillonLink(std::wstring_view text);
bool IsEd2kLink(std::wstring_view text);
// A path whose extension is ".torrent", in any case.
bool NamesTorrentFile(std::wstring_view text);

// The URL inside a quillon:// link: its Base64 text decodes to "AA", the URL and "ZZ", perhaps
// with one more character after it. Nothing when the decoded text has no such frame.
std::optional<std::wstring> UnwrapQuillonLink(std::wstring_view link);

// The texts of a quillon:// link. Decoding stops at the first '=' and at the first byte outside
// the alphabet; the bytes read as ANSI text, or as UTF-8 when they have no ANSI reading.
std::wstring DecodeBase64Text(std::wstring_view text);
std::wstring EncodeBase64Text(std::wstring_view text);

// The text of an engine URL record from which the engine derives the file name.
std::string_view UrlRecordNamePath(std::span<const uint8_t> record);
// The name that the engine wrote into `buffer`, with the count it answered kept inside it.
std::string_view EngineFileName(std::span<const char> buffer, int32_t length);

// Between UTF-16 and the ANSI code page for the texts of a link: the ANSI bytes of the text, and
// the bytes read as ANSI text or else as UTF-8 (nothing when neither reading takes them). The
// service converts with the system's code pages (entry_parser.cpp).
std::string ToEntryBytes(std::wstring_view text);
std::optional<std::wstring> ReadEntryBytes(std::string_view bytes);

}  // namespace ovix::haulder
