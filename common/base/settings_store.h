#pragma once

#include <string>
#include <string_view>

#include "common/base/settings_format.h"

namespace ovix::base {

// A small persistent map from "section-name" to text. Its owner decides when to save.
template <class Char>
class BasicSettingsStore {
 public:
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  String GetString(View section, View name, View fallback = {}) const;

  // The value's leading number, which is 0 if it has none; `fallback` only when the key is absent.
  int GetInt(View section, View name, int fallback) const;

  void SetString(View section, View name, View value);
  void Clear() { entries_.clear(); }

  // A file that cannot be read gives false and an empty store; a damaged one loads as far as it
  // goes.
  bool Load(const std::wstring& path);

  // On failure the old file is whole.
  [[nodiscard]] bool Save(const std::wstring& path) const;

 private:
  static String KeyOf(View section, View name);

  SettingsMap<Char> entries_;
};

// playlist.cfg and Ovix.cfg.
using SettingsStore = BasicSettingsStore<wchar_t>;
using SettingsFile = BasicSettingsStore<char>;

}  // namespace ovix::base
