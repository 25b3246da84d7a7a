#include "marlet/catalogue/widgets/search_edit.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "common/base/module.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"

namespace ovix::marlet {
namespace {

constexpr int kClearWidth = 16;
constexpr size_t kEditLimit = 128;
constexpr size_t kMaxEntry = 255;
constexpr COLORREF kFieldEdge = RGB(99, 160, 243);
constexpr COLORREF kField = RGB(249, 249, 249);
constexpr COLORREF kHintText = RGB(204, 204, 204);
constexpr COLORREF kEntryText = RGB(32, 73, 102);
constexpr COLORREF kSelectedEntry = RGB(127, 206, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

constexpr const wchar_t* kHints[] = {L"输入片名或主演名", L"输入歌名或歌手名"};

std::wstring Cut(const std::wstring& text) {
  return std::wstring(base::CutText(text, CVrnSearchEditCtrl::kMaxKeyword));
}

std::wstring EntryText(HWND list, int index) {
  const auto length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return std::wstring(base::CutText(text, kMaxEntry));
}

int Selection(HWND list) {
  return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
}

}  // namespace

CVrnSearchEditCtrl::CVrnSearchEditCtrl(SearchMode mode)
    : mode_(mode),
      edit_(*this, &CVrnSearchEditCtrl::OnEditMessage),
      drop_down_(*this, &CVrnSearchEditCtrl::OnDropDownMessage) {}

CVrnSearchEditCtrl::~CVrnSearchEditCtrl() {
  drop_down_.Destroy();
  Destroy();
}

const wchar_t* CVrnSearchEditCtrl::hint() const {
  return kHints[mode_ == SearchMode::kMusic ? 1 : 0];
}

bool CVrnSearchEditCtrl::Create(HWND parent) {
  return ui::Window::Create(
      {.name = L"WTL_VrnSearchEditCtrl"},
      {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CVrnSearchEditCtrl::OnCreate() {
  hint_shown_ = true;
  has_text_ = tracking_ = button_hovered_ = button_pressed_ = ignore_next_change_ = false;
  if (const ui::UniqueBitmap pattern = ui::LoadBitmapResource(IDB_SEARCH_FIELD)) {
    background_ = ui::UniqueBrush(CreatePatternBrush(pattern.get()));
  }
  LOGFONTW description = ui::MessageFont();
  // The face for the Latin letters; the system links in a face for the Chinese ones.
  wcscpy_s(description.lfFaceName, L"Arial");
  font_ = ui::MakeFont(description);
  {
    const ui::ClientDc screen(nullptr);
    const ui::ScopedSelect font(screen, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    text_height_ = std::abs(static_cast<int>(metrics.tmHeight));
  }
  const HMODULE module = base::ThisModule();
  const HWND edit = CreateWindowExW(0, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                    0, 0, window(), nullptr, module, nullptr);
  if (!edit || !edit_.Subclass(edit)) return false;
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, kEditLimit, 0);
  // Shown only with answers; it takes no activation from the player.
  const HWND list = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, WC_LISTBOXW, L"",
                                    WS_POPUP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 0, 0, 0, 0,
                                    window(), nullptr, module, nullptr);
  if (!list || !drop_down_.Subclass(list)) return false;
  SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) & ~WS_BORDER);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, kItemHeight);
  clear_icons_ = ui::LoadImageStrip(IDB_SEARCH_CLEAR, kClearWidth, RGB(0, 0, 0));
  button_images_ = ui::LoadImageStrip(IDB_SEARCH_BUTTON, kButtonWidth, RGB(0, 0, 0));
  return true;
}

std::wstring CVrnSearchEditCtrl::text() const {
  return edit() ? ui::WindowText(edit()) : std::wstring();
}

void CVrnSearchEditCtrl::Send(UINT message, WPARAM wparam, LPARAM lparam) const {
  if (owner_) SendMessageW(owner_, message, wparam, lparam);
}

void CVrnSearchEditCtrl::SetEditText(const std::wstring& text) {
  SetWindowTextW(edit(), text.c_str());
}

void CVrnSearchEditCtrl::Clear() {
  SetFocus(edit());
  if (GetWindowTextLengthW(edit()) == 0) return;
  keyword_.clear();
  SetEditText(L"");
}

void CVrnSearchEditCtrl::Submit() {
  if (GetWindowTextLengthW(edit()) == 0 || hint_shown_) return;
  submitted_ = true;
  HideSuggestions();
  keyword_ = Cut(text());
  Send(WM_SEARCH_SUBMIT, 0, reinterpret_cast<LPARAM>(keyword_.c_str()));
}

void CVrnSearchEditCtrl::SubmitFromEnter() {
  if (GetWindowTextLengthW(edit()) == 0) return;
  submitted_ = true;
  keyword_ = Cut(text());
  HideSuggestions();
  Send(WM_SEARCH_SUBMIT, 0, reinterpret_cast<LPARAM>(keyword_.c_str()));
}

void CVrnSearchEditCtrl::HideSuggestions() {
  if (!drop_down()) return;
  if (IsWindowVisible(drop_down())) ShowWindow(drop_down(), SW_HIDE);
  SendMessageW(drop_down(), LB_RESETCONTENT, 0, 0);
}

void CVrnSearchEditCtrl::SetTextQuietly(const std::wstring& text) {
  // The hint goes first: while it shows, a change is passed over without taking the flag, which
  // would then swallow the user's next change.
  hint_shown_ = false;
  ignore_next_change_ = true;
  SetEditText(text);
  SendMessageW(edit(), EM_SETSEL, 0, -1);
}

const std::vector<std::wstring>* CVrnSearchEditCtrl::CachedSuggestions(
    const std::wstring& text) const {
  const auto found = cache_.find(text);
  return found == cache_.end() ? nullptr : &found->second;
}

void CVrnSearchEditCtrl::ShowHint() {
  hint_shown_ = true;
  ignore_next_change_ = true;
  SetEditText(hint());
}

void CVrnSearchEditCtrl::OnEditChanged() {
  if (hint_shown_) return;
  const bool has_text = GetWindowTextLengthW(edit()) != 0;
  if (has_text != has_text_) {
    has_text_ = has_text;
    Invalidate();
  }
  if (GetFocus() != edit()) SetFocus(edit());
  if (!has_text) {
    HideSuggestions();
    if (!ignore_next_change_) Send(WM_SEARCH_CLEARED, 0, 0);
  }
  if (ignore_next_change_) {
    ignore_next_change_ = false;
    return;
  }
  if (!has_text) return;
  submitted_ = false;
  keyword_ = Cut(text());
  OutputDebugStringW(L"Suggest !!!!!OnEditChanged.....");
  Send(WM_SEARCH_SUGGEST, reinterpret_cast<WPARAM>(this),
       reinterpret_cast<LPARAM>(keyword_.c_str()));
}

void CVrnSearchEditCtrl::OnSelectionChanged() {
  const int selected = Selection(drop_down());
  if (selected < 0) return;
  ignore_next_change_ = true;
  SetEditText(EntryText(drop_down(), selected));
  SendMessageW(edit(), EM_SETSEL, 0, -1);
  SendMessageW(edit(), EM_SCROLLCARET, 0, 0);
}

void CVrnSearchEditCtrl::OnSuggestions(const SearchSuggestions* answer) {
  const HWND list = drop_down();
  // An answer to an earlier text, overtaken by the user's typing (or by the cache's answer to the
  // text typed since), is kept for that text but leaves the suggestions shown alone.
  if (answer && answer->text != keyword_) {
    const HWND focus = GetFocus();
    if (!answer->words.empty() && (focus == edit() || focus == list))
      cache_.try_emplace(answer->text, answer->words);
    return;
  }
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  if (!answer || answer->words.empty()) {
    HideSuggestions();
    return;
  }
  const HWND focus = GetFocus();
  if (focus != edit() && focus != list) return;
  if (GetWindowTextLengthW(edit()) == 0) return;
  typed_ = Cut(text());
  // Under the text asked for: the edit may hold more by now.
  cache_.try_emplace(answer->text, answer->words);
  if (submitted_) return;
  for (const std::wstring& word : answer->words) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
  }
  const RECT frame = ui::WindowRect(window());
  SetWindowPos(list, nullptr, frame.left, frame.bottom, ui::Width(frame) - kButtonWidth,
               kItemHeight * static_cast<int>(answer->words.size()),
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CVrnSearchEditCtrl::Layout(int width, int height) {
  button_ = {width - kButtonWidth, 0, width, height};
  edit_area_ = {0, 0, width - kButtonWidth, height};
  clear_ = {width - 63, 0, width - 47, height};
  const int top = (height - text_height_) / 2;
  SetWindowPos(edit(), nullptr, 3, top, std::max(0, width - 63 - 3),
               std::max(0, height - top - top), SWP_NOACTIVATE | SWP_NOZORDER);
}

void CVrnSearchEditCtrl::Paint(HDC dc) {
  RECT client = ui::ClientRect(window());
  ui::FillSolid(dc, client, kWhite);
  RECT inner = client;
  InflateRect(&inner, -1, -1);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  if (background_) FillRect(dc, &inner, background_.get());
  const int image = button_pressed_ ? 2 : button_hovered_ ? 1 : 0;
  if (button_images_) ImageList_Draw(button_images_.get(), image, dc, button_.left, button_.top, 0);
  ui::FrameSolid(dc, edit_area_, kFieldEdge);
  ui::DrawLine(dc, {edit_area_.right - 1, edit_area_.top + 1},
               {edit_area_.right - 1, edit_area_.bottom - 1}, kField);
  if (clear_icons_) {
    ImageList_Draw(clear_icons_.get(), has_text_ ? 1 : 0, dc, clear_.left,
                   clear_.top + (ui::Height(clear_) - kClearWidth) / 2, ILD_TRANSPARENT);
  }
}

void CVrnSearchEditCtrl::RepaintEntry(int index) const {
  RECT entry{};
  if (index >= 0 && SendMessageW(drop_down(), LB_GETITEMRECT, index,
                                 reinterpret_cast<LPARAM>(&entry)) != LB_ERR) {
    InvalidateRect(drop_down(), &entry, FALSE);
  }
}

void CVrnSearchEditCtrl::PaintDropDown(HDC dc, const RECT& clip) {
  const HWND list = drop_down();
  ui::FillSolid(dc, clip, kWhite);
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const int selected = Selection(list);
  const ui::ScopedSelect font(dc, font_);
  for (int index = 0; index < count; ++index) {
    RECT entry{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&entry));
    RECT meet{};
    if (!IntersectRect(&meet, &entry, &clip)) continue;
    ui::FillSolid(dc, entry, kWhite);
    ui::DrawLine(dc, {entry.left, entry.top}, {entry.left, entry.bottom}, kFieldEdge);
    ui::DrawLine(dc, {entry.right - 1, entry.top}, {entry.right - 1, entry.bottom}, kFieldEdge);
    if (index == 0) ui::DrawLine(dc, {entry.left, entry.top}, {entry.right, entry.top}, kFieldEdge);
    if (index == count - 1) {
      ui::DrawLine(dc, {entry.left, entry.bottom - 1}, {entry.right, entry.bottom - 1}, kFieldEdge);
    }
    RECT inner = entry;
    InflateRect(&inner, -2, -1);
    if (index == selected) ui::FillSolid(dc, inner, kSelectedEntry);
    inner.left += 5;
    ui::DrawPlainText(dc, EntryText(list, index), inner, index == selected ? kWhite : kEntryText,
                      DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
}

LRESULT CVrnSearchEditCtrl::OnEditMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_ESCAPE:
          Clear();
          return 0;
        case VK_UP:
        case VK_DOWN:
          SendMessageW(drop_down(), WM_KEYDOWN, wparam, lparam);
          return 0;
        case VK_RETURN:
          if (GetWindowTextLengthW(edit()) != 0) {
            SubmitFromEnter();
            return 0;
          }
          break;
        default:
          break;
      }
      break;
    case WM_CHAR:
      // Enter and Escape were handled as keys; the edit would only beep.
      if (wparam == VK_RETURN || wparam == VK_ESCAPE) return 0;
      break;
    case WM_SETFOCUS:
      if (hint_shown_) {
        hint_shown_ = false;
        // Emptying an empty edit may tell nobody, and the flag would swallow the first key.
        if (GetWindowTextLengthW(edit()) != 0) {
          ignore_next_change_ = true;
          SetEditText(L"");
        }
      }
      break;
    case WM_KILLFOCUS:
      if (reinterpret_cast<HWND>(wparam) != drop_down()) {
        HideSuggestions();
        if (GetWindowTextLengthW(edit()) == 0) ShowHint();
      }
      break;
    case WM_LBUTTONDBLCLK:
      SendMessageW(edit(), EM_SETSEL, 0, -1);
      SendMessageW(edit(), EM_SCROLLCARET, 0, 0);
      return 0;
    default:
      break;
  }
  return edit_.DefaultProc(message, wparam, lparam);
}

