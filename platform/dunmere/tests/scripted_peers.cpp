// The peer tasks of a scripted engine, for the service's tests: a build of the engine whose torrent
// and ed2k tasks answer what `script.ini` beside the library says at that moment, and which notes
// each call of theirs in `calls.txt` beside it. Everything else is the real engine's.
//
// [bt] state, received, sent, in_use, in_all, file_created, seeds, peers, all_peers, health: the
//   task record; file<N> = "engine state,completed"; failing_file = N; fail = 1; peers_listed = N;
//   ids = 1 for file ids; temporary_file = 1 when a torrent task has data to go on from;
//   fault = get_bt_task_info or get_bt_peer_info_list: that call writes through a null pointer,
//   as a faulty engine would.
// [emule] state, received, sent, completed, download_speed, upload_speed, all_peers, connected,
//   seeds, transferring, p2sp, temp_path, fail, peers_listed, digests = 1.

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/base/format.h"
#include "common/base/ini_file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/engine.h"
#include "platform/dunmere/export_text.h"
#include "platform/dunmere/seed_reading.h"

namespace ovix::dunmere {
namespace {

base::IniFile Script() {
  return base::IniFile(base::ModuleFolder(base::ThisModule()) + L"script.ini");
}

int Value(const wchar_t* section, const wchar_t* key, int fallback = 0) {
  return Script().GetInt(section, key, fallback);
}

void Note(const std::string& line) {
  const std::wstring path = base::ModuleFolder(base::ThisModule()) + L"calls.txt";
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Indexes(uint32_t count, const uint32_t* indexes) {
  std::string text;
  for (uint32_t i = 0; i < count && indexes; ++i)
    text += (i ? "," : "") + std::to_string(indexes[i]);
  return text;
}

int32_t CreateBt(const char* kind, const char* seed, int32_t seed_length, const char* folder,
                 int32_t folder_length, uint32_t count, const uint32_t* indexes,
                 uint32_t tracker_count, const uint8_t* trackers, Handle* handle) {
  std::string line = base::Format("%s files=%s trackers=", kind, Indexes(count, indexes).c_str());
  for (uint32_t i = 0; i < tracker_count && trackers; ++i) {
    uint32_t length = 0;
    std::memcpy(&length, trackers + i * 1028, 4);
    line += (i ? "," : "") +
            std::string(reinterpret_cast<const char*>(trackers + i * 1028 + 4), length);
  }
  Note(line + " folder=" + std::string(TextOf(folder, folder_length)));
  const auto description = ReadSeedFile(WideOf(seed, seed_length));
  if (!description || !handle) return kFailed;
  PeerTaskOptions options{.network = PeerNetwork::kBitTorrent};
  for (const SeedFileEntry& file : description->files) options.file_sizes.push_back(file.size);
  *handle = Engine::Instance().AddPeerTask(std::move(options));
  return kOk;
}

int32_t CreateEmule(const char* kind, const char* link, int32_t link_length, const char* folder,
                    int32_t folder_length, const char* configuration, const char* name,
                    int32_t name_length, Handle* handle) {
  Note(base::Format("%s folder=%s name=%s configuration=%s", kind,
                    std::string(TextOf(folder, folder_length)).c_str(),
                    std::string(TextOf(name, name_length)).c_str(),
                    configuration ? configuration : "(none)"));
  const auto file = ReadEd2kLink(TextOf(link, link_length));
  if (!file || !handle) return kFailed;
  PeerTaskOptions options{.network = PeerNetwork::kEd2k,
                          .file_sizes = {file->size},
                          .name = std::string(TextOf(name, name_length)),
                          .hash = file->hash};
  *handle = Engine::Instance().AddPeerTask(std::move(options));
  return kOk;
}

std::shared_ptr<PeerTask> FindTask(Handle handle, PeerNetwork network) {
  auto task = Engine::Instance().FindPeerTask(handle);
  return task && task->options().network == network ? task : nullptr;
}

// Peer entries whose numbers count up from the entry's index, and whose texts name it.
PeerList ListPeers(uint32_t count, uint32_t entry_size, bool bt) {
  auto* entries = new uint8_t[size_t{count} * entry_size]();
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* entry = entries + size_t{i} * entry_size;
    const std::string name = "peer" + std::to_string(i);
    if (bt) {
      Put<uint32_t>(entry, 0, i);
      PutCountedText(entry, 4, 68, name);
      Put<uint32_t>(entry, 72, 1000 + i);
      for (uint32_t k = 0; k < 9; ++k) Put<uint32_t>(entry, 76 + 4 * k, k);
      PutCountedText(entry, 112, 68, "client");
      PutCountedText(entry, 180, 12, "BT");
    } else {
      Put<uint32_t>(entry, 0, i);
      PutText(entry, 4, 256, name);
      PutText(entry, 260, 20, "10.0.0.1");
      Put<uint16_t>(entry, 280, 4662);
      for (uint32_t k = 0; k < 9; ++k) Put<uint32_t>(entry, 282 + 4 * k, k);
      Put<uint32_t>(entry, 318, 2000 + i);
      Put<uint16_t>(entry, 322, 7);
      PutText(entry, 324, 128, "client");
    }
  }
  return {count, entries};
}

// The address of nothing, read at run time so that the write is a real access violation.
volatile uintptr_t nowhere = 0;

void FaultIfScripted(const wchar_t* function) {
  if (Script().GetString(L"bt", L"fault", L"") == function)
    *reinterpret_cast<volatile int*>(nowhere) = 1;
}

}  // namespace
}  // namespace ovix::dunmere

