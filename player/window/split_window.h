#pragma once

#include <windows.h>

#include <string>

#include "common/ui/window.h"
#include "player/skin/skin_element.h"
#include "player/skin/skin_image.h"

namespace ovix::player {

class PlayerApp;

// The 5-pixel bar between the video area and the embedded panel: dragging it changes the panel's
// width, and its button hides the panel.
class SplitWindow : public ui::Window {
 public:
  static constexpr int kButtonId = 14;

  explicit SplitWindow(PlayerApp& app) : app_(app) {}

  // The bar's pictures, shared by every split window; false when one does not load.
  static bool LoadSkin(const std::wstring& folder);

  bool CreateSplitWindow(HWND main_window);
  // The button's picture points to where the panel goes when hidden.
  void SetPanelSide(bool left);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Paint();
  void FollowCursor();
  void EndDrag();

  PlayerApp& app_;
  CSkinButton button_;
  CSkinElementList elements_;
  bool left_ = true;
  bool dragging_ = false;
  bool over_element_ = false;
  int moves_ = 0;
  HCURSOR split_cursor_ = nullptr;
};

}  // namespace ovix::player
