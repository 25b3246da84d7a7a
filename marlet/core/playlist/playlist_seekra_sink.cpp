#include "marlet/core/playlist/playlist_seekra_sink.h"

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/com/bstr.h"
#include "common/com/ptr.h"

namespace ovix::marlet {
namespace {

constexpr wchar_t kLibraryName[] = L"Seekra.dll";

// The library stays loaded for the life of the process once any panel has loaded it: the query
// objects of other panels, and their workers, run its code.
HMODULE LoadSeekra(const std::wstring& folder) {
  const std::wstring path = base::Format(L"%sSeekra.dll", folder);
  return LoadLibraryW(path.c_str());
}

template <class Interface>
std::wstring ReadText(IUnknown* content, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BSTR*)) {
  const auto object = com::Query<Interface>(content);
  com::Bstr text;
  if (!object || FAILED((object.get()->*getter)(text.put()))) return {};
  return text.str();
}

}  // namespace

ContentNames ReadContentNames(vrnContentType type, IUnknown* content) {
  ContentNames names{.type = type};
  if (!content) return names;
  if (type == vrnCT_Music) {
    names.title = ReadText(content, &IVrnMusic::GetSong);
    names.singer = ReadText(content, &IVrnMusic::GetSinger);
  } else if (type == vrnCT_Movie) {
    names.title = ReadText(content, &IVrnMovie::GetTitle);
  }
  return names;
}

bool PlaylistSeekraSink::Connect(const std::wstring& folder, const LogHandler& log) {
  Disconnect();
  const HMODULE library = LoadSeekra(folder);
  if (!library) {
    log(base::Format(L"PLAYLIST: LoadLibrary \"%s\" failed.", kLibraryName));
    return false;
  }
  decltype(&DllGetClassObject) get_class_object = nullptr;
  com::Ptr<IClassFactory> factory;
  if (!base::BindExport(library, "DllGetClassObject", get_class_object) ||
      FAILED(get_class_object(CLSID_VrnSeekra, IID_IClassFactory, factory.put_void())) ||
      !factory) {
    log(L"PLAYLIST: Get function DllGetClassObject of Seekra failed.");
    return false;
  }
  com::Ptr<IVrnSeekra> query;
  const HRESULT created = factory->CreateInstance(nullptr, IID_IVrnSeekra, query.put_void());
  if (FAILED(created) || !query) {
    log(base::Format(L"PLAYLIST: Create instance of Seekra failed, hr=%08x",
                     static_cast<unsigned>(FAILED(created) ? created : E_NOINTERFACE)));
    return false;
  }
  (void)query->Init();
  // Without the connection no online answer is heard, but the cache still names files.
  query_ = std::move(query);
  const HRESULT advised = connection_.Advise(query_.get(), IID__IVrnSeekraEvents, this);
  if (FAILED(advised)) {
    log(base::Format(L"PLAYLIST: AtlAdvise of Seekra failed, hr=%08x",
                     static_cast<unsigned>(advised)));
    return false;
  }
  return true;
}

void PlaylistSeekraSink::Disconnect() {
  connection_.Unadvise();
  query_.reset();
}

STDMETHODIMP PlaylistSeekraSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID__IVrnSeekraEvents) {
    *out = static_cast<_IVrnSeekraEvents*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP PlaylistSeekraSink::OnGetContent(BSTR cid, vrnContentType type, IUnknown* content) {
  if (!on_answer_) return S_OK;
  try {
    return on_answer_(std::wstring(com::BstrView(cid)), type, content);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace ovix::marlet