using namespace ovix;
using namespace ovix::dunmere;

extern "C" {

int32_t create_new_bt_task(const char* seed, int32_t seed_length, const char* folder,
                           int32_t folder_length, uint32_t count, const uint32_t* indexes,
                           uint32_t tracker_count, const uint8_t* trackers, Handle* handle) {
  return CreateBt("create_new_bt_task", seed, seed_length, folder, folder_length, count, indexes,
                  tracker_count, trackers, handle);
}

int32_t create_continued_bt_task(const char* seed, int32_t seed_length, const char* folder,
                                 int32_t folder_length, uint32_t count, const uint32_t* indexes,
                                 uint32_t tracker_count, const uint8_t* trackers, Handle* handle) {
  return CreateBt("create_continued_bt_task", seed, seed_length, folder, folder_length, count,
                  indexes, tracker_count, trackers, handle);
}

int32_t create_upload_bt_task(const char* seed, int32_t seed_length, const char* folder,
                              int32_t folder_length, uint32_t count, const uint32_t* indexes,
                              uint32_t tracker_count, const uint8_t* trackers, Handle* handle) {
  return CreateBt("create_upload_bt_task", seed, seed_length, folder, folder_length, count, indexes,
                  tracker_count, trackers, handle);
}

int32_t is_bt_tempfile_exist(const char* folder, int32_t folder_length, const char*, int32_t) {
  Note("is_bt_tempfile_exist folder=" + std::string(TextOf(folder, folder_length)));
  return Value(L"bt", L"temporary_file");
}

int32_t get_bt_task_info(Handle handle, void* out) {
  FaultIfScripted(L"get_bt_task_info");
  if (!FindTask(handle, PeerNetwork::kBitTorrent) || !out || Value(L"bt", L"fail")) return kFailed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kBtTaskRecordSize);
  Put<int32_t>(record, 0, Value(L"bt", L"state"));
  Put<uint32_t>(record, 4, Value(L"bt", L"in_use"));
  Put<uint32_t>(record, 8, Value(L"bt", L"in_all"));
  Put<uint64_t>(record, 12, static_cast<uint64_t>(Value(L"bt", L"received")));
  Put<uint64_t>(record, 20, static_cast<uint64_t>(Value(L"bt", L"sent")));
  Put<uint32_t>(record, 28, Value(L"bt", L"file_created"));
  Put<uint32_t>(record, 32, Value(L"bt", L"seeds"));
  Put<uint32_t>(record, 36, Value(L"bt", L"peers"));
  Put<uint32_t>(record, 40, Value(L"bt", L"all_peers"));
  Put<uint32_t>(record, 44, Value(L"bt", L"health"));
  return kOk;
}