LRESULT CVrnSearchEditCtrl::OnDropDownMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND list = drop_down();
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      const auto hit = static_cast<DWORD>(SendMessageW(list, LB_ITEMFROMPOINT, 0, lparam));
      const int index = HIWORD(hit) ? -1 : LOWORD(hit);
      const int selected = Selection(list);
      if (index != selected) {
        SendMessageW(list, LB_SETCURSEL, index, 0);
        RepaintEntry(selected);
        RepaintEntry(index);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const LRESULT result = drop_down_.DefaultProc(message, wparam, lparam);
      if (GetCapture() == list) ReleaseCapture();
      OnSelectionChanged();
      HideSuggestions();
      SetFocus(edit());
      SubmitFromEnter();
      return result;
    }
    case WM_KEYDOWN: {
      if (wparam != VK_UP && wparam != VK_DOWN) {
        SendMessageW(edit(), WM_KEYDOWN, wparam, lparam);
        return 0;
      }
      const int before = Selection(list);
      if (wparam == VK_UP && before == 0) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ignore_next_change_ = true;
        SetEditText(typed_);
        SendMessageW(edit(), EM_SETSEL, 0, -1);
        RepaintEntry(0);
        return 0;
      }
      const LRESULT result = drop_down_.DefaultProc(message, wparam, lparam);
      const int after = Selection(list);
      if (after != before) {
        RepaintEntry(before);
        RepaintEntry(after);
        OnSelectionChanged();
      }
      return result;
    }
    case WM_KILLFOCUS: {
      ShowWindow(list, SW_HIDE);
      const LRESULT result = drop_down_.DefaultProc(message, wparam, lparam);
      if (reinterpret_cast<HWND>(wparam) != edit()) SetFocus(edit());
      return result;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ui::BufferedPaint canvas(list);
      PaintDropDown(canvas, canvas.dirty());
      return 0;
    }
    default:
      return drop_down_.DefaultProc(message, wparam, lparam);
  }
}

