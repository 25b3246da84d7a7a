// Plays the host of Hubrin for one process: loads the library by path, connects it to a plug-in
// manager of its own, reports values through the `IHubrin` that it is handed and disconnects.
//
//   hubrin_host <Hubrin.dll> [--log FILE] [--log-level N] [--peer-id ID] [--runs N] [VALUE...]
//
// A VALUE is KEY=i:N (VT_I4), KEY=u:N (VT_UI4), KEY=h:N (VT_I2), KEY=w:N (VT_UI2), KEY=s:TEXT
// (VT_BSTR, with percent escapes), KEY=r:N (VT_R8) or KEY=a:N (`AddValue`). Each run reports all of
// them. With --log the manager hands out a log sink that appends "level|module|file|text" lines to
// FILE. With --peer-id it hands out a task manager that answers that peer id. The exit code is 0
// when every run connected and was given its data center, and says which step failed otherwise.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/encoding.h"
#include "common/base/file.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/com/apartment.h"
#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/object.h"
#include "common/com/variant.h"
#include "common/interfaces/hubrin.h"

namespace ovix::hubrin {
namespace {

enum ExitCode : int {
  kConnected = 0,
  kNoLibrary = 2,
  kNotConnected = 3,
  kNoDataCenter = 4,
  kNotRemoved = 5,
  kBadArguments = 6,
};

class LogSink : public com::Object<IVrnLogSink> {
 public:
  LogSink(std::wstring path, LONG level) : path_(std::move(path)), level_(level) {}

  // From the host's thread and from the data-center thread.
  STDMETHODIMP Log(LONG level, BSTR module_name, BSTR file, LONG, BSTR text) override {
    std::string line = std::to_string(level) + "|" + base::ToUtf8(com::BstrView(module_name)) +
                       "|" + base::ToUtf8(com::BstrView(file)) + "|" +
                       base::ToUtf8(com::BstrView(text));
    for (char& c : line) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    line += "\n";
    const std::scoped_lock lock(lock_);
    base::File log = base::File::Open(path_, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
    return log.Write(base::AsBytes(line)) ? S_OK : E_FAIL;
  }
  STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP GetLevel(LONG* level) override {
    *level = level_;
    return S_OK;
  }

 private:
  std::mutex lock_;
  std::wstring path_;
  LONG level_;
};

class TaskManager : public com::Object<IVrnTaskMgr> {
 public:
  explicit TaskManager(std::wstring peer_id) : peer_id_(std::move(peer_id)) {}

  STDMETHODIMP Reserved1() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved2() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved6() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved7() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved8() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP InvokeUtility(LONG id, VARIANT, VARIANT* out) override {
    if (id != vrnUtility_GetPeerID) return E_INVALIDARG;
    *out = com::Variant::Text(peer_id_).Detach();
    return S_OK;
  }

 private:
  std::wstring peer_id_;
};

// Answers as a host without such objects does: S_FALSE and null.
class PluginManager : public com::Object<IVrnPluginManager> {
 public:
  STDMETHODIMP AddObject(REFGUID id, IUnknown* object) override {
    const std::scoped_lock lock(lock_);
    objects_[id] = object;
    return S_OK;
  }
  STDMETHODIMP RemoveObject(REFGUID id) override {
    const std::scoped_lock lock(lock_);
    objects_.erase(id);
    return S_OK;
  }
  // From the host's thread and from the data-center thread.
  STDMETHODIMP QueryObject(REFGUID id, void** object) override {
    *object = nullptr;
    const std::scoped_lock lock(lock_);
    const auto found = objects_.find(id);
    if (found == objects_.end()) return S_FALSE;
    return found->second->QueryInterface(id, object);
  }

  com::Ptr<IUnknown> Find(REFGUID id) {
    const std::scoped_lock lock(lock_);
    const auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : found->second;
  }

 private:
  struct Less {
    bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof a) < 0; }
  };

