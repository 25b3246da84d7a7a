#include "haulder/service/server_main.h"

#include <cwctype>
#include <string_view>
#include <thread>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/com/server.h"
#include "common/interfaces/tessarn.h"
#include "haulder/config/global_handler.h"
#include "haulder/engine/proxy_check.h"
#include "haulder/service/download_manager.h"
#include "haulder/service/download_service.h"
#include "haulder/service/server_module.h"
#include "haulder/service/tray_icon.h"

namespace ovix::haulder {
namespace {

enum class Switch { kNone, kRegister, kUnregister };

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The command line after the program's own path, which may hold a '-' of its own.
std::wstring_view ArgumentsOf(std::wstring_view line) {
  size_t end = 0;
  if (!line.empty() && line.front() == L'"') {
    end = line.find(L'"', 1);
    end = end == std::wstring_view::npos ? line.size() : end + 1;
  } else {
    end = line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = line.size();
  }
  return line.substr(end);
}

Switch ScanSwitches(std::wstring_view arguments) {
  for (size_t at = arguments.find_first_of(L"-/"); at != std::wstring_view::npos;
       at = arguments.find_first_of(L"-/", at + 1)) {
    const std::wstring_view rest = arguments.substr(at + 1);
    if (EqualsNoCase(rest, L"UnregServer")) return Switch::kUnregister;
    if (rest.size() >= 9 && EqualsNoCase(rest.substr(0, 9), L"RegServer")) return Switch::kRegister;
  }
  return Switch::kNone;
}

void HookUpCrashReporter() {
  // Never freed; it stays for the whole run.
  const HMODULE library = LoadLibraryW((base::ProgramFolder() + L"Tessarn.dll").c_str());
  decltype(&InitBugReportEx) init = nullptr;
  if (!library || !base::BindExport(library, "InitBugReportEx", init)) return;
  VS_FIXEDFILEINFO version{};
  ReadOwnFileVersion(version);
  const std::wstring text =
      base::Format(L"%d.%d.%d.%d", HIWORD(version.dwFileVersionMS), LOWORD(version.dwFileVersionMS),
                   HIWORD(version.dwFileVersionLS), LOWORD(version.dwFileVersionLS));
  init(L"Haulder", text.c_str(), L"", L"", L"", L"");
}

}  // namespace

int RunServer(HINSTANCE) {
  HookUpCrashReporter();
  const HRESULT initialised = CoInitialize(nullptr);
  const com::ServerInfo& server = com::ThisServer();
  switch (ScanSwitches(ArgumentsOf(GetCommandLineW()))) {
    case Switch::kRegister:
      return com::RegisterServer(server);
    case Switch::kUnregister:
      return com::UnregisterServer(server);
    case Switch::kNone:
      break;
  }

  int exit_code = 0;
  bool forced = false;
  std::chrono::milliseconds end_pause{};
  {
    ServerModule module;
    module.StartMonitor();
    SetGlobalHandler(std::make_unique<CGlobalHandler>(GetDownloadEngine(), base::ProgramFolder()));
    DWORD cookie = 0;
    if (!GlobalHandler()->InitEngine()) {
      MessageBoxW(nullptr, L"Init download library failed!", L"Error", MB_ICONERROR);
      exit_code = -1;
    } else {
      GlobalHandler()->StartEngineClient();
      // Only now may a client connect: the engine exists.
      com::Ptr<IClassFactory> factory;
      com::GetClassObject(server, server.classes[0].clsid, IID_IClassFactory, factory.put_void());
      if (factory) {
        CoRegisterClassObject(server.classes[0].clsid, factory.get(), CLSCTX_LOCAL_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie);
      }
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    }
    if (cookie) CoRevokeClassObject(cookie);
    end_pause = module.end_pause();
    std::this_thread::sleep_for(exit_code == 0 ? end_pause : std::chrono::milliseconds(0));
    StopHeartbeat();
    Lists().clients.clear();
    ShowTrayIcon(false);
    DestroyTrayWindow();
    // No check may be inside the engine while it stops.
    CancelAndJoinProxyVerify();
    if (exit_code == 0) GlobalHandler()->StopEngine();
    forced = Lists().forced_removal;
    DiscardProxyVerifyJobs();
    SetGlobalHandler(nullptr);
  }
  if (SUCCEEDED(initialised) && !forced) CoUninitialize();
  return exit_code;
}

}  // namespace ovix::haulder
