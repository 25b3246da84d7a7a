#include "haulder/config/global_handler.h"

#include <deque>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/com/variant.h"
#include "haulder/config/config_image.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/download_service.h"
#include "haulder/service/tray_icon.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/task_values.h"

namespace ovix::haulder {
namespace {

constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr const wchar_t* kConfigFile = L"PellcourtConfig.bin";
constexpr const wchar_t* kConfigStorage = L"GlobalConfig";
constexpr const wchar_t* kVersionKey = L"SOFTWARE\\Quillon Network\\QuillonOem\\quillon_backwnd";
constexpr const wchar_t* kPeerIdKey = L"SOFTWARE\\Quillon Network\\Haulder";
constexpr const wchar_t* kFallbackVersion = L"6.0.0.0";
// Handed to the engine with the product version; the engine only keeps it.
constexpr const wchar_t* kProductIdentifier = L"4F56495848415544455253455256494345303031";
constexpr int32_t kProductNumber = 4;
constexpr size_t kPeerIdCapacity = 260;
constexpr size_t kProxyRecordSize = 1544;

CGlobalConfigStore& StoreOf(CPropertyStore& store) {
  return static_cast<CGlobalConfigStore&>(store);
}

const DownloadEngineTable* EngineOf(CPropertyStore& store) {
  return StoreOf(store).engine();
}

bool DownloadModeIsZero(CPropertyStore& store) {
  const VARIANT* mode = store.FindSlot(vrnDownloadCfg_DownloadMode);
  return mode && mode->vt == VT_I4 && mode->lVal == 0;
}

// Numbers are read as the row's type, whatever the VARIANT says; texts and arrays only when it
// says so.
int32_t Number(const VARIANT& value) {
  return value.lVal;
}

int16_t Boolean(const VARIANT& value) {
  return value.iVal;
}

bool Setter(CPropertyStore& store, uint32_t key, const VARIANT& value) {
  const DownloadEngineTable* engine = EngineOf(store);
  if (!engine) return key == vrnDownloadCfg_ServerTimeOut;
  const DownloadEngineTable& e = *engine;
  const auto number_setting = [&](dunmere::Name name, int32_t number) {
    e.Get<dunmere::fn::number_setting>(name)(number);
    return true;
  };
  switch (key) {
    case vrnDownloadCfg_Proxy: {
      static const uint8_t kNoProxy[kProxyRecordSize] = {};
      base::ByteSpan record(kNoProxy);
      if (value.vt != VT_EMPTY) {
        const auto bytes = ReadByteArray(value, kProxyRecordSize);
        if (!bytes) return false;
        record = *bytes;
      }
      return OVIX_ENGINE(e, set_hub_proxy)(ConvertProxyRecord(record).data()) == 0;
    }
    case vrnDownloadCfg_Language: {
      const auto text = com::TextOf(value);
      if (!text) return false;
      const EngineText narrow(*text);
      return OVIX_ENGINE(e, set_cur_language)(narrow.data(), narrow.size()) == 0;
    }
    case vrnDownloadCfg_SpdLimit:
      if (!DownloadModeIsZero(store)) return false;
      return (Number(value) == 0 ? OVIX_ENGINE(e, cancel_speed_limit)()
                                 : OVIX_ENGINE(e, set_speed_limit)(Number(value))) == 0;
    case vrnDownloadCfg_ConnectorParm:
      return OVIX_ENGINE(e, set_connector_parameter)(
                 static_cast<uint32_t>(static_cast<uint64_t>(value.llVal) >> 32),
                 static_cast<uint32_t>(value.llVal)) == 0;
    case vrnDownloadCfg_GlobalConnectLimit:
      return OVIX_ENGINE(e, set_global_connection_limit)(Number(value)) == 0;
    case vrnDownloadCfg_UploadSpdLimt: {
      if (!DownloadModeIsZero(store)) return false;
      const auto limit = static_cast<uint64_t>(value.llVal);
      auto low = static_cast<uint32_t>(limit);
      auto high = static_cast<uint32_t>(limit >> 32);
      if (low == 0) low = 0xFFFFFFFF;
      if (high == 0) high = 0xFFFFFFFF;
      OVIX_ENGINE(e, set_upload_speed_limit)(high, low);
      return true;
    }
    case vrnDownloadCfg_DHTSwitch:
      if (!StoreOf(store).engine_initialised) OVIX_ENGINE(e, set_dht_switch)(Boolean(value));
      return true;
    case vrnDownloadCfg_UPNPSwitch:
      if (!StoreOf(store).engine_initialised) OVIX_ENGINE(e, set_upnp_switch)(Boolean(value));
      return true;
    case vrnDownloadCfg_BTListenPort:
      if (StoreOf(store).engine_initialised) return true;
      return OVIX_ENGINE(e, set_listen_port)(static_cast<uint16_t>(Number(value) >> 16),
                                             static_cast<uint16_t>(Number(value))) == 0;
    case vrnDownloadCfg_AutoEMuleSrvLink:
      if (Boolean(value)) OVIX_ENGINE(e, connect_emule_server)(0);
      return true;
    case vrnDownloadCfg_CacheTotalSize:
      return OVIX_ENGINE(e, set_vrn_file_system_bufsize)(Number(value)) == 0;
    case vrnDownloadCfg_CacheFlushSize:
      return OVIX_ENGINE(e, set_vrn_file_system_flush_bufsize)(Number(value)) == 0;
    case vrnDownloadCfg_ServerTimeOut:
      return true;
    case vrnDownloadCfg_DownloadMode:
      if (DownloadModeIsZero(store) && Number(value) != 0) {
        OVIX_ENGINE(e, cancel_speed_limit)();
        OVIX_ENGINE(e, set_upload_speed_limit)(0xFFFFFFFF, 0xFFFFFFFF);
      }
      OVIX_ENGINE(e, set_speed_limit_mode)(Number(value));
      return true;
    case vrnDownloadCfg_IconTray:
      return RequestTrayIcon(Number(value));
    case vrnDownloadCfg_EMuleSwitch: {
      const auto bytes = static_cast<uint64_t>(value.llVal);
      OVIX_ENGINE(e, set_emule_switch)(bytes & 0xFF, bytes >> 8 & 0xFF, bytes >> 16 & 0xFF);
      return true;
    }
    case vrnDownloadCfg_EMuleCrypt:
      return number_setting(dunmere::Name::set_emule_crypt_option, Number(value));
    case vrnDownloadCfg_EMuleMaxCnntPeers:
      return number_setting(dunmere::Name::set_sametime_connecting_peers, Number(value));
    case vrnDownloadCfg_EMuleMaxSource:
      return number_setting(dunmere::Name::set_source_upmost, Number(value));
    case vrnDownloadCfg_EMuleExtraCredit:
      return number_setting(dunmere::Name::set_quillon_peer_extern_credit, Number(value));
    case vrnDownloadCfg_EMuleSecureident:
      return number_setting(dunmere::Name::set_secureident_option, Number(value));
    case vrnDownloadCfg_EMuleListenPort:
      return number_setting(dunmere::Name::set_emule_listen_port,
                            static_cast<uint16_t>(value.iVal));
    case vrnDownloadCfg_EMuleKADPort:
      return number_setting(dunmere::Name::set_emule_kad_port, static_cast<uint16_t>(value.iVal));
    case vrnDownloadCfg_EMuleNickName: {
      const EngineText narrow(com::TextOf(value).value_or(L""));
      OVIX_ENGINE(e, set_nichname)(narrow.data(), narrow.size());
      return true;
    }
    case vrnDownloadCfg_EMuleED2KEnable:
      return number_setting(dunmere::Name::set_ed2k_enable, Boolean(value));
    case vrnDownloadCfg_EMuleKADEnable:
      return number_setting(dunmere::Name::set_kad_enable, Boolean(value));
    case vrnDownloadCfg_EMuleSrcExchange:
      return number_setting(dunmere::Name::set_source_exchange_enable, Boolean(value));
    case vrnDownloadCfg_EMuleCompressEnable:
      return number_setting(dunmere::Name::set_compress_enable, Boolean(value));
    case vrnDownloadCfg_EMuleAICHEnable:
      return number_setting(dunmere::Name::set_AICH_enable, Boolean(value));
    case vrnDownloadCfg_EMuleClientHash: {
      const auto bytes = ReadByteArray(value, 16);
      if (!bytes) return false;
      OVIX_ENGINE(e, set_client_hash)(bytes->data(), 16);
      return true;
    }
    default:
      return false;
  }
}

bool Getter(CPropertyStore& store, uint32_t key, VARIANT& out) {
  const DownloadEngineTable* engine = EngineOf(store);
  if (key == vrnDownloadCfg_Proxy) return true;
  if (key == vrnDownloadCfg_IconTray) return GiveInteger(out, VT_I4, TrayRequestCount());
  if (!engine) return false;
  const DownloadEngineTable& e = *engine;
  const auto query = [&](dunmere::Name name) { return e.Get<dunmere::fn::number_query>(name)(); };
  const auto words = [&](int32_t first, int32_t second, int32_t third) {
    base::ByteWriter writer;
    writer.Write<int32_t>(first);
    writer.Write<int32_t>(second);
    writer.Write<int32_t>(third);
    return GiveByteArray(out, writer.bytes());
  };
  switch (key) {
    case vrnDownloadCfg_ConnectorParm: {
      uint32_t high = 0;
      uint32_t low = 0;
      if (OVIX_ENGINE(e, get_connector_parameter)(&high, &low) != 0) return false;
      return GiveInteger(out, VT_I8, static_cast<int64_t>(uint64_t{high} << 32 | low));
    }
    case vrnDownloadCfg_GlobalConnectLimit: {
      int32_t limit = 0;
      if (OVIX_ENGINE(e, get_global_connection_limit)(&limit) != 0) return false;
      return GiveInteger(out, VT_I4, limit);
    }
    case vrnDownloadCfg_UPNPDHTStatus: {
      int32_t upnp = 0;
      int32_t dht = 0;
      const int32_t nated = OVIX_ENGINE(e, is_nated)();
      OVIX_ENGINE(e, get_upnp_status)(&upnp);
      OVIX_ENGINE(e, get_dht_status)(&dht);
      return words(nated, upnp, dht);
    }
    case vrnDownloadCfg_OnPlaying:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(OVIX_ENGINE(e, on_playing)()));
    case vrnDownloadCfg_EMuleCrypt:
      return GiveInteger(out, VT_I4, query(dunmere::Name::get_crypt_option));
    case vrnDownloadCfg_EMuleMaxCnntPeers:
      return GiveInteger(out, VT_I4, query(dunmere::Name::sametime_connecting_peers));
    case vrnDownloadCfg_EMuleMaxSource:
      return GiveInteger(out, VT_I4, query(dunmere::Name::get_source_upmost));
    case vrnDownloadCfg_EMuleExtraCredit:
      return GiveInteger(out, VT_I4, query(dunmere::Name::get_quillon_peer_extern_credit));
    case vrnDownloadCfg_EMuleSecureident:
      return GiveInteger(out, VT_I4, query(dunmere::Name::get_secureident_option));
    case vrnDownloadCfg_EMuleStatus: {
      int32_t first = 0;
      int32_t second = 0;
      int32_t third = 0;
      OVIX_ENGINE(e, get_emule_status)(&first, &second, &third);
      return words(first, second, third);
    }
    case vrnDownloadCfg_EMuleListenPort:
      return GiveInteger(out, VT_I2, query(dunmere::Name::get_emule_listen_port));
    case vrnDownloadCfg_EMuleKADPort:
      return GiveInteger(out, VT_I2, query(dunmere::Name::get_emule_kad_port));
    case vrnDownloadCfg_EMuleNickName: {
      const char* name = OVIX_ENGINE(e, get_nickname)();
      if (!name) return false;
      return GiveText(out, base::CutText(base::ToWide(name), 255));
    }
    case vrnDownloadCfg_EMuleED2KEnable:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(query(dunmere::Name::is_ed2k_enable)));
    case vrnDownloadCfg_EMuleKADEnable:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(query(dunmere::Name::is_kad_enable)));
    case vrnDownloadCfg_EMuleSrcExchange:
      return GiveInteger(out, VT_BOOL,
                         static_cast<int16_t>(query(dunmere::Name::is_source_exchange_enable)));
    case vrnDownloadCfg_EMuleCompressEnable:
      return GiveInteger(out, VT_BOOL,
                         static_cast<int16_t>(query(dunmere::Name::is_compress_enable)));
    case vrnDownloadCfg_EMuleAICHEnable:
      return GiveInteger(out, VT_BOOL, static_cast<int16_t>(query(dunmere::Name::is_AICH_enable)));
    default:
      return false;
  }
}

