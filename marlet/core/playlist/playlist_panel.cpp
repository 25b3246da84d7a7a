/*
 * Runs the playlist's window: a list above a band of three buttons, with menus, file and folder
 * dialogs, drops from outside and row dragging. User actions arrive in HandleMessage and become
 * calls on the playlist, which answers through the host methods near the end; those redraw the
 * list or pack numbers for the registered callbacks. The worker and the media probe hand in their
 * results as window messages keyed by item id, because rows may move or vanish in the meantime.
 * WM_DESTROY stops these helpers while the window still exists.
 */
#include "marlet/core/playlist/playlist_panel.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "common/base/file.h"
#include "common/base/format.h"
#include "common/base/module.h"
#include "common/base/path.h"
#include "common/base/registry.h"
#include "common/base/strings.h"
#include "common/base/text.h"
#include "common/com/bstr.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "marlet/core/playlist/folder_scan.h"
#include "marlet/core/playlist/probe_report.h"
#include "marlet/core/res/resource_ids.h"
#include "marlet/core/widgets/owner_paint.h"
#include "marlet/core/widgets/skin_menu.h"

namespace ovix::marlet {
namespace {

enum ControlId : UINT { kAddButton = 1002, kDeleteButton = 1003, kModeButton = 1004, kList = 1005 };

// TrackMenu answers with these ids, and with 0 for a dismissed menu, so no command may be 0.
enum Command : int {
  kPlaySelected = 2025,
  kDeleteSelected = 2026,
  kMoveUp = 2027,
  kMoveDown = 2028,
  kOpenFolder = 2029,
  kClearList = 2030,
  kAddFiles = 2225,
  kAddFolder = 2226,
  kDeleteChosen = 2325,
  kDeleteAll = 2326,
};

// All timers share WM_TIMER. Every id other than kSaveTimer goes to OnDragTimer, which kills it
// when no drag is running, so a new timer needs its own branch in HandleMessage.
enum Timer : UINT_PTR { kScrollUpTimer = 1, kScrollDownTimer = 2, kSaveTimer = 100 };
constexpr UINT kSaveperiod = 10000;
constexpr UINT kDragScrollPeriod = 100;

constexpr SIZE kButtonSize{50, 19};
// The band starts 25 pixels above the bottom edge and the buttons 22 above it. With their height
// of 19 that leaves 3 pixels free on either side.
constexpr int kBandHeight = 25;
constexpr int kButtonTop = 22;  // above the bottom edge
// Pixels of this colour become transparent in the drag picture.
constexpr COLORREF kDragKey = 0xFF00FF;

// Also the key by which ResizeSubfolderBox finds the box among the dialog's children.
constexpr wchar_t kSubfolderBox[] = L"包括子文件夹";
// Counted in bytes: with two-byte characters the text may hold 16384 of them.
constexpr DWORD kMaxFormats = 32768;

// The dialog's check box and the procedure it replaced; one folder dialog runs at a time.
CVrnRadioButton* folder_box = nullptr;
WNDPROC folder_dialog_proc = nullptr;

BOOL CALLBACK ResizeSubfolderBox(HWND child, LPARAM) {
  if (ui::WindowText(child) == kSubfolderBox) SendMessageW(child, WM_SIZE, 0, 0);
  return TRUE;
}

// Each message still goes on to the dialog's own procedure; the box merely gets its own WM_SIZE
// first when the dialog is resized.
LRESULT CALLBACK FolderDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SIZE) EnumChildWindows(dialog, ResizeSubfolderBox, 0);
  return CallWindowProcW(folder_dialog_proc, dialog, message, wparam, lparam);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* start = reinterpret_cast<const wchar_t*>(data);
    // TRUE says that `data` is a path and not an item id list. It is the `lParam` that
    // AddFolderDialog put into its BROWSEINFOW.
    if (start && *start) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    // The test for an existing window keeps a repeated message from replacing the procedure twice.
    // A second exchange would store FolderDialogProc as its own predecessor, and it would then
    // call itself without end.
    if (folder_box && !folder_box->window()) {
      folder_dialog_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FolderDialogProc)));
      const int bottom = ui::ClientRect(dialog).bottom;
      folder_box->Create(dialog, {17, bottom - 33, 115, bottom - 13}, kSubfolderBox);
    }
  }
  return 0;
}

