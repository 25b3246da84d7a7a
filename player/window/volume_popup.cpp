#include "player/window/volume_popup.h"

#include <windowsx.h>

#include <algorithm>

#include "common/ui/drawing.h"
#include "common/ui/paint.h"

namespace ovix::player {
namespace {

constexpr COLORREF kLine = 0x8F592D;
constexpr int kSliderWidth = 70;
constexpr int kKeyStep = 5;

}  // namespace

int VolumeAfterKey(int value, WPARAM key, int maximum) {
  if (key == VK_UP) return std::max(value - kKeyStep, 0);
  if (key == VK_DOWN) return std::min(value + kKeyStep, maximum);
  return value;
}

bool CVolumePopup::LoadVolumePopupSkin(const std::wstring& skin_folder) {
  if (skin_folder.size() < 2) return false;
  std::wstring folder = skin_folder;
  if (folder.back() != L'\\') folder += L'\\';
  return seek_.Load(folder + L"SoundBarSeek.bmp", 4, true, 4) &&
         left_.Load(folder + L"SoundBarLeft.bmp") && right_.Load(folder + L"SoundBarRight.bmp") &&
         mid_.Load(folder + L"SoundBarMid.bmp");
}

void CVolumePopup::DrawVolumeLine(HDC dc, const RECT& bar) {
  ui::DrawLine(dc, POINT{bar.left + 2, bar.top}, POINT{bar.right - 2, bar.top}, kLine);
}

bool CVolumePopup::CreateVolumePopup(const std::wstring& skin_folder,
                                     std::function<void()> changed) {
  if (skin_folder.size() < 2) return false;
  if (!ui::Window::Create({.name = L"SoundBarClass", .style = CS_DBLCLKS},
                          {.bounds = RECT{0, 0, 10, 10},
                           .style = WS_POPUP | WS_CLIPCHILDREN,
                           .ex_style = WS_EX_TOOLWINDOW}))
    return false;
  if (!LoadVolumePopupSkin(skin_folder)) return false;
  if (!slider_.Create(window(), kSliderId, &seek_)) return false;
  slider_.SetDragOffset(-3);
  slider_.SetMax(100);
  slider_.SetDrawCallback(&CVolumePopup::DrawVolumeLine);
  elements_.SetWindow(window());
  elements_.Add(&slider_);
  changed_ = std::move(changed);
  return true;
}

void CVolumePopup::ShowVolumePopup(HWND owner, const CSkinElement& element) {
  POINT at{element.x(), element.y()};
  ClientToScreen(owner, &at);
  const int height = left_.height();
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int y = at.y + element.height();
  if (y + height > work.bottom) y = at.y - height;
  slider_.SetWidth(kSliderWidth);
  slider_.MoveTo((kWidth - kSliderWidth) / 2, (height - slider_.height()) / 2);
  SetWindowPos(window(), HWND_TOPMOST, at.x, y, kWidth, height, SWP_SHOWWINDOW);
  SetForegroundWindow(window());
  SetFocus(window());
}

void CVolumePopup::PaintVolumePopup() {
  const ui::PaintDc target(window());
  RECT client;
  GetClientRect(window(), &client);
  const ui::OffscreenDc dc(target, client);
  left_.Draw(dc, 0, 0);
  right_.Draw(dc, client.right - right_.width(), 0);
  mid_.StretchColumn(dc, RECT{left_.width(), 0, client.right - right_.width(), left_.height()}, 0);
  elements_.Draw(dc, client);
}

LRESULT CVolumePopup::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  switch (message) {
    case WM_SIZE:
      if (HRGN region = CreateRoundRectRgn(0, 0, LOWORD(lparam) + 1, HIWORD(lparam) + 1, 5, 5))
        SetWindowRgn(window(), region, TRUE);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) ShowWindow(window(), SW_HIDE);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintVolumePopup();
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        ShowWindow(window(), SW_HIDE);
      } else if (wparam == VK_UP || wparam == VK_DOWN) {
        slider_.SetPos(VolumeAfterKey(slider_.GetPos(), wparam, slider_.GetMax()));
        if (changed_) changed_();
        InvalidateRect(window(), nullptr, FALSE);
      }
      break;
    case WM_MOUSEMOVE:
      if (!elements_.OnCapturedMouseMove(point)) elements_.OnMouseMove(point);
      break;
    case WM_LBUTTONDOWN:
      elements_.OnMouseMove(point);
      elements_.OnLButtonDown(point);
      break;
    case WM_LBUTTONUP:
      elements_.OnLButtonUp(point);
      break;
    case WM_SKIN_CLICK:
      if (wparam == kSliderId && changed_) changed_();
      break;
    case WM_SKIN_CHANGED:
      InvalidateRect(window(), nullptr, FALSE);
      break;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

}  // namespace ovix::player