// clang-format off
constexpr PropertyDescriptor kConfigKeyTable[] = {
    {vrnDownloadCfg_DownloadMode, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_Language, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_SpdLimit, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_EMuleSwitch, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_CacheTotalSize, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_CacheFlushSize, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_EMuleClientHash, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_AutoEMuleSrvLink, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_Proxy, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_ConnectorParm, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_GlobalConnectLimit, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_UploadSpdLimt, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_EMuleListenPort, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleCrypt, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleKADPort, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleNickName, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleMaxCnntPeers, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleMaxSource, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleExtraCredit, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleED2KEnable, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleKADEnable, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleSrcExchange, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleCompressEnable, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleAICHEnable, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_EMuleSecureident, true, true, 1, &Setter, &Getter},
    {vrnDownloadCfg_DHTSwitch, true, true, 0, &Setter, nullptr},
    {vrnDownloadCfg_UPNPSwitch, true, true, 0, &Setter, nullptr},
    {vrnDownloadCfg_BTListenPort, true, true, 0, &Setter, nullptr},
    {vrnDownloadCfg_UPNPDHTStatus, true, false, 1, nullptr, &Getter},
    {vrnDownloadCfg_EMuleStatus, true, false, 1, nullptr, &Getter},
    {vrnDownloadCfg_OnPlaying, true, false, 1, nullptr, &Getter},
    {vrnDownloadCfg_ServerTimeOut, true, true, 1, &Setter, nullptr},
    {vrnDownloadCfg_TaskProxy, true, true, 1, nullptr, nullptr},
    {vrnDownloadCfg_IconTray, true, true, 1, &Setter, &Getter},
};
// clang-format on