std::wstring ReadFormats() {
  const base::RegistryKey key = base::RegistryKey::Open(HKEY_LOCAL_MACHINE, base::kOvixRegistryKey);
  std::wstring formats = key.ReadString(L"Format").value_or(L"");
  // An overlong text is dropped whole, since cutting it could leave half an extension at the end.
  if (formats.size() > kMaxFormats / sizeof(wchar_t)) formats.clear();
  return formats;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A path that cannot be read counts as a folder, whose scan then finds nothing.
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The playlist keeps references to the list's rows and to this panel as its host, so `list_` has
// to be constructed before `playlist_` and destroyed after it.
CVrnPlaylistCtrl::CVrnPlaylistCtrl() : playlist_(list_.rows(), *this) {}

// The window goes here, while this class and its members are still whole, because the WM_DESTROY
// branch uses the worker, Seekra and the play-url source.
CVrnPlaylistCtrl::~CVrnPlaylistCtrl() {
  Destroy();
}

bool CVrnPlaylistCtrl::Create(HWND parent, const RECT& bounds, std::wstring settings_path) {
  // Stored ahead of the window's creation: WM_CREATE arrives inside that call, and OnCreate
  // already loads the list from this path.
  settings_path_ = std::move(settings_path);
  return ui::Window::Create(
      {.name = L"WTL_VrnPlaylistCtrl", .background = COLOR_WINDOW},
      {.parent = parent, .bounds = bounds, .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CVrnPlaylistCtrl::OnCreate() {
  // All three buttons start at the same spot; Layout sets them side by side on WM_SIZE. The mode
  // button has no caption of its own, as Paint writes the mode's name beside it.
  const RECT button = ui::RectAt(0, 0, kButtonSize.cx, kButtonSize.cy);
  if (!add_button_.Create(window(), button, L"添加", kAddButton) ||
      !delete_button_.Create(window(), button, L"删除", kDeleteButton) ||
      !mode_button_.Create(window(), button, L"", kModeButton) ||
      !list_.Create(window(), ui::ClientRect(window()), kList)) {
    return false;
  }
  add_button_.SetStrip(ui::LoadBitmapResource(IDB_SPLIT_BUTTON));
  delete_button_.SetStrip(ui::LoadBitmapResource(IDB_SPLIT_BUTTON));
  mode_button_.SetStrip(ui::LoadBitmapResource(IDB_MODE_BUTTON));
  band_ = ui::LoadBitmapResource(IDB_BAND);
  list_.SetDropHandler([this](HDROP drop) { OnDropFiles(drop); });
  // Without Seekra the panel works on, naming files by their tags alone.
  seekra_.SetAnswerHandler(
      [this](const std::wstring& content_id, vrnContentType type, IUnknown* content) {
        return OnGetContent(content_id, type, content);
      });
  // Connected only after the answer handler is in place, so that no answer can find it unset.
  seekra_.Connect(base::ProgramFolder(), [this](const std::wstring& line) { Log(line); });
  // The worker learns its window before Load, because rows can come in from there on and
  // QueueIdentify starts the worker on demand.
  worker_.SetOwner(window());
  playlist_.Load(settings_, settings_path_);
  playlist_.SetFormats(ReadFormats());
  list_.Refresh();
  SetTimer(window(), kSaveTimer, kSaveperiod, nullptr);
  return true;
}

// A branch that returns has dealt with the message. One that breaks lets it go on to
// ReflectNotification and then to the default procedure, which is how clicks with foreign ids and
// notifications from other children get there.
LRESULT CVrnPlaylistCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      // With -1 the system gives up creating the window, and the creating call fails.
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      KillTimer(window(), kSaveTimer);
      // The helpers stop while the handle is still valid, since they deliver their results to this
      // window.
      if (play_urls_) play_urls_->Stop();
      worker_.Stop();
      seekra_.Disconnect();
      break;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      // TRUE ends the cursor search. The default procedure of a child asks its parent first, so
      // this arrow also applies over children that leave the message to it.
      return TRUE;
    case WM_SETFOCUS:
      SetFocus(list_.window());
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
          case kAddButton:
            OnAddButton();
            return 0;
          case kDeleteButton:
            OnDeleteButton();
            return 0;
          case kModeButton:
            OnModeButton();
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // Only the list sends the larger ListNotify, so the sender must be known before `lparam` is
      // read as one.
      if (header->hwndFrom == list_.window()) {
        return OnListNotify(*reinterpret_cast<const ListNotify*>(lparam));
      }
      break;
    }
    case WM_MOUSEMOVE:
      // The coordinates are the panel's even above the list, because BeginDrag captures the mouse
      // for the panel.
      if (dragging_) TrackDrag(ui::PointOf(lparam));
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) EndDrag(ui::PointOf(lparam));
      return 0;
    case WM_TIMER:
      if (wparam == kSaveTimer) {
        Save();
      } else {
        OnDragTimer(wparam);
      }
      return 0;
    case kWmHttpGetResult:
      if (play_urls_) play_urls_->OnResult(wparam, lparam);
      return 0;
    case kWmPlaylistProbeDone:
      // The message carries ownership of the memory block, which OnProbeDone frees on every path.
      OnProbeDone(static_cast<int32_t>(wparam), reinterpret_cast<HGLOBAL>(lparam));
      return 0;
    case kWmPlaylistItemInfo:
      // The raw pointer in `lparam` becomes owned here, so one request may be delivered only once.
      OnItemInfo(static_cast<int32_t>(wparam),
                 std::unique_ptr<ItemInfoRequest>(reinterpret_cast<ItemInfoRequest*>(lparam)));
      return 0;
    case kWmPlaylistLocalLookup:
      // Here the sender keeps both the string and the request. It gets its answer from the return
      // value and from the fields that OnLocalLookup fills, so it has to wait for the message to
      // be processed.
      return static_cast<LRESULT>(OnLocalLookup(reinterpret_cast<BSTR>(wparam),
                                                *reinterpret_cast<ItemInfoRequest*>(lparam)));
    default:
      if (const auto result = HandlePaintMessage(window(), message, wparam,
                                                 [this](HDC dc, const RECT&) { Paint(dc); })) {
        return *result;
      }
      break;
  }
  if (const auto result = ReflectNotification(message, wparam, lparam)) return *result;
  return DefaultProc(message, wparam, lparam);
}

