#pragma once

#include <map>
#include <string>

#include "common/base/bytes.h"

// The format of Ovix.cfg (byte strings) and playlist.cfg (UTF-16): a 32-bit entry count, then keys
// and values in key order, each a 32-bit length in code units and the text.
namespace ovix::base {

template <class Char>
using SettingsMap = std::map<std::basic_string<Char>, std::basic_string<Char>>;

template <class Char>
Bytes EncodeSettings(const SettingsMap<Char>& entries);

// The entries before the first one that is cut short. Lengths are bounded by the data alone.
template <class Char>
SettingsMap<Char> DecodeSettings(ByteSpan bytes);

}  // namespace ovix::base
