#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The content of a data node and its text form. No Windows header is included.
//
// The text of a node is its name, then its entries in braces, each ending in ';':
//
//   node   = name "{" *(key "=" value ";") "}"
//   value  = "#" [-] digits       a 64-bit integer
//          | DQUOTE text DQUOTE   a string of any bytes
//          | node                 a child, with its own name
//
// Inside a name, a key or a string, a backslash takes the byte after it literally; the bytes
// \ { } = ; " # are always written escaped. So "a{n=#-1;s=\"x\\\"\";c=b{};}" is the node `a`
// holding the integer n, the string s (x") and the empty child c named b.
namespace ovix::plugin_host {

struct DataNodeContent;

using DataValue = std::variant<int64_t, std::string, std::shared_ptr<DataNodeContent>>;

struct DataEntry {
  std::string key;
  DataValue value;
};

struct DataNodeContent {
  std::string name;
  // In the order first set; setting a key again replaces its value in place.
  std::vector<DataEntry> entries;

  const DataValue* Find(std::string_view key) const;
  void Set(std::string_view key, DataValue value);
  // A copy that shares nothing with this one.
  std::shared_ptr<DataNodeContent> Clone() const;
};

std::string SerializeDataNode(const DataNodeContent& node);

// Nothing when the text is not exactly one node, or nests deeper than a sane report would.
std::optional<DataNodeContent> ParseDataNode(std::string_view text);

}  // namespace ovix::plugin_host
