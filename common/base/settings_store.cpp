#include "common/base/settings_store.h"

#include <cstdlib>

#include "common/base/file.h"

namespace ovix::base {
namespace {

int LeadingNumber(const std::string& text) {
  return std::atoi(text.c_str());
}

int LeadingNumber(const std::wstring& text) {
  return _wtoi(text.c_str());
}

}  // namespace

template <class Char>
auto BasicSettingsStore<Char>::GetString(View section, View name, View fallback) const -> String {
  const auto entry = entries_.find(KeyOf(section, name));
  return entry == entries_.end() ? String(fallback) : entry->second;
}

template <class Char>
int BasicSettingsStore<Char>::GetInt(View section, View name, int fallback) const {
  const auto entry = entries_.find(KeyOf(section, name));
  return entry == entries_.end() ? fallback : LeadingNumber(entry->second);
}

template <class Char>
void BasicSettingsStore<Char>::SetString(View section, View name, View value) {
  entries_[KeyOf(section, name)] = value;
}

template <class Char>
bool BasicSettingsStore<Char>::Load(const std::wstring& path) {
  const std::optional<Bytes> bytes = LoadFile(path);
  entries_ = bytes ? DecodeSettings<Char>(*bytes) : SettingsMap<Char>();
  return bytes.has_value();
}

template <class Char>
bool BasicSettingsStore<Char>::Save(const std::wstring& path) const {
  return SaveFile(path, EncodeSettings(entries_));
}

template <class Char>
auto BasicSettingsStore<Char>::KeyOf(View section, View name) -> String {
  return String(section).append(1, '-').append(name);
}

template class BasicSettingsStore<char>;
template class BasicSettingsStore<wchar_t>;

}  // namespace ovix::base
