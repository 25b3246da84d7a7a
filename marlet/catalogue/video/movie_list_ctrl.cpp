#include "marlet/catalogue/video/movie_list_ctrl.h"

#include <commctrl.h>
#include <windowsx.h>

#include "common/base/format.h"
#include "common/base/text.h"
#include "common/ui/drawing.h"
#include "common/ui/geometry.h"
#include "common/ui/paint.h"
#include "marlet/catalogue/channel_list_ctrl.h"
#include "marlet/core/widgets/skin_menu.h"

namespace ovix::marlet {
namespace {

constexpr int kMediaFromVideo = 1;
constexpr size_t kMaxItemName = 259;
constexpr int kEditHeight = 19;
constexpr int kBandHeight = 25;
constexpr int kTreeIndent = 12;

constexpr COLORREF kBand = RGB(0xE6, 0xF2, 0xFE);
constexpr COLORREF kBandEdge = RGB(0xA9, 0xC8, 0xEA);
constexpr COLORREF kText = RGB(0x4C, 0x61, 0x8E);
constexpr COLORREF kKeyword = RGB(84, 137, 183);

TreeItemData* DataOf(HWND tree, HTREEITEM item) {
  TVITEMW query{.mask = TVIF_PARAM, .hItem = item};
  if (!TreeView_GetItem(tree, &query)) return nullptr;
  return reinterpret_cast<TreeItemData*>(query.lParam);
}

// The tree owns each row's record from here on and frees it in TVN_DELETEITEM.
HTREEITEM InsertRow(HWND tree, HTREEITEM parent, TreeRow row) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = row.text.data();
  insert.item.cChildren = row.data->can_expand() ? 1 : 0;
  insert.item.lParam = reinterpret_cast<LPARAM>(row.data.get());
  const HTREEITEM item = TreeView_InsertItem(tree, &insert);
  if (item) (void)row.data.release();
  return item;
}

HWND CreateTree(HWND parent, UINT id) {
  const HWND tree = CreateWindowExW(
      0, WC_TREEVIEWW, L"",
      WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_DISABLEDRAGDROP | TVS_HASBUTTONS |
          TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT,
      0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (tree) TreeView_SetIndent(tree, kTreeIndent);
  return tree;
}

}  // namespace

CatalogueItem VideoSubItem(const MovieInfo& movie, const MovieSubInfo& sub, bool play) {
  return {.name = std::wstring(
              base::CutText(base::Format(L"%ls（%ls）", movie.name(), sub.name()), kMaxItemName)),
          .url = sub.url(),
          .content_id = base::Format(L"%d:%d", sub.movie_id(), sub.sub_id()),
          .size = 0,
          .media_from = kMediaFromVideo,
          .play = play};
}

// The search edit.

bool CVrnSearchEditCtrl::Create(HWND parent) {
  const HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, 0, 0,
                                    0, 0, parent, nullptr, nullptr, nullptr);
  if (!edit || !Subclass(edit)) return false;
  SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(kHint));
  return true;
}

void CVrnSearchEditCtrl::Clear() {
  SetWindowTextW(window(), L"");
}

LRESULT CVrnSearchEditCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETDLGCODE) return DefaultProc(message, wparam, lparam) | DLGC_WANTALLKEYS;
  if (message == WM_CHAR && wparam == VK_RETURN) {
    SendMessageW(GetParent(window()), WM_COMMAND, MAKEWPARAM(0, kSubmitCode),
                 reinterpret_cast<LPARAM>(window()));
    return 0;
  }
  return DefaultProc(message, wparam, lparam);
}

// The caption band.

