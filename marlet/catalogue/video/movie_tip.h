#pragma once

#include <windows.h>

#include <string>

#include "common/ui/gdi.h"
#include "common/ui/window.h"

namespace ovix::marlet {

struct MovieTipInfo {
  std::wstring name, director, actors, description;
};

// Where the tip goes for the cursor at `cursor`: below and right of it, or left of and above it
// where the screen ends.
POINT MovieTipPosition(POINT cursor, SIZE screen);

// The popup beside a movie row: its picture, name, director, actors and description.
class CVrnMovieTip : public ui::Window {
 public:
  static constexpr SIZE kSize{220, 130};

  ~CVrnMovieTip() override { Destroy(); }

  bool Create(HWND owner);
  // Owns the picture from here on; null shows the default one.
  void SetPicture(ui::UniqueBitmap picture) { picture_ = std::move(picture); }
  void ShowAt(const MovieTipInfo& info, POINT cursor);
  const MovieTipInfo& info() const { return info_; }
  bool has_picture() const { return static_cast<bool>(picture_); }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(HDC dc);

  ui::UniqueBitmap default_picture_;
  ui::UniqueBitmap picture_;
  ui::UniqueFont name_font_;
  ui::UniqueFont text_font_;
  MovieTipInfo info_;
};

}  // namespace ovix::marlet
