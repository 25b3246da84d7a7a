#include "player/skin/skin_element.h"

#include <algorithm>
#include <limits>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"

namespace ovix::player {
namespace {

constexpr UINT_PTR kShowTimer = 101;
constexpr UINT_PTR kHideTimer = 102;
constexpr UINT kShowDelayMs = 1000;
constexpr UINT kHideDelayMs = 3000;
constexpr COLORREF kTipBackground = 0xE1FFFF;
constexpr auto kFadePeriod = std::chrono::milliseconds(25);
constexpr auto kScrollPeriod = std::chrono::milliseconds(50);
constexpr size_t kTipLimit = 32;
constexpr size_t kTextLimit = 511;

ui::UniqueFont MakeLabelFont() {
  return ui::UniqueFont(CreateFontW(12, 6, 0, 0, 500, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH, L"新宋体"));
}

// One popup for the whole process, on the UI thread.
class ToolTip {
 public:
  static ToolTip& Get() {
    static ToolTip tip;
    return tip;
  }

  bool Ensure() {
    if (window_) return true;
    font_ = MakeLabelFont();
    WNDCLASSEXW window_class{.cbSize = sizeof window_class,
                             .style = CS_DBLCLKS,
                             .lpfnWndProc = &ToolTip::Proc,
                             .hInstance = GetModuleHandleW(nullptr),
                             .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                             .lpszClassName = L"OvixToolTipClass"};
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return false;
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"OvixToolTipClass", L"", WS_POPUP, 0, 0, 1, 1,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return window_ != nullptr;
  }

  void ShowLater(const CSkinElement* element) {
    if (!window_) return;
    text_ = element->tooltip();
    KillTimer(window_, kHideTimer);
    SetTimer(window_, kShowTimer, kShowDelayMs, nullptr);
  }

