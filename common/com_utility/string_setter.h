#pragma once

#include <string>
#include <string_view>

#include "common/com_utility/tag_string.h"
#include "common/com_utility/unknown.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::com_utility {

// Made on the caller's stack around a string that the caller owns, and handed to a host method
// for the length of that call. The caller uses its own default when the method fails.
class CStringSetter : public Implements<CUnknownSingleThread, IStringSetter> {
 public:
  explicit CStringSetter(std::string& target) : target_(target) {}

  STDMETHODIMP SetString(tagSTRING s) override {
    target_.assign(ViewOf(s));
    return S_OK;
  }

 private:
  std::string& target_;
};

}  // namespace ovix::com_utility
