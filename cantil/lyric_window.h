#pragma once

#include <string>

#include "cantil/lyric_clock.h"
#include "cantil/lyric_painter.h"
#include "cantil/lyric_store.h"
#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::cantil {

// The window behind VrnLyricWnd. It lives on the thread that made it, and tells whatever window is
// its parent at the time about a drag; mouse and key input go on to the parent as well.
class LyricWindow : public ui::Window {
 public:
  // A child of the desktop, hidden, until its user re-parents it.
  explicit LyricWindow(ui::UniqueFont font);
  ~LyricWindow() override;

  bool created() const { return window() != nullptr; }

  bool LoadText(std::wstring_view text);
  // A path that doesn't name a file clears the lyric.
  bool LoadFile(const std::wstring& path);
  bool loaded() const { return loaded_; }
  const LyricStore& lyric() const { return lyric_; }

  const LyricSettings& settings() const { return settings_; }
  void ApplySettings(const LyricSettings& settings);

  void Play();
  void Pause();
  void Stop();
  // Only while drawing is enabled.
  void Seek(uint32_t position_ms);
  void EnableDrawing(bool enabled);
  const LyricClock& clock() const { return clock_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  LyricScene scene() const { return {lyric_, settings_, font_height_, cell_height_}; }
  // Shows the lyric at the clock's position.
  void ShowPosition();
  void OnTick();
  void OnPaint();
  void OnCommand(WORD id);
  void OnButtonDown(POINT point);
  void OnMouseMove(POINT point);
  void OnButtonUp(POINT point);
  LRESULT ForwardToParent(UINT message, WPARAM wparam, LPARAM lparam) const;
  int64_t DragOffsetAt(int y) const;

  ui::UniqueFont font_;
  int font_height_;
  int cell_height_;
  ui::UniqueBitmap picture_;
  HCURSOR drag_cursor_ = nullptr;

  LyricStore lyric_;
  bool loaded_ = false;
  LyricSettings settings_;
  LyricClock clock_;
  bool drawing_enabled_ = true;
  // The play time that the window shows; it follows the clock only while drawing is enabled.
  uint32_t shown_ms_ = 0;

  bool dragging_ = false;
  bool moved_ = false;
  int64_t drag_base_ = 0;
  int press_y_ = 0;
  int cursor_y_ = 0;
};

}  // namespace ovix::cantil
