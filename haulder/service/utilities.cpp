#include "haulder/service/utilities.h"

#include <algorithm>
#include <vector>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/config/global_handler.h"
#include "haulder/engine/emule_temp_files.h"
#include "haulder/engine/proxy_check.h"
#include "haulder/engine/seed_info.h"
#include "haulder/service/download_manager.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/entry_parser.h"
#include "haulder/tasks/fixed_record.h"
#include "haulder/tasks/importer.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr size_t kUrlInfoSize = 4100;
constexpr size_t kProxyListEntry = 4 + kProxyRecordBytes;
constexpr uint32_t kProxyListKinds[] = {0, 1, 3};
constexpr size_t kHubFileRecordSize = 4304;
constexpr size_t kBTHubRecordSize = 6144;
constexpr size_t kDataFileUrlsSize = 4096;
constexpr size_t kBTFileListEntry = 2560;
constexpr size_t kEngineBTFileListEntry = 1288;
constexpr size_t kBTFilesListHead = 20504;
constexpr size_t kBTFileInfoSize = 2616;
constexpr size_t kTrackerEntry = 2048;
constexpr size_t kEMuleTempFileRecordSize = 6144;
constexpr size_t kEMuleServerLinkSize = 642;
constexpr size_t kEMuleServerInfoSize = 852;
constexpr size_t kEngineServerInfoSize = 444;
constexpr size_t kVersionRecordSize = sizeof(VS_FIXEDFILEINFO);
constexpr size_t kContentIdBytes = 50;
constexpr size_t kPeerIdUnits = 50;
constexpr size_t kLongText = 1024;
constexpr size_t kServerHostUnits = 64;
// Bounds on what the engine claims to hand back.
constexpr int32_t kMostServers = 10000;
constexpr uint32_t kMostListedFiles = 100000;
constexpr uint32_t kServerPollStart = 5;
constexpr size_t kServerMessageText = 256;
static_assert(kVersionRecordSize == 52);

std::optional<std::wstring_view> TextInput(const VARIANT& in) {
  if (in.vt != VT_BSTR) return std::nullopt;
  return in.bstrVal ? std::wstring_view(in.bstrVal, SysStringLen(in.bstrVal)) : std::wstring_view();
}

