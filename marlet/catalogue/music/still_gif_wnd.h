#pragma once

#include <ocidl.h>
#include <olectl.h>

#include "common/com/ptr.h"
#include "common/ui/window.h"
#include "marlet/catalogue/animation_link.h"

namespace ovix::marlet {

// A GIF resource's first frame centred on white. It does not step through the frames: it stands
// for the animated control, and only tells whether it is playing.
class CStillGifWnd : public ui::Window, public AnimationLink {
 public:
  ~CStillGifWnd() override { Destroy(); }

  HWND animation_window() const override { return window(); }
  bool CreateHidden(HWND parent) override;
  bool LoadGif(int resource_id) override;
  void Play() override;
  void Stop() override;
  bool playing() const override { return playing_; }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void Paint(HDC dc, const RECT& client) const;

  com::Ptr<IPicture> picture_;
  bool playing_ = false;
};

}  // namespace ovix::marlet
