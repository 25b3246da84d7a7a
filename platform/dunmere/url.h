#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading the download addresses that the engine takes. No Windows header, so this also compiles
// natively.
namespace ovix::dunmere {

struct UrlParts {
  std::string scheme;  // Lower case: "http" or "https".
  std::string user_info;
  std::string host;
  uint16_t port = 0;
  // From the first '/' on, query included; "/" when the address has none.
  std::string path;
};

// Nothing for an address that is not http or https with a host.
std::optional<UrlParts> ParseUrl(std::string_view url);

bool IsSupportedScheme(std::string_view url);

// The last path level before any query or fragment, percent-decoded. Empty for a path that ends in
// '/'. The bytes are as the server sent them; `SafeFileName` makes a name of them.
std::string LastPathLevel(std::string_view path);

}  // namespace ovix::dunmere
