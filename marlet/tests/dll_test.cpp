#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/com/create.h"
#include "common/com/ptr.h"
#include "common/interfaces/marlet.h"

namespace ovix {
namespace {

// The names in a loaded library's export table.
std::vector<std::string> ExportNames(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  std::vector<std::string> result;
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    result.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  }
  std::ranges::sort(result);
  return result;
}

class MarletDllTest : public testing::Test {
 protected:
  HRESULT CallExport(const char* name) {
    HRESULT(WINAPI * function)() = nullptr;
    return base::BindExport(library_.get(), name, function) ? function() : E_NOTIMPL;
  }

  const std::wstring path_ = base::ProgramFolder() + L"Marlet.dll";
  const base::UniqueModule library_{LoadLibraryW(path_.c_str())};
};

TEST_F(MarletDllTest, ExportsExactlyItsFiftyNames) {
  std::vector<std::string> expected = {"marlet_init",
                                       "marlet_release",
                                       "log_info",
                                       "datacenter_setinteger",
                                       "datacenter_setstringT",
                                       "datacenter_setstring",
                                       "codec_get_version",
                                       "codec_create_taskT",
                                       "codec_create_task",
                                       "codec_get_progress",
                                       "codec_get_filenameT",
                                       "codec_get_filename",
                                       "codec_cancel_task",
                                       "channellist_create",
                                       "channellist_set_position",
                                       "channellist_set_callback",
                                       "playlist_insert_itemT",
                                       "playlist_insert_item",
                                       "playlist_add_itemT",
                                       "playlist_add_item",
                                       "playlist_add_item_bynameT",
                                       "playlist_add_item_byname",
                                       "playlist_set_item_song_infoT",
                                       "playlist_set_item_song_info",
                                       "playlist_get_itemT",
                                       "playlist_get_item",
                                       "set_play_item_failedT",
                                       "set_play_item_failed",
                                       "playlist_play_item",
                                       "playlist_get_current_playitem",
                                       "playlist_delete_item_byid",
                                       "playlist_find_item",
                                       "playlist_set_item_play",
                                       "playlist_delete_item_byindex",
                                       "playlist_clear",
                                       "playlist_save",
                                       "playlist_next",
                                       "playlist_prev",
                                       "playlist_current",
                                       "playlist_set_operation_callback",
                                       "playlist_get_item_count",
                                       "playlist_multiselect",
                                       "playlist_get_predownload_url",
                                       "playlist_set_playmode",
                                       "playlist_get_playmode",
                                       "set_play_status",
                                       "DllCanUnloadNow",
                                       "DllGetClassObject",
                                       "DllRegisterServer",
                                       "DllUnregisterServer"};
  std::ranges::sort(expected);
  ASSERT_TRUE(library_);
  EXPECT_EQ(ExportNames(library_.get()), expected);

  int (*init)() = nullptr;
  int (*release)() = nullptr;
  ASSERT_TRUE(base::BindExport(library_.get(), "marlet_init", init));
  ASSERT_TRUE(base::BindExport(library_.get(), "marlet_release", release));
  EXPECT_EQ(init(), 0);
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(release(), 0);
}

TEST_F(MarletDllTest, RegistersItsTwoClassesAndTypeLibrary) {
  ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
  for (const wchar_t* prog_id : {L"marlet.NetDownloader", L"marlet.NetDownloader.1",
                                 L"marlet.FakePluginManager", L"marlet.FakePluginManager.1"}) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK) << prog_id;
  }
  const base::RegistryKey server = base::RegistryKey::Open(
      HKEY_CLASSES_ROOT, L"CLSID\\{45D29A46-6A57-4973-8524-6D3E630FA28F}\\InprocServer32");
  EXPECT_EQ(server.ReadString(L"ThreadingModel"), L"Apartment");
  EXPECT_TRUE(base::RegistryKey::Open(HKEY_CLASSES_ROOT, L"AppID\\marlet.DLL"));
  com::Ptr<ITypeLib> type_library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_marletLib, 1, 0, 0, type_library.put()), S_OK);

  const auto downloader = com::CreateObjectFromDll<INetDownloader>(path_, CLSID_NetDownloader);
  ASSERT_TRUE(downloader);
  long task_id = 0;
  EXPECT_EQ(downloader->AddTask(nullptr, nullptr, 1, &task_id), S_FALSE);
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"PreRelease");
  EXPECT_EQ(downloader->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 3);
  EXPECT_TRUE(com::CreateObjectFromDll<IFakePluginManager>(path_, CLSID_FakePluginManager));

  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  CLSID clsid;
  EXPECT_NE(CLSIDFromProgID(L"marlet.NetDownloader", &clsid), S_OK);
  EXPECT_NE(LoadRegTypeLib(LIBID_marletLib, 1, 0, 0, type_library.put()), S_OK);
}

// An object that holds a download client as a part of itself and hands out its interfaces.
class Outer final : public IUnknown {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    if (inner) return inner->QueryInterface(iid, out);
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
  STDMETHODIMP_(ULONG) Release() override { return --references; }

  ULONG references = 1;
  com::Ptr<IUnknown> inner;
};

TEST_F(MarletDllTest, TheDownloadClientCanBeAPartOfAnotherObject) {
  HRESULT(STDAPICALLTYPE * get_class_object)(REFCLSID, REFIID, void**) = nullptr;
  ASSERT_TRUE(base::BindExport(library_.get(), "DllGetClassObject", get_class_object));
  com::Ptr<IClassFactory> factory;
  ASSERT_EQ(get_class_object(CLSID_NetDownloader, IID_IClassFactory, factory.put_void()), S_OK);

  Outer outer;
  void* refused = nullptr;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_INetDownloader, &refused), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, outer.inner.put_void()), S_OK);
  const ULONG held = outer.references;
  {
    com::Ptr<INetDownloader> downloader;
    ASSERT_EQ(outer.QueryInterface(IID_INetDownloader, downloader.put_void()), S_OK);
    // Its interfaces answer for the outer object and count the outer's references.
    EXPECT_EQ(outer.references, held + 1);
    com::Ptr<IUnknown> identity;
    ASSERT_EQ(downloader->QueryInterface(IID_IUnknown, identity.put_void()), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
    identity.reset();
    long task_id = 0;
    EXPECT_EQ(downloader->AddTask(nullptr, nullptr, 2, &task_id), S_FALSE);
    EXPECT_EQ(downloader->PreRelease(), S_OK);
  }
  outer.inner.reset();
}

}  // namespace
}  // namespace ovix
