#include "marlet/core/playlist/play_item_prop.h"

#include "common/base/format.h"

namespace ovix::marlet {
namespace {

// The number at the start of the text, as the C library reads it; 0 when there is none.
int64_t LeadingNumber(std::wstring_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const uint64_t next = value * 10 + (text[i] - L'0');
    if (next > uint64_t{INT64_MAX}) return 0;
    value = next;
  }
  const auto result = static_cast<int64_t>(value);
  return negative ? -result : result;
}

}  // namespace

PlayItemProp ParsePlayItemProp(std::wstring_view text) {
  PlayItemProp prop;
  const size_t first = text.find(L'-');
  if (first == std::wstring_view::npos) return prop;
  prop.content_id = text.substr(0, first);
  const size_t second = text.find(L'-', first + 1);
  if (second == std::wstring_view::npos) return prop;
  prop.size = LeadingNumber(text.substr(first + 1, second - first - 1));
  const int64_t kind = LeadingNumber(text.substr(second + 1));
  prop.kind = kind >= INT32_MIN && kind <= INT32_MAX ? static_cast<int>(kind) : 0;
  return prop;
}

std::wstring FormatPlayItemProp(const PlayItemProp& prop) {
  return base::Format(L"%s-%I64d-%d", prop.content_id, prop.size, prop.kind);
}

}  // namespace ovix::marlet
