#include "platform/plugin_host/data_node.h"

#include "common/com_utility/tag_string.h"

namespace ovix::plugin_host {

using com_utility::ToTag;
using com_utility::ViewOf;
namespace {

// Collects what a foreign node's Serialize hands over.
class TextCollector : public com::Object<IStringSetter> {
 public:
  STDMETHODIMP SetString(tagSTRING s) override {
    text.assign(ViewOf(s));
    return S_OK;
  }
  std::string text;
};

}  // namespace

std::optional<DataNodeContent> ContentOf(IDataNode* node) {
  if (!node) return std::nullopt;
  if (const auto own = com::Query<IDataNodeContent>(node)) return *own->content().Clone();
  const auto collector = com::Make<TextCollector>();
  if (FAILED(node->Serialize(collector.get()))) return std::nullopt;
  return ParseDataNode(collector->text);
}

STDMETHODIMP DataNode::SetName(tagSTRING name) {
  return com::Guard([&] {
    content_.name = ViewOf(name);
    return S_OK;
  });
}

STDMETHODIMP DataNode::GetName(IStringSetter* name) {
  if (!name) return E_POINTER;
  return name->SetString(ToTag(content_.name));
}

STDMETHODIMP DataNode::SetInt64(tagSTRING name, LONGLONG value) {
  return com::Guard([&] {
    content_.Set(ViewOf(name), int64_t{value});
    return S_OK;
  });
}

STDMETHODIMP DataNode::GetInt64(tagSTRING name, LONGLONG* value) {
  if (!value) return E_POINTER;
  const auto* found = content_.Find(ViewOf(name));
  const auto* number = found ? std::get_if<int64_t>(found) : nullptr;
  if (!number) return E_FAIL;
  *value = *number;
  return S_OK;
}

STDMETHODIMP DataNode::SetString(tagSTRING name, tagSTRING value) {
  return com::Guard([&] {
    content_.Set(ViewOf(name), std::string(ViewOf(value)));
    return S_OK;
  });
}

STDMETHODIMP DataNode::GetString(tagSTRING name, IStringSetter* value) {
  if (!value) return E_POINTER;
  const auto* found = content_.Find(ViewOf(name));
  const auto* text = found ? std::get_if<std::string>(found) : nullptr;
  if (!text) return E_FAIL;
  return value->SetString(ToTag(*text));
}

STDMETHODIMP DataNode::PutChild(tagSTRING name, IDataNode* child) {
  if (!child) return E_POINTER;
  return com::Guard([&] {
    auto copy = ContentOf(child);
    if (!copy) return E_FAIL;
    content_.Set(ViewOf(name), std::make_shared<DataNodeContent>(std::move(*copy)));
    return S_OK;
  });
}

STDMETHODIMP DataNode::GetChild(tagSTRING name, IDataNode** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  return com::Guard([&] {
    const auto* found = content_.Find(ViewOf(name));
    const auto* node = found ? std::get_if<std::shared_ptr<DataNodeContent>>(found) : nullptr;
    if (!node) return E_FAIL;
    const auto copy = com::Make<DataNode>();
    copy->content_ = *(*node)->Clone();
    return copy.CopyTo(child);
  });
}

STDMETHODIMP DataNode::Serialize(IStringSetter* text) {
  if (!text) return E_POINTER;
  return com::Guard([&] {
    const std::string serialized = SerializeDataNode(content_);
    return text->SetString(ToTag(serialized));
  });
}

STDMETHODIMP DataNode::Load(tagSTRING text) {
  return com::Guard([&] {
    auto parsed = ParseDataNode(ViewOf(text));
    if (!parsed) return E_FAIL;
    content_ = std::move(*parsed);
    return S_OK;
  });
}

STDMETHODIMP DataNode::CopyTo(IDataNode* target) {
  if (!target) return E_POINTER;
  return com::Guard([&] {
    if (const auto own = com::Query<IDataNodeContent>(target)) {
      own->content() = *content_.Clone();
      return S_OK;
    }
    const std::string serialized = SerializeDataNode(content_);
    return target->Load(ToTag(serialized));
  });
}

STDMETHODIMP DataNode::Clear() {
  content_.entries.clear();
  return S_OK;
}

}  // namespace ovix::plugin_host