std::optional<uint32_t> NumberInput(const VARIANT& in) {
  const auto value = com::IntegerOf(in);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::wstring FromEngine(const uint8_t* text, uint32_t length, size_t field, size_t units) {
  const std::wstring wide = base::ToWide(
      std::string_view(reinterpret_cast<const char*>(text), std::min<size_t>(length, field)));
  return std::wstring(base::CutText(std::wstring_view(wide), units - 1));
}

// A counted text of the engine's records: a u32 byte count, then the field.
std::wstring CountedFromEngine(const uint8_t* record, size_t offset, size_t field, size_t units) {
  const auto length = NumberAt<uint32_t>(base::ByteSpan(record + offset, 4), 0);
  return FromEngine(record + offset + 4, length, field, units);
}

// A terminated text that the engine wrote into a buffer of `size` bytes.
std::optional<std::wstring> TerminatedFromEngine(const char* buffer, size_t size, size_t units) {
  const std::string_view text(buffer, size);
  const size_t end = text.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return WideFromEngine(text.substr(0, end), units);
}

// A text that the engine wrote with its length into a buffer of `size` bytes.
std::optional<std::wstring> GivenFromEngine(const char* buffer, int32_t length, size_t size,
                                            size_t units) {
  if (length < 0 || static_cast<size_t>(length) > size) return std::nullopt;
  return WideFromEngine(std::string_view(buffer, static_cast<size_t>(length)), units);
}

std::wstring TextOfUnits(base::ByteSpan field) {
  base::ByteReader reader(field);
  return reader.ReadUtf16(static_cast<uint32_t>(field.size() / 2));
}

bool GiveRecord(VARIANT& out, const FixedRecord& record) {
  return GiveByteArray(out, record.bytes());
}

// The engine's URL record and its UTF-16 form: texts 4, 1, 2, 3 at 0, 260, 520, 780, the number at
// 1040 and text 5 at 1044.
constexpr struct {
  size_t engine;
  size_t info;
  size_t units;
} kUrlTexts[] = {
    {260, 4, 256}, {520, 516, 256}, {780, 1028, 256}, {0, 1540, 256}, {1044, 2052, 1024}};

FixedRecord UrlInfoFromEngine(const uint8_t* record) {
  FixedRecord info(kUrlInfoSize);
  info.Put<uint32_t>(0, NumberAt<uint32_t>(base::ByteSpan(record + 1040, 4), 0));
  for (const auto& text : kUrlTexts)
    info.PutText(text.info, text.units,
                 CountedFromEngine(record, text.engine, text.units, text.units));
  return info;
}

std::optional<std::array<uint8_t, dunmere::kUrlRecordSize + 4>> UrlInfoToEngine(
    base::ByteSpan info) {
  std::array<uint8_t, dunmere::kUrlRecordSize + 4> record{};
  FixedRecord writer(record.size());
  writer.Put<uint32_t>(1040, NumberAt<uint32_t>(info, 0));
  for (const auto& text : kUrlTexts) {
    const auto wide = FieldAt(info, text.info, text.units);
    if (!wide) return std::nullopt;
    const std::string narrow(base::CutText(base::ToNarrow(*wide), text.units - 1));
    writer.Put<uint32_t>(text.engine, static_cast<uint32_t>(narrow.size()));
    writer.PutBytes(text.engine + 4, base::AsBytes(narrow));
  }
  std::copy_n(writer.bytes().begin(), record.size(), record.begin());
  return record;
}

// The reverse of `ConvertProxyRecord`.
void ProxyRecordFromEngine(const uint8_t* record, FixedRecord& out, size_t offset) {
  out.Put<uint32_t>(offset, NumberAt<uint32_t>(base::ByteSpan(record, 4), 0));
  out.Put<uint32_t>(offset + 4, NumberAt<uint32_t>(base::ByteSpan(record + 264, 4), 0));
  out.PutText(offset + 8, 256, CountedFromEngine(record, 4, 256, 256));
  out.PutText(offset + 520, 256, CountedFromEngine(record, 268, 256, 256));
  out.PutText(offset + 1032, 256, CountedFromEngine(record, 528, 256, 256));
}

// The engine's list of a torrent's data or configuration files: a count, then records of two
// counted texts. Released at once.
bool GiveBTFileList(const DownloadEngineTable& engine, int32_t result, void* list, VARIANT& out) {
  if (result != 0 || !list) {
    if (list) OVIX_ENGINE(engine, release_bt_data_file_list)(list);
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(list);
  const uint32_t count =
      std::min(NumberAt<uint32_t>(base::ByteSpan(bytes, 4), 0), kMostListedFiles);
  FixedRecord files(4 + kBTFileListEntry * count);
  files.Put<uint32_t>(0, count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = bytes + 4 + kEngineBTFileListEntry * i;
    const size_t at = 4 + kBTFileListEntry * i;
    files.PutText(at, 256, CountedFromEngine(entry, 0, 256, 256));
    files.PutText(at + 512, kLongText, CountedFromEngine(entry, 260, kLongText, kLongText));
  }
  OVIX_ENGINE(engine, release_bt_data_file_list)(list);
  if (count == 0) return true;
  return GiveRecord(out, files);
}

FixedRecord ServerInfoFromEngine(const uint8_t* record) {
  const base::ByteSpan bytes(record, kEngineServerInfoSize);
  FixedRecord info(kEMuleServerInfoSize);
  info.Put<uint32_t>(0, NumberAt<uint32_t>(bytes, 0));
  info.PutText(44, 128, FromEngine(record + 4, 128, 128, 128));
  const std::string_view address =
      base::FieldText(std::span(reinterpret_cast<const char*>(record + 132), 20));
  info.PutText(300, 20, base::ToWide(address));
  info.PutText(340, 256, FromEngine(record + 152, 256, 256, 256));
  for (size_t i = 0; i < 6; ++i)
    info.Put<uint32_t>(4 + 4 * i, NumberAt<uint32_t>(bytes, 408 + 4 * i));
  info.Put<uint32_t>(36, NumberAt<uint32_t>(bytes, 432));
  info.Put<uint32_t>(40, NumberAt<uint32_t>(bytes, 436));
  info.Put<uint32_t>(28, NumberAt<uint32_t>(bytes, 440));
  // "host:port": the first ':' ends the host.
  uint16_t port = 0;
  if (const size_t colon = address.find(':'); colon != std::string_view::npos) {
    uint32_t number = 0;
    for (const char c : address.substr(colon + 1)) {
      if (c < '0' || c > '9') break;
      number = number * 10 + static_cast<uint32_t>(c - '0');
      if (number > 0xFFFF) break;
    }
    port = static_cast<uint16_t>(number);
  }
  info.Put<uint16_t>(32, port);
  return info;
}

FixedRecord TorrentFilesRecord(const BTSeedInfo& torrent) {
  const size_t count = torrent.files.size();
  FixedRecord record(kBTFilesListHead + kBTFileInfoSize * std::max<size_t>(count, 1));
  record.Put<uint32_t>(0, static_cast<uint32_t>(count));
  record.PutBytes(4, torrent.info_hash);
  record.PutText(24, kLongText, torrent.title);
  record.PutText(2072, 8192, torrent.publisher);
  record.PutText(18456, kLongText, torrent.publisher_url);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kBTFilesListHead + kBTFileInfoSize * i;
    record.Put<uint32_t>(at, kBTFileInfoSize);
    record.Put<uint64_t>(at + 24, torrent.files[i].size);
    record.PutText(at + 52, kLongText, torrent.files[i].path);
    record.PutText(at + 2100, 256, torrent.files[i].name);
  }
  return record;
}

FixedRecord TrackerRecord(const BTSeedInfo& torrent) {
  const size_t count = torrent.trackers.size();
  FixedRecord record(4 + kTrackerEntry * std::max<size_t>(count, 1));
  record.Put<uint32_t>(0, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i)
    record.PutText(4 + kTrackerEntry * i, kLongText, torrent.trackers[i]);
  return record;
}

std::optional<EMuleTempFile> ReadEMuleTempFile(base::ByteSpan record) {
  auto link = FieldAt(record, 0, kLongText);
  auto path = FieldAt(record, 2048, kLongText);
  auto name = FieldAt(record, 4096, kLongText);
  if (!link || !path || !name) return std::nullopt;
  return EMuleTempFile{std::move(*link), std::move(*path), std::move(*name)};
}

// One call of `InvokeUtility`.
struct UtilityCall {
  const DownloadEngineTable& engine;
  vrnDownloadUtility function;
  const VARIANT& in;
  VARIANT& out;
  long cookie;
  CVrnDownloadManager& owner;
  const ConnectionLog& log;
};

bool ParseReimportType(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  return path && GiveInteger(call.out, VT_I4, TempTaskImporter::GetImportType(*path));
}

bool GetEMuleSrvConnInfo(const UtilityCall& call) {
  const auto& records = call.log.records();
  if (records.empty()) return false;
  base::ByteWriter writer;
  writer.Write<uint32_t>(static_cast<uint32_t>(records.size()));
  for (const ConnectionLogRecord& record : records) record.AppendTo(writer);
  return GiveByteArray(call.out, writer.bytes());
}

bool GetServerVersion(const UtilityCall& call) {
  const CGlobalHandler* handler = GlobalHandler();
  if (!handler) return false;
  const VS_FIXEDFILEINFO& version = handler->version();
  FixedRecord record(kVersionRecordSize);
  const DWORD fields[] = {
      version.dwSignature,     version.dwStrucVersion,     version.dwFileVersionMS,
      version.dwFileVersionLS, version.dwProductVersionMS, version.dwProductVersionLS,
      version.dwFileFlagsMask, version.dwFileFlags,        version.dwFileOS,
      version.dwFileType,      version.dwFileSubtype,      version.dwFileDateMS,
      version.dwFileDateLS};
  for (size_t i = 0; i < std::size(fields); ++i) record.Put<uint32_t>(4 * i, fields[i]);
  return GiveRecord(call.out, record);
}

bool ParseTaskEntry(const UtilityCall& call) {
  if (call.in.vt != VT_BSTR) return false;
  const TaskEntryParser parser(call.in, &call.engine);
  GiveInteger(call.out, VT_I4, parser.entry_type);
  return parser.entry_type != vrnTaskType_Unknown;
}

bool ParseLinkForFileName(const UtilityCall& call) {
  if (call.in.vt != VT_BSTR) return false;
  const TaskEntryParser parser(call.in, &call.engine);
  return parser.entry_type != vrnTaskType_Unknown && GiveText(call.out, parser.file_name);
}

bool IsQuillonLink(const UtilityCall& call) {
  if (call.in.vt != VT_BSTR) return false;
  const TaskEntryParser parser(call.in, &call.engine);
  return !parser.is_quillon_link || GiveText(call.out, parser.inner_url);
}

bool ParseURL(const UtilityCall& call) {
  const auto url = TextInput(call.in);
  if (!url) return false;
  std::array<uint8_t, dunmere::kUrlRecordSize + 4> record{};
  const EngineText text(*url);
  if (!OVIX_ENGINE(call.engine, parse_url)(text.data(), text.size(), record.data())) return false;
  return GiveRecord(call.out, UrlInfoFromEngine(record.data()));
}

bool URLInfoToStr(const UtilityCall& call) {
  if (call.in.vt != (VT_ARRAY | VT_I1)) return false;
  const auto info = ReadByteArray(call.in, kUrlInfoSize);
  if (!info) return false;
  const auto record = UrlInfoToEngine(*info);
  if (!record) return false;
  char buffer[kLongText * 2] = {};
  int32_t length = sizeof buffer;
  if (!OVIX_ENGINE(call.engine, url_info_to_str)(buffer, &length, record->data())) return false;
  const auto url = GivenFromEngine(buffer, length, sizeof buffer, kLongText);
  return url && GiveText(call.out, *url);
}

bool IsSupportSchema(const UtilityCall& call) {
  const auto url = TextInput(call.in);
  if (!url) return false;
  const EngineText text(*url);
  return GiveInteger(call.out, VT_BOOL,
                     OVIX_ENGINE(call.engine, is_support_schema)(text.data(), text.size()));
}

bool GetPeerID(const UtilityCall& call) {
  char buffer[kPeerIdUnits * 2] = {};
  int32_t length = sizeof buffer;
  const bool read = OVIX_ENGINE(call.engine, get_peer_id)(buffer, &length) == 0;
  const auto id =
      read ? GivenFromEngine(buffer, length, sizeof buffer, kPeerIdUnits) : std::nullopt;
  GiveText(call.out, id.value_or(L""));
  return id.has_value();
}

bool ReadIEProxy(const UtilityCall& call) {
  std::array<std::array<uint8_t, dunmere::kProxyRecordSize>, 3> records{};
  if (OVIX_ENGINE(call.engine, read_ie_proxy)(records[0].data(), records[1].data(),
                                              records[2].data()) != 0)
    return false;
  FixedRecord list(4 + 3 * kProxyListEntry);
  list.Put<uint32_t>(0, 3);
  for (size_t i = 0; i < 3; ++i) {
    list.Put<uint32_t>(4 + kProxyListEntry * i, kProxyListKinds[i]);
    ProxyRecordFromEngine(records[i].data(), list, 8 + kProxyListEntry * i);
  }
  return GiveRecord(call.out, list);
}

bool SetProductID(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, 14);
  if (!record) return false;
  const auto text = FieldAt(*record, 12, (record->size() - 12) / 2);
  if (!text) return false;
  const auto high = NumberAt<uint32_t>(*record, 4);
  const auto low = NumberAt<uint32_t>(*record, 8);
  const EngineText version(
      base::Format(L"%u.%u.%u.%u", HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low)));
  const EngineText identifier(*text);
  return OVIX_ENGINE(call.engine, set_product_identifier)(
             static_cast<int32_t>(NumberAt<uint32_t>(*record, 0)), version.data(), version.size(),
             identifier.data(), identifier.size()) == 0;
}

