#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/ui/window.h"
#include "player/skin/skin_element.h"
#include "player/skin/skin_image.h"

namespace ovix::player {

// Up lowers the value and Down raises it, as the slider lies under the mini window's button.
int VolumeAfterKey(int value, WPARAM key, int maximum);

// The small borderless window with one volume slider that the mini window opens.
class CVolumePopup : public ui::Window {
 public:
  static constexpr int kSliderId = 3001;
  static constexpr int kWidth = 80;

  // False when the class, the window or one of its pictures cannot be made.
  bool CreateVolumePopup(const std::wstring& skin_folder, std::function<void()> changed);

  // Below `element` of `owner`, or above it when it would reach below the work area.
  void ShowVolumePopup(HWND owner, const CSkinElement& element);

  void SetMax(int maximum) { slider_.SetMax(maximum); }
  int GetPos() const { return slider_.GetPos(); }
  void SetPos(int pos) { slider_.SetPos(pos); }
  bool dragging() const { return slider_.dragging(); }

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  // False for a folder shorter than two characters or a picture that does not load.
  bool LoadVolumePopupSkin(const std::wstring& skin_folder);
  // The line along the top of the slider's bar.
  static void DrawVolumeLine(HDC dc, const RECT& bar);
  void PaintVolumePopup();

  SkinImage seek_, left_, right_, mid_;
  CSkinSlider slider_;
  CSkinElementList elements_;
  std::function<void()> changed_;
};

}  // namespace ovix::player