// In a client area 300 high the buttons stand at y 278 with x 0, 50 and 100, and the list takes
// the upper 275 pixels.
void CVrnPlaylistCtrl::Layout() {
  const RECT client = ui::ClientRect(window());
  const int top = client.bottom - kButtonTop;
  int left = 0;
  for (const ui::Window* button : {static_cast<const ui::Window*>(&add_button_),
                                   static_cast<const ui::Window*>(&delete_button_),
                                   static_cast<const ui::Window*>(&mode_button_)}) {
    SetWindowPos(button->window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    left += kButtonSize.cx;
  }
  // A panel lower than the band gives the list height 0 instead of a negative one. The move itself
  // paints nothing, because the RedrawWindow below covers the panel and all its children at once.
  MoveWindow(list_.window(), 0, 0, ui::Width(client), std::max(0, ui::Height(client) - kBandHeight),
             FALSE);
  RedrawWindow(window(), nullptr, nullptr,
               RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CVrnPlaylistCtrl::Paint(HDC dc) {
  const RECT client = ui::ClientRect(window());
  const RECT band{0, client.bottom - kBandHeight, client.right, client.bottom};
  if (band_) {
    const ui::BitmapDc source(band_.get());
    const SIZE size = ui::BitmapSize(band_.get());
    StretchBlt(dc, band.left, band.top, ui::Width(band), ui::Height(band), source, 0, 0, size.cx,
               size.cy, SRCCOPY);
  } else {
    ui::FillSolid(dc, band, CSkinnedButton::kFace);
  }
  // Drawn after the band, whose top pixel row it covers.
  ui::FillSolid(dc, {0, band.top, client.right, band.top + 1}, kBandLine);
  if (const PlayModeInfo* mode = PlayModeInfoOf(playlist_.play_mode())) {
    RECT button = ui::WindowRect(mode_button_.window());
    // Converts the rectangle from screen to panel coordinates, treating its two corners as two
    // points.
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&button), 2);
    // The caption fills the space from the mode button's right edge to the panel's, at the
    // button's height. A mode without an entry in the table gets no caption.
    const RECT caption{button.right, button.top, client.right, button.bottom};
    const ui::ScopedSelect font(dc, mode_button_.font());
    ui::DrawPlainText(dc, mode->caption, caption, kButtonTextColour, DT_SINGLELINE | DT_VCENTER);
  }
}

LRESULT CVrnPlaylistCtrl::OnListNotify(const ListNotify& notify) {
  switch (static_cast<int>(notify.header.code)) {
    case PLN_RCLICK:
      OnContextMenu(notify.row);
      break;
    case PLN_DBLCLK:
      // A double click can land where there is no row.
      if (list_.rows().valid(notify.row)) playlist_.PlayRow(notify.row);
      break;
    case PLN_DROPPED:
      // For this code `row` holds the number of rows added, as AddDropped sends it, and not an
      // index.
      if (has_callback()) ReportAdded(notify.row);
      break;
    case PLN_BEGINDRAG:
      // For this code the two fields hold the mouse position in list coordinates.
      BeginDrag({notify.row, notify.column});
      break;
    case PLN_DELETE:
      playlist_.DeleteSelected();
      break;
    case PLN_RETURN:
      if (const std::vector<int> rows = list_.rows().SelectedRows(); !rows.empty()) {
        playlist_.PlayRow(rows.front());
      }
      break;
    default:
      break;
  }
  return 0;
}

// TPM_RETURNCMD makes the menu return the chosen id, so no WM_COMMAND follows and the callers act
// on the result themselves.
int CVrnPlaylistCtrl::TrackMenu(CSkinMenu& menu, POINT at) {
  return menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, window());
}

void CVrnPlaylistCtrl::OnAddButton() {
  int command = kAddFiles;
  // Only a press on the arrow part opens the menu; a press elsewhere keeps the default and adds
  // files. A dismissed menu sets `command` to 0, which matches neither action below.
  if (add_button_.pressed_on_arrow() != 0) {
    CSkinMenu menu;
    if (!menu.CreatePopupMenu()) return;
    AppendMenuW(menu.menu(), MF_STRING, kAddFiles, L"添加文件(&F)");
    AppendMenuW(menu.menu(), MF_STRING, kAddFolder, L"添加文件夹(&P)");
    const RECT button = ui::WindowRect(add_button_.window());
    command = TrackMenu(menu, {button.left, button.bottom});
  }
  if (command == kAddFiles) MultiSelect(window());
  if (command == kAddFolder) AddFolderDialog();
}

