// The utilities' conversions of the engine's records, in this process against an engine table of
// the test's own functions.

#include <gtest/gtest.h>

#include <cstring>

#include "common/base/bytes.h"
#include "common/com/apartment.h"
#include "common/com/variant.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/utilities.h"

namespace ovix::haulder {
namespace {

using dunmere::Name;

// What the engine was asked and what it answers.
struct Script {
  int32_t server_count = 0;
  int32_t servers_filled = 0;
  std::vector<std::string> addresses;
  std::string host;
  uint32_t file_list_count = 0;
  bool released = false;
  const uint8_t* content_id = nullptr;
  uint8_t first_id_byte = 0;
  uint32_t size_low = 0;
  std::string asked_config;
  int messages = 0;
};
Script script;

template <class T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

int32_t ServerCount() {
  return script.server_count;
}

int32_t ServerList(void* records, int32_t room) {
  auto* bytes = static_cast<uint8_t*>(records);
  for (int32_t i = 0; i < std::min<int32_t>(room, static_cast<int32_t>(script.addresses.size()));
       ++i) {
    uint8_t* record = bytes + 444 * i;
    Put<uint32_t>(record, 100 + i);
    std::memcpy(record + 4, "Server", 6);
    std::memcpy(record + 132, script.addresses[i].data(), script.addresses[i].size());
    std::memcpy(record + 152, "Description", 11);
    for (uint32_t k = 0; k < 6; ++k) Put<uint32_t>(record + 408 + 4 * k, k + 1);
    Put<uint32_t>(record + 432, 7);
    Put<uint32_t>(record + 436, 8);
    Put<uint32_t>(record + 440, 9);
  }
  return script.servers_filled;
}

int32_t ServerLink(const char*, int32_t, char* host, int32_t size, int32_t* length, int32_t* port) {
  const size_t count = std::min(script.host.size(), static_cast<size_t>(size));
  std::memcpy(host, script.host.data(), count);
  *length = static_cast<int32_t>(script.host.size());
  *port = 4242;
  return 1;
}

// The list holds its count and then entries of two counted texts.
std::vector<uint8_t> file_list;
int32_t FileList(const char*, int32_t, void** list) {
  file_list.assign(4 + 1288 * script.file_list_count, 0);
  Put<uint32_t>(file_list.data(), script.file_list_count);
  for (uint32_t i = 0; i < script.file_list_count; ++i) {
    uint8_t* entry = file_list.data() + 4 + 1288 * i;
    Put<uint32_t>(entry, 5);
    std::memcpy(entry + 4, "a.bin", 5);
    Put<uint32_t>(entry + 260, 10);
    std::memcpy(entry + 264, "C:\\d\\a.bin", 10);
  }
  *list = file_list.data();
  return 0;
}

int32_t ReleaseList(void*) {
  script.released = true;
  return 0;
}

int32_t HubDeleted(const char*, int32_t, const uint8_t* id, uint32_t low, uint32_t) {
  script.content_id = id;
  script.first_id_byte = id ? id[0] : 0;
  script.size_low = low;
  return 0;
}

int32_t TempFileExists(const char*, int32_t, const char*, int32_t, const char*, int32_t) {
  script.asked_config = "none";
  return 1;
}

int32_t TempFileExists2(const char*, int32_t, const char*, int32_t, const char* config,
                        int32_t length, const char*, int32_t) {
  script.asked_config.assign(config, static_cast<size_t>(length));
  return 1;
}

int32_t DeleteTempFiles(const char*, int32_t, const char*, int32_t, const char*, int32_t) {
  return 1;
}

int32_t DeleteTempFiles2(const char*, int32_t, const char*, int32_t, const char*, int32_t,
                         const char*, int32_t) {
  return 1;
}

int32_t ServerMessage(char* text, int32_t size, uint32_t* kind) {
  if (script.messages == 0) return 0;
  const std::string message = "Connecting " + std::to_string(script.messages--);
  std::memcpy(text, message.data(), std::min<size_t>(message.size(), static_cast<size_t>(size)));
  *kind = 3;
  return 1;
}

class UtilityRecordsTest : public testing::Test {
 protected:
  UtilityRecordsTest() {
    script = {};
    engine_.Set(Name::get_emule_server_count, reinterpret_cast<void*>(&ServerCount));
    engine_.Set(Name::get_emule_server_list, reinterpret_cast<void*>(&ServerList));
    engine_.Set(Name::parse_ed2k_server_url, reinterpret_cast<void*>(&ServerLink));
    engine_.Set(Name::get_bt_cfg_file_list, reinterpret_cast<void*>(&FileList));
    engine_.Set(Name::release_bt_data_file_list, reinterpret_cast<void*>(&ReleaseList));
    engine_.Set(Name::notify_hub_deleted, reinterpret_cast<void*>(&HubDeleted));
    engine_.Set(Name::is_emule_temp_file_exist, reinterpret_cast<void*>(&TempFileExists));
    engine_.Set(Name::is_emule_temp_file_exist2, reinterpret_cast<void*>(&TempFileExists2));
    engine_.Set(Name::delete_emule_temp_files, reinterpret_cast<void*>(&DeleteTempFiles));
    engine_.Set(Name::delete_emule_temp_files2, reinterpret_cast<void*>(&DeleteTempFiles2));
    engine_.Set(Name::fetch_server_connection_info, reinterpret_cast<void*>(&ServerMessage));
  }

