#include "platform/plugin_host/stat_store.h"

#include <charconv>

#include "common/com/guard.h"
#include "common/com_utility/tag_string.h"

namespace ovix::plugin_host {

using com_utility::ViewOf;
StatStore::StatStore(std::wstring path) : path_(std::move(path)) {
  values_.Load(path_);
}

STDMETHODIMP StatStore::SetInt64(tagSTRING section, tagSTRING key, LONGLONG value) {
  if (ViewOf(section).empty() || ViewOf(key).empty()) return E_INVALIDARG;
  return com::Guard([&] {
    const std::lock_guard guard(lock_);
    values_.SetString(ViewOf(section), ViewOf(key), std::to_string(value));
    return values_.Save(path_) ? S_OK : S_FALSE;
  });
}

STDMETHODIMP StatStore::GetInt(tagSTRING section, tagSTRING key, int* value) {
  if (!value) return E_POINTER;
  return com::Guard([&] {
    const std::lock_guard guard(lock_);
    const std::string text = values_.GetString(ViewOf(section), ViewOf(key), "\x1");
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return E_FAIL;
    // The low 32 bits: a time in seconds since 1970 reads back whole as an unsigned value.
    *value = static_cast<int>(static_cast<uint32_t>(number));
    return S_OK;
  });
}

}  // namespace ovix::plugin_host
