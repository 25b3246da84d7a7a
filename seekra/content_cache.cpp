#include "seekra/content_cache.h"

#include <windows.h>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/strings.h"

namespace ovix::seekra {
namespace {

constexpr wchar_t kRelativeFolder[] =
    L"..\\..\\Program Files\\Common Files\\Quillon Network\\QuillonData\\";
constexpr wchar_t kEntry[] = L"CIDRes";

std::wstring LyricIndexKey(std::wstring_view singer, std::wstring_view song) {
  return base::ToLowerAscii(singer) + L'\n' + base::ToLowerAscii(song);
}

std::wstring AttributeOf(const xml::Node& node, std::wstring_view name) {
  return node.Attribute(name).value_or(L"");
}

bool IsElement(const xml::Node& node) {
  return node.type() == NODE_ELEMENT;
}

// An entry's child elements as a table, and a movie's picture links in the order they were written.
struct EntryFields {
  NameValueMap table;
  std::vector<std::wstring> picture_links;
};

EntryFields ReadEntry(const xml::Node& entry) {
  EntryFields fields;
  for (const xml::Node& child : entry.Children()) {
    if (!IsElement(child)) continue;
    std::wstring name = child.base_name();
    std::wstring text = UnwrapCData(child.text());
    if (base::ToLowerAscii(name).find(L"piclink") != std::wstring::npos) {
      fields.picture_links.push_back(text);
    }
    fields.table.insert_or_assign(std::move(name), std::move(text));
  }
  return fields;
}

void AppendFields(const xml::Node& entry,
                  std::initializer_list<std::pair<const wchar_t*, const std::wstring*>> fields) {
  for (const auto& [name, value] : fields) entry.AppendElement(name).SetText(*value);
}

// Writes the record's entry in the layout that every reader of the file expects.
void WriteEntry(const xml::Node& root, const ContentRecord& record) {
  const xml::Node entry = root.AppendElement(kEntry);
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MusicRecord>) {
          entry.SetAttribute(L"CID", value.cid);
          entry.SetAttribute(L"type", L"Music");
          AppendFields(entry, {{L"cid", &value.cid},
                               {L"singer", &value.singer},
                               {L"song", &value.song},
                               {L"mtvpreview", &value.mtv_preview},
                               {L"tag", &value.tag},
                               {L"album", &value.album}});
        } else if constexpr (std::is_same_v<T, MovieRecord>) {
          entry.SetAttribute(L"CID", value.cid);
          entry.SetAttribute(L"type", L"movie");
          AppendFields(entry, {{L"cid", &value.cid},
                               {L"title", &value.title},
                               {L"keyword", &value.keyword},
                               {L"size", &value.size},
                               {L"entitle", &value.english_title},
                               {L"year", &value.year},
                               {L"area", &value.area},
                               {L"genres", &value.genres},
                               {L"director", &value.director},
                               {L"artist", &value.artist},
                               {L"language", &value.language},
                               {L"format", &value.format},
                               {L"intro", &value.intro},
                               {L"playtime", &value.play_time},
                               {L"quality", &value.quality},
                               {L"picnum", &value.picture_count},
                               {L"picwidth", &value.picture_width},
                               {L"picheight", &value.picture_height}});
          for (size_t i = 0; i < value.picture_links.size(); ++i) {
            entry.AppendElement(base::Format(L"piclink%zu", i)).SetText(value.picture_links[i]);
          }
        } else if constexpr (std::is_same_v<T, LyricRecord>) {
          entry.SetAttribute(L"song", value.song);
          entry.SetAttribute(L"singer", value.singer);
          entry.SetAttribute(L"type", L"lrc");
          AppendFields(entry, {{L"singer", &value.singer},
                               {L"song", &value.song},
                               {L"time_lyrics", &value.time_lyrics},
                               {L"lyrics", &value.lyrics},
                               {L"picurl", &value.picture_url},
                               {L"album", &value.album}});
        } else if constexpr (std::is_same_v<T, SoftwareRecord>) {
          entry.SetAttribute(L"CID", value.cid);
          entry.SetAttribute(L"type", L"soft");
          AppendFields(entry, {{L"cid", &value.cid},
                               {L"title", &value.title},
                               {L"softname", &value.software_name},
                               {L"version", &value.version},
                               {L"softdesc", &value.description}});
        } else {
          entry.SetAttribute(L"CID", value.cid);
        }
      },
      record);
}

}  // namespace

std::wstring ContentCache::DefaultFolder() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring joined = base::JoinPath(system, kRelativeFolder);
  wchar_t full[MAX_PATH * 2] = {};
  const DWORD length = GetFullPathNameW(joined.c_str(), std::size(full), full, nullptr);
  return length > 0 && length < std::size(full) ? std::wstring(full, length) : joined;
}

ContentCache::ContentCache(const std::wstring& folder)
    : known_(base::JoinPath(folder, L"CIDCache.xml")),
      unknown_(base::JoinPath(folder, L"CIDCacheUnknown.xml")) {
  base::CreateFolders(folder);
}

ContentCache::~ContentCache() {
  for (IndexedFile* indexed : {&known_, &unknown_}) {
    if (indexed->unsaved.empty()) continue;
    const CacheLock lock;
    if (!lock.acquired()) continue;
    indexed->Refresh();
    if (indexed->file.root()) indexed->file.Save();
  }
}

void ContentCache::IndexedFile::Refresh() {
  if (!file.Refresh()) return;
  Reindex();
  for (const Change& change : unsaved) Apply(change);
  // The others see an empty cache file at once, where there was none or a damaged one.
  if (const CacheLock lock; lock.acquired() && file.RepairIfDamaged()) unsaved.clear();
}

