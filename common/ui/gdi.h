#pragma once

#include <windows.h>

#include <commctrl.h>

#include "common/base/unique_resource.h"

// Owners of drawing resources.
namespace ovix::ui {

using UniqueBitmap = base::UniqueResource<HBITMAP, &DeleteObject>;
using UniqueBrush = base::UniqueResource<HBRUSH, &DeleteObject>;
using UniqueFont = base::UniqueResource<HFONT, &DeleteObject>;
using UniquePen = base::UniqueResource<HPEN, &DeleteObject>;
using UniqueRegion = base::UniqueResource<HRGN, &DeleteObject>;
using UniqueDc = base::UniqueResource<HDC, &DeleteDC>;
using UniqueMenu = base::UniqueResource<HMENU, &DestroyMenu>;
using UniqueImageList = base::UniqueResource<HIMAGELIST, &ImageList_Destroy>;

// Keeps an object selected into a device context for the length of a scope.
class [[nodiscard]] ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  template <class T, auto Close>
  ScopedSelect(HDC dc, const base::UniqueResource<T, Close>& object)
      : ScopedSelect(dc, object.get()) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() { SelectObject(dc_, previous_); }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A window's client area, or with null the screen, outside WM_PAINT.
class ClientDc {
 public:
  explicit ClientDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  // With `flags` of GetDCEx: DCX_NORESETATTRS, for one who changes none of the context's
  // attributes, spares the reset on release, which under Wine selects the default font again.
  ClientDc(HWND window, DWORD flags) : window_(window), dc_(GetDCEx(window, nullptr, flags)) {}
  ClientDc(const ClientDc&) = delete;
  ClientDc& operator=(const ClientDc&) = delete;
  ~ClientDc() { ReleaseDC(window_, dc_); }

  operator HDC() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A borrowed bitmap as the source or target of drawing.
class BitmapDc {
 public:
  explicit BitmapDc(HBITMAP bitmap)
      : dc_(CreateCompatibleDC(nullptr)), selection_(dc_.get(), bitmap) {}

  operator HDC() const { return dc_.get(); }

 private:
  UniqueDc dc_;
  ScopedSelect selection_;
};

}  // namespace ovix::ui
