// A stand-in for the program that loads Skiffen: it starts the plug-in through the plug-in host
// and offers or fetches one file, with a notify window that writes each message it hears.
//
//   SkiffenHost <plug-in folder> <data folder> [slow <bytes a second>] offer <file> <user name>
//               <task id> [<relay port>]
//   SkiffenHost <plug-in folder> <data folder> [slow <bytes a second>] fetch <user name> <port>
//               <tcid> <size> <save path> [<relay port>]
//
// With "slow" the host's file devices write no faster than that, as on a slow disk.
// With a relay port both sides go through the relay on the loopback address: the sender as peer
// "S" with key 1, the receiver as peer "R" with key 2.
// Folders are given without a final backslash. An offer writes "<listen port> <tcid> <size>" to
// offer.txt in the data folder once it is registered, and ends when a file named stop appears
// there. A fetch ends with the task. Each message goes to events.txt as "<message> <task> <value>".
// At its end each writes its peak working set in bytes to peak.txt there, and a fetch that
// completed writes to elapsed.txt the milliseconds from its start to the message that ends it: the
// exchange alone, without the program's start and end. The exit code is 0 when the fetch completed
// or the offer ran, 1 otherwise.

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/text.h"
#include "common/com/object.h"
#include "common/com_utility/tag_string.h"
#include "common/interfaces/skiffen.h"
#include "platform/plugin_host/plugin_host.h"

