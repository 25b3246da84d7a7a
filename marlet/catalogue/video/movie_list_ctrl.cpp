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
  for (auto [list, id] :
       {std::pair{&channel_list_, kChannelTreeId}, {&search_list_, kSearchTreeId}}) {
    if (!list->Create(caption_.window(), id,
                      WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_DISABLEDRAGDROP)) {
      return false;
    }
    list->SetOwnerWindow(window());
    list->SetIndent(kTreeIndent);
    list->InsertColumn(0, L"全部视频");
    list->InsertColumn(1, L"播放");
  }
  ShowWindow(channel_list_.window(), SW_SHOW);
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
  for (const HWND list : {channel_list_.window(), search_list_.window()}) {
    SetWindowPos(list, nullptr, 0, CCustomTabCtrl::kHeight, width,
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
  ShowTree(channel_list_);
  caption_.SetSearchCaption(L"", 0, false);
  search_list_.DeleteAllItems();
}

void CMovieListCtrl::ShowTree(CTreeListView& list) {
  ShowWindow((&list == &channel_list_ ? search_list_ : channel_list_).window(), SW_HIDE);
  ShowWindow(list.window(), SW_SHOW);
}

void CMovieListCtrl::OnTreesLoaded(std::unique_ptr<CatalogueTrees> trees) {
  // A failed load keeps what the tree shows.
  if (!trees->loaded) return;
  const HWND tree = channel_tree();
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  // The old rows point into the old lists: they go first.
  channel_list_.DeleteAllItems();
  trees_ = std::move(trees);
  HTREEITEM only = nullptr;
  int roots = 0;
  for (const ChannelInfo& channel : trees_->channels) {
    only = channel_list_.InsertRow(TVI_ROOT, ChannelRow(channel));
    ++roots;
  }
  for (const MovieTypeInfo& type : trees_->types) {
    only = channel_list_.InsertRow(TVI_ROOT, MovieTypeRow(type));
    ++roots;
  }
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  if (roots == 1 && only) channel_list_.ExpandItem(only);
  InvalidateRect(tree, nullptr, TRUE);
}

void CMovieListCtrl::OnMovieListReady(const MovieQuery& query,
                                      const std::vector<MovieInfo>& movies) {
  if (query.generation != generation_) return;
  const HWND tree = search_tree();
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  search_list_.DeleteAllItems();
  for (const MovieInfo& movie : movies) search_list_.InsertRow(TVI_ROOT, MovieRow(movie));
  SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
  caption_.SetSearchCaption(query.keyword, static_cast<int>(movies.size()), true);
  ShowTree(search_list_);
}

void CMovieListCtrl::Expand(HWND tree, HTREEITEM item) {
  if (TreeView_GetChild(tree, item)) return;
  const TreeItemData* data = DataOf(tree, item);
  if (!data) return;
  SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
  std::vector<TreeRow> rows = ChildRows(*data, catalogue_);
  CTreeListView& list = tree == channel_tree() ? channel_list_ : search_list_;
  for (TreeRow& row : rows) list.InsertRow(item, std::move(row));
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

CTreeListView* CMovieListCtrl::ListOf(LPARAM request) const {
  const auto* record = reinterpret_cast<const NMTREEVIEWW*>(request);
  const auto* list = record ? reinterpret_cast<CTreeListView*>(record->itemNew.lParam) : nullptr;
  // Only the panel's own lists send requests.
  return list == &channel_list_ || list == &search_list_ ? const_cast<CTreeListView*>(list)
                                                         : nullptr;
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
    case WM_EXPAND_TREE_ITEM:
      if (CTreeListView* list = ListOf(lparam)) {
        const HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.hItem;
        if (item) Expand(list->tree(), item);
      }
      return 0;
    case WM_PLAY_TREE_ITEM:
      if (CTreeListView* list = ListOf(lparam)) {
        PlayItem(list->tree(), reinterpret_cast<const NMTREEVIEWW*>(lparam)->itemNew.hItem, true);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == kChannelTreeId || LOWORD(wparam) == kSearchTreeId) {
        const HWND tree = LOWORD(wparam) == kChannelTreeId ? channel_tree() : search_tree();
        RunCommand(tree, TreeView_GetSelection(tree), HIWORD(wparam));
        return 0;
      }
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
