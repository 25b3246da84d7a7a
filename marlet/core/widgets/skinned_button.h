#pragma once

#include "common/ui/gdi.h"
#include "common/ui/window.h"

// The panel's owner-drawn push buttons, drawn from a strip of 50-pixel frames whose frame 0 is the
// mask. Their owner reflects WM_DRAWITEM back to them.
namespace ovix::marlet {

inline constexpr int kButtonFrameWidth = 50;
inline constexpr COLORREF kButtonTextColour = RGB(76, 97, 142);

// Shared by both buttons: hover through leave tracking, pressed while holding the capture.
class SkinButtonBase : public ui::Window {
 public:
  bool Create(HWND parent, const RECT& bounds, const wchar_t* text, UINT id);
  // Kept until the button goes; set before the first paint.
  void SetStrip(ui::UniqueBitmap strip) { strip_ = std::move(strip); }
  HFONT font() const { return font_.get(); }

 protected:
  virtual const wchar_t* ClassName() const = 0;
  virtual void OnPress(POINT point) = 0;
  virtual void OnDoubleClick(WPARAM wparam, LPARAM lparam) = 0;
  virtual void Draw(HDC dc, const RECT& rect) = 0;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  bool hover_ = false;
  bool pressed_ = false;
  ui::UniqueBitmap strip_;
  ui::UniqueFont font_;
};

// A push button with a text part and a 12-pixel drop arrow at its right.
class CSkinnedButton : public SkinButtonBase {
 public:
  static constexpr int kArrowWidth = 12;
  static constexpr COLORREF kFace = RGB(230, 242, 254);

  // -1 before the first press, then whether the last press fell on the arrow. The owner reads it
  // when it handles the click.
  int pressed_on_arrow() const { return pressed_on_arrow_; }

 private:
  const wchar_t* ClassName() const override { return L"WTL_MenuButton"; }
  void OnPress(POINT point) override;
  void OnDoubleClick(WPARAM wparam, LPARAM lparam) override;
  void Draw(HDC dc, const RECT& rect) override;

  RECT text_part_{};
  int pressed_on_arrow_ = -1;
};

// The play-mode button: three bars and the caption "模式".
class CMenuButton : public SkinButtonBase {
 private:
  const wchar_t* ClassName() const override { return L"WTL_SkinnedButton"; }
  void OnPress(POINT) override {}
  void OnDoubleClick(WPARAM wparam, LPARAM lparam) override;
  void Draw(HDC dc, const RECT& rect) override;
};

// A check box that toggles on a press without telling its parent, and keeps itself at the bottom
// left of its parent.
class CVrnRadioButton : public ui::Window {
 public:
  bool Create(HWND parent, const RECT& bounds, const wchar_t* text);
  bool checked() const { return checked_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  bool checked_ = false;
};

}  // namespace ovix::marlet
