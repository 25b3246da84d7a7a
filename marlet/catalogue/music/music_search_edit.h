#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/ui/window.h"
#include "marlet/catalogue/search_edit_link.h"

namespace ovix::marlet {

// The music panel's keyword box: a plain edit that tells its owner of submits, clears and typed
// text, and keeps the suggestions that come back. It shows no drop-down list of them.
class CMusicSearchEdit : public ui::Window, public SearchEditLink {
 public:
  static constexpr wchar_t kHint[] = L"输入歌名或歌手名";

  ~CMusicSearchEdit() override { Destroy(); }

  bool Create(HWND parent);
  void SetOwnerWindow(HWND owner) { owner_ = owner; }
  std::wstring text() const { return ui::WindowText(window()); }

  // SearchEditLink
  HWND edit_window() const override { return window(); }
  SearchEditMode search_mode() const override { return SearchEditMode::kMusic; }
  void Clear() override;
  void PutText(const std::wstring& text) override;
  void HideSuggestions() override {}
  const std::vector<std::wstring>* CachedSuggestions(const std::wstring& text) const override;

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnChange();

  HWND owner_ = nullptr;
  bool ignore_next_change_ = false;
  std::wstring keyword_;
  std::map<std::wstring, std::vector<std::wstring>> cache_;
};

}  // namespace ovix::marlet