bool VerifyProxy(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, kProxyRecordBytes);
  if (!record) return false;
  const uint32_t id = StartProxyVerify(&call.owner, *record, call.cookie);
  return id != 0 && GiveInteger(call.out, VT_I4, id);
}

bool CancelVerifyProxy(const UtilityCall& call) {
  const auto id = NumberInput(call.in);
  return id && CancelProxyVerify(*id);
}

bool GetPlayPort(const UtilityCall& call) {
  return GiveInteger(call.out, VT_I2, OVIX_ENGINE(call.engine, get_play_port)());
}

bool NotifyHubFile(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, kHubFileRecordSize);
  if (!record) return false;
  const auto path = FieldAt(*record, 0, kLongText);
  const auto new_path = FieldAt(*record, 2048, kLongText);
  // All 100 digits may be used, with no room left for a terminator.
  const std::wstring content_id =
      FieldAt(*record, 4096, 100).value_or(TextOfUnits(record->subspan(4096, 200)));
  if (!path || !new_path) return false;
  const auto size = NumberAt<uint64_t>(*record, 4296);
  std::array<uint8_t, kContentIdBytes> id{};
  size_t capacity = id.size();
  if (const auto bytes = HexTextToBytes(content_id, capacity))
    std::copy_n(bytes->begin(), std::min(bytes->size(), id.size()), id.begin());
  const EngineText file(*path);
  const auto low = static_cast<uint32_t>(size);
  const auto high = static_cast<uint32_t>(size >> 32);
  if (call.function == vrnUtility_NotifyHUBDeleted) {
    return OVIX_ENGINE(call.engine, notify_hub_deleted)(file.data(), file.size(),
                                                        size ? id.data() : nullptr, low, high) == 0;
  }
  const EngineText moved(*new_path);
  return OVIX_ENGINE(call.engine, notify_hub_moved)(file.data(), file.size(), moved.data(),
                                                    moved.size(), id.data(), low, high) == 0;
}

