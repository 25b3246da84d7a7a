#include "seekra/content_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/xml/document.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace ovix::seekra {
namespace {

class ContentCacheTest : public testing::Test {
 protected:
  std::wstring Answer(std::string_view xml) {
    const std::wstring path = folder_ / base::Format(L"answer%d.xml", ++answers_);
    test::WriteWholeFile(path, xml);
    return path;
  }

  // The entries of a cache file by their CID attribute, in document order.
  std::vector<std::wstring> IdsIn(const std::wstring& name) const {
    const auto bytes = base::LoadFile(folder_ / name);
    std::vector<std::wstring> ids;
    if (!bytes) return ids;
    for (const xml::Node& entry : xml::Document::ParseBytes(*bytes).root().Elements(L"CIDRes")) {
      ids.push_back(entry.Attribute(L"CID").value_or(L"-"));
    }
    return ids;
  }

  const test::TemporaryFolder folder_;
  ContentCache cache_{folder_ / L"Quillon Network\\QuillonData"};
  int answers_ = 0;
};

TEST_F(ContentCacheTest, KeepsEachKindAndFindsItWithoutRegardToCase) {
  EXPECT_FALSE(cache_.LookupCid(L"none"));
  // The first look-up writes an empty cache for the others to see.
  EXPECT_TRUE(base::FileExists(folder_ / L"Quillon Network\\QuillonData\\CIDCache.xml"));

  MovieRecord movie{.cid = L"M1", .title = L"电影"};
  for (int i = 0; i < 11; ++i) movie.picture_links.push_back(L"link" + std::to_wstring(i));
  cache_.AddRecord(movie);
  cache_.AddRecord(MusicRecord{.cid = L"aa11", .song = L"Song", .singer = L"Singer"});
  cache_.AddRecord(LyricRecord{.song = L"Song", .singer = L"ABC", .time_lyrics = L"[00:01]x"});
  cache_.AddRecord(SoftwareRecord{.cid = L"S1", .version = L"1.2"});
  cache_.AddRecord(UnknownRecord{L"U1"});
  cache_.AddRecord(UnknownRecord{L"u1"});

  // A second cache over the same files, as another object or process has.
  ContentCache other(folder_ / L"Quillon Network\\QuillonData");
  const auto music = other.LookupCid(L"AA11");
  ASSERT_TRUE(music && music->record);
  EXPECT_EQ(std::get<MusicRecord>(*music->record).singer, L"Singer");
  const auto cached_movie = other.LookupCid(L"m1");
  ASSERT_TRUE(cached_movie && cached_movie->record);
  EXPECT_EQ(std::get<MovieRecord>(*cached_movie->record).picture_links, movie.picture_links);
  EXPECT_EQ(std::get<SoftwareRecord>(*other.LookupCid(L"S1")->record).version, L"1.2");
  EXPECT_EQ(other.LookupCid(L"U1")->kind, ContentKind::kUnknown);
  EXPECT_EQ(other.LookupLyric(L"abc", L"SONG")->time_lyrics, L"[00:01]x");
  EXPECT_FALSE(other.LookupLyric(L"abc", L"other"));
  EXPECT_EQ(IdsIn(L"Quillon Network\\QuillonData\\CIDCacheUnknown.xml"),
            std::vector<std::wstring>{L"U1"});

  // Known in both files: CIDCache.xml answers first, and loses its entry first.
  other.AddRecord(MusicRecord{.cid = L"U1", .song = L"now known"});
  EXPECT_EQ(cache_.LookupCid(L"U1")->kind, ContentKind::kMusic);
  EXPECT_TRUE(cache_.RemoveCid(L"u1"));
  EXPECT_EQ(other.LookupCid(L"U1")->kind, ContentKind::kUnknown);
  EXPECT_TRUE(other.RemoveCid(L"U1"));
  EXPECT_FALSE(cache_.RemoveCid(L"U1"));
  EXPECT_FALSE(cache_.LookupCid(L"U1"));
}

TEST_F(ContentCacheTest, ADamagedFileStartsEmptyAndALockedOneKeepsWhatIsKnown) {
  const std::wstring path = folder_ / L"Quillon Network\\QuillonData\\CIDCache.xml";
  test::WriteWholeFile(path, "<CID_RES><CIDRes CID=\"A\" type=\"soft\"><title>");
  EXPECT_FALSE(cache_.LookupCid(L"A"));
  EXPECT_TRUE(xml::Document::ParseBytes(*base::LoadFile(path)).root());

  cache_.AddRecord(MusicRecord{.cid = L"B"});
  {
    // The file has changed, but another program holds it open without sharing: what is loaded
    // stays until the file can be read.
    ContentCache(folder_ / L"Quillon Network\\QuillonData").AddRecord(MusicRecord{.cid = L"C"});
    const base::File locked = base::File::Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(cache_.LookupCid(L"B"));
    EXPECT_FALSE(cache_.LookupCid(L"C"));
  }
  EXPECT_TRUE(cache_.LookupCid(L"C"));
  // An entry whose type word means nothing is still an entry.
  test::WriteWholeFile(path, "<CID_RES><!-- c --><CIDRes CID=\"Z\" type=\"video\"/></CID_RES>");
  const auto odd = cache_.LookupCid(L"z");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->kind);
}

