#pragma once

#include <windows.h>

#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

// What the music tip shows: in five lines a song's title, singer, album, size and source, or in
// one line the title alone.
struct MusicTipInfo {
  enum Mode : int { kSong = 0, kHint = 1 };
  int mode = kSong;
  std::wstring title, singer, album, size, source;
};

// The popup over the music panel's rows. It takes no input and is never activated.
class CVrnMusicTip : public ui::Window {
 public:
  static constexpr COLORREF kLabelColour = RGB(73, 157, 11);
  static constexpr COLORREF kBackground = RGB(255, 255, 255);
  static constexpr int kSongHeight = 85;
  static constexpr wchar_t kLabels[5][5] = {L"歌 名：", L"歌 手：", L"专 辑：", L"大 小：",
                                            L"来 源："};

  ~CVrnMusicTip() override { Destroy(); }

  bool Create(HWND owner);
  // Sizes the tip for `info` and shows it beside `at`, on the screen.
  void Show(const MusicTipInfo& info, POINT at);
  const MusicTipInfo& info() const { return info_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void OnCreate();
  void Paint(HDC dc, const RECT& client) const;
  void PaintSource(HDC dc, const std::wstring& value, RECT line) const;

  COLORREF value_colour_ = 0;
  ui::UniqueBrush frame_;
  ui::UniqueFont font_;
  MusicTipInfo info_;
  SIZE size_{};
};

}  // namespace ovix::marlet
