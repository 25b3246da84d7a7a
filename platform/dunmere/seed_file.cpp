#include "platform/dunmere/seed_file.h"

#include <algorithm>
#include <string_view>

namespace ovix::dunmere {
namespace {

// One bencoded value. Strings and the raw bytes of a value point into the seed's bytes.
struct Value {
  // A dictionary's key and value; complete only below, as a vector may hold it before then.
  struct Entry;
  enum class Kind { kInteger, kString, kList, kDictionary } kind = Kind::kInteger;
  int64_t integer = 0;
  std::string_view text;
  std::vector<Value> items;
  std::vector<Entry> entries;
  base::ByteSpan raw;

  const Value* Find(std::string_view key) const;
  const Value* Find(std::string_view key, Kind wanted) const {
    const Value* value = Find(key);
    return value && value->kind == wanted ? value : nullptr;
  }
};

struct Value::Entry {
  std::string_view name;
  Value value;
};

const Value* Value::Find(std::string_view key) const {
  for (const auto& [name, value] : entries)
    if (name == key) return &value;
  return nullptr;
}

// Every value in the seed counts against this, so that a small file cannot make a huge tree.
constexpr size_t kMostValues = 4 * 1024 * 1024;

class BencodeReader {
 public:
  explicit BencodeReader(base::ByteSpan bytes) : bytes_(bytes) {}

  std::optional<Value> ReadValue(size_t depth) {
    if (depth > kDeepestBencode || ++values_ > kMostValues || at_ >= bytes_.size())
      return std::nullopt;
    const size_t start = at_;
    Value value;
    const char lead = static_cast<char>(bytes_[at_]);
    if (lead == 'i') {
      ++at_;
      const auto number = ReadNumber('e', true);
      if (!number) return std::nullopt;
      value.integer = *number;
    } else if (lead == 'l') {
      ++at_;
      value.kind = Value::Kind::kList;
      while (Peek() != 'e') {
        auto item = ReadValue(depth + 1);
        if (!item) return std::nullopt;
        value.items.push_back(std::move(*item));
      }
      ++at_;
    } else if (lead == 'd') {
      ++at_;
      value.kind = Value::Kind::kDictionary;
      while (Peek() != 'e') {
        const auto key = ReadString();
        if (!key) return std::nullopt;
        auto item = ReadValue(depth + 1);
        if (!item) return std::nullopt;
        value.entries.push_back({*key, std::move(*item)});
      }
      ++at_;
    } else {
      const auto text = ReadString();
      if (!text) return std::nullopt;
      value.kind = Value::Kind::kString;
      value.text = *text;
    }
    value.raw = bytes_.subspan(start, at_ - start);
    return value;
  }

  bool at_end() const { return at_ == bytes_.size(); }

 private:
  // 0 at the end, which no caller takes for a closing letter.
  char Peek() const { return at_ < bytes_.size() ? static_cast<char>(bytes_[at_]) : 0; }

  // Decimal digits up to `end`; at most 18 of them, so the number always fits.
  std::optional<int64_t> ReadNumber(char end, bool may_be_negative) {
    bool negative = false;
    if (may_be_negative && Peek() == '-') {
      negative = true;
      ++at_;
    }
    int64_t number = 0;
    size_t digits = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      if (++digits > 18) return std::nullopt;
      number = number * 10 + (Peek() - '0');
      ++at_;
    }
    if (digits == 0 || Peek() != end) return std::nullopt;
    ++at_;
    return negative ? -number : number;
  }

  std::optional<std::string_view> ReadString() {
    const auto length = ReadNumber(':', false);
    if (!length || static_cast<uint64_t>(*length) > bytes_.size() - at_) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at_),
                                static_cast<size_t>(*length));
    at_ += static_cast<size_t>(*length);
    return text;
  }

  base::ByteSpan bytes_;
  size_t at_ = 0;
  size_t values_ = 0;
};

