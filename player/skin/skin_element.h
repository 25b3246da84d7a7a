#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/base/handle.h"
#include "common/base/worker.h"
#include "common/ui/gdi.h"
#include "player/skin/skin_image.h"

// Windowless controls drawn by their parent window from skin pictures. They report to the parent
// by posting these messages, with wParam the element's id and lParam its address.
namespace ovix::player {

inline constexpr UINT WM_SKIN_CLICK = 3031;
inline constexpr UINT WM_SKIN_ENTER = 3032;
inline constexpr UINT WM_SKIN_LEAVE = 3033;
inline constexpr UINT WM_SKIN_CHANGED = 3034;

enum class ElementState { kNormal = 1, kHover = 2, kPressed = 3 };

class CSkinElement {
 public:
  CSkinElement() = default;
  CSkinElement(const CSkinElement&) = delete;
  CSkinElement& operator=(const CSkinElement&) = delete;
  virtual ~CSkinElement() = default;

  // False when the tooltip window cannot be made.
  bool Create(HWND parent, int id);

  int id() const { return id_; }
  HWND parent() const { return parent_; }
  ElementState state() const { return state_; }
  bool visible() const { return visible_; }
  bool enabled() const { return enabled_; }
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }
  RECT rect() const { return RECT{x_, y_, x_ + width_, y_ + height_}; }
  const std::wstring& tooltip() const { return tooltip_; }

  void MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
  }
  // Stores only: the caller repaints.
  void SetVisible(bool visible) { visible_ = visible; }
  void SetEnabled(bool enabled);
  // Kept when shorter than 32 characters, else ignored.
  void SetToolTip(std::wstring_view text);

  bool HitTest(POINT point) const;

  // Whether the state changed.
  virtual bool OnMouseMove(POINT point);
  // Whether the element wants the mouse captured.
  virtual bool OnLButtonDown(POINT point);
  virtual void OnLButtonUp(POINT point);
  bool IsHot() const { return state_ != ElementState::kNormal; }

  void DrawIfVisible(HDC dc) const {
    if (visible_) Draw(dc);
  }
  virtual void Draw(HDC dc) const = 0;
  // Draws the element alone, at once, onto its window's context `target` over `background`, the
  // window's picture without elements; both in the window's coordinates.
  virtual void PaintAlone(HDC target, HDC background) const;
  // The parent window has been shown.
  virtual void OnParentShown() {}

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnClick();
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();

  void Post(UINT message) const;
  void SetSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  void set_state(ElementState state) { state_ = state; }
  // The element takes the size of one frame of its picture.
  virtual void SetImageSize(int width, int height) { SetSize(width, height); }

 private:
  HWND parent_ = nullptr;
  int id_ = 0;
  ElementState state_ = ElementState::kNormal;
  bool visible_ = true;
  bool enabled_ = true;
  int x_ = 0;
  int y_ = 0;
  int width_ = 10;
  int height_ = 10;
  std::wstring tooltip_;
};

// A five-frame strip: mask, normal, hover, pressed, disabled.
class CSkinButton : public CSkinElement {
 public:
  bool Create(HWND parent, int id, const SkinImage* image);
  void SetBitmap(const SkinImage* image);
  const SkinImage* image() const { return image_; }
  void Draw(HDC dc) const override;

 protected:
  int Frame() const;

 private:
  const SkinImage* image_ = nullptr;
};

// A button that fades between its normal and its hover (or pressed) picture. Its thread only
// changes the level and asks for a repaint while the level moves.
class CSkinFadeButton : public CSkinButton {
 public:
  ~CSkinFadeButton() override;
  void Draw(HDC dc) const override;

  static constexpr int kStep = 30;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;

 private:
  struct Fade {
    std::atomic<int> level{0};
    std::atomic<bool> rising{false};
    // Set each time the direction is set.
    base::Event turned{base::Event::Kind::kAutoReset};
  };
  void Turn(bool rising);
  // Steps the level towards the direction and asks the parent to paint, until stopped.
  static void FadeThread(Fade& fade, HWND parent, int id, LPARAM address,
                         const base::StopToken& stop);

  std::shared_ptr<Fade> fade_ = std::make_shared<Fade>();
  base::Worker worker_;
};

// The fade level one step on from `level` towards the hover picture or away from it.
int NextFadeLevel(int level, bool rising);

// A bar with a thumb. The strip holds one-pixel track columns (mask and picture of the played and
// of the remaining track; a seek bar adds the buffered track), then the thumb's five frames.
class CSkinSlider : public CSkinElement {
 public:
  using DrawCallback = std::function<void(HDC dc, const RECT& bar)>;

  bool Create(HWND parent, int id, const SkinImage* image);

  int GetMax() const { return max_; }
  void SetMax(int max) { max_ = max; }
  int GetPos() const { return pos_; }
  void SetPos(int pos);
  bool dragging() const { return dragging_; }
  void SetDragOffset(int offset) { drag_offset_ = offset; }
  void SetDrawCallback(DrawCallback callback) { callback_ = std::move(callback); }
  void SetWidth(int width) { SetSize(width, height()); }

  bool OnMouseMove(POINT point) override;
  bool OnLButtonDown(POINT point) override;
  void OnLButtonUp(POINT point) override;
  void Draw(HDC dc) const override;