TEST_F(ContentCacheTest, ReadsTheServersAnswersAndCachesThem) {
  const auto music = cache_.ParseAnswerFile(
      Answer("<INFO type=\"Music\"><cid>other</cid><song>[!CDATA[ Song ]]</song>"
             "<x:singer xmlns:x=\"urn:x\">Singer</x:singer></INFO>"),
      L"C1");
  ASSERT_TRUE(music && music->record);
  EXPECT_EQ(std::get<MusicRecord>(*music->record).song, L"Song");
  EXPECT_EQ(std::get<MusicRecord>(*music->record).singer, L"Singer");
  EXPECT_EQ(std::get<MusicRecord>(*cache_.LookupCid(L"C1")->record).cid, L"C1");

  // A lyric carries the singer and song that were asked for, '@' and all.
  const auto lyric = cache_.ParseAnswerFile(
      Answer("<INFO type=\"lrc\"><singer>X</singer><time_lyrics>[00:01]a</time_lyrics></INFO>"),
      L"A@B@C", LyricKey{L"A@B", L"C"});
  ASSERT_TRUE(lyric && lyric->record);
  EXPECT_EQ(std::get<LyricRecord>(*lyric->record).singer, L"A@B");
  EXPECT_EQ(cache_.LookupLyric(L"a@b", L"c")->time_lyrics, L"[00:01]a");
  // A content query answered with a lyric: the id is the song.
  const auto by_id = cache_.ParseAnswerFile(Answer("<INFO type=\"LRC\"/>"), L"ID9");
  EXPECT_EQ(std::get<LyricRecord>(*by_id->record).song, L"ID9");

  const auto unknown = cache_.ParseAnswerFile(Answer("<info><song>s</song></info>"), L"U7");
  ASSERT_TRUE(unknown && unknown->record);
  EXPECT_EQ(KindOf(*unknown->record), ContentKind::kUnknown);
  EXPECT_EQ(cache_.LookupCid(L"U7")->kind, ContentKind::kUnknown);

  // A type word of none of the kinds, or a root of its own, is read and cached as nothing.
  EXPECT_FALSE(cache_.ParseAnswerFile(Answer("<INFO type=\"video\"/>"), L"V1")->record);
  EXPECT_FALSE(
      cache_.ParseAnswerFile(Answer("<other><datetype>x</datetype></other>"), L"V2")->record);
  EXPECT_FALSE(cache_.LookupCid(L"V1"));

  for (const std::string_view unreadable : {"", "<INFO type=\"music\">", "<default/>"}) {
    EXPECT_FALSE(cache_.ParseAnswerFile(Answer(unreadable), L"E1")) << unreadable;
  }
  EXPECT_FALSE(cache_.ParseAnswerFile(folder_ / L"missing.xml", L"E1"));
  EXPECT_FALSE(cache_.LookupCid(L"E1"));
}

