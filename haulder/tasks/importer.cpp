/*
 * Takes over the unfinished files of other downloads and reports each as a configuration record
 * from which a task can be made. The suffix of the data file picks the way: a generic file is
 * settled within the call, while the BT and eMule imports are only started there and carried on by
 * Poll. One import runs at a time, and its file, type, owner and cookie are kept in the single
 * instance. Progress, result and failure all reach the owner through FireReimportNotify, whose
 * answer can stop an import.
 */
#include "haulder/tasks/importer.h"

#include "common/base/file.h"
#include "common/base/path.h"
#include "common/base/strings.h"
#include "common/com/ptr.h"
#include "common/com/variant.h"
#include "haulder/service/download_manager.h"
#include "haulder/tasks/byte_array.h"
#include "haulder/tasks/fixed_record.h"

namespace ovix::haulder {
namespace {

// Room for four texts of 1024 two-byte units, at 0, 2048, 4096 and 6144.
constexpr size_t kTaskCfgSize = 8192;
constexpr size_t kField = 1024;
constexpr size_t kEntryAt = 0;
constexpr size_t kPathAt = 2048;
constexpr size_t kNameAt = 4096;
constexpr size_t kBTImportParameterSize = 4096;
// Progress from 0 to 99 means that the engine is still at work; any other value ends the import.
constexpr int32_t kBTImportEnded = 100;
constexpr long kErrorFailed = 1;
constexpr long kErrorStopped = 10;

enum EMuleResult : int32_t { kEMuleRunning = 0, kEMuleFinished = 1 };

// The first rule that matches wins.
constexpr struct {
  std::wstring_view suffix;
  vrnTaskType type;
} kImportSuffixes[] = {
    {L".wxq.cfg", vrnTaskType_Generic}, {L".emule.wxq", vrnTaskType_EMule},
    {L".part", vrnTaskType_EMule},      {L".bt.wxq", vrnTaskType_BT},
    {L".bc!", vrnTaskType_BT},
};

// A name that is nothing but the suffix does not count.
bool HasSuffix(std::wstring_view text, std::wstring_view suffix) {
  return text.size() > suffix.size() && base::EndsWithNoCase(text, suffix);
}

// A text that the engine wrote into a buffer of `size` bytes, terminated within it, or with the
// count it gave.
std::optional<std::wstring> Terminated(const char* buffer, size_t size) {
  const std::string_view text(buffer, size);
  const size_t end = text.find('\0');
  // Without a terminator the end of the text is unknown, so the whole text is refused.
  if (end == std::string_view::npos) return std::nullopt;
  return WideFromEngine(text.substr(0, end), kField);
}

std::optional<std::wstring> Counted(const char* buffer, int32_t length, size_t size) {
  // A count equal to the buffer size still passes, since these texts need no terminator.
  if (length < 0 || static_cast<size_t>(length) > size) return std::nullopt;
  return WideFromEngine(std::string_view(buffer, static_cast<size_t>(length)), kField);
}

// The folder with its backslash; nothing for a path without one.
std::optional<std::wstring> FolderWithSlash(std::wstring_view path) {
  const size_t slash = path.rfind(L'\\');
  if (slash == std::wstring_view::npos) return std::nullopt;
  // "C:\a\b.part" gives "C:\a\", so the length of the folder is also where the file name starts.
  return std::wstring(path.substr(0, slash + 1));
}

}  // namespace

TempTaskImporter& TempTaskImporter::Instance() {
  // Made at the first call, and the engine table fetched then is used from there on. It may be
  // null, which the methods test for.
  static TempTaskImporter importer(GetDownloadEngine());
  return importer;
}

vrnTaskType TempTaskImporter::GetImportType(std::wstring_view data_file) {
  for (const auto& rule : kImportSuffixes)
    if (HasSuffix(data_file, rule.suffix)) return rule.type;
  return vrnTaskType_Unknown;
}

HRESULT TempTaskImporter::ImportTempTask(CVrnDownloadManager* owner, std::wstring_view data_file,
                                         const VARIANT& extra, const VARIANT& extra2, long cookie,
                                         long* error) {
  // Refused before any member is touched, because Poll still works with the file and the owner of
  // the running import.
  if (running()) return E_FAIL;
  data_file_ = data_file;
  type_ = vrnTaskType_Unknown;
  error_ = 0;
  has_companion_ = false;
  owner_ = owner;
  cookie_ = cookie;
  type_ = GetImportType(data_file_);
  if (type_ == vrnTaskType_Unknown || !engine_) return E_FAIL;
  // The value the caller passed in stays the answer unless the chosen import sets its own.
  long code = error ? *error : 0;
  bool done = false;
  // Success means something different by type: a generic import is over and its record has been
  // sent, while the other two have merely begun.
  switch (type_) {
    case vrnTaskType_Generic:
      done = ImportGenericTemp(code);
      break;
    case vrnTaskType_BT:
      done = StartBTReimport(extra, code);
      break;
    default:
      done = StartEMuleReimport(extra, extra2, code);
      break;
  }
  if (error) *error = code;
  return done ? S_OK : E_FAIL;
}

bool TempTaskImporter::FireReimportNotify(vrnTaskType type, long progress, long error,
                                          const VARIANT& config) {
  // With no owner there is nobody to ask for a stop, so the import may go on.
  if (!owner_) return true;
  long stop = 0;
  // The call goes through a local pointer, because a handler may reach Detach, which clears
  // owner_.
  const com::Ptr<CVrnDownloadManager> owner(owner_);
  owner->FireReimportNotify(type, progress, error, config, cookie_, &stop);
  return stop == 0;
}

bool TempTaskImporter::ImportGenericTemp(long& error) {
  // The code is set ahead of each step, so that a plain return leaves the number of the step that
  // failed. 3 is used for finding the final path and again for splitting it.
  error = 1;
  if (type_ != vrnTaskType_Generic) return false;
  error = 2;
  FixedRecord config(kTaskCfgSize);
  error = 3;
  const EngineText data(data_file_);
  char path[kField * 2] = {};
  // Goes in as the size of the buffer and comes back as the length of the text.
  int32_t path_length = sizeof path;
  if (OVIX_ENGINE(*engine_, get_final_filename)(data.data(), data.size(), path, &path_length) != 0)
    return false;
  const auto final_path = Counted(path, path_length, sizeof path);
  if (!final_path) return false;
  error = 4;
  char url[kField * 2] = {};
  char referer[kField * 2] = {};
  int32_t url_length = sizeof url;
  int32_t referer_length = sizeof referer;
  // The engine looks the addresses up by the final path, not by the data file, so the call above
  // has to come first.
  const EngineText file(*final_path);
  if (OVIX_ENGINE(*engine_, get_url_str)(file.data(), file.size(), url, &url_length, referer,
                                         &referer_length) != 0) {
    return false;
  }
  const auto wide_url = Counted(url, url_length, sizeof url);
  const auto wide_referer = Counted(referer, referer_length, sizeof referer);
  if (!wide_url || !wide_referer) return false;
  error = 3;
  const auto folder = FolderWithSlash(*final_path);
  if (!folder) return false;
  config.PutText(kEntryAt, kField, *wide_url);
  config.PutText(kPathAt, kField, *folder);
  config.PutText(kNameAt, kField, std::wstring_view(*final_path).substr(folder->size()));
  // The referer takes the fourth text, at 6144, behind the name.
  config.PutText(kNameAt + 2048, kField, *wide_referer);
  com::Variant record;
  if (!GiveByteArray(*record.put(), config.bytes())) return false;
  // The answer is not used: the import is already over and there is nothing left to stop.
  FireReimportNotify(vrnTaskType_Generic, 100, 0, record.get());
  error = 0;
  return true;
}

bool TempTaskImporter::StartBTReimport(const VARIANT& extra, long& error) {
  error = 0;
  // Two texts of 1024 units, at 0 and 2048. Each must be terminated inside its field, or the
  // import does not start.
  const auto parameter = ReadArrayBytes(extra, kBTImportParameterSize);
  if (!parameter) return false;
  const auto first = FieldAt(*parameter, 0, kField);
  const auto second = FieldAt(*parameter, 2048, kField);
  if (!first || !second) return false;
  const EngineText data(data_file_);
  const EngineText one(*first);
  const EngineText two(*second);
  // An empty first text is passed as null, the second as it is. A nonzero answer of the engine
  // becomes the error for the caller.
  error = OVIX_ENGINE(*engine_, start_bt_reimport_task)(
      data.data(), first->empty() ? nullptr : one.data(), two.data());
  if (error != 0) return false;
  bt_running_ = true;
  return true;
}

bool TempTaskImporter::StartEMuleReimport(const VARIANT& extra, const VARIANT& extra2,
                                          long& error) {
  // A BSTR counts as a name even when it is empty; with another type the engine gets null for it.
  const std::optional<std::wstring> name =
      extra2.vt == VT_BSTR ? std::optional<std::wstring>(com::TextOf(extra2).value_or(L""))
                           : std::nullopt;
  std::wstring companion;
  const bool part_file = HasSuffix(data_file_, L".part");
  if (part_file) {
    // The client may name the companion file; otherwise it is the data file with ".met" added, so
    // "x.part" looks for "x.part.met".
    companion =
        extra.vt == VT_BSTR && extra.bstrVal ? std::wstring(extra.bstrVal) : data_file_ + L".met";
    error = 1;
    if (!base::FileExists(companion)) return false;
    // Remembered for the end of the import, where only a file with a companion is renamed.
    has_companion_ = true;
  }
  const auto size = base::FileSize(data_file_);
  if (!size) return false;
  // Kept for Poll, which works out the percentage from it.
  data_size_ = *size;
  const EngineText data(data_file_);
  const EngineText narrow_name(name.value_or(L""));
  const EngineText narrow_companion(companion);
  OVIX_ENGINE(*engine_, emule_tempfile_reimport2)
  (data.data(), name ? narrow_name.data() : nullptr, part_file ? narrow_companion.data() : nullptr);
  // The call above gives no answer that is looked at here; success or failure shows when Poll asks
  // for the result.
  emule_running_ = true;
  error = 0;
  return true;
}

void TempTaskImporter::Poll() {
  if (!engine_) return;
  if (bt_running_) PollBTReimport();
  if (emule_running_) PollEMuleReimport();
}

void TempTaskImporter::PollBTReimport() {
  const int32_t progress = OVIX_ENGINE(*engine_, get_bt_reimport_progress)();
  error_ = 0;
  bool go_on = true;
  const VARIANT empty{};
  // While the engine works, each poll sends one notification, and its answer decides whether the
  // import goes on.
  if (progress >= 0 && progress < kBTImportEnded) {
    go_on = FireReimportNotify(vrnTaskType_BT, progress, error_, empty);
  } else {
    // Cleared at once, so that Poll does not come back to an import that has ended, whether it
    // went well or not.
    bt_running_ = false;
    FixedRecord config(kTaskCfgSize);
    char torrent[kField * 2] = {};
    char root[kField * 2] = {};
    // Both names are copied out before the task is closed below. If one cannot be had, neither is
    // used and the import counts as failed.
    const bool named = OVIX_ENGINE(*engine_, get_torrent_file_name)(torrent, sizeof torrent) == 0 &&
                       OVIX_ENGINE(*engine_, get_bt_reimport_root_path)(root, sizeof root) == 0;
    const auto torrent_name = named ? Terminated(torrent, sizeof torrent) : std::nullopt;
    const auto root_path = named ? Terminated(root, sizeof root) : std::nullopt;
    OVIX_ENGINE(*engine_, close_bt_reimport_task)();
    com::Variant record;
    if (torrent_name && root_path) {
      config.PutText(kEntryAt, kField, *torrent_name);
      config.PutText(kPathAt, kField, *root_path);
      if (GiveByteArray(*record.put(), config.bytes())) {
        FireReimportNotify(vrnTaskType_BT, 100, 0, record.get());
        return;
      }
    }
    error_ = kErrorFailed;
    OVIX_ENGINE(*engine_, close_bt_reimport_task)();
    go_on = FireReimportNotify(vrnTaskType_BT, progress, kErrorFailed, empty);
  }
  if (go_on) return;
  OVIX_ENGINE(*engine_, close_bt_reimport_task)();
  bt_running_ = false;
  error_ = kErrorStopped;
  // Reached only when the client asked for a stop. The answer to this last notification is not
  // used.
  FireReimportNotify(vrnTaskType_BT, progress, kErrorStopped, empty);
}

void TempTaskImporter::PollEMuleReimport() {
  const EngineText data(data_file_);
  int32_t engine_error = 0;
  uint64_t done = 0;
  const int32_t result =
      OVIX_ENGINE(*engine_, get_emule_tempfile_reimport_result)(data.data(), &engine_error, &done);
  // Kept also while the import runs, so that the progress notification carries it.
  error_ = engine_error;
  const VARIANT empty{};
  long progress = 0;
  bool go_on = true;
  // Nothing is sent until the engine has done some bytes. After that the share is held to 100: 300
  // of 1200 bytes give 25, and 1500 of 1200 give 100.
  if (result == kEMuleRunning) {
    if (done == 0) return;
    // A file of size 0 has no share to show.
    progress =
        data_size_ ? static_cast<long>(std::min<uint64_t>(done, data_size_) * 100 / data_size_) : 0;
    go_on = FireReimportNotify(vrnTaskType_EMule, progress, error_, empty);
  } else if (result == kEMuleFinished) {
    emule_running_ = false;
    // Returns true only when the finished record has been sent. Each false leads to the common
    // failure path below, which erases the engine's result and reports the error.
    const auto finish = [&]() -> bool {
      // An import that the engine ended with an error gives no task.
      if (engine_error != 0) return false;
      FixedRecord config(kTaskCfgSize);
      char new_name[kField * 2] = {};
      char name[kField * 2] = {};
      int32_t new_name_length = sizeof new_name;
      int32_t name_length = sizeof name;
      // This call and the one for the link answer 1 for success, where get_final_filename answers
      // 0.
      if (OVIX_ENGINE(*engine_, get_reimport_file_name)(data.data(), new_name, &new_name_length,
                                                        name, &name_length) != 1) {
        return false;
      }
      const auto wide_new_name = Counted(new_name, new_name_length, sizeof new_name);
      const auto wide_name = Counted(name, name_length, sizeof name);
      // The names come from another program's files: they stay inside the folder.
      if (!wide_new_name || !wide_name || !base::IsBareFileName(*wide_new_name) ||
          !base::IsBareFileName(*wide_name)) {
        return false;
      }
      const auto folder = FolderWithSlash(data_file_);
      if (!folder) return false;
      // Asked while the data file still has the name the engine knows it by.
      char link[kField * 2] = {};
      int32_t link_length = sizeof link;
      if (OVIX_ENGINE(*engine_, get_reimport_ed2k_link)(data.data(), link, &link_length) != 1)
        return false;
      const auto wide_link = Counted(link, link_length, sizeof link);
      if (!wide_link) return false;
      // Never over a file that is there.
      if (has_companion_ &&
          !MoveFileExW(data_file_.c_str(), (*folder + *wide_new_name).c_str(), 0)) {
        return false;
      }
      if (!owner_) return false;
      config.PutText(kEntryAt, kField, *wide_link);
      config.PutText(kPathAt, kField, *folder);
      config.PutText(kNameAt, kField, *wide_name);
      com::Variant record;
      if (!GiveByteArray(*record.put(), config.bytes())) return false;
      // `data` was narrowed before the rename, so it still holds the name under which the engine
      // keeps the result.
      OVIX_ENGINE(*engine_, erase_emule_tempfile_reimport_result)(data.data());
      FireReimportNotify(vrnTaskType_EMule, 100, 0, record.get());
      return true;
    };
    if (finish()) return;
    error_ = kErrorFailed;
    OVIX_ENGINE(*engine_, erase_emule_tempfile_reimport_result)(data.data());
    go_on = FireReimportNotify(vrnTaskType_EMule, 0, kErrorFailed, empty);
  } else {
    // An answer other than running or finished changes nothing, and the next Poll asks again.
    return;
  }
  if (go_on) return;
  // The client asked for a stop, so the engine's result is dropped and the flag cleared before the
  // last notification.
  OVIX_ENGINE(*engine_, erase_emule_tempfile_reimport_result)(data.data());
  emule_running_ = false;
  error_ = kErrorStopped;
  FireReimportNotify(vrnTaskType_EMule, progress, kErrorStopped, empty);
}

void TempTaskImporter::Detach(CVrnDownloadManager* manager) {
  // A manager that does not own the current import must not end it.
  if (!manager || owner_ != manager) return;
  // Cleared first, so no notification can reach the manager from here on. The engine's side is
  // then given up without any report.
  owner_ = nullptr;
  if (!engine_) return;
  if (bt_running_) OVIX_ENGINE(*engine_, close_bt_reimport_task)();
  if (emule_running_) {
    const EngineText data(data_file_);
    OVIX_ENGINE(*engine_, erase_emule_tempfile_reimport_result)(data.data());
  }
  bt_running_ = false;
  emule_running_ = false;
}

}  // namespace ovix::haulder
