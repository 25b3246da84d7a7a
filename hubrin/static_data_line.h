#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One line of a saved-values file: four fields in angle brackets with a blank between them,
//   <8001> <ULONG> <VT_UI4> <3>
// ended by CR CR LF. Keys are 16 bits wide; an integer is written in unsigned decimal and a string
// as its ANSI bytes. Nothing here includes a Windows header.
namespace ovix::hubrin {

using StaticValue = std::variant<uint32_t, std::string>;

struct StaticDataLine {
  uint16_t key = 0;
  StaticValue value;

  bool operator==(const StaticDataLine&) const = default;
};

// A string's CR, LF and 0x1A become blanks, so that a value can neither end its line early nor end
// the file for a text-mode reader.
std::string FormatStaticDataLine(const StaticDataLine& line);

// Nothing unless the line has all four fields. Text outside the brackets is ignored. The value runs
// to the line's last '>', so a string keeps the brackets it holds.
std::optional<StaticDataLine> ParseStaticDataLine(std::string_view line);

// The file's lines without their LF, in order. A 0x1A byte ends the file, as it does for a
// text-mode reader.
std::vector<std::string_view> SplitStaticDataLines(std::string_view content);

// A line that the reader takes, with its text as a text-mode reader reads it: without the CR that
// the line end leaves.
struct ReadStaticDataLine {
  std::string_view text;
  StaticDataLine line;
};

// Every line that parses, in file order. The texts lie in `content`.
std::vector<ReadStaticDataLine> ParseStaticDataFile(std::string_view content);

}  // namespace ovix::hubrin
