/*
 * Trims blanks from an address and accepts it only with an http or https scheme, in any letter
 * case, and something after it.
 */
#include "platform/kivctrl/play_url.h"

#include "common/base/strings.h"

namespace ovix::kivctrl {

std::optional<std::wstring> PlayUrlFor(std::wstring_view url) {
  constexpr std::wstring_view kBlanks = L" \t\r\n";
  const size_t first = url.find_first_not_of(kBlanks);
  if (first == std::wstring_view::npos) return std::nullopt;
  url = url.substr(first, url.find_last_not_of(kBlanks) - first + 1);
  // Only this copy is lowered, so the returned address keeps its letter case.
  const std::wstring scheme = base::ToLowerAscii(url.substr(0, 8));
  if (!scheme.starts_with(L"http://") && !scheme.starts_with(L"https://")) return std::nullopt;
  // An address with nothing after the scheme names no item.
  if (url.size() <= scheme.find(L"//") + 2) return std::nullopt;
  return std::wstring(url);
}

}  // namespace ovix::kivctrl
