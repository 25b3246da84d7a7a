// The service's inside, in this process: its stores, records, parsers and client list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/base/bytes.h"
#include "common/base/encoding.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/module_lock.h"
#include "common/com/variant.h"
#include "haulder/config/config_image.h"
#include "haulder/config/storage_file.h"
#include "haulder/engine/seed_info.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/download_service.h"
#include "haulder/tasks/bt_task.h"
#include "haulder/tasks/download_task.h"
#include "haulder/tasks/emule_task.h"
#include "haulder/tasks/entry_parser.h"
#include "haulder/tasks/generic_task.h"
#include "haulder/tasks/property_store.h"
#include "tests/support/files.h"

namespace ovix::haulder {
namespace {

// A store of two tables, the second as a base class's would be.
class TwoTableStore : public CPropertyStore {
 public:
  // A row's own setter that turns the value down, so Set fails although the row's flags allow it.
  static bool Refuse(CPropertyStore&, uint32_t, const VARIANT&) { return false; }

 protected:
  const PropertyMap* GetPropertyMap() const override { return &kDerived; }

 private:
  // The first flag allows Get and the second Set: 2 can be set but not read, 1000 below can be
  // read but not set.
  static constexpr PropertyDescriptor kBaseRows[] = {
      {1, true, true, 1, nullptr, nullptr},
      {2, false, true, 1, nullptr, nullptr},
  };
  static constexpr PropertyDescriptor kDerivedRows[] = {
      {1000, true, false, 1, nullptr, nullptr},
      {1001, true, true, 1, &Refuse, nullptr},
  };
  static constexpr PropertyMap kBase = {nullptr, kBaseRows};
  // The link to `kBase` is how a search that starts in the derived rows reaches 1 and 2.
  static constexpr PropertyMap kDerived = {&kBase, kDerivedRows};
};

TEST(PropertyStoreTest, AnswersByItsRows) {
  TwoTableStore store;
  // Wider than 32 bits, so a store that kept just a long would lose the upper half.
  const com::Variant wide = com::Variant::Integer(VT_I8, 0x123456789ABCDEF0);
  ASSERT_TRUE(store.Set(1, wide.get(), true));
  com::Variant out;
  ASSERT_TRUE(store.Get(1, *out.put()));
  EXPECT_EQ(out.type(), VT_I8);
  EXPECT_EQ(com::IntegerOf(out.get()), 0x123456789ABCDEF0);

  EXPECT_TRUE(store.Set(2, wide.get(), true));
  EXPECT_FALSE(store.Get(2, *out.put()));
  EXPECT_FALSE(store.Set(1000, wide.get(), true));
  EXPECT_FALSE(store.Set(1001, wide.get(), true));
  // Neither table has a row for 15 or 0xFFFFFFFF, and such ids fail in both directions.
  EXPECT_FALSE(store.Get(15, *out.put()));
  EXPECT_FALSE(store.Set(0xFFFFFFFF, wide.get(), true));
}

// The sampler takes a bare function pointer as its clock, so the time it reads has to be a global
// that the test sets before each sample.
DWORD fake_now = 0;
DWORD WINAPI FakeClock() {
  return fake_now;
}

// Speed is the growth of the counter per second between the oldest sample that counts and the
// newest: 60000 in 3000 ms is 20000. A single sample, or two at the same tick, leaves no time to
// divide by and gives 0. In the last case 12000 in 6000 ms is 2000, where counting the first
// sample too would give 1800.
TEST(SpeedSamplerTest, MeasuresOverTheLastSixSeconds) {
  struct Case {
    std::vector<std::pair<DWORD, uint64_t>> samples;
    uint64_t speed;
  } cases[] = {
      {{{0, 0}, {3000, 60000}}, 20000},
      {{{0, 5}}, 0},
      {{{1000, 10}, {1000, 20}}, 0},
      // A counter that falls, as after a new start, has no speed.
      {{{0, 50000}, {1000, 100}}, 0},
      // The first sample is more than six seconds older than the last, so it no longer counts.
      {{{0, 0}, {1500, 1500}, {7500, 13500}}, 2000},
  };
  for (const Case& c : cases) {
    // A new sampler for each case, as samples left from another would change the speed.
    CSpeedSampler sampler(&FakeClock);
    for (const auto& [tick, value] : c.samples) {
      fake_now = tick;
      sampler.AddSample(value);
    }
    EXPECT_EQ(sampler.Speed(), c.speed);
  }
  CSpeedSampler sampler(&FakeClock);
  fake_now = 100;
  sampler.AddSample(7);
  fake_now = 900;
  sampler.AddSample(7);
  // The second sample repeats the value 7, so the tick of the last change stays 100 and does not
  // move to 900.
  EXPECT_EQ(sampler.last_change_tick(), 100u);
}

TEST(EntryParserTest, UnwrapsLinksAndTellsTheKinds) {
  // Builds a link from the scheme and the Base64 of `inner`, whose address has to stand between
  // "AA" and "ZZ". The scheme is 10 characters long, which is what the substr(10) below cuts off
  // to test it in capitals.
  const auto link = [](std::string_view inner) {
    return L"quillon://" + base::ToWide(base::Base64Encode(base::AsBytes(inner)));
  };
  // Without "AA" or "ZZ" the entry does not count as a link at all. With both but nothing between
  // them it does, though its kind is unknown. A slash after "ZZ" is tolerated, and an address that
  // ends in a slash gets the name `index.htm`.
  struct Case {
    std::wstring entry;
    vrnTaskType type;
    bool quillon;
    std::wstring url;
    std::wstring name;
  } cases[] = {
      {L"http://127.0.0.1/dl/a.exe", vrnTaskType_Generic, false, L"http://127.0.0.1/dl/a.exe",
       L"a.exe"},
      {L"http://127.0.0.1/dl/", vrnTaskType_Generic, false, L"http://127.0.0.1/dl/", L"index.htm"},
      {L"http://127.0.0.1/x.torrent", vrnTaskType_Generic, false, L"http://127.0.0.1/x.torrent",
       L"x.torrent"},
      {L"C:\\seeds\\film.TORRENT", vrnTaskType_BT, false, L"C:\\seeds\\film.TORRENT", L""},
      {link("AAhttp://127.0.0.1/b.zipZZ"), vrnTaskType_Generic, true, L"http://127.0.0.1/b.zip",
       L"b.zip"},
      {link("AAhttp://127.0.0.1/b.zipZZ/"), vrnTaskType_Generic, true, L"http://127.0.0.1/b.zip",
       L"b.zip"},
      {L"QUILLON://" + link("AAhttp://127.0.0.1/c.rarZZ").substr(10), vrnTaskType_Generic, true,
       L"http://127.0.0.1/c.rar", L"c.rar"},
      {link("http://127.0.0.1/b.zipZZ"), vrnTaskType_Unknown, false, L"", L""},
      {link("AAhttp://127.0.0.1/b.zip"), vrnTaskType_Unknown, false, L"", L""},
      {link("AAZZ"), vrnTaskType_Unknown, true, L"", L""},
      {link("AAC:\\a.torrentZZ"), vrnTaskType_BT, true, L"C:\\a.torrent", L""},
      {L"ed2k://|file|a.avi|1|00|/", vrnTaskType_Unknown, false, L"ed2k://|file|a.avi|1|00|/", L""},
      {L"q", vrnTaskType_Unknown, false, L"q", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const TaskEntryParser parser(com::Variant::Text(c.entry).get(), GetDownloadEngine());
    EXPECT_EQ(parser.entry_type, c.type);
    EXPECT_EQ(parser.is_quillon_link, c.quillon);
    // For an unknown kind the address is not compared, so `url` in those rows has no effect.
    if (c.type != vrnTaskType_Unknown) {
      EXPECT_EQ(parser.url(), c.url);
    }
    EXPECT_EQ(parser.file_name, c.name);
  }
  // An entry that is not text, here a number and then an empty VARIANT, gives the unknown kind.
  EXPECT_EQ(TaskEntryParser(com::Variant::Integer(VT_I4, 1).get(), GetDownloadEngine()).entry_type,
            vrnTaskType_Unknown);
  EXPECT_EQ(TaskEntryParser(VARIANT{}, GetDownloadEngine()).entry_type, vrnTaskType_Unknown);
}

TEST(Base64TextTest, StopsAtTheFirstCharacterOutsideTheAlphabet) {
  EXPECT_EQ(DecodeBase64Text(L"aGVsbG8="), L"hello");
  EXPECT_EQ(DecodeBase64Text(L"aGVsbG8"), L"hello");
  // The space ends the text after "aGVs", whose four characters are the three bytes of "hel".
  // Missing padding, as in the line above, loses nothing.
  EXPECT_EQ(DecodeBase64Text(L"aGVs bG8="), L"hel");
  EXPECT_EQ(EncodeBase64Text(L"a"), L"YQ==");
  EXPECT_EQ(EncodeBase64Text(L"ab"), L"YWI=");
}

TEST(EntryParserTest, KeepsTheEngineNamesInsideTheirFields) {
  // Filled with letters and no zero, so that the length field alone can end the name.
  std::vector<uint8_t> record(dunmere::kUrlRecordSize + 4, 'n');
  for (const uint32_t length : {0u, 7u, 1024u, 1025u, 0xFFFFFFFFu}) {
    // The name's length is a 32-bit number at byte 1044. Lengths up to 1024 are taken as they are,
    // while 1025 and 0xFFFFFFFF are cut to 1024.
    std::memcpy(record.data() + 1044, &length, 4);
    EXPECT_EQ(UrlRecordNamePath(record).size(), std::min(length, 1024u));
  }
  const char name[8] = "a.b";
  EXPECT_EQ(EngineFileName(name, 3), "a.b");
  EXPECT_EQ(EngineFileName(name, -1), "");
  // A length beyond the array is cut to its 8 bytes, the zeros after "a.b" included, while a
  // negative one gives an empty name.
  EXPECT_EQ(EngineFileName(name, 100).size(), sizeof name);
}

TEST(HexTextTest, RefusesWhatDoesNotFit) {
  size_t capacity = 50;
  // 102 digits make 51 bytes, one more than fits. The refusal writes the size needed into
  // `capacity`, which is why it is set back to 50 afterwards.
  EXPECT_FALSE(HexTextToBytes(std::wstring(102, L'A'), capacity));
  EXPECT_EQ(capacity, 51u);
  capacity = 50;
  // 101 digits are 50 whole bytes and one digit over, which is dropped, so this fits exactly.
  const auto bytes = HexTextToBytes(std::wstring(101, L'f'), capacity);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 50u);
  EXPECT_EQ(bytes->front(), 0xFF);
  EXPECT_EQ(BytesToHexText(*bytes).substr(0, 4), L"FFFF");
}

TEST(ConfigImageTest, KeepsTextsArraysAndScalarsAndRefusesPointers) {
  const uint8_t hash[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const com::Variant values[] = {
      com::Variant::Text(L"C:\\Ovix\\Default.ini"),
      com::Variant::ByteArray(hash),
      com::Variant::ByteArray(hash, VT_UI1),
      com::Variant::Integer(VT_I8, -5),
      com::Variant::Integer(VT_BOOL, 1),
  };
  for (const com::Variant& value : values) {
    const auto image = EncodeConfigImage(value.get());
    ASSERT_TRUE(image);
    const auto loaded = DecodeConfigImage(*image);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->type(), value.type());
    if (com::BytesOf(value.get())) {
      // The 16 bytes of the hash and 2 more, for either kind of byte array. A VT_I8 takes 16 in
      // all.
      EXPECT_EQ(image->size(), 18u);
    }
    if (value.type() == VT_I8) {
      EXPECT_EQ(image->size(), 16u);
    }
    // Run for all five values: a reader that does not suit the type has to answer alike before and
    // after the round trip.
    EXPECT_EQ(com::IntegerOf(loaded->get()), com::IntegerOf(value.get()));
    EXPECT_EQ(com::TextOf(loaded->get()), com::TextOf(value.get()));
    if (const auto bytes = com::BytesOf(value.get())) {
      EXPECT_EQ(base::ToBytes(*com::BytesOf(loaded->get())), base::ToBytes(*bytes));
    }
  }
  VARIANT pointer{};
  // An address means nothing once it is loaded again in another process, so a value held by
  // reference is not stored.
  pointer.vt = VT_BYREF | VT_I4;
  EXPECT_FALSE(EncodeConfigImage(pointer));
  const std::vector<uint8_t> large(9000);
  EXPECT_FALSE(EncodeConfigImage(com::Variant::ByteArray(large).get()));
  // One byte is too short even for the two-byte type. The image after it has a full length but
  // claims to be an interface pointer, and its last eight bytes must not be taken for an address.
  EXPECT_FALSE(DecodeConfigImage(base::Bytes{8}));
  EXPECT_FALSE(
      DecodeConfigImage(base::Bytes{VT_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(StorageFileTest, OpensStreamsInTheStorageOnTop) {
  const com::Apartment apartment;
  const test::TemporaryFolder folder;
  CStorageFile file;
  // With no root open there is no storage on top to look in, and the file reports E_POINTER.
  EXPECT_FALSE(file.OpenSub(L"GlobalConfig", STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
  EXPECT_EQ(file.last_result(), E_POINTER);
  // Structured storage demands exclusive sharing for storages and streams inside another storage.
  constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
  ASSERT_TRUE(file.CreateRoot(folder / L"a.bin", kCreate));
  ASSERT_TRUE(file.CreateSub(L"GlobalConfig", true, kCreate));
  EXPECT_TRUE(file.CreateStreamInTop(L"Cfg00000002", kCreate));
  // The root and GlobalConfig. Creating a stream adds nothing to the stack.
  EXPECT_EQ(file.stack_depth(), 2u);
  // A new root drops the whole stack of the old one, so the depth is 1 and the stream made in
  // `a.bin` is not found in `b.bin`.
  ASSERT_TRUE(file.CreateRoot(folder / L"b.bin", kCreate));
  EXPECT_EQ(file.stack_depth(), 1u);
  EXPECT_FALSE(file.OpenStreamInTop(L"Cfg00000002", STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
}

// Fold takes over the values of `newer` but not its task id. `changed` speaks for the whole record
// and `field_changed` for single fields.
TEST(GenericTaskInfoTest, MarksWhatChangedAndKeepsItsIdentity) {
  GenericTaskInfo record;
  record.task_id = 7;
  GenericTaskInfo newer;
  newer.task_id = 99;
  // A new record's state is not 0, so even this zero counts as a change and sets flag 0.
  newer.state = 0;
  newer.completed = 10;
  newer.file_name = L"a.exe";
  record.Fold(newer);
  EXPECT_EQ(record.task_id, 7u);
  EXPECT_EQ(record.changed, 1);
  EXPECT_EQ(record.field_changed[0], 1);
  EXPECT_EQ(record.field_changed[1], 0);
  EXPECT_EQ(record.field_changed[4], 1);
  EXPECT_EQ(record.field_changed[15], 1);
  // The same values again change nothing, so `changed` describes the latest Fold and does not add
  // up.
  record.Fold(newer);
  EXPECT_EQ(record.changed, 0);
  base::ByteWriter writer;
  record.AppendTo(writer);
  EXPECT_EQ(writer.size(), GenericTaskInfo::kSize);
}

// The torrent and ed2k records, field by field: the same bytes on both targets.
TEST(PeerRecordsTest, HaveTheirSizesAndKeepLongTextsInsideTheirFields) {
  // Longer than the 1024 units of a text field, so it has to be cut in the records below.
  const std::wstring long_text(3000, L'x');
  base::ByteWriter file;
  BTFileInfo info{.id = 5, .state = 11, .size = 7, .index = 2, .selected = 1, .path = long_text};
  // The flag chooses between a short record of 48 bytes and the full one of 2616, which follows it
  // in the same writer.
  info.AppendTo(file, false);
  EXPECT_EQ(file.size(), 48u);
  info.AppendTo(file, true);
  EXPECT_EQ(file.size(), 48u + 2616u);
  base::ByteReader whole(base::ByteSpan(file.bytes()).subspan(48));
  EXPECT_EQ(whole.Read<uint32_t>(), 2616u);
  EXPECT_EQ(whole.Read<uint32_t>(), 4u);
  // The skips lead to fixed places in the full record: the size at byte 24, the index at 40,
  // `selected` at 48 and the path from 52.
  whole.Skip(16);
  EXPECT_EQ(whole.Read<uint64_t>(), 7u);
  whole.Skip(8);
  EXPECT_EQ(whole.Read<uint32_t>(), 2u);
  whole.Skip(4);
  EXPECT_EQ(whole.Read<uint32_t>(), 1u);
  // The path is cut to leave its terminator inside the field.
  const std::wstring path = whole.ReadUtf16(1024);
  EXPECT_EQ(path.find(L'\0'), 1023u);

  BTTaskInfo task;
  BTTaskInfo newer;
  newer.task_id = 99;
  newer.state = 0;
  newer.seeds = 3;
  task.task_id = 8;
  task.Fold(newer);
  EXPECT_EQ(task.task_id, 8u);
  EXPECT_EQ(task.changed, 1);
  EXPECT_EQ(task.field_changed[0], 1);  // -1 became 0
  EXPECT_EQ(task.field_changed[10], 1);
  EXPECT_EQ(task.field_changed[11], 0);
  base::ByteWriter task_bytes;
  task.AppendTo(task_bytes);
  EXPECT_EQ(task_bytes.size(), 120u);
  // The seeds stand at byte 84 of the 120.
  EXPECT_EQ(base::ByteReader(base::ByteSpan(task_bytes.bytes()).subspan(84)).Read<uint32_t>(), 3u);

  EMuleTaskInfo emule;
  emule.file_name = long_text;
  base::ByteWriter emule_bytes;
  emule.AppendTo(emule_bytes);
  EXPECT_EQ(emule_bytes.size(), 4224u);

  Ed2kLinkInfo link{.file_size = 9, .file_name = long_text};
  link.hash[15] = 0xAB;
  base::ByteWriter link_bytes;
  link.AppendTo(link_bytes);
  ASSERT_EQ(link_bytes.size(), Ed2kLinkInfo::kSize);
  // The size takes 8 bytes and the name 2 * 1024, so the hash starts at 2056 and its last byte is
  // at 2071.
  EXPECT_EQ(link_bytes.bytes()[2056 + 15], 0xAB);
  // The low byte of the name's last unit, which would be an 'x' if the cut left no terminator.
  EXPECT_EQ(link_bytes.bytes()[8 + 2 * 1023], 0);
}

TEST(LeavingClientTest, EndsAManagerThatIsStillHeldSoThatTheServerCanGo) {
  const com::Apartment apartment;
  // Held elsewhere in the process, as by a frame that a fault skipped, or by nothing else.
  for (const bool held : {false, true}) {
    // Other objects of the process may hold locks too, so the test compares with this count and
    // not with 0.
    const long before = com::ModuleLock::count();
    com::Ptr<CVrnDownloadManager> manager = com::Make<CVrnDownloadManager>(0, nullptr);
    manager->set_leaving();
    Lists().clients.push_back(manager);
    // Now the list's reference is the last one, and removing the client destroys the manager. In
    // the held case the manager outlives its removal.
    if (!held) manager = nullptr;
    RemoveLeavingClient(0);
    EXPECT_TRUE(Lists().clients.empty());
    // Even a manager that is still held has given up its module lock by now. Otherwise one lost
    // reference would keep the server running.
    EXPECT_EQ(com::ModuleLock::count(), before) << held;
    if (held) {
      EXPECT_EQ(manager->SetDownloadConfig(vrnDownloadCfg_EMuleCfgPath, VARIANT{}), E_FAIL);
      manager = nullptr;
      // The lock was already given back on removal, so destroying the manager must not lower the
      // count a second time.
      EXPECT_EQ(com::ModuleLock::count(), before);
    }
  }
}

}  // namespace
}  // namespace ovix::haulder