  std::mutex lock_;
  std::map<GUID, com::Ptr<IUnknown>, Less> objects_;
};

struct Value {
  ULONG key = 0;
  wchar_t kind = L'i';
  std::wstring text;
};

std::optional<Value> ParseValue(std::wstring_view argument) {
  const size_t equals = argument.find(L'=');
  if (equals == std::wstring_view::npos || argument.size() < equals + 3 ||
      argument[equals + 2] != L':') {
    return std::nullopt;
  }
  const auto key = base::ParseInteger<ULONG>(argument.substr(0, equals));
  if (!key) return std::nullopt;
  return Value{*key, argument[equals + 1], std::wstring(argument.substr(equals + 3))};
}

// Texts carry line ends and other control characters as percent escapes.
std::wstring Unescaped(const std::wstring& text) {
  return base::FromUtf8(base::PercentDecode(base::ToUtf8(text)));
}

bool Report(IHubrin* data_center, const Value& value) {
  const auto number = base::ParseInteger<int64_t>(value.text);
  switch (value.kind) {
    case L's':
      return data_center->SetValue(value.key, com::Variant::Text(Unescaped(value.text)).get()) ==
             S_OK;
    case L'r': {
      VARIANT real{};
      real.vt = VT_R8;
      real.dblVal = static_cast<double>(number.value_or(0));
      return number && data_center->SetValue(value.key, real) == S_OK;
    }
    case L'a':
      return number && data_center->AddValue(value.key, static_cast<LONG>(*number)) == S_OK;
    case L'i':
    case L'u':
    case L'h':
    case L'w': {
      static constexpr std::pair<wchar_t, VARTYPE> kTypes[] = {
          {L'i', VT_I4}, {L'u', VT_UI4}, {L'h', VT_I2}, {L'w', VT_UI2}};
      const VARTYPE type =
          std::ranges::find(kTypes, value.kind, &std::pair<wchar_t, VARTYPE>::first)->second;
      return number &&
             data_center->SetValue(value.key, com::Variant::Integer(type, *number).get()) == S_OK;
    }
    default:
      return false;
  }
}

int Run(int count, wchar_t** arguments) {
  if (count < 2) return kBadArguments;
  const std::wstring library = arguments[1];
  std::wstring log_path;
  LONG log_level = 0;
  std::wstring peer_id;
  int runs = 1;
  std::vector<Value> values;
  for (int i = 2; i < count; ++i) {
    const std::wstring_view argument = arguments[i];
    const bool has_next = i + 1 < count;
    if (argument == L"--log" && has_next) {
      log_path = arguments[++i];
    } else if (argument == L"--log-level" && has_next) {
      log_level = base::ParseInteger<LONG>(std::wstring_view(arguments[++i])).value_or(0);
    } else if (argument == L"--peer-id" && has_next) {
      peer_id = arguments[++i];
    } else if (argument == L"--runs" && has_next) {
      runs = base::ParseInteger<int>(std::wstring_view(arguments[++i])).value_or(1);
    } else if (const auto value = ParseValue(argument)) {
      values.push_back(*value);
    } else {
      return kBadArguments;
    }
  }

  const auto manager = com::Make<PluginManager>();
  if (!log_path.empty())
    manager->AddObject(IID_IVrnLogSink, com::Make<LogSink>(log_path, log_level)->identity());
  if (!peer_id.empty())
    manager->AddObject(IID_IVrnTaskMgr, com::Make<TaskManager>(peer_id)->identity());

  for (int run = 0; run < runs; ++run) {
    const auto plugin = com::CreateObjectFromDll<IVrnPlugin>(library, CLSID_VrnPlugin);
    if (!plugin) return kNoLibrary;
    LONG succeeded = 0;
    if (plugin->OnConnection(manager.get(), &succeeded) != S_OK || succeeded != 1) {
      return kNotConnected;
    }
    const auto data_center = com::Query<IHubrin>(manager->Find(IID_IHubrin).get());
    if (!data_center) return kNoDataCenter;
    for (const Value& value : values) {
      if (!Report(data_center.get(), value)) return kBadArguments;
    }
    plugin->OnDisconnection();
    if (manager->Find(IID_IHubrin)) return kNotRemoved;
  }
  return kConnected;
}

}  // namespace
}  // namespace ovix::hubrin

int wmain(int count, wchar_t** arguments) {
  const ovix::com::Apartment apartment;
  return ovix::hubrin::Run(count, arguments);
}
