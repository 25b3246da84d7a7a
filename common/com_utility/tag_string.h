#pragma once

#include <string_view>

#include "common/interfaces/engine_plugin.h"

namespace ovix::com_utility {

// A view lent to a call: the text must outlive it.
inline tagSTRING ToTag(std::string_view text) {
  return {static_cast<ULONG>(text.size()), text.data()};
}

inline std::string_view ViewOf(const tagSTRING& text) {
  return text.len && text.str ? std::string_view(text.str, text.len) : std::string_view();
}

}  // namespace ovix::com_utility
