#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// Sent by a search edit to its owner window:
// - WM_SEARCH_SUBMIT: wParam 0, lParam the keyword (const wchar_t*), on Enter, the search button
//   or a click on a suggestion;
// - WM_SEARCH_CLEARED: wParam 0, lParam 0, when the user emptied the text;
// - WM_SEARCH_SUGGEST: wParam the CVrnSearchEditCtrl*, lParam the keyword, on every other change
//   that leaves text.
// The owner answers a suggestion request by sending WM_SEARCH_SUGGEST to the edit's window with
// lParam pointing to a `SearchSuggestions`; wParam is not read. Pointers are valid during the call.
inline constexpr UINT WM_SEARCH_SUBMIT = 33788;
inline constexpr UINT WM_SEARCH_CLEARED = 33789;
inline constexpr UINT WM_SEARCH_SUGGEST = 33790;

enum class SearchMode { kVideo = 0, kMusic = 1 };

// An answer to a suggestion request: the text that was asked for and its completions.
struct SearchSuggestions {
  std::wstring text;
  std::vector<std::wstring> words;
};

// The keyword box of a catalogue panel: an edit with a grey hint, a clear icon and a search
// button, and a drop-down of suggestions that the owner window supplies. It keeps the answers by
// the text that was asked for, which the owner reads before it asks the network again.
class CVrnSearchEditCtrl : public ui::Window {
 public:
  static constexpr size_t kMaxKeyword = 127;
  static constexpr int kButtonWidth = 44;
  static constexpr int kItemHeight = 20;

  explicit CVrnSearchEditCtrl(SearchMode mode);
  ~CVrnSearchEditCtrl() override;

  // A child of `parent`; the owner window is set apart.
  bool Create(HWND parent);
  void SetOwnerWindow(HWND owner) { owner_ = owner; }
  SearchMode mode() const { return mode_; }
  const wchar_t* hint() const;

  // Focuses the edit and empties it, which the owner hears as WM_SEARCH_CLEARED.
  void Clear();
  void Submit();
  void HideSuggestions();
  // Puts `text` into the edit, all of it selected, without a message to the owner.
  void SetTextQuietly(const std::wstring& text);
  // The cached answer for `text`, null when none.
  const std::vector<std::wstring>* CachedSuggestions(const std::wstring& text) const;

  HWND edit() const { return edit_.window(); }
  HWND drop_down() const { return drop_down_.window(); }
  std::wstring text() const;
  const std::wstring& keyword() const { return keyword_; }
  bool hint_shown() const { return hint_shown_; }

 private:
  // A child control whose messages the frame answers.
  class Part : public ui::Window {
   public:
    using Handler = LRESULT (CVrnSearchEditCtrl::*)(UINT, WPARAM, LPARAM);
    Part(CVrnSearchEditCtrl& frame, Handler handler) : frame_(frame), handler_(handler) {}
    using ui::Window::DefaultProc;

   private:
    LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
      return (frame_.*handler_)(message, wparam, lparam);
    }
    CVrnSearchEditCtrl& frame_;
    Handler handler_;
  };

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnEditMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnDropDownMessage(UINT message, WPARAM wparam, LPARAM lparam);
  bool OnCreate();
  void Layout(int width, int height);
  void Paint(HDC dc);
  void PaintDropDown(HDC dc, const RECT& clip);
  void OnEditChanged();
  void OnSelectionChanged();
  void OnSuggestions(const SearchSuggestions* answer);
  void SubmitFromEnter();
  void ShowHint();
  void SetEditText(const std::wstring& text);
  void RepaintEntry(int index) const;
  void Send(UINT message, WPARAM wparam, LPARAM lparam) const;

  const SearchMode mode_;
  Part edit_;
  Part drop_down_;
  HWND owner_ = nullptr;
  ui::UniqueFont font_;
  ui::UniqueBrush background_;
  ui::UniqueImageList clear_icons_;
  ui::UniqueImageList button_images_;
  RECT button_{};
  RECT edit_area_{};
  RECT clear_{};
  int text_height_ = 0;
  bool has_text_ = false;
  bool tracking_ = false;
  bool button_hovered_ = false;
  bool button_pressed_ = false;
  bool ignore_next_change_ = false;
  // Set once the text went as a search, until the user changes it: an answer that comes later
  // would stand over the results.
  bool submitted_ = false;
  bool hint_shown_ = true;
  std::wstring keyword_;
  std::wstring typed_;
  std::map<std::wstring, std::vector<std::wstring>> cache_;
};

}  // namespace ovix::marlet
