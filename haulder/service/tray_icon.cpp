#include "haulder/service/tray_icon.h"

#include <windows.h>

#include <shellapi.h>

#include "common/base/format.h"
#include "common/base/registry.h"
#include "common/base/services.h"
#include "common/base/text.h"
#include "haulder/res/resource.h"
#include "haulder/service/server_module.h"

namespace ovix::haulder {
namespace {

constexpr UINT kTrayMessage = WM_USER + 100;
constexpr UINT kIconId = 0;
constexpr wchar_t kProductName[] = L"Morvane Lumo视频加速器";
constexpr wchar_t kVersionKey[] = L"Software\\Quillon Network\\Lumo";
constexpr size_t kLongestVersion = 260;

HWND tray_window = nullptr;
HWND about_window = nullptr;
LONG menu_open = 0;

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

void OpenPage(base::Service service, std::wstring_view path) {
  // An unset page opens nothing.
  const std::wstring url = base::Services().Url(service, path);
  if (url.empty()) return;
  ShellExecuteA(nullptr, "open", base::ToNarrow(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR CALLBACK AboutDialogProc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  const bool ok = message == WM_COMMAND && LOWORD(wparam) == IDOK && HIWORD(wparam) == 0;
  if (message != WM_CLOSE && !ok) return FALSE;
  DestroyWindow(window);
  if (about_window == window) about_window = nullptr;
  return TRUE;
}

void ShowAbout() {
  if (about_window) {
    BringWindowToTop(about_window);
  } else {
    about_window =
        CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, AboutDialogProc, 0);
    if (!about_window) return;
  }
  // Only an installed product shows its version; without it the box stays hidden.
  const auto version =
      base::RegistryKey::Open(HKEY_LOCAL_MACHINE, kVersionKey).ReadString(L"version");
  if (!version || version->size() >= kLongestVersion) return;
  const std::wstring text = base::Format(L"%ls 2008 版本：%ls", kProductName, version->c_str()) +
                            L"\r\n\r\nQuillon Network 版权所有，保留所有权利。";
  SetDlgItemTextW(about_window, IDC_ABOUT_TEXT, text.c_str());
  ShowWindow(about_window, SW_SHOW);
  BringWindowToTop(about_window);
}

void RunMenu(HWND window) {
  POINT cursor{};
  GetCursorPos(&cursor);
  const HMENU menu = LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_TRAY_MENU));
  const HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return;
  }
  SetForegroundWindow(window);
  InterlockedExchange(&menu_open, 1);
  const auto chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       cursor.x, cursor.y, 0, window, nullptr));
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  switch (chosen) {
    case ID_TRAY_DOWNLOAD_PAGE:
      OpenPage(base::Service::kDownloadPage, L"/index.htm?tag=1");
      break;
    case ID_TRAY_HOME_PAGE:
      OpenPage(base::Service::kHomePage, L"/?id=66");
      break;
    case ID_TRAY_ABOUT:
      ShowAbout();
      break;
    case ID_TRAY_REMOVE:
      // The icon goes for every client; the process goes on and may now end.
      if (ServerModule::tray_requests >= 1) {
        ShowTrayIcon(false);
        ServerModule::tray_requests = 0;
      }
      break;
    default:
      break;
  }
  InterlockedExchange(&menu_open, 0);
}

INT_PTR CALLBACK TrayWindowProc(HWND window, UINT message, WPARAM, LPARAM lparam) {
  if (message != kTrayMessage || (lparam != WM_RBUTTONUP && lparam != WM_LBUTTONUP)) return FALSE;
  RunMenu(window);
  return TRUE;
}

}  // namespace

bool ShowTrayIcon(bool show) {
  if (show && ServerModule::tray_requests >= 1) return true;
  if (!show && !tray_window) return true;
  if (!tray_window) {
    tray_window = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_TRAY_WINDOW), nullptr,
                                     TrayWindowProc, 0);
    if (!tray_window) return false;
  }
  NOTIFYICONDATAA icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = tray_window;
  icon.uID = kIconId;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon.uCallbackMessage = kTrayMessage;
  // Shared icons of a resource need no owner.
  icon.hIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  const std::string tip(base::CutText(base::ToNarrow(kProductName), sizeof icon.szTip - 1));
  tip.copy(icon.szTip, tip.size());
  return Shell_NotifyIconA(show ? NIM_ADD : NIM_DELETE, &icon) != FALSE;
}

void DestroyTrayWindow() {
  if (!tray_window) return;
  DestroyWindow(tray_window);
  tray_window = nullptr;
}

bool RequestTrayIcon(int64_t value) {
  std::atomic<int>& count = ServerModule::tray_requests;
  if (value == 1) {
    if (ShowTrayIcon(true)) ++count;
  } else if (value == 0) {
    if (count == 1) {
      ShowTrayIcon(false);
      count = 0;
      DestroyTrayWindow();
    } else if (count > 1) {
      --count;
    } else {
      count = 0;
    }
  }
  return true;
}

int TrayRequestCount() {
  return ServerModule::tray_requests;
}

bool TrayMenuOpen() {
  return InterlockedCompareExchange(&menu_open, 0, 0) != 0;
}

}  // namespace ovix::haulder