void CVrnPlaylistCtrl::OnDeleteButton() {
  int command = kDeleteChosen;
  // Works like the add button, with deleting the selection as the default. Entries with nothing to
  // act on are greyed.
  if (delete_button_.pressed_on_arrow() != 0) {
    CSkinMenu menu;
    if (!menu.CreatePopupMenu()) return;
    AppendMenuW(menu.menu(), MF_STRING | (list_.rows().selected_count() ? 0 : MF_GRAYED),
                kDeleteChosen, L"删除选中(&S)");
    AppendMenuW(menu.menu(), MF_STRING | (playlist_.count() ? 0 : MF_GRAYED), kDeleteAll,
                L"删除全部(&A)");
    const RECT button = ui::WindowRect(delete_button_.window());
    command = TrackMenu(menu, {button.left, button.bottom});
  }
  if (command == kDeleteChosen) playlist_.DeleteSelected();
  if (command == kDeleteAll) playlist_.DeleteAll();
}

void CVrnPlaylistCtrl::OnModeButton() {
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  for (const PlayModeInfo& mode : kPlayModes) {
    AppendMenuW(menu.menu(), MF_STRING, mode.command, std::wstring(mode.menu_text).c_str());
  }
  if (const PlayModeInfo* current = PlayModeInfoOf(playlist_.play_mode())) {
    // Moves the radio mark within the id range from entry 0 to entry 4. The commands of the table
    // must therefore lie in that range, and a table that grows needs a new upper end here.
    CheckMenuRadioItem(menu.menu(), kPlayModes[0].command, kPlayModes[4].command, current->command,
                       MF_BYCOMMAND);
  }
  const RECT button = ui::WindowRect(mode_button_.window());
  if (const std::optional<int> mode =
          PlayModeOfCommand(TrackMenu(menu, {button.left, button.bottom}))) {
    playlist_.SetPlayMode(*mode);
  }
}

// `row` may be invalid after a click on empty space; of the entries, only clearing the list can
// then stay enabled. Playing and moving act on this one row, while deleting takes the whole
// selection.
void CVrnPlaylistCtrl::OnContextMenu(int row) {
  const ListRows& rows = list_.rows();
  const bool valid = rows.valid(row);
  const auto greyed = [](bool grey) { return MF_STRING | (grey ? MF_GRAYED : 0u); };
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const HMENU items = menu.menu();
  AppendMenuW(items, greyed(!valid), kPlaySelected, L"播放选中文件(&P)");
  AppendMenuW(items, greyed(!valid), kDeleteSelected, L"删除选中文件(&R)");
  AppendMenuW(items, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(items, greyed(!valid || row == rows.count() - 1), kMoveDown, L"下移选中文件(&D)");
  AppendMenuW(items, greyed(!valid || row == 0), kMoveUp, L"上移选中文件(&U)");
  AppendMenuW(items, MF_SEPARATOR, 0, nullptr);
  // `valid` comes first, because the row is read right after it.
  const bool local = valid && ParsePlayItemProp(rows.at(row).item.prop).kind == kFromLocal;
  AppendMenuW(items, greyed(!local), kOpenFolder, L"打开文件目录(&O)");
  AppendMenuW(items, greyed(rows.count() == 0), kClearList, L"清空播放列表(&C)");
  // Keeps the selection on the moved item, so that the command can be repeated. Moving row 3 down
  // swaps rows 3 and 4 and selects 4; moving it up swaps 2 and 3 and selects 2.
  const auto select_only = [&](int target) {
    list_.rows().ClearSelection();
    list_.SelectRow(target);
  };
  switch (TrackMenu(menu, ui::CursorPosition())) {
    case kPlaySelected:
      playlist_.PlayRow(row);
      break;
    case kDeleteSelected:
      playlist_.DeleteSelected();
      break;
    case kMoveDown:
      if (playlist_.SwapRows(row, row + 1)) select_only(row + 1);
      break;
    case kMoveUp:
      if (playlist_.SwapRows(row - 1, row)) select_only(row - 1);
      break;
    case kOpenFolder:
      OpenContainingFolder(row);
      break;
    case kClearList:
      playlist_.DeleteAll();
      break;
    default:
      break;
  }
}

void CVrnPlaylistCtrl::OpenContainingFolder(int row) {
  if (!list_.rows().valid(row)) return;
  const std::wstring& path = list_.rows().at(row).item.url;
  // Only a real file reaches the command line, so that no text of a row becomes an argument.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A quote inside the path would end the quoted argument below too early. Folders and paths that
  // cannot be read are turned away as well.
  if (path.find(L'"') != std::wstring::npos || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return;
  }
  // Explorer opens the parent folder with the file highlighted; the quotes keep a path with spaces
  // in one piece.
  const std::wstring parameters = L"/n, /select, \"" + path + L"\"";
  SHELLEXECUTEINFOW run{.cbSize = sizeof run,
                        .fMask = SEE_MASK_FLAG_NO_UI,
                        .lpVerb = L"open",
                        .lpFile = L"explorer",
                        .lpParameters = parameters.c_str(),
                        .nShow = SW_SHOWNORMAL};
  ShellExecuteExW(&run);
}

// Answers the first new row. The result is -1 when the dialog was cancelled, when no file was
// added, and also when no callback is registered, even if rows were added.
int CVrnPlaylistCtrl::MultiSelect(HWND owner) {
  std::wstring filter = L"媒体文件(所有文件)|" + playlist_.formats() + L"|所有文件 (*.*)|*.*||";
  // The dialog wants pairs of label and pattern, each ended by a NUL, and an empty string after
  // the last pair. The bars stand in for the NULs, and the double bar makes that empty string.
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  std::wstring folder = playlist_.file_dialog_folder();
  // IsFolder also says yes to a path that cannot be read, so that case needs its own test before
  // the folder is used.
  if (folder.empty() || !IsFolder(folder) ||
      GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    folder = current;
    playlist_.SetFileDialogFolder(folder);
  }
  // The text has to start with a NUL, or the dialog would take it for a preset file name. A
  // selection too long for the buffer makes the call fail, which ends in -1.
  std::wstring chosen(32768, L'\0');
  OPENFILENAMEW dialog{
      .lStructSize = sizeof dialog,
      .hwndOwner = owner,
      .lpstrFilter = filter.c_str(),
      .lpstrFile = chosen.data(),
      .nMaxFile = static_cast<DWORD>(chosen.size()),
      .lpstrInitialDir = folder.c_str(),
      .lpstrTitle = L"打开媒体文件",
      .Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY};
  if (!GetOpenFileNameW(&dialog)) return -1;
  // One file comes as its path; several as the folder, then their names.
  std::vector<std::wstring> parts;
  // Walks from string to string until the empty one that closes the block. A folder followed by
  // a.mp3 and b.mp3 gives three parts and thus two paths.
  for (const wchar_t* part = chosen.c_str(); *part; part += wcslen(part) + 1)
    parts.emplace_back(part);
  if (parts.empty()) return -1;
  playlist_.SetFileDialogFolder(parts[0]);
  std::vector<std::wstring> paths;
  if (parts.size() == 1) {
    paths.push_back(parts[0]);
  } else {
    for (size_t i = 1; i < parts.size(); ++i) paths.push_back(base::JoinPath(parts[0], parts[i]));
  }
  int added = 0;
  for (const std::wstring& path : paths) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The flags do not demand an existing file, so a typed name may lead nowhere or name a folder.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (playlist_.AddItem(path.c_str(), L"") >= 0) ++added;
  }
  if (added == 0 || !has_callback()) return -1;
  return ReportAdded(added);
}

