/*
 * Exercises the wrapper against the real MSXML parser: building and saving, inserting at chosen
 * places, decoding bytes by their declared encoding, and refusing malformed input.
 */
#include "common/xml/document.h"

#include <gtest/gtest.h>

namespace ovix::xml {
namespace {

TEST(XmlDocumentTest, WhatIsBuiltIsReadBack) {
  const Document built = Document::Create();
  const Node song = built.AppendElement(L"list").AppendElement(L"song");
  // Angle brackets, the ampersand and the quotes must be escaped on saving, or the parse below
  // would fail or change them.
  ASSERT_TRUE(song.SetText(L"月光 <R&B>") && song.SetAttribute(L"id", L"\"7\""));
  // This second song is removed at once, which is why one is counted after reading back.
  ASSERT_TRUE(built.root().AppendElement(L"song").Remove());

  const Document read = Document::ParseBytes(built.Serialize().value());
  ASSERT_EQ(read.root().Elements(L"song").size(), 1u);
  EXPECT_EQ(read.root().Element(L"song").text(), L"月光 <R&B>");
  EXPECT_EQ(read.root().Element(L"song").Attribute(L"id"), L"\"7\"");
  EXPECT_EQ(read.root().Element(L"none").Element(L"deeper").Attribute(L"id"), std::nullopt);
}

TEST(XmlDocumentTest, NodesAreInsertedWhereAsked) {
  const Document document = Document::Parse(L"<list/>");
  const Node first = document.Insert(document.NewComment(L"c"), document.root());
  ASSERT_TRUE(first);
  // Goes before the comment, as an XML declaration must stand first. The top level is then
  // instruction, comment, list: three children, since the "last" comment lands inside the list.
  ASSERT_TRUE(document.Insert(document.NewProcessingInstruction(L"xml", L"version='1.0'"), first));
  ASSERT_TRUE(document.root().Insert(document.NewComment(L"last"), Node()));
  const std::vector<Node> children = document.Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].type(), NODE_PROCESSING_INSTRUCTION);
  EXPECT_EQ(children[1].markup(), L"<!--c-->");
  EXPECT_EQ(document.root().Children().at(0).type(), NODE_COMMENT);
  ASSERT_TRUE(first.Remove());
  for (const Node& child : document.Children()) EXPECT_NE(child.type(), NODE_COMMENT);
}

TEST(XmlDocumentTest, BytesAreReadInTheEncodingThatTheirDeclarationNames) {
  // D4 followed by C2 isn't valid UTF-8, so the text can only come out right if the declaration is
  // obeyed.
  const Document document =
      Document::ParseBytes(base::AsBytes("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"
                                         "<a>\xD4\xC2\xB9\xE2</a>"));
  ASSERT_TRUE(document);
  EXPECT_EQ(document.root().text(), L"月光");
}

TEST(XmlDocumentTest, MalformedTextGivesNoDocument) {
  // Nothing at all, text without a root element, and tags closed in the wrong order.
  for (const wchar_t* text : {L"", L"plain", L"<a><b></a>"}) EXPECT_FALSE(Document::Parse(text));
}

}  // namespace
}  // namespace ovix::xml
