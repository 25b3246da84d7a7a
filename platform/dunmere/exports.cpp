// The engine's exports. Each checks its arguments and hands the work to the engine object; the
// transfers themselves run on workers, so no call waits on the network.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/path.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/engine.h"
#include "platform/dunmere/export_text.h"
#include "platform/dunmere/temp_files.h"
#include "platform/dunmere/url.h"

namespace ovix::dunmere {
namespace {

Handle CreateTask(const char* url, int32_t url_length, const char* referer, int32_t referer_length,
                  const char* folder, int32_t folder_length, const char* name, int32_t name_length,
                  bool continued) {
  DownloadOptions options{.url = std::string(TextOf(url, url_length)),
                          .referer = std::string(TextOf(referer, referer_length)),
                          .folder = WideOf(folder, folder_length),
                          .name = WideOf(name, name_length),
                          .continued = continued};
  return Engine::Instance().Create(std::move(options));
}

Engine& engine() {
  return Engine::Instance();
}

}  // namespace
}  // namespace ovix::dunmere

using namespace ovix;
using namespace ovix::dunmere;

extern "C" {

int32_t init(const void*) {
  return engine().Init();
}

int32_t uninit() {
  return engine().Uninit();
}

int32_t register_client(int32_t) {
  return kOk;
}

int32_t set_product_identifier(int32_t, const char*, int32_t, const char*, int32_t) {
  return kOk;
}

int32_t get_peer_id(char* buffer, int32_t* length) {
  const std::optional<std::string> id = engine().peer_id();
  return id ? GiveText(*id, buffer, length) : kFailed;
}

int32_t create_new_task(const char* url, int32_t url_length, const char* referer,
                        int32_t referer_length, const char*, int32_t, const char* folder,
                        int32_t folder_length, const char* name, int32_t name_length,
                        Handle* handle) {
  if (!handle) return kFailed;
  *handle = CreateTask(url, url_length, referer, referer_length, folder, folder_length, name,
                       name_length, false);
  return *handle ? kOk : kFailed;
}

int32_t create_continued_task(const char* url, int32_t url_length, const char* referer,
                              int32_t referer_length, const char*, int32_t, const char* folder,
                              int32_t folder_length, const char* name, int32_t name_length,
                              Handle* handle) {
  if (!handle) return kFailed;
  *handle = CreateTask(url, url_length, referer, referer_length, folder, folder_length, name,
                       name_length, true);
  return *handle ? kOk : kFailed;
}

// A pre-download runs in a folder of the engine's own below the user's temporary folder, one for
// each task, until `fix_pre_download_parameter` names its destination.
int32_t create_predownload_task(const char* url, int32_t url_length, const char* referer,
                                int32_t referer_length, const char* name, int32_t name_length,
                                Handle* handle) {
  if (!handle) return kFailed;
  static std::atomic<uint32_t> sequence = 0;
  DownloadOptions options{
      .url = std::string(TextOf(url, url_length)),
      .referer = std::string(TextOf(referer, referer_length)),
      .folder = base::TemporaryFolder() +
                base::Format(L"Dunmere\\%lu.%u", GetCurrentProcessId(), ++sequence),
      .name = WideOf(name, name_length),
      .predownload = true};
  *handle = engine().Create(std::move(options));
  return *handle ? kOk : kFailed;
}

int32_t start_predownload_task(Handle handle) {
  const auto download = engine().Find(handle);
  if (!download || !download->options().predownload) return kFailed;
  return engine().StartTask(handle) ? kOk : kFailed;
}

// The thread count is the engine's to choose: it fetches over one connection.
int32_t fix_pre_download_parameter(Handle handle, const char*, int32_t, const char* folder,
                                   int32_t folder_length, uint32_t, const char* name,
                                   int32_t name_length) {
  const auto download = engine().Find(handle);
  if (!download || !download->options().predownload) return kFailed;
  const std::wstring target = WideOf(folder, folder_length);
  std::wstring file_name = WideOf(name, name_length);
  if (file_name.empty()) file_name = download->options().name;
  if (target.empty() || !base::IsBareFileName(file_name) || !base::CreateFolders(target))
    return kFailed;
  return download->Relocate(base::JoinPath(target, L""), std::move(file_name)) ? kOk : kFailed;
}

int32_t start_task(Handle handle) {
  return engine().StartTask(handle) ? kOk : kFailed;
}

int32_t stop_task(Handle handle) {
  if (engine().FindPeerTask(handle)) return kOk;
  const auto download = engine().Find(handle);
  if (!download) return kFailed;
  download->RequestStop();
  return kOk;
}

int32_t stop_batch_task(const Handle* handles, int32_t count) {
  if (!handles || count < 0) return kFailed;
  for (int32_t i = 0; i < count; ++i) stop_task(handles[i]);
  return kOk;
}

int32_t delete_task(Handle handle) {
  return engine().Delete(handle) ? kOk : kFailed;
}

int32_t query_task_info(Handle handle, void* out) {
  const auto download = engine().Find(handle);
  if (!download || !out) return kFailed;
  const DownloadStatus status = download->Status();
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kTaskRecordSize);
  namespace at = task_record;
  Put<int32_t>(record, at::kState, status.state);
  Put<uint32_t>(record, at::kOriginUsable, status.origin_usable);
  Put<uint32_t>(record, at::kOriginRanges, status.origin_ranges);
  Put<uint32_t>(record, at::kResourcesInUse, status.transferring);
  Put<uint32_t>(record, at::kResourcesInAll, 1);
  Put<uint32_t>(record, at::kServerResources, 1);
  Put<uint64_t>(record, at::kFileSize, status.size);
  Put<uint64_t>(record, at::kReceived, status.received);
  Put<uint64_t>(record, at::kCompleted, status.completed);
  Put<uint32_t>(record, at::kFileCreated, status.file_created);
  PutCountedText(record, at::kNameLength, at::kNameSize + 4,
                 base::ToNarrow(download->options().name));
  Put<uint32_t>(record, at::kContentIdReady, status.digest.has_value());
  return kOk;
}

