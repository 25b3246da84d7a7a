#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading ed2k links: "ed2k://|file|name|size|hash|...|/" and "ed2k://|server|host|port|/". No
// Windows header, so this also compiles natively.
namespace ovix::dunmere {

struct Ed2kFileLink {
  // Percent-decoded, as the link's bytes are; the caller makes a file name of it.
  std::string name;
  uint64_t size = 0;
  std::array<uint8_t, 16> hash{};
};

struct Ed2kServerLink {
  // A host name or an IPv4 address: letters, digits, '.' and '-', at most 63 characters.
  std::string host;
  uint16_t port = 0;
};

inline constexpr size_t kLongestServerHost = 63;

// Nothing for a link of another kind, a size of 0 or a hash that is not 32 hexadecimal digits.
std::optional<Ed2kFileLink> ParseEd2kFileLink(std::string_view link);
// Nothing for a host outside the rule above or a port of 0.
std::optional<Ed2kServerLink> ParseEd2kServerLink(std::string_view link);
bool IsServerHost(std::string_view host);
std::string FormatServerLink(const Ed2kServerLink& server);

}  // namespace ovix::dunmere