int32_t get_bt_file_info(Handle handle, uint32_t index, uint64_t* size, uint64_t* completed,
                         uint32_t* state) {
  const auto task = FindTask(handle, PeerNetwork::kBitTorrent);
  if (!task || !size || !completed || !state || index >= task->options().file_sizes.size() ||
      Value(L"bt", L"failing_file", -1) == static_cast<int>(index)) {
    return kFailed;
  }
  const std::wstring file =
      Script().GetString(L"bt", (L"file" + std::to_wstring(index)).c_str(), L"0,0");
  const size_t comma = file.find(L',');
  *size = task->options().file_sizes[index];
  *state = static_cast<uint32_t>(_wtoi(file.c_str()));
  *completed = comma == file.npos ? 0 : static_cast<uint64_t>(_wtoi64(file.c_str() + comma + 1));
  return kOk;
}

// The CID's bytes are all the file index plus 1, the GCID's the index plus 0x81.
int32_t get_bt_file_id(Handle handle, uint32_t index, uint8_t* ids) {
  if (!FindTask(handle, PeerNetwork::kBitTorrent) || !ids || !Value(L"bt", L"ids")) return kFailed;
  Put<uint32_t>(ids, 0, 20);
  std::memset(ids + 4, static_cast<int>(index + 1), 20);
  Put<uint32_t>(ids, 24, 20);
  std::memset(ids + 28, static_cast<int>(index + 0x81), 20);
  return kOk;
}

int32_t get_bt_peer_info_list(Handle handle, PeerList* list) {
  FaultIfScripted(L"get_bt_peer_info_list");
  if (!list || !FindTask(handle, PeerNetwork::kBitTorrent)) return kFailed;
  *list = ListPeers(static_cast<uint32_t>(Value(L"bt", L"peers_listed")), kBtPeerEntrySize, true);
  return kOk;
}

int32_t release_bt_peer_info_list(PeerList* list) {
  if (!list) return kFailed;
  delete[] list->entries;
  Note("release_bt_peer_info_list");
  return kOk;
}

int32_t set_bt_task_stat_para(Handle, int32_t url_length, const char* url, int32_t referer_length,
                              const char* referer, int32_t statistics_length,
                              const char* statistics, int32_t flag) {
  Note(base::Format("set_bt_task_stat_para %s|%s|%s|%d",
                    std::string(TextOf(url, url_length)).c_str(),
                    std::string(TextOf(referer, referer_length)).c_str(),
                    std::string(TextOf(statistics, statistics_length)).c_str(), flag));
  return kOk;
}

int32_t reset_bt_task_need_download_file(Handle, uint32_t count, const uint32_t* indexes) {
  Note("reset_bt_task_need_download_file " + Indexes(count, indexes));
  return kOk;
}

int32_t set_bt_file_download_order(Handle, uint32_t count, const uint32_t* indexes) {
  Note("set_bt_file_download_order " + Indexes(count, indexes));
  return kOk;
}

int32_t set_kiv_priority_list(Handle, uint32_t count, const uint32_t* indexes) {
  Note("set_kiv_priority_list " + Indexes(count, indexes));
  return kOk;
}

int32_t create_new_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                              const char* folder, int32_t folder_length, const char* name,
                              int32_t name_length, Handle* handle) {
  return CreateEmule("create_new_emule_task", link, link_length, folder, folder_length, nullptr,
                     name, name_length, handle);
}

int32_t create_continued_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                                    const char* folder, int32_t folder_length, const char* name,
                                    int32_t name_length, Handle* handle) {
  return CreateEmule("create_continued_emule_task", link, link_length, folder, folder_length,
                     nullptr, name, name_length, handle);
}

int32_t create_upload_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                                 const char* folder, int32_t folder_length, const char* name,
                                 int32_t name_length, Handle* handle) {
  return CreateEmule("create_upload_emule_task", link, link_length, folder, folder_length, nullptr,
                     name, name_length, handle);
}

int32_t create_new_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                               const char* folder, int32_t folder_length, const char* configuration,
                               int32_t, const char* name, int32_t name_length, Handle* handle) {
  return CreateEmule("create_new_emule_task2", link, link_length, folder, folder_length,
                     configuration, name, name_length, handle);
}

int32_t create_continued_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                                     const char* folder, int32_t folder_length,
                                     const char* configuration, int32_t, const char* name,
                                     int32_t name_length, Handle* handle) {
  return CreateEmule("create_continued_emule_task2", link, link_length, folder, folder_length,
                     configuration, name, name_length, handle);
}