int32_t query_resource_info(Handle handle, int32_t index, void* out) {
  const auto download = engine().Find(handle);
  if (!download || !out || index != 0) return kFailed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kResourceRecordSize);
  constexpr uint32_t kInUse = 2;
  constexpr uint32_t kIdle = 1;
  const DownloadStatus status = download->Status();
  Put<uint32_t>(record, 0, status.transferring ? kInUse : kIdle);
  PutCountedText(record, 4, 1028, download->options().url);
  Put<uint32_t>(record, 1032, status.origin_usable);
  Put<uint32_t>(record, 1036, status.origin_ranges);
  Put<uint32_t>(record, 1040, 0);
  return kOk;
}

// Events, after a count byte and three reserved ones: i32 resource, i32 thread, u32 kind, u32 text
// length and the text. What does not fit waits for the next call.
int32_t query_new_connect_info(Handle handle, void* out, int32_t size, int32_t* length) {
  const auto download = engine().Find(handle);
  const auto peer_task = engine().FindPeerTask(handle);
  if ((!download && !peer_task) || !out || !length || size < 4) return kFailed;
  auto* buffer = static_cast<uint8_t*>(out);
  std::vector<ConnectEvent> events;
  if (download) {
    events = download->TakeEvents();
  } else if (auto reason = peer_task->TakeEvent()) {
    events.push_back({kEventFailure, std::move(*reason)});
  }
  size_t used = 4;
  uint8_t count = 0;
  for (const ConnectEvent& event : events) {
    const size_t needed = 16 + event.text.size();
    if (count == 127 || used + needed > static_cast<size_t>(size)) break;
    // A download's events are its one resource's; a peer task's are the task's own.
    Put<int32_t>(buffer, used, download ? 0 : -1);
    Put<int32_t>(buffer, used + 4, 0);
    Put<uint32_t>(buffer, used + 8, event.kind);
    Put<uint32_t>(buffer, used + 12, static_cast<uint32_t>(event.text.size()));
    std::memcpy(buffer + used + 16, event.text.data(), event.text.size());
    used += needed;
    ++count;
  }
  buffer[0] = count;
  buffer[1] = buffer[2] = buffer[3] = 0;
  *length = count ? static_cast<int32_t>(used) : 0;
  return kOk;
}

