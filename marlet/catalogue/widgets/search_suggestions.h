#pragma once

#include <windows.h>

#include <string>

#include "marlet/catalogue/widgets/search_edit.h"
#include "marlet/core/search_music.h"

namespace ovix::marlet {

// Answers the suggestion requests of search edits: from the edit's own cache, or from the
// suggestion service, whose answer goes to the edit that asked together with the text it asked
// for. Lives on the owner window's thread; that window hands its WM_HTTPGET_RESULT to OnResult.
class SearchSuggestionRequester {
 public:
  static constexpr wchar_t kMusicPath[] = L"/ovix_complete?ac=";
  static constexpr wchar_t kVideoPath[] = L"/lumo_complete?ac=";

  SearchSuggestionRequester();
  ~SearchSuggestionRequester();

  void SetOwnerWindow(HWND owner);
  // The owner's answer to WM_SEARCH_SUGGEST from `edit` for `text`.
  void OnSearchSuggest(CVrnSearchEditCtrl& edit, const std::wstring& text);
  // True when the result message was this requester's.
  bool OnResult(WPARAM wparam, LPARAM lparam);

 private:
  struct Request {
    HWND edit;
    std::wstring text;
  };

  CSearchMusic search_;
  bool started_ = false;
};

}  // namespace ovix::marlet