namespace ovix::skiffen {
namespace {

using com_utility::ToTag;

constexpr UINT kReceiveMessage = 2025;
constexpr UINT kUploadMessage = 2026;

std::wstring g_events;
bool g_ended = false;
bool g_completed = false;
std::chrono::steady_clock::time_point g_started;
std::chrono::steady_clock::time_point g_ended_at;

void Append(const std::wstring& path, const std::string& line) {
  const auto old = base::LoadFile(path);
  std::string all = old ? std::string(base::AsText(*old)) : "";
  all += line;
  (void)base::SaveFile(path, base::AsBytes(all));
}

LRESULT CALLBACK NotifyProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kReceiveMessage || message == kUploadMessage) {
    Append(g_events, std::to_string(message) + " " + std::to_string(wparam) + " " +
                         std::to_string(static_cast<uint32_t>(lparam)) + "\n");
    const uint32_t event = static_cast<uint32_t>(lparam) >> 28;
    if (message == kReceiveMessage && (event == 0 || event == 1)) {
      g_ended = true;
      g_ended_at = std::chrono::steady_clock::now();
      g_completed = event == 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeNotifyWindow() {
  const WNDCLASSW window_class = {.lpfnWndProc = NotifyProc,
                                  .hInstance = GetModuleHandleW(nullptr),
                                  .lpszClassName = L"SkiffenHostNotify"};
  RegisterClassW(&window_class);
  return CreateWindowW(L"SkiffenHostNotify", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                       nullptr);
}

void Pump(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The tcid's digits as the 20 bytes of the content id.
class DigestSetter : public com::Object<IStringSetter> {
 public:
  STDMETHODIMP SetString(tagSTRING s) override {
    bytes.assign(s.str, s.len);
    return S_OK;
  }
  std::string bytes;
};

int Run(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv, argv + argc);
  uint64_t write_rate = 0;
  if (args.size() >= 6 && args[3] == L"slow") {
    write_rate = _wcstoui64(args[4].c_str(), nullptr, 10);
    args.erase(args.begin() + 3, args.begin() + 5);
  }
  if (args.size() < 4) return 2;
  const std::wstring plugins = args[1] + L"\\";
  const std::wstring data = args[2] + L"\\";
  const std::wstring mode = args[3];
  g_events = data + L"events.txt";

  plugin_host::PluginHost host({.folder = plugins,
                                .plugins = {{L"Skiffen.dll", CLSID_IMDataTransfer}},
                                .settings_path = data + L"Dunmere.ini",
                                .store_path = data + L"DunmereStat.dat",
                                .transfer_address = "127.0.0.1",
                                .file_write_rate = write_rate});
  if (host.Load() != 1) return 2;
  com::Ptr<IIMDataTransfer> transfer;
  USHORT port = 0;
  host.frame().Run([&] {
    host.host()->QueryService(IID_IIMDataTransfer, transfer.put_void());
    com::Ptr<IP2pTransferLayer> layer;
    if (SUCCEEDED(host.host()->GetService(IID_IP2pTransferLayer, layer.put_void())) && layer)
      layer->GetListenPort(&port);
  });
  if (!transfer) return 2;
  const HWND window = MakeNotifyWindow();
  const ULONG notify = HandleToULong(window);
  int result = 1;

  if (mode == L"offer" && args.size() >= 7) {
    const std::string file = base::ToNarrow(args[4]);
    const std::string user = base::ToNarrow(args[5]);
    const ULONG task = static_cast<ULONG>(_wtoi(args[6].c_str()));
    const auto digest = com::Make<DigestSetter>();
    ULONGLONG size = 0;
    if (SUCCEEDED(transfer->RegisterTask({static_cast<ULONG>(file.size()), file.c_str()},
                                         digest.get(), &size, notify, task,
                                         {static_cast<ULONG>(user.size()), user.c_str()}))) {
      if (args.size() >= 8) {
        const USHORT relay = static_cast<USHORT>(_wtoi(args[7].c_str()));
        transfer->StartUploadRelay(task, ToTag("127.0.0.1"), relay, ToTag("S"), 1, ToTag("R"), 2);
      }
      Append(data + L"offer.txt", std::to_string(port) + " " +
                                      base::ToHex(base::AsBytes(digest->bytes)) + " " +
                                      std::to_string(size) + "\n");
      while (!base::FileExists(data + L"stop")) Pump(50);
      transfer->UnRegisterTask(task);
      result = 0;
    }
  } else if (mode == L"fetch" && args.size() >= 9) {
    const std::string user = base::ToNarrow(args[4]);
    const USHORT sender_port = static_cast<USHORT>(_wtoi(args[5].c_str()));
    const auto tcid = base::FromHex(base::ToNarrow(args[6]));
    const ULONGLONG size = _wcstoui64(args[7].c_str(), nullptr, 10);
    const std::string save = base::ToNarrow(args[8]);
    transfer->SetConfig(ToTag("Common"), ToTag("username"), ToTag(user));
    ULONG task = 0;
    g_started = std::chrono::steady_clock::now();
    if (tcid && tcid->size() == 20 &&
        SUCCEEDED(transfer->InitRecv(ToTag("127.0.0.1"), sender_port, {}, 0, {}, 0, {}, 0,
                                     {20, reinterpret_cast<const char*>(tcid->data())}, size,
                                     ToTag(save), notify, &task)) &&
        SUCCEEDED(args.size() >= 10
                      ? transfer->StartDownloadRelay(task, ToTag("127.0.0.1"),
                                                     static_cast<USHORT>(_wtoi(args[9].c_str())),
                                                     ToTag("R"), 2, ToTag("S"), 1)
                      : transfer->StartRecv(task))) {
      const ULONGLONG deadline = GetTickCount64() + 120000;
      while (!g_ended && GetTickCount64() < deadline) Pump(50);
      result = g_completed ? 0 : 1;
      if (g_completed) {
        const std::chrono::duration<double, std::milli> elapsed = g_ended_at - g_started;
        Append(data + L"elapsed.txt", std::to_string(elapsed.count()));
      }
    }
  }
  transfer.reset();
  host.Unload();
  DestroyWindow(window);
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  Append(data + L"peak.txt", std::to_string(counters.PeakWorkingSetSize));
  return result;
}

}  // namespace
}  // namespace ovix::skiffen

int wmain(int argc, wchar_t** argv) {
  return ovix::skiffen::Run(argc, argv);
}
