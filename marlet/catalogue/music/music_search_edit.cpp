#include "marlet/catalogue/music/music_search_edit.h"

#include <commctrl.h>
#include <olectl.h>

namespace ovix::marlet {
namespace {

constexpr size_t kMaxKeyword = 127;

}  // namespace

bool CMusicSearchEdit::Create(HWND parent) {
  const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0,
                                    0, 0, parent, nullptr, nullptr, nullptr);
  if (!edit || !Subclass(edit)) return false;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(kHint));
  return true;
}

void CMusicSearchEdit::Clear() {
  SetFocus(window());
  if (!text().empty()) SetWindowTextW(window(), L"");
}

void CMusicSearchEdit::PutText(const std::wstring& text) {
  ignore_next_change_ = true;
  SetWindowTextW(window(), text.c_str());
  ignore_next_change_ = false;
  SendMessageW(window(), EM_SETSEL, 0, -1);
}

const std::vector<std::wstring>* CMusicSearchEdit::CachedSuggestions(
    const std::wstring& text) const {
  const auto found = cache_.find(text);
  return found == cache_.end() ? nullptr : &found->second;
}

void CMusicSearchEdit::OnChange() {
  if (ignore_next_change_) return;
  keyword_ = text().substr(0, kMaxKeyword);
  if (!owner_) return;
  if (keyword_.empty()) {
    SendMessageW(owner_, WM_SEARCH_CLEARED, 0, 0);
  } else {
    SendMessageW(owner_, WM_SEARCH_SUGGEST,
                 reinterpret_cast<WPARAM>(static_cast<SearchEditLink*>(this)),
                 reinterpret_cast<LPARAM>(keyword_.c_str()));
  }
}

LRESULT CMusicSearchEdit::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      return DefaultProc(message, wparam, lparam) | DLGC_WANTALLKEYS;
    case WM_CHAR:
      if (wparam == VK_RETURN) {
        keyword_ = text().substr(0, kMaxKeyword);
        if (!keyword_.empty() && owner_) {
          SendMessageW(owner_, WM_SEARCH_SUBMIT, 0, reinterpret_cast<LPARAM>(keyword_.c_str()));
        }
        return 0;
      }
      if (wparam == VK_ESCAPE) {
        Clear();
        return 0;
      }
      break;
    case OCM__BASE + WM_COMMAND:
      if (HIWORD(wparam) == EN_CHANGE) OnChange();
      return 0;
    case WM_SEARCH_SUGGEST:
      // Kept under the text that they answer, as the edit holds it now.
      if (lparam && !text().empty() && !cache_.contains(text())) {
        cache_[text()] = *reinterpret_cast<const std::vector<std::wstring>*>(lparam);
      }
      return 0;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
