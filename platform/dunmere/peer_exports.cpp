// The engine's torrent and ed2k tasks. The peer networks are not part of this engine: a task is
// made and checked like any other, and once started it ends in state 12, so that no client waits
// for it or takes it for complete.

#include <windows.h>

#include <cstring>

#include "common/base/path.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/engine.h"
#include "platform/dunmere/export_text.h"
#include "platform/dunmere/seed_reading.h"

namespace ovix::dunmere {
namespace {

// All three create calls for torrents end here. Every check comes before AddPeerTask, so a failed
// call leaves no task behind and a handle of 0. The folder only has to be non-empty; it is not
// kept in the task.
int32_t CreateBtTask(const char* seed, int32_t seed_length, const char* folder,
                     int32_t folder_length, uint32_t count, const uint32_t* indexes,
                     Handle* handle) {
  if (!handle) return kFailed;
  *handle = 0;
  const auto description = ReadSeedFile(WideOf(seed, seed_length));
  if (!description || WideOf(folder, folder_length).empty()) return kFailed;
  // Null indexes are accepted only with a count of 0. For a torrent of 3 files, a count of 4 is
  // refused before any index is read.
  if (count > description->files.size() || (count > 0 && !indexes)) return kFailed;
  PeerTaskOptions options{.network = PeerNetwork::kBitTorrent};
  // The sizes of all files are kept in torrent order, not just the chosen ones, so that an index
  // in later calls means the same file as in the torrent.
  for (const SeedFileEntry& file : description->files) options.file_sizes.push_back(file.size);
  // The indexes are checked and then dropped: with 3 files, {0, 2} passes and {3} fails. The
  // choice itself is not stored, so get_bt_file_info answers for files that were not chosen too.
  for (uint32_t i = 0; i < count; ++i)
    if (indexes[i] >= options.file_sizes.size()) return kFailed;
  *handle = Engine::Instance().AddPeerTask(std::move(options));
  return kOk;
}

// All six create calls for ed2k links end here. As with torrents, the folder is checked but not
// kept, and nothing is added to the engine until every check has passed.
int32_t CreateEmuleTask(const char* link, int32_t link_length, const char* folder,
                        int32_t folder_length, const char* name, int32_t name_length,
                        Handle* handle) {
  if (!handle) return kFailed;
  *handle = 0;
  const auto file = ReadEd2kLink(TextOf(link, link_length));
  const std::wstring chosen = WideOf(name, name_length);
  if (!file || WideOf(folder, folder_length).empty()) return kFailed;
  // An empty name is no error; it means that the name in the link is used. A name given by the
  // caller must be a bare file name, without a folder.
  if (!chosen.empty() && !base::IsBareFileName(chosen)) return kFailed;
  // Exactly one size is stored, and get_emule_task_info relies on that when it reads the first
  // element.
  PeerTaskOptions options{.network = PeerNetwork::kEd2k,
                          .file_sizes = {file->size},
                          .name = chosen.empty() ? file->name : base::ToNarrow(chosen),
                          .hash = file->hash};
  *handle = Engine::Instance().AddPeerTask(std::move(options));
  return kOk;
}

// Gives null for an unknown handle and also for a task of the other network, so a torrent call
// with an ed2k handle fails instead of reading the wrong kind of options. The shared pointer keeps
// the task alive while the caller uses it.
std::shared_ptr<PeerTask> FindTask(Handle handle, PeerNetwork network) {
  auto task = Engine::Instance().FindPeerTask(handle);
  return task && task->options().network == network ? task : nullptr;
}

}  // namespace
}  // namespace ovix::dunmere

using namespace ovix;
using namespace ovix::dunmere;

