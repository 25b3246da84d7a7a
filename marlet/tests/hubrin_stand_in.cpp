// A data center in the place of Hubrin.dll, for the host's side of the hook-up. It connects as the
// word in connection.txt beside it says, and appends what its host does and answers to calls.txt:
//
//   ok        S_OK and the flag set, and the data center added
//   failing   E_FAIL with the flag left set
//   false     S_FALSE with the flag set
//   cleared   S_OK with the flag cleared
//   unadded   S_OK and the flag set, but no data center added

#include <string>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/com/object.h"
#include "common/com/server.h"
#include "common/interfaces/hubrin.h"

namespace ovix {
namespace {

std::wstring Beside(const wchar_t* name) {
  return base::ModuleFolder(base::ThisModule()) + name;
}

void Record(const std::string& line) {
  base::File calls =
      base::File::Open(Beside(L"calls.txt"), FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
  (void)calls.Write(base::AsBytes(line + "\n"));
}

std::string Connection() {
  const base::File file = base::File::OpenForReading(Beside(L"connection.txt"));
  char word[16] = {};
  DWORD read = 0;
  if (file) ReadFile(file.handle(), word, sizeof word - 1, &read, nullptr);
  return base::Format("%hs", word);
}

// What a query answered: its result and whether an object came back.
std::string Answer(HRESULT result, void* object) {
  if (object) static_cast<IUnknown*>(object)->Release();
  return base::Format("%08lX %hs", static_cast<unsigned long>(result), object ? "object" : "null");
}

class DataCenter : public com::Object<IHubrin> {
 public:
  STDMETHODIMP SetValue(ULONG key, VARIANT value) override {
    std::string text;
    if (value.vt == VT_BSTR) {
      text = value.bstrVal ? "\"" + base::ToUtf8(com::BstrView(value.bstrVal)) + "\"" : "null";
    } else if (value.vt == VT_I4) {
      text = std::to_string(value.lVal);
    }
    Record(base::Format("SetValue %lu %u %hs", key, value.vt, text));
    return S_OK;
  }
  STDMETHODIMP AddValue(ULONG, LONG) override { return E_NOTIMPL; }
};

class Plugin : public com::Object<IVrnPlugin> {
 public:
  ~Plugin() override { Record("released"); }

  STDMETHODIMP OnConnection(IVrnPluginManager* manager, LONG* succeeded) override {
    manager_ = manager;
    const std::string connection = Connection();
    Record("OnConnection " + connection);
    for (const GUID& id : {IID_IVrnLogSink, IID_IVrnTaskMgr, IID_IUnknown, IID_IHubrin}) {
      void* object = nullptr;
      const HRESULT result = manager->QueryObject(id, &object);
      Record("QueryObject " + Answer(result, object));
    }
    if (connection == "failing") return E_FAIL;
    if (connection == "false") return S_FALSE;
    if (connection == "cleared") *succeeded = 0;
    if (connection == "ok") {
      const auto data_center = com::Make<DataCenter>();
      Record(base::Format("AddObject %08lX",
                          manager->AddObject(IID_IHubrin, data_center->identity())));
    }
    return S_OK;
  }

  STDMETHODIMP OnDisconnection() override {
    Record(base::Format("OnDisconnection %08lX", manager_->RemoveObject(IID_IHubrin)));
    void* object = nullptr;
    const HRESULT result = manager_->QueryObject(IID_IHubrin, &object);
    Record("QueryObject " + Answer(result, object));
    return S_OK;
  }

 private:
  com::Ptr<IVrnPluginManager> manager_;
};

}  // namespace

namespace com {

const ServerInfo& ThisServer() {
  static constexpr ClassInfo kClasses[] = {{CLSID_VrnPlugin, Construct<Plugin>}};
  static constexpr ServerInfo kServer = {L"HubrinStandIn", nullptr, kClasses};
  return kServer;
}

}  // namespace com
}  // namespace ovix
