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

}  // namespace ovix::test
