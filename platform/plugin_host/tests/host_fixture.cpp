// A stand-in for the engine: it loads the engine's plug-ins through the plug-in host, feeds the
// byte counters for a while and unloads them.
//
//   PluginHostFixture <plug-in folder> <data folder> <milliseconds> [--passive]
//
// Folders are given without a final backslash. The data folder holds Dunmere.ini and the store.
// With --passive a passive provider joins Tallo's service and writes each answer it hears to
// answers.txt in the data folder. The exit code is the number of plug-ins that started.

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/base/file.h"
#include "common/base/text.h"
#include "common/com/object.h"
#include "common/com_utility/string_setter.h"
#include "common/com_utility/tag_string.h"
#include "platform/plugin_host/data_node.h"
#include "platform/plugin_host/plugin_host.h"

namespace ovix::plugin_host {
namespace {

class PassiveProvider : public com::Object<IStatObject> {
 public:
  explicit PassiveProvider(std::wstring answers) : answers_(std::move(answers)) {}

  STDMETHODIMP GetName(IStringSetter* name) override {
    return name->SetString(com_utility::ToTag("fixture"));
  }

  STDMETHODIMP GetData(IUnknown** data) override {
    const auto node = com::Make<DataNode>();
    node->content().name = "fixture_data";
    node->content().Set("value", int64_t{7});
    *data = static_cast<IDataNode*>(com::Ptr<DataNode>(node).Detach());
    return S_OK;
  }

  STDMETHODIMP OnReportResult(GUID, LONG error, IDataNode* result) override {
    std::string text;
    if (result) {
      com_utility::CStringSetter setter(text);
      result->Serialize(&setter);
    }
    const std::string line = std::to_string(error) + " " + text + "\n";
    const auto old = base::LoadFile(answers_);
    std::string all = old ? std::string(base::AsText(*old)) : "";
    all += line;
    (void)base::SaveFile(answers_, base::AsBytes(all));
    return S_OK;
  }

 private:
  std::wstring answers_;
};

int Run(int argc, wchar_t** argv) {
  if (argc < 4) return -1;
  const std::wstring plugins = std::wstring(argv[1]) + L"\\";
  const std::wstring data = std::wstring(argv[2]) + L"\\";
  const DWORD duration = static_cast<DWORD>(_wtoi(argv[3]));
  const bool passive = argc > 4 && std::wstring(argv[4]) == L"--passive";

  PluginHost host({.folder = plugins,
                   .settings_path = data + L"Dunmere.ini",
                   .store_path = data + L"DunmereStat.dat"});
  const size_t started = host.Load();

  com::Ptr<PassiveProvider> provider;
  com::Ptr<IVrnStatistics> statistics;
  if (passive) {
    host.frame().Run([&] {
      if (FAILED(host.host()->QueryService(IID_IVrnStatistics, statistics.put_void()))) return;
      provider = com::Make<PassiveProvider>(data + L"answers.txt");
      statistics->AddPassiveProvider(provider.get());
    });
  }

  const ULONGLONG end = GetTickCount64() + duration;
  while (GetTickCount64() < end) {
    Sleep(50);
    host.counters().downloaded_bytes += 4096;
    host.counters().uploaded_bytes += 1024;
  }

  if (statistics) {
    host.frame().Run([&] {
      statistics->RemovePassiveProvider(provider.get());
      statistics.reset();
    });
  }
  host.Unload();
  return static_cast<int>(started);
}

}  // namespace
}  // namespace ovix::plugin_host

int wmain(int argc, wchar_t** argv) {
  return ovix::plugin_host::Run(argc, argv);
}
