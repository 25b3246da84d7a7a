#pragma once

#include <memory>
#include <string>

#include "common/com/bstr.h"
#include "common/com/object.h"
#include "common/interfaces/verlon.h"
#include "verlon/history_file.h"

namespace ovix::verlon {

// What each history object holds: its element and the file of the element's document. An object
// serves only once it is bound; until then its methods answer E_FAIL.
class HistoryBinding {
 public:
  bool bound() const { return file_ != nullptr; }
  const xml::Node& node() const { return node_; }
  const std::shared_ptr<HistoryFile>& file() const { return file_; }

  void Bind(xml::Node node, std::shared_ptr<HistoryFile> file);
  // For a client's `BindNode`: `node` is a DOM node of any document.
  HRESULT BindFromClient(IUnknown* node, BSTR history_path);

  // A change that waits for the next save.
  void KeepChange() const { file_->MarkChanged(); }
  // A change that is saved at once; the answer is that of the save.
  HRESULT SaveChange() const {
    file_->MarkChanged();
    return file_->Save();
  }

 private:
  xml::Node node_;
  std::shared_ptr<HistoryFile> file_;
};

// A new object of this library, bound to `node`.
template <class T>
com::Ptr<T> MakeBound(xml::Node node, std::shared_ptr<HistoryFile> file) {
  com::Ptr<T> object = com::Make<T>();
  object->Bind(std::move(node), std::move(file));
  return object;
}

// A product's name and version, or the first failure.
HRESULT ReadNameAndVersion(IVrnProductInfo* product, com::Bstr& name, com::Bstr& version);

// The elements of a history file, as every object reads and writes them.

// A missing attribute reads as the empty text.
std::wstring AttributeText(const xml::Node& element, std::wstring_view name);

// The first child element called `name` whose attribute `attribute` reads `value`; case matters.
// With no attribute name, the value must be empty.
xml::Node FindChild(const xml::Node& parent, std::wstring_view name, std::wstring_view attribute,
                    std::wstring_view value);
xml::Node FindOrAppendChild(const xml::Node& parent, std::wstring_view name);

// The attribute is set only when both its name and its value are not empty.
xml::Node AppendChild(const xml::Node& parent, std::wstring_view name,
                      std::wstring_view attribute = {}, std::wstring_view value = {});

}  // namespace ovix::verlon
