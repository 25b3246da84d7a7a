#pragma once

#include <windows.h>

#include <oaidl.h>

#include <memory>
#include <string>

#include "haulder/config/storage_file.h"
#include "haulder/engine/download_engine.h"
#include "haulder/tasks/property_store.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// The configuration keys, each a row with its setter and getter; what is set is kept in
// PellcourtConfig.bin and told to the other clients.
class CGlobalConfigStore : public CPropertyStore {
 public:
  explicit CGlobalConfigStore(const DownloadEngineTable* engine) : engine_(engine) {}

  const DownloadEngineTable* engine() const { return engine_; }
  bool engine_initialised = false;

 protected:
  const PropertyMap* GetPropertyMap() const override;

 private:
  const DownloadEngineTable* engine_;
};

// The one process-wide holder of the configuration; it starts and stops the engine.
class CGlobalHandler {
 public:
  // A missing engine is allowed: every key then answers from the file and the defaults.
  explicit CGlobalHandler(const DownloadEngineTable* engine, std::wstring folder);
  ~CGlobalHandler();

  bool SetDownloadConfig(CVrnDownloadManager* sender, uint32_t key, const VARIANT& value);
  bool GetDownloadConfig(uint32_t key, VARIANT& out);
  // Run by the heartbeat: each queued change goes to the clients other than its sender.
  void SendConfigNotifications();

  bool LoadGlobalConfig();
  bool SaveConfigValue(uint32_t key, const VARIANT& value);
  bool InitEngine();
  void StartEngineClient();
  bool StopEngine();
  bool engine_initialised() const { return store_.engine_initialised; }
  const VS_FIXEDFILEINFO& version() const { return version_; }

 private:
  void LoadAllConfigValues();
  void InitCustomConfig(uint8_t apply_class);

  const DownloadEngineTable* engine_;
  std::wstring folder_;
  std::wstring path_;
  // A file that its owner made read-only is read and never written.
  bool read_only_ = false;
  CStorageFile storage_;
  CGlobalConfigStore store_;
  VS_FIXEDFILEINFO version_{};
};

CGlobalHandler* GlobalHandler();
void SetGlobalHandler(std::unique_ptr<CGlobalHandler> handler);

// The program's own fixed file version; false without a version resource.
bool ReadOwnFileVersion(VS_FIXEDFILEINFO& version);

}  // namespace ovix::haulder