bool GetFinalName(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const EngineText file(*path);
  char buffer[kLongText * 2] = {};
  int32_t length = sizeof buffer;
  if (OVIX_ENGINE(call.engine, get_final_filename)(file.data(), file.size(), buffer, &length) != 0)
    return false;
  const auto name = GivenFromEngine(buffer, length, sizeof buffer, kLongText);
  return name && GiveText(call.out, *name);
}

bool GetURLFromDataFile(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const EngineText file(*path);
  char url[kLongText * 2] = {};
  char referer[kLongText * 2] = {};
  int32_t url_length = sizeof url;
  int32_t referer_length = sizeof referer;
  if (OVIX_ENGINE(call.engine, get_url_str)(file.data(), file.size(), url, &url_length, referer,
                                            &referer_length) != 0) {
    return false;
  }
  const auto wide_url = GivenFromEngine(url, url_length, sizeof url, kLongText);
  const auto wide_referer = GivenFromEngine(referer, referer_length, sizeof referer, kLongText);
  if (!wide_url || !wide_referer) return false;
  FixedRecord record(kDataFileUrlsSize);
  record.PutText(0, kLongText, *wide_url);
  record.PutText(2048, kLongText, *wide_referer);
  return GiveRecord(call.out, record);
}

bool GenericTempFile(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const EngineText file(*path);
  const int32_t exists = OVIX_ENGINE(call.engine, is_tempfile_exist)(file.data(), file.size());
  if (call.function == vrnUtility_IsGenericDataFileExist)
    return GiveInteger(call.out, VT_BOOL, exists);
  GiveInteger(call.out, VT_BOOL, exists != 0);
  return exists == 0 || OVIX_ENGINE(call.engine, delete_tempfile)(file.data(), file.size()) == 0;
}