bool CCustomTabCtrl::Create(HWND parent) {
  LOGFONTW font = ui::MessageFont();
  font_ = ui::MakeFont(font);
  font.lfWeight = FW_BOLD;
  caption_font_ = ui::MakeFont(font);
  return ui::Window::Create(
      {.name = L"WTL_CustomTabCtrl"},
      {.parent = parent, .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

void CCustomTabCtrl::SetSearchCaption(const std::wstring& keyword, int count, bool on) {
  caption_on_ = on;
  keyword_ = on ? std::wstring(base::CutText(keyword, MovieQuery::kMaxKeyword)) : L"";
  count_ = on ? count : 0;
  Invalidate();
}

std::wstring CCustomTabCtrl::CaptionText() const {
  return caption_on_ ? base::Format(L"搜索 \"%ls\", 共 %d 项.", keyword_, count_) : kItemText;
}

void CCustomTabCtrl::Paint(HDC dc, const RECT& client) {
  const RECT band{client.left, client.top, client.right, client.top + kHeight};
  ui::FillGradient(dc, band, RGB(0xFF, 0xFF, 0xFF), kBand, ui::Gradient::kTopToBottom);
  ui::DrawLine(dc, {band.left, band.bottom - 1}, {band.right, band.bottom - 1}, kBandEdge);
  RECT text{band.left + 8, band.top, band.right - 8, band.bottom - 1};
  if (!caption_on_) {
    const ui::ScopedSelect bold(dc, caption_font_);
    ui::DrawPlainText(dc, kItemText, text, kText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    return;
  }
  const ui::ScopedSelect font(dc, font_);
  const SIZE link = ui::MeasureText(dc, kBackLink);
  back_link_ = {text.right - link.cx, text.top, text.right, text.bottom};
  ui::DrawPlainText(dc, kBackLink, back_link_, kKeyword, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  text.right = back_link_.left - 8;
  ui::DrawPlainText(dc, CaptionText(), text, kText,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
}

LRESULT CCustomTabCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ui::PaintDc dc(window());
      const RECT client = ui::ClientRect(window());
      ui::OffscreenDc canvas(dc, {client.left, client.top, client.right, kHeight});
      Paint(canvas, client);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      if (caption_on_ && PtInRect(&back_link_, point) && edit_) edit_->Clear();
      return 0;
    }
    case WM_SETCURSOR: {
      POINT point{};
      GetCursorPos(&point);
      ScreenToClient(window(), &point);
      const bool on_link = caption_on_ && PtInRect(&back_link_, point);
      SetCursor(LoadCursorW(nullptr, on_link ? IDC_HAND : IDC_ARROW));
      return TRUE;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
      // The trees are children of the band; their owner is the panel.
      return SendMessageW(GetParent(window()), message, wparam, lparam);
    default:
      return DefaultProc(message, wparam, lparam);
  }
}

// The pointer over a tree.

bool MovieTreeHover::Attach(HWND tree, CVrnMovieTip& tip) {
  tip_ = &tip;
  return Subclass(tree);
}

HTREEITEM MovieTreeHover::ItemAt(POINT client) const {
  TVHITTESTINFO hit{.pt = client};
  const HTREEITEM item = TreeView_HitTest(window(), &hit);
  return hit.flags & TVHT_ONITEM ? item : nullptr;
}

void MovieTreeHover::ShowTip(HTREEITEM item, POINT cursor) {
  hover_ = item;
  const TreeItemData* data = item ? DataOf(window(), item) : nullptr;
  if (!data || !data->movie) {
    ShowWindow(tip_->window(), SW_HIDE);
    return;
  }
  const MovieInfo& movie = *data->movie;
  // The pictures come from the picture host, which the catalogue does not reach yet.
  tip_->SetPicture({});
  tip_->ShowAt({movie.name(), movie.director(), movie.actors(), movie.description()}, cursor);
}

LRESULT MovieTreeHover::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{.cbSize = sizeof(track),
                            .dwFlags = TME_HOVER | TME_LEAVE,
                            .hwndTrack = window(),
                            .dwHoverTime = HOVER_DEFAULT};
      TrackMouseEvent(&track);
      if (ItemAt({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != hover_) {
        hover_ = nullptr;
        ShowWindow(tip_->window(), SW_HIDE);
      }
      break;
    }
    case WM_MOUSEHOVER: {
      const POINT client{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ShowTip(ItemAt(client), ui::ToScreen(window(), client));
      return 0;
    }
    case WM_MOUSELEAVE:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONDOWN:
      hover_ = nullptr;
      ShowWindow(tip_->window(), SW_HIDE);
      break;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

// The panel.

CMovieListCtrl::CMovieListCtrl(CVideoChannel& catalogue, ItemSink sink, SearchReport report)
    : catalogue_(catalogue), sink_(std::move(sink)), report_(std::move(report)) {}

CMovieListCtrl::~CMovieListCtrl() {
  Destroy();
}

bool CMovieListCtrl::Create(HWND parent) {
  return ui::Window::Create(
      {.name = L"WTL_MovieListCtrl", .background = COLOR_WINDOW},
      {.parent = parent, .style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN});
}

bool CMovieListCtrl::OnCreate() {
  if (!edit_.Create(window()) || !caption_.Create(window())) return false;
  SendMessageW(edit_.window(), WM_SETFONT,
               reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  caption_.SetSearchEdit(&edit_);
  channel_tree_ = CreateTree(caption_.window(), kChannelTreeId);
  search_tree_ = CreateTree(caption_.window(), kSearchTreeId);
  if (!channel_tree_ || !search_tree_ || !tip_.Create(window()) ||
      !channel_hover_.Attach(channel_tree_, tip_) || !search_hover_.Attach(search_tree_, tip_)) {
    return false;
  }
  ShowWindow(channel_tree_, SW_SHOW);
  const HWND self = window();
  // The data thread only posts; what it hands over belongs to the window once the post succeeds.
  loader_ = std::make_unique<CatalogueLoader>(
      catalogue_, CatalogueLoaderCallbacks{
                      .trees_loaded =
                          [self](std::unique_ptr<CatalogueTrees> trees, bool) {
                            if (PostMessageW(self, kWmChannelDataLoaded, 0,
                                             reinterpret_cast<LPARAM>(trees.get()))) {
                              (void)trees.release();
                            }
                          },
                      .movies_found =
                          [self](MovieQuery query, std::vector<MovieInfo> movies) {
                            auto result =
                                std::make_unique<std::pair<MovieQuery, std::vector<MovieInfo>>>(
                                    std::move(query), std::move(movies));
                            if (PostMessageW(self, kWmMovieListReady, 0,
                                             reinterpret_cast<LPARAM>(result.get()))) {
                              (void)result.release();
                            }
                          }});
  return loader_->Start();
}

void CMovieListCtrl::Layout(int width, int height) {
  SetWindowPos(edit_.window(), nullptr, 5, 3, width - 10, kEditHeight,
               SWP_NOACTIVATE | SWP_NOZORDER);
  SetWindowPos(caption_.window(), nullptr, 0, kBandHeight, width, height - kBandHeight,
               SWP_NOACTIVATE | SWP_NOZORDER);
  for (const HWND tree : {channel_tree_, search_tree_}) {
    SetWindowPos(tree, nullptr, 0, CCustomTabCtrl::kHeight, width,
                 height - kBandHeight - CCustomTabCtrl::kHeight, SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void CMovieListCtrl::Reload() {
  if (loader_) loader_->Reload();
}

void CMovieListCtrl::Search(const std::wstring& keyword) {
  if (report_) report_(keyword);
  const int generation = NextSearchGeneration();
  if (loader_) loader_->Search(keyword, generation);
}

void CMovieListCtrl::LeaveVideoSearch() {
  NextSearchGeneration();
  ShowTree(channel_tree_);
  caption_.SetSearchCaption(L"", 0, false);
  TreeView_DeleteAllItems(search_tree_);
}

void CMovieListCtrl::ShowTree(HWND tree) {
  ShowWindow(tree == channel_tree_ ? search_tree_ : channel_tree_, SW_HIDE);
  ShowWindow(tree, SW_SHOW);
}

void CMovieListCtrl::OnTreesLoaded(std::unique_ptr<CatalogueTrees> trees) {
  if (on_loaded_) on_loaded_();
  // A failed load keeps what the tree shows.
  if (!trees->loaded) return;
  SendMessageW(channel_tree_, WM_SETREDRAW, FALSE, 0);
  // The old rows point into the old lists: they go first.
  TreeView_DeleteAllItems(channel_tree_);
  trees_ = std::move(trees);
  HTREEITEM only = nullptr;
  int roots = 0;
  for (const ChannelInfo& channel : trees_->channels) {
    only = InsertRow(channel_tree_, TVI_ROOT, ChannelRow(channel));
    ++roots;
  }
  for (const MovieTypeInfo& type : trees_->types) {
    only = InsertRow(channel_tree_, TVI_ROOT, MovieTypeRow(type));
    ++roots;
  }
  if (roots == 1 && only) {
    TreeView_Expand(channel_tree_, only, TVE_EXPAND);
    TreeView_SelectItem(channel_tree_, only);
  }
  SendMessageW(channel_tree_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(channel_tree_, nullptr, TRUE);
}

void CMovieListCtrl::OnMovieListReady(const MovieQuery& query,
                                      const std::vector<MovieInfo>& movies) {
  if (query.generation != generation_) return;
  SendMessageW(search_tree_, WM_SETREDRAW, FALSE, 0);
  TreeView_DeleteAllItems(search_tree_);
  for (const MovieInfo& movie : movies) InsertRow(search_tree_, TVI_ROOT, MovieRow(movie));
  SendMessageW(search_tree_, WM_SETREDRAW, TRUE, 0);
  caption_.SetSearchCaption(query.keyword, static_cast<int>(movies.size()), true);
  ShowTree(search_tree_);
}

void CMovieListCtrl::Expand(HWND tree, HTREEITEM item) {
  if (TreeView_GetChild(tree, item)) return;
  const TreeItemData* data = DataOf(tree, item);
  if (!data) return;
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  std::vector<TreeRow> rows = ChildRows(*data, catalogue_);
  for (TreeRow& row : rows) InsertRow(tree, item, std::move(row));
  if (rows.empty()) {
    TVITEMW none{.mask = TVIF_CHILDREN, .hItem = item, .cChildren = 0};
    TreeView_SetItem(tree, &none);
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
}

void CMovieListCtrl::PlayItem(HWND tree, HTREEITEM item, bool play) {
  const TreeItemData* data = DataOf(tree, item);
  if (!data || !sink_) return;
  if (data->kind == TreeItemKind::kSubItem) {
    const TreeItemData* movie = DataOf(tree, TreeView_GetParent(tree, item));
    if (movie && movie->movie) sink_(VideoSubItem(*movie->movie, *data->sub, play));
    return;
  }
  if (data->kind != TreeItemKind::kMovie) return;
  Expand(tree, item);
  for (HTREEITEM child = TreeView_GetChild(tree, item); child;
       child = TreeView_GetNextSibling(tree, child)) {
    const TreeItemData* sub = DataOf(tree, child);
    if (sub && sub->sub) sink_(VideoSubItem(*data->movie, *sub->sub, play));
    play = false;
  }
}

bool CMovieListCtrl::CommandEnabled(TreeItemKind kind, WORD command) {
  switch (command) {
    case kPlayCommand:
      return kind == TreeItemKind::kSubItem;
    case kPlayAllCommand:
      return kind == TreeItemKind::kMovie;
    case kAddCommand:
      return kind == TreeItemKind::kMovie || kind == TreeItemKind::kSubItem;
    default:
      return false;
  }
}

void CMovieListCtrl::RunCommand(HWND tree, HTREEITEM item, WORD command) {
  const TreeItemData* data = item ? DataOf(tree, item) : nullptr;
  if (!data) return;
  switch (command) {
    case kPlayCommand:
    case kPlayAllCommand:
      PlayItem(tree, item, true);
      break;
    case kAddCommand:
      PlayItem(tree, item, false);
      break;
    case kPlayFromCommand:
      for (bool play = true; item; item = TreeView_GetNextSibling(tree, item), play = false) {
        PlayItem(tree, item, play);
      }
      break;
    default:
      break;
  }
}

void CMovieListCtrl::ShowContextMenu(HWND tree) {
  POINT cursor{};
  GetCursorPos(&cursor);
  TVHITTESTINFO hit{.pt = cursor};
  ScreenToClient(tree, &hit.pt);
  const HTREEITEM item = TreeView_HitTest(tree, &hit);
  if (!item || !(hit.flags & TVHT_ONITEM)) return;
  Expand(tree, item);
  SetFocus(tree);
  TreeView_SelectItem(tree, item);
  const TreeItemData* data = DataOf(tree, item);
  if (!data) return;
  CSkinMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const auto add = [&](WORD command, const wchar_t* text) {
    AppendMenuW(menu.menu(), MF_STRING | (CommandEnabled(data->kind, command) ? 0 : MF_GRAYED),
                command, text);
  };
  add(kPlayCommand, L"播放(&P)");
  add(kPlayAllCommand, L"全部播放(&A)");
  AppendMenuW(menu.menu(), MF_SEPARATOR, 0, nullptr);
  add(kAddCommand, L"添加到播放列表(&S)");
  const auto command =
      static_cast<WORD>(menu.TrackPopupMenu(TPM_RETURNCMD, cursor.x, cursor.y, window()));
  if (command) RunCommand(tree, item, command);
}

LRESULT CMovieListCtrl::OnTreeNotify(const NMHDR& header) {
  switch (header.code) {
    case TVN_ITEMEXPANDINGW: {
      const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
      if (change.action & TVE_EXPAND) Expand(header.hwndFrom, change.itemNew.hItem);
      return FALSE;
    }
    case TVN_DELETEITEMW: {
      const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
      std::unique_ptr<TreeItemData>(reinterpret_cast<TreeItemData*>(change.itemOld.lParam));
      return 0;
    }
    case NM_RCLICK:
      ShowContextMenu(header.hwndFrom);
      return TRUE;
    case NM_DBLCLK: {
      const HTREEITEM item = TreeView_GetSelection(header.hwndFrom);
      const TreeItemData* data = item ? DataOf(header.hwndFrom, item) : nullptr;
      if (data && data->kind == TreeItemKind::kSubItem) {
        PlayItem(header.hwndFrom, item, true);
        return TRUE;
      }
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CMovieListCtrl::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate() ? 0 : -1;
    case WM_DESTROY:
      // The thread ends before the catalogue or this window can go.
      if (loader_) loader_->Stop();
      break;
    case WM_SIZE:
      Layout(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_ERASEBKGND: {
      const RECT client = ui::ClientRect(window());
      ui::FillSolid(reinterpret_cast<HDC>(wparam), client, kBand);
      return 1;
    }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      if (header.hwndFrom == channel_tree_ || header.hwndFrom == search_tree_) {
        return OnTreeNotify(header);
      }
      break;
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lparam) == edit_.window() && edit_.window()) {
        if (HIWORD(wparam) == CVrnSearchEditCtrl::kSubmitCode && !edit_.text().empty())
          Search(edit_.text());
        if (HIWORD(wparam) == EN_CHANGE && edit_.text().empty()) LeaveVideoSearch();
        return 0;
      }
      break;
    case kWmChannelDataLoaded:
      OnTreesLoaded(std::unique_ptr<CatalogueTrees>(reinterpret_cast<CatalogueTrees*>(lparam)));
      return 0;
    case kWmMovieListReady: {
      const std::unique_ptr<std::pair<MovieQuery, std::vector<MovieInfo>>> result(
          reinterpret_cast<std::pair<MovieQuery, std::vector<MovieInfo>>*>(lparam));
      OnMovieListReady(result->first, result->second);
      return 0;
    }
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace ovix::marlet
