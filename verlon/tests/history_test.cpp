#include <gtest/gtest.h>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/variant.h"
#include "common/interfaces/verlon.h"
#include "common/xml/document.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace ovix::verlon {
namespace {

using com::Bstr;
using com::Ptr;
using com::Variant;

std::wstring NameOf(IVrnProductInfo* product) {
  Bstr name;
  product->GetName(name.put());
  return name.str();
}

std::wstring VersionOf(IVrnProductInfo* product) {
  Bstr version;
  product->GetVersion(version.put());
  return version.str();
}

std::optional<std::wstring> PropertyOf(IVrnProductInfo* product, const wchar_t* name) {
  Variant value;
  if (product->GetProperty(Bstr(name).get(), value.put()) != S_OK) return std::nullopt;
  return std::wstring(com::TextOf(value.get()).value_or(L"<not text>"));
}

// Every item up to the first call that hands out none.
template <class Item, class Enumerator>
std::vector<Ptr<Item>> Drain(Enumerator* items) {
  std::vector<Ptr<Item>> all;
  Ptr<IUnknown> item;
  while (items->MoveNext(item.put()) == S_OK) all.push_back(item.As<Item>());
  return all;
}

// The names that the calls hand out, and "-" where one hands out nothing.
template <class Enumerator>
std::vector<std::wstring> Names(Enumerator* items, int calls) {
  std::vector<std::wstring> names;
  for (int call = 0; call < calls; ++call) {
    Ptr<IUnknown> item;
    const HRESULT result = items->MoveNext(item.put());
    names.push_back(result == S_OK ? NameOf(item.As<IVrnProductInfo>().get()) : L"-");
  }
  return names;
}

std::vector<std::wstring> PackIds(IVrnPackEnum* packs) {
  std::vector<std::wstring> ids;
  for (const auto& pack : Drain<IVrnPackInfo>(packs)) {
    Bstr id;
    pack->GetPackID(id.put());
    ids.push_back(id.str());
  }
  return ids;
}

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path_.c_str());
    DeleteFileW((path_ + L".damaged").c_str());
  }

  Ptr<IVrnProductInfo> MainProduct(IVrnLocalHistory* history) {
    Ptr<IVrnProductInfo> product;
    EXPECT_EQ(history->GetMainProduct(product.put()), S_OK);
    return product;
  }

  Ptr<IVrnLocalHistory> NewHistory() {
    return com::CreateInstance<IVrnLocalHistory>(CLSID_VrnLocalHistory);
  }

  xml::Document SavedDocument() {
    return xml::Document::ParseBytes(base::AsBytes(test::ReadWholeFile(path_)));
  }

  const test::TemporaryFolder folder_;
  // Beside the library, which lies in the program folder.
  const std::wstring path_ = base::ProgramFolder() + L"history.xml";
};

TEST_F(HistoryTest, AHistoryWrittenByOneProcessIsEnumeratedByAnother) {
  const std::wstring sub_path = folder_ / L"codec history.xml";
  test::Process writer(test::FixturePath(L"verlon_writer.exe"), L'"' + sub_path + L'"');
  ASSERT_EQ(writer.WaitForExit(), 0u);

  const auto history = NewHistory();
  ASSERT_TRUE(history);
  const auto main = MainProduct(history.get());
  EXPECT_EQ(NameOf(main.get()), L"Ovix");
  EXPECT_EQ(VersionOf(main.get()), L"3.1");
  EXPECT_EQ(PropertyOf(main.get(), L"Channel"), L"频道 7");

  Ptr<IVrnPackEnum> packs;
  ASSERT_EQ(main->GetPackEnum(packs.put()), S_OK);
  const auto all_packs = Drain<IVrnPackInfo>(packs.get());
  ASSERT_EQ(all_packs.size(), 2u);
  Variant size;
  EXPECT_EQ(all_packs[1]->GetPackInfo(Bstr(L"size").get(), size.put()), S_OK);
  EXPECT_EQ(com::TextOf(size.get()), L"p2");
  EXPECT_EQ(PackIds(packs.get()), (std::vector<std::wstring>{L"p1", L"p2"}));

  Ptr<IVrnProductEnum> subs;
  ASSERT_EQ(main->GetSubProductEnum(subs.put()), S_OK);
  const auto all_subs = Drain<IVrnProductInfo>(subs.get());
  ASSERT_EQ(all_subs.size(), 1u);
  EXPECT_EQ(NameOf(all_subs[0].get()), L"Codec");
  EXPECT_EQ(VersionOf(all_subs[0].get()), L"2.0");
  EXPECT_EQ(PropertyOf(all_subs[0].get(), L"TempPath"), std::nullopt);
  EXPECT_EQ(SavedDocument().root().Element(L"SubProducts").Element(L"Module").text(), sub_path);
}