bool ReadTorrent(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const auto torrent = ParseSeedFile(call.engine, std::wstring(*path));
  if (!torrent) return false;
  return GiveRecord(call.out, call.function == vrnUtility_ParseTorrnet
                                  ? TorrentFilesRecord(*torrent)
                                  : TrackerRecord(*torrent));
}

bool GetBTDataFileList(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, 4096);
  if (!record) return false;
  const auto first = FieldAt(*record, 0, kLongText);
  const auto second = FieldAt(*record, 2048, kLongText);
  if (!first || !second) return false;
  const EngineText one(*first);
  const EngineText two(*second);
  void* list = nullptr;
  const int32_t result = OVIX_ENGINE(call.engine, get_bt_data_file_list)(
      one.data(), one.size(), two.data(), two.size(), &list);
  return GiveBTFileList(call.engine, result, list, call.out);
}

bool GetBTCfgFileList(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const EngineText file(*path);
  void* list = nullptr;
  const int32_t result =
      OVIX_ENGINE(call.engine, get_bt_cfg_file_list)(file.data(), file.size(), &list);
  return GiveBTFileList(call.engine, result, list, call.out);
}

bool NotifyHubTorrent(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, kBTHubRecordSize);
  if (!record) return false;
  const auto path = FieldAt(*record, 0, kLongText);
  const auto new_path = FieldAt(*record, 2048, kLongText);
  const auto info = FieldAt(*record, 4096, kLongText);
  if (!path || !new_path || !info) return false;
  const EngineText file(*path);
  const EngineText third(*info);
  if (call.function == vrnUtility_NotifyHUBBTDeleted) {
    return OVIX_ENGINE(call.engine, notify_hub_bt_deleted)(file.data(), file.size(), third.data(),
                                                           third.size()) == 0;
  }
  const EngineText moved(*new_path);
  return OVIX_ENGINE(call.engine, notify_hub_bt_moved)(
             file.data(), file.size(), third.data(), third.size(), moved.data(), moved.size()) == 0;
}