constexpr PropertyMap kConfigMap = {nullptr, kConfigKeyTable};

std::optional<com::Variant> DefaultOf(uint32_t key, const std::wstring& folder) {
  switch (key) {
    case vrnDownloadCfg_DownloadMode:
      return com::Variant::Integer(VT_I4, 2);
    case vrnDownloadCfg_Language:
      return com::Variant::Text(folder + L"Default.ini");
    case vrnDownloadCfg_SpdLimit:
      return com::Variant::Integer(VT_I4, 1024);
    case vrnDownloadCfg_EMuleSwitch:
      return com::Variant::Integer(VT_UI8, 0x010101);
    case vrnDownloadCfg_CacheTotalSize:
      return com::Variant::Integer(VT_I4, 0x10000000);
    case vrnDownloadCfg_CacheFlushSize:
      return com::Variant::Integer(VT_I4, 0x800000);
    case vrnDownloadCfg_AutoEMuleSrvLink:
      return com::Variant::Integer(VT_BOOL, 0);
    case vrnDownloadCfg_GlobalConnectLimit:
      return com::Variant::Integer(VT_I4, 256);
    case vrnDownloadCfg_UploadSpdLimt:
      return com::Variant::Integer(VT_I8, 0x100000);
    case vrnDownloadCfg_DHTSwitch:
    case vrnDownloadCfg_UPNPSwitch:
      return com::Variant::Integer(VT_BOOL, 1);
    case vrnDownloadCfg_BTListenPort:
      return com::Variant::Integer(VT_I4, 0x00503A98);
    default:
      return std::nullopt;
  }
}

