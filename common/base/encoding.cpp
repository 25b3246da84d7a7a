#include "common/base/encoding.h"

#include <algorithm>

#include "common/base/strings.h"

namespace ovix::base {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::optional<uint8_t> HexPair(std::string_view text) {
  return text.size() < 2 ? std::nullopt : ParseInteger<uint8_t>(text.substr(0, 2), 16);
}

}  // namespace

std::string ToHex(ByteSpan bytes) {
  std::string text;
  for (const uint8_t byte : bytes) text += {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
  return text;
}

std::optional<Bytes> FromHex(std::string_view text) {
  Bytes bytes;
  for (; !text.empty(); text.remove_prefix(2)) {
    const std::optional<uint8_t> byte = HexPair(text);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

std::string Base64Encode(ByteSpan bytes) {
  std::string text;
  for (size_t start = 0; start < bytes.size(); start += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - start);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) group = group << 8 | (i < count ? bytes[start + i] : 0);
    for (size_t i = 0; i < 4; ++i) {
      text += i <= count ? kBase64Alphabet[group >> (18 - 6 * i) & 63] : '=';
    }
  }
  return text;
}

std::string Base64Decode(std::string_view text) {
  std::string bytes;
  for (size_t start = 0; start < text.size(); start += 4) {
    const std::string_view group = text.substr(start, 4);
    const auto value = [&](size_t i) -> uint8_t {
      return i < group.size() ? static_cast<uint8_t>(kBase64Alphabet.find(group[i])) : 0xFF;
    };
    bytes += static_cast<char>(value(0) << 2 | (value(1) >> 4 & 3));
    if (group.size() < 3 || group[2] == '=') break;
    bytes += static_cast<char>(value(1) << 4 | (value(2) >> 2 & 15));
    if (group.size() < 4 || group[3] == '=') break;
    bytes += static_cast<char>(value(2) << 6 | value(3));
  }
  return bytes;
}

std::string PercentEncode(std::string_view text, std::string_view keep) {
  std::string encoded;
  for (const char c : text) {
    if (IsLetterOrDigit(c) || keep.find(c) != keep.npos) {
      encoded += c;
    } else {
      encoded += '%' + ToHex(AsBytes({&c, 1}));
    }
  }
  return encoded;
}

std::string PercentDecode(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    const auto escaped = text[0] == '%' ? HexPair(text.substr(1)) : std::nullopt;
    decoded += escaped ? static_cast<char>(*escaped) : text[0];
    text.remove_prefix(escaped ? 3 : 1);
  }
  return decoded;
}

}  // namespace ovix::base
