#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "common/base/bytes.h"
#include "common/xml/document.h"

namespace ovix::verlon {

// One history document and the file that it is saved to. Every object bound to an element of the
// document shares it, so they agree on what is still unsaved. It belongs to the client's apartment.
class HistoryFile {
 public:
  // A missing, empty or damaged file gives a document with a bare root of that name. Null when no
  // DOM document can be made.
  static std::shared_ptr<HistoryFile> Load(const std::wstring& path, std::wstring_view root_name);

  // The document that owns `node`, as a client bound it, saved to `path`.
  static std::shared_ptr<HistoryFile> Adopt(const xml::Node& node, std::wstring path);

  // `damaged` holds the bytes of a file that did not parse, or nothing.
  HistoryFile(xml::Document document, std::wstring path, std::optional<base::Bytes> damaged = {})
      : document_(std::move(document)), path_(std::move(path)), damaged_(std::move(damaged)) {}

  xml::Node root() const { return document_.root(); }
  const std::wstring& path() const { return path_; }

  // For changes that wait for the next save.
  void MarkChanged() { changed_ = true; }
  bool changed() const { return changed_; }

  // Writes the whole document in place of the file. The bytes of a damaged file that it read are
  // first written aside (see `DamagedCopyPath`), so that nobody's data goes unseen, even when
  // another document of the same file has been saved over it meanwhile.
  HRESULT Save();

  static std::wstring DamagedCopyPath(const std::wstring& path) { return path + L".damaged"; }

 private:
  xml::Document document_;
  std::wstring path_;
  std::optional<base::Bytes> damaged_;
  bool changed_ = false;
};

}  // namespace ovix::verlon
