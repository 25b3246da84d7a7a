#pragma once

#include <windows.h>

#include <string>

#include "common/ui/gdi.h"
#include "player/app/recent_files.h"

// The player's menus: one resource with the main, the video-window and the mini-mode popup, all
// drawn by the player itself.
namespace ovix::player {

// Sizes of an owner-drawn item from its text length in GBK bytes (separators have none) and the
// width its text takes when drawn.
SIZE MenuItemSize(size_t text_bytes, int text_width = 0);

class PlayerMenus {
 public:
  // False when the menu resource cannot be loaded.
  bool Load(std::wstring_view product);

  HMENU main_popup() const { return main_; }
  HMENU video_popup() const { return video_; }
  HMENU mini_popup() const { return mini_; }

  void MeasureMenuItem(MEASUREITEMSTRUCT& item) const;
  void DrawMenuItem(const DRAWITEMSTRUCT& item) const;

  // Found by command, so submenus are searched; a missing item is left alone.
  static void SetMenuCheck(HMENU menu, UINT command, bool checked, bool radio = false);
  static bool IsMenuChecked(HMENU menu, UINT command);
  static bool IsMenuRadio(HMENU menu, UINT command);
  // A separator's id is 0.
  static bool IsMenuSeparator(UINT item_id) { return item_id == 0; }
  // At most 255 characters.
  static std::wstring GetMenuText(HMENU menu, UINT item, bool by_position);
  static void SetMenuText(HMENU menu, UINT command, const std::wstring& text);
  static void Enable(HMENU menu, UINT command, bool enabled);

  // 40057 in all three popups; its state is read from the main one.
  void CheckMuteItems(bool on);
  bool mute_checked() const { return IsMenuChecked(main_, kMute); }
  void CheckPanelItems(bool on);
  bool panel_checked() const { return IsMenuChecked(main_, kPanel); }
  void CheckTopMostItems(bool on);
  bool top_most_checked() const { return IsMenuChecked(main_, kTopMost); }
  // Radio marks of native size, double size and full screen, in the View submenu and the video
  // menu; `command` 0 clears them.
  void CheckSizeItems(UINT command);
  // The same command in the main and the video menu.
  void EnableBoth(UINT command, bool enabled);

  void RebuildRecentFilesMenu(const RecentFiles& files);

 private:
  static constexpr UINT kMute = 40057;
  static constexpr UINT kPanel = 40097;
  static constexpr UINT kTopMost = 40090;

  static void MakeMenuOwnerDraw(HMENU menu);
  static int TextWidth(const std::wstring& text);

  ui::UniqueMenu menu_;
  HMENU main_ = nullptr;
  HMENU video_ = nullptr;
  HMENU mini_ = nullptr;
  HMENU recent_ = nullptr;
  HICON check_ = nullptr;
  HICON radio_ = nullptr;
  HICON open_ = nullptr;
  HICON mini_mode_ = nullptr;
  HICON settings_ = nullptr;
  ui::UniqueFont font_;
};

}  // namespace ovix::player