  bool Invoke(vrnDownloadUtility function, const com::Variant& in = {}) {
    return utility_.Invoke(function, in.get(), *out_.put(), 0);
  }

  base::ByteSpan Out() const { return com::BytesOf(out_.get()).value_or(base::ByteSpan()); }

  template <class T>
  T At(size_t offset) const {
    base::ByteReader reader(Out().subspan(offset, sizeof(T)));
    return reader.Read<T>();
  }

  std::wstring TextAt(size_t offset, size_t units) const {
    base::ByteReader reader(Out().subspan(offset, 2 * units));
    const std::wstring text = reader.ReadUtf16(static_cast<uint32_t>(units));
    return text.substr(0, text.find(L'\0'));
  }

  com::Apartment apartment_;
  DownloadEngineTable engine_;
  const com::Ptr<CVrnDownloadManager> manager_ = com::Make<CVrnDownloadManager>(0, nullptr);
  CManagerUtility utility_{*manager_, &engine_};
  com::Variant out_;
};

TEST_F(UtilityRecordsTest, ConvertsTheServerListWithinItsRoom) {
  script.server_count = 2;
  script.addresses = {"10.1.2.3:4661", "10.9.9.9"};
  // The engine claims more than it was given room for.
  script.servers_filled = 5;
  ASSERT_TRUE(Invoke(vrnUtility_GetEMuleSrvList));
  ASSERT_EQ(Out().size(), 4u + 852 * 2);
  EXPECT_EQ(At<uint32_t>(0), 2u);
  EXPECT_EQ(At<uint32_t>(4), 100u);
  EXPECT_EQ(TextAt(4 + 44, 128), L"Server");
  EXPECT_EQ(TextAt(4 + 300, 20), L"10.1.2.3:4661");
  EXPECT_EQ(TextAt(4 + 340, 256), L"Description");
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(At<uint32_t>(4 + 4 + 4 * k), k + 1);
  EXPECT_EQ(At<uint32_t>(4 + 36), 7u);
  EXPECT_EQ(At<uint32_t>(4 + 40), 8u);
  EXPECT_EQ(At<uint32_t>(4 + 28), 9u);
  EXPECT_EQ(At<uint16_t>(4 + 32), 4661u);
  // No port without a colon.
  EXPECT_EQ(At<uint16_t>(4 + 852 + 32), 0u);

  for (const auto& [count, filled] : {std::pair{0, 1}, std::pair{2, 0}, std::pair{-1, 3}}) {
    script.server_count = count;
    script.servers_filled = filled;
    EXPECT_FALSE(Invoke(vrnUtility_GetEMuleSrvList)) << count << " " << filled;
  }
}

TEST_F(UtilityRecordsTest, LeavesAServerLinkEmptyWhenItsHostIsTooLong) {
  script.host = "server.example";
  ASSERT_TRUE(Invoke(vrnUtility_ParseED2KSrvLink, com::Variant::Text(L"ed2k://|server|x|1|/")));
  ASSERT_EQ(Out().size(), 642u);
  EXPECT_EQ(TextAt(0, 256), L"");
  EXPECT_EQ(TextAt(512, 64), L"server.example");
  EXPECT_EQ(At<uint16_t>(640), 4242u);

  script.host = std::string(64, 'h');
  ASSERT_TRUE(Invoke(vrnUtility_ParseED2KSrvLink, com::Variant::Text(L"ed2k://|server|x|1|/")));
  EXPECT_EQ(TextAt(512, 64), L"");
  EXPECT_EQ(At<uint16_t>(640), 0u);
}

TEST_F(UtilityRecordsTest, CopiesAndReleasesTheEnginesFileList) {
  const com::Variant path = com::Variant::Text(L"C:\\d\\a.bt.wxq");
  ASSERT_TRUE(Invoke(vrnUtility_GetBTCfgFileList, path));
  EXPECT_EQ(out_.type(), VT_EMPTY);
  EXPECT_TRUE(script.released);

  script.file_list_count = 2;
  script.released = false;
  ASSERT_TRUE(Invoke(vrnUtility_GetBTCfgFileList, path));
  EXPECT_TRUE(script.released);
  ASSERT_EQ(Out().size(), 4u + 2560 * 2);
  EXPECT_EQ(At<uint32_t>(0), 2u);
  EXPECT_EQ(TextAt(4 + 2560, 256), L"a.bin");
  EXPECT_EQ(TextAt(4 + 2560 + 512, 1024), L"C:\\d\\a.bin");
}

TEST_F(UtilityRecordsTest, PassesAContentIdOnlyWithASize) {
  base::Bytes record(4304);
  const std::wstring_view digits = L"AB01";
  for (size_t i = 0; i < digits.size(); ++i) record[4096 + 2 * i] = static_cast<uint8_t>(digits[i]);
  const auto notify = [&](uint64_t size) {
    for (size_t i = 0; i < 8; ++i) record[4296 + i] = static_cast<uint8_t>(size >> (8 * i));
    return Invoke(vrnUtility_NotifyHUBDeleted, com::Variant::ByteArray(record));
  };
  ASSERT_TRUE(notify(0));
  EXPECT_EQ(script.content_id, nullptr);
  ASSERT_TRUE(notify(77));
  EXPECT_NE(script.content_id, nullptr);
  EXPECT_EQ(script.first_id_byte, 0xAB);
  EXPECT_EQ(script.size_low, 77u);
}

TEST_F(UtilityRecordsTest, AsksAboutEMuleFilesWithTheClientsConfiguration) {
  base::Bytes record(6144);
  const auto ask = [&] {
    return Invoke(vrnUtility_DeleteEMuleTempFile, com::Variant::ByteArray(record));
  };
  ASSERT_TRUE(ask());
  EXPECT_EQ(script.asked_config, "none");
  EXPECT_EQ(com::IntegerOf(out_.get()), 1);
  ASSERT_EQ(manager_->SetDownloadConfig(vrnDownloadCfg_EMuleCfgPath,
                                        com::Variant::Text(L"C:\\emule\\config").get()),
            S_OK);
  ASSERT_TRUE(ask());
  EXPECT_EQ(script.asked_config, "C:\\emule\\config");
}

TEST_F(UtilityRecordsTest, LogsServerMessagesFromTheFifthHeartbeatOn) {
  script.messages = 2;
  for (int tick = 1; tick < 5; ++tick) utility_.PollServerMessages();
  EXPECT_FALSE(Invoke(vrnUtility_GetEMuleSrvConnInfo));
  utility_.PollServerMessages();
  ASSERT_TRUE(Invoke(vrnUtility_GetEMuleSrvConnInfo));
  ASSERT_EQ(Out().size(), 4u + 520 * 2);
  EXPECT_EQ(At<uint32_t>(0), 2u);
  EXPECT_EQ(At<uint32_t>(4), 520u);
  EXPECT_EQ(At<uint32_t>(8), 3u);
  // The local time of collection goes first.
  const std::wstring first = TextAt(12, 256);
  ASSERT_EQ(first.size(), 9u + 12);
  EXPECT_EQ(first[2], L':');
  EXPECT_EQ(first.substr(9), L"Connecting 2");
  EXPECT_EQ(TextAt(4 + 520 + 8, 256).substr(9), L"Connecting 1");
  // Reading leaves the log as it is.
  ASSERT_TRUE(Invoke(vrnUtility_GetEMuleSrvConnInfo));
  EXPECT_EQ(At<uint32_t>(0), 2u);
}

}  // namespace
}  // namespace ovix::haulder