TEST_F(HistoryTest, PropertiesAppendAndTemporaryOnesComeFirst) {
  const auto main = MainProduct(NewHistory().get());
  for (const wchar_t* text : {L"first", L"second"}) {
    ASSERT_EQ(main->SetProperty(Bstr(L"Skin").get(), Variant::Text(text).get(), 0), S_OK);
  }
  ASSERT_EQ(main->SetProperty(Bstr(L"Count").get(), Variant::Integer(VT_I4, 3).get(), 0), S_OK);
  EXPECT_EQ(PropertyOf(main.get(), L"Skin"), L"first");
  EXPECT_EQ(PropertyOf(main.get(), L"Count"), L"");
  EXPECT_EQ(SavedDocument().root().Elements(L"Skin").size(), 2u);

  ASSERT_EQ(main->SetProperty(Bstr(L"Skin").get(), Variant::Text(L"temporary").get(), 1), S_OK);
  EXPECT_EQ(PropertyOf(main.get(), L"Skin"), L"temporary");
  EXPECT_EQ(PropertyOf(main.get(), L"Missing"), std::nullopt);
  EXPECT_EQ(SavedDocument().root().Elements(L"Skin").size(), 2u);
}

TEST_F(HistoryTest, SubProductsAreCorrectedOnlyWhenAsked) {
  const auto main = MainProduct(NewHistory().get());
  Ptr<IVrnProductEnum> none;
  // No sub-products yet: success, and no enumerator.
  EXPECT_EQ(main->GetSubProductEnum(none.put()), S_OK);
  EXPECT_FALSE(none);

  const std::wstring first_path = folder_ / L"a.xml";
  const std::wstring second_path = folder_ / L"b.xml";
  Ptr<IVrnProductInfo> sub;
  ASSERT_EQ(main->CreateProduct(Bstr(first_path).get(), sub.put()), S_OK);
  ASSERT_EQ(sub->SetName(Bstr(L"Codec").get()), S_OK);
  ASSERT_EQ(sub->SetVersion(Bstr(L"1").get()), S_OK);
  ASSERT_EQ(main->InsertSubProduct(sub.get(), 0), S_OK);

  Ptr<IVrnProductInfo> newer;
  ASSERT_EQ(main->CreateProduct(Bstr(second_path).get(), newer.put()), S_OK);
  ASSERT_EQ(newer->SetName(Bstr(L"Codec").get()), S_OK);
  ASSERT_EQ(newer->SetVersion(Bstr(L"2").get()), S_OK);
  EXPECT_EQ(main->InsertSubProduct(newer.get(), 0), S_FALSE);
  const auto module = [&] {
    return SavedDocument().root().Element(L"SubProducts").Element(L"Module");
  };
  EXPECT_EQ(module().Attribute(L"ver"), L"1");
  EXPECT_EQ(module().text(), first_path);

  ASSERT_EQ(main->InsertSubProduct(newer.get(), 1), S_OK);
  EXPECT_EQ(module().Attribute(L"ver"), L"2");
  EXPECT_EQ(module().text(), second_path);
  EXPECT_EQ(SavedDocument().root().Element(L"SubProducts").Elements(L"Module").size(), 1u);

  // A module that its file contradicts is skipped, and the enumeration goes on past it.
  Ptr<IVrnProductInfo> other;
  ASSERT_EQ(main->CreateProduct(Bstr(folder_ / L"c.xml").get(), other.put()), S_OK);
  ASSERT_EQ(other->SetName(Bstr(L"Skin").get()), S_OK);
  ASSERT_EQ(main->InsertSubProduct(other.get(), 0), S_OK);
  ASSERT_EQ(other->SetName(Bstr(L"Renamed").get()), S_OK);
  Ptr<IVrnProductInfo> last;
  ASSERT_EQ(main->CreateProduct(Bstr(folder_ / L"d.xml").get(), last.put()), S_OK);
  ASSERT_EQ(last->SetName(Bstr(L"Lyrics").get()), S_OK);
  ASSERT_EQ(main->InsertSubProduct(last.get(), 0), S_OK);

  Ptr<IVrnProductEnum> subs;
  ASSERT_EQ(main->GetSubProductEnum(subs.put()), S_OK);
  // The skip, then the end; after the end the next call starts again at the first.
  EXPECT_EQ(Names(subs.get(), 5),
            (std::vector<std::wstring>{L"Codec", L"-", L"Lyrics", L"-", L"Codec"}));
}

