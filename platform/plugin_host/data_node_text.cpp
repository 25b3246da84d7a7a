#include "platform/plugin_host/data_node_text.h"

#include <charconv>

namespace ovix::plugin_host {
namespace {

constexpr std::string_view kSpecial = "\\{}=;\"#";
constexpr int kDepthLimit = 64;

void WriteEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
}

void WriteNode(std::string& out, const DataNodeContent& node) {
  WriteEscaped(out, node.name);
  out += '{';
  for (const auto& entry : node.entries) {
    WriteEscaped(out, entry.key);
    out += '=';
    if (const auto* number = std::get_if<int64_t>(&entry.value)) {
      out += '#';
      out += std::to_string(*number);
    } else if (const auto* text = std::get_if<std::string>(&entry.value)) {
      out += '"';
      WriteEscaped(out, *text);
      out += '"';
    } else {
      WriteNode(out, *std::get<std::shared_ptr<DataNodeContent>>(entry.value));
    }
    out += ';';
  }
  out += '}';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool at_end() const { return position_ == text_.size(); }

  // Reads escaped bytes up to the unescaped `end`, which it consumes.
  std::optional<std::string> ReadUntil(char end) {
    std::string out;
    while (position_ < text_.size()) {
      char c = text_[position_++];
      if (c == end) return out;
      if (c == '\\') {
        if (position_ == text_.size()) return std::nullopt;
        c = text_[position_++];
      } else if (kSpecial.find(c) != std::string_view::npos) {
        return std::nullopt;
      }
      out += c;
    }
    return std::nullopt;
  }

  std::optional<DataNodeContent> ReadNode(int depth) {
    if (depth > kDepthLimit) return std::nullopt;
    DataNodeContent node;
    auto name = ReadUntil('{');
    if (!name) return std::nullopt;
    node.name = std::move(*name);
    while (!Consume('}')) {
      auto key = ReadUntil('=');
      if (!key) return std::nullopt;
      auto value = ReadValue(depth);
      if (!value || !Consume(';')) return std::nullopt;
      node.Set(*key, std::move(*value));
    }
    return node;
  }

 private:
  bool Consume(char c) {
    if (position_ == text_.size() || text_[position_] != c) return false;
    ++position_;
    return true;
  }

  std::optional<DataValue> ReadValue(int depth) {
    if (Consume('#')) {
      int64_t number = 0;
      const char* begin = text_.data() + position_;
      const char* end = text_.data() + text_.size();
      const auto [stop, error] = std::from_chars(begin, end, number);
      if (error != std::errc() || stop == begin) return std::nullopt;
      position_ += stop - begin;
      return number;
    }
    if (Consume('"')) {
      auto text = ReadUntil('"');
      if (!text) return std::nullopt;
      return std::move(*text);
    }
    auto child = ReadNode(depth + 1);
    if (!child) return std::nullopt;
    return std::make_shared<DataNodeContent>(std::move(*child));
  }

  std::string_view text_;
  size_t position_ = 0;
};

}  // namespace

const DataValue* DataNodeContent::Find(std::string_view key) const {
  for (const auto& entry : entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

void DataNodeContent::Set(std::string_view key, DataValue value) {
  for (auto& entry : entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries.push_back({std::string(key), std::move(value)});
}

std::shared_ptr<DataNodeContent> DataNodeContent::Clone() const {
  auto copy = std::make_shared<DataNodeContent>();
  copy->name = name;
  for (const auto& entry : entries) {
    if (const auto* child = std::get_if<std::shared_ptr<DataNodeContent>>(&entry.value)) {
      copy->entries.push_back({entry.key, (*child)->Clone()});
    } else {
      copy->entries.push_back(entry);
    }
  }
  return copy;
}

std::string SerializeDataNode(const DataNodeContent& node) {
  std::string out;
  WriteNode(out, node);
  return out;
}

std::optional<DataNodeContent> ParseDataNode(std::string_view text) {
  Parser parser(text);
  auto node = parser.ReadNode(0);
  if (!node || !parser.at_end()) return std::nullopt;
  return node;
}

}  // namespace ovix::plugin_host
