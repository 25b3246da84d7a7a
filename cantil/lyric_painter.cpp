#include "cantil/lyric_painter.h"

#include <algorithm>

#include "common/ui/drawing.h"
#include "common/ui/geometry.h"

namespace ovix::cantil {
namespace {

constexpr UINT kRowFormat = DT_CENTER | DT_SINGLELINE;

int Middle(const RECT& client) {
  return ui::Height(client) / 2;
}

// Draws only the rows that fall inside the client area, so a long lyric costs no more per frame
// than a short one. The band of `highlighted`, the entry in force, runs one step down from its
// row's top, and the row is drawn there whole in `highlight`: cut to the band's first
// `font_height` rows of pixels, its descenders would keep the text colour.
void DrawRows(HDC dc, const RECT& client, const LyricScene& scene, int64_t scroll,
              uint32_t highlighted, COLORREF highlight) {
  const int pitch = scene.pitch();
  const int64_t top = Middle(client) - scroll;
  const auto count = static_cast<int64_t>(scene.lyric.count());
  const int64_t first = std::max<int64_t>(0, -top / pitch - 1);
  const int64_t last = std::min<int64_t>(count, (ui::Height(client) - top) / pitch + 1);
  for (int64_t row = first; row < last; ++row) {
    const auto y = static_cast<int>(top + row * pitch);
    const auto line = static_cast<uint32_t>(row + 1);
    ui::DrawPlainText(dc, scene.lyric.TextAt(line),
                      {client.left, y, client.right, y + scene.cell_height},
                      line == highlighted ? highlight : scene.settings.text, kRowFormat);
  }
}

void DrawSeparator(HDC dc, const RECT& client, const LyricScene& scene) {
  const int y =
      Middle(client) + static_cast<int>(scene.settings.row_space / 2) - scene.font_height / 2;
  ui::FillSolid(dc, {client.left, y, client.right, y + 1}, scene.settings.separator);
}

}  // namespace

int LyricScene::pitch() const {
  return std::max(1, font_height + static_cast<int>(std::min<UINT>(settings.row_space, 10000)));
}

void DrawPlaybackFrame(HDC dc, const RECT& client, const LyricScene& scene,
                       const PlaybackPosition& position) {
  ui::FillSolid(dc, client, scene.settings.background);
  DrawRows(dc, client, scene, position.scroll, position.line,
           HighlightColor(scene.settings.text, scene.settings.highlight, position.into));
  if (scene.settings.show_separator) DrawSeparator(dc, client, scene);
}

void DrawDragFrame(HDC dc, const RECT& client, const LyricScene& scene, int64_t offset) {
  ui::FillSolid(dc, client, scene.settings.background);
  const DragPosition position = DragAt(scene.lyric, offset, scene.pitch());
  DrawRows(dc, client, scene, offset, position.line, scene.settings.highlight);
  DrawSeparator(dc, client, scene);

  const std::wstring label = TimeLabel(position.target_ms);
  const int width = ui::MeasureText(dc, label).cx;
  const int middle = Middle(client);
  ui::DrawPlainText(dc, label,
                    {client.right - width, middle, client.right, middle + scene.font_height},
                    scene.settings.text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void DrawNoLyricPicture(HDC dc, const RECT& client, HBITMAP picture, COLORREF background) {
  ui::FillSolid(dc, client, background);
  if (!picture) return;
  const SIZE size = ui::BitmapSize(picture);
  const int width = std::min<int>(ui::Width(client), size.cx);
  const int height = std::min<int>(ui::Height(client), size.cy);
  const int x = client.left + (ui::Width(client) - width) / 2;
  const int y = client.top + (ui::Height(client) - height) / 2;
  const ui::BitmapDc source(picture);
  if (width == size.cx && height == size.cy) {
    BitBlt(dc, x, y, width, height, source, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, x, y, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
  }
}

}  // namespace ovix::cantil
