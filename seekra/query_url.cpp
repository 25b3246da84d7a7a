#include "seekra/query_url.h"

#include "common/base/format.h"
#include "common/base/text.h"

namespace ovix::seekra {
namespace {

constexpr size_t kLyricValueLimit = 1023;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::wstring Percent(unsigned char byte, const wchar_t* format) {
  return base::Format(format, static_cast<unsigned>(byte));
}

}  // namespace

std::wstring EscapeUrlValue(std::wstring_view value) {
  std::wstring escaped;
  for (const char c : base::ToUtf8(value)) {
    const auto byte = static_cast<unsigned char>(c);
    escaped +=
        IsUnreserved(byte) ? std::wstring(1, static_cast<wchar_t>(byte)) : Percent(byte, L"%%%02X");
  }
  return escaped;
}

std::wstring EncodeLyricValue(std::wstring_view value) {
  const std::string utf8 = base::ToUtf8(value);
  std::wstring encoded;
  for (const char c : base::CutText(utf8, kLyricValueLimit, CP_UTF8)) {
    encoded += Percent(static_cast<unsigned char>(c), L"%%%02x");
  }
  return encoded;
}

std::wstring EscapeFormValue(std::wstring_view value) {
  std::wstring escaped;
  for (const wchar_t c : value) {
    if (c == L'%' || c == L'&' || c == L'+') {
      escaped += Percent(static_cast<unsigned char>(c), L"%%%02X");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::wstring ContentQueryUrl(std::wstring_view base, std::wstring_view cid) {
  if (base.empty()) return {};
  return std::wstring(base) + L"/vrn6_cid_resinfo?cid=" + EscapeUrlValue(cid);
}

std::wstring PeerQueryUrl(std::wstring_view base, std::wstring_view cid, std::wstring_view title,
                          std::wstring_view ed2k, std::wstring_view torrent_title) {
  std::wstring url = ContentQueryUrl(base, cid);
  if (url.empty() || title.empty()) return url;
  url += L"&title=" + EscapeUrlValue(title);
  if (ed2k.empty()) return url;
  if (torrent_title.empty()) return url + L"&ed2k=" + EscapeUrlValue(ed2k);
  return url + L"&infoid=" + EscapeUrlValue(ed2k) + L"&torrenttitle=" +
         EscapeUrlValue(torrent_title);
}

std::wstring LyricQueryUrl(std::wstring_view base, std::wstring_view singer,
                           std::wstring_view song) {
  if (base.empty()) return {};
  return std::wstring(base) + L"/vrn6_cid_resinfo?song=" + EncodeLyricValue(song) + L"&singer=" +
         EncodeLyricValue(singer);
}

std::wstring UploadBody(std::wstring_view cid, std::wstring_view type, std::wstring_view xml) {
  return L"cid=" + EscapeFormValue(cid) + L"&type=" + EscapeFormValue(type) + L"&xml_content=" +
         EscapeFormValue(xml);
}

}  // namespace ovix::seekra