std::wstring StreamName(uint32_t key) {
  return base::Format(L"Cfg%08X", key);
}

struct ConfigNotification {
  com::Ptr<CVrnDownloadManager> sender;
  uint32_t key;
  com::Variant value;
};

std::deque<ConfigNotification>& NotificationQueue() {
  static std::deque<ConfigNotification> queue;
  return queue;
}

std::unique_ptr<CGlobalHandler>& HandlerSlot() {
  static std::unique_ptr<CGlobalHandler> handler;
  return handler;
}

}  // namespace

const PropertyMap* CGlobalConfigStore::GetPropertyMap() const {
  return &kConfigMap;
}

CGlobalHandler* GlobalHandler() {
  return HandlerSlot().get();
}

void SetGlobalHandler(std::unique_ptr<CGlobalHandler> handler) {
  HandlerSlot() = std::move(handler);
}

bool ReadOwnFileVersion(VS_FIXEDFILEINFO& version) {
  const std::wstring path = base::ModulePath(nullptr);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    version = *fixed;
  }
  return true;
}

CGlobalHandler::CGlobalHandler(const DownloadEngineTable* engine, std::wstring folder)
    : engine_(engine), folder_(std::move(folder)), store_(engine) {}

CGlobalHandler::~CGlobalHandler() {
  NotificationQueue().clear();
}

