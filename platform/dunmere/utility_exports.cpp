// The engine's exports for proxies, its own temporary files and the address record.

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/base/path.h"
#include "common/base/text.h"
#include "common/interfaces/dunmere.h"
#include "platform/dunmere/export_text.h"
#include "platform/dunmere/proxy.h"
#include "platform/dunmere/seed_reading.h"
#include "platform/dunmere/temp_files.h"

namespace ovix::dunmere {
namespace {

constexpr auto kProxyCheckTimeout = std::chrono::seconds(20);

std::string RecordText(const uint8_t* record, size_t offset, size_t size) {
  uint32_t length = 0;
  std::memcpy(&length, record + offset, 4);
  const auto* text = reinterpret_cast<const char*>(record + offset + 4);
  return std::string(base::FieldText(std::span(text, std::min<size_t>(length, size))));
}

// An ed2k download keeps the engine's own temporary files beside its file, as every download of
// the engine does; the client's eMule configuration folder holds none of them. Nothing for a link
// that names no file or a name that would leave the folder.
std::optional<std::wstring> Ed2kFinalPath(const char* link, int32_t link_length, const char* folder,
                                          int32_t folder_length, const char* name,
                                          int32_t name_length) {
  if (!ReadEd2kLink(TextOf(link, link_length))) return std::nullopt;
  const std::wstring directory = WideOf(folder, folder_length);
  const std::wstring file = WideOf(name, name_length);
  if (directory.empty() || !base::IsBareFileName(file)) return std::nullopt;
  return base::JoinPath(directory, file);
}

}  // namespace
}  // namespace ovix::dunmere

using namespace ovix;
using namespace ovix::dunmere;

extern "C" {

int32_t read_ie_proxy(void* http_record, void* secure_record, void* socks_record) {
  if (!http_record || !secure_record || !socks_record) return kFailed;
  const SystemProxies proxies = ReadSystemProxies();
  WriteProxyRecord(proxies.http, static_cast<uint8_t*>(http_record));
  WriteProxyRecord(proxies.secure, static_cast<uint8_t*>(secure_record));
  WriteProxyRecord(proxies.socks, static_cast<uint8_t*>(socks_record));
  return kOk;
}

int32_t verify_proxy(const void* proxy_record, void* cancel) {
  if (!proxy_record) return kProxyBadSettings;
  return VerifyProxy(ReadProxyRecord(static_cast<const uint8_t*>(proxy_record)), cancel,
                     kProxyCheckTimeout);
}

// The address of a record that `parse_url` filled, or that a client filled the same way: the
// scheme, the user, the host, the port unless it is the scheme's own, and the path.
int32_t url_info_to_str(char* buffer, int32_t* length, const void* url_record) {
  if (!url_record) return kNotParsed;
  const auto* record = static_cast<const uint8_t*>(url_record);
  const std::string scheme = RecordText(record, 260, 256);
  const std::string host = RecordText(record, 520, 256);
  const std::string user = RecordText(record, 780, 256);
  uint32_t port = 0;
  std::memcpy(&port, record + 1040, 4);
  std::string path = RecordText(record, 1044, 1024);
  if (scheme.empty() || host.empty() || port > 65535) return kNotParsed;
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  std::string url = scheme + "://";
  if (!user.empty()) url += user + "@";
  url += host;
  const bool own_port = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
  if (port != 0 && !own_port) url += ":" + std::to_string(port);
  url += path;
  return GiveText(url, buffer, length) == kOk ? kParsed : kNotParsed;
}

int32_t delete_tempfile(const char* path, int32_t length) {
  const std::wstring final_path = WideOf(path, length);
  if (final_path.empty()) return kFailed;
  return DeleteTempFiles(final_path) ? kOk : kFailed;
}

int32_t get_final_filename(const char* path, int32_t length, char* buffer, int32_t* buffer_length) {
  const auto final_path = FinalFileName(WideOf(path, length));
  return final_path ? GiveText(base::ToNarrow(*final_path), buffer, buffer_length) : kFailed;
}

// The state file does not keep the referring page, so it comes back empty.
int32_t get_url_str(const char* path, int32_t length, char* url, int32_t* url_length, char* referer,
                    int32_t* referer_length) {
  const auto address = DownloadAddress(WideOf(path, length));
  if (!address) return kFailed;
  if (GiveText(*address, url, url_length) != kOk) return kFailed;
  return GiveText("", referer, referer_length);
}

// The engine converts no other program's temporary files: an eMule import ends at the first
// question, with an error, so the next import may start.
// Both questions answer 1 for yes, and the deletions 1 when nothing of the download is left.
int32_t is_emule_temp_file_exist(const char* link, int32_t link_length, const char* folder,
                                 int32_t folder_length, const char* name, int32_t name_length) {
  const auto path = Ed2kFinalPath(link, link_length, folder, folder_length, name, name_length);
  return path && TempFilesExist(*path) ? 1 : 0;
}

int32_t is_emule_temp_file_exist2(const char* link, int32_t link_length, const char* folder,
                                  int32_t folder_length, const char*, int32_t, const char* name,
                                  int32_t name_length) {
  return is_emule_temp_file_exist(link, link_length, folder, folder_length, name, name_length);
}

int32_t delete_emule_temp_files(const char* link, int32_t link_length, const char* folder,
                                int32_t folder_length, const char* name, int32_t name_length) {
  const auto path = Ed2kFinalPath(link, link_length, folder, folder_length, name, name_length);
  return path && DeleteTempFiles(*path) ? 1 : 0;
}

int32_t delete_emule_temp_files2(const char* link, int32_t link_length, const char* folder,
                                 int32_t folder_length, const char*, int32_t, const char* name,
                                 int32_t name_length) {
  return delete_emule_temp_files(link, link_length, folder, folder_length, name, name_length);
}

int32_t emule_tempfile_reimport2(const char*, const char*, const char*) {
  return kFailed;
}

int32_t get_emule_tempfile_reimport_result(const char*, int32_t* error, uint64_t* done) {
  constexpr int32_t kFinished = 1;
  constexpr int32_t kNotConverted = 1;
  if (error) *error = kNotConverted;
  if (done) *done = 0;
  return kFinished;
}

int32_t get_reimport_file_name(const char*, char*, int32_t*, char*, int32_t*) {
  return 0;
}

int32_t get_reimport_ed2k_link(const char*, char*, int32_t*) {
  return 0;
}

int32_t erase_emule_tempfile_reimport_result(const char*) {
  return kOk;
}

}  // extern "C"

OVIX_CHECK_SIGNATURE(read_ie_proxy)
OVIX_CHECK_SIGNATURE(verify_proxy)
OVIX_CHECK_SIGNATURE(url_info_to_str)
OVIX_CHECK_SIGNATURE(delete_tempfile)
OVIX_CHECK_SIGNATURE(get_final_filename)
OVIX_CHECK_SIGNATURE(get_url_str)
OVIX_CHECK_SIGNATURE(is_emule_temp_file_exist)
OVIX_CHECK_SIGNATURE(is_emule_temp_file_exist2)
OVIX_CHECK_SIGNATURE(delete_emule_temp_files)
OVIX_CHECK_SIGNATURE(delete_emule_temp_files2)
OVIX_CHECK_SIGNATURE(emule_tempfile_reimport2)
OVIX_CHECK_SIGNATURE(get_emule_tempfile_reimport_result)
OVIX_CHECK_SIGNATURE(get_reimport_file_name)
OVIX_CHECK_SIGNATURE(get_reimport_ed2k_link)
OVIX_CHECK_SIGNATURE(erase_emule_tempfile_reimport_result)