TEST_F(HistoryTest, ThePackEnumeratorIsTheCurrentListAtTheFirstCallAndStaysIt) {
  const auto history = NewHistory();
  const auto main = MainProduct(history.get());
  ASSERT_EQ(main->SetVersion(Bstr(L"1.0").get()), S_OK);
  Ptr<IVrnPackEnum> packs;
  EXPECT_EQ(main->GetPackEnum(packs.put()), S_FALSE);
  EXPECT_FALSE(packs);

  const auto add_list = [&](const wchar_t* version, std::vector<const wchar_t*> ids) {
    Ptr<IVrnPackList> list;
    EXPECT_EQ(main->CreatePackList(list.put()), S_OK);
    EXPECT_EQ(list->SetListVer(Bstr(version).get()), S_OK);
    for (const wchar_t* id : ids) {
      Ptr<IVrnPackInfo> pack;
      EXPECT_EQ(list->CreatePack(pack.put()), S_OK);
      EXPECT_EQ(pack->SetPackID(Bstr(id).get()), S_OK);
    }
    return list;
  };
  const auto older = add_list(L"1.0", {L"a"});
  const auto newer = add_list(L"2.0", {L"b", L"c"});

  // Nothing was cached by the miss, so the current list is found once it exists.
  ASSERT_EQ(main->SetCurrentPackList(newer.get()), S_OK);
  EXPECT_EQ(VersionOf(main.get()), L"2.0");
  ASSERT_EQ(main->GetPackEnum(packs.put()), S_OK);
  EXPECT_EQ(PackIds(packs.get()), (std::vector<std::wstring>{L"b", L"c"}));

  // Callers share the enumerator and its place, across a change of version too.
  Ptr<IUnknown> first;
  ASSERT_EQ(packs->MoveNext(first.put()), S_OK);
  ASSERT_EQ(main->SetCurrentPackList(older.get()), S_OK);
  ASSERT_EQ(main->SetVersion(Bstr(L"1.0").get()), S_OK);
  EXPECT_EQ(VersionOf(main.get()), L"1.0");
  Ptr<IVrnPackEnum> again;
  ASSERT_EQ(main->GetPackEnum(again.put()), S_OK);
  EXPECT_EQ(again.get(), packs.get());
  EXPECT_EQ(PackIds(again.get()), std::vector<std::wstring>{L"c"});

  // A product read afresh finds the list of the version saved.
  const auto reread = MainProduct(NewHistory().get());
  ASSERT_EQ(reread->GetPackEnum(packs.put()), S_OK);
  EXPECT_EQ(PackIds(packs.get()), std::vector<std::wstring>{L"a"});
}

TEST_F(HistoryTest, FinalReleaseSavesOnlyWhatIsUnsaved) {
  {
    const auto history = NewHistory();
    const auto earlier = MainProduct(history.get());
    const auto newest = MainProduct(history.get());
    ASSERT_EQ(earlier->SetName(Bstr(L"Kept").get()), S_OK);
  }
  EXPECT_EQ(SavedDocument().root().Attribute(L"ProductName"), L"Kept");

  {
    const auto history = NewHistory();
    Ptr<IVrnPackList> list;
    ASSERT_EQ(MainProduct(history.get())->CreatePackList(list.put()), S_OK);
    EXPECT_FALSE(SavedDocument().root().Element(L"Packlists"));
  }
  const xml::Document saved = SavedDocument();
  EXPECT_EQ(saved.root().Attribute(L"ProductName"), L"Kept");
  EXPECT_TRUE(saved.root().Element(L"Packlists").Element(L"Packlist"));
}

TEST_F(HistoryTest, ADamagedFileIsSetAsideBeforeItIsOverwritten) {
  const std::string damaged = "<Main ProductName=\"Ovix\"><Packlists>";
  test::WriteWholeFile(path_, damaged);
  {
    const auto main = MainProduct(NewHistory().get());
    EXPECT_EQ(NameOf(main.get()), L"");
  }
  EXPECT_EQ(test::ReadWholeFile(path_), damaged);
  EXPECT_FALSE(base::FileExists(path_ + L".damaged"));

  const auto history = NewHistory();
  const auto main = MainProduct(history.get());
  const auto second = MainProduct(history.get());
  ASSERT_EQ(main->SetName(Bstr(L"Ovix").get()), S_OK);
  EXPECT_EQ(test::ReadWholeFile(path_ + L".damaged"), damaged);
  EXPECT_EQ(SavedDocument().root().Attribute(L"ProductName"), L"Ovix");
  ASSERT_EQ(main->SetVersion(Bstr(L"2").get()), S_OK);
  EXPECT_EQ(test::ReadWholeFile(path_ + L".damaged"), damaged);
  // The second product read the damaged file too; its save keeps the damaged bytes aside.
  ASSERT_EQ(second->SetName(Bstr(L"Other").get()), S_OK);
  EXPECT_EQ(test::ReadWholeFile(path_ + L".damaged"), damaged);
}

