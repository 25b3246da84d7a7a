#include "player/download/download_control.h"

#include <algorithm>

#include "common/base/format.h"
#include "common/com/bstr.h"
#include "common/com/variant.h"
#include "player/download/download_progress.h"

namespace ovix::player {
namespace {

constexpr int kLiveUrlType = 6;
// The reason is cut where the control's text would have overrun the message.
constexpr size_t kLongestReason = 259;

}  // namespace

bool DownloadControl::Create() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(L"KivCtrl.KivCtrl", &clsid))) {
    log_("OVIX: Get CLSID_KivCtrl failed.");
    return false;
  }
  if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKivCtrl,
                                 control_.put_void())))
    return true;
  log_("OVIX: create IID_IKivCtrl failed, try to create IID_IKivCtrl_Quillon5.");
  return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKivCtrl_Quillon5,
                                    control_.put_void()));
}

bool DownloadControl::Downloads(MediaFrom kind) {
  return kind == MediaFrom::kVideo || kind == MediaFrom::kMtv || kind == MediaFrom::kTv ||
         kind == MediaFrom::kMusicSpeed;
}

std::optional<std::wstring> DownloadControl::PlayUrl(MediaFrom kind, const std::wstring& url) {
  if (!control_) return std::nullopt;
  if (kind == MediaFrom::kVideo) PutText(L"sUrlType", L"vod");
  if (kind == MediaFrom::kMtv || kind == MediaFrom::kMusicSpeed) PutText(L"sUrlType", L"kiv");
  if (kind == MediaFrom::kTv) PutInteger(L"iUrlType", kLiveUrlType);
  com::Bstr answer;
  if (FAILED(control_->GetPlayURL(com::Bstr(url).get(), answer.put())) || !answer.get() ||
      answer.view().empty())
    return std::nullopt;
  return answer.str();
}

std::wstring DownloadControl::ErrorText() {
  com::Variant value;
  if (!control_ || FAILED(control_->GetProperty(com::Bstr(L"sErrorInfo").get(), value.put())))
    return {};
  const auto reason = com::TextOf(value.get());
  if (!reason) return {};
  const std::wstring_view cut = reason->substr(0, kLongestReason);
  return L"下载失败（" + std::wstring(cut.empty() ? L"未知错误" : cut) + L"）。";
}

int DownloadControl::Progress() {
  com::Variant value;
  if (!control_ || FAILED(control_->GetProperty(com::Bstr(L"iProgress").get(), value.put())))
    return 0;
  return static_cast<int>(
      std::clamp<int64_t>(com::IntegerOf(value.get()).value_or(0), 0, kDownloadWhole));
}

void DownloadControl::PutPlayPosition(int seconds) {
  PutInteger(L"dPlayPos", seconds);
}

void DownloadControl::PreDownload(MediaFrom kind, const std::wstring& url) {
  if (!control_) return;
  if (kind == MediaFrom::kVideo) {
    log_("OVIX: Do pre-download: VIDEO");
    PutText(L"sUrlType", L"vod");
    const HRESULT result = PutText(L"sPreDownURL", url.c_str());
    log_(base::Format("OVIX: m_pKivCtrl put sPreDownURL return 0x%08x", unsigned(result)));
  } else if (kind == MediaFrom::kMtv) {
    log_("OVIX: Do pre-download: MTV");
    const com::Bstr empty(L"");
    const HRESULT result =
        control_->DownURL2(com::Bstr(url).get(), empty.get(), empty.get(), empty.get());
    log_(base::Format("OVIX: m_pKivCtrl->DownURL2 return 0x%08x", unsigned(result)));
  }
}

HRESULT DownloadControl::PutText(const wchar_t* name, const wchar_t* text) {
  return control_->PutProperty(com::Bstr(name).get(), com::Variant::Text(text).get());
}

HRESULT DownloadControl::PutInteger(const wchar_t* name, int value) {
  if (!control_) return E_POINTER;
  return control_->PutProperty(com::Bstr(name).get(), com::Variant::Integer(VT_INT, value).get());
}

}  // namespace ovix::player
