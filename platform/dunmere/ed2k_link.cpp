#include "platform/dunmere/ed2k_link.h"

#include <vector>

namespace ovix::dunmere {
namespace {

// ed2k files are at most 256 GiB; a larger size is not a file of that network.
constexpr uint64_t kLargestFile = uint64_t{256} << 30;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The fields between the '|' of "ed2k://|kind|...|/", the kind first.
std::optional<std::vector<std::string_view>> Fields(std::string_view link) {
  if (!StartsWithNoCase(link, "ed2k://|")) return std::nullopt;
  link.remove_prefix(8);
  if (link.ends_with('/')) link.remove_suffix(1);
  if (!link.ends_with('|')) return std::nullopt;
  link.remove_suffix(1);
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t bar = link.find('|');
    fields.push_back(link.substr(0, bar));
    if (bar == link.npos) break;
    link.remove_prefix(bar + 1);
  }
  return fields;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint64_t> Decimal(std::string_view text, uint64_t largest) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > largest) return std::nullopt;
  return number;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(HexDigit(text[i + 1]) << 4 | HexDigit(text[i + 2])));
      i += 2;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

bool Is(std::string_view field, std::string_view kind) {
  return field.size() == kind.size() && StartsWithNoCase(field, kind);
}

}  // namespace

std::optional<Ed2kFileLink> ParseEd2kFileLink(std::string_view link) {
  const auto fields = Fields(link);
  if (!fields || fields->size() < 4 || !Is((*fields)[0], "file")) return std::nullopt;
  Ed2kFileLink file;
  file.name = PercentDecoded((*fields)[1]);
  const auto size = Decimal((*fields)[2], kLargestFile);
  const std::string_view hash = (*fields)[3];
  if (file.name.empty() || !size || *size == 0 || hash.size() != 32) return std::nullopt;
  file.size = *size;
  for (size_t i = 0; i < file.hash.size(); ++i) {
    const int high = HexDigit(hash[2 * i]);
    const int low = HexDigit(hash[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    file.hash[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return file;
}

bool IsServerHost(std::string_view host) {
  if (host.empty() || host.size() > kLongestServerHost) return false;
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

std::optional<Ed2kServerLink> ParseEd2kServerLink(std::string_view link) {
  const auto fields = Fields(link);
  if (!fields || fields->size() != 3 || !Is((*fields)[0], "server")) return std::nullopt;
  const auto port = Decimal((*fields)[2], 65535);
  if (!IsServerHost((*fields)[1]) || !port || *port == 0) return std::nullopt;
  return Ed2kServerLink{std::string((*fields)[1]), static_cast<uint16_t>(*port)};
}

std::string FormatServerLink(const Ed2kServerLink& server) {
  return "ed2k://|server|" + server.host + "|" + std::to_string(server.port) + "|/";
}

}  // namespace ovix::dunmere