bool ParseED2KLink(const UtilityCall& call) {
  const auto link = TextInput(call.in);
  if (!link) return false;
  const auto info = ParseEd2kLink(call.engine, *link);
  if (!info) return false;
  base::ByteWriter record;
  info->AppendTo(record);
  return GiveByteArray(call.out, record.bytes());
}

bool ParseED2KSrvLink(const UtilityCall& call) {
  const auto link = TextInput(call.in);
  if (!link) return false;
  const EngineText text(*link);
  char host[kServerHostUnits * 2] = {};
  int32_t host_length = 0;
  int32_t port = 0;
  if (!OVIX_ENGINE(call.engine, parse_ed2k_server_url)(text.data(), text.size(), host, sizeof host,
                                                       &host_length, &port)) {
    return false;
  }
  FixedRecord server(kEMuleServerLinkSize);
  // A host too long for its field leaves the record empty.
  if (const auto wide = GivenFromEngine(host, host_length, sizeof host, kServerHostUnits)) {
    server.PutText(512, kServerHostUnits, *wide);
    server.Put<uint16_t>(640, static_cast<uint16_t>(port));
  }
  return GiveRecord(call.out, server);
}

bool DeleteEMuleTempFile(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, kEMuleTempFileRecordSize);
  if (!record) return false;
  const auto file = ReadEMuleTempFile(*record);
  if (!file) return false;
  const std::wstring configuration = call.owner.emule_config_path();
  const int32_t exists = EMuleTempFileExists(call.engine, *file, configuration);
  GiveInteger(call.out, VT_BOOL, exists);
  return exists == 0 || DeleteEMuleTempFiles(call.engine, *file, configuration) != 0;
}

bool ImportClientsCredit(const UtilityCall& call) {
  const auto path = TextInput(call.in);
  if (!path) return false;
  const EngineText file(*path);
  return OVIX_ENGINE(call.engine, import_clients_credit)(file.data(), file.size()) == 0;
}