int32_t set_cookie(Handle handle, const char* text, int32_t length) {
  const std::string cookie(TextOf(text, length));
  return engine().Configure(handle, [&](DownloadOptions& options) { options.cookie = cookie; })
             ? kOk
             : kFailed;
}

int32_t set_retry_strategy(Handle handle, uint32_t attempts, uint32_t delay, uint32_t) {
  return engine().Configure(handle,
                            [&](DownloadOptions& options) {
                              if (attempts > 0) options.attempts = attempts;
                              options.retry_delay = std::chrono::milliseconds(delay);
                            })
             ? kOk
             : kFailed;
}

// The record's first number names the kind (1 http, 2 socks5), its second the port; the texts
// are the host, the user and the password.
int32_t set_proxy_info(Handle handle, int32_t, const void* proxy_record) {
  if (!proxy_record) return kFailed;
  const auto* record = static_cast<const uint8_t*>(proxy_record);
  uint32_t kind = 0;
  uint32_t port = 0;
  std::memcpy(&kind, record, 4);
  std::memcpy(&port, record + 264, 4);
  const auto text = [&](size_t offset) {
    return std::string(
        base::FieldText(std::span(reinterpret_cast<const char*>(record) + offset, 256)));
  };
  const std::string host = text(8);
  const std::string user = text(272);
  const std::string password = text(532);
  if (kind != 1 && kind != 2) return kFailed;
  if (host.empty() || port == 0 || port > 65535) return kFailed;
  return engine().Configure(handle,
                            [&](DownloadOptions& options) {
                              options.proxy = (kind == 1 ? "http://" : "socks5://") + host + ":" +
                                              std::to_string(port);
                              options.proxy_credentials =
                                  user.empty() ? std::string() : user + ":" + password;
                            })
             ? kOk
             : kFailed;
}

int32_t get_origin_readbytes(Handle handle, uint64_t* bytes) {
  const auto download = engine().Find(handle);
  if (!download || !bytes) return kFailed;
  *bytes = download->Status().received;
  return kOk;
}

int32_t get_last_modified(Handle handle, char* buffer, int32_t* length) {
  const auto download = engine().Find(handle);
  return download ? GiveText(download->Status().last_modified, buffer, length) : kFailed;
}

int32_t get_task_url(Handle handle, char* buffer, int32_t* length) {
  const auto download = engine().Find(handle);
  return download ? GiveText(download->options().url, buffer, length) : kFailed;
}

int32_t get_file_name(Handle handle, char* buffer, int32_t* length) {
  const auto download = engine().Find(handle);
  return download ? GiveText(base::ToNarrow(download->options().name), buffer, length) : kFailed;
}

int32_t set_file_name(Handle handle, const char* text, int32_t length) {
  const auto download = engine().Find(handle);
  const std::wstring name = WideOf(text, length);
  if (!download || !base::IsBareFileName(name)) return kFailed;
  download->set_name(name);
  return kOk;
}

int32_t get_failure_detail(Handle handle, int32_t* code) {
  const auto download = engine().Find(handle);
  if (!download || !code) return kFailed;
  *code = download->Status().failure;
  return kOk;
}

int32_t query_part_cid(Handle handle, uint8_t* digest) {
  const auto download = engine().Find(handle);
  if (!download || !digest) return kFailed;
  const auto id = download->Status().digest;
  if (!id) return kFailed;
  std::ranges::copy(*id, digest);
  return kOk;
}

int32_t is_tempfile_exist(const char* path, int32_t length) {
  return TempFilesExist(WideOf(path, length));
}

int32_t parse_url(const char* text, int32_t length, void* out) {
  const std::string_view url = TextOf(text, length);
  const auto parts = ParseUrl(url);
  if (!parts || !out) return kNotParsed;
  auto* record = static_cast<uint8_t*>(out);
  std::memset(record, 0, kUrlRecordSize);
  // Text 4 is the whole address, then the scheme, the host and the user; the number is the port,
  // and text 5 the path with its query.
  PutCountedText(record, 0, 256, url);
  PutCountedText(record, 260, 256, parts->scheme);
  PutCountedText(record, 520, 256, parts->host);
  PutCountedText(record, 780, 256, parts->user_info);
  Put<uint32_t>(record, 1040, parts->port);
  PutCountedText(record, 1044, 1024, parts->path);
  return kParsed;
}

