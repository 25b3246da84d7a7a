#include "player/download/codec_update.h"

#include "common/base/format.h"
#include "common/base/handle.h"
#include "common/base/installer_check.h"
#include "common/base/text.h"
#include "common/com/apartment.h"

namespace ovix::player {
namespace {

using namespace std::chrono_literals;

constexpr int kCodecDone = 10000;
constexpr auto kPollPeriod = 200ms;
constexpr auto kCloseDelay = 1000ms;
// Every wait of the thread ends on the stop event; this only bounds a host call in progress.
constexpr auto kStopWait = 5000ms;

struct CodecKindRow {
  int first;
  int last;
  const char* name;
  const wchar_t* version_value;
};
constexpr CodecKindRow kCodecKinds[] = {
    {1, 2, "unknown", L"version_ds"},
    {3, 3, "real", L"version_real"},
    {4, 4, "quicktime", L"version_qt"},
    {5, 6, "flash", L"version_flash"},
};

const CodecKindRow* RowOf(int kind) {
  for (const CodecKindRow& row : kCodecKinds) {
    if (kind >= row.first && kind <= row.last) return &row;
  }
  return nullptr;
}

// Runs the installer that passed its check, as exactly that file, and waits for its end. It stays
// held open for reading until it has started, so nobody changes it in between. False when it
// could not be started or was refused.
enum class Install { kDone, kFailed, kStopped };

Install RunInstaller(CodecHost& host, const std::wstring& path, const base::StopToken& stop) {
  std::wstring reason;
  const std::optional<base::CheckedInstaller> installer =
      path.empty() ? std::nullopt : base::CheckedInstaller::Check(path, reason);
  if (!installer) {
    host.Log("OVIX: Codec installer refused: " + base::ToNarrow(path.empty() ? L"none" : reason));
    return Install::kFailed;
  }
  std::wstring command_line = L"\"" + installer->path() + L"\"";
  STARTUPINFOW startup{.cb = sizeof startup};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(installer->path().c_str(), command_line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    host.Log(base::Format("OVIX: Start codec installer failed, error = %d", int(GetLastError())));
    return Install::kFailed;
  }
  const base::UniqueHandle process_handle(process.hProcess);
  const base::UniqueHandle thread_handle(process.hThread);
  // A cancel leaves the installer to the user.
  return stop.WaitFor(process_handle.get()) ? Install::kDone : Install::kStopped;
}

void RunUpdate(const std::shared_ptr<CodecHost>& host, HWND window, UINT message, WPARAM serial,
               const base::StopToken& stop) {
  const com::Apartment apartment;
  const auto post = [&](CodecStep step, int percent = 0) {
    PostMessageW(window, message, serial, LPARAM(WPARAM(step) | WPARAM(percent) << 8));
  };
  host->Log("OVIX: CodecUpdateThread begin.");
  for (;;) {
    const int progress = host->Progress();
    if (progress == kCodecDone) break;
    if (progress < 0) {
      post(CodecStep::kNotFound);
      if (!stop.Sleep(kCloseDelay)) return;
      post(CodecStep::kClose);
      host->Log("OVIX: CodecUpdateThread end.");
      return;
    }
    post(CodecStep::kDownloading, progress / 100);
    if (!stop.Sleep(kPollPeriod)) return;
  }
  post(CodecStep::kInstalling);
  switch (RunInstaller(*host, host->InstallerPath(), stop)) {
    case Install::kStopped:
      return;
    case Install::kFailed:
      post(CodecStep::kInstallFailed);
      break;
    case Install::kDone:
      post(CodecStep::kInstalled);
      PostMessageW(window, WM_CODEC_INSTALLED, serial, 0);
      break;
  }
  host->Log("OVIX: CodecUpdateThread end.");
}

}  // namespace

std::optional<const char*> CodecKindName(int kind) {
  const CodecKindRow* row = RowOf(kind);
  return row ? std::optional(row->name) : std::nullopt;
}

std::optional<const wchar_t*> CodecVersionValue(int kind) {
  const CodecKindRow* row = RowOf(kind);
  return row ? std::optional(row->version_value) : std::nullopt;
}

bool CheckCodecInstallStatus(int kind, CodecHost& host) {
  host.Log("OVIX: Check codec install status.");
  const CodecKindRow* row = RowOf(kind);
  if (!row) return true;
  const int local = host.LocalVersion(row->version_value);
  host.Log(base::Format("OVIX: codec version, local = %d", local));
  int server = host.ServerVersion(row->name);
  if (server == -1) {
    host.Log("OVIX: Get server codec version failed, can't connect to server.");
    server = 0;
  }
  host.Log(base::Format("OVIX: codec version, server = %d", server));
  if (local < server) {
    host.Log("OVIX: Codec not installed.");
    return false;
  }
  host.Log(local <= 0 ? "OVIX: Can't get server codec version, don't install."
                      : "OVIX: Codec already installed.");
  return true;
}

CodecUpdate::OfferResult CodecUpdate::OfferCodecInstall(int kind, bool reopen,
                                                        const std::function<bool()>& ask) {
  constexpr int kOpenFailure = 5;
  constexpr int kMissingCodec = 7;
  if (reopen) return {Offer::kFailed, kMissingCodec};
  const std::optional<const char*> name = CodecKindName(kind);
  if (!name) return {Offer::kFailed, kOpenFailure};
  if (CheckCodecInstallStatus(kind, *host_)) return {Offer::kFailed, kOpenFailure};
  if (!ask()) return {Offer::kFailed, kMissingCodec};
  host_->Log("OVIX: Terminate old codec update thread.");
  CancelCodecUpdate();
  host_->Log(base::Format("OVIX: Create codec download task, %s", *name));
  if (host_->CreateTask(*name) == 0) return {Offer::kEnded};
  host_->Log("OVIX: Create codec update thread.");
  const WPARAM serial = ++serial_;
  const bool started = worker_.Start(
      [host = host_, window = window_, message = message_, serial](const base::StopToken& stop) {
        RunUpdate(host, window, message, serial, stop);
      });
  return {started ? Offer::kStarted : Offer::kEnded};
}

void CodecUpdate::CancelCodecUpdate() {
  if (!worker_.thread()) return;
  // Whatever the thread still posts is dropped by its serial.
  ++serial_;
  worker_.RequestStop();
  host_->Log("OVIX: Cancel codec download task.");
  host_->CancelTask();
  host_->Log("OVIX: Terminate the codec update thread.");
  Cancel();
}

void CodecUpdate::Cancel() {
  // The thread shares the host, so one that outlives the wait ends safely by itself.
  worker_.StopWithin(kStopWait);
}

std::wstring CodecUpdate::TextOf(CodecStep step, int percent) {
  switch (step) {
    case CodecStep::kDownloading:
      return base::Format(L"正在下载解码器 (%d%%)...", percent);
    case CodecStep::kNotFound:
      return L"没有找到相应的解码器";
    case CodecStep::kInstalling:
      return L"正在安装解码器 ...";
    case CodecStep::kInstalled:
      return L"安装完毕，重新打开文件 ...";
    case CodecStep::kClose:
    case CodecStep::kInstallFailed:
      break;
  }
  return {};
}

}  // namespace ovix::player
