#include "player/lyric/media_tags.h"

#include <windows.h>

#include <wmsdkidl.h>

#include <vector>

#include "common/base/module.h"
#include "common/com/ptr.h"
#include "common/media/media_file.h"

namespace ovix::player {
namespace {

constexpr size_t kLongestTag = 255;

// Empty when the value is missing, not text, or too long.
std::wstring Accepted(std::optional<std::wstring> value) {
  if (!value || value->size() > kLongestTag) return {};
  return *value;
}

std::optional<std::wstring> EditorAttribute(IWMHeaderInfo3& header, const wchar_t* name) {
  WORD stream = 0;
  WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
  WORD length = 0;
  if (FAILED(header.GetAttributeByName(&stream, name, &type, nullptr, &length)) ||
      type != WMT_TYPE_STRING || length < sizeof(wchar_t)) {
    return std::nullopt;
  }
  std::vector<BYTE> value(length);
  if (FAILED(header.GetAttributeByName(&stream, name, &type, value.data(), &length))) {
    return std::nullopt;
  }
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data()), length / sizeof(wchar_t));
  text.resize(wcsnlen(text.c_str(), text.size()));
  if (text.empty()) return std::nullopt;
  return text;
}

// Nothing when the editor is missing or cannot open the file.
std::optional<SongTags> ReadWithEditor(const std::wstring& path) {
  const base::UniqueModule library(LoadLibraryW(L"wmvcore.dll"));
  decltype(&WMCreateEditor) create_editor = nullptr;
  if (!library || !base::BindExport(library.get(), "WMCreateEditor", create_editor)) {
    return std::nullopt;
  }
  com::Ptr<IWMMetadataEditor> editor;
  if (FAILED(create_editor(editor.put())) || !editor || FAILED(editor->Open(path.c_str()))) {
    return std::nullopt;
  }
  std::optional<SongTags> tags;
  if (const auto header = editor.As<IWMHeaderInfo3>()) {
    tags = SongTags{Accepted(EditorAttribute(*header.get(), L"Author")),
                    Accepted(EditorAttribute(*header.get(), L"Title"))};
  }
  editor->Close();
  return tags;
}

}  // namespace

std::optional<SongTags> ReadMediaTags(const std::wstring& path) {
  std::optional<SongTags> tags = ReadWithEditor(path);
  if (!tags) {
    if (const std::optional<media::MediaFileInfo> file = media::ReadMediaFile(path)) {
      tags = SongTags{Accepted(file->tags.performer), Accepted(file->tags.title)};
    }
  }
  if (!tags || (tags->singer.empty() && tags->song.empty())) return std::nullopt;
  return tags;
}

}  // namespace ovix::player
