#pragma once

#include <windows.h>

#include <string>

#include "player/skin/skin_element.h"
#include "player/skin/skin_image.h"
#include "player/window/frame_window.h"
#include "player/window/volume_popup.h"

namespace ovix::player {

class PlayerApp;
enum class PlayState;

// The small always-on-top strip that stands in for the main window in mini mode.
class CMiniWindow : public CSkinWindow {
 public:
  explicit CMiniWindow(PlayerApp& app) : app_(app) {}

  // False when the frame window, the mini skin or the volume popup cannot be made.
  bool CreateMiniWindow(const std::wstring& skin_folder);

  void UpdateMiniPlayState(PlayState state, bool live, bool play_enabled);
  void SetMiniInfoText(const std::wstring& text);
  void SetMiniVolume(int volume);
  void SetMiniMute(bool on);
  CVolumePopup& volume_popup() { return popup_; }
  bool created() const { return created_; }

 protected:
  void DrawFrame(HDC dc) override;
  void DrawBackground(HDC dc) override;
  void OnLayout() override;
  void OnClose() override;
  void OnKeyDown(WPARAM key) override;
  void OnRButtonDown(POINT point) override;
  void OnCommand(int command) override;
  void OnElementClick(int id) override;
  LRESULT OnOtherMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  // The popup's slider moved.
  void OnMiniVolumeChanged();
  bool LoadMiniSkin(const std::wstring& folder);
  void UpdateMiniVolumeIcon();
  void CheckPlayModeItems();

  PlayerApp& app_;
  bool created_ = false;
  SkinImage mini_, close_, minimize_, restore_, play_, pause_, stop_, prev_, next_;
  SkinImage sound_full_, sound_big_, sound_small_, sound_zero_, silent_, show_sound_;
  SkinImage info_left_, info_right_, info_mid_;
  CSkinButton close_button_, minimize_button_, restore_button_, play_button_, stop_button_,
      prev_button_, next_button_, mute_button_, volume_button_;
  CSkinScrollLabel info_label_;
  RECT info_bar_{};
  HICON small_icon_ = nullptr;
  CVolumePopup popup_;
};

}  // namespace ovix::player
