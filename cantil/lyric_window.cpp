#include "cantil/lyric_window.h"

#include <cstdlib>

#include "cantil/res/resource.h"
#include "common/base/file.h"
#include "common/base/module.h"
#include "common/interfaces/cantil.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"

namespace ovix::cantil {
namespace {

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriodMs = 50;

// Commands for trying the window out by hand; no window of the suite sends them.
enum Command : WORD {
  kPlayCommand = 301,
  kStopCommand = 302,
  kPauseCommand = 303,
  kSeekCommand = 311,
  kFloatCommand = 312,
  kDarkColoursCommand = 321,
  kBrightColoursCommand = 322,
  kReparseCommand = 331,
};

constexpr uint32_t kCommandSeekMs = 15000;
// The window's own font is this tall; a font of the default height is taken as it.
constexpr int kFallbackFontHeight = 14;
constexpr RECT kFloatBounds = {0, 0, 1440, 900};

uint32_t Now() {
  return GetTickCount();
}

// The stock font stands in for a window without one of its own.
HGDIOBJ FontOrDefault(HFONT font) {
  return font ? font : GetStockObject(DEFAULT_GUI_FONT);
}

// The font's absolute `lfHeight`, the lyric's step with the row space.
int FontHeight(HFONT font) {
  LOGFONTW description{};
  GetObjectW(FontOrDefault(font), sizeof description, &description);
  return description.lfHeight != 0 ? std::abs(static_cast<int>(description.lfHeight))
                                   : kFallbackFontHeight;
}

int CellHeight(HFONT font) {
  const ui::ClientDc screen(nullptr);
  const ui::ScopedSelect selection(screen, FontOrDefault(font));
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  return metrics.tmHeight > 0 ? metrics.tmHeight : FontHeight(font);
}

}  // namespace

LyricWindow::LyricWindow(ui::UniqueFont font)
    : font_(std::move(font)),
      font_height_(FontHeight(font_.get())),
      cell_height_(CellHeight(font_.get())),
      picture_(ui::LoadBitmapResource(IDB_NO_LYRIC)),
      drag_cursor_(LoadCursorW(base::ThisModule(), MAKEINTRESOURCEW(IDC_DRAG_LYRIC))) {
  Create({L"OvixLyricWindow"},
         {.parent = GetDesktopWindow(), .style = WS_CHILD, .ex_style = WS_EX_TOPMOST});
}

LyricWindow::~LyricWindow() {
  Destroy();
}

bool LyricWindow::LoadText(std::wstring_view text) {
  loaded_ = lyric_.Parse(text);
  ShowPosition();
  return loaded_;
}

bool LyricWindow::LoadFile(const std::wstring& path) {
  const auto bytes = base::FileExists(path) ? base::LoadFile(path) : std::nullopt;
  loaded_ = bytes && lyric_.ParseUtf16(*bytes);
  if (!loaded_) lyric_.Clear();
  ShowPosition();
  return loaded_;
}

void LyricWindow::ApplySettings(const LyricSettings& settings) {
  settings_ = settings;
  if (drawing_enabled_) ShowPosition();
}

void LyricWindow::Play() {
  if (!loaded_) return;
  clock_.Run(Now());
  SetTimer(window(), kClockTimer, kClockPeriodMs, nullptr);
}

void LyricWindow::Pause() {
  clock_.Pause(Now());
  KillTimer(window(), kClockTimer);
}

void LyricWindow::Stop() {
  clock_.Stop();
  KillTimer(window(), kClockTimer);
  ShowPosition();
}

void LyricWindow::Seek(uint32_t position_ms) {
  if (!drawing_enabled_) return;
  clock_.Set(Now(), position_ms);
  ShowPosition();
}

void LyricWindow::EnableDrawing(bool enabled) {
  drawing_enabled_ = enabled;
  if (!enabled) {
    KillTimer(window(), kClockTimer);
  } else if (clock_.running()) {
    Play();
  }
}

void LyricWindow::ShowPosition() {
  shown_ms_ = clock_.Position(Now());
  // Past the last entry's time, however the clock got there, the lyric has ended: the clock
  // stops and the picture at 0 shows.
  if (loaded_ && PlaybackAt(lyric_, shown_ms_, scene().pitch()).ended) return Stop();
  Invalidate();
}

void LyricWindow::OnTick() {
  if (loaded_) ShowPosition();
}

void LyricWindow::OnPaint() {
  const ui::BufferedPaint canvas(window());
  const RECT client = ui::ClientRect(window());
  if (!loaded_) {
    DrawNoLyricPicture(canvas, client, picture_.get(), settings_.background);
    return;
  }
  const ui::ScopedSelect font(canvas, font_);
  if (dragging_) {
    DrawDragFrame(canvas, client, scene(), DragOffsetAt(cursor_y_));
  } else {
    DrawPlaybackFrame(canvas, client, scene(), PlaybackAt(lyric_, shown_ms_, scene().pitch()));
  }
}

void LyricWindow::OnCommand(WORD id) {
  switch (id) {
    case kPlayCommand:
      return Play();
    case kStopCommand:
      return Stop();
    case kPauseCommand:
      return Pause();
    case kSeekCommand:
      return Seek(kCommandSeekMs);
    case kFloatCommand:
      SetParent(window(), nullptr);
      SetWindowPos(window(), HWND_TOP, kFloatBounds.left, kFloatBounds.top, ui::Width(kFloatBounds),
                   ui::Height(kFloatBounds), SWP_SHOWWINDOW);
      return;
    case kDarkColoursCommand: {
      LyricSettings settings = settings_;
      settings.background = RGB(0, 0, 0);
      settings.text = RGB(0x80, 0x80, 0x80);
      settings.highlight = RGB(0xFF, 0xFF, 0xFF);
      settings.separator = RGB(0, 0xFF, 0);
      return ApplySettings(settings);
    }
    case kBrightColoursCommand: {
      LyricSettings settings = settings_;
      settings.background = 0xFF8040;
      settings.text = 0x4080FF;
      settings.highlight = 0x00FF00;
      settings.separator = 0xFF00FF;
      return ApplySettings(settings);
    }
    case kReparseCommand:
      LoadText(lyric_.GetDisplayText());
      return;
    default:
      return;
  }
}

int64_t LyricWindow::DragOffsetAt(int y) const {
  return DragOffset(lyric_, drag_base_, press_y_, y, scene().pitch());
}

void LyricWindow::OnButtonDown(POINT point) {
  dragging_ = true;
  moved_ = false;
  drag_base_ = PlaybackAt(lyric_, shown_ms_, scene().pitch()).scroll;
  press_y_ = cursor_y_ = point.y;
  SetCapture(window());
  Invalidate();
}

void LyricWindow::OnMouseMove(POINT point) {
  if (!dragging_) return;
  SetCursor(drag_cursor_);
  moved_ = moved_ || point.y != press_y_;
  cursor_y_ = point.y;
  Invalidate();
}

void LyricWindow::OnButtonUp(POINT point) {
  if (dragging_) {
    dragging_ = false;
    if (loaded_ && drawing_enabled_ && moved_) {
      const uint32_t target = DragAt(lyric_, DragOffsetAt(point.y), scene().pitch()).target_ms;
      SendMessageW(GetParent(window()), WM_LYRIC_SEEK, target, 0);
      Seek(target);
    }
  }
  if (GetCapture() == window()) ReleaseCapture();
  Invalidate();
}

LRESULT LyricWindow::ForwardToParent(UINT message, WPARAM wparam, LPARAM lparam) const {
  SendMessageW(GetParent(window()), message, wparam, lparam);
  return 0;
}

LRESULT LyricWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wparam == kClockTimer) OnTick();
      return 0;
    case WM_LBUTTONDOWN:
      ForwardToParent(message, wparam, lparam);
      OnButtonDown(ui::PointOf(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (!(wparam & MK_LBUTTON)) return 0;
      ForwardToParent(message, wparam, lparam);
      OnMouseMove(ui::PointOf(lparam));
      return 0;
    case WM_LBUTTONUP:
      ForwardToParent(message, wparam, lparam);
      OnButtonUp(ui::PointOf(lparam));
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-drag, by a menu or another window: the drag is abandoned.
      if (dragging_ && reinterpret_cast<HWND>(lparam) != window()) {
        dragging_ = false;
        Invalidate();
      }
      return 0;
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return ForwardToParent(message, wparam, lparam);
    case WM_COMMAND:
      if (HIWORD(wparam) == 0) OnCommand(LOWORD(wparam));
      return 0;
    default:
      if (message >= WM_KEYDOWN && message <= WM_SYSDEADCHAR) {
        return ForwardToParent(message, wparam, lparam);
      }
      return DefaultProc(message, wparam, lparam);
  }
}

}  // namespace ovix::cantil