void CVrnPlaylistCtrl::AddFolderDialog() {
  CVrnRadioButton box;
  // The box lives on this stack frame. BrowseCallback creates its window through the global
  // pointer, which must be cleared before the function returns.
  folder_box = &box;
  // A local copy, because the dialog holds only a pointer to its characters while it runs.
  const std::wstring start = playlist_.folder_dialog_folder();
  BROWSEINFOW browse{.hwndOwner = window(),
                     .lpszTitle = L"打开媒体文件夹",
                     .ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON,
                     .lpfn = BrowseCallback,
                     .lParam = reinterpret_cast<LPARAM>(start.c_str())};
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  const bool subfolders = box.checked();
  folder_box = nullptr;
  if (!chosen) return;
  wchar_t path[MAX_PATH] = {};
  const bool named = SHGetPathFromIDListW(chosen, path);
  // The id list belongs to the caller, so it is freed before either way out. Turning it into a
  // path fails for folders that have no place in the file system.
  CoTaskMemFree(chosen);
  if (!named) return;
  playlist_.SetFolderDialogFolder(path);
  const int added = ScanFolder(path, subfolders);
  // A panel that closed while the scan answered its messages reports nothing.
  if (window() && has_callback() && added > 0) ReportAdded(added);
}

int CVrnPlaylistCtrl::ScanFolder(const std::wstring& folder, bool subfolders) {
  // The walk runs on a thread of its own, so that a large tree leaves the window answering; its
  // files become rows here, in the walk's order, until the panel goes.
  const ScanFilter wanted = [extensions = playlist_.format_extensions()](std::wstring_view name) {
    const size_t dot = name.rfind(L'.');
    return dot != std::wstring_view::npos &&
           std::find(extensions.begin(), extensions.end(), name.substr(dot)) != extensions.end();
  };
  FolderScan scan(folder, subfolders, wanted);
  int added = 0;
  // The handle is copied so that the stop test asks about the window the scan began with.
  const HWND panel = window();
  scan.Run(
      [&](const FoundFile& file) {
        if (playlist_.AddItemByName(file.name, file.path.c_str(), L"", true) >= 0) ++added;
      },
      [panel] { return IsWindow(panel) != FALSE; });
  return added;
}

