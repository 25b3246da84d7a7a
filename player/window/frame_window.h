#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"
#include "player/skin/skin_element.h"
#include "player/skin/skin_image.h"

// The base of the player's skinned top-level windows: the main window, the mini window and the
// channel panel. It draws the bitmap frame with icon and caption, carries the caption buttons,
// and moves, resizes, snaps and maximises itself. A window may also be embedded in another one;
// it then draws no frame and neither moves nor resizes.
namespace ovix::player {

inline constexpr int kCloseButtonId = 1000;
inline constexpr int kMaximizeButtonId = 1001;
inline constexpr int kMinimizeButtonId = 1002;

enum class MaxMinStatus { kNormal = 0, kMaximized = 1, kMinimized = 2 };

// The pictures of the frame, loaded once for the process.
struct FrameSkin {
  SkinImage left, left_top, left_bottom, right, right_top, right_bottom, top, bottom, client;
  SkinImage close, maximize, minimize, restore;
  int left_width = 0, right_width = 0, top_height = 0, bottom_height = 0;
};
// Nothing when a file of the frame does not load.
const FrameSkin* LoadFrameSkin(const std::wstring& folder);

// Where a point of the client area lies for moving and resizing.
enum class Zone {
  kBody = 0,
  kLeft,
  kTop,
  kRight,
  kBottom,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kElement,
};
// The corners are 9 pixels, the bottom-right one 14, the edges 6.
Zone FrameZone(POINT point, SIZE client);

// The rectangle that dragging `zone` to `cursor` gives, kept at least `minimum` in size on the
// side that did not move.
RECT ResizeRect(RECT rect, Zone zone, POINT cursor, SIZE minimum);

class CSkinWindow : public ui::Window {
 public:
  CSkinWindow();
  ~CSkinWindow() override;

  bool CreateSkinWindow(const std::wstring& skin_folder, CSkinWindow* owner, bool show_close,
                        bool show_maximize, bool show_minimize);

  CSkinWindow* host() const { return host_; }
  void SetHost(CSkinWindow* host);
  bool top_level() const { return host_ == nullptr; }

  // True when the window had to grow.
  bool SetMinSize(int width, int height);
  int min_width() const { return min_width_; }
  int width() const { return width_; }
  int height() const { return height_; }
  RECT WindowRect() const;
  // The window's last rectangle while neither maximised nor minimised,
  // on the screen; empty before the first placement.
  RECT normal_place() const { return normal_place_; }
  bool visible() const { return IsWindowVisible(window()) != FALSE; }

  void Show(bool visible);
  bool SetCaption(std::wstring_view text);
  void SetCaptionColor(COLORREF colour);
  void SetBigIcon(HICON icon);
  void SetSmallIcon(HICON icon);
  void SetIcons(HICON big, HICON small);
  MaxMinStatus status() const { return status_; }
  void SetMaxMinStatus(MaxMinStatus status);
  void Relayout(int width = 0, int height = 0);
  void SetWindowPosMin(int x, int y, int width, int height, UINT flags);

  void SetResizable(bool on) { resizable_ = on; }
  void SetMovable(bool on) { movable_ = on; }
  void SetPaintingEnabled(bool on) { painting_enabled_ = on; }
  void SetSnapToWorkArea(bool on) { snap_to_work_area_ = on; }
  // Off, the window keeps square corners, as over the whole screen.
  void SetRounded(bool on) { rounded_ = on; }
  bool snap_to_work_area() const { return snap_to_work_area_; }
  // Forgets the last cursor position, so the next move is handled even at the same place.
  void ResetLastCursor() { last_cursor_ = POINT{-1, -1}; }

  void RebuildBackground();
  void PaintWindow();

  CSkinElementList& elements() { return elements_; }
  CSkinButton& close_button() { return close_; }
  CSkinButton& minimize_button() { return minimize_; }
  const FrameSkin& frame() const { return *frame_; }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  virtual void OnCreate() {}
  virtual void OnActivate(WPARAM) {}
  virtual void OnActivateApp(bool) {}
  virtual void OnClose() { Show(false); }
  virtual void OnRButtonDown(POINT) {}
  virtual void OnKeyDown(WPARAM) {}
  virtual void OnCommand(int) {}
  virtual void OnRButtonUp(POINT) {}
  virtual void OnLButtonDblClk(POINT point);
  virtual void OnPaint();
  // True when the cursor was set.
  virtual bool OnSetCursor(UINT hit_test);
  virtual void OnGetMinMaxInfo(MINMAXINFO& limits);
  virtual void OnElementClick(int id);
  virtual void OnElementEnter(int, LPARAM) {}
  virtual void OnElementLeave(int, LPARAM) {}
  // `element` identifies the element as it was posted; one that is gone is passed over.
  virtual void OnElementChanged(int id, LPARAM element);
  // The messages the window does not handle itself.
  virtual LRESULT OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual void DrawBackground(HDC) {}
  virtual void DrawOverlay(HDC) {}
  virtual void DrawFrame(HDC dc);
  virtual void OnMaxMinStatusChanged(MaxMinStatus) {}
  virtual void OnLayout() {}
  virtual void OnHostChanged(CSkinWindow*) {}
  virtual void OnSize(int width, int height);
  virtual LRESULT OnSysCommand(WPARAM command, LPARAM lparam);

 private:
  void OnMouseMove();
  // The cursor at `cursor` (screen coordinates): hover, the zone under it, or a move or resize.
  void OnMouseAt(POINT cursor);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  void UpdateStatus();
  void PaintElement(const CSkinElement& element);
  void PlaceCaptionButtons();

  const FrameSkin* frame_ = nullptr;
  CSkinWindow* owner_ = nullptr;
  CSkinWindow* host_ = nullptr;
  Zone zone_ = Zone::kBody;
  MaxMinStatus status_ = MaxMinStatus::kNormal;
  RECT normal_rect_{};
  RECT normal_place_{};
  int width_ = 10;
  int height_ = 10;
  int min_width_ = 10;
  int min_height_ = 10;
  POINT last_cursor_{-1, -1};
  bool resizable_ = true;
  bool sizing_ = false;
  bool movable_ = true;
  bool moving_ = false;
  POINT grab_{};
  int moves_ = 0;
  bool painting_enabled_ = true;
  bool snap_to_work_area_ = true;
  bool rounded_ = true;
  std::wstring caption_;
  COLORREF caption_colour_ = 0x323232;
  HICON small_icon_ = nullptr;
  ui::UniqueFont caption_font_;
  ui::UniqueBitmap background_;
  // Holds `background_` selected for as long as it lives, so that a paint, which comes 20 times a
  // second while a long title scrolls, makes no device context of its own for it.
  std::optional<ui::BitmapDc> background_dc_;
  CSkinElementList elements_;
  CSkinButton close_;
  CSkinButton maximize_;
  CSkinButton minimize_;
};

// The process-wide list of skinned windows, for snapping and the docked group.
namespace skin_windows {

void SetPrimarySkinWindow(CSkinWindow* window);
// Only a positive distance is taken.
void SetSnapDistance(int distance);
CSkinWindow* Primary();
// Empties the group of windows that move with the primary one.
void ClearDockedGroup();
// Adds `window` and every visible top-level window joined to it.
void CollectDockedGroup(CSkinWindow* window);
size_t DockedGroupSize();
void MoveDockedGroup(int dx, int dy);
// The rectangle after snapping `window`'s rectangle to the others and to the work area.
RECT SnapWindowRect(const CSkinWindow* window, RECT rect, bool moving);

}  // namespace skin_windows

}  // namespace ovix::player
