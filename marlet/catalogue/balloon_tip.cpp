#include "marlet/catalogue/balloon_tip.h"

#include <commctrl.h>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"
#include "marlet/core/widgets/text_fit.h"

namespace ovix::marlet {
namespace {

enum Timer : UINT_PTR { kHoldTimer = 1, kFadeTimer = 2 };
constexpr UINT kHoldTime = 2000;
constexpr UINT kFadeStep = 60;
constexpr int kAlphaStep = 10;
constexpr int kCheckImageWidth = 13;
constexpr int kTickedImages = 3;
constexpr int kLineHeight = 15;

}  // namespace

bool CVrnBalloonTip::Create(HWND owner) {
  return ui::Window::Create({.name = L"WTL_VrnBalloonTip"},
                            {.parent = owner, .style = WS_POPUP, .ex_style = WS_EX_TOOLWINDOW});
}

void CVrnBalloonTip::ShowAt(POINT point, const std::wstring& text) {
  text_ = text;
  hover_ = false;
  KillTimer(window(), kHoldTimer);
  KillTimer(window(), kFadeTimer);
  SetAlpha(255);
  SetWindowPos(window(), HWND_TOPMOST, point.x - 15, point.y - kSize.cy, kSize.cx, kSize.cy,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(window(), kHoldTimer, kHoldTime, nullptr);
  RedrawWindow(window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CVrnBalloonTip::SetAlpha(int alpha) {
  alpha_ = alpha;
  SetLayeredWindowAttributes(window(), 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

void CVrnBalloonTip::Shape(int width, int height) {
  ui::UniqueRegion outline(CreateRoundRectRgn(0, 0, width, height - 10, 5, 5));
  const POINT pointer[] = {{15, height - 20}, {35, height - 20}, {15, height}};
  const ui::UniqueRegion triangle(CreatePolygonRgn(pointer, 3, WINDING));
  CombineRgn(outline.get(), outline.get(), triangle.get(), RGN_OR);
  region_.reset(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(region_.get(), outline.get(), nullptr, RGN_COPY);
  // The window owns the region from here on.
  if (SetWindowRgn(window(), outline.get(), TRUE)) (void)outline.release();
}

void CVrnBalloonTip::RedrawCheckArea() const {
  InvalidateRect(window(), &check_area_, FALSE);
}

LRESULT CVrnBalloonTip::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      buttons_swapped_ = GetSystemMetrics(SM_SWAPBUTTON) != 0;
      border_.reset(CreateSolidBrush(kBorder));
      LOGFONTW light = ui::MessageFont();
      light.lfWeight = FW_LIGHT;
      font_ = ui::MakeFont(light);
      region_.reset(CreateRectRgn(0, 0, 0, 0));
      const ui::UniqueBitmap images = ui::LoadBitmapResource(IDB_CHECK_BOX);
      check_images_.reset(
          ImageList_Create(kCheckImageWidth, kCheckImageWidth, ILC_COLOR24 | ILC_MASK, 6, 0));
      if (check_images_ && images)
        ImageList_AddMasked(check_images_.get(), images.get(), RGB(255, 0, 255));
      SetWindowLongPtrW(window(), GWL_EXSTYLE,
                        GetWindowLongPtrW(window(), GWL_EXSTYLE) | WS_EX_LAYERED);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window(), kHoldTimer);
      KillTimer(window(), kFadeTimer);
      break;
    case WM_SIZE:
      Shape(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_TIMER:
      if (wparam == kHoldTimer) {
        KillTimer(window(), kHoldTimer);
        SetTimer(window(), kFadeTimer, kFadeStep, nullptr);
      } else if (wparam == kFadeTimer) {
        SetAlpha(alpha_ - kAlphaStep);
        if (alpha_ <= kAlphaStep) {
          ShowWindow(window(), SW_HIDE);
          KillTimer(window(), kFadeTimer);
        }
      }
      return 0;
    case WM_MOUSEMOVE: {
      if (!tracking_) {
        KillTimer(window(), kHoldTimer);
        KillTimer(window(), kFadeTimer);
        SetAlpha(255);
        TRACKMOUSEEVENT track{.cbSize = sizeof track, .dwFlags = TME_LEAVE, .hwndTrack = window()};
        TrackMouseEvent(&track);
        tracking_ = true;
      }
      const bool inside = ui::Contains(check_area_, ui::PointOf(lparam));
      if (inside || hover_) {
        hover_ = inside;
        RedrawCheckArea();
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      // A leave can be reported while the cursor is still over the balloon; then tracking goes on.
      if (WindowFromPoint(ui::CursorPosition()) == window()) {
        TRACKMOUSEEVENT track{.cbSize = sizeof track, .dwFlags = TME_LEAVE, .hwndTrack = window()};
        TrackMouseEvent(&track);
        return 0;
      }
      if (tracking_) {
        tracking_ = false;
        SetTimer(window(), kHoldTimer, kHoldTime, nullptr);
      }
      if (hover_) {
        hover_ = false;
        RedrawCheckArea();
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (ui::Contains(check_area_, ui::PointOf(lparam))) {
        hover_ = true;
        RedrawCheckArea();
      }
      return 0;
    case WM_LBUTTONUP:
      if (ui::Contains(check_area_, ui::PointOf(lparam))) {
        ticked_ = !ticked_;
        if (notify_window_) SendMessageW(notify_window_, kWmBalloonNoPrompt, ticked_ ? 1 : 0, 0);
        hover_ = true;
      } else {
        hover_ = false;
      }
      RedrawCheckArea();
      return 0;
    default:
      if (const auto result = HandlePaintMessage(window(), message, wparam,
                                                 [this](HDC dc, const RECT&) { Paint(dc); })) {
        return *result;
      }
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

void CVrnBalloonTip::Paint(HDC dc) {
  const RECT client = ui::ClientRect(window());
  ui::FillSolid(dc, client, kBackground);
  FrameRgn(dc, region_.get(), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 2, 2);
  FrameRgn(dc, region_.get(), border_.get(), 1, 1);
  const ui::ScopedSelect font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT line = client;
  InflateRect(&line, -10, -10);
  line.bottom = line.top + kLineHeight;
  DrawTextLines(dc, text_, line, kLineHeight);

  const int label_width = ui::MeasureText(dc, kNoPromptLabel).cx;
  check_area_ = {10, client.bottom - 35, label_width + 26, client.bottom - 20};
  const bool held = GetKeyState(buttons_swapped_ ? VK_RBUTTON : VK_LBUTTON) < 0;
  int image = hover_ ? (held ? 2 : 1) : 0;
  if (ticked_) image += kTickedImages;
  ImageList_Draw(check_images_.get(), image, dc, check_area_.left, check_area_.top + 2,
                 ILD_TRANSPARENT);
  RECT label = check_area_;
  label.left += 16;
  DrawTextW(dc, kNoPromptLabel, -1, &label, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
}

}  // namespace ovix::marlet