bool GetEMuleSrvList(const UtilityCall& call) {
  const int32_t count = OVIX_ENGINE(call.engine, get_emule_server_count)();
  if (count <= 0) return false;
  const int32_t room = std::min(count, kMostServers);
  std::vector<uint8_t> records(kEngineServerInfoSize * static_cast<size_t>(room));
  const int32_t filled =
      std::min(OVIX_ENGINE(call.engine, get_emule_server_list)(records.data(), room), room);
  if (filled <= 0) return false;
  base::ByteWriter list;
  list.Write<uint32_t>(static_cast<uint32_t>(filled));
  for (int32_t i = 0; i < filled; ++i)
    list.WriteBytes(ServerInfoFromEngine(records.data() + kEngineServerInfoSize * i).bytes());
  return GiveByteArray(call.out, list.bytes());
}

bool GetEMuleSrvLink(const UtilityCall& call) {
  const auto id = NumberInput(call.in);
  if (!id) return false;
  char buffer[kLongText * 2] = {};
  if (!OVIX_ENGINE(call.engine, get_ed2k_server_link)(static_cast<int32_t>(*id), buffer,
                                                      sizeof buffer))
    return false;
  const auto link = TerminatedFromEngine(buffer, sizeof buffer, kLongText);
  return link && GiveText(call.out, *link);
}

bool AddEMuleServer(const UtilityCall& call) {
  const auto record = ReadArrayBytes(call.in, kEMuleServerLinkSize);
  if (!record) return false;
  const auto name = FieldAt(*record, 0, 256);
  const auto host = FieldAt(*record, 512, kServerHostUnits);
  if (!name || !host) return false;
  const EngineText narrow_host(*host);
  const EngineText narrow_name(*name);
  const int32_t id = OVIX_ENGINE(call.engine, add_emule_server)(
      narrow_host.data(), NumberAt<uint16_t>(*record, 640), narrow_name.data());
  return id != 0 && GiveInteger(call.out, VT_I4, id);
}

bool AddEMuleSrvByLink(const UtilityCall& call) {
  const auto link = TextInput(call.in);
  if (!link) return false;
  const EngineText text(*link);
  const int32_t id = OVIX_ENGINE(call.engine, add_emule_server_byLink)(text.data());
  return id != 0 && GiveInteger(call.out, VT_I4, id);
}

bool DelEMuleServer(const UtilityCall& call) {
  const auto id = NumberInput(call.in);
  return id && OVIX_ENGINE(call.engine, delete_emule_server)(static_cast<int32_t>(*id)) != 0;
}

bool ConnectEMuleServer(const UtilityCall& call) {
  const auto id = NumberInput(call.in);
  return id && OVIX_ENGINE(call.engine, connect_emule_server)(static_cast<int32_t>(*id)) != 0;
}

bool DisconnectEMuleServer(const UtilityCall& call) {
  return OVIX_ENGINE(call.engine, stop_emule_server)() != 0;
}

bool SetEMuleSrvPriority(const UtilityCall& call) {
  const auto pair = ReadArrayBytes(call.in, 8);
  if (!pair) return false;
  OVIX_ENGINE(call.engine, set_emule_server_priority)
  (NumberAt<uint32_t>(*pair, 0), NumberAt<uint32_t>(*pair, 4));
  return true;
}

struct Utility {
  vrnDownloadUtility function;
  bool needs_engine;
  bool (*run)(const UtilityCall& call);
};

