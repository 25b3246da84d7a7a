/*
 * Runs four modal dialogs from resource templates: options, about, address entry and a timed
 * message. Each caller passes a pointer to its own object or stack context through
 * DialogBoxParamW, which stays valid because the call returns only once the dialog has ended. The
 * options, address and message procedures keep that pointer in GWLP_USERDATA at WM_INITDIALOG, so
 * it is null for messages that come earlier. Results go back through the context or the settings,
 * and EndDialog's value tells how the dialog ended.
 */
#include "player/window/dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "player/app/file_facts.h"
#include "player/app/window_position.h"
#include "player/res/resource_ids.h"

namespace ovix::player {
namespace {

constexpr wchar_t kGeneralPage[] = L"常规配置";
constexpr wchar_t kAdvancedPage[] = L"高级配置";
constexpr std::string_view kSection = "Player";
constexpr COLORREF kSelectedItem = 0xE6C8B4;
constexpr int kListItemHeight = 35;
constexpr int kSkipLeast = 1;
constexpr int kSkipMost = 60;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr int kCountdownSeconds = 5;
constexpr wchar_t kControlKey[] = L"CLSID\\{6483F145-A768-4C41-AACC-52D4D7845851}\\InprocServer32";

HINSTANCE Instance() {
  return GetModuleHandleW(nullptr);
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, id, text, 1024);
  return text;
}

bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on) {
  CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

// Reads leading digits only, so "75" gives 60, "12x" gives 12, and an empty or negative entry
// gives 1.
int ClampSkipStep(std::wstring_view typed) {
  long value = 0;
  for (wchar_t c : typed) {
    if (c < L'0' || c > L'9') break;
    // Holding the value at 1000 keeps a long run of digits from overflowing and still leaves it
    // above the upper limit.
    value = std::min<long>(value * 10 + (c - L'0'), 1000);
  }
  return std::clamp<int>(int(value), kSkipLeast, kSkipMost);
}

// A dialog that could not be created returns 0 or -1, so it counts as not confirmed, just like
// Cancel.
bool OptionsDialog::ShowOptionsDialog(HWND owner) {
  return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_OPTIONS), owner,
                         &OptionsDialog::OptionsDialogProc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

// Runs inside WM_INITDIALOG, before the dialog is first shown. The pages must exist before
// LoadOptionsPage fills their controls.
void OptionsDialog::InitOptionsDialog(HWND dialog) {
  dialog_ = dialog;
  list_ = GetDlgItem(dialog, IDC_OPTIONS_LIST);
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kGeneralPage));
  // The pages take the place of the host, as children of the dialog, so that their controls take
  // part in its keyboard handling and nothing paints over them.
  HWND host = GetDlgItem(dialog, IDC_PAGE_HOST);
  RECT area{};
  GetWindowRect(host, &area);
  // A null source window means screen coordinates. The 2 converts both corners of the rectangle,
  // which the child pages need relative to the dialog.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  ShowWindow(host, SW_HIDE);
  // The up-down class must be registered before the general page is created, since a template that
  // names an unknown class fails to create.
  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  general_ = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_GENERAL_PAGE), dialog,
                                &OptionsDialog::GeneralPageProc, 0);
  advanced_ = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_ADVANCED_PAGE), dialog,
                                 &OptionsDialog::AdvancedPageProc, 0);
  for (HWND page : {general_, advanced_}) {
    if (!page) continue;
    // WS_EX_CONTROLPARENT lets the Tab key go from the dialog into the page's own controls.
    SetWindowLongPtrW(page, GWL_EXSTYLE,
                      GetWindowLongPtrW(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    SetWindowPosRect(page, area, SWP_NOACTIVATE);
  }
  // Selecting by message sends no LBN_SELCHANGE, so the first page is shown by hand.
  SendMessageW(list_, LB_SETCURSEL, 0, 0);
  if (general_) ShowWindow(general_, SW_SHOW);
  if (advanced_) ShowWindow(advanced_, SW_HIDE);
  LoadOptionsPage();
  SetFocus(dialog);
}

// Anything but 1 in DockMode means embedded, and anything but 1 in PanelLeft means right. Missing
// entries give embedded, left, not on top and a step of 5.
void OptionsDialog::LoadOptionsPage() {
  const bool docked = settings_.GetInt(kSection, "DockMode", 0) == 1;
  Check(general_, docked ? IDC_DOCKED : IDC_EMBEDDED, true);
  // The side can be chosen only in embedded mode. Setting a check by message raises no BN_CLICKED,
  // so GeneralPageProc does not do this on loading.
  EnableWindow(GetDlgItem(general_, IDC_PANEL_LEFT), !docked);
  EnableWindow(GetDlgItem(general_, IDC_PANEL_RIGHT), !docked);
  const bool left = settings_.GetInt(kSection, "PanelLeft", 1) == 1;
  Check(general_, left ? IDC_PANEL_LEFT : IDC_PANEL_RIGHT, true);
  Check(general_, IDC_TOP_MOST, settings_.GetInt(kSection, "TopMost", 0) == 1);
  SendDlgItemMessageW(general_, IDC_SKIP_SPIN, UDM_SETRANGE32, kSkipLeast, kSkipMost);
  SetDlgItemTextW(general_, IDC_SKIP_STEP,
                  base::Format(L"%d", settings_.GetInt(kSection, "SkipStep", 5)).c_str());
}

// Runs only on OK. PanelLeft is written from its button even while docked mode has it disabled.
void OptionsDialog::SaveOptionsPage() {
  settings_.SetString(kSection, "DockMode", Checked(general_, IDC_DOCKED) ? "1" : "0");
  settings_.SetString(kSection, "PanelLeft", Checked(general_, IDC_PANEL_LEFT) ? "1" : "0");
  settings_.SetString(kSection, "TopMost", Checked(general_, IDC_TOP_MOST) ? "1" : "0");
  // Clamped however the dialog is confirmed, also when the field still has the focus.
  settings_.SetString(kSection, "SkipStep",
                      base::Format("%d", ClampSkipStep(ItemText(general_, IDC_SKIP_STEP))));
}

// An unknown or empty name leaves the shown page as it is.
void OptionsDialog::ShowPage(const std::wstring& name) {
  HWND shown = name == kGeneralPage ? general_ : name == kAdvancedPage ? advanced_ : nullptr;
  if (!shown) return;
  for (HWND page : {general_, advanced_}) ShowWindow(page, page == shown ? SW_SHOW : SW_HIDE);
}

void OptionsDialog::DrawOptionsListItem(const DRAWITEMSTRUCT& item) {
  // An empty list box still asks for its focus to be drawn, with an item number of -1.
  if (item.itemID == UINT(-1)) return;
  ui::FillSolid(item.hDC, item.rcItem,
                (item.itemState & ODS_SELECTED) ? kSelectedItem : RGB(255, 255, 255));
  wchar_t text[64] = {};
  // LB_GETTEXT takes no buffer size, so the length is asked for first: up to 63 characters fit
  // with the terminator, and a longer text is left out.
  if (SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0) < 64)
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  RECT area = item.rcItem;
  SetBkMode(item.hDC, TRANSPARENT);
  DrawTextW(item.hDC, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (item.itemAction == ODA_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

INT_PTR CALLBACK OptionsDialog::OptionsDialogProc(HWND dialog, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = reinterpret_cast<OptionsDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      reinterpret_cast<OptionsDialog*>(lparam)->InitOptionsDialog(dialog);
      // FALSE keeps the system from moving the focus that InitOptionsDialog has set; the other
      // dialogs here do the same.
      return FALSE;
    // An owner-drawn list box asks for its item height before WM_INITDIALOG, when self is still
    // null, so measuring and drawing work without it.
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = kListItemHeight;
      return TRUE;
    case WM_DRAWITEM:
      DrawOptionsListItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_COMMAND:
      if (!self) break;
      if (LOWORD(wparam) == IDC_OPTIONS_LIST && HIWORD(wparam) == LBN_SELCHANGE) {
        const LRESULT selected = SendMessageW(self->list_, LB_GETCURSEL, 0, 0);
        wchar_t text[64] = {};
        if (selected >= 0 && SendMessageW(self->list_, LB_GETTEXTLEN, selected, 0) < 64)
          SendMessageW(self->list_, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(text));
        self->ShowPage(text);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        self->SaveOptionsPage();
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK OptionsDialog::GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wparam);
  if ((id == IDC_EMBEDDED || id == IDC_DOCKED) && HIWORD(wparam) == BN_CLICKED) {
    const bool embedded = Checked(page, IDC_EMBEDDED);
    EnableWindow(GetDlgItem(page, IDC_PANEL_LEFT), embedded);
    EnableWindow(GetDlgItem(page, IDC_PANEL_RIGHT), embedded);
  }
  // Leaving the field shows at once the value that would be saved: a typed 90 turns into 60.
  if (id == IDC_SKIP_STEP && HIWORD(wparam) == EN_KILLFOCUS) {
    const int step = ClampSkipStep(ItemText(page, IDC_SKIP_STEP));
    SetDlgItemTextW(page, IDC_SKIP_STEP, base::Format(L"%d", step).c_str());
  }
  return 0;
}

namespace {

// The version of the player control's library, from where its class is registered.
std::optional<std::wstring> ControlVersion() {
  // The default value of an InprocServer32 key holds the path of the library; without it there is
  // no version to show.
  const auto path = base::RegistryKey::Open(HKEY_CLASSES_ROOT, kControlKey).ReadString(nullptr);
  if (!path) return std::nullopt;
  return FileVersionString(*path);
}

struct AboutContext {
  std::wstring product;
};

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The context is needed only here, so nothing is kept in the window's user data.
      const auto* context = reinterpret_cast<const AboutContext*>(lparam);
      SetWindowTextW(dialog, base::Format(L"关于 %ls", context->product.c_str()).c_str());
      SetDlgItemTextW(dialog, IDC_ABOUT_NAME, context->product.c_str());
      if (const auto own = FileVersionString(base::ModulePath(nullptr)))
        SetDlgItemTextW(dialog, IDC_PLAYER_VERSION, own->c_str());
      if (const auto control = ControlVersion())
        SetDlgItemTextW(dialog, IDC_CONTROL_VERSION, control->c_str());
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

struct OpenUrlContext {
  RecentUrls* recent;
  std::wstring chosen;
};

// The narrow addresses are converted for the wide combo box. CB_ERR and CB_ERRSPACE are both
// negative, so filling stops at the first entry that does not fit.
void FillRecentUrlCombo(HWND combo, const RecentUrls& recent) {
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& url : recent.urls()) {
    const std::wstring wide = base::ToWide(url);
    if (SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())) < 0) break;
  }
}

INT_PTR CALLBACK OpenUrlDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* context = reinterpret_cast<OpenUrlContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  HWND combo = GetDlgItem(dialog, IDC_URL_COMBO);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      context = reinterpret_cast<OpenUrlContext*>(lparam);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      // 1023 characters and the terminator just fill the buffer of 1024 that is read on OK.
      SendMessageW(combo, CB_LIMITTEXT, 1023, 0);
      SetFocus(combo);
      FillRecentUrlCombo(combo, *context->recent);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_URL_COMBO:
          if (HIWORD(wparam) == CBN_SELCHANGE || HIWORD(wparam) == CBN_EDITCHANGE) {
            // On CBN_SELCHANGE the edit field does not hold the picked text yet, so the selection
            // is looked at as well.
            const bool any = GetWindowTextLengthW(combo) > 0 ||
                             SendMessageW(combo, CB_GETCURSEL, 0, 0) != CB_ERR;
            EnableWindow(GetDlgItem(dialog, IDOK), any);
          }
          return TRUE;
        case IDOK: {
          wchar_t text[1024] = {};
          GetWindowTextW(combo, text, 1024);
          // The selected entry stands in when the edit field reads empty. As CB_GETLBTEXT takes no
          // size either, its length is checked first.
          if (!*text) {
            const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (selected != CB_ERR && SendMessageW(combo, CB_GETLBTEXTLEN, selected, 0) < 1024)
              SendMessageW(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
          }
          context->chosen = text;
          // One too long for an entry is still played, only not remembered.
          context->recent->AddRecentUrl(base::ToNarrow(context->chosen));
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        // Takes effect at once, so Cancel does not bring the addresses back.
        case IDC_CLEAR_URLS:
          context->recent->ClearRecentUrls();
          FillRecentUrlCombo(combo, *context->recent);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

// The counter is the number shown at the next tick, not the seconds passed.
struct CountdownContext {
  std::wstring product;
  std::wstring text;
  int counter = kCountdownSeconds;
};

INT_PTR CALLBACK CountdownMessageDialogProc(HWND dialog, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  auto* context = reinterpret_cast<CountdownContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
      context = reinterpret_cast<CountdownContext*>(lparam);
      SetWindowTextW(dialog, context->product.c_str());
      SetDlgItemTextW(dialog, IDC_MESSAGE_TEXT, context->text.c_str());
      Check(dialog, IDC_COUNTDOWN, true);
      context->counter = kCountdownSeconds;
      // One tick is sent by hand so that 5 is shown immediately. It runs through this same
      // procedure, so the user data must be set before it. The timer then shows 4 down to 0 and
      // closes the dialog five seconds after opening.
      SendMessageW(dialog, WM_TIMER, kCountdownTimer, 0);
      SetTimer(dialog, kCountdownTimer, 1000, nullptr);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;
    case WM_TIMER:
      if (!context || wparam != kCountdownTimer) break;
      SetDlgItemTextW(dialog, IDC_COUNTDOWN,
                      base::Format(L"%d 秒后关闭对话框", context->counter).c_str());
      // Ending by the countdown gives IDOK; both buttons give 0, so the caller can tell them
      // apart.
      if (context->counter == 0) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      --context->counter;
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_COUNTDOWN:
          // Clearing the box stops the countdown where it stands; ticking it again goes on from
          // the same number after a full second.
          if (Checked(dialog, IDC_COUNTDOWN))
            SetTimer(dialog, kCountdownTimer, 1000, nullptr);
          else
            KillTimer(dialog, kCountdownTimer);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      KillTimer(dialog, kCountdownTimer);
      break;
  }
  return FALSE;
}

}  // namespace

void ShowAboutDialog(HWND owner, std::wstring_view product) {
  AboutContext context{std::wstring(product)};
  DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_ABOUT), owner, &AboutDialogProc,
                  reinterpret_cast<LPARAM>(&context));
}

std::optional<std::string> ShowOpenUrlDialog(HWND owner, RecentUrls& recent) {
  OpenUrlContext context{&recent, {}};
  if (DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_OPEN_URL), owner, &OpenUrlDialogProc,
                      reinterpret_cast<LPARAM>(&context)) != IDOK)
    return std::nullopt;
  return base::ToNarrow(context.chosen);
}

INT_PTR ShowCountdownMessage(HWND owner, std::wstring_view product, std::wstring_view text) {
  CountdownContext context{std::wstring(product), std::wstring(text)};
  const INT_PTR result =
      DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_MESSAGE), owner, &CountdownMessageDialogProc,
                      reinterpret_cast<LPARAM>(&context));
  // DialogBoxParamW gives -1 when it fails, which callers get as 0, the same as a button.
  return result < 0 ? 0 : result;
}

}  // namespace ovix::player