 protected:
  // The thumb's left edge for the current position.
  int ThumbX() const;
  void DrawThumb(HDC dc) const;
  void DrawCallbackIfSet(HDC dc) const;
  const SkinImage* image() const { return image_; }

 private:
  void Drag(int x);

  const SkinImage* image_ = nullptr;
  int max_ = 1000;
  int pos_ = 1;
  bool dragging_ = false;
  int drag_offset_ = 0;
  DrawCallback callback_;
};

class CSkinSeekBar : public CSkinSlider {
 public:
  void SetBufferedPos(int pos);
  int buffered() const { return buffered_; }
  void Draw(HDC dc) const override;

 private:
  int buffered_ = 0;
};

// Text on the skin. A label never hovers or presses.
class CSkinLabel : public CSkinElement {
 public:
  bool Create(HWND parent, int id);

  // False for more than 511 characters.
  bool SetText(std::wstring_view text);
  const std::wstring& text() const { return text_; }
  void SetColor(COLORREF colour) { colour_ = colour; }
  SIZE MeasureText(HDC dc) const;
  void SetSize(int width, int height);
  void SetWidth(int width);
  void Draw(HDC dc) const override;

 protected:
  virtual void OnTextChanged() {}
  HFONT font() const { return font_.get(); }
  COLORREF colour() const { return colour_; }

 private:
  ui::UniqueFont font_;
  COLORREF colour_ = 0xFFFFFF;
  std::wstring text_;
};

// A label whose text, when too long for it, runs from right to left.
class CSkinScrollLabel : public CSkinLabel {
 public:
  ~CSkinScrollLabel() override;
  void Draw(HDC dc) const override;
  void PaintAlone(HDC target, HDC background) const override;
  void OnParentShown() override;

  static constexpr int kCharWidth = 6;

 protected:
  void OnCreate() override;
  void OnTextChanged() override;

 private:
  struct Scroll {
    std::atomic<int> offset{0};
    std::atomic<int> text_width{0};
    std::atomic<int> width{0};
    // The pixels the text covers as drawn, which for wide characters exceeds `text_width`.
    std::atomic<int> drawn_width{0};
    // Set after a change that may let a sleeping thread scroll: a text or width, a window shown.
    base::Event wake{base::Event::Kind::kAutoReset};
  };
  // A step's drawing surface for the label's life. Under Wine each new context and each font
  // selection re-reads the X resources, and a step comes 20 times a second.
  class StepCanvas {
   public:
    // The context with `font` selected, made on first use. Null when it cannot be made.
    HDC Prepare(HFONT font);
    // The same with a bitmap of at least `size` compatible with `target`.
    HDC Prepare(HFONT font, HDC target, SIZE size);

   private:
    // Declared so that the selections are undone before their objects are deleted.
    ui::UniqueDc dc_;
    std::optional<ui::ScopedSelect> font_;
    ui::UniqueBitmap bitmap_;
    std::optional<ui::ScopedSelect> bitmap_selection_;
    SIZE size_{};
  };
  static void ScrollThread(Scroll& scroll, HWND parent, int id, LPARAM address,
                           const base::StopToken& stop);
  void DrawScrolledText(HDC dc, const RECT& area) const;

  std::shared_ptr<Scroll> scroll_ = std::make_shared<Scroll>();
  mutable StepCanvas canvas_;
  base::Worker worker_;
};

// The next scroll offset, one pixel per step, restarting at the right edge once the text is out of
// view; 0 when the text fits.
int NextScrollOffset(int offset, int text_width, int width);
// Whether a step from `offset` to `next` changes what a label `width` pixels wide shows of a text
// that covers `drawn_width` pixels.
bool ScrollStepShows(int offset, int next, int drawn_width, int width);

// The elements of one parent, in the order added, with the mouse routed to them.
class CSkinElementList {
 public:
  static constexpr int kLimit = 32;

  void SetWindow(HWND window) { window_ = window; }
  // False when 32 are held.
  bool Add(CSkinElement* element);

  // Whether the point is over an element. While captured, true and nothing else.
  bool OnMouseMove(POINT point);
  bool OnCapturedMouseMove(POINT point);
  void OnLButtonDown(POINT point);
  void OnLButtonUp(POINT point);
  // Draws the visible elements that reach into `area`: a paint of one element's rectangle costs
  // only that element, not a font and a bitmap for each of the others that it would clip away.
  void Draw(HDC dc, const RECT& area) const;
  // Forgets the hover state of every element.
  void ResetHover() { OnMouseMove(POINT{-10000, -10000}); }
  // Tells every element that the window has been shown.
  void OnParentShown() const;

  bool captured() const { return captured_; }
  CSkinElement* Find(LPARAM address) const;

 private:
  HWND window_ = nullptr;
  std::array<CSkinElement*, kLimit> elements_{};
  int count_ = 0;
  CSkinElement* hot_ = nullptr;
  bool captured_ = false;
};

// A button of a window's table of buttons.
struct ButtonRow {
  CSkinButton* button;
  int id;
  const SkinImage* image;
  const wchar_t* tip;
};
// Creates the buttons on `window` and adds them to `list` in order. False when one failed.
bool CreateButtons(HWND window, CSkinElementList& list, std::span<const ButtonRow> buttons);

// The one tooltip of the skin's elements.
void ShowToolTipLater(const CSkinElement* element);
void HideToolTip();

}  // namespace ovix::player
