#pragma once

#include <optional>
#include <string>

namespace ovix::base {

inline constexpr size_t kPeerIdLength = 16;

// This machine's peer id: 16 upper-case hexadecimal digits, made at random on first use and kept in
// the registry under HKEY_LOCAL_MACHINE, so every program of the suite and every later run sees the
// same one. Nothing when it can be neither read nor stored.
std::optional<std::string> MachinePeerId();

// Whether a text is a peer id of that form.
bool IsPeerId(std::string_view text);

}  // namespace ovix::base
