#include "marlet/core/xml_node.h"

namespace ovix::marlet {

std::wstring EscapeAmpersands(std::wstring_view text) {
  constexpr std::wstring_view kOpen = L"<![CDATA[";
  constexpr std::wstring_view kClose = L"]]>";
  std::wstring escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(kOpen)) {
      const size_t close = text.find(kClose, i + kOpen.size());
      const size_t end = close == text.npos ? text.size() : close + kClose.size();
      escaped += text.substr(i, end - i);
      i = end;
    } else {
      if (text[i] == L'&') {
        escaped += L"&amp;";
      } else {
        escaped += text[i];
      }
      ++i;
    }
  }
  return escaped;
}

bool XmlNode::IsNamed() const {
  std::wstring name;
  return GetNodeName(name) && name == name_;
}

bool XmlNode::LoadXML(std::wstring_view text, std::wstring_view root_name) {
  node_ = {};
  document_ = xml::Document::Parse(EscapeAmpersands(text));
  if (!document_) return false;
  node_ = document_.root();
  name_ = root_name;
  return static_cast<bool>(node_);
}

bool XmlNode::GetNodeName(std::wstring& out) const {
  out.clear();
  if (!node_) return false;
  out = node_.name();
  return true;
}

bool XmlNode::GetChildOfType(DOMNodeType type, std::wstring& out) const {
  out.clear();
  if (!node_) return false;
  const std::vector<xml::Node> children = node_.Children();
  bool found = children.empty();
  for (const xml::Node& child : children) {
    if (child.type() != type) continue;
    out = child.text();
    found = true;
  }
  return found;
}

bool XmlNode::GetChildText(std::wstring& out) const {
  return GetChildOfType(NODE_TEXT, out);
}

bool XmlNode::GetChildCData(std::wstring& out) const {
  return GetChildOfType(NODE_CDATA_SECTION, out);
}

}  // namespace ovix::marlet
