/*
 * Wraps MSXML's COM calls so that a failure shows as an empty value, a missing node or false, and
 * no HRESULT reaches the caller. A node holds one interface pointer, tests it before use and asks
 * for a more specific interface where an operation needs one. Both parsing paths start from
 * `Create`, whose settings must be in place before anything is loaded. Bytes go in and out through
 * a memory stream, which has to be rewound between filling and reading it.
 */
#include "common/xml/document.h"

#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/variant.h"

// The toolchain declares these interfaces without their ids.
__CRT_UUID_DECL(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                0x3E, 0x60)
__CRT_UUID_DECL(IXMLDOMElement, 0x2933BF86, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                0x3E, 0x60)

namespace ovix::xml {
namespace {

// CLSID_DOMDocument30, which no import library of the toolchain defines.
constexpr CLSID kDomDocument30 = {
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};

// `get` picks the property getter, so one null check serves them all. The HRESULT is dropped: a
// getter that fails reads like an empty property.
std::wstring TextProperty(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
  com::Bstr text;
  if (node) (node->*get)(text.put());
  return text.str();
}

com::Ptr<IStream> NewStream() {
  com::Ptr<IStream> stream;
  // TRUE makes the stream own its memory and free it on the last release. Callers test for null,
  // since the result isn't checked here.
  CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
  return stream;
}

// The VARIANT takes no reference, so it must not be cleared, and the stream has to outlive the
// call it is passed to.
VARIANT Borrow(IStream* stream) {
  VARIANT value{};
  value.vt = VT_UNKNOWN;
  value.punkVal = stream;
  return value;
}

// Reading and writing share one position. After a write it stands at the end, where a reader would
// find nothing.
bool Rewind(IStream* stream) {
  return SUCCEEDED(stream->Seek({}, STREAM_SEEK_SET, nullptr));
}

}  // namespace

DOMNodeType Node::type() const {
  DOMNodeType type = NODE_INVALID;
  if (node_) node_->get_nodeType(&type);
  return type;
}

std::wstring Node::name() const {
  return TextProperty(get(), &IXMLDOMNode::get_nodeName);
}

std::wstring Node::base_name() const {
  return TextProperty(get(), &IXMLDOMNode::get_baseName);
}

std::wstring Node::text() const {
  return TextProperty(get(), &IXMLDOMNode::get_text);
}

std::wstring Node::markup() const {
  return TextProperty(get(), &IXMLDOMNode::get_xml);
}

std::optional<std::wstring> Node::Attribute(std::wstring_view name) const {
  // Only elements answer to this interface, so a comment, a text node or the document itself has
  // no attributes here.
  const auto element = node_.As<IXMLDOMElement>();
  com::Variant value;
  if (element) element->getAttribute(com::Bstr(name).get(), value.put());
  return std::optional<std::wstring>(com::TextOf(value.get()));
}

std::vector<Node> Node::Children() const {
  std::vector<Node> children;
  com::Ptr<IXMLDOMNode> child;
  if (node_) node_->get_firstChild(child.put());
  while (child) {
    children.emplace_back(child);
    // The sibling is asked of the stored copy because `child` is being overwritten by the same
    // call. After the last sibling it becomes null, which ends the loop.
    children.back().node_->get_nextSibling(child.put());
  }
  return children;
}

// Compares the full name, prefix included and case-sensitive: `<a:song>` doesn't match "song". The
// list is a snapshot, so removing nodes while walking it is fine.
std::vector<Node> Node::Elements(std::wstring_view name) const {
  std::vector<Node> elements = Children();
  std::erase_if(elements, [&](const Node& node) {
    return node.type() != NODE_ELEMENT || node.name() != name;
  });
  return elements;
}

Node Node::Element(std::wstring_view name) const {
  const std::vector<Node> elements = Elements(name);
  return elements.empty() ? Node() : elements.front();
}

Node Node::AppendElement(std::wstring_view name) const {
  auto document = node_.As<IXMLDOMDocument>();
  // A document has no owner document, so it is tried as the document itself first; other nodes ask
  // their owner. Appending to a document makes its root element, and a second root is refused,
  // giving a missing node.
  if (node_ && !document) node_->get_ownerDocument(document.put());
  com::Ptr<IXMLDOMElement> element;
  if (document) document->createElement(com::Bstr(name).get(), element.put());
  com::Ptr<IXMLDOMNode> appended;
  if (element) node_->appendChild(element.get(), appended.put());
  return Node(appended);
}

Node Node::Insert(const Node& child, const Node& before) const {
  VARIANT place{};
  // An empty VARIANT makes insertBefore append at the end. Otherwise `before` must be a child of
  // this node. `place` only borrows the pointer, so it is never cleared.
  place.vt = before ? VT_UNKNOWN : VT_EMPTY;
  place.punkVal = before.get();
  com::Ptr<IXMLDOMNode> inserted;
  if (node_ && child) node_->insertBefore(child.get(), place, inserted.put());
  return Node(inserted);
}

// Replaces everything below the node with this text. It is taken literally: "<b>" becomes three
// characters, not an element.
bool Node::SetText(std::wstring_view text) const {
  return node_ && SUCCEEDED(node_->put_text(com::Bstr(text).get()));
}

bool Node::SetAttribute(std::wstring_view name, std::wstring_view value) const {
  const auto element = node_.As<IXMLDOMElement>();
  return element &&
         SUCCEEDED(element->setAttribute(com::Bstr(name).get(), com::Variant::Text(value).get()));
}

// Removal goes through the parent, so a node that is in no place yet gives false. The root element
// works too, as its parent is the document.
bool Node::Remove() const {
  com::Ptr<IXMLDOMNode> parent;
  if (node_) node_->get_parentNode(parent.put());
  com::Ptr<IXMLDOMNode> removed;
  return parent && SUCCEEDED(parent->removeChild(get(), removed.put()));
}

Document Document::Create() {
  const auto dom = com::CreateInstance<IXMLDOMDocument>(kDomDocument30);
  if (!dom) return {};
  // Loading must finish before the call returns, because the parse result is read straight
  // afterwards.
  dom->put_async(VARIANT_FALSE);
  dom->put_resolveExternals(VARIANT_FALSE);
  dom->put_validateOnParse(VARIANT_FALSE);
  return Document(dom);
}

Document Document::Parse(std::wstring_view text) {
  const Document document = Create();
  VARIANT_BOOL parsed = VARIANT_FALSE;
  if (document) document.dom_->loadXML(com::Bstr(text).get(), &parsed);
  // The flag decides, not the HRESULT: malformed text gives S_FALSE, which SUCCEEDED would accept.
  return parsed ? document : Document();
}

Document Document::ParseBytes(base::ByteSpan bytes) {
  const Document document = Create();
  const com::Ptr<IStream> stream = NewStream();
  VARIANT_BOOL parsed = VARIANT_FALSE;
  // The parser gets the raw bytes through a stream so that it can work out the encoding itself.
  // The write has to come before the rewind, and the rewind before the load.
  if (document && stream && !bytes.empty() &&
      SUCCEEDED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr)) &&
      Rewind(stream.get())) {
    document.dom_->load(Borrow(stream.get()), &parsed);
  }
  return parsed ? document : Document();
}

