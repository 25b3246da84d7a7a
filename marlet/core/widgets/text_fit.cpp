/*
 * Fits text into a width by measuring ever longer starts of it, one character at a time; the line
 * layout repeats this on what is left.
 */
#include "marlet/core/widgets/text_fit.h"

#include <string>

#include "common/ui/geometry.h"

namespace ovix::marlet {

size_t DrawTextFit(HDC dc, std::wstring_view text, const RECT& rect) {
  if (text.empty()) return 0;
  // The copy ends in a null, which CharNextW needs and a view does not promise.
  const std::wstring copy(text);
  const wchar_t* const start = copy.c_str();
  const wchar_t* fitted = start;
  for (const wchar_t* next = CharNextW(start); next > fitted; next = CharNextW(next)) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, start, static_cast<int>(next - start), &extent);
    if (extent.cx > ui::Width(rect)) break;
    fitted = next;
    if (*next == L'\0') break;
  }
  const auto length = static_cast<size_t>(fitted - start);
  if (length == 0) return 0;
  RECT target = rect;
  DrawTextW(dc, start, static_cast<int>(length), &target,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  return length;
}

void DrawTextLines(HDC dc, std::wstring_view text, RECT line, int line_height) {
  while (!text.empty()) {
    const size_t drawn = DrawTextFit(dc, text, line);
    // Without this return, a width too small for one character would loop forever.
    if (drawn == 0) return;
    text.remove_prefix(drawn);
    OffsetRect(&line, 0, line_height);
  }
}

}  // namespace ovix::marlet