LRESULT CVrnSearchEditCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto painted = HandlePaintMessage(window(), message, wparam,
                                              [this](HDC dc, const RECT&) { Paint(dc); })) {
    return *painted;
  }
  const POINT point = ui::PointOf(lparam);
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_SIZE:
      Layout(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_CTLCOLOREDIT: {
      const auto dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, kField);
      if (hint_shown_) SetTextColor(dc, kHintText);
      SetBrushOrgEx(dc, -3, 0, nullptr);
      return reinterpret_cast<LRESULT>(background_ ? background_.get()
                                                   : GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lparam) == edit() && HIWORD(wparam) == EN_CHANGE) OnEditChanged();
      return 0;
    case WM_SEARCH_SUGGEST:
      OnSuggestions(reinterpret_cast<const SearchSuggestions*>(lparam));
      return 0;
    case WM_MOUSEMOVE:
      if (!tracking_) {
        TRACKMOUSEEVENT track{.cbSize = sizeof(track), .dwFlags = TME_LEAVE, .hwndTrack = window()};
        tracking_ = TrackMouseEvent(&track) != FALSE;
        Invalidate();
      }
      if (ui::Contains(button_, point) && !button_hovered_) {
        button_hovered_ = true;
        Invalidate();
      }
      break;
    case WM_LBUTTONDOWN:
      if (ui::Contains(button_, point) && !button_pressed_) {
        button_pressed_ = true;
        SetCapture(window());
        Invalidate();
      } else if (ui::Contains(clear_, point)) {
        Clear();
      }
      return 0;
    case WM_LBUTTONUP:
      if (button_pressed_) {
        button_pressed_ = false;
        if (ui::Contains(button_, point)) Submit();
        Invalidate();
      }
      if (GetCapture() == window()) ReleaseCapture();
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = button_hovered_ = false;
      Invalidate();
      return 0;
    case WM_SETFOCUS:
      SetFocus(edit());
      return 0;
    case WM_DESTROY:
      drop_down_.Destroy();
      break;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
