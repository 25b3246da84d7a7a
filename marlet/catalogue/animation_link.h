#pragma once

#include <windows.h>

namespace ovix::marlet {

// What a panel asks of its loading animation: a child window that shows a GIF resource.
class AnimationLink {
 public:
  virtual HWND animation_window() const = 0;
  virtual bool CreateHidden(HWND parent) = 0;
  // A resource of type "GIF" of this module; false when it does not load.
  virtual bool LoadGif(int resource_id) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool playing() const = 0;

 protected:
  ~AnimationLink() = default;
};

}  // namespace ovix::marlet
