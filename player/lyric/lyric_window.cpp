#include "player/lyric/lyric_window.h"

#include "common/com/bstr.h"
#include "common/com/create.h"
#include "common/com/variant.h"

namespace ovix::player {
namespace {

struct Colour {
  const wchar_t* name;
  ULONG value;
};
constexpr Colour kColours[] = {
    {L"BkColor", 0x000000},
    {L"FtColor", 0x91500A},
    {L"HiColor", 0xFFFFFF},
    {L"SpColor", 0x646464},
};
constexpr ULONG kRowSpace = 5;

// Names no file, so the window drops what it shows.
constexpr wchar_t kNoLyricPath[] = L"X";

}  // namespace

bool LyricWindow::CreateLyricWnd(HWND video_window, MarletBridge& marlet) {
  com::Ptr<IVrnLyricWnd> lyric = com::CreateInstance<IVrnLyricWnd>(CLSID_VrnLyricWnd);
  if (!lyric) return false;
  ULONG handle = 0;
  if (lyric->GetWindowHandle(&handle) != S_OK || !IsWindow(HWND(ULongToHandle(handle)))) {
    marlet.Log("OVIX: Create instance of IVrnLyricWnd failed.");
    return false;
  }
  lyric_ = std::move(lyric);
  window_ = HWND(ULongToHandle(handle));
  SetParent(window_, video_window);
  for (const Colour& colour : kColours) {
    SetProperty(colour.name, com::Variant::Integer(VT_UI4, colour.value).get());
  }
  SetProperty(L"RowSpace", com::Variant::Integer(VT_UI4, kRowSpace).get());
  SetProperty(L"ShowSeparator", com::Variant::Integer(VT_BOOL, VARIANT_FALSE).get());
  return true;
}

void LyricWindow::Clear() {
  SetProperty(L"Lyric_Path", com::Variant::Text(kNoLyricPath).get());
}

void LyricWindow::Show(std::wstring_view lyric) {
  SetProperty(L"Lyric", com::Variant::Text(lyric).get());
}

void LyricWindow::SetTime(int milliseconds) {
  SetProperty(L"CurrentTime", com::Variant::Integer(VT_INT, milliseconds).get());
}

void LyricWindow::Play() {
  if (lyric_) lyric_->Play();
}

void LyricWindow::Pause() {
  if (lyric_) lyric_->Pause();
}

void LyricWindow::Stop() {
  if (lyric_) lyric_->Stop();
}

void LyricWindow::SetVisible(bool visible) {
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void LyricWindow::EnableDraw(bool enabled) {
  // The window reads -1 as on and 0 as off.
  if (lyric_) lyric_->EnableDrawLyric(enabled ? -1 : 0);
}

void LyricWindow::SetProperty(const wchar_t* name, const VARIANT& value) {
  if (lyric_) lyric_->SetLyricProperty(com::Bstr(name).get(), value);
}

}  // namespace ovix::player
