#include "common/xml/document.h"

#include <gtest/gtest.h>

namespace ovix::xml {
namespace {

TEST(XmlDocumentTest, WhatIsBuiltIsReadBack) {
  const Document built = Document::Create();
  const Node song = built.AppendElement(L"list").AppendElement(L"song");
  ASSERT_TRUE(song.SetText(L"月光 <R&B>") && song.SetAttribute(L"id", L"\"7\""));
  ASSERT_TRUE(built.root().AppendElement(L"song").Remove());

  const Document read = Document::ParseBytes(built.Serialize().value());
  ASSERT_EQ(read.root().Elements(L"song").size(), 1u);
  EXPECT_EQ(read.root().Element(L"song").text(), L"月光 <R&B>");
  EXPECT_EQ(read.root().Element(L"song").Attribute(L"id"), L"\"7\"");
  EXPECT_EQ(read.root().Element(L"none").Element(L"deeper").Attribute(L"id"), std::nullopt);
}

TEST(XmlDocumentTest, MalformedTextGivesNoDocument) {
  for (const wchar_t* text : {L"", L"plain", L"<a><b></a>"}) EXPECT_FALSE(Document::Parse(text));
}

}  // namespace
}  // namespace ovix::xml
