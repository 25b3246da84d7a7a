#pragma once

#include <windows.h>

#include <msxml.h>

#include <optional>
#include <string>
#include <vector>

#include "common/base/bytes.h"
#include "common/com/ptr.h"

// The toolchain declares the interface without its id.
__CRT_UUID_DECL(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E,
                0x60)

// XML through MSXML 3. The calling thread must be in a COM apartment.
namespace ovix::xml {

// A node, or none. Every method of a missing node answers "nothing", so paths can be chained.
class Node {
 public:
  Node() = default;
  explicit Node(com::Ptr<IXMLDOMNode> node) : node_(std::move(node)) {}

  explicit operator bool() const { return static_cast<bool>(node_); }
  IXMLDOMNode* get() const { return node_.get(); }

  DOMNodeType type() const;
  std::wstring name() const;
  // The name without its namespace prefix.
  std::wstring base_name() const;
  // The text of the node and everything below it.
  std::wstring text() const;
  // The node as markup.
  std::wstring markup() const;
  std::optional<std::wstring> Attribute(std::wstring_view name) const;

  // Children of every type, in order.
  std::vector<Node> Children() const;
  // The child elements of that name, and the first of them.
  std::vector<Node> Elements(std::wstring_view name) const;
  Node Element(std::wstring_view name) const;

  Node AppendElement(std::wstring_view name) const;
  // Puts a node made by this node's document before `before`, or last when that is missing.
  Node Insert(const Node& child, const Node& before) const;
  bool SetText(std::wstring_view text) const;
  bool SetAttribute(std::wstring_view name, std::wstring_view value) const;
  bool Remove() const;

 private:
  com::Ptr<IXMLDOMNode> node_;
};

// A document never fetches anything that its text refers to.
class Document : public Node {
 public:
  Document() = default;

  // Each gives a missing document on failure.
  static Document Create();
  static Document Parse(std::wstring_view text);
  // Bytes in the encoding that their mark or declaration names.
  static Document ParseBytes(base::ByteSpan bytes);
  // A DOM document that came from elsewhere, such as a node's owner.
  static Document Wrap(com::Ptr<IXMLDOMDocument> dom) { return Document(std::move(dom)); }

  Node root() const;

  // Each gives a node of this document that is in no place yet.
  Node NewProcessingInstruction(std::wstring_view target, std::wstring_view data) const;
  Node NewComment(std::wstring_view text) const;

  // In the encoding that the declaration names, or UTF-8.
  std::optional<base::Bytes> Serialize() const;

  IXMLDOMDocument* dom() const { return dom_.get(); }

 private:
  explicit Document(com::Ptr<IXMLDOMDocument> dom) : Node(dom), dom_(std::move(dom)) {}

  com::Ptr<IXMLDOMDocument> dom_;
};

}  // namespace ovix::xml