// A text of the dictionary, preferring its UTF-8 twin ("name.utf-8") where the seed has one.
std::optional<std::string> TextOf(const Value& dictionary, std::string_view key) {
  const std::string twin = std::string(key) + ".utf-8";
  if (const Value* value = dictionary.Find(twin, Value::Kind::kString))
    return std::string(value->text);
  if (const Value* value = dictionary.Find(key, Value::Kind::kString))
    return std::string(value->text);
  return std::nullopt;
}

// The levels of a file's path, joined by '\'. A seed that names an empty level is refused here;
// the levels' names are checked by the caller, where the file system's rules are known.
std::optional<std::string> JoinLevels(const Value& levels) {
  if (levels.kind != Value::Kind::kList || levels.items.empty()) return std::nullopt;
  std::string path;
  for (const Value& level : levels.items) {
    if (level.kind != Value::Kind::kString || level.text.empty()) return std::nullopt;
    if (!path.empty()) path += '\\';
    path += level.text;
  }
  return path;
}

void AddTracker(std::vector<std::string>& trackers, const Value& url) {
  if (url.kind != Value::Kind::kString || url.text.empty()) return;
  if (std::ranges::find(trackers, url.text) == trackers.end()) trackers.emplace_back(url.text);
}

}  // namespace

std::optional<ParsedSeed> ParseSeed(base::ByteSpan bytes) {
  if (bytes.size() > kLongestSeedFile) return std::nullopt;
  BencodeReader reader(bytes);
  const auto root = reader.ReadValue(0);
  if (!root || !reader.at_end() || root->kind != Value::Kind::kDictionary) return std::nullopt;
  const Value* info = root->Find("info", Value::Kind::kDictionary);
  if (!info) return std::nullopt;

  ParsedSeed seed;
  seed.info = info->raw;
  SeedDescription& description = seed.description;
  const auto title = TextOf(*info, "name");
  if (!title || title->empty()) return std::nullopt;
  description.title = *title;

  if (const Value* files = info->Find("files", Value::Kind::kList)) {
    if (files->items.empty() || files->items.size() > kMostSeedFiles) return std::nullopt;
    for (const Value& file : files->items) {
      if (file.kind != Value::Kind::kDictionary) return std::nullopt;
      const Value* length = file.Find("length", Value::Kind::kInteger);
      const Value* levels = file.Find("path.utf-8", Value::Kind::kList);
      if (!levels) levels = file.Find("path", Value::Kind::kList);
      if (!length || length->integer < 0 || !levels) return std::nullopt;
      const auto path = JoinLevels(*levels);
      if (!path) return std::nullopt;
      SeedFileEntry entry;
      entry.size = static_cast<uint64_t>(length->integer);
      entry.path = description.title + '\\' + *path;
      entry.name = path->substr(path->rfind('\\') + 1);
      description.files.push_back(std::move(entry));
    }
  } else {
    const Value* length = info->Find("length", Value::Kind::kInteger);
    if (!length || length->integer < 0) return std::nullopt;
    description.files.push_back({static_cast<uint64_t>(length->integer), *title, *title});
  }

  if (const Value* tiers = root->Find("announce-list", Value::Kind::kList)) {
    for (const Value& tier : tiers->items) {
      if (tier.kind != Value::Kind::kList) continue;
      for (const Value& url : tier.items) AddTracker(description.trackers, url);
    }
  }
  if (const Value* url = root->Find("announce")) AddTracker(description.trackers, *url);
  if (description.trackers.size() > kMostSeedTrackers) return std::nullopt;

  for (const Value* source : {info, &*root}) {
    if (description.publisher.empty())
      description.publisher = TextOf(*source, "publisher").value_or("");
    if (description.publisher_url.empty())
      description.publisher_url = TextOf(*source, "publisher-url").value_or("");
  }
  return seed;
}

}  // namespace ovix::dunmere
