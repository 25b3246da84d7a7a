#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/com/create.h"
#include "common/interfaces/skiffen.h"

namespace ovix::skiffen {
namespace {

class SkiffenDllTest : public testing::Test {
 protected:
  HRESULT CallExport(const char* name) {
    HRESULT(WINAPI * function)() = nullptr;
    return base::BindExport(library_.get(), name, function) ? function() : E_NOTIMPL;
  }

  // The library holds the class, the transfer interface, the string setter and the string record,
  // which is a 32-bit length and then an LPSTR; the class names only the transfer interface.
  static void ExpectTheLibrarysItems(ITypeLib* library) {
    std::map<std::wstring, TYPEKIND> items;
    for (UINT index = 0; index < library->GetTypeInfoCount(); ++index) {
      BSTR name = nullptr;
      TYPEKIND kind = TKIND_MAX;
      library->GetDocumentation(static_cast<INT>(index), &name, nullptr, nullptr, nullptr);
      library->GetTypeInfoType(index, &kind);
      items[name ? name : L""] = kind;
      SysFreeString(name);
    }
    EXPECT_EQ(items, (std::map<std::wstring, TYPEKIND>{{L"IMDataTransfer", TKIND_COCLASS},
                                                       {L"IIMDataTransfer", TKIND_INTERFACE},
                                                       {L"IStringSetter", TKIND_INTERFACE},
                                                       {L"tagSTRING", TKIND_RECORD}}));

    const auto attributes_of = [](ITypeInfo* info, auto check) {
      TYPEATTR* attributes = nullptr;
      ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
      check(*attributes);
      info->ReleaseTypeAttr(attributes);
    };
    wchar_t record_name[] = L"tagSTRING";
    ITypeInfo* found[1] = {};
    MEMBERID member[1] = {};
    USHORT count = 1;
    ASSERT_EQ(library->FindName(record_name, 0, found, member, &count), S_OK);
    ASSERT_EQ(count, 1);
    const auto record = com::Ptr<ITypeInfo>::Adopt(found[0]);
    attributes_of(record.get(), [&](const TYPEATTR& attributes) {
      ASSERT_EQ(attributes.cVars, 2);
      const VARTYPE kFields[] = {VT_UI4, VT_LPSTR};
      for (UINT field = 0; field < 2; ++field) {
        VARDESC* description = nullptr;
        ASSERT_EQ(record->GetVarDesc(field, &description), S_OK);
        EXPECT_EQ(description->elemdescVar.tdesc.vt, kFields[field]) << "field " << field;
        record->ReleaseVarDesc(description);
      }
    });

    com::Ptr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_IMDataTransfer, coclass.put()), S_OK);
    attributes_of(coclass.get(), [&](const TYPEATTR& attributes) {
      ASSERT_EQ(attributes.cImplTypes, 1);
      HREFTYPE reference = 0;
      ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
      com::Ptr<ITypeInfo> implemented;
      ASSERT_EQ(coclass->GetRefTypeInfo(reference, implemented.put()), S_OK);
      attributes_of(implemented.get(), [](const TYPEATTR& interface_attributes) {
        EXPECT_EQ(interface_attributes.guid, IID_IIMDataTransfer);
      });
    });
  }

  const std::wstring path_ = base::ProgramFolder() + L"Skiffen.dll";
  const base::UniqueModule library_{LoadLibraryW(path_.c_str())};
};

TEST_F(SkiffenDllTest, RegistersOnlyItsAppIdAndTypeLibrary) {
  ASSERT_TRUE(library_);
  ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
  const wchar_t* const kAppId = L"{FC7E16E3-BDC4-4C92-A2AC-71E104E5D5C4}";
  EXPECT_EQ(base::RegistryKey::Open(HKEY_CLASSES_ROOT, std::wstring(L"AppID\\") + kAppId)
                .ReadString(nullptr),
            L"Skiffen");
  EXPECT_EQ(base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"AppID\\Skiffen.DLL").ReadString(L"AppID"),
            kAppId);
  com::Ptr<ITypeLib> type_library;
  ASSERT_EQ(LoadRegTypeLib(LIBID_SkiffenLib, 1, 0, 0, type_library.put()), S_OK);
  for (const GUID& guid : {IID_IIMDataTransfer, IID_IStringSetter, CLSID_IMDataTransfer}) {
    com::Ptr<ITypeInfo> info;
    EXPECT_EQ(type_library->GetTypeInfoOfGuid(guid, info.put()), S_OK);
  }
  ExpectTheLibrarysItems(type_library.get());
  BSTR doc = nullptr;
  ASSERT_EQ(type_library->GetDocumentation(-1, &doc, nullptr, nullptr, nullptr), S_OK);
  EXPECT_STREQ(doc, L"SkiffenLib");
  SysFreeString(doc);
  // The host finds the class through the library alone.
  EXPECT_FALSE(
      base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"CLSID\\{C0696F57-512B-47F5-9673-911D968519B0}"));
  EXPECT_TRUE(com::CreateObjectFromDll<IIMDataTransfer>(path_, CLSID_IMDataTransfer));

  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"AppID\\Skiffen.DLL"));
  EXPECT_NE(LoadRegTypeLib(LIBID_SkiffenLib, 1, 0, 0, type_library.put()), S_OK);
}

}  // namespace
}  // namespace ovix::skiffen