  void Hide() {
    if (!window_) return;
    KillTimer(window_, kShowTimer);
    if (IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
  }

 private:
  void Show() {
    KillTimer(window_, kShowTimer);
    SIZE size{};
    {
      const ui::ClientDc dc(window_);
      const ui::ScopedSelect select(dc, font_);
      size = ui::MeasureText(dc, text_);
    }
    size.cx += 6;
    size.cy += 6;
    POINT at{};
    GetCursorPos(&at);
    at.y += 20;
    at.x = std::min<LONG>(at.x, GetSystemMetrics(SM_CXSCREEN) - size.cx);
    at.y = std::min<LONG>(at.y, GetSystemMetrics(SM_CYSCREEN) - size.cy);
    SetWindowPos(window_, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
    SetTimer(window_, kHideTimer, kHideDelayMs, nullptr);
  }

  void Paint() {
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    {
      ui::OffscreenDc buffer(target, client);
      const ui::UniqueBrush brush(CreateSolidBrush(kTipBackground));
      const ui::ScopedSelect select_brush(buffer, brush);
      Rectangle(buffer, 0, 0, client.right, client.bottom);
      const ui::ScopedSelect select_font(buffer, font_);
      SetBkMode(buffer, TRANSPARENT);
      TextOutW(buffer, 3, 3, text_.c_str(), int(text_.size()));
    }
    EndPaint(window_, &paint);
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    ToolTip& tip = Get();
    switch (message) {
      case WM_TIMER:
        if (wparam == kShowTimer) tip.Show();
        if (wparam == kHideTimer) {
          KillTimer(window, kHideTimer);
          tip.Hide();
        }
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        tip.Paint();
        return 0;
      case WM_CLOSE:
        tip.Hide();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HWND window_ = nullptr;
  ui::UniqueFont font_;
  std::wstring text_;
};

}  // namespace

void ShowToolTipLater(const CSkinElement* element) {
  ToolTip::Get().ShowLater(element);
}

void HideToolTip() {
  ToolTip::Get().Hide();
}

bool CSkinElement::Create(HWND parent, int id) {
  if (!ToolTip::Get().Ensure()) return false;
  parent_ = parent;
  id_ = id;
  OnCreate();
  return true;
}

void CSkinElement::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    state_ = ElementState::kNormal;
    HideToolTip();
  }
  OnEnable();
}

void CSkinElement::SetToolTip(std::wstring_view text) {
  if (text.size() < kTipLimit) tooltip_ = text;
}

bool CSkinElement::HitTest(POINT point) const {
  return visible_ && point.x >= x_ && point.x <= x_ + width_ && point.y >= y_ &&
         point.y <= y_ + height_;
}

bool CSkinElement::OnMouseMove(POINT point) {
  if (!enabled_) {
    state_ = ElementState::kNormal;
    return false;
  }
  const bool inside = HitTest(point);
  if (state_ == ElementState::kNormal && inside) {
    state_ = ElementState::kHover;
    OnMouseEnter();
    return true;
  }
  if (state_ != ElementState::kNormal && !inside) {
    state_ = ElementState::kNormal;
    OnMouseLeave();
    return true;
  }
  return false;
}

bool CSkinElement::OnLButtonDown(POINT) {
  if (!enabled_) return false;
  state_ = ElementState::kPressed;
  return true;
}

void CSkinElement::OnLButtonUp(POINT) {
  if (enabled_ && state_ == ElementState::kPressed) {
    state_ = ElementState::kHover;
    OnClick();
  }
}

void CSkinElement::OnClick() {
  Post(WM_SKIN_CLICK);
}

void CSkinElement::OnMouseEnter() {
  Post(WM_SKIN_ENTER);
  if (!tooltip_.empty()) ShowToolTipLater(this);
}

void CSkinElement::OnMouseLeave() {
  Post(WM_SKIN_LEAVE);
  HideToolTip();
}

void CSkinElement::PaintAlone(HDC target, HDC background) const {
  const RECT area = rect();
  const ui::OffscreenDc canvas(target, area);
  BitBlt(canvas, area.left, area.top, width_, height_, background, area.left, area.top, SRCCOPY);
  DrawIfVisible(canvas);
}

void CSkinElement::Post(UINT message) const {
  if (parent_) PostMessageW(parent_, message, WPARAM(id_), reinterpret_cast<LPARAM>(this));
}

bool CSkinButton::Create(HWND parent, int id, const SkinImage* image) {
  SetBitmap(image);
  return CSkinElement::Create(parent, id);
}

void CSkinButton::SetBitmap(const SkinImage* image) {
  image_ = image;
  if (image_) SetImageSize(image_->width(), image_->height());
}

int CSkinButton::Frame() const {
  if (!enabled()) return 3;
  return int(state()) - 1;
}

void CSkinButton::Draw(HDC dc) const {
  if (image_) image_->Draw(dc, x(), y(), Frame());
}

CSkinFadeButton::~CSkinFadeButton() {
  worker_.Stop();
}

void CSkinFadeButton::OnCreate() {
  // The thread shares only the level and the direction; the window is read once.
  const auto fade = fade_;
  const HWND parent = this->parent();
  const int id = this->id();
  const LPARAM address = reinterpret_cast<LPARAM>(this);
  worker_.Start([fade, parent, id, address](const base::StopToken& stop) {
    FadeThread(*fade, parent, id, address, stop);
  });
}

int NextFadeLevel(int level, bool rising) {
  return rising ? std::min(level + CSkinFadeButton::kStep, 255)
                : std::max(level - CSkinFadeButton::kStep, 0);
}

void CSkinFadeButton::FadeThread(Fade& fade, HWND parent, int id, LPARAM address,
                                 const base::StopToken& stop) {
  while (!stop.stop_requested()) {
    // At the limit of its direction a step would change nothing, so the thread sleeps until the
    // direction turns instead of waking 40 times a second for nothing.
    if (NextFadeLevel(fade.level, fade.rising) == fade.level && !stop.WaitFor(fade.turned.get()))
      return;
    if (!stop.Sleep(kFadePeriod)) return;
    const int level = fade.level;
    const int next = NextFadeLevel(level, fade.rising);
    if (next == level) continue;
    fade.level = next;
    PostMessageW(parent, WM_SKIN_CHANGED, WPARAM(id), address);
  }
}

void CSkinFadeButton::Turn(bool rising) {
  fade_->rising = rising;
  // Set after the direction, so a thread that saw the old one at its limit wakes for the new.
  fade_->turned.Set();
}

void CSkinFadeButton::OnEnable() {
  if (!enabled()) Turn(false);
}

void CSkinFadeButton::OnMouseEnter() {
  CSkinButton::OnMouseEnter();
  Turn(true);
}

void CSkinFadeButton::OnMouseLeave() {
  CSkinButton::OnMouseLeave();
  Turn(false);
}

void CSkinFadeButton::Draw(HDC dc) const {
  const SkinImage* picture = image();
  if (!picture) return;
  if (!enabled()) {
    picture->Draw(dc, x(), y(), 3);
    return;
  }
  picture->Draw(dc, x(), y(), 0);
  const int level = fade_->level;
  if (level <= 0) return;
  // The second picture over the first, as strong as the fade has come.
  const bool pressed = state() == ElementState::kPressed || GetCapture() != nullptr;
  const RECT area = rect();
  const ui::UniqueBitmap layer(CreateCompatibleBitmap(dc, width(), height()));
  const ui::BitmapDc layer_dc(layer.get());
  BitBlt(layer_dc, 0, 0, width(), height(), dc, area.left, area.top, SRCCOPY);
  picture->Draw(layer_dc, 0, 0, pressed ? 2 : 1);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(level), 0};
  AlphaBlend(dc, area.left, area.top, width(), height(), layer_dc, 0, 0, width(), height(), blend);
}

bool CSkinSlider::Create(HWND parent, int id, const SkinImage* image) {
  image_ = image;
  SetSize(100, image ? image->height() : 10);
  return CSkinElement::Create(parent, id);
}

void CSkinSlider::SetPos(int pos) {
  if (dragging_ || pos < 0 || pos > max_ || pos == pos_) return;
  pos_ = pos;
  Post(WM_SKIN_CHANGED);
}

bool CSkinSlider::OnMouseMove(POINT point) {
  if (dragging_) {
    Drag(point.x);
    return false;
  }
  return CSkinElement::OnMouseMove(point);
}

bool CSkinSlider::OnLButtonDown(POINT point) {
  if (!enabled()) return false;
  set_state(ElementState::kPressed);
  Drag(point.x);
  dragging_ = true;
  return true;
}

void CSkinSlider::OnLButtonUp(POINT) {
  if (enabled() && state() == ElementState::kPressed) {
    set_state(ElementState::kHover);
    OnClick();
  }
  dragging_ = false;
}

void CSkinSlider::Drag(int x) {
  if (!enabled() || !image_) return;
  const int travel = width() - image_->width();
  if (travel <= 0) return;
  const int value = std::clamp(int(int64_t(max_) * (drag_offset_ + x - this->x()) / travel), 0,
                               std::max(max_, 0));
  if (value == pos_) return;
  pos_ = value;
  // A drag step is told from the release by the state: still pressed.
  OnClick();
  Post(WM_SKIN_CHANGED);
}

int CSkinSlider::ThumbX() const {
  if (!image_ || max_ <= 0) return x();
  return x() + int(double(width() - image_->width()) * pos_ / max_);
}

void CSkinSlider::DrawThumb(HDC dc) const {
  const int frame = !enabled() ? 3 : int(state()) - 1;
  image_->Draw(dc, ThumbX(), y(), frame);
}

void CSkinSlider::DrawCallbackIfSet(HDC dc) const {
  if (callback_) callback_(dc, rect());
}

void CSkinSlider::Draw(HDC dc) const {
  if (!image_) return;
  const int half = ThumbX() + image_->width() / 2;
  image_->StretchMaskedColumn(dc, RECT{x(), y(), half, y() + height()}, 1);
  image_->StretchMaskedColumn(dc, RECT{half, y(), x() + width(), y() + height()}, 3);
  DrawCallbackIfSet(dc);
  DrawThumb(dc);
}

void CSkinSeekBar::SetBufferedPos(int pos) {
  if (pos == buffered_) return;
  buffered_ = pos;
  Post(WM_SKIN_CHANGED);
}

void CSkinSeekBar::Draw(HDC dc) const {
  const SkinImage* strip = image();
  if (!strip) return;
  const int thumb = strip->width();
  const int half = ThumbX() + thumb / 2;
  const int buffered =
      GetMax() > 0 ? int(int64_t(width() - thumb) * std::clamp(buffered_, 0, GetMax()) / GetMax())
                   : 0;
  strip->StretchMaskedColumn(dc, RECT{half, y(), x() + width(), y() + height()}, 3);
  if (buffered_ > 0)
    strip->StretchMaskedColumn(dc, RECT{x(), y(), x() + buffered + thumb, y() + height()}, 5);
  strip->StretchMaskedColumn(dc, RECT{x(), y(), half, y() + height()}, 1);
  DrawCallbackIfSet(dc);
  DrawThumb(dc);
}

bool CSkinLabel::Create(HWND parent, int id) {
  font_ = MakeLabelFont();
  SetEnabled(false);
  return CSkinElement::Create(parent, id);
}

bool CSkinLabel::SetText(std::wstring_view text) {
  if (text.size() > kTextLimit) return false;
  text_ = text;
  OnTextChanged();
  return true;
}

SIZE CSkinLabel::MeasureText(HDC dc) const {
  const ui::ScopedSelect select(dc, font_);
  SIZE size = ui::MeasureText(dc, text_);
  if (size.cy == 0) size.cy = ui::MeasureText(dc, L"A").cy;
  return size;
}

void CSkinLabel::SetSize(int width, int height) {
  if (width == this->width() && height == this->height()) return;
  CSkinElement::SetSize(width, height);
  OnTextChanged();
}

void CSkinLabel::SetWidth(int width) {
  CSkinElement::SetSize(width, height());
  OnTextChanged();
}

void CSkinLabel::Draw(HDC dc) const {
  if (text_.empty()) return;
  RECT area = rect();
  const ui::ScopedSelect select(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour_);
  DrawTextW(dc, text_.c_str(), int(text_.size()), &area, DT_NOPREFIX);
}

int NextScrollOffset(int offset, int text_width, int width) {
  if (text_width <= width) return 0;
  --offset;
  if (offset < -text_width) offset = width;
  return offset;
}

bool ScrollStepShows(int offset, int next, int drawn_width, int width) {
  const auto in_view = [&](int at) { return at < width && at + drawn_width > 0; };
  return next != offset && (in_view(offset) || in_view(next));
}

CSkinScrollLabel::~CSkinScrollLabel() {
  worker_.Stop();
}

void CSkinScrollLabel::OnCreate() {
  const auto scroll = scroll_;
  const HWND parent = this->parent();
  const int id = this->id();
  const LPARAM address = reinterpret_cast<LPARAM>(this);
  worker_.Start([scroll, parent, id, address](const base::StopToken& stop) {
    ScrollThread(*scroll, parent, id, address, stop);
  });
}

void CSkinScrollLabel::ScrollThread(Scroll& scroll, HWND parent, int id, LPARAM address,
                                    const base::StopToken& stop) {
  while (!stop.stop_requested()) {
    // A text that fits stands still, and a hidden window draws the label afresh when it is shown:
    // until either changes the thread sleeps rather than wake 20 times a second.
    if (scroll.text_width <= scroll.width || !IsWindowVisible(parent)) {
      if (!stop.WaitFor(scroll.wake.get())) return;
      continue;
    }
    if (!stop.Sleep(kScrollPeriod)) return;
    const int offset = scroll.offset;
    const int next = NextScrollOffset(offset, scroll.text_width, scroll.width);
    if (next == offset) continue;
    scroll.offset = next;
    if (ScrollStepShows(offset, next, scroll.drawn_width, scroll.width) && IsWindowVisible(parent))
      PostMessageW(parent, WM_SKIN_CHANGED, WPARAM(id), address);
  }
}

void CSkinScrollLabel::OnTextChanged() {
  scroll_->text_width = int(text().size()) * kCharWidth;
  scroll_->width = width();
  // Unmeasured, the text counts as always in view, so that no step that shows is left out.
  int drawn_width = std::numeric_limits<int>::max() / 2;
  if (const HDC dc = canvas_.Prepare(font())) drawn_width = MeasureText(dc).cx;
  scroll_->drawn_width = drawn_width;
  if (width() < scroll_->offset) scroll_->offset = width();
  if (scroll_->text_width <= width()) scroll_->offset = 0;
  scroll_->wake.Set();
}

void CSkinScrollLabel::OnParentShown() {
  scroll_->wake.Set();
}

void CSkinScrollLabel::DrawScrolledText(HDC dc, const RECT& area) const {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour());
  ExtTextOutW(dc, area.left + scroll_->offset, area.top + (height() - 12) / 2, ETO_CLIPPED, &area,
              text().c_str(), UINT(text().size()), nullptr);
}

void CSkinScrollLabel::Draw(HDC dc) const {
  if (text().empty()) return;
  // Clipped to the label in place: a layer of its own would cost a bitmap and a context each time.
  const ui::ScopedSelect select(dc, font());
  DrawScrolledText(dc, rect());
}

void CSkinScrollLabel::PaintAlone(HDC target, HDC background) const {
  const HDC canvas = visible() && !text().empty()
                         ? canvas_.Prepare(font(), target, SIZE{width(), height()})
                         : nullptr;
  if (!canvas) return CSkinElement::PaintAlone(target, background);
  BitBlt(canvas, 0, 0, width(), height(), background, x(), y(), SRCCOPY);
  DrawScrolledText(canvas, RECT{0, 0, width(), height()});
  BitBlt(target, x(), y(), width(), height(), canvas, 0, 0, SRCCOPY);
}

HDC CSkinScrollLabel::StepCanvas::Prepare(HFONT font) {
  if (!font) return nullptr;
  if (!dc_) {
    dc_.reset(CreateCompatibleDC(nullptr));
    if (!dc_) return nullptr;
    font_.emplace(dc_.get(), font);
  }
  return dc_.get();
}

HDC CSkinScrollLabel::StepCanvas::Prepare(HFONT font, HDC target, SIZE size) {
  const HDC dc = Prepare(font);
  if (!dc || size.cx <= 0 || size.cy <= 0) return nullptr;
  if (!bitmap_ || size.cx > size_.cx || size.cy > size_.cy) {
    // The old bitmap leaves the context before it is deleted.
    bitmap_selection_.reset();
    size_ = SIZE{std::max(size.cx, size_.cx), std::max(size.cy, size_.cy)};
    bitmap_.reset(CreateCompatibleBitmap(target, size_.cx, size_.cy));
    if (!bitmap_) {
      size_ = {};
      return nullptr;
    }
    bitmap_selection_.emplace(dc, bitmap_.get());
  }
  return dc;
}

bool CSkinElementList::Add(CSkinElement* element) {
  if (count_ >= kLimit) return false;
  elements_[count_++] = element;
  return true;
}

bool CSkinElementList::OnMouseMove(POINT point) {
  if (captured_) return true;
  bool changed = false;
  hot_ = nullptr;
  for (int i = 0; i < count_; ++i) {
    if (elements_[i]->OnMouseMove(point)) changed = true;
    if (!hot_ && elements_[i]->IsHot()) hot_ = elements_[i];
  }
  if (changed && window_) InvalidateRect(window_, nullptr, FALSE);
  return hot_ != nullptr;
}

bool CSkinElementList::OnCapturedMouseMove(POINT point) {
  if (!captured_) return false;
  if (hot_) hot_->OnMouseMove(point);
  return true;
}

void CSkinElementList::OnLButtonDown(POINT point) {
  if (hot_ && hot_->OnLButtonDown(point)) {
    SetCapture(window_);
    captured_ = true;
  }
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CSkinElementList::OnLButtonUp(POINT point) {
  if (captured_) {
    captured_ = false;
    ReleaseCapture();
  }
  if (hot_) {
    hot_->OnLButtonUp(point);
    if (window_) InvalidateRect(window_, nullptr, FALSE);
  }
}

void CSkinElementList::Draw(HDC dc, const RECT& area) const {
  for (int i = 0; i < count_; ++i)
    if (ui::Overlap(elements_[i]->rect(), area)) elements_[i]->DrawIfVisible(dc);
}

bool CreateButtons(HWND window, CSkinElementList& list, std::span<const ButtonRow> buttons) {
  bool made = true;
  for (const ButtonRow& row : buttons) {
    made &= row.button->Create(window, row.id, row.image);
    row.button->SetToolTip(row.tip);
    list.Add(row.button);
  }
  return made;
}

void CSkinElementList::OnParentShown() const {
  for (int i = 0; i < count_; ++i) elements_[i]->OnParentShown();
}

CSkinElement* CSkinElementList::Find(LPARAM address) const {
  for (int i = 0; i < count_; ++i) {
    if (reinterpret_cast<LPARAM>(elements_[i]) == address) return elements_[i];
  }
  return nullptr;
}

}  // namespace ovix::player