bool CGlobalHandler::SetDownloadConfig(CVrnDownloadManager* sender, uint32_t key,
                                       const VARIANT& value) {
  if (!sender) return false;
  // What could not be kept and loaded again is refused before it reaches the engine.
  if (value.vt != VT_EMPTY && !EncodeConfigImage(value)) return false;
  if (!store_.Set(key, value, true)) return false;
  SaveConfigValue(key, value);
  NotificationQueue().push_back({sender, key, com::Variant(value)});
  return true;
}

bool CGlobalHandler::GetDownloadConfig(uint32_t key, VARIANT& out) {
  return store_.Get(key, out);
}

void CGlobalHandler::SendConfigNotifications() {
  // Sent from a copy: a client may change the configuration again inside the event.
  std::deque<ConfigNotification> queued;
  queued.swap(NotificationQueue());
  for (ConfigNotification& notification : queued) {
    BroadcastConfigChange(notification.sender.get(), static_cast<long>(notification.key),
                          notification.value.get());
  }
}

bool CGlobalHandler::LoadGlobalConfig() {
  if (path_.empty()) {
    path_ = folder_ + kConfigFile;
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    read_only_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (read_only_) {
      if (storage_.OpenRoot(path_, kReadMode)) storage_.OpenSub(kConfigStorage, kReadMode);
    } else {
      if (!storage_.OpenRoot(path_, kOpenMode)) storage_.CreateRoot(path_, kCreateMode);
      if (storage_.IsOpen() && !storage_.OpenSub(kConfigStorage, kOpenMode))
        storage_.CreateSub(kConfigStorage, true, kCreateMode);
    }
    // A file that can be read but not written, as in a read-only folder, keeps its settings.
    if (!storage_.IsOpen() && attributes != INVALID_FILE_ATTRIBUTES &&
        storage_.OpenRoot(path_, kReadMode)) {
      read_only_ = true;
      storage_.OpenSub(kConfigStorage, kReadMode);
    }
  }
  LoadAllConfigValues();
  return ReadOwnFileVersion(version_);
}

void CGlobalHandler::LoadAllConfigValues() {
  const bool in_storage = storage_.IsOpen() && storage_.stack_depth() == 2;
  store_.ForEachRow([&](const PropertyDescriptor& row) {
    std::optional<com::Variant> value;
    if (in_storage) {
      if (const auto stream =
              storage_.OpenStreamInTop(StreamName(row.id), read_only_ ? kReadMode : kOpenMode)) {
        std::vector<uint8_t> image(kLongestImage);
        ULONG read = 0;
        if (SUCCEEDED(stream->Read(image.data(), static_cast<ULONG>(image.size()), &read)))
          value = DecodeConfigImage(base::ByteSpan(image.data(), read));
      }
    }
    if (!value) value = DefaultOf(row.id, folder_);
    if (VARIANT* slot = store_.FindSlot(row.id); slot && value) CopyValue(*slot, value->get());
  });
}