void CVrnPlaylistCtrl::AddDropped(const std::vector<std::wstring>& paths) {
  const int old_count = playlist_.count();
  int added = 0;
  for (const std::wstring& path : paths) {
    // A dropped folder is scanned with its subfolders, without asking.
    if (IsFolder(path)) {
      added += ScanFolder(path, true);
      // The panel may have closed while the scan answered its messages: the rest of the drop
      // goes with it.
      if (!window()) return;
    } else if (playlist_.AddItem(path.c_str(), L"") >= 0) {
      ++added;
    }
  }
  // The count goes to the parent in the place of a row and comes back to OnListNotify as
  // PLN_DROPPED, where it is reported.
  list_.NotifyParent(added, old_count, PLN_DROPPED);
}

int CVrnPlaylistCtrl::ReportAdded(int added) {
  // New rows are appended, and at the cap the oldest rows made room, so the survivors of an add
  // are the last rows.
  const int surviving = std::min(added, playlist_.count());
  const int first = playlist_.count() - surviving;
  OnRowsAdded(first, surviving);
  return first;
}

void CVrnPlaylistCtrl::OnDropFiles(HDROP drop) {
  std::vector<std::wstring> paths;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t path[MAX_PATH] = {};
    if (DragQueryFileW(drop, i, path, MAX_PATH)) paths.emplace_back(path);
  }
  AddDropped(paths);
  // Releases the drop's memory, which is possible now that the paths have been copied. It also
  // runs when AddDropped stopped early.
  DragFinish(drop);
}

// `point` is in list coordinates. The row's pixels are copied from the screen into an image list,
// and without a row or a picture no drag begins.
void CVrnPlaylistCtrl::BeginDrag(POINT point) {
  if (dragging_) return;
  const HitResult hit = list_.HitTestAt(point);
  RECT row{};
  if (!hit.hit || !list_.GetRowRect(hit.row, row)) return;
  const int width = ui::Width(row);
  const int height = ui::Height(row);
  const ui::ClientDc screen(list_.window());
  ui::UniqueBitmap picture(CreateCompatibleBitmap(screen, width, height));
  if (!picture) return;
  {
    // The inner block frees the bitmap from its device context before ImageList_AddMasked, which
    // cannot use a bitmap that is still selected.
    const ui::BitmapDc dc(picture.get());
    ui::FillSolid(dc, ui::RectAt(0, 0, width, height), kDragKey);
    BitBlt(dc, 0, 0, width, height, screen, row.left, row.top, SRCCOPY);
  }
  drag_image_.reset(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 1));
  if (!drag_image_ || ImageList_AddMasked(drag_image_.get(), picture.get(), kDragKey) < 0) {
    drag_image_.reset();
    return;
  }
  // The hot spot is the pointer's offset within the row, so the picture stays where it was
  // grabbed: a press at y 47 on a row that starts at 40 gives 7.
  ImageList_BeginDrag(drag_image_.get(), 0, point.x - row.left, point.y - row.top);
  ImageList_DragEnter(list_.window(), point.x, point.y);
  dragging_ = true;
  // The panel takes the mouse, so moves and the release reach HandleMessage wherever the pointer
  // goes.
  SetCapture(window());
}

// Besides moving the picture, this switches the scroll timers. With row 10 on top, 8 visible rows
// and a row height of 20, the upper timer runs for y below 20 and the lower one for y above 140,
// each only while rows remain in that direction. Setting a running timer again merely restarts its
// period.
void CVrnPlaylistCtrl::TrackDrag(POINT panel_point) {
  POINT point = panel_point;
  MapWindowPoints(window(), list_.window(), &point, 1);
  ImageList_DragMove(point.x, point.y);
  const int first = list_.first_visible();
  const int last = first + list_.visible_rows() - 1;
  const int height = list_.row_height();
  if (point.y < height && first > 0) {
    SetTimer(window(), kScrollUpTimer, kDragScrollPeriod, nullptr);
  } else {
    KillTimer(window(), kScrollUpTimer);
  }
  if (last >= playlist_.count() - 1 || point.y <= (last - first) * height) {
    KillTimer(window(), kScrollDownTimer);
  } else {
    SetTimer(window(), kScrollDownTimer, kDragScrollPeriod, nullptr);
  }
}

void CVrnPlaylistCtrl::OnDragTimer(UINT_PTR id) {
  if (!dragging_) {
    KillTimer(window(), id);
    return;
  }
  // The picture is hidden while the list scrolls and repaints, or its pixels would be carried
  // along and left behind. UpdateWindow forces that repaint before the picture is shown again.
  ImageList_DragShowNolock(FALSE);
  const int first = list_.first_visible();
  if (id == kScrollUpTimer) {
    list_.EnsureVisible(first - 1);
    UpdateWindow(list_.window());
    if (list_.first_visible() == 0) KillTimer(window(), kScrollUpTimer);
  } else if (id == kScrollDownTimer) {
    // The first row below the visible part: with row 10 on top and 9 rows at least partly visible
    // it is 19. Near the end the last row takes its place.
    const int target = first + list_.visible_rows_with_partial();
    list_.EnsureVisible(std::min(target, playlist_.count() - 1));
    UpdateWindow(list_.window());
    if (list_.first_visible() + list_.visible_rows_with_partial() >= playlist_.count()) {
      KillTimer(window(), kScrollDownTimer);
    }
  }
  ImageList_DragShowNolock(TRUE);
}