TEST_F(ContentCacheTest, AnUnwritableFolderKeepsTheCacheInMemory) {
  test::WriteWholeFile(folder_ / L"file", "not a folder");
  ContentCache cache(folder_ / L"file\\QuillonData");
  cache.AddRecord(MusicRecord{.cid = L"M", .song = L"kept"});
  cache.AddRecord(UnknownRecord{L"U"});
  EXPECT_EQ(std::get<MusicRecord>(*cache.LookupCid(L"M")->record).song, L"kept");
  EXPECT_EQ(cache.LookupCid(L"U")->kind, ContentKind::kUnknown);
}

TEST_F(ContentCacheTest, AMutexLeftByADeadWriterDoesNotBlockTheNextSave) {
  std::thread([] {
    // Owned and never released: abandoned when the thread ends.
    static_cast<void>(
        CreateMutexW(nullptr, TRUE, L"{B47D4FFE-6385-45bc-9FFD-CFD724ED7B65}|vrnSeekra"));
  }).join();
  cache_.AddRecord(MusicRecord{.cid = L"after"});
  EXPECT_EQ(IdsIn(L"Quillon Network\\QuillonData\\CIDCache.xml"),
            std::vector<std::wstring>{L"after"});
}

// Another writer that holds the cache mutex, longer than a save waits for it, until released.
class MutexHolder {
 public:
  MutexHolder()
      : thread_([this] {
          // Waited for, since a mutex that exists already is not owned by its opening.
          const base::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, kCacheMutex));
          WaitForSingleObject(mutex.get(), INFINITE);
          held_.Set();
          release_.Wait(std::chrono::minutes(5));
          ReleaseMutex(mutex.get());
        }) {
    held_.Wait(std::chrono::minutes(1));
  }
  ~MutexHolder() { Release(); }
  void Release() {
    release_.Set();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr wchar_t kCacheMutex[] = L"{B47D4FFE-6385-45bc-9FFD-CFD724ED7B65}|vrnSeekra";
  base::Event held_;
  base::Event release_;
  std::thread thread_;
};

TEST_F(ContentCacheTest, AChangeThatMissesTheMutexOutlivesOtherWritersSaves) {
  const std::wstring folder = folder_ / L"Quillon Network\\QuillonData";
  const wchar_t file[] = L"Quillon Network\\QuillonData\\CIDCache.xml";
  ContentCache other(folder);
  {
    MutexHolder holder;
    cache_.AddRecord(MusicRecord{.cid = L"missed"});
    holder.Release();
    other.AddRecord(MusicRecord{.cid = L"other"});
  }
  // The other writer's save is read back, and the change that waits is made on it again.
  EXPECT_TRUE(cache_.LookupCid(L"other"));
  EXPECT_TRUE(cache_.LookupCid(L"missed"));
  cache_.AddRecord(MusicRecord{.cid = L"after"});
  EXPECT_EQ(IdsIn(file), (std::vector<std::wstring>{L"other", L"missed", L"after"}));

  // A removal waits in the same way, and a cache that ends with a change waiting saves it.
  {
    ContentCache last(folder);
    MutexHolder holder;
    last.RemoveCid(L"OTHER");
    last.AddRecord(MusicRecord{.cid = L"last"});
    holder.Release();
    other.AddRecord(MusicRecord{.cid = L"meanwhile"});
  }
  EXPECT_EQ(IdsIn(file), (std::vector<std::wstring>{L"missed", L"after", L"meanwhile", L"last"}));
}

TEST_F(ContentCacheTest, TwoProcessesWritingAtOnceLoseNothing) {
  const std::wstring folder = folder_ / L"Quillon Network\\QuillonData";
  const std::wstring writer = test::FixturePath(L"seekra_cache_writer.exe");
  test::Process first(writer, L"write \"" + folder + L"\" first 50");
  test::Process second(writer, L"write \"" + folder + L"\" second 50");
  EXPECT_EQ(first.WaitForExit(), 0u);
  EXPECT_EQ(second.WaitForExit(), 0u);

  const std::vector<std::wstring> ids = IdsIn(L"Quillon Network\\QuillonData\\CIDCache.xml");
  EXPECT_EQ(ids.size(), 100u);
  for (const wchar_t* prefix : {L"first", L"second"}) {
    for (int i = 0; i < 50; ++i) {
      EXPECT_TRUE(cache_.LookupCid(prefix + std::to_wstring(i))) << prefix << i;
    }
  }
}

}  // namespace
}  // namespace ovix::seekra