extern "C" {

// The two unnamed parameters are accepted and ignored.
int32_t create_new_bt_task(const char* seed, int32_t seed_length, const char* folder,
                           int32_t folder_length, uint32_t count, const uint32_t* indexes, uint32_t,
                           const uint8_t*, Handle* handle) {
  return CreateBtTask(seed, seed_length, folder, folder_length, count, indexes, handle);
}

// With no partial data to go on from, a continued task is made exactly like a new one.
int32_t create_continued_bt_task(const char* seed, int32_t seed_length, const char* folder,
                                 int32_t folder_length, uint32_t count, const uint32_t* indexes,
                                 uint32_t, const uint8_t*, Handle* handle) {
  return CreateBtTask(seed, seed_length, folder, folder_length, count, indexes, handle);
}

// An upload task is also just a new one here, and it ends in the same way once started.
int32_t create_upload_bt_task(const char* seed, int32_t seed_length, const char* folder,
                              int32_t folder_length, uint32_t count, const uint32_t* indexes,
                              uint32_t, const uint8_t*, Handle* handle) {
  return CreateBtTask(seed, seed_length, folder, folder_length, count, indexes, handle);
}

// A torrent task of this engine never writes data, so it leaves nothing to go on from.
int32_t is_bt_tempfile_exist(const char*, int32_t, const char*, int32_t) {
  return 0;
}

int32_t get_bt_task_info(Handle handle, void* out) {
  const auto task = FindTask(handle, PeerNetwork::kBitTorrent);
  if (!task || !out) return kFailed;
  auto* record = static_cast<uint8_t*>(out);
  // The caller must provide kBtTaskRecordSize bytes. Everything but the state at 0 reads as zero.
  std::memset(record, 0, kBtTaskRecordSize);
  Put<int32_t>(record, 0, task->state());
  return kOk;
}

// A file that is never downloaded: engine state 0, nothing completed.
int32_t get_bt_file_info(Handle handle, uint32_t index, uint64_t* size, uint64_t* completed,
                         uint32_t* state) {
  const auto task = FindTask(handle, PeerNetwork::kBitTorrent);
  // The index is checked before it is used, and no output is written unless all three pointers are
  // given. The size is the one from the torrent.
  if (!task || !size || !completed || !state || index >= task->options().file_sizes.size())
    return kFailed;
  *size = task->options().file_sizes[index];
  *completed = 0;
  *state = 0;
  return kOk;
}

// Ids of a file come from its data, which never arrives here.
int32_t get_bt_file_id(Handle, uint32_t, uint8_t*) {
  return kFailed;
}

int32_t get_bt_peer_info_list(Handle handle, PeerList* list) {
  // A known torrent task gets an empty list with a null pointer, so the caller has nothing to walk
  // through or free.
  if (!list || !FindTask(handle, PeerNetwork::kBitTorrent)) return kFailed;
  *list = {0, nullptr};
  return kOk;
}

int32_t release_bt_peer_info_list(PeerList* list) {
  // The lists handed out above own no memory, so there is nothing to free; only a null list is an
  // error.
  return list ? kOk : kFailed;
}

int32_t set_bt_task_stat_para(Handle handle, int32_t, const char*, int32_t, const char*, int32_t,
                              const char*, int32_t) {
  // The values passed are ignored. The result just tells whether the handle belongs to a torrent
  // task.
  return FindTask(handle, PeerNetwork::kBitTorrent) ? kOk : kFailed;
}

// The file lists of a torrent task are checked and taken; no file of it is ever downloaded.
int32_t set_bt_file_download_order(Handle handle, uint32_t count, const uint32_t* indexes) {
  const auto task = FindTask(handle, PeerNetwork::kBitTorrent);
  // The count is not held against the number of files, as it is at creation: for 3 files, ten
  // indexes pass if each is below 3, repeats included.
  if (!task || (count > 0 && !indexes)) return kFailed;
  // One bad index fails the whole call. No order is stored, so there is nothing to undo.
  for (uint32_t i = 0; i < count; ++i)
    if (indexes[i] >= task->options().file_sizes.size()) return kFailed;
  return kOk;
}

int32_t reset_bt_task_need_download_file(Handle handle, uint32_t count, const uint32_t* indexes) {
  // Resetting the list needs the same checks as setting the order, and stores just as little.
  return set_bt_file_download_order(handle, count, indexes);
}

int32_t set_kiv_priority_list(Handle handle, uint32_t count, const uint32_t* indexes) {
  // A priority list passes or fails by the same rules as a download order.
  return set_bt_file_download_order(handle, count, indexes);
}

// The unnamed text and its length after the link are ignored.
int32_t create_new_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                              const char* folder, int32_t folder_length, const char* name,
                              int32_t name_length, Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

int32_t create_continued_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                                    const char* folder, int32_t folder_length, const char* name,
                                    int32_t name_length, Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

int32_t create_upload_emule_task(const char* link, int32_t link_length, const char*, int32_t,
                                 const char* folder, int32_t folder_length, const char* name,
                                 int32_t name_length, Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

// This form has a second ignored text, between the folder and the name. Since all the texts have
// the same type, a mixed-up argument would still compile.
int32_t create_new_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                               const char* folder, int32_t folder_length, const char*, int32_t,
                               const char* name, int32_t name_length, Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

int32_t create_continued_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                                     const char* folder, int32_t folder_length, const char*,
                                     int32_t, const char* name, int32_t name_length,
                                     Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

int32_t create_upload_emule_task2(const char* link, int32_t link_length, const char*, int32_t,
                                  const char* folder, int32_t folder_length, const char*, int32_t,
                                  const char* name, int32_t name_length, Handle* handle) {
  return CreateEmuleTask(link, link_length, folder, folder_length, name, name_length, handle);
}

// Size, name and hash at 0, 8 and 2056; the state at 2072; every count 0.
int32_t get_emule_task_info(Handle handle, void* out) {
  const auto task = FindTask(handle, PeerNetwork::kEd2k);
  if (!task || !out) return kFailed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kEmuleTaskRecordSize);
  // The first size is there because CreateEmuleTask stores one in each ed2k task, and FindTask
  // lets no torrent task through.
  Put<uint64_t>(record, 0, task->options().file_sizes[0]);
  // The name has bytes 8 to 1031; from there to the hash at 2056 the record stays zero.
  PutText(record, 8, 1024, task->options().name);
  // The 16 bytes of the hash end at 2072, right where the state begins.
  std::memcpy(record + 2056, task->options().hash.data(), 16);
  Put<int32_t>(record, 2072, task->state());
  return kOk;
}

int32_t get_emule_peer_info_list(Handle handle, PeerList* list) {
  // Works like the torrent list: an empty list for a known ed2k task, and a failure for a torrent
  // handle.
  if (!list || !FindTask(handle, PeerNetwork::kEd2k)) return kFailed;
  *list = {0, nullptr};
  return kOk;
}

int32_t release_peer_info_list(PeerList* list) {
  // As with the torrent lists, there is no memory to give back.
  return list ? kOk : kFailed;
}

// The digests of a file come from its data, which never arrives here.
int32_t get_emule_task_cid(Handle, uint8_t*, int32_t) {
  return kFailed;
}
int32_t get_emule_task_gcid(Handle, uint8_t*, int32_t) {
  // Fails for any handle, started or not, and leaves the buffer untouched, like the other digest
  // calls here.
  return kFailed;
}
int32_t get_emule_task_AICH_hash(Handle, uint8_t*, int32_t) {
  return kFailed;
}
// The last parameter is a pointer here, not a number as in the three calls above; nothing is
// written through it.
int32_t get_emule_task_bcid(Handle, uint8_t*, int32_t*) {
  return kFailed;
}

}  // extern "C"

