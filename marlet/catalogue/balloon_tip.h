#pragma once

#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// Sent to the balloon's notify window when its "不再提示" box is clicked: wParam the new state.
inline constexpr UINT kWmBalloonNoPrompt = 32889;

// A small balloon that points down at its lower left corner, shows a few lines and a
// "do not show again" box, stays opaque for two seconds and then fades out, unless the mouse is
// over it.
class CVrnBalloonTip : public ui::Window {
 public:
  static constexpr COLORREF kBackground = 0xFEFCF0;
  static constexpr COLORREF kBorder = 0xF6B547;
  static constexpr SIZE kSize{160, 75};
  static constexpr wchar_t kNoPromptLabel[] = L" 不再提示";

  ~CVrnBalloonTip() override { Destroy(); }

  bool Create(HWND owner);
  void SetNotifyWindow(HWND window) { notify_window_ = window; }
  // `point` on the screen is where the pointer's tip lands.
  void ShowAt(POINT point, const std::wstring& text);

  int alpha() const { return alpha_; }
  RECT check_area() const { return check_area_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Shape(int width, int height);
  void Paint(HDC dc);
  void SetAlpha(int alpha);
  void RedrawCheckArea() const;

  bool buttons_swapped_ = false;
  ui::UniqueBrush border_;
  ui::UniqueFont font_;
  ui::UniqueRegion region_;
  ui::UniqueImageList check_images_;
  std::wstring text_;
  RECT check_area_{};
  bool hover_ = false;
  bool tracking_ = false;
  bool ticked_ = false;
  HWND notify_window_ = nullptr;
  int alpha_ = 255;
};

}  // namespace ovix::marlet