void ContentCache::IndexedFile::Reindex() {
  by_cid.clear();
  by_lyric.clear();
  for (const xml::Node& entry : file.root().Children()) {
    if (IsElement(entry)) Index(entry);
  }
}

void ContentCache::IndexedFile::Index(const xml::Node& entry) {
  // The first entry of a key wins, as the readers of the file have always taken it.
  if (const auto cid = entry.Attribute(L"CID")) by_cid.try_emplace(base::ToLowerAscii(*cid), entry);
  if (SameWord(AttributeOf(entry, L"type"), L"lrc")) {
    by_lyric.try_emplace(LyricIndexKey(AttributeOf(entry, L"singer"), AttributeOf(entry, L"song")),
                         entry);
  }
}

bool ContentCache::IndexedFile::Apply(const Change& change) {
  if (const auto* removed = std::get_if<RemovedCid>(&change)) {
    const auto found = by_cid.find(removed->key);
    if (found == by_cid.end() || !found->second.Remove()) return false;
    Reindex();
    return true;
  }
  const ContentRecord& record = std::get<ContentRecord>(change);
  // An id known as unknown already is not stored again.
  if (const auto* unknown = std::get_if<UnknownRecord>(&record);
      unknown && by_cid.contains(base::ToLowerAscii(unknown->cid))) {
    return false;
  }
  WriteEntry(file.root(), record);
  Index(file.root().Children().back());
  return true;
}

bool ContentCache::ChangeFile(IndexedFile& indexed, const Change& change) {
  const CacheLock lock;
  indexed.Refresh();
  if (!indexed.file.root() || !indexed.Apply(change)) return false;
  indexed.unsaved.push_back(change);
  // Without the lock, or when the file cannot be written, the change waits for the next save.
  if (lock.acquired() && indexed.file.Save()) indexed.unsaved.clear();
  return true;
}

std::optional<ContentCache::CidEntry> ContentCache::LookupCid(std::wstring_view cid) {
  const std::wstring key = base::ToLowerAscii(cid);
  known_.Refresh();
  if (const auto found = known_.by_cid.find(key); found != known_.by_cid.end()) {
    const xml::Node& entry = found->second;
    const std::optional<ContentKind> kind = KindOfWord(AttributeOf(entry, L"type"));
    if (!kind || *kind == ContentKind::kLyric || *kind == ContentKind::kUnknown) {
      return CidEntry{};
    }
    EntryFields fields = ReadEntry(entry);
    ContentRecord record = FillRecord(*kind, fields.table);
    if (auto* movie = std::get_if<MovieRecord>(&record)) {
      movie->picture_links = std::move(fields.picture_links);
    }
    return CidEntry{kind, std::move(record)};
  }
  unknown_.Refresh();
  if (unknown_.by_cid.contains(key)) return CidEntry{ContentKind::kUnknown, std::nullopt};
  return std::nullopt;
}

std::optional<LyricRecord> ContentCache::LookupLyric(std::wstring_view singer,
                                                     std::wstring_view song) {
  known_.Refresh();
  const auto found = known_.by_lyric.find(LyricIndexKey(singer, song));
  if (found == known_.by_lyric.end()) return std::nullopt;
  return std::get<LyricRecord>(FillRecord(ContentKind::kLyric, ReadEntry(found->second).table));
}

void ContentCache::AddRecord(const ContentRecord& record) {
  ChangeFile(KindOf(record) == ContentKind::kUnknown ? unknown_ : known_, record);
}

bool ContentCache::RemoveCid(std::wstring_view cid) {
  const RemovedCid removed{base::ToLowerAscii(cid)};
  for (IndexedFile* indexed : {&known_, &unknown_}) {
    if (ChangeFile(*indexed, removed)) return true;
  }
  return false;
}

std::optional<ContentCache::Answer> ContentCache::ParseAnswerFile(
    const std::wstring& path, std::wstring_view key, const std::optional<LyricKey>& lyric) {
  const auto bytes = base::LoadFile(path);
  const xml::Document document = bytes ? xml::Document::ParseBytes(*bytes) : xml::Document();
  const xml::Node root = document.root();
  if (!root || SameWord(root.base_name(), L"default")) return std::nullopt;

  NameValueMap table;
  const bool is_info = SameWord(root.base_name(), L"INFO");
  const std::wstring type = is_info ? AttributeOf(root, L"type") : L"";
  if (is_info) table[L"datetype"] = type.empty() ? L"unknown" : type;
  if (!is_info || !type.empty()) {
    for (const xml::Node& child : root.Children()) {
      if (IsElement(child)) table.insert_or_assign(child.base_name(), UnwrapCData(child.text()));
    }
    table[L"cid"] = std::wstring(key);
    if (is_info && SameWord(type, L"LRC")) {
      const LyricKey parts = lyric ? *lyric : SplitLyricKey(key);
      table[L"singer"] = parts.singer;
      table[L"song"] = parts.song;
    }
  }

  Answer answer;
  const auto datetype = table.find(L"datetype");
  const std::optional<ContentKind> kind =
      datetype == table.end() ? std::nullopt : KindOfWord(datetype->second);
  if (!kind) return answer;
  answer.record = *kind == ContentKind::kUnknown ? ContentRecord(UnknownRecord{std::wstring(key)})
                                                 : FillRecord(*kind, table);
  AddRecord(*answer.record);
  return answer;
}

}  // namespace ovix::seekra
