// KivCtrl: the download control, with no window of its own. It downloads catalogue items into a
// cache below the suite's data folder and hands back the address at which its play server serves
// each item while the file grows. Live items are not downloaded: their address is played as it is.

#include "common/interfaces/kivctrl.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/base/data_folder.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/base/worker.h"
#include "common/com/dual.h"
#include "common/com/server.h"
#include "common/com/variant.h"
#include "platform/kivctrl/download_cache.h"
#include "platform/kivctrl/play_url.h"

namespace ovix::kivctrl {
namespace {

// The player asks while an item opens; a server that says nothing for this long has failed.
constexpr auto kAnswerWait = std::chrono::seconds(30);
constexpr uint64_t kCacheLimit = uint64_t{2} << 30;
constexpr int kLiveUrlType = 6;

// Both interfaces share one table; the older name answers with the same object.
class ControlFaces : public com::Dual<IKivCtrl> {
 public:
  void* FindInterface(REFIID iid) {
    const bool known = iid == IID_IKivCtrl || iid == IID_IKivCtrl_Quillon5 || iid == IID_IDispatch;
    return known ? static_cast<IKivCtrl*>(this) : nullptr;
  }
};

// Answers the thread's messages while `done` is false, so that the caller's windows stay alive
// during a long wait. False when the wait timed out or the thread is quitting.
template <class Done>
bool PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    if (!base::DispatchWaitingMessages()) return false;
  }
  return true;
}

class CKivCtrl : public com::Object<ControlFaces> {
 public:
  STDMETHODIMP GetProperty(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    return com::Guard([&] {
      const std::wstring key(base::ViewOf<wchar_t>(name));
      if (key == L"iProgress") {
        const int progress = cache_ && !live_ ? cache_->CurrentProgress() : 0;
        *value = com::Variant::Integer(VT_I4, progress).Detach();
        return S_OK;
      }
      const auto found = properties_.find(key);
      if (found == properties_.end()) return DISP_E_UNKNOWNNAME;
      *value = com::Variant(found->second).Detach();
      return S_OK;
    });
  }

  STDMETHODIMP PutProperty(BSTR name, VARIANT value) override {
    return com::Guard([&] {
      const std::wstring key(base::ViewOf<wchar_t>(name));
      // The last kind put decides how the next address is found.
      if (key == L"iUrlType") live_ = com::IntegerOf(value) == kLiveUrlType;
      if (key == L"sUrlType") live_ = false;
      properties_[key] = com::Variant(value);
      if (key == L"sPreDownURL") return FetchAhead(com::TextOf(value).value_or(L""));
      return S_OK;
    });
  }

  STDMETHODIMP Reserved9() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved10() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved11() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved12() override { return E_NOTIMPL; }
  STDMETHODIMP Reserved13() override { return E_NOTIMPL; }

  STDMETHODIMP GetPlayURL(BSTR url, BSTR* play_url) override {
    if (!play_url) return E_POINTER;
    *play_url = nullptr;
    return com::Guard([&] {
      const std::optional<std::wstring> found =
          Resolve(std::wstring(base::Trim(base::ViewOf<wchar_t>(url))));
      if (!found) return S_FALSE;
      properties_.erase(L"sErrorInfo");
      *play_url = SysAllocStringLen(found->data(), static_cast<UINT>(found->size()));
      return *play_url ? S_OK : E_OUTOFMEMORY;
    });
  }

  STDMETHODIMP DownURL2(BSTR url, BSTR, BSTR, BSTR) override {
    return com::Guard([&] { return FetchAhead(base::ViewOf<wchar_t>(url)); });
  }

 private:
  DownloadCache& Cache() {
    if (!cache_)
      cache_ = std::make_unique<DownloadCache>(base::DataRootFolder() + L"kiv\\", kCacheLimit);
    return *cache_;
  }

  HRESULT FetchAhead(std::wstring_view url) {
    const auto address = PlayUrlFor(url);
    if (!address) return E_INVALIDARG;
    return Cache().Fetch(base::ToUtf8(*address), false) ? S_OK : E_FAIL;
  }

  // The address to play for a catalogue address, or nothing with "sErrorInfo" saying why.
  std::optional<std::wstring> Resolve(const std::wstring& given) {
    if (live_ && !given.empty()) return given;
    const auto address = PlayUrlFor(given);
    if (!address) return Fail(kNoPlayUrl);
    const std::optional<uint64_t> id = Cache().Fetch(base::ToUtf8(*address), true);
    if (!id) return Fail(L"无法开始下载");
    // A newer request while this one waits takes its place.
    const bool answered = PumpUntil([&] {
      return !cache_ || cache_->current() != *id ||
             cache_->Status(*id).phase != ItemPhase::kWaiting;
    });
    if (!cache_ || cache_->current() != *id) return Fail(L"已被新的请求取代");
    const ItemStatus status = cache_->Status(*id);
    if (status.phase == ItemPhase::kFailed) return Fail(FailureText(status.failure));
    if (!answered || status.phase != ItemPhase::kPlayable) return Fail(L"服务器没有回应");
    std::wstring local = cache_->PlayUrl(*id);
    if (local.empty()) return Fail(L"本地播放服务无法启动");
    return local;
  }

  std::nullopt_t Fail(const std::wstring& reason) {
    properties_[L"sErrorInfo"] = com::Variant::Text(reason);
    return std::nullopt;
  }

  std::map<std::wstring, com::Variant> properties_;
  std::unique_ptr<DownloadCache> cache_;
  bool live_ = false;
};

constexpr com::ClassInfo kClasses[] = {
    {.clsid = CLSID_KivCtrl,
     .construct = com::Construct<CKivCtrl>,
     .prog_id = L"KivCtrl.KivCtrl",
     .description = L"KivCtrl Download Control"},
};

}  // namespace
}  // namespace ovix::kivctrl

namespace ovix::com {

const ServerInfo& ThisServer() {
  static constexpr ServerInfo kServer = {L"KivCtrl", &LIBID_KivCtrlLib, kivctrl::kClasses};
  return kServer;
}

}  // namespace ovix::com
