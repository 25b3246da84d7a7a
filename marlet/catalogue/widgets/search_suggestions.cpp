#include "marlet/catalogue/widgets/search_suggestions.h"

#include <memory>

#include "common/base/services.h"

namespace ovix::marlet {

SearchSuggestionRequester::SearchSuggestionRequester() {
  // A request that a newer one replaced never reaches the owner; its record goes here.
  search_.SetDroppedHandler([](int kind, LPARAM cookie) {
    if (kind == kKindSuggest) std::unique_ptr<Request>(reinterpret_cast<Request*>(cookie));
  });
}

SearchSuggestionRequester::~SearchSuggestionRequester() = default;

void SearchSuggestionRequester::SetOwnerWindow(HWND owner) {
  search_.SetOwnerWindow(owner);
}

void SearchSuggestionRequester::OnSearchSuggest(CVrnSearchEditCtrl& edit,
                                                const std::wstring& text) {
  if (const std::vector<std::wstring>* cached = edit.CachedSuggestions(text)) {
    const SearchSuggestions answer{text, *cached};
    SendMessageW(edit.window(), WM_SEARCH_SUGGEST, reinterpret_cast<WPARAM>(&edit),
                 reinterpret_cast<LPARAM>(&answer));
    return;
  }
  if (text.empty()) return;
  if (!started_) started_ = search_.Start() != 0;
  if (!started_) return;
  const std::wstring base = base::Services().Url(
      base::Service::kSuggestion, edit.mode() == SearchMode::kMusic ? kMusicPath : kVideoPath);
  // No suggestion service is set: no suggestions.
  if (base.empty()) return;
  auto request = std::make_unique<Request>(Request{edit.window(), text});
  search_.SearchSuggest(base, text.c_str(), reinterpret_cast<LPARAM>(request.get()));
  (void)request.release();
}

bool SearchSuggestionRequester::OnResult(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) != kKindSuggest || !search_.ReceiveResult(wparam, lparam)) return false;
  const std::unique_ptr<Request> request(reinterpret_cast<Request*>(lparam));
  SearchSuggestions answer{request->text, {}};
  // A failed fetch leaves an empty answer, which hides the drop-down.
  search_.SearchSuggestCallback(&answer.words);
  if (IsWindow(request->edit)) {
    SendMessageW(request->edit, WM_SEARCH_SUGGEST, wparam, reinterpret_cast<LPARAM>(&answer));
  }
  return true;
}

}  // namespace ovix::marlet
