#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ovix::marlet {

// From a search edit to its owner window. Submit: lParam the keyword. Cleared: nothing. Suggest:
// wParam the edit's `SearchEditLink`, lParam the keyword; the answer comes back to the edit's
// window as the same message with lParam a `std::vector<std::wstring>` of suggestions. Pointers
// are valid during the call only.
inline constexpr UINT WM_SEARCH_SUBMIT = 33788;
inline constexpr UINT WM_SEARCH_CLEARED = 33789;
inline constexpr UINT WM_SEARCH_SUGGEST = 33790;

enum class SearchEditMode : int { kVideo = 0, kMusic = 1 };

// What the channel list and the music panel ask of a search edit.
class SearchEditLink {
 public:
  virtual HWND edit_window() const = 0;
  virtual SearchEditMode search_mode() const = 0;
  // Empties the edit; a change that leaves it empty tells the owner WM_SEARCH_CLEARED.
  virtual void Clear() = 0;
  // Puts a text in without telling the owner, all of it selected and no hint shown.
  virtual void PutText(const std::wstring& text) = 0;
  virtual void HideSuggestions() = 0;
  // The suggestions that arrived for `text` before; null when none did.
  virtual const std::vector<std::wstring>* CachedSuggestions(const std::wstring& text) const = 0;

 protected:
  ~SearchEditLink() = default;
};

}  // namespace ovix::marlet