int32_t parse_filename(char* name, int32_t* name_length, const char* text, int32_t length) {
  if (!name || !name_length) return kNotParsed;
  const std::wstring safe = NameFromPath(TextOf(text, length));
  return GiveText(base::ToNarrow(safe), name, name_length) == kOk ? kParsed : kNotParsed;
}

int32_t is_support_schema(const char* text, int32_t length) {
  return IsSupportedScheme(TextOf(text, length));
}

int32_t set_speed_limit(int32_t kilobytes) {
  if (kilobytes < 0) return kFailed;
  engine().limiter().SetBytesPerSecond(static_cast<uint64_t>(kilobytes) * 1024);
  engine().Store("set_speed_limit", kilobytes);
  return kOk;
}

int32_t cancel_speed_limit() {
  engine().limiter().SetBytesPerSecond(0);
  engine().Store("set_speed_limit", 0);
  return kOk;
}

int32_t set_connector_parameter(uint32_t high, uint32_t low) {
  engine().Store("set_connector_parameter", static_cast<int64_t>(uint64_t{high} << 32 | low));
  return kOk;
}

int32_t get_connector_parameter(uint32_t* high, uint32_t* low) {
  if (!high || !low) return kFailed;
  const auto value = static_cast<uint64_t>(engine().Stored("set_connector_parameter").value_or(0));
  *high = static_cast<uint32_t>(value >> 32);
  *low = static_cast<uint32_t>(value);
  return kOk;
}

int32_t set_upload_speed_limit(uint32_t high, uint32_t low) {
  engine().Store("set_upload_speed_limit", static_cast<int64_t>(uint64_t{high} << 32 | low));
  return kOk;
}

int32_t get_global_connection_limit(int32_t* limit) {
  if (!limit) return kFailed;
  *limit = static_cast<int32_t>(engine().Stored("set_global_connection_limit").value_or(256));
  return kOk;
}

int32_t set_cur_language(const char* text, int32_t) {
  return text ? kOk : kFailed;
}

int32_t set_hub_proxy(const void* record) {
  return record ? kOk : kFailed;
}

int32_t on_playing() {
  return 0;
}

int32_t is_nated() {
  return 0;
}

int32_t get_play_port() {
  return engine().play_port();
}

// A task's play id is its handle, which the play server finds it by.
int32_t get_play_id(Handle handle, uint64_t* id) {
  if (!id || !engine().Find(handle)) return kFailed;
  *id = handle;
  return kOk;
}

}  // extern "C"

