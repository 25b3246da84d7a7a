#pragma once

#include <string>
#include <string_view>

#include "common/com/ptr.h"
#include "common/interfaces/engine_plugin.h"

namespace ovix::com_utility {

// One of the engine's data nodes, or none. Every call on an empty wrapper does nothing and reads
// give their defaults, so a host without the node class costs the report its data only.
class vrn_data {
 public:
  // The host that makes new nodes, set between InitPlugin and UninitPlugin.
  static void SetHost(IPluginHost* host);

  vrn_data() = default;

  // A fresh node of the engine's class; empty when the host can't make one.
  static vrn_data New();

  // Takes report data from another component. The engine's own nodes are kept as they are;
  // anything else is copied into a fresh engine node, so no foreign object is kept.
  void attach(IUnknown* object);

  IDataNode* node() const { return node_.get(); }
  explicit operator bool() const { return static_cast<bool>(node_); }

  void set_name(std::string_view name);
  std::string get_name() const;
  void set_int64(std::string_view name, LONGLONG value);
  LONGLONG get_int64(std::string_view name, LONGLONG fallback) const;
  void set_string(std::string_view name, std::string_view value);
  void put_child(std::string_view name, const vrn_data& child);
  std::string serialize() const;
  void load(std::string_view text);
  void clear();

 private:
  explicit vrn_data(com::Ptr<IDataNode> node) : node_(std::move(node)) {}

  com::Ptr<IDataNode> node_;
};

}  // namespace ovix::com_utility
