#pragma once

#include <windows.h>

namespace ovix::ui {

constexpr int Width(const RECT& rect) {
  return rect.right - rect.left;
}

constexpr int Height(const RECT& rect) {
  return rect.bottom - rect.top;
}

constexpr RECT RectAt(int x, int y, int width, int height) {
  return {x, y, x + width, y + height};
}

constexpr bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

// Whether the two share a pixel; an empty rectangle shares none.
constexpr bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom &&
         a.left < a.right && a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}

// The position that a mouse message carries; it can be negative.
constexpr POINT PointOf(LPARAM lparam) {
  return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

inline RECT ClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

inline RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

inline POINT ToScreen(HWND window, POINT point) {
  ClientToScreen(window, &point);
  return point;
}

inline POINT ToClient(HWND window, POINT point) {
  ScreenToClient(window, &point);
  return point;
}

inline POINT CursorPosition() {
  POINT point{};
  GetCursorPos(&point);
  return point;
}

}  // namespace ovix::ui