// Each export above has its line here, so a new one needs one too.
OVIX_CHECK_SIGNATURE(create_new_bt_task)
OVIX_CHECK_SIGNATURE(create_continued_bt_task)
OVIX_CHECK_SIGNATURE(create_upload_bt_task)
OVIX_CHECK_SIGNATURE(is_bt_tempfile_exist)
OVIX_CHECK_SIGNATURE(get_bt_task_info)
OVIX_CHECK_SIGNATURE(get_bt_file_info)
OVIX_CHECK_SIGNATURE(get_bt_file_id)
OVIX_CHECK_SIGNATURE(get_bt_peer_info_list)
OVIX_CHECK_SIGNATURE(release_bt_peer_info_list)
OVIX_CHECK_SIGNATURE(set_bt_task_stat_para)
OVIX_CHECK_SIGNATURE(reset_bt_task_need_download_file)
OVIX_CHECK_SIGNATURE(set_bt_file_download_order)
OVIX_CHECK_SIGNATURE(set_kiv_priority_list)
OVIX_CHECK_SIGNATURE(create_new_emule_task)
OVIX_CHECK_SIGNATURE(create_continued_emule_task)
OVIX_CHECK_SIGNATURE(create_upload_emule_task)
OVIX_CHECK_SIGNATURE(create_new_emule_task2)
OVIX_CHECK_SIGNATURE(create_continued_emule_task2)
OVIX_CHECK_SIGNATURE(create_upload_emule_task2)
OVIX_CHECK_SIGNATURE(get_emule_task_info)
OVIX_CHECK_SIGNATURE(get_emule_peer_info_list)
OVIX_CHECK_SIGNATURE(release_peer_info_list)
OVIX_CHECK_SIGNATURE(get_emule_task_cid)
OVIX_CHECK_SIGNATURE(get_emule_task_gcid)
OVIX_CHECK_SIGNATURE(get_emule_task_AICH_hash)
OVIX_CHECK_SIGNATURE(get_emule_task_bcid)
