/*
 * Draws and drives borderless windows whose frame, caption and buttons come from bitmaps, and lets
 * them snap and dock to one another. Up to 32 of them stand in one process-wide list of bare
 * pointers. Mouse moves set zone_ from the cursor's place; a press then turns that zone into a
 * button press, a move or a resize, and capture keeps it going until release. The frame is drawn
 * into background_dc_ when size, caption or icons change, and painting copies from there. status_
 * follows the window's real style bits, whoever changed them.
 */
#include "player/window/frame_window.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "player/app/debug_log.h"
#include "player/window/snapping.h"

namespace ovix::player {
namespace {

constexpr wchar_t kClassName[] = L"OvixWindowClass";
constexpr size_t kWindowLimit = 32;
constexpr int kCorner = 9;
constexpr int kGripCorner = 14;
constexpr int kEdge = 6;
// The window follows the cursor on every third mouse move.
constexpr int kMoveThrottle = 2;

// The windows are not owned, so each destructor must take its own pointer out of all three places.
// The primary is the window that carries its docked group along when it is moved; the group is
// filled anew at the start of each such move.
struct Registry {
  std::vector<CSkinWindow*> windows;
  int snap_distance = 20;
  CSkinWindow* primary = nullptr;
  std::vector<CSkinWindow*> group;
};

Registry& Windows() {
  static Registry registry;
  return registry;
}

// A window registered while there is no primary becomes it. A full list returns false and changes
// nothing.
bool RegisterSkinWindow(CSkinWindow* window) {
  Registry& registry = Windows();
  if (registry.windows.size() >= kWindowLimit) return false;
  registry.windows.push_back(window);
  if (!registry.primary) registry.primary = window;
  return true;
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

HCURSOR CursorOf(Zone zone) {
  static const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  static const HCURSOR west_east = LoadCursorW(nullptr, IDC_SIZEWE);
  static const HCURSOR north_south = LoadCursorW(nullptr, IDC_SIZENS);
  static const HCURSOR nw_se = LoadCursorW(nullptr, IDC_SIZENWSE);
  static const HCURSOR ne_sw = LoadCursorW(nullptr, IDC_SIZENESW);
  switch (zone) {
    case Zone::kLeft:
    case Zone::kRight:
      return west_east;
    case Zone::kTop:
    case Zone::kBottom:
      return north_south;
    case Zone::kTopLeft:
    case Zone::kBottomRight:
      return nw_se;
    case Zone::kTopRight:
    case Zone::kBottomLeft:
      return ne_sw;
    default:
      return arrow;
  }
}

// The coordinates are signed: during capture a cursor 5 pixels left of the window gives -5, where
// LOWORD would give 65531.
POINT PointOf(LPARAM lparam) {
  return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

}  // namespace

// One skin serves all windows: after the first success the folder is ignored and the same pointer
// returned, which lives as long as the process. A picture that does not load gives null and leaves
// loaded false, so a later call tries again.
const FrameSkin* LoadFrameSkin(const std::wstring& folder) {
  static FrameSkin skin;
  static bool loaded = false;
  if (loaded) return &skin;
  if (folder.size() < 2) return nullptr;
  std::wstring base = folder;
  if (base.back() != L'\\') base += L'\\';
  struct Picture {
    SkinImage* image;
    const wchar_t* name;
    bool button;
  };
  const Picture pictures[] = {
      {&skin.left, L"Left", false},
      {&skin.left_top, L"LeftTop", false},
      {&skin.left_bottom, L"LeftBottom", false},
      {&skin.right, L"Right", false},
      {&skin.right_top, L"RightTop", false},
      {&skin.right_bottom, L"RightBottom", false},
      {&skin.top, L"Top", false},
      {&skin.bottom, L"Bottom", false},
      {&skin.client, L"Client", false},
      {&skin.close, L"CloseButton", true},
      {&skin.maximize, L"MaxButton", true},
      {&skin.minimize, L"MinButton", true},
      {&skin.restore, L"RestoreButton", true},
  };
  for (const auto& picture : pictures) {
    if (!picture.image->Load(base + picture.name + L".bmp", picture.button ? 4 : 1, picture.button))
      return nullptr;
  }
  skin.left_width = skin.left.width();
  skin.right_width = skin.right.width();
  skin.top_height = skin.top.height();
  skin.bottom_height = skin.bottom.height();
  loaded = true;
  return &skin;
}

// Corners are tested before edges, since a corner's points lie in an edge's strip as well. In a
// 400 by 300 client, (388, 290) is the bottom right grip, but (388, 5) falls just short of the
// 9-pixel corner and counts as the top edge.
Zone FrameZone(POINT p, SIZE client) {
  const LONG right = client.cx;
  const LONG bottom = client.cy;
  if (p.x < kCorner && p.y < kCorner) return Zone::kTopLeft;
  if (p.x > right - kCorner && p.y < kCorner) return Zone::kTopRight;
  if (p.x < kCorner && p.y > bottom - kCorner) return Zone::kBottomLeft;
  if (p.x > right - kGripCorner && p.y > bottom - kGripCorner) return Zone::kBottomRight;
  if (p.x < kEdge) return Zone::kLeft;
  if (p.x > right - kEdge) return Zone::kRight;
  if (p.y < kEdge) return Zone::kTop;
  if (p.y > bottom - kEdge) return Zone::kBottom;
  return Zone::kBody;
}

// The cursor is held 3 pixels inside the dragged edge. When that makes the rectangle too small,
// the dragged side gives way and the other stays: from 100..400 with a minimum of 230, a left edge
// dragged to cursor 300 first lands on 297 and then goes back to 170.
RECT ResizeRect(RECT rect, Zone zone, POINT cursor, SIZE minimum) {
  const RECT before = rect;
  const auto has = [zone](std::initializer_list<Zone> zones) {
    return std::find(zones.begin(), zones.end(), zone) != zones.end();
  };
  if (has({Zone::kLeft, Zone::kTopLeft, Zone::kBottomLeft})) rect.left = cursor.x - 3;
  if (has({Zone::kRight, Zone::kTopRight, Zone::kBottomRight})) rect.right = cursor.x + 3;
  if (has({Zone::kTop, Zone::kTopLeft, Zone::kTopRight})) rect.top = cursor.y - 3;
  if (has({Zone::kBottom, Zone::kBottomLeft, Zone::kBottomRight})) rect.bottom = cursor.y + 3;
  if (rect.right - rect.left < minimum.cx) {
    if (rect.left > before.left)
      rect.left = rect.right - minimum.cx;
    else
      rect.right = rect.left + minimum.cx;
  }
  if (rect.bottom - rect.top < minimum.cy) {
    if (rect.top > before.top)
      rect.top = rect.bottom - minimum.cy;
    else
      rect.bottom = rect.top + minimum.cy;
  }
  return rect;
}

CSkinWindow::CSkinWindow() = default;

CSkinWindow::~CSkinWindow() {
  Registry& registry = Windows();
  std::erase(registry.windows, this);
  std::erase(registry.group, this);
  if (registry.primary == this) registry.primary = nullptr;
}

bool CSkinWindow::CreateSkinWindow(const std::wstring& skin_folder, CSkinWindow* owner,
                                   bool show_close, bool show_maximize, bool show_minimize) {
  // Loaded before the window exists, because creation can already send WM_SIZE, and drawing goes
  // through frame_.
  frame_ = LoadFrameSkin(skin_folder);
  if (!frame_) return false;
  owner_ = owner;
  DWORD style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!owner) style |= WS_SYSMENU;
  if (show_maximize) style |= WS_MAXIMIZEBOX;
  if (show_minimize) style |= WS_MINIMIZEBOX;
  DWORD ex_style = WS_EX_ACCEPTFILES;
  // An owned window gets no taskbar button of its own.
  if (owner) ex_style |= WS_EX_TOOLWINDOW;
  if (!Create({.name = kClassName, .style = CS_DBLCLKS},
              {.parent = owner ? owner->window() : nullptr,
               .bounds = RECT{0, 0, 1, 1},
               .style = style,
               .ex_style = ex_style,
               .text = L""}))
    return false;
  caption_font_.reset(CreateFontW(14, 6, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH, L"Arial"));
  close_.Create(window(), kCloseButtonId, &frame_->close);
  close_.SetToolTip(L"关闭");
  close_.SetVisible(show_close);
  maximize_.Create(window(), kMaximizeButtonId, &frame_->maximize);
  maximize_.SetToolTip(L"最大化");
  maximize_.SetVisible(show_maximize);
  minimize_.Create(window(), kMinimizeButtonId, &frame_->minimize);
  minimize_.SetToolTip(L"最小化");
  minimize_.SetVisible(show_minimize);
  elements_.SetWindow(window());
  elements_.Add(&close_);
  elements_.Add(&maximize_);
  elements_.Add(&minimize_);
  // A 33rd window still works, but is neither snapped to nor docked.
  RegisterSkinWindow(this);
  // The hook runs once window, buttons and registration are done, so a derived class may use them
  // all.
  OnCreate();
  Relayout(1, 1);
  return true;
}

// Null makes the window top-level again; naming the present host does nothing.
void CSkinWindow::SetHost(CSkinWindow* host) {
  if (host == host_) return;
  CSkinWindow* old = host_;
  host_ = host;
  const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
  if (host) {
    // SetParent does not touch these two styles, so they are switched here.
    SetWindowLongPtrW(window(), GWL_STYLE, (style & ~WS_POPUP) | WS_CHILD);
    SetParent(window(), host->window());
  } else {
    SetWindowLongPtrW(window(), GWL_STYLE, (style & ~WS_CHILD) | WS_POPUP);
    SetParent(window(), nullptr);
    // Top-level again, it stays in front of its owner as it was made.
    if (owner_)
      SetWindowLongPtrW(window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_->window()));
  }
  // The size is unchanged, but region, layout and frame depend on host_, so they are done again
  // before the hook hears of the change.
  OnSize(width_, height_);
  OnHostChanged(old);
}

// Returns true when the window had to grow: 200 by 400 with a minimum of 230 by 30 becomes 230 by
// 400. Before the window has a size the limits are only stored.
bool CSkinWindow::SetMinSize(int width, int height) {
  min_width_ = width;
  min_height_ = height;
  if (width_ > 0 && height_ > 0 && (width_ < width || height_ < height)) {
    SetWindowPos(window(), nullptr, 0, 0, std::max(width_, width), std::max(height_, height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }
  return false;
}

RECT CSkinWindow::WindowRect() const {
  return ScreenRect(window());
}

void CSkinWindow::Show(bool visible) {
  if (visible) {
    ShowWindow(window(), SW_SHOW);
    return;
  }
  // A hidden window gets no more mouse moves, so hover and tooltip would otherwise remain.
  elements_.ResetHover();
  HideToolTip();
  ShowWindow(window(), SW_HIDE);
}

bool CSkinWindow::SetCaption(std::wstring_view text) {
  // The limit is that of the caption's ANSI form: Chinese text takes two bytes a character.
  if (base::ToNarrow(text).size() >= 256) return false;
  caption_ = text;
  SetWindowTextW(window(), caption_.c_str());
  RebuildBackground();
  return true;
}

void CSkinWindow::SetCaptionColor(COLORREF colour) {
  caption_colour_ = colour;
  RebuildBackground();
  PaintWindow();
}

void CSkinWindow::SetBigIcon(HICON icon) {
  SendMessageW(window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  RebuildBackground();
}

void CSkinWindow::SetSmallIcon(HICON icon) {
  small_icon_ = icon;
  SendMessageW(window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  RebuildBackground();
}

void CSkinWindow::SetIcons(HICON big, HICON small) {
  SetBigIcon(big);
  SetSmallIcon(small);
}

void CSkinWindow::SetMaxMinStatus(MaxMinStatus status) {
  // Indexed by the status value, so the order must be that of MaxMinStatus: normal, maximised,
  // minimised.
  static constexpr WPARAM kCommands[] = {SC_RESTORE, SC_MAXIMIZE, SC_MINIMIZE};
  OnSysCommand(kCommands[int(status)], 0);
}

void CSkinWindow::Relayout(int width, int height) {
  OnSize(width ? width : width_, height ? height : height_);
}

void CSkinWindow::SetWindowPosMin(int x, int y, int width, int height, UINT flags) {
  SetWindowPos(window(), nullptr, x, y, std::max(width, min_width_), std::max(height, min_height_),
               flags);
}

void CSkinWindow::RebuildBackground() {
  if (!window()) return;
  const ui::ClientDc screen(window());
  // The old picture leaves its context before it is deleted.
  background_dc_.reset();
  // The measures are held to at least 1, so a window of no size still gets a colour bitmap to draw
  // on.
  background_.reset(CreateCompatibleBitmap(screen, std::max(width_, 1), std::max(height_, 1)));
  background_dc_.emplace(background_.get());
  DrawFrame(*background_dc_);
  DrawBackground(*background_dc_);
}

void CSkinWindow::PaintWindow() {
  if (painting_enabled_ && window()) InvalidateRect(window(), nullptr, FALSE);
}

void CSkinWindow::DrawFrame(HDC dc) {
  if (host_) return;
  const FrameSkin& f = *frame_;
  const int w = width_;
  const int h = height_;
  const int lw = f.left_width, rw = f.right_width, th = f.top_height, bh = f.bottom_height;
  f.left.Stretch(dc, RECT{0, th, lw, h - bh});
  f.left_top.Stretch(dc, RECT{0, 0, lw, th});
  f.left_bottom.Stretch(dc, RECT{0, h - bh, lw, h});
  f.right.Stretch(dc, RECT{w - rw, th, w, h - bh});
  f.right_top.Stretch(dc, RECT{w - rw, 0, w, th});
  f.right_bottom.Stretch(dc, RECT{w - rw, h - bh, w, h});
  f.top.Stretch(dc, RECT{lw, 0, w - rw, th});
  f.bottom.Stretch(dc, RECT{lw, h - bh, w - rw, h});
  f.client.StretchColumn(dc, RECT{lw, th, w - rw, h - bh}, 0);
  if (!small_icon_ && caption_.empty()) return;
  // The caption's small icon, and its text beside it, or in the icon's place without one.
  constexpr POINT kIconAt{8, 5};
  constexpr int kIconSize = 16;
  constexpr POINT kTextBesideIcon{28, 6};
  POINT text_at = kIconAt;
  if (small_icon_) {
    DrawIconEx(dc, kIconAt.x, kIconAt.y, small_icon_, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    text_at = kTextBesideIcon;
  }
  const ui::ScopedSelect select(dc, caption_font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, caption_colour_);
  TextOutW(dc, text_at.x, text_at.y, caption_.c_str(), int(caption_.size()));
}

// Goes from the right edge leftwards, and a hidden button leaves no gap. With 20-pixel buttons in
// a width of 400, close lands at 375, maximise at 353 and minimise at 331.
void CSkinWindow::PlaceCaptionButtons() {
  int x = width_ - 5;
  for (CSkinButton* button : {&close_, &maximize_, &minimize_}) {
    if (!button->visible()) continue;
    x -= button->width();
    button->MoveTo(x, 4);
    x -= 2;
  }
}

void CSkinWindow::OnSize(int width, int height) {
  width_ = width;
  height_ = height;
  // Only a free, unmaximised window has round corners. A region leaves out its right and bottom
  // edge, hence the one pixel more.
  if (host_ || status_ == MaxMinStatus::kMaximized || !rounded_) {
    SetWindowRgn(window(), nullptr, TRUE);
  } else if (HRGN region = CreateRoundRectRgn(0, 0, width + 1, height + 1, 11, 11)) {
    // The window owns the region from here on.
    SetWindowRgn(window(), region, TRUE);
  }
  PlaceCaptionButtons();
  OnLayout();
  RebuildBackground();
  PaintWindow();
}

LRESULT CSkinWindow::OnSysCommand(WPARAM command, LPARAM lparam) {
  // The low four bits of the command are the system's own and must be masked off before comparing.
  const WPARAM kind = command & 0xFFF0;
  if ((kind == SC_MAXIMIZE || kind == SC_MINIMIZE) && status_ == MaxMinStatus::kNormal)
    normal_rect_ = WindowRect();
  // DefaultProc changes status_ on the way, through WM_WINDOWPOSCHANGED and UpdateStatus, so the
  // old value is taken first.
  const MaxMinStatus before = status_;
  const LRESULT result = DefaultProc(WM_SYSCOMMAND, command, lparam);
  if (kind == SC_MAXIMIZE) SetWindowRgn(window(), nullptr, TRUE);
  // Back from maximised, the window is put where it stood when the command came in, should the
  // system have chosen another place. An empty normal_rect_ gives no place to return to, and then
  // nothing is forced.
  if (kind == SC_RESTORE && before == MaxMinStatus::kMaximized &&
      status_ == MaxMinStatus::kNormal && !IsRectEmpty(&normal_rect_)) {
    const RECT now = WindowRect();
    if (!EqualRect(&now, &normal_rect_)) {
      DebugLog("OVIX: Restore to normal size failed, force set position.");
      SetWindowPos(window(), nullptr, normal_rect_.left, normal_rect_.top,
                   normal_rect_.right - normal_rect_.left, normal_rect_.bottom - normal_rect_.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return result;
}

// Runs at each position change and reads the style bits, so a change made by ShowWindow from
// outside is noticed too. The hook is called only when the status really differs, after the
// maximise button has its new picture.
void CSkinWindow::UpdateStatus() {
  const LONG_PTR style = GetWindowLongPtrW(window(), GWL_STYLE);
  const MaxMinStatus status = (style & WS_MAXIMIZE)   ? MaxMinStatus::kMaximized
                              : (style & WS_MINIMIZE) ? MaxMinStatus::kMinimized
                                                      : MaxMinStatus::kNormal;
  if (status == status_) return;
  const MaxMinStatus old = status_;
  status_ = status;
  if (status == MaxMinStatus::kNormal) maximize_.SetBitmap(&frame_->maximize);
  if (status == MaxMinStatus::kMaximized) maximize_.SetBitmap(&frame_->restore);
  DebugLog("OVIX: MaxMinStatus changed. %d => %d", int(old), int(status));
  OnMaxMinStatusChanged(old);
}

void CSkinWindow::OnElementClick(int id) {
  switch (id) {
    case kCloseButtonId:
      OnClose();
      break;
    case kMaximizeButtonId:
      OnSysCommand(status_ != MaxMinStatus::kNormal ? SC_RESTORE : SC_MAXIMIZE, 0);
      break;
    case kMinimizeButtonId:
      OnSysCommand(SC_MINIMIZE, 0);
      break;
  }
}

// The cursor is asked for in screen coordinates, as those of the message refer to a window that
// may have moved since.
void CSkinWindow::OnMouseMove() {
  POINT cursor{};
  GetCursorPos(&cursor);
  OnMouseAt(cursor);
}

void CSkinWindow::OnMouseAt(POINT cursor) {
  // The system also sends mouse moves when the cursor stands still; dropping them keeps moves_
  // counting real steps.
  if (cursor.x == last_cursor_.x && cursor.y == last_cursor_.y) return;
  last_cursor_ = cursor;
  POINT client = cursor;
  ScreenToClient(window(), &client);
  // An element that has the capture comes first, then a running resize or move. zone_ is left
  // alone during both, so the resize keeps its edge.
  if (elements_.OnCapturedMouseMove(client)) return;
  if (sizing_) {
    const RECT rect = skin_windows::SnapWindowRect(
        this, ResizeRect(WindowRect(), zone_, cursor, SIZE{min_width_, min_height_}), false);
    const HWND focus = GetFocus();
    SetWindowPosMin(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    SWP_NOZORDER | SWP_NOACTIVATE);
    if (focus && IsWindowVisible(focus)) SetFocus(focus);
    return;
  }
  if (moving_) {
    const RECT now = WindowRect();
    // The grabbed point stays under the cursor: held at (50, 10) with the cursor at (450, 310),
    // the window goes to (400, 300) before snapping.
    RECT rect{cursor.x - grab_.x, cursor.y - grab_.y, 0, 0};
    rect.right = rect.left + (now.right - now.left);
    rect.bottom = rect.top + (now.bottom - now.top);
    rect = skin_windows::SnapWindowRect(this, rect, true);
    if (++moves_ <= kMoveThrottle) return;
    moves_ = 0;
    // The primary window moves its docked group by the snapped offset, so the members keep their
    // places to one another.
    if (skin_windows::Primary() == this && skin_windows::DockedGroupSize() > 1)
      skin_windows::MoveDockedGroup(rect.left - now.left, rect.top - now.top);
    else
      SetWindowPos(window(), nullptr, rect.left, rect.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (elements_.OnMouseMove(client)) {
    zone_ = Zone::kElement;
  } else if (top_level() && resizable_ && status_ == MaxMinStatus::kNormal) {
    zone_ = FrameZone(client, SIZE{width_, height_});
  } else {
    zone_ = Zone::kBody;
  }
}

// Relies on the zone_ that OnMouseAt has just set for this point.
void CSkinWindow::OnLButtonDown(POINT point) {
  if (zone_ == Zone::kElement) {
    elements_.OnLButtonDown(point);
    return;
  }
  if (zone_ == Zone::kBody) {
    if (top_level() && !moving_ && movable_ && status_ == MaxMinStatus::kNormal) {
      SetCapture(window());
      // A client point serves as the offset from the window's corner, as the window has no border
      // outside its client area.
      grab_ = point;
      moving_ = true;
      moves_ = 0;
      if (skin_windows::Primary() == this) {
        // Collecting only adds to the group, so the one from the last move is cleared first.
        skin_windows::ClearDockedGroup();
        skin_windows::CollectDockedGroup(this);
      }
    }
    return;
  }
  if (!sizing_ && resizable_ && status_ == MaxMinStatus::kNormal) {
    SetCapture(window());
    sizing_ = true;
  }
}

void CSkinWindow::OnLButtonUp(POINT point) {
  elements_.OnLButtonUp(point);
  if (moving_ && moves_ > 0) {
    // The throttled steps that were left out: the window ends where the cursor let go of it.
    moves_ = kMoveThrottle;
    // OnMouseMove would ignore an unchanged cursor, so the last one is forgotten first; with the
    // counter at 2 the next move passes the throttle.
    ResetLastCursor();
    OnMouseMove();
  }
  if (sizing_ || moving_) {
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes in during the call.
    sizing_ = false;
    moving_ = false;
    ReleaseCapture();
  }
}

void CSkinWindow::OnPaint() {
  if (!painting_enabled_) {
    // Without validating, the system would send WM_PAINT again and again.
    ValidateRect(window(), nullptr);
    return;
  }
  ui::BufferedPaint canvas(window());
  const RECT& dirty = canvas.dirty();
  if (background_dc_)
    BitBlt(canvas, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
           *background_dc_, dirty.left, dirty.top, SRCCOPY);
  elements_.Draw(canvas, dirty);
  DrawOverlay(canvas);
}

bool CSkinWindow::OnSetCursor(UINT hit_test) {
  if (hit_test != HTCLIENT) return false;
  SetCursor(CursorOf(zone_));
  return true;
}

void CSkinWindow::OnGetMinMaxInfo(MINMAXINFO& limits) {
  // A borderless window would otherwise cover the taskbar when maximised. With a 40-pixel taskbar
  // at the top of a 1920 by 1080 screen it gets 1920 by 1040 at (0, 40).
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  limits.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  limits.ptMaxPosition = POINT{work.left, work.top};
  limits.ptMinTrackSize = POINT{min_width_, min_height_};
}

void CSkinWindow::OnLButtonDblClk(POINT point) {
  // Only the caption strip counts, and only in windows that show a maximise button.
  if (maximize_.visible() && point.y < frame_->top_height) OnElementClick(kMaximizeButtonId);
}

void CSkinWindow::OnElementChanged(int, LPARAM element) {
  // An element that is gone is not looked at.
  if (const CSkinElement* changed = elements_.Find(element); changed && painting_enabled_)
    PaintElement(*changed);
}

void CSkinWindow::PaintElement(const CSkinElement& element) {
  // Only the element's own rectangle is drawn again, and at once: a scrolling title asks for this
  // 20 times a second, and a round through WM_PAINT and its update region would cost more.
  const RECT area = element.rect();
  if (!background_dc_ || ui::Width(area) <= 0 || ui::Height(area) <= 0 ||
      !IsWindowVisible(window()))
    return;
  // An element draws on a context of its own and only copies the result here.
  const ui::ClientDc target(window(),
                            DCX_CACHE | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS | DCX_NORESETATTRS);
  element.PaintAlone(target, *background_dc_);
}

// Gets the messages HandleMessage has no case for; an override must pass on what it does not
// handle itself.
LRESULT CSkinWindow::OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ui::Window::HandleMessage(message, wparam, lparam);
}

LRESULT CSkinWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      // Minimising reports a size of 0, which would spoil the layout.
      if (wparam != SIZE_MINIMIZED) OnSize(LOWORD(lparam), HIWORD(lparam));
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 1;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ACTIVATE:
      OnActivate(wparam);
      break;
    case WM_ACTIVATEAPP:
      OnActivateApp(wparam != FALSE);
      break;
    case WM_SETCURSOR:
      if (OnSetCursor(LOWORD(lparam))) return 1;
      break;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Without a sizing frame the system keeps no minimum, so a program's resize is held here.
      auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
      // A minimised window is left alone, as its small size must not be raised.
      if (!(position->flags & SWP_NOSIZE) && top_level() && !IsIconic(window())) {
        position->cx = std::max(position->cx, min_width_);
        position->cy = std::max(position->cy, min_height_);
      }
      break;
    }
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_SHOWWINDOW)
        elements_.OnParentShown();
      // The status comes first: otherwise normal_place_ would take the maximised rectangle. That
      // place is kept in screen coordinates, so a taskbar at the top does not shift it. Breaking
      // instead of returning matters, as the default handling is what sends WM_SIZE.
      UpdateStatus();
      if (status_ == MaxMinStatus::kNormal) normal_place_ = WindowRect();
      break;
    case WM_KEYDOWN:
      OnKeyDown(wparam);
      break;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam));
      break;
    case WM_SYSCOMMAND:
      return OnSysCommand(wparam, lparam);
    case WM_MOUSEMOVE:
      OnMouseMove();
      return 0;
    case WM_LBUTTONDOWN: {
      // Where the button went down, not where the cursor is by now: on a busy machine it may have
      // gone on already, and the moves that follow must still carry the window.
      POINT down = PointOf(lparam);
      ClientToScreen(window(), &down);
      ResetLastCursor();
      OnMouseAt(down);
      OnLButtonDown(PointOf(lparam));
      break;
    }
    case WM_LBUTTONUP:
      OnLButtonUp(PointOf(lparam));
      break;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(PointOf(lparam));
      break;
    case WM_RBUTTONDOWN:
      OnRButtonDown(PointOf(lparam));
      break;
    case WM_RBUTTONUP:
      OnRButtonUp(PointOf(lparam));
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag; the notice that this window took it
      // itself does not.
      if (reinterpret_cast<HWND>(lparam) != window()) {
        sizing_ = false;
        moving_ = false;
      }
      break;
    case WM_ENTERMENULOOP:
      zone_ = Zone::kBody;
      break;
    case WM_SKIN_CLICK:
      OnElementClick(int(wparam));
      break;
    case WM_SKIN_ENTER:
      OnElementEnter(int(wparam), lparam);
      break;
    case WM_SKIN_LEAVE:
      OnElementLeave(int(wparam), lparam);
      break;
    case WM_SKIN_CHANGED:
      OnElementChanged(int(wparam), lparam);
      break;
    default:
      return OnOtherMessage(message, wparam, lparam);
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

namespace skin_windows {

void SetPrimarySkinWindow(CSkinWindow* window) {
  Windows().primary = window;
}

void SetSnapDistance(int distance) {
  // Zero and negative distances are ignored and the old one stays, 20 at first.
  if (distance > 0) Windows().snap_distance = distance;
}

CSkinWindow* Primary() {
  return Windows().primary;
}

void ClearDockedGroup() {
  Windows().group.clear();
}

// Adds the windows docked to this one, as DockedGroup finds them from the rectangles. rects and
// eligible share their index with registry.windows. Embedded windows and those already in the
// group are not eligible.
void CollectDockedGroup(CSkinWindow* window) {
  Registry& registry = Windows();
  std::vector<RECT> rects;
  std::vector<bool> eligible;
  size_t start = registry.windows.size();
  for (size_t i = 0; i < registry.windows.size(); ++i) {
    CSkinWindow* candidate = registry.windows[i];
    if (candidate == window) start = i;
    rects.push_back(candidate->WindowRect());
    eligible.push_back(candidate->top_level() &&
                       std::find(registry.group.begin(), registry.group.end(), candidate) ==
                           registry.group.end());
  }
  // A window beyond the limit of 32 is not in the list and collects nothing.
  if (start == registry.windows.size()) return;
  for (size_t index : DockedGroup(start, rects, eligible)) {
    CSkinWindow* member = registry.windows[index];
    if (std::find(registry.group.begin(), registry.group.end(), member) == registry.group.end())
      registry.group.push_back(member);
  }
}

size_t DockedGroupSize() {
  return Windows().group.size();
}

void MoveDockedGroup(int dx, int dy) {
  for (CSkinWindow* member : Windows().group) {
    const RECT rect = member->WindowRect();
    SetWindowPos(member->window(), nullptr, rect.left + dx, rect.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Works out where the rectangle should snap to and moves no window itself. Hidden and embedded
// windows are no targets.
RECT SnapWindowRect(const CSkinWindow* window, RECT rect, bool moving) {
  const Registry& registry = Windows();
  // The docked group travels with the primary window, so snapping to a member would tie it to its
  // own companions. In a resize they stay put and count as targets.
  const bool skip_group = moving && registry.primary == window;
  std::vector<RECT> others;
  for (CSkinWindow* other : registry.windows) {
    if (other == window || !other->top_level() || !other->visible()) continue;
    if (skip_group &&
        std::find(registry.group.begin(), registry.group.end(), other) != registry.group.end())
      continue;
    others.push_back(other->WindowRect());
  }
  std::optional<RECT> work_area;
  if (window->snap_to_work_area()) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    work_area = work;
  }
  return SnapRect(rect, moving, others, work_area, registry.snap_distance);
}

}  // namespace skin_windows

}  // namespace ovix::player
