/*
 * Shows a small popup that holds either one line of hint or five labelled lines about a song. Show
 * copies the info, measures it in the tip's own font, places the window and invalidates it; the
 * paint that follows draws from that copy. Creation must come first, because it makes the font and
 * the frame brush that measuring and painting select. Measuring and painting have to agree on font
 * and margins, or text that was given room gets cut.
 */
#include "marlet/catalogue/music/music_tip.h"

#include <algorithm>

#include "common/ui/drawing.h"
#include "marlet/catalogue/music/music_layout.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

constexpr int kLines = 5;
// Index into both kLabels and the values array in Paint; this line is shortened in its middle
// instead of at its end.
constexpr int kSourceLine = 4;
constexpr int kLineHeight = 15;
constexpr int kMargin = 5;
constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX;

RECT Line(int line, int width) {
  return {kMargin, kMargin + kLineHeight * line, width - kMargin, 20 + kLineHeight * line};
}

// How many characters of `text`, from its start, fit in `width`; surrogate pairs stay whole.
size_t FittingStart(HDC dc, std::wstring_view text, int width) {
  int fit = 0;
  SIZE extent{};
  GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), std::max(width, 0), &fit,
                        nullptr, &extent);
  size_t count = static_cast<size_t>(std::max(fit, 0));
  // A high surrogate as the last unit that fits has its other half cut off, so it is dropped too.
  if (count > 0 && count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) --count;
  return count;
}

// How many characters of `text`, from its end, fit in `width`.
size_t FittingEnd(HDC dc, std::wstring_view text, int width) {
  size_t count = 0;
  while (count < text.size()) {
    size_t next = count + 1;
    // A suffix that would begin with a low surrogate takes in the high one before it, so a pair
    // counts as one step.
    if (next < text.size() && IS_LOW_SURROGATE(text[text.size() - next])) ++next;
    if (ui::MeasureText(dc, text.substr(text.size() - next)).cx > width) break;
    count = next;
  }
  return count;
}

}  // namespace

bool CVrnMusicTip::Create(HWND owner) {
  return ui::Window::Create({.name = L"WTL_VrnMusicTip", .style = CS_SAVEBITS},
                            {.parent = owner, .style = WS_POPUP});
}

void CVrnMusicTip::OnCreate() {
  value_colour_ = GetSysColor(COLOR_INFOTEXT);
  frame_ = ui::UniqueBrush(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
  LOGFONTW font = ui::MessageFont();
  font.lfWeight = FW_LIGHT;
  font_ = ui::MakeFont(font);
  info_ = {};
  size_ = {};
}

void CVrnMusicTip::Show(const MusicTipInfo& info, POINT at) {
  info_ = info;
  {
    // The font is selected before anything is measured, since a fresh DC holds the system font.
    // The inner scope gives the DC back before the window moves.
    const ui::ClientDc dc(window());
    const ui::ScopedSelect font(dc, font_);
    if (info_.mode == MusicTipInfo::kHint) {
      const SIZE text = ui::MeasureText(dc, info_.title);
      // An empty text still has the font's height.
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      size_ = {text.cx + 10, std::max<int>(text.cy, metrics.tmHeight) + 5};
    } else {
      int widest = 0;
      for (const std::wstring* value :
           {&info_.title, &info_.singer, &info_.album, &info_.size, &info_.source}) {
        widest = std::max<int>(widest, ui::MeasureText(dc, *value).cx);
      }
      // The first label's width stands for the five of them here, while Paint measures each label
      // by itself.
      size_ = {MusicTipWidth(widest, ui::MeasureText(dc, kLabels[0]).cx), kSongHeight};
    }
  }
  const POINT place =
      MusicTipPosition(at, size_, {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  SetWindowPos(window(), HWND_TOPMOST, place.x, place.y, size_.cx, size_.cy,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A tip that keeps its size and place would not be repainted by the move alone, and would go on
  // showing the old text.
  Invalidate();
}

void CVrnMusicTip::PaintSource(HDC dc, const std::wstring& value, RECT line) const {
  const int room = ui::Width(line);
  if (ui::MeasureText(dc, value).cx <= room) {
    ui::DrawPlainText(dc, value, line, value_colour_, kLineFormat | DT_END_ELLIPSIS);
    return;
  }
  const std::wstring_view text(value);
  // The head gets at most half of the room; the tail gets what head and dots leave. With 300
  // pixels, a head of 148 and dots of 18, the tail has 134.
  const size_t lead = FittingStart(dc, text, room / 2);
  RECT part = line;
  part.right = part.left + ui::MeasureText(dc, text.substr(0, lead)).cx;
  ui::DrawPlainText(dc, text.substr(0, lead), part, value_colour_, kLineFormat);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  part.left = part.right;
  part.right = part.left + 3 * metrics.tmAveCharWidth;
  ui::DrawPlainText(dc, L"...", part, value_colour_, kLineFormat | DT_CENTER);
  // The tail is sought only behind the head, so no character is drawn twice.
  const size_t tail = FittingEnd(dc, text.substr(lead), line.right - part.right);
  part.left = part.right;
  part.right = line.right;
  ui::DrawPlainText(dc, text.substr(text.size() - tail), part, value_colour_, kLineFormat);
}

void CVrnMusicTip::Paint(HDC dc, const RECT& client) const {
  FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &client, frame_.get());
  SetBkMode(dc, TRANSPARENT);
  const ui::ScopedSelect font(dc, font_);
  if (info_.mode == MusicTipInfo::kHint) {
    // The 10 pixels of room are a margin on each side.
    ui::DrawPlainText(dc, info_.title, client, value_colour_,
                      kLineFormat | DT_CENTER | DT_END_ELLIPSIS);
    return;
  }
  const std::wstring* values[kLines] = {&info_.title, &info_.singer, &info_.album, &info_.size,
                                        &info_.source};
  for (int i = 0; i < kLines; ++i) {
    RECT line = Line(i, ui::Width(client));
    RECT label = line;
    label.right = label.left + ui::MeasureText(dc, kLabels[i]).cx;
    ui::DrawPlainText(dc, kLabels[i], label, kLabelColour, kLineFormat);
    line.left = label.right;
    if (i == kSourceLine) {
      PaintSource(dc, *values[i], line);
    } else {
      ui::DrawPlainText(dc, *values[i], line, value_colour_, kLineFormat | DT_END_ELLIPSIS);
    }
  }
}

LRESULT CVrnMusicTip::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) {
    // The default handling runs first and its result is what creation returns; OnCreate cannot
    // fail it.
    const LRESULT result = DefaultProc(message, wparam, lparam);
    OnCreate();
    return result;
  }
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  // Mouse messages go on to the window below, so the tip does not end the hover that opened it.
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  // The lambda ignores the rectangle it is handed and takes the whole client area, because the
  // frame and the lines are laid out from its edges.
  if (const auto painted = HandlePaintMessage(
          window(), message, wparam,
          [this](HDC dc, const RECT&) { Paint(dc, ui::ClientRect(window())); })) {
    return *painted;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
