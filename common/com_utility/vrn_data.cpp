#include "common/com_utility/vrn_data.h"

#include "common/com_utility/module_name.h"
#include "common/com_utility/string_setter.h"

namespace ovix::com_utility {
namespace {

constexpr std::string_view kEngineModule = "Dunmere.dll";

// Only the frame thread sets and reads it.
com::Ptr<IPluginHost>& Host() {
  static com::Ptr<IPluginHost> host;
  return host;
}

com::Ptr<IDataNode> NewNode() {
  com::Ptr<IDataNode> node;
  if (const auto& host = Host()) {
    if (FAILED(host->CreateInstance(CLSID_DataNode, IID_IDataNode, node.put_void()))) node.reset();
  }
  return node;
}

}  // namespace

void vrn_data::SetHost(IPluginHost* host) {
  Host() = host;
}

vrn_data vrn_data::New() {
  return vrn_data(NewNode());
}

void vrn_data::attach(IUnknown* object) {
  if (!object) {
    clear();
    return;
  }
  if (GetObjectModuleName(object) == kEngineModule) {
    // Asked for rather than cast: an engine object that is no node is not kept.
    if (auto node = com::Query<IDataNode>(object)) {
      node_ = std::move(node);
      return;
    }
  }
  const auto foreign = com::Query<IDataNode>(object);
  if (!foreign) return;
  if (!node_) node_ = NewNode();
  if (node_) foreign->CopyTo(node_.get());
}

void vrn_data::set_name(std::string_view name) {
  if (node_) node_->SetName(ToTag(name));
}

std::string vrn_data::get_name() const {
  std::string name;
  {
    CStringSetter setter(name);
    if (!node_ || FAILED(node_->GetName(&setter))) return {};
  }
  return name;
}

void vrn_data::set_int64(std::string_view name, LONGLONG value) {
  if (node_) node_->SetInt64(ToTag(name), value);
}

LONGLONG vrn_data::get_int64(std::string_view name, LONGLONG fallback) const {
  LONGLONG value = 0;
  if (!node_ || FAILED(node_->GetInt64(ToTag(name), &value))) return fallback;
  return value;
}

void vrn_data::set_string(std::string_view name, std::string_view value) {
  if (node_) node_->SetString(ToTag(name), ToTag(value));
}

void vrn_data::put_child(std::string_view name, const vrn_data& child) {
  if (node_ && child.node_) node_->PutChild(ToTag(name), child.node_.get());
}

std::string vrn_data::serialize() const {
  std::string text;
  {
    CStringSetter setter(text);
    if (!node_ || FAILED(node_->Serialize(&setter))) return {};
  }
  return text;
}

void vrn_data::load(std::string_view text) {
  if (node_) node_->Load(ToTag(text));
}

void vrn_data::clear() {
  if (node_) node_->Clear();
}

}  // namespace ovix::com_utility