TEST_F(HistoryTest, AReadOnlyFileRefusesSavesAndStaysWhole) {
  const std::string old = "<Main ProductName=\"Old\"/>";
  test::WriteWholeFile(path_, old);
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    const auto main = MainProduct(NewHistory().get());
    EXPECT_EQ(NameOf(main.get()), L"Old");
    EXPECT_TRUE(FAILED(main->SetName(Bstr(L"New").get())));
    Ptr<IVrnPackList> list;
    ASSERT_EQ(main->CreatePackList(list.put()), S_OK);
    EXPECT_TRUE(FAILED(list->SetListVer(Bstr(L"1").get())));
    EXPECT_EQ(NameOf(main.get()), L"New");
  }
  EXPECT_EQ(test::ReadWholeFile(path_), old);
  EXPECT_EQ(base::ListFolder(base::ProgramFolder(), L"history.xml*").size(), 1u);
}

TEST_F(HistoryTest, UnboundObjectsRefuseToServe) {
  const auto product = com::CreateInstance<IVrnProductInfo>(CLSID_VrnProductInfo);
  const auto packs = com::CreateInstance<IVrnPackEnum>(CLSID_VrnPackList);
  const auto pack = com::CreateInstance<IVrnPackInfo>(CLSID_VrnPackInfo);
  ASSERT_TRUE(product && packs && pack);
  Bstr text;
  EXPECT_EQ(product->GetName(text.put()), E_FAIL);
  Ptr<IUnknown> item;
  EXPECT_EQ(packs->MoveNext(item.put()), E_FAIL);
  EXPECT_EQ(pack->SetPackID(Bstr(L"x").get()), E_FAIL);

  // A client may bind one to an element of its own document, which is saved where it says.
  const xml::Document document = xml::Document::Parse(L"<Main ver=\"4\"/>");
  const std::wstring own_path = folder_ / L"own.xml";
  ASSERT_EQ(product.As<IVrnHistoryNode>()->BindNode(document.root().get(), Bstr(own_path).get()),
            S_OK);
  EXPECT_EQ(VersionOf(product.get()), L"4");
  ASSERT_EQ(product->SetName(Bstr(L"Mine").get()), S_OK);
  EXPECT_NE(test::ReadWholeFile(own_path).find("ProductName=\"Mine\""), std::string::npos);
}

TEST_F(HistoryTest, PackValuesAppendAndMustBeText) {
  const auto main = MainProduct(NewHistory().get());
  Ptr<IVrnPackList> list;
  ASSERT_EQ(main->CreatePackList(list.put()), S_OK);
  Ptr<IVrnPackInfo> pack;
  ASSERT_EQ(list->CreatePack(pack.put()), S_OK);
  EXPECT_EQ(pack->SetPackInfo(Bstr(L"url").get(), Variant::Integer(VT_I4, 1).get()), S_FALSE);
  Variant value;
  EXPECT_EQ(pack->GetPackInfo(Bstr(L"url").get(), value.put()), S_FALSE);
  ASSERT_EQ(pack->SetPackInfo(Bstr(L"url").get(), Variant::Text(L"one").get()), S_OK);
  ASSERT_EQ(pack->SetPackInfo(Bstr(L"url").get(), Variant::Text(L"two").get()), S_OK);
  ASSERT_EQ(pack->GetPackInfo(Bstr(L"url").get(), value.put()), S_OK);
  EXPECT_EQ(com::TextOf(value.get()), L"one");
  const xml::Node saved = SavedDocument().root().Element(L"Packlists").Element(L"Packlist");
  EXPECT_EQ(saved.Element(L"Pack").Elements(L"url").size(), 2u);
}

TEST(VerlonRegistrationTest, EveryClassAnswersToItsProgIds) {
  const std::pair<const wchar_t*, const CLSID*> classes[] = {
      {L"Verlon.VrnVerlon", &CLSID_VrnLocalHistory},
      {L"Verlon.VrnProductInfo", &CLSID_VrnProductInfo},
      {L"Verlon.VrnPackEnum", &CLSID_VrnPackList},
      {L"Verlon.VrnSubProductEnum", &CLSID_VrnProductEnum},
      {L"Verlon.VrnPackInfo", &CLSID_VrnPackInfo},
      {L"Verlon.VrnUpdateProtocol", &CLSID_VrnUpdateProtocol},
  };
  for (const auto& [prog_id, clsid] : classes) {
    for (const std::wstring& name : {std::wstring(prog_id), prog_id + std::wstring(L".1")}) {
      CLSID found{};
      EXPECT_EQ(CLSIDFromProgID(name.c_str(), &found), S_OK) << base::ToUtf8(name);
      EXPECT_EQ(found, *clsid) << base::ToUtf8(name);
    }
  }
  Ptr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_VerlonLib, 1, 0, 0, library.put()), S_OK);
}

}  // namespace
}  // namespace ovix::verlon
