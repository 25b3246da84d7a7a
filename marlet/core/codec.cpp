#include "marlet/core/codec.h"

#include <windows.h>

#include <string>

#include "common/base/path.h"
#include "common/base/services.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/ptr.h"
#include "common/com/variant.h"
#include "marlet/core/codec_state.h"
#include "marlet/core/conversion.h"
#include "marlet/core/folders.h"
#include "marlet/core/http_get.h"
#include "marlet/core/log.h"
#include "marlet/core/net_downloader.h"
#include "marlet/core/net_session.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kModule[] = L"codec";

struct CodecKind {
  const wchar_t* word;
  const wchar_t* task_name;
  const wchar_t* installer;
  const wchar_t* list_key;
};

// A word not in the table, or none, takes the last row.
constexpr CodecKind kCodecKinds[] = {
    {L"real", L"real_codec1.0", L"real_codec1.0.exe", L"real"},
    {L"quicktime", L"mov_codec1.0", L"mov_codec1.0.exe", L"mov"},
    {L"flash", L"flash_codec1.0", L"flash_codec1.0.exe", L"flash"},
    {nullptr, L"ds_codec1.0", L"ds_codec1.0.exe", L"ds"},
};

const CodecKind& CodecKindOf(const wchar_t* word) {
  for (const CodecKind& kind : kCodecKinds) {
    if (!kind.word || (word && _wcsicmp(word, kind.word) == 0)) return kind;
  }
  return std::end(kCodecKinds)[-1];
}

// The codec list is fetched on the caller's thread through one getter, made on first use.
HttpGet& CodecListGetter() {
  static HttpGet* const getter = [] {
    auto* made = new HttpGet;
    made->Start();
    return made;
  }();
  return *getter;
}

std::wstring TextValue(IVrnTask* task, vrnTaskProperty key) {
  com::Variant value;
  task->GetValue(key, value.put());
  return std::wstring(com::TextOf(value.get()).value_or(L""));
}

}  // namespace

int CodecGetVersion(const wchar_t* kind) {
  const std::wstring url = base::Services().Url(base::Service::kCodec, L"/vcodec.ini");
  if (url.empty()) return kCodecFailed;
  const std::wstring list = GetUpdatesPath() + L"vcodec.ini";
  if (CodecListGetter().InternetDownload(url, list) != kDownloadSucceeded) return kCodecFailed;
  return static_cast<int>(
      GetPrivateProfileIntW(L"version", CodecKindOf(kind).list_key, 0, list.c_str()));
}

int CodecCreateTask(const wchar_t* word) {
  CodecState& codec = TheCodecState();
  codec.Reset();
  const CodecKind& kind = CodecKindOf(word);
  const std::wstring url = base::Services().Url(base::Service::kCodec, L"/");
  if (url.empty()) {
    // No server, no download: the player hears of it at its next poll.
    LogInfo(kModule, L"codec_create_task: no codec server is set.");
    codec.Fail();
    return 1;
  }
  INetDownloader* const downloader = GetNetDownloaderInstance();
  if (!downloader) {
    codec.Fail();
    return 1;
  }
  const std::wstring folder = GetCodecsPath();
  DeleteMatchingFiles(folder, std::wstring(kind.task_name) + L"*");
  long id = 0;
  const HRESULT added = downloader->AddTask(com::Bstr(url + kind.installer).get(),
                                            com::Bstr(folder).get(), kCodecTask, &id);
  if (FAILED(added)) {
    DebugPrint(L"◆◆ codec_create_task addtask failed.");
    // No task runs, so no event will ever end the wait.
    codec.Fail();
    return 0;
  }
  codec.SetLastTask(id);
  return 1;
}

int CodecGetProgress(int* progress) {
  const int now = TheCodecState().progress();
  LogInfo(kModule, L"codec_get_progress %d", now);
  if (progress) *progress = now;
  return now;
}

int CodecGetFilename(std::span<wchar_t> buffer) {
  if (buffer.empty()) return 1;
  // The path is set only for an installer that passed its check.
  const std::wstring path = TheCodecState().installer_path();
  LogInfo(kModule, L"%ls", path.c_str());
  base::CopyText(buffer, path);
  return 1;
}

int CodecCancelTask() {
  CodecState& codec = TheCodecState();
  com::Ptr<IVrnTask> task;
  if (INetDownloader* const downloader = ExistingNetDownloader())
    downloader->GetTask(codec.last_task(), task.put());
  if (!task) {
    LogInfo(kModule, L"◆◆ codec_cancel_task spTask == NULL");
    return 0;
  }
  if (codec.progress() == kCodecDone) {
    LogInfo(kModule, L"◆◆ codec download completed.");
    return 1;
  }
  task->Stop();
  const std::wstring name = TextValue(task.get(), vrnTaskProp_FileName);
  if (!name.empty()) {
    const std::wstring target = base::JoinPath(TextValue(task.get(), vrnTaskProp_FilePath), name);
    for (const wchar_t* suffix : {L"", L".wxq", L".wxq.cfg"})
      DeleteFileW((target + suffix).c_str());
  }
  codec.Fail();
  return 1;
}

}  // namespace ovix::marlet
