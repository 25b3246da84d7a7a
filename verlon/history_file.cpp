#include "verlon/history_file.h"

#include "common/base/file.h"

namespace ovix::verlon {
namespace {

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

std::shared_ptr<HistoryFile> HistoryFile::Load(const std::wstring& path,
                                               std::wstring_view root_name) {
  const std::optional<base::Bytes> bytes = base::LoadFile(path);
  xml::Document document;
  if (bytes && !bytes->empty()) document = xml::Document::ParseBytes(*bytes);
  const bool damaged = bytes && !bytes->empty() && !document;
  if (!document) {
    document = xml::Document::Create();
    if (!document || !document.AppendElement(root_name)) return nullptr;
  }
  return std::make_shared<HistoryFile>(std::move(document), path, damaged);
}

std::shared_ptr<HistoryFile> HistoryFile::Adopt(const xml::Node& node, std::wstring path) {
  com::Ptr<IXMLDOMDocument> owner;
  if (node) node.get()->get_ownerDocument(owner.put());
  if (!owner) return nullptr;
  return std::make_shared<HistoryFile>(xml::Document::Wrap(std::move(owner)), std::move(path),
                                       false);
}

HRESULT HistoryFile::Save() {
  const std::optional<base::Bytes> bytes = document_.Serialize();
  if (!bytes) return E_FAIL;
  if (damaged_ && !CopyFileW(path_.c_str(), DamagedCopyPath(path_).c_str(), FALSE) &&
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    return LastError();
  }
  if (!base::SaveFile(path_, *bytes)) return LastError();
  damaged_ = false;
  changed_ = false;
  return S_OK;
}

}  // namespace ovix::verlon