// Every other function number fails.
// clang-format off
constexpr Utility kUtilities[] = {
    {vrnUtility_ParseTaskEntry, true, &ParseTaskEntry},
    {vrnUtility_ParseURL, true, &ParseURL},
    {vrnUtility_ParseLinkForFileName, true, &ParseLinkForFileName},
    {vrnUtility_IsSupportSchema, true, &IsSupportSchema},
    {vrnUtility_GetPeerID, true, &GetPeerID},
    {vrnUtility_ReadIEProxy, true, &ReadIEProxy},
    {vrnUtility_SetProductID, true, &SetProductID},
    {vrnUtility_VerifyProxy, true, &VerifyProxy},
    {vrnUtility_CancelVerifyProxy, true, &CancelVerifyProxy},
    {vrnUtility_GetPlayPort, true, &GetPlayPort},
    {vrnUtility_NotifyHUBDeleted, true, &NotifyHubFile},
    {vrnUtility_NotifyHUBMoved, true, &NotifyHubFile},
    {vrnUtility_GetFinalName, true, &GetFinalName},
    {vrnUtility_GetURLFromDataFile, true, &GetURLFromDataFile},
    {vrnUtility_DeleteGenericTempFile, true, &GenericTempFile},
    {vrnUtility_URLInfoToStr, true, &URLInfoToStr},
    {vrnUtility_IsQuillonLink, true, &IsQuillonLink},
    {vrnUtility_ParseReimportType, false, &ParseReimportType},
    {vrnUtility_IsGenericDataFileExist, true, &GenericTempFile},
    {vrnUtility_ParseTorrnet, true, &ReadTorrent},
    {vrnUtility_ParseTorrentTracker, true, &ReadTorrent},
    {vrnUtility_GetBTDataFileList, true, &GetBTDataFileList},
    {vrnUtility_GetBTCfgFileList, true, &GetBTCfgFileList},
    {vrnUtility_NotifyHUBBTDeleted, true, &NotifyHubTorrent},
    {vrnUtility_NotifyHUBBTMoved, true, &NotifyHubTorrent},
    {vrnUtility_ParseED2KLink, true, &ParseED2KLink},
    {vrnUtility_ParseED2KSrvLink, true, &ParseED2KSrvLink},
    {vrnUtility_DeleteEMuleTempFile, true, &DeleteEMuleTempFile},
    {vrnUtility_ImportClientsCredit, true, &ImportClientsCredit},
    {vrnUtility_GetEMuleSrvList, true, &GetEMuleSrvList},
    {vrnUtility_GetEMuleSrvLink, true, &GetEMuleSrvLink},
    {vrnUtility_AddEMuleServer, true, &AddEMuleServer},
    {vrnUtility_AddEMuleSrvByLink, true, &AddEMuleSrvByLink},
    {vrnUtility_DelEMuleServer, true, &DelEMuleServer},
    {vrnUtility_ConnectEMuleServer, true, &ConnectEMuleServer},
    {vrnUtility_DisconnectEMuleServer, true, &DisconnectEMuleServer},
    {vrnUtility_GetEMuleSrvConnInfo, false, &GetEMuleSrvConnInfo},
    {vrnUtility_SetEMuleSrvPriority, true, &SetEMuleSrvPriority},
    {vrnUtility_GetServerVersion, false, &GetServerVersion},
};
// clang-format on

}  // namespace

CManagerUtility::CManagerUtility(CVrnDownloadManager& owner, const DownloadEngineTable* engine)
    : owner_(owner), engine_(engine) {}

bool CManagerUtility::Invoke(vrnDownloadUtility function, const VARIANT& in, VARIANT& out,
                             long cookie) {
  VariantClear(&out);
  const auto row = std::ranges::find(kUtilities, function, &Utility::function);
  if (row == std::end(kUtilities) || (row->needs_engine && !engine_)) return false;
  static const DownloadEngineTable kNoEngine;
  return row->run({engine_ ? *engine_ : kNoEngine, function, in, out, cookie, owner_, log_});
}

void CManagerUtility::PollServerMessages() {
  if (!engine_ || ++ticks_ < kServerPollStart) return;
  ticks_ = kServerPollStart;
  // Bounded, so an engine that never runs dry cannot hold the heartbeat.
  for (size_t taken = 0; taken < ConnectionLog::kLongest; ++taken) {
    char text[kServerMessageText + 1] = {};
    uint32_t kind = 0;
    if (OVIX_ENGINE(*engine_, fetch_server_connection_info)(text, kServerMessageText, &kind) != 1)
      break;
    log_.Append({.kind = kind, .text = base::ToWide(std::string_view(text))});
  }
}

}  // namespace ovix::haulder
