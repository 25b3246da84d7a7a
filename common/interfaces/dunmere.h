#pragma once

#include <cstdint>

// The download engine Dunmere.dll: plain exported functions of 32-bit integers and pointers, in the
// C calling convention. Actions and setters answer 0 for success; the parse functions answer
// nonzero for success. Text is narrow, in the ANSI code page, mostly with its byte length. A task
// is a handle; 0 is none.
namespace ovix::dunmere {

// Every export, in the order in which the service binds them. The build reads this list for the
// library's exports, so it stands here once, one name to a line.
// clang-format off
#define OVIX_DUNMERE_NAMES(X) \
  X(init) \
  X(uninit) \
  X(start_task) \
  X(stop_task) \
  X(stop_batch_task) \
  X(create_new_task) \
  X(create_continued_task) \
  X(delete_task) \
  X(query_task_info) \
  X(query_resource_info) \
  X(query_new_connect_info) \
  X(set_proxy_info) \
  X(set_hub_proxy) \
  X(read_ie_proxy) \
  X(set_product_identifier) \
  X(set_cur_language) \
  X(verify_proxy) \
  X(set_speed_limit) \
  X(cancel_speed_limit) \
  X(parse_url) \
  X(is_support_schema) \
  X(url_info_to_str) \
  X(parse_filename) \
  X(is_tempfile_exist) \
  X(delete_tempfile) \
  X(set_res_use_strategy) \
  X(set_thread_num) \
  X(set_iobuffer_size) \
  X(set_added_resource_count) \
  X(set_retry_strategy) \
  X(get_failure_detail) \
  X(notify_hub_deleted) \
  X(notify_hub_moved) \
  X(get_final_filename) \
  X(get_peer_id) \
  X(set_forbid_p2p_service) \
  X(set_task_type) \
  X(get_connector_parameter) \
  X(set_connector_parameter) \
  X(get_task_url) \
  X(get_url_str) \
  X(create_predownload_task) \
  X(start_predownload_task) \
  X(fix_pre_download_parameter) \
  X(query_part_cid) \
  X(get_origin_readbytes) \
  X(register_client) \
  X(set_res_query_cid) \
  X(set_stat_ref_url) \
  X(get_play_port) \
  X(set_report_strategy) \
  X(get_task_gcid) \
  X(set_upload_speed_limit) \
  X(get_current_upload_speed) \
  X(set_dispatch_strategy) \
  X(is_support_dispatch_strategy) \
  X(set_cookie) \
  X(set_last_modified) \
  X(get_last_modified) \
  X(get_dht_status) \
  X(get_upnp_status) \
  X(is_nated) \
  X(set_dht_switch) \
  X(set_upnp_switch) \
  X(get_global_connection_limit) \
  X(set_global_connection_limit) \
  X(set_listen_port) \
  X(fix_task_parameter) \
  X(on_playing) \
  X(set_vrn_file_system_bufsize) \
  X(set_vrn_file_system_flush_bufsize) \
  X(get_play_id) \
  X(set_speed_limit_mode) \
  X(set_file_name) \
  X(get_file_name) \
  X(parse_seed_file) \
  X(release_seed_file_info) \
  X(create_new_bt_task) \
  X(create_continued_bt_task) \
  X(is_bt_tempfile_exist) \
  X(notify_hub_bt_deleted) \
  X(notify_hub_bt_moved) \
  X(get_bt_file_info) \
  X(get_bt_task_info) \
  X(get_bt_data_file_list) \
  X(release_bt_data_file_list) \
  X(create_upload_bt_task) \
  X(get_bt_cfg_file_list) \
  X(get_bt_peer_info_list) \
  X(release_bt_peer_info_list) \
  X(set_bt_task_stat_para) \
  X(get_bt_file_id) \
  X(reset_bt_task_need_download_file) \
  X(start_bt_reimport_task) \
  X(get_torrent_file_name) \
  X(close_bt_reimport_task) \
  X(get_bt_reimport_root_path) \
  X(get_bt_reimport_progress) \
  X(set_bt_file_download_order) \
  X(set_kiv_priority_list) \
  X(parse_ed2k_url) \
  X(create_new_emule_task) \
  X(create_continued_emule_task) \
  X(create_upload_emule_task) \
  X(create_ed2k_link) \
  X(release_ed2k_link) \
  X(get_emule_task_info) \
  X(get_emule_peer_info_list) \
  X(release_peer_info_list) \
  X(import_clients_credit) \
  X(set_emule_switch) \
  X(set_emule_crypt_option) \
  X(is_emule_temp_file_exist) \
  X(delete_emule_temp_files) \
  X(get_emule_task_cid) \
  X(get_emule_status) \
  X(get_emule_server_count) \
  X(get_emule_server_list) \
  X(add_emule_server) \
  X(delete_emule_server) \
  X(connect_emule_server) \
  X(stop_emule_server) \
  X(fetch_server_connection_info) \
  X(parse_ed2k_server_url) \
  X(get_emule_server_info) \
  X(get_ed2k_server_link) \
  X(add_emule_server_byLink) \
  X(get_emule_task_gcid) \
  X(get_emule_task_bcid) \
  X(get_emule_task_AICH_hash) \
  X(get_nickname) \
  X(set_nichname) \
  X(is_ed2k_enable) \
  X(set_ed2k_enable) \
  X(is_kad_enable) \
  X(set_kad_enable) \
  X(get_emule_listen_port) \
  X(set_emule_listen_port) \
  X(get_emule_kad_port) \
  X(set_emule_kad_port) \
  X(sametime_connecting_peers) \
  X(set_sametime_connecting_peers) \
  X(get_source_upmost) \
  X(set_source_upmost) \
  X(is_source_exchange_enable) \
  X(set_source_exchange_enable) \
  X(is_compress_enable) \
  X(set_compress_enable) \
  X(is_AICH_enable) \
  X(set_AICH_enable) \
  X(get_crypt_option) \
  X(get_quillon_peer_extern_credit) \
  X(set_quillon_peer_extern_credit) \
  X(get_secureident_option) \
  X(set_secureident_option) \
  X(get_temp_file_list) \
  X(release_temp_file_list) \
  X(set_emule_server_priority) \
  X(emule_tempfile_reimport) \
  X(get_emule_tempfile_reimport_result) \
  X(get_reimport_ed2k_link) \
  X(get_reimport_file_name) \
  X(erase_emule_tempfile_reimport_result) \
  X(set_client_hash) \
  X(create_new_emule_task2) \
  X(create_continued_emule_task2) \
  X(create_upload_emule_task2) \
  X(is_emule_temp_file_exist2) \
  X(delete_emule_temp_files2) \
  X(get_temp_file_list2) \
  X(emule_tempfile_reimport2) \
  X(set_complete_file_name) \
  X(set_recommend_info)
// clang-format on

enum class Name : uint16_t {
#define OVIX_DUNMERE_ENUM(name) name,
  OVIX_DUNMERE_NAMES(OVIX_DUNMERE_ENUM)
#undef OVIX_DUNMERE_ENUM
      kCount
};

inline constexpr const char* kNames[] = {
#define OVIX_DUNMERE_TEXT(name) #name,
    OVIX_DUNMERE_NAMES(OVIX_DUNMERE_TEXT)
#undef OVIX_DUNMERE_TEXT
};
static_assert(static_cast<size_t>(Name::kCount) == 173);

using Handle = uint32_t;

// Record sizes in bytes. Their layouts are little-endian and the same on both targets.
inline constexpr uint32_t kProxyRecordSize = 788;
inline constexpr uint32_t kTaskRecordSize = 1096;
inline constexpr uint32_t kResourceRecordSize = 1044;
inline constexpr uint32_t kUrlRecordSize = 2072;
inline constexpr uint32_t kEd2kRecordSize = 1048;
inline constexpr uint32_t kConnectEventBufferSize = 307200;

// Offsets in the task record that `query_task_info` fills.
namespace task_record {
inline constexpr uint32_t kState = 0;
inline constexpr uint32_t kOriginUsable = 4;
inline constexpr uint32_t kOriginRanges = 8;
inline constexpr uint32_t kResourcesInUse = 12;
inline constexpr uint32_t kResourcesAdded = 16;
inline constexpr uint32_t kResourcesInAll = 20;
inline constexpr uint32_t kServerResources = 24;
inline constexpr uint32_t kFileSize = 28;
inline constexpr uint32_t kReceived = 36;
inline constexpr uint32_t kCompleted = 44;
inline constexpr uint32_t kFileCreated = 52;
inline constexpr uint32_t kNameLength = 56;
inline constexpr uint32_t kName = 60;
inline constexpr uint32_t kNameSize = 1024;
inline constexpr uint32_t kContentIdReady = 1084;
inline constexpr uint32_t kSent = 1088;
}  // namespace task_record

// The seed record of `parse_seed_file`, released with `release_seed_file_info`. The head is laid
// out as the C structure of its fields would be: on 32-bit Windows the file and tracker entries are
// reached through the pointers at 1052 and 1060, and the 64-bit build, whose pointers are eight
// bytes wide and aligned to eight, has a layout of its own from the first pointer on.
namespace seed_record {
inline constexpr uint32_t kPointerSize = sizeof(void*);
inline constexpr uint32_t kInfoHash = 0;
inline constexpr uint32_t kTitleLength = 20;
inline constexpr uint32_t kTitle = 24;
inline constexpr uint32_t kTitleSize = 1024;
inline constexpr uint32_t kFileCount = 1048;
// A pointer is aligned to its own size.
inline constexpr uint32_t kFiles =
    (kFileCount + 4 + kPointerSize - 1) / kPointerSize * kPointerSize;
inline constexpr uint32_t kTrackerCount = kFiles + kPointerSize;
inline constexpr uint32_t kTrackers =
    (kTrackerCount + 4 + kPointerSize - 1) / kPointerSize * kPointerSize;
inline constexpr uint32_t kPublisherLength = kTrackers + kPointerSize;
inline constexpr uint32_t kPublisher = kPublisherLength + 4;
inline constexpr uint32_t kPublisherSize = 8192;
inline constexpr uint32_t kPublisherUrlLength = kPublisher + kPublisherSize;
inline constexpr uint32_t kPublisherUrl = kPublisherUrlLength + 4;
inline constexpr uint32_t kPublisherUrlSize = 1024;
inline constexpr uint32_t kSize =
    (kPublisherUrl + kPublisherUrlSize + kPointerSize - 1) / kPointerSize * kPointerSize;
// A file: u64 size, u32 name length and 256 bytes of name, u32 path length and 1024 of path.
inline constexpr uint32_t kFileEntrySize = 1296;
inline constexpr uint32_t kFileNameSize = 256;
inline constexpr uint32_t kFilePathSize = 1024;
// A tracker: u32 length and 1024 bytes of URL. The service hands trackers to the engine alike.
inline constexpr uint32_t kTrackerEntrySize = 1028;
inline constexpr uint32_t kTrackerSize = 1024;
}  // namespace seed_record

// The ed2k link record of `parse_ed2k_url`: u64 size, 1024 bytes of name, 16 bytes of hash.
namespace ed2k_record {
inline constexpr uint32_t kSize = 0;
inline constexpr uint32_t kName = 8;
inline constexpr uint32_t kNameSize = 1024;
inline constexpr uint32_t kHash = 1032;
}  // namespace ed2k_record

// Records of the peer tasks.
inline constexpr uint32_t kBtTaskRecordSize = 48;
inline constexpr uint32_t kBtFileIdsSize = 48;
inline constexpr uint32_t kBtPeerEntrySize = 192;
inline constexpr uint32_t kEmuleTaskRecordSize = 2132;
inline constexpr uint32_t kEmulePeerEntrySize = 452;
inline constexpr uint32_t kEmuleServerRecordSize = 444;

// A peer list of `get_bt_peer_info_list` or `get_emule_peer_info_list`, held by the engine until
// it is released.
struct PeerList {
  uint32_t count;
  const uint8_t* entries;
};

// Engine task states beyond the running ones (0 to 9).
inline constexpr int32_t kStateComplete = 11;
inline constexpr int32_t kStateFailed = 12;

// The typed signatures of the functions that have one. The library checks its definitions against
// them; the service calls through them. Every other export answers failure.
namespace fn {
using Text = const char*;
using init = int32_t(const void* proxy_record);
using uninit = int32_t();
using register_client = int32_t(int32_t kind);
using set_product_identifier = int32_t(int32_t number, Text version, int32_t version_length,
                                       Text identifier, int32_t identifier_length);
using get_peer_id = int32_t(char* buffer, int32_t* length);
using get_play_port = int32_t();

using create_new_task = int32_t(Text url, int32_t url_length, Text referer, int32_t referer_length,
                                Text description, int32_t description_length, Text folder,
                                int32_t folder_length, Text name, int32_t name_length,
                                Handle* handle);
using create_continued_task = create_new_task;
using create_predownload_task = int32_t(Text url, int32_t url_length, Text referer,
                                        int32_t referer_length, Text name, int32_t name_length,
                                        Handle* handle);
using start_predownload_task = int32_t(Handle handle);
using fix_pre_download_parameter = int32_t(Handle handle, Text description,
                                           int32_t description_length, Text folder,
                                           int32_t folder_length, uint32_t threads, Text name,
                                           int32_t name_length);
using start_task = int32_t(Handle handle);
using stop_task = int32_t(Handle handle);
using stop_batch_task = int32_t(const Handle* handles, int32_t count);
using delete_task = int32_t(Handle handle);
using query_task_info = int32_t(Handle handle, void* record);
using query_resource_info = int32_t(Handle handle, int32_t index, void* record);
using query_new_connect_info = int32_t(Handle handle, void* buffer, int32_t size, int32_t* length);
using task_number = int32_t(Handle handle, int32_t value);
using set_res_use_strategy = task_number;
using set_report_strategy = task_number;
using set_added_resource_count = task_number;
using set_iobuffer_size = task_number;
using set_task_type = task_number;
using set_dispatch_strategy = task_number;
using is_support_dispatch_strategy = task_number;
using set_recommend_info = task_number;
using set_res_query_cid = int32_t(Handle handle, const uint8_t* bytes, int32_t count);
using task_text = int32_t(Handle handle, Text text, int32_t length);
using set_stat_ref_url = task_text;
using set_cookie = task_text;
using set_last_modified = task_text;
using set_file_name = task_text;
using set_complete_file_name = task_text;
using set_thread_num = int32_t(Handle handle, uint32_t first, uint32_t second);
using set_retry_strategy = int32_t(Handle handle, uint32_t a, uint32_t b, uint32_t c);
using set_proxy_info = int32_t(Handle handle, int32_t use, const void* proxy_record);
using get_origin_readbytes = int32_t(Handle handle, uint64_t* bytes);
using read_task_text = int32_t(Handle handle, char* buffer, int32_t* length);
using get_last_modified = read_task_text;
using get_task_url = read_task_text;
using get_file_name = read_task_text;
using get_failure_detail = int32_t(Handle handle, int32_t* code);
using query_part_cid = int32_t(Handle handle, uint8_t* digest);
using get_task_gcid = int32_t(Handle handle, uint8_t* digest, int32_t size);
using get_play_id = int32_t(Handle handle, uint64_t* id);
using is_tempfile_exist = int32_t(Text path, int32_t length);

using parse_url = int32_t(Text url, int32_t length, void* record);
using parse_filename = int32_t(char* name, int32_t* name_length, Text text, int32_t length);
using parse_ed2k_url = int32_t(Text link, int32_t length, void* record);
using is_support_schema = int32_t(Text url, int32_t length);

// Torrent tasks. Selected files and priorities are u32 file indexes in the seed's order.
using parse_seed_file = int32_t(Text path, int32_t length, const uint8_t** record);
using release_seed_file_info = int32_t(const uint8_t* record);
using create_new_bt_task = int32_t(Text seed, int32_t seed_length, Text folder,
                                   int32_t folder_length, uint32_t count, const uint32_t* indexes,
                                   uint32_t tracker_count, const uint8_t* trackers, Handle* handle);
using create_continued_bt_task = create_new_bt_task;
using create_upload_bt_task = create_new_bt_task;
using is_bt_tempfile_exist = int32_t(Text folder, int32_t folder_length, Text seed,
                                     int32_t seed_length);
using get_bt_task_info = int32_t(Handle handle, void* record);
using get_bt_file_info = int32_t(Handle handle, uint32_t index, uint64_t* size, uint64_t* completed,
                                 uint32_t* state);
using get_bt_file_id = int32_t(Handle handle, uint32_t index, uint8_t* ids);
using set_bt_task_stat_para = int32_t(Handle handle, int32_t url_length, Text url,
                                      int32_t referer_length, Text referer,
                                      int32_t statistics_length, Text statistics, int32_t flag);
using file_indexes = int32_t(Handle handle, uint32_t count, const uint32_t* indexes);
using set_bt_file_download_order = file_indexes;
using reset_bt_task_need_download_file = file_indexes;
using set_kiv_priority_list = file_indexes;
using get_bt_peer_info_list = int32_t(Handle handle, PeerList* list);
using release_bt_peer_info_list = int32_t(PeerList* list);

// ed2k tasks. The forms ending in 2 take the client's eMule configuration folder.
using create_new_emule_task = int32_t(Text link, int32_t link_length, Text description,
                                      int32_t description_length, Text folder,
                                      int32_t folder_length, Text name, int32_t name_length,
                                      Handle* handle);
using create_continued_emule_task = create_new_emule_task;
using create_upload_emule_task = create_new_emule_task;
using create_new_emule_task2 = int32_t(Text link, int32_t link_length, Text description,
                                       int32_t description_length, Text folder,
                                       int32_t folder_length, Text configuration,
                                       int32_t configuration_length, Text name, int32_t name_length,
                                       Handle* handle);
using create_continued_emule_task2 = create_new_emule_task2;
using create_upload_emule_task2 = create_new_emule_task2;
using is_emule_temp_file_exist = int32_t(Text link, int32_t link_length, Text folder,
                                         int32_t folder_length, Text name, int32_t name_length);
using is_emule_temp_file_exist2 = int32_t(Text link, int32_t link_length, Text folder,
                                          int32_t folder_length, Text configuration,
                                          int32_t configuration_length, Text name,
                                          int32_t name_length);
using get_emule_task_info = int32_t(Handle handle, void* record);
using get_emule_peer_info_list = get_bt_peer_info_list;
using release_peer_info_list = release_bt_peer_info_list;
using emule_digest = int32_t(Handle handle, uint8_t* digest, int32_t size);
using get_emule_task_cid = emule_digest;
using get_emule_task_gcid = emule_digest;
using get_emule_task_AICH_hash = emule_digest;
using get_emule_task_bcid = int32_t(Handle handle, uint8_t* digest, int32_t* length);

// ed2k server links and the server list. The parse answers nonzero for success, and so do a
// server's link, the deletion, the connection and its end; an addition answers the server's id, 0
// for none. The priority takes the server's id and then its priority.
using parse_ed2k_server_url = int32_t(Text link, int32_t length, char* host, int32_t host_size,
                                      int32_t* host_length, int32_t* port);
using get_emule_server_count = int32_t();
using get_emule_server_list = int32_t(void* records, int32_t count);
using add_emule_server = int32_t(Text host, int32_t port, Text name);
using add_emule_server_byLink = int32_t(Text link);
using delete_emule_server = int32_t(int32_t id);
using get_ed2k_server_link = int32_t(int32_t id, char* buffer, int32_t size);
using stop_emule_server = int32_t();
using set_emule_server_priority = int32_t(uint32_t first, uint32_t second);

// Proxies, the engine's own temporary files and the utilities that a client reaches through the
// service. `verify_proxy` blocks until its check ends or `cancel` (an event) is signalled.
using read_ie_proxy = int32_t(void* http_record, void* secure_record, void* socks_record);
using verify_proxy = int32_t(const void* proxy_record, void* cancel);
using url_info_to_str = int32_t(char* buffer, int32_t* length, const void* url_record);
using delete_tempfile = int32_t(Text path, int32_t length);
using get_final_filename = int32_t(Text path, int32_t length, char* buffer, int32_t* buffer_length);
using get_url_str = int32_t(Text path, int32_t length, char* url, int32_t* url_length,
                            char* referer, int32_t* referer_length);
using notify_hub_deleted = int32_t(Text path, int32_t length, const uint8_t* content_id,
                                   uint32_t size_low, uint32_t size_high);
using notify_hub_moved = int32_t(Text path, int32_t length, Text new_path, int32_t new_length,
                                 const uint8_t* content_id, uint32_t size_low, uint32_t size_high);
using notify_hub_bt_deleted = int32_t(Text path, int32_t length, Text info, int32_t info_length);
using notify_hub_bt_moved = int32_t(Text path, int32_t length, Text info, int32_t info_length,
                                    Text new_path, int32_t new_length);
// A list: u32 count, then count records of 1288 bytes. The engine owns it until it is released.
using get_bt_data_file_list = int32_t(Text first, int32_t first_length, Text second,
                                      int32_t second_length, void** list);
using get_bt_cfg_file_list = int32_t(Text path, int32_t length, void** list);
using release_bt_data_file_list = int32_t(void* list);
using delete_emule_temp_files = is_emule_temp_file_exist;
using delete_emule_temp_files2 = is_emule_temp_file_exist2;
using import_clients_credit = int32_t(Text path, int32_t length);
// One pending server message at a time: 1 when one was taken.
using fetch_server_connection_info = int32_t(char* text, int32_t size, uint32_t* kind);

// Importing other programs' temporary downloads.
using start_bt_reimport_task = int32_t(Text data_file, Text first, Text second);
using get_bt_reimport_progress = int32_t();
using get_torrent_file_name = int32_t(char* buffer, int32_t size);
using get_bt_reimport_root_path = int32_t(char* buffer, int32_t size);
using close_bt_reimport_task = int32_t();
using emule_tempfile_reimport2 = int32_t(Text data_file, Text name, Text companion);
using get_emule_tempfile_reimport_result = int32_t(Text data_file, int32_t* error, uint64_t* done);
using get_reimport_file_name = int32_t(Text data_file, char* new_name, int32_t* new_name_length,
                                       char* name, int32_t* name_length);
using get_reimport_ed2k_link = int32_t(Text data_file, char* buffer, int32_t* length);
using erase_emule_tempfile_reimport_result = int32_t(Text data_file);

// Global settings.
using number_setting = int32_t(int32_t value);
using number_query = int32_t();
using set_hub_proxy = int32_t(const void* proxy_record);
using set_cur_language = int32_t(Text text, int32_t length);
using set_nichname = set_cur_language;
using set_speed_limit = number_setting;
using cancel_speed_limit = int32_t();
using set_connector_parameter = int32_t(uint32_t high, uint32_t low);
using set_upload_speed_limit = set_connector_parameter;
using get_connector_parameter = int32_t(uint32_t* high, uint32_t* low);
using set_global_connection_limit = number_setting;
using get_global_connection_limit = int32_t(int32_t* limit);
using get_upnp_status = get_global_connection_limit;
using get_dht_status = get_global_connection_limit;
using set_dht_switch = number_setting;
using set_upnp_switch = number_setting;
using set_listen_port = int32_t(int32_t high, int32_t low);
using connect_emule_server = number_setting;
using set_vrn_file_system_bufsize = number_setting;
using set_vrn_file_system_flush_bufsize = number_setting;
using set_speed_limit_mode = number_setting;
using set_emule_switch = int32_t(int32_t first, int32_t second, int32_t third);
using get_emule_status = int32_t(int32_t* first, int32_t* second, int32_t* third);
using set_client_hash = int32_t(const uint8_t* hash, int32_t size);
using get_nickname = const char*();
using is_nated = number_query;
using on_playing = number_query;
}  // namespace fn

}  // namespace ovix::dunmere
