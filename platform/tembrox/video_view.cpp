/*
 * Shows a child window that is either plain background or a turning ring of dots, and has the
 * media graph fit its picture to the client area. `ShowAnimation` starts or stops a timer; each
 * tick advances `step_` and invalidates the window, and `Paint` draws the ring from that step
 * alone. Mouse and keyboard messages are also handed to the owner's callback.
 */
#include "platform/tembrox/video_view.h"

#include <cmath>
#include <numbers>

#include "common/ui/drawing.h"
#include "common/ui/paint.h"

namespace ovix::tembrox {
namespace {

constexpr UINT_PTR kAnimationTimer = 1;
// Twelve steps of 90 ms make a turn of about 1.1 seconds.
constexpr UINT kAnimationPeriodMs = 90;
constexpr int kDots = 12;
constexpr COLORREF kBackground = RGB(0x0b, 0x14, 0x24);
constexpr COLORREF kLitDot = RGB(0x55, 0xb0, 0xff);
constexpr COLORREF kDimDot = RGB(0x1a, 0x68, 0xc7);

bool IsInput(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_KEYFIRST && message <= WM_KEYLAST);
}

// The colour of a dot that is `behind` steps behind the lit one.
COLORREF DotColour(int behind) {
  // The weight falls from 6 at the lit dot to 0 six steps behind. Three steps behind, red is 26 +
  // (85 - 26) * 3 / 6 = 55.
  const int weight = std::max(0, kDots / 2 - behind);
  const auto mix = [&](int lit, int dim) { return dim + (lit - dim) * weight / (kDots / 2); };
  return RGB(mix(GetRValue(kLitDot), GetRValue(kDimDot)),
             mix(GetGValue(kLitDot), GetGValue(kDimDot)),
             mix(GetBValue(kLitDot), GetBValue(kDimDot)));
}

}  // namespace

bool VideoView::Create(HWND parent, const RECT& bounds, Input input) {
  // Stored before the window exists, so the callback is in place for its first message.
  input_ = std::move(input);
  return ui::Window::Create(
      {.name = L"TembroxView"},
      {.parent = parent, .bounds = bounds, .style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN});
}

void VideoView::SetGraph(std::shared_ptr<MediaGraph> graph) {
  graph_ = graph;
  FitPicture();
}

void VideoView::ShowAnimation(bool shown) {
  if (animating_ == shown || !window()) {
    // Without a window there is no timer to run, so the request is dropped, not remembered for
    // later.
    animating_ = shown && window();
    return;
  }
  animating_ = shown;
  if (shown) {
    step_ = 0;
    SetTimer(window(), kAnimationTimer, kAnimationPeriodMs, nullptr);
  } else {
    KillTimer(window(), kAnimationTimer);
  }
  // Needed on hiding too, to wipe the last ring drawn.
  Invalidate();
}

void VideoView::FitPicture() const {
  const auto graph = graph_.lock();
  if (!graph || !window()) return;
  RECT client{};
  GetClientRect(window(), &client);
  graph->FitVideo(client);
}

LRESULT VideoView::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The callback only listens: the message still takes its usual way below.
  if (IsInput(message) && input_) input_(message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
      FitPicture();
      Invalidate();
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, since `Paint` fills the whole client area; erasing first would
      // flicker.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      if (wparam == kAnimationTimer) {
        step_ = (step_ + 1) % kDots;
        Invalidate();
        return 0;
      }
      break;
  }
  return ui::Window::HandleMessage(message, wparam, lparam);
}

void VideoView::Paint() {
  ui::BufferedPaint canvas(window());
  RECT client{};
  GetClientRect(window(), &client);
  ui::FillSolid(canvas, client, kBackground);
  if (!animating_) return;

  // A ring of dots, the lit one running round with a fading tail.
  const int centre_x = (client.left + client.right) / 2;
  const int centre_y = (client.top + client.bottom) / 2;
  // A 640x360 client gives 45, held to 40, and dots of radius 8.
  const int radius = std::clamp(static_cast<int>(std::min(client.right, client.bottom)) / 8, 8, 40);
  const int dot = std::max(2, radius / 5);
  for (int i = 0; i < kDots; ++i) {
    // The quarter turn back puts dot 0 at the top; as y grows downwards, the dots follow
    // clockwise.
    const double angle = 2 * std::numbers::pi * i / kDots - std::numbers::pi / 2;
    const int x = centre_x + static_cast<int>(std::lround(radius * std::cos(angle)));
    const int y = centre_y + static_cast<int>(std::lround(radius * std::sin(angle)));
    // Adding `kDots` keeps the remainder from going negative: at step 0, dot 1 is 11 behind, thus
    // fully dim.
    const ui::UniqueBrush brush(CreateSolidBrush(DotColour((step_ - i + kDots) % kDots)));
    const ui::ScopedSelect fill(canvas, brush);
    const ui::ScopedSelect outline(canvas, GetStockObject(NULL_PEN));
    // Ellipse leaves out the right and bottom edges, hence the extra 1.
    Ellipse(canvas, x - dot, y - dot, x + dot + 1, y + dot + 1);
  }
}

}  // namespace ovix::tembrox