// Settings that the engine only keeps: rows of one table.
#define OVIX_KEPT_NUMBER(name)             \
  extern "C" int32_t name(int32_t value) { \
    engine().Store(#name, value);          \
    return kOk;                            \
  }
OVIX_KEPT_NUMBER(set_global_connection_limit)
OVIX_KEPT_NUMBER(set_vrn_file_system_bufsize)
OVIX_KEPT_NUMBER(set_vrn_file_system_flush_bufsize)
OVIX_KEPT_NUMBER(set_speed_limit_mode)
#undef OVIX_KEPT_NUMBER

// Task settings whose meaning belongs to the peer networks: accepted before the start and kept.
#define OVIX_KEPT_TASK_NUMBER(name)                 \
  extern "C" int32_t name(Handle handle, int32_t) { \
    return engine().Find(handle) ? kOk : kFailed;   \
  }
OVIX_KEPT_TASK_NUMBER(set_res_use_strategy)
OVIX_KEPT_TASK_NUMBER(set_report_strategy)
OVIX_KEPT_TASK_NUMBER(set_added_resource_count)
OVIX_KEPT_TASK_NUMBER(set_iobuffer_size)
OVIX_KEPT_TASK_NUMBER(set_task_type)
OVIX_KEPT_TASK_NUMBER(set_recommend_info)
#undef OVIX_KEPT_TASK_NUMBER

extern "C" int32_t set_thread_num(Handle handle, uint32_t, uint32_t) {
  return engine().Find(handle) ? kOk : kFailed;
}

extern "C" int32_t set_stat_ref_url(Handle handle, const char*, int32_t) {
  return engine().Find(handle) ? kOk : kFailed;
}

extern "C" int32_t set_last_modified(Handle handle, const char*, int32_t) {
  return engine().Find(handle) ? kOk : kFailed;
}

extern "C" int32_t set_res_query_cid(Handle handle, const uint8_t* bytes, int32_t count) {
  return engine().Find(handle) && bytes && count >= 0 ? kOk : kFailed;
}

OVIX_CHECK_SIGNATURE(init)
OVIX_CHECK_SIGNATURE(uninit)
OVIX_CHECK_SIGNATURE(register_client)
OVIX_CHECK_SIGNATURE(set_product_identifier)
OVIX_CHECK_SIGNATURE(get_peer_id)
OVIX_CHECK_SIGNATURE(create_new_task)
OVIX_CHECK_SIGNATURE(create_continued_task)
OVIX_CHECK_SIGNATURE(start_task)
OVIX_CHECK_SIGNATURE(create_predownload_task)
OVIX_CHECK_SIGNATURE(start_predownload_task)
OVIX_CHECK_SIGNATURE(fix_pre_download_parameter)
OVIX_CHECK_SIGNATURE(stop_task)
OVIX_CHECK_SIGNATURE(stop_batch_task)
OVIX_CHECK_SIGNATURE(delete_task)
OVIX_CHECK_SIGNATURE(query_task_info)
OVIX_CHECK_SIGNATURE(query_resource_info)
OVIX_CHECK_SIGNATURE(query_new_connect_info)
OVIX_CHECK_SIGNATURE(set_cookie)
OVIX_CHECK_SIGNATURE(set_retry_strategy)
OVIX_CHECK_SIGNATURE(set_proxy_info)
OVIX_CHECK_SIGNATURE(get_origin_readbytes)
OVIX_CHECK_SIGNATURE(get_last_modified)
OVIX_CHECK_SIGNATURE(get_task_url)
OVIX_CHECK_SIGNATURE(get_file_name)
OVIX_CHECK_SIGNATURE(set_file_name)
OVIX_CHECK_SIGNATURE(get_failure_detail)
OVIX_CHECK_SIGNATURE(query_part_cid)
OVIX_CHECK_SIGNATURE(is_tempfile_exist)
OVIX_CHECK_SIGNATURE(parse_url)
OVIX_CHECK_SIGNATURE(parse_filename)
OVIX_CHECK_SIGNATURE(is_support_schema)
OVIX_CHECK_SIGNATURE(set_speed_limit)
OVIX_CHECK_SIGNATURE(cancel_speed_limit)
OVIX_CHECK_SIGNATURE(set_connector_parameter)
OVIX_CHECK_SIGNATURE(get_connector_parameter)
OVIX_CHECK_SIGNATURE(set_upload_speed_limit)
OVIX_CHECK_SIGNATURE(get_global_connection_limit)
OVIX_CHECK_SIGNATURE(set_global_connection_limit)
OVIX_CHECK_SIGNATURE(set_cur_language)
OVIX_CHECK_SIGNATURE(set_hub_proxy)
OVIX_CHECK_SIGNATURE(on_playing)
OVIX_CHECK_SIGNATURE(is_nated)
OVIX_CHECK_SIGNATURE(get_play_port)
OVIX_CHECK_SIGNATURE(get_play_id)
OVIX_CHECK_SIGNATURE(set_vrn_file_system_bufsize)
OVIX_CHECK_SIGNATURE(set_vrn_file_system_flush_bufsize)
OVIX_CHECK_SIGNATURE(set_speed_limit_mode)
OVIX_CHECK_SIGNATURE(set_res_use_strategy)
OVIX_CHECK_SIGNATURE(set_report_strategy)
OVIX_CHECK_SIGNATURE(set_added_resource_count)
OVIX_CHECK_SIGNATURE(set_iobuffer_size)
OVIX_CHECK_SIGNATURE(set_task_type)
OVIX_CHECK_SIGNATURE(set_recommend_info)
OVIX_CHECK_SIGNATURE(set_thread_num)
OVIX_CHECK_SIGNATURE(set_stat_ref_url)
OVIX_CHECK_SIGNATURE(set_last_modified)
OVIX_CHECK_SIGNATURE(set_res_query_cid)

// What the engine does not do (peer networks, DHT, UPnP, hub notices, imports) answers failure:
// nonzero for actions, and 0, "no", for the parse functions, the questions and the server list's
// calls, whose success is nonzero.
extern "C" {
int32_t notify_hub_deleted() {
  return kFailed;
}
int32_t notify_hub_moved() {
  return kFailed;
}
int32_t set_forbid_p2p_service() {
  return kFailed;
}
int32_t get_task_gcid() {
  return kFailed;
}
int32_t get_current_upload_speed() {
  return kFailed;
}
int32_t set_dispatch_strategy() {
  return kFailed;
}
int32_t get_dht_status() {
  return kFailed;
}
int32_t get_upnp_status() {
  return kFailed;
}
int32_t set_dht_switch() {
  return kFailed;
}
int32_t set_upnp_switch() {
  return kFailed;
}
int32_t set_listen_port() {
  return kFailed;
}
int32_t fix_task_parameter() {
  return kFailed;
}
int32_t notify_hub_bt_deleted() {
  return kFailed;
}
int32_t notify_hub_bt_moved() {
  return kFailed;
}
int32_t get_bt_data_file_list() {
  return kFailed;
}
int32_t release_bt_data_file_list() {
  return kFailed;
}
int32_t get_bt_cfg_file_list() {
  return kFailed;
}
int32_t start_bt_reimport_task() {
  return kFailed;
}
int32_t get_torrent_file_name() {
  return kFailed;
}
int32_t close_bt_reimport_task() {
  return kFailed;
}
int32_t get_bt_reimport_root_path() {
  return kFailed;
}
int32_t get_bt_reimport_progress() {
  return kFailed;
}
int32_t create_ed2k_link() {
  return kFailed;
}
int32_t release_ed2k_link() {
  return kFailed;
}
int32_t import_clients_credit() {
  return kFailed;
}
int32_t set_emule_switch() {
  return kFailed;
}
int32_t set_emule_crypt_option() {
  return kFailed;
}
int32_t get_emule_status() {
  return kFailed;
}
int32_t fetch_server_connection_info() {
  return 0;
}
int32_t get_emule_server_info() {
  return kFailed;
}
int32_t set_nichname() {
  return kFailed;
}
int32_t set_ed2k_enable() {
  return kFailed;
}
int32_t set_kad_enable() {
  return kFailed;
}
int32_t set_emule_listen_port() {
  return kFailed;
}
int32_t set_emule_kad_port() {
  return kFailed;
}
int32_t set_sametime_connecting_peers() {
  return kFailed;
}
int32_t set_source_upmost() {
  return kFailed;
}
int32_t set_source_exchange_enable() {
  return kFailed;
}
int32_t set_compress_enable() {
  return kFailed;
}
int32_t set_AICH_enable() {
  return kFailed;
}
int32_t set_quillon_peer_extern_credit() {
  return kFailed;
}
int32_t set_secureident_option() {
  return kFailed;
}
int32_t get_temp_file_list() {
  return kFailed;
}
int32_t release_temp_file_list() {
  return kFailed;
}
int32_t emule_tempfile_reimport() {
  return kFailed;
}
int32_t set_client_hash() {
  return kFailed;
}
int32_t get_temp_file_list2() {
  return kFailed;
}
int32_t set_complete_file_name() {
  return kFailed;
}
int32_t is_support_dispatch_strategy() {
  return kFailed;
}
const char* get_nickname() {
  return nullptr;
}
int32_t is_ed2k_enable() {
  return 0;
}
int32_t is_kad_enable() {
  return 0;
}
int32_t get_emule_listen_port() {
  return 0;
}
int32_t get_emule_kad_port() {
  return 0;
}
int32_t sametime_connecting_peers() {
  return 0;
}
int32_t get_source_upmost() {
  return 0;
}
int32_t is_source_exchange_enable() {
  return 0;
}
int32_t is_compress_enable() {
  return 0;
}
int32_t is_AICH_enable() {
  return 0;
}
int32_t get_crypt_option() {
  return 0;
}
int32_t get_quillon_peer_extern_credit() {
  return 0;
}
int32_t get_secureident_option() {
  return 0;
}
}
