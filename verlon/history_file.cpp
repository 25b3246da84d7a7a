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
  std::optional<base::Bytes> bytes = base::LoadFile(path);
  xml::Document document;
  if (bytes && !bytes->empty()) document = xml::Document::ParseBytes(*bytes);
  std::optional<base::Bytes> damaged;
  if (bytes && !bytes->empty() && !document) damaged = std::move(bytes);
  if (!document) {
    document = xml::Document::Create();
    if (!document || !document.AppendElement(root_name)) return nullptr;
  }
  return std::make_shared<HistoryFile>(std::move(document), path, std::move(damaged));
}

std::shared_ptr<HistoryFile> HistoryFile::Adopt(const xml::Node& node, std::wstring path) {
  com::Ptr<IXMLDOMDocument> owner;
  if (node) node.get()->get_ownerDocument(owner.put());
  if (!owner) return nullptr;
  return std::make_shared<HistoryFile>(xml::Document::Wrap(std::move(owner)), std::move(path));
}

HRESULT HistoryFile::Save() {
  const std::optional<base::Bytes> bytes = document_.Serialize();
  if (!bytes) return E_FAIL;
  if (damaged_ && !base::SaveFile(DamagedCopyPath(path_), *damaged_)) return LastError();
  if (!base::SaveFile(path_, *bytes)) return LastError();
  damaged_.reset();
  changed_ = false;
  return S_OK;
}

}  // namespace ovix::verlon