Node Document::root() const {
  com::Ptr<IXMLDOMElement> element;
  if (dom_) dom_->get_documentElement(element.put());
  return Node(element);
}

Node Document::NewProcessingInstruction(std::wstring_view target, std::wstring_view data) const {
  com::Ptr<IXMLDOMProcessingInstruction> instruction;
  if (dom_) {
    dom_->createProcessingInstruction(com::Bstr(target).get(), com::Bstr(data).get(),
                                      instruction.put());
  }
  return Node(com::Ptr<IXMLDOMNode>(instruction.get()));
}

Node Document::NewComment(std::wstring_view text) const {
  com::Ptr<IXMLDOMComment> comment;
  if (dom_) dom_->createComment(com::Bstr(text).get(), comment.put());
  return Node(com::Ptr<IXMLDOMNode>(comment.get()));
}

std::optional<base::Bytes> Document::Serialize() const {
  const com::Ptr<IStream> stream = NewStream();
  STATSTG status;
  // The order matters: save fills the stream, Stat then measures it, and the rewind lets Read
  // start at the first byte. STATFLAG_NONAME leaves no name string to free.
  if (!dom_ || !stream || FAILED(dom_->save(Borrow(stream.get()))) ||
      FAILED(stream->Stat(&status, STATFLAG_NONAME)) || !Rewind(stream.get())) {
    return std::nullopt;
  }
  base::Bytes bytes(status.cbSize.LowPart);
  if (FAILED(stream->Read(bytes.data(), status.cbSize.LowPart, nullptr))) return std::nullopt;
  return bytes;
}

}  // namespace ovix::xml
