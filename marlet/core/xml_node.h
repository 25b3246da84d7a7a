#pragma once

#include <windows.h>

#include <msxml.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/com/apartment.h"
#include "common/xml/document.h"

namespace ovix::marlet {

// Every '&' outside CDATA sections written as "&amp;": the online answers hold raw '&' in their
// urls, so an entity reference in them stays literal.
std::wstring EscapeAmpersands(std::wstring_view text);

// One node of an online answer, or the document of the last answer loaded.
class XmlNode {
 public:
  XmlNode() = default;
  XmlNode(xml::Node node, std::wstring name) : node_(std::move(node)), name_(std::move(name)) {}
  virtual ~XmlNode() = default;

  // Whether the node's name is the expected one.
  virtual bool IsNamed() const;
  // Replaces what an earlier load held. False for malformed text or a document without element.
  virtual bool LoadXML(std::wstring_view text, std::wstring_view root_name);

  bool GetNodeName(std::wstring& out) const;
  // The text of the last child of that type; an element without children gives an empty text.
  // False when neither holds.
  bool GetChildText(std::wstring& out) const;
  bool GetChildCData(std::wstring& out) const;

  std::vector<xml::Node> Children() const { return node_.Children(); }
  const xml::Node& node() const { return node_; }

 private:
  bool GetChildOfType(DOMNodeType type, std::wstring& out) const;

  com::Apartment apartment_;
  xml::Document document_;
  xml::Node node_;
  std::wstring name_;
};

}  // namespace ovix::marlet
