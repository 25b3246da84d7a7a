#pragma once

#include "verlon/history_binding.h"

namespace ovix::verlon {

// The base of the enumerators: a bound element whose child elements are handed out in order. The
// position counts the children as they are at each call, so elements added meanwhile are seen.
template <class Enumerator, class... More>
class HistoryEnumerator
    : public com::Object<com::Chain<Enumerator, IVrnUpdateEnumBase>, More..., IVrnHistoryNode> {
 public:
  void Bind(xml::Node node, std::shared_ptr<HistoryFile> file) {
    binding_.Bind(std::move(node), std::move(file));
    next_ = 0;
  }

  STDMETHODIMP Reset() override {
    if (!binding_.bound()) return E_FAIL;
    next_ = 0;
    return S_OK;
  }

  STDMETHODIMP BindNode(IUnknown* node, BSTR history_path) override {
    next_ = 0;
    return binding_.BindFromClient(node, history_path);
  }

 protected:
  // Null at the end, which rewinds.
  xml::Node NextChild() {
    std::vector<xml::Node> children = binding_.node().Children();
    std::erase_if(children, [](const xml::Node& child) { return child.type() != NODE_ELEMENT; });
    if (next_ >= children.size()) {
      next_ = 0;
      return {};
    }
    return children[next_++];
  }

  HistoryBinding binding_;

 private:
  size_t next_ = 0;
};

}  // namespace ovix::verlon
