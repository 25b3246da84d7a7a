#include "seekra/content_record.h"

#include <cwctype>

namespace ovix::seekra {
namespace {

wchar_t LowerAscii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

std::wstring Lower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = LowerAscii(c);
  return lower;
}

template <class Record>
struct Field {
  const wchar_t* name;
  std::wstring Record::*member;
};

constexpr Field<MusicRecord> kMusicFields[] = {
    {L"cid", &MusicRecord::cid},
    {L"song", &MusicRecord::song},
    {L"singer", &MusicRecord::singer},
    {L"album", &MusicRecord::album},
    {L"mtvpreview", &MusicRecord::mtv_preview},
    {L"tag", &MusicRecord::tag},
};

constexpr Field<MovieRecord> kMovieFields[] = {
    {L"cid", &MovieRecord::cid},
    {L"title", &MovieRecord::title},
    {L"keyword", &MovieRecord::keyword},
    {L"size", &MovieRecord::size},
    {L"entitle", &MovieRecord::english_title},
    {L"year", &MovieRecord::year},
    {L"area", &MovieRecord::area},
    {L"genres", &MovieRecord::genres},
    {L"director", &MovieRecord::director},
    {L"artist", &MovieRecord::artist},
    {L"language", &MovieRecord::language},
    {L"format", &MovieRecord::format},
    {L"intro", &MovieRecord::intro},
    {L"playtime", &MovieRecord::play_time},
    {L"quality", &MovieRecord::quality},
    {L"picnum", &MovieRecord::picture_count},
    {L"picwidth", &MovieRecord::picture_width},
    {L"picheight", &MovieRecord::picture_height},
};

constexpr Field<LyricRecord> kLyricFields[] = {
    {L"song", &LyricRecord::song},
    {L"singer", &LyricRecord::singer},
    {L"album", &LyricRecord::album},
    {L"lyrics", &LyricRecord::lyrics},
    {L"time_lyrics", &LyricRecord::time_lyrics},
    {L"picurl", &LyricRecord::picture_url},
};

constexpr Field<SoftwareRecord> kSoftwareFields[] = {
    {L"cid", &SoftwareRecord::cid},
    {L"title", &SoftwareRecord::title},
    {L"softname", &SoftwareRecord::software_name},
    {L"version", &SoftwareRecord::version},
    {L"softdesc", &SoftwareRecord::description},
};

template <class Record, size_t N>
Record Fill(const Field<Record> (&fields)[N], const NameValueMap& table) {
  Record record;
  for (const auto& field : fields) {
    if (const auto found = table.find(field.name); found != table.end()) {
      record.*field.member = found->second;
    }
  }
  return record;
}

}  // namespace

bool SameWord(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

ContentKind KindOf(const ContentRecord& record) {
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MovieRecord>) return ContentKind::kMovie;
        if constexpr (std::is_same_v<T, MusicRecord>) return ContentKind::kMusic;
        if constexpr (std::is_same_v<T, SoftwareRecord>) return ContentKind::kSoftware;
        if constexpr (std::is_same_v<T, LyricRecord>) return ContentKind::kLyric;
        return ContentKind::kUnknown;
      },
      record);
}

std::optional<ContentKind> KindOfWord(std::wstring_view word) {
  constexpr std::pair<const wchar_t*, ContentKind> kWords[] = {
      {L"music", ContentKind::kMusic},     {L"movie", ContentKind::kMovie},
      {L"lrc", ContentKind::kLyric},       {L"soft", ContentKind::kSoftware},
      {L"unknown", ContentKind::kUnknown},
  };
  for (const auto& [name, kind] : kWords) {
    if (SameWord(word, name)) return kind;
  }
  return std::nullopt;
}

ContentRecord FillRecord(ContentKind kind, const NameValueMap& table) {
  switch (kind) {
    case ContentKind::kMusic:
      return Fill(kMusicFields, table);
    case ContentKind::kMovie: {
      MovieRecord movie = Fill(kMovieFields, table);
      for (const auto& [name, text] : table) {
        if (Lower(name).find(L"piclink") != std::wstring::npos) movie.picture_links.push_back(text);
      }
      return movie;
    }
    case ContentKind::kLyric:
      return Fill(kLyricFields, table);
    case ContentKind::kSoftware:
      return Fill(kSoftwareFields, table);
    case ContentKind::kUnknown:
      break;
  }
  const auto cid = table.find(L"cid");
  return UnknownRecord{cid == table.end() ? std::wstring() : cid->second};
}

std::wstring UnwrapCData(std::wstring_view text) {
  constexpr std::wstring_view kOpen = L"[!cdata[";
  constexpr std::wstring_view kClose = L"]]";
  const std::wstring lower = Lower(text);
  const size_t open = lower.find(kOpen);
  const size_t close = lower.rfind(kClose);
  if (open == std::wstring::npos || close == std::wstring::npos) return std::wstring(text);
  const size_t begin = open + kOpen.size();
  if (close < begin) return {};
  std::wstring_view inner = text.substr(begin, close - begin);
  while (!inner.empty() && std::iswspace(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && std::iswspace(inner.back())) inner.remove_suffix(1);
  return std::wstring(inner);
}

LyricKey SplitLyricKey(std::wstring_view key) {
  const size_t at = key.find(L'@');
  if (at == std::wstring_view::npos) return {{}, std::wstring(key)};
  return {std::wstring(key.substr(0, at)), std::wstring(key.substr(at + 1))};
}

std::wstring MakeLyricKey(std::wstring_view singer, std::wstring_view song) {
  return std::wstring(singer).append(1, L'@').append(song);
}

}  // namespace ovix::seekra
