#pragma once

#include <memory>

#include "common/com/object.h"
#include "common/interfaces/engine_plugin.h"
#include "platform/plugin_host/data_node_text.h"

namespace ovix::plugin_host {

// How the host recognises its own nodes behind an IDataNode, to copy them without the text form.
struct IDataNodeContent : IUnknown {
  virtual DataNodeContent& content() = 0;
};

}  // namespace ovix::plugin_host

__CRT_UUID_DECL(ovix::plugin_host::IDataNodeContent, 0xc57a0e61, 0x5b0d, 0x4e8e, 0x9a, 0x4b, 0x7f,
                0x1d, 0x2c, 0x3b, 0x4a, 0x59)

namespace ovix::plugin_host {

// The engine's data node. Nodes are made and used on the frame thread.
class DataNode : public com::Object<IDataNode, IDataNodeContent> {
 public:
  DataNode() = default;

  DataNodeContent& content() override { return content_; }

  STDMETHODIMP SetName(tagSTRING name) override;
  STDMETHODIMP GetName(IStringSetter* name) override;
  STDMETHODIMP SetInt64(tagSTRING name, LONGLONG value) override;
  STDMETHODIMP GetInt64(tagSTRING name, LONGLONG* value) override;
  STDMETHODIMP SetString(tagSTRING name, tagSTRING value) override;
  STDMETHODIMP GetString(tagSTRING name, IStringSetter* value) override;
  STDMETHODIMP PutChild(tagSTRING name, IDataNode* child) override;
  STDMETHODIMP GetChild(tagSTRING name, IDataNode** child) override;
  STDMETHODIMP Serialize(IStringSetter* text) override;
  STDMETHODIMP Load(tagSTRING text) override;
  STDMETHODIMP CopyTo(IDataNode* target) override;
  STDMETHODIMP Clear() override;

 private:
  DataNodeContent content_;
};

// The content of any node: the host's own directly, another's through its text form.
std::optional<DataNodeContent> ContentOf(IDataNode* node);

}  // namespace ovix::plugin_host
