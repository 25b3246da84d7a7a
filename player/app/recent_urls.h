#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "common/base/settings_store.h"

namespace ovix::player {

// The addresses typed into the Open URL dialog, newest first, as Ovix.cfg keeps them. Text is in
// the ANSI code page.
class RecentUrls {
 public:
  static constexpr size_t kLimit = 20;
  // An entry holds at most this many bytes.
  static constexpr size_t kEntryLimit = 259;

  // A listed url (compared byte for byte) moves to the front; a new one goes in front and pushes
  // the oldest out. A url too long for an entry is not remembered: false.
  bool AddRecentUrl(std::string_view url);
  void ClearRecentUrls() { urls_.clear(); }
  const std::deque<std::string>& urls() const { return urls_; }

  // Replaces the list with the one stored.
  void Load(const base::SettingsFile& settings);
  // Also empties the places of entries that are no longer listed, so cleared urls stay cleared.
  void Write(base::SettingsFile& settings) const;

 private:
  std::deque<std::string> urls_;
};

}  // namespace ovix::player
