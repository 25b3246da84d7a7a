#include <gtest/gtest.h>

#include <regex>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/interfaces/verlon.h"
#include "common/xml/document.h"

namespace ovix::verlon {
namespace {

using com::Bstr;
using com::Ptr;

// The text without the line breaks and indents that the DOM may add.
template <class Text>
Text Unindented(Text text) {
  std::erase_if(text, [](auto c) { return c == '\r' || c == '\n' || c == '\t'; });
  return text;
}

// What the receiver of the stream gets: its bytes, after which it frees the memory.
std::string TakeBytes(IVrnRPCParamData* request) {
  Ptr<IStream> stream;
  EXPECT_EQ(request->FormatToStream(stream.put()), S_OK);
  if (!stream) return {};
  STATSTG status;
  HGLOBAL memory = nullptr;
  EXPECT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(GetHGlobalFromStream(stream.get(), &memory), S_OK);
  std::string bytes(static_cast<const char*>(GlobalLock(memory)), status.cbSize.LowPart);
  GlobalUnlock(memory);
  stream.reset();
  GlobalFree(memory);
  return bytes;
}

class RequestTest : public testing::Test {
 protected:
  void SetUp() override { DeleteFileW(path_.c_str()); }

  Ptr<IVrnProductInfo> Product(const wchar_t* name, const wchar_t* version) {
    Ptr<IVrnProductInfo> product;
    EXPECT_EQ(history_->GetMainProduct(product.put()), S_OK);
    product->SetName(Bstr(name).get());
    product->SetVersion(Bstr(version).get());
    return product;
  }

  const std::wstring path_ = base::ProgramFolder() + L"history.xml";
  const Ptr<IVrnLocalHistory> history_ =
      com::CreateInstance<IVrnLocalHistory>(CLSID_VrnLocalHistory);
  const Ptr<IVrnRPCParamData> request_ =
      com::CreateInstance<IVrnRPCParamData>(CLSID_VrnUpdateProtocol);
};

TEST_F(RequestTest, AnEmptyRequestHasItsSkeletonAndTheLengthOfItsText) {
  ASSERT_TRUE(request_);
  const std::string bytes = TakeBytes(request_.get());
  std::smatch head;
  ASSERT_TRUE(std::regex_search(bytes, head,
                                std::regex("^<\\?xml version=.1\\.0.\\?>\r\n"
                                           "<!--\\[(\\d{10})\\]-->\r\n")))
      << bytes;
  const std::string rest = head.suffix();
  EXPECT_EQ(std::stoul(head[1]), rest.size());
  EXPECT_EQ(Unindented(rest),
            "<config langid=\"0804\" ver=\"1.0\"><param peerid=\"FFFFFFFFFFFFFFFFF\" type=\"0\"/>"
            "<Info/><productlist/></config>");
  EXPECT_EQ(TakeBytes(request_.get()), bytes);
}

TEST_F(RequestTest, ProductsAreListedWithEveryPackOfTheirCurrentList) {
  const auto main = Product(L"播放器", L"2.0");
  Ptr<IVrnPackList> list;
  ASSERT_EQ(main->CreatePackList(list.put()), S_OK);
  ASSERT_EQ(list->SetListVer(Bstr(L"2.0").get()), S_OK);
  for (const wchar_t* id : {L"7", L"8"}) {
    Ptr<IVrnPackInfo> pack;
    ASSERT_EQ(list->CreatePack(pack.put()), S_OK);
    ASSERT_EQ(pack->SetPackID(Bstr(id).get()), S_OK);
  }
  // The product's enumerator is shared, and someone has moved it on.
  Ptr<IVrnPackEnum> packs;
  ASSERT_EQ(main->GetPackEnum(packs.put()), S_OK);
  Ptr<IUnknown> first;
  ASSERT_EQ(packs->MoveNext(first.put()), S_OK);

  const auto without_packs = Product(L"Codec", L"1");
  const auto update = request_.As<IVrnUpdateProtocol>();
  ASSERT_EQ(update->AddProduct(main.get()), S_OK);
  ASSERT_EQ(update->AddProduct(without_packs.get()), S_OK);
  ASSERT_EQ(update->AddProduct(main.get()), S_OK);

  const std::string bytes = TakeBytes(request_.get());
  const std::wstring text = base::ToWide(bytes, CP_THREAD_ACP);
  const std::wstring listed =
      L"<product name=\"播放器\" version=\"2.0\"><packet packid=\"7\"/><packet packid=\"8\"/>"
      L"</product>";
  EXPECT_NE(
      Unindented(text).find(L"<productlist>" + listed + L"<product name=\"Codec\" version=\"1\"/>" +
                            listed + L"</productlist>"),
      std::wstring::npos)
      << bytes;
  // Sent in the thread's code page, while the comment counts characters.
  const size_t rest = text.find(L"<config");
  EXPECT_EQ(text.substr(text.find(L"[") + 1, 10),
            base::Format(L"%010d", static_cast<int>(text.size() - rest)));
  // Two bytes for each of the six Chinese characters.
  EXPECT_EQ(bytes.size(), text.size() + 6);
}

}  // namespace
}  // namespace ovix::verlon