bool CGlobalHandler::SaveConfigValue(uint32_t key, const VARIANT& value) {
  if (static_cast<int32_t>(key) < 0 || read_only_) return false;
  if (!storage_.IsOpen() || storage_.stack_depth() != 2) return false;
  IStorage* storage = storage_.Top();
  if (value.vt == VT_EMPTY) {
    storage->DestroyElement(StreamName(key).c_str());
    storage->Commit(STGC_DEFAULT);
    return true;
  }
  const auto image = EncodeConfigImage(value);
  if (!image) return false;
  com::Ptr<IStream> stream = storage_.OpenStreamInTop(StreamName(key), kOpenMode);
  if (!stream) stream = storage_.CreateStreamInTop(StreamName(key), kCreateMode);
  if (!stream) return false;
  ULARGE_INTEGER size{};
  size.QuadPart = image->size();
  ULONG written = 0;
  if (FAILED(stream->SetSize(size))) return false;
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  if (FAILED(stream->Write(image->data(), static_cast<ULONG>(image->size()), &written)) ||
      written != image->size()) {
    return false;
  }
  if (FAILED(stream->Commit(STGC_DEFAULT))) return false;
  return SUCCEEDED(storage->Commit(STGC_DEFAULT)) &&
         SUCCEEDED(storage_.Root()->Commit(STGC_DEFAULT));
}

void CGlobalHandler::InitCustomConfig(uint8_t apply_class) {
  std::vector<std::pair<uint32_t, com::Variant>> pushed;
  bool in_run = false;
  bool done = false;
  store_.ForEachRow([&](const PropertyDescriptor& row) {
    if (done) return;
    if (row.apply_class != apply_class) {
      if (in_run) done = true;
      return;
    }
    in_run = true;
    const VARIANT* value = store_.FindSlot(row.id);
    if (value && value->vt != VT_EMPTY) pushed.emplace_back(row.id, com::Variant(*value));
  });
  for (const auto& [key, value] : pushed) store_.Set(key, value.get(), false);
}

bool CGlobalHandler::InitEngine() {
  if (store_.engine_initialised) return true;
  if (!engine_) return false;
  LoadGlobalConfig();
  InitCustomConfig(0);
  const std::wstring version = base::RegistryKey::Open(HKEY_LOCAL_MACHINE, kVersionKey)
                                   .ReadString(L"Version")
                                   .value_or(kFallbackVersion);
  const EngineText narrow_version(version);
  const EngineText identifier(kProductIdentifier);
  OVIX_ENGINE(*engine_, set_product_identifier)
  (kProductNumber, narrow_version.data(), narrow_version.size(), identifier.data(),
   identifier.size());
  store_.engine_initialised = OVIX_ENGINE(*engine_, init)(nullptr) == 0;
  return store_.engine_initialised;
}

void CGlobalHandler::StartEngineClient() {
  if (!engine_) return;
  OVIX_ENGINE(*engine_, register_client)(0);
  InitCustomConfig(1);
  std::string peer_id(kPeerIdCapacity * 2, '\0');
  auto length = static_cast<int32_t>(peer_id.size());
  if (OVIX_ENGINE(*engine_, get_peer_id)(peer_id.data(), &length) != 0) return;
  const auto wide = WideFromEngine(
      std::string_view(peer_id.data(), static_cast<size_t>(std::clamp<int32_t>(length, 0, 520))),
      kPeerIdCapacity);
  if (!wide) return;
  base::RegistryKey::Create(HKEY_LOCAL_MACHINE, kPeerIdKey).WriteString(L"PeerID", *wide);
}

bool CGlobalHandler::StopEngine() {
  if (store_.engine_initialised && engine_) {
    OVIX_ENGINE(*engine_, uninit)();
    store_.engine_initialised = false;
  }
  return true;
}

}  // namespace ovix::haulder
