#include "tests/support/child_windows.h"

namespace ovix::test {
namespace {

struct ClassSearch {
  const wchar_t* class_name;
  std::vector<HWND> found;
};

BOOL CALLBACK MatchClass(HWND child, LPARAM data) {
  auto& search = *reinterpret_cast<ClassSearch*>(data);
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, search.class_name) == 0) search.found.push_back(child);
  return TRUE;
}

}  // namespace

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* class_name) {
  ClassSearch search{class_name, {}};
  EnumChildWindows(parent, MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindChild(HWND parent, const wchar_t* class_name, int id) {
  for (HWND child : ChildrenOfClass(parent, class_name)) {
    if (GetDlgCtrlID(child) == id) return child;
  }
  return nullptr;
}

bool HasKeyFocus(HWND window) {
  GUITHREADINFO thread{.cbSize = sizeof(thread)};
  return window && GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) &&
         thread.hwndFocus == window && GetForegroundWindow() == GetAncestor(window, GA_ROOT);
}

int ShownWindows(const wchar_t* class_name) {
  int shown = 0;
  for (HWND window = FindWindowExW(nullptr, nullptr, class_name, nullptr); window;
       window = FindWindowExW(nullptr, window, class_name, nullptr)) {
    if (IsWindowVisible(window)) ++shown;
  }
  return shown;
}

}  // namespace ovix::test