void CVrnPlaylistCtrl::EndDrag(POINT panel_point) {
  // The whole drag state is taken down before the first return, so a drop outside the list cleans
  // up too and changes nothing else.
  ReleaseCapture();
  ImageList_DragLeave(list_.window());
  ImageList_EndDrag();
  drag_image_.reset();
  dragging_ = false;
  KillTimer(window(), kScrollUpTimer);
  KillTimer(window(), kScrollDownTimer);
  const POINT screen = ui::ToScreen(window(), panel_point);
  if (WindowFromPoint(screen) != list_.window()) return;
  const POINT point = ui::ToClient(list_.window(), screen);
  const int source = list_.drag_source_row();
  const HitResult hit = list_.HitTestAt(point);
  // Draws a row outside the list to the nearest end: with 5 rows, 7 becomes 4 and -1 becomes 0.
  const int target = std::clamp(hit.row, 0, playlist_.count() - 1);
  if (!list_.rows().valid(source) || source == target) return;
  playlist_.MoveRow(source, target);
  list_.Refresh();
}

// Owns the request, so each return frees it. Only the fields that the worker flagged are passed
// on.
void CVrnPlaylistCtrl::OnItemInfo(int32_t item_id, std::unique_ptr<ItemInfoRequest> request) {
  if (!request) return;
  Playlist::ItemInfo info;
  if (request->prop_changed) info.prop = request->prop;
  if (request->singer_found) info.singer = request->singer;
  if (request->title_found) info.title = request->title;
  // The row may have been deleted while the worker was busy. With nothing found, the online query
  // below is skipped too.
  if ((!info.prop && !info.singer && !info.title) || list_.rows().FindItem(item_id) < 0) return;
  playlist_.ApplyItemInfo(item_id, info);
  IVrnSeekra* const query = seekra_.query();
  if (request->query_online && query) {
    const com::Bstr content_id(ParsePlayItemProp(request->prop).content_id);
    (void)query->ExecuteQuery(content_id.get());
  }
}

// Fills the caller's request from the local content and says how far the item is known.
// `title_found` stays untouched when the title is empty or the same as before, so the row's text
// is then left alone.
LocalLookup CVrnPlaylistCtrl::OnLocalLookup(BSTR content_id, ItemInfoRequest& request) {
  IVrnSeekra* const query = seekra_.query();
  if (!query) return LocalLookup::kUnknown;
  LONG exists = 0;
  if (FAILED(query->IsLocalContentExist(content_id, &exists)) || !exists) {
    return LocalLookup::kUnknown;
  }
  vrnContentType type = vrnCT_Unknown;
  com::Ptr<IUnknown> content;
  // Stricter than the FAILED test above: a success code other than S_OK also counts as unknown.
  if (query->QueryLocalContent(content_id, &type, content.put()) != S_OK) {
    return LocalLookup::kUnknown;
  }
  const ContentNames names = ReadContentNames(type, content.get());
  content.reset();
  // A view into `names`, which must therefore outlive it.
  const std::wstring_view title = base::Trim(names.title);
  if (!names.singer.empty()) {
    // Set before the type is tested, so a singer also reaches the caller with kKnownAsOther.
    request.singer = base::CutText(names.singer, ItemInfoRequest::kMaxSinger);
    request.singer_found = true;
  }
  if (type != vrnCT_Music && type != vrnCT_Movie) return LocalLookup::kKnownAsOther;
  if (title == request.title) return LocalLookup::kKnown;
  if (!title.empty()) {
    request.title = base::CutText(title, ItemInfoRequest::kMaxTitle);
    request.title_found = true;
  }
  return LocalLookup::kKnown;
}

HRESULT CVrnPlaylistCtrl::OnGetContent(const std::wstring& content_id, vrnContentType type,
                                       IUnknown* content) {
  const ContentNames names = ReadContentNames(type, content);
  if (type == vrnCT_Music) {
    Log(base::Format(L"ContentType: Music: %s", names.title));
    if (names.title.empty()) return S_OK;
    const int row = FindRowByContentId(content_id);
    // S_FALSE tells that no row has this content any more, for instance after a deletion during
    // the query.
    if (row < 0) return S_FALSE;
    Playlist::ItemInfo info{.title = names.title};
    if (!names.singer.empty()) info.singer = names.singer;
    playlist_.ApplyItemInfo(list_.rows().at(row).item.id, info);
  } else if (type == vrnCT_Movie) {
    Log(base::Format(L"ContentType: Movie: %s", names.title));
    if (names.title.empty()) return S_OK;
    const int row = FindRowByContentId(content_id);
    if (row < 0) return S_FALSE;
    // A film has no singer to combine with, so its title goes straight into the row's text, and
    // the redraw must be asked for here.
    list_.rows().at(row).text = names.title;
    Redraw(row);
  } else {
    Log(L"ContentType: Unknown");
  }
  return S_OK;
}

