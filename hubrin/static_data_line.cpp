#include "hubrin/static_data_line.h"

#include <algorithm>

namespace ovix::hubrin {
namespace {

constexpr std::string_view kKeyType = "ULONG";
constexpr std::string_view kIntegerType = "VT_UI4";
constexpr std::string_view kStringType = "VT_BSTR";
constexpr char kEndOfFile = '\x1A';

// As the C runtime's 64-bit conversion reads it: leading blanks, a sign, then digits up to the
// first other character; 0 when there are none. The caller keeps the low bits it needs.
uint64_t ReadDecimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return negative ? 0 - value : value;
}

}  // namespace

std::string FormatStaticDataLine(const StaticDataLine& line) {
  std::string text = "<" + std::to_string(line.key) + "> <" + std::string(kKeyType) + "> <";
  if (const auto* integer = std::get_if<uint32_t>(&line.value)) {
    text += std::string(kIntegerType) + "> <" + std::to_string(*integer);
  } else {
    std::string value = std::get<std::string>(line.value);
    std::ranges::replace_if(
        value, [](char c) { return c == '\r' || c == '\n' || c == kEndOfFile; }, ' ');
    text += std::string(kStringType) + "> <" + value;
  }
  // The line end of a text-mode stream that was handed "\r\n".
  return text + ">\r\r\n";
}

std::optional<StaticDataLine> ParseStaticDataLine(std::string_view line) {
  std::string_view tokens[3];
  size_t found = 0;
  size_t start = 0;
  size_t at = 0;
  for (; at < line.size() && found < 3; ++at) {
    if (line[at] == '<') {
      start = at + 1;
    } else if (line[at] == '>') {
      tokens[found++] = line.substr(start, at - start);
      start = at + 1;
    }
  }
  const size_t open = line.find('<', at);
  const size_t close = line.rfind('>');
  if (found < 3 || open == std::string_view::npos || close == std::string_view::npos ||
      close < open) {
    return std::nullopt;
  }
  const std::string_view value = line.substr(open + 1, close - open - 1);

  StaticDataLine parsed{.key = static_cast<uint16_t>(ReadDecimal(tokens[0]))};
  if (tokens[2] == kStringType) {
    parsed.value = std::string(value);
  } else {
    parsed.value = static_cast<uint32_t>(ReadDecimal(value));
  }
  return parsed;
}

std::vector<std::string_view> SplitStaticDataLines(std::string_view content) {
  content = content.substr(0, content.find(kEndOfFile));
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    const size_t end = std::min(content.find('\n'), content.size());
    lines.push_back(content.substr(0, end));
    content.remove_prefix(std::min(end + 1, content.size()));
  }
  return lines;
}

std::vector<ReadStaticDataLine> ParseStaticDataFile(std::string_view content) {
  std::vector<ReadStaticDataLine> parsed;
  for (std::string_view text : SplitStaticDataLines(content)) {
    auto line = ParseStaticDataLine(text);
    if (!line) continue;
    while (text.ends_with('\r')) text.remove_suffix(1);
    parsed.push_back({text, std::move(*line)});
  }
  return parsed;
}

}  // namespace ovix::hubrin
