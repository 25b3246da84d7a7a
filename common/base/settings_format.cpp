#include "common/base/settings_format.h"

namespace ovix::base {
namespace {

void WriteStoredString(ByteWriter& writer, const std::string& text) {
  writer.Write<uint32_t>(text.size());
  writer.WriteText(text);
}

void WriteStoredString(ByteWriter& writer, const std::wstring& text) {
  writer.Write<uint32_t>(text.size());
  writer.WriteUtf16(text);
}

bool ReadStoredString(ByteReader& reader, std::string& text) {
  text = reader.ReadText(reader.Read<uint32_t>());
  return reader.ok();
}

bool ReadStoredString(ByteReader& reader, std::wstring& text) {
  text = reader.ReadUtf16(reader.Read<uint32_t>());
  return reader.ok();
}

}  // namespace

template <class Char>
Bytes EncodeSettings(const SettingsMap<Char>& entries) {
  ByteWriter writer;
  writer.Write<uint32_t>(entries.size());
  for (const auto& [key, value] : entries) {
    WriteStoredString(writer, key);
    WriteStoredString(writer, value);
  }
  return writer.Take();
}

template <class Char>
SettingsMap<Char> DecodeSettings(ByteSpan bytes) {
  SettingsMap<Char> entries;
  ByteReader reader(bytes);
  std::basic_string<Char> key;
  std::basic_string<Char> value;
  for (int32_t left = reader.Read<int32_t>(); left > 0; --left) {
    if (!ReadStoredString(reader, key) || !ReadStoredString(reader, value)) break;
    entries.insert_or_assign(key, value);
  }
  return entries;
}

template Bytes EncodeSettings(const SettingsMap<char>&);
template Bytes EncodeSettings(const SettingsMap<wchar_t>&);
template SettingsMap<char> DecodeSettings(ByteSpan);
template SettingsMap<wchar_t> DecodeSettings(ByteSpan);

}  // namespace ovix::base