// Parses each row's properties in turn; when two rows hold the same content, the upper one is
// found.
int CVrnPlaylistCtrl::FindRowByContentId(std::wstring_view content_id) const {
  const ListRows& rows = list_.rows();
  for (int row = 0; row < rows.count(); ++row) {
    if (ParsePlayItemProp(rows.at(row).item.prop).content_id == content_id) return row;
  }
  return -1;
}

void CVrnPlaylistCtrl::OnProbeDone(int32_t item_id, HGLOBAL report) {
  const base::UniqueGlobal owned(report);
  if (!owned) return;
  const auto* text = static_cast<const char*>(GlobalLock(owned.get()));
  if (!text) return;
  // The search for the terminator stops at the block's size, so a report without one is not read
  // past its end. The tags below are views into this copy, which has to live until they are
  // widened.
  const std::string copy(text, strnlen(text, GlobalSize(owned.get())));
  GlobalUnlock(owned.get());
  const ProbeTags tags = ParseProbeReport(copy);
  // Held as the report's narrow text: a title of 260 bytes, a performer of 128.
  const auto wide = [](std::optional<std::string_view> value, size_t limit) {
    // A missing tag stays missing and does not become an empty text. The limits leave one byte of
    // each size for the terminator.
    std::optional<std::wstring> result;
    if (value) result = base::ToWide(base::CutText(*value, limit, CP_ACP), CP_ACP);
    return result;
  };
  playlist_.ApplyTags(item_id, wide(tags.title, 259), wide(tags.performer, 127));
}

void CVrnPlaylistCtrl::OnPlay(const PlaylistItemData& item, std::wstring_view display_name) {
  if (callbacks_.play) callbacks_.play(item, display_name);
}

void CVrnPlaylistCtrl::OnRowsRemoved(int count, bool current_removed) {
  // The count fills the low 16 bits and bit 16 tells whether the current item went: three rows
  // including it give 0x10003.
  if (callbacks_.notify) callbacks_.notify(1, (count & 0xFFFF) | (current_removed ? 0x10000 : 0));
}

void CVrnPlaylistCtrl::OnRowsAdded(int first_row, int count) {
  // The first row goes in the high half and the count in the low half: 100 rows from row 924 on
  // give 0x039C0064.
  if (callbacks_.notify) callbacks_.notify(2, (first_row & 0xFFFF) << 16 | (count & 0xFFFF));
}

void CVrnPlaylistCtrl::OnPreDownloadReady(int kind, int row) {
  if (callbacks_.notify)
    callbacks_.notify(3, (kind & 0xFFFF) << 16 | (row < 0 ? 0xFFFF : row & 0xFFFF));
}

// Without a play-url source no request can start, and the playlist hears that as false.
bool CVrnPlaylistCtrl::RequestPlayUrl(int32_t item_id, const PlayItemProp& prop,
                                      bool pre_download) {
  return play_urls_ && play_urls_->RequestPlayUrl(item_id, prop, pre_download);
}

void CVrnPlaylistCtrl::QueueIdentify(int32_t item_id, const std::wstring& url,
                                     const std::wstring& prop, const std::wstring& name) {
  auto request = std::make_unique<ItemInfoRequest>();
  // The texts are cut to the request's limits. Starting the worker before each Queue means that
  // the first item brings it up, and the request then belongs to the worker.
  request->prop = base::CutText(prop, ItemInfoRequest::kMaxProp);
  request->title = base::CutText(name, ItemInfoRequest::kMaxTitle);
  worker_.Start();
  worker_.Queue(item_id, url, std::move(request));
}

void CVrnPlaylistCtrl::OnRowAppended() {
  const HWND owner = owner_ ? owner_->owner_window() : nullptr;
  // Posted and not sent, so that adding many rows does not wait for the owner's window.
  if (owner && IsWindow(owner)) PostMessageW(owner, kWmPlaylistItemAdded, 0, 0);
}

void CVrnPlaylistCtrl::Redraw(int row) {
  if (!list_.window()) return;
  if (row < 0) {
    list_.Refresh();
  } else {
    list_.RedrawRow(row);
  }
  // The panel repaints along with the list, because it draws the mode's name itself.
  if (window()) Invalidate();
}

void CVrnPlaylistCtrl::SelectRow(int row) {
  list_.SelectRow(row);
}

void CVrnPlaylistCtrl::Log(const std::wstring& line) {
  if (log_) {
    log_(line);
  } else {
    OutputDebugStringW(line.c_str());
  }
}

bool CVrnPlaylistCtrl::IsTabStateModified(const base::SettingsStore& store) const {
  // A panel without an owner has no tab state that could call for saving.
  return owner_ && owner_->IsTabStateModified(store);
}

void CVrnPlaylistCtrl::SaveTabState(base::SettingsStore& store) const {
  if (owner_) owner_->SaveTabState(store);
}

}  // namespace ovix::marlet
