#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <string_view>

#include "common/interfaces/haulder.h"
#include "haulder/engine/download_engine.h"

namespace ovix::haulder {

class CVrnDownloadManager;

// Takes over a download that another program, or this service's engine, left unfinished. The engine
// converts the files; a torrent or eMule import then runs between heartbeats, whose polls report it
// to the manager that started it. One import runs at a time for all clients. Main thread only.
class TempTaskImporter {
 public:
  // The one importer, built on first use.
  static TempTaskImporter& Instance();

  explicit TempTaskImporter(const DownloadEngineTable* engine) : engine_(engine) {}

  // By the file's name alone.
  static vrnTaskType GetImportType(std::wstring_view data_file);

  HRESULT ImportTempTask(CVrnDownloadManager* owner, std::wstring_view data_file,
                         const VARIANT& extra, const VARIANT& extra2, long cookie, long* error);

  // On each heartbeat tick.
  void Poll();
  // A manager goes: an import it started is closed and its mark cleared, with no further event.
  void Detach(CVrnDownloadManager* manager);

  bool running() const { return bt_running_ || emule_running_; }

 private:
  bool ImportGenericTemp(long& error);
  bool StartBTReimport(const VARIANT& extra, long& error);
  bool StartEMuleReimport(const VARIANT& extra, const VARIANT& extra2, long& error);
  void PollBTReimport();
  void PollEMuleReimport();
  // False when a sink asked to stop.
  bool FireReimportNotify(vrnTaskType type, long progress, long error, const VARIANT& config);

  const DownloadEngineTable* engine_;
  std::wstring data_file_;
  vrnTaskType type_ = vrnTaskType_Unknown;
  long error_ = 0;
  long cookie_ = 0;
  CVrnDownloadManager* owner_ = nullptr;
  uint64_t data_size_ = 0;
  bool has_companion_ = false;
  bool bt_running_ = false;
  bool emule_running_ = false;
};

}  // namespace ovix::haulder
