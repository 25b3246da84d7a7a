#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "common/ui/window.h"
#include "platform/tembrox/media_graph.h"

namespace ovix::tembrox {

// The control's window in its host: black, with the picture fitted in it, or the loading animation.
// Mouse and keys that reach it, also over the picture, go to `Input`.
class VideoView : public ui::Window {
 public:
  using Input = std::function<void(UINT message, WPARAM wparam, LPARAM lparam)>;

  ~VideoView() override { Destroy(); }

  bool Create(HWND parent, const RECT& bounds, Input input);

  void SetGraph(std::shared_ptr<MediaGraph> graph);
  void ShowAnimation(bool shown);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Paint();
  void FitPicture() const;

  Input input_;
  std::weak_ptr<MediaGraph> graph_;
  bool animating_ = false;
  // The lit dot of the animation.
  int step_ = 0;
};

}  // namespace ovix::tembrox
