#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "seekra/cache_file.h"
#include "seekra/content_record.h"

namespace ovix::seekra {

// What Seekra has learnt about content ids and lyrics, in two XML files that every process of the
// suite shares: CIDCache.xml for music, movies, software and lyrics, CIDCacheUnknown.xml for ids
// that the server did not know. Used on one thread; between processes, every change reloads,
// changes and saves its file under the cache mutex, so no writer loses another's entries.
class ContentCache {
 public:
  // The shared folder below the system drive's common files.
  static std::wstring DefaultFolder();

  // Creates the folder, every level of it. An unwritable folder leaves a cache in memory only.
  explicit ContentCache(const std::wstring& folder = DefaultFolder());
  // Makes one more save of the changes that no save has taken to the disk yet.
  ~ContentCache();
  ContentCache(const ContentCache&) = delete;
  ContentCache& operator=(const ContentCache&) = delete;

  struct CidEntry {
    // None for an entry whose type word is none of the known ones.
    std::optional<ContentKind> kind;
    // Music, movie or software; none for the other kinds.
    std::optional<ContentRecord> record;
  };
  // The first entry for the id, compared without regard to case; CIDCache.xml first.
  std::optional<CidEntry> LookupCid(std::wstring_view cid);
  std::optional<LyricRecord> LookupLyric(std::wstring_view singer, std::wstring_view song);

  // Appends an entry; an id known as unknown already is not stored again.
  void AddRecord(const ContentRecord& record);
  // Removes the id's first entry, from CIDCache.xml if it has one, else from the other file.
  bool RemoveCid(std::wstring_view cid);

  struct Answer {
    // None for a type word that names no kind.
    std::optional<ContentRecord> record;
  };
  // Reads the server's answer to `key` and caches what it names. Nothing for a file that holds no
  // answer. A lyric request passes the singer and song it asked for.
  std::optional<Answer> ParseAnswerFile(const std::wstring& path, std::wstring_view key,
                                        const std::optional<LyricKey>& lyric = std::nullopt);

 private:
  // The removal of the first entry of a content id, in lower case.
  struct RemovedCid {
    std::wstring key;
  };
  using Change = std::variant<ContentRecord, RemovedCid>;

  // One file with an index of its first entry for each key.
  struct IndexedFile {
    IndexedFile(std::wstring path) : file(std::move(path), L"CID_RES") {}
    CacheFile file;
    std::map<std::wstring, xml::Node, std::less<>> by_cid;
    std::map<std::wstring, xml::Node, std::less<>> by_lyric;
    // This object's changes since its last save of the file, in order. A reload drops them from
    // the document, so they are made again on the new one.
    std::vector<Change> unsaved;

    void Refresh();
    void Reindex();
    void Index(const xml::Node& entry);
    // False when the change leaves the document as it was.
    bool Apply(const Change& change);
  };

  // Makes the change on the freshly loaded file and saves it, under the cache mutex. False when
  // the change left the file as it was.
  bool ChangeFile(IndexedFile& indexed, const Change& change);

  IndexedFile known_;
  IndexedFile unknown_;
};

}  // namespace ovix::seekra