int32_t create_upload_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                                  const char* folder, int32_t folder_length,
                                  const char* configuration, int32_t, const char* name,
                                  int32_t name_length, Handle* handle) {
  return CreateEmule("create_upload_emule_task2", link, link_length, folder, folder_length,
                     configuration, name, name_length, handle);
}

int32_t get_emule_task_info(Handle handle, void* out) {
  const auto task = FindTask(handle, PeerNetwork::kEd2k);
  if (!task || !out || Value(L"emule", L"fail")) return kFailed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kEmuleTaskRecordSize);
  Put<uint64_t>(record, 0, task->options().file_sizes[0]);
  PutText(record, 8, 1024, task->options().name);
  PutText(record, 1032, 1024, base::ToNarrow(Script().GetString(L"emule", L"temp_path")));
  std::memcpy(record + 2056, task->options().hash.data(), 16);
  Put<int32_t>(record, 2072, Value(L"emule", L"state"));
  Put<uint64_t>(record, 2076, static_cast<uint64_t>(Value(L"emule", L"received")));
  Put<uint64_t>(record, 2084, static_cast<uint64_t>(Value(L"emule", L"sent")));
  Put<uint32_t>(record, 2092, Value(L"emule", L"download_speed"));
  Put<uint32_t>(record, 2096, Value(L"emule", L"upload_speed"));
  Put<uint32_t>(record, 2100, Value(L"emule", L"file_created"));
  Put<uint32_t>(record, 2104, Value(L"emule", L"all_peers"));
  Put<uint32_t>(record, 2108, Value(L"emule", L"connected"));
  Put<uint32_t>(record, 2112, Value(L"emule", L"seeds"));
  Put<uint32_t>(record, 2116, Value(L"emule", L"transferring"));
  Put<uint64_t>(record, 2120, static_cast<uint64_t>(Value(L"emule", L"completed")));
  Put<uint32_t>(record, 2128, Value(L"emule", L"p2sp"));
  return kOk;
}

int32_t get_emule_peer_info_list(Handle handle, PeerList* list) {
  if (!list || !FindTask(handle, PeerNetwork::kEd2k)) return kFailed;
  *list = ListPeers(static_cast<uint32_t>(Value(L"emule", L"peers_listed")), kEmulePeerEntrySize,
                    false);
  return kOk;
}

int32_t release_peer_info_list(PeerList* list) {
  if (!list) return kFailed;
  delete[] list->entries;
  Note("release_peer_info_list");
  return kOk;
}

}  // extern "C"

namespace {

// Each digest's bytes are one number: 1 for the CID, 2 for the GCID, 3 for the AICH hash, 4 for
// the BCID.
int32_t FillDigest(Handle handle, uint8_t* digest, int32_t size, int value) {
  if (!FindTask(handle, PeerNetwork::kEd2k) || !digest || size < 20 || !Value(L"emule", L"digests"))
    return kFailed;
  std::memset(digest, value, 20);
  return kOk;
}

}  // namespace

extern "C" {

int32_t get_emule_task_cid(Handle handle, uint8_t* digest, int32_t size) {
  return FillDigest(handle, digest, size, 1);
}
int32_t get_emule_task_gcid(Handle handle, uint8_t* digest, int32_t size) {
  return FillDigest(handle, digest, size, 2);
}
int32_t get_emule_task_AICH_hash(Handle handle, uint8_t* digest, int32_t size) {
  return FillDigest(handle, digest, size, 3);
}
int32_t get_emule_task_bcid(Handle handle, uint8_t* digest, int32_t* length) {
  if (!length || FillDigest(handle, digest, *length, 4) != kOk) return kFailed;
  *length = 8;
  return kOk;
}

}  // extern "C"

OVIX_CHECK_SIGNATURE(create_new_bt_task)
OVIX_CHECK_SIGNATURE(is_bt_tempfile_exist)
OVIX_CHECK_SIGNATURE(get_bt_task_info)
OVIX_CHECK_SIGNATURE(get_bt_file_info)
OVIX_CHECK_SIGNATURE(get_emule_task_info)
OVIX_CHECK_SIGNATURE(get_emule_task_bcid)
