#include <gtest/gtest.h>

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
  wchar_t record[] = L"tagSTRING";
  BOOL found = FALSE;
  EXPECT_EQ(type_library->IsName(record, 0, &found), S_OK);
  EXPECT_TRUE(found);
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
