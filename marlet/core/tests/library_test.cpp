/*
 * Checks the library's exports and helpers: what the playlist, codec and channel exports answer
 * with and without a panel, the release order of the parts, the plug-in manager's single object,
 * the folder paths and the log. Two fakes and a recording part stand in for objects that the
 * library calls back, and they note or answer what they are asked. The panel, the parts, the
 * registry value and the log settings are shared by the whole process, so a test that sets one
 * puts it back before it ends.
 */
#include "marlet/core/library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/base/registry.h"
#include "common/base/text.h"
#include "common/interfaces/marlet_exports.h"
#include "marlet/core/com_classes.h"
#include "marlet/core/folders.h"
#include "marlet/core/log.h"
#include "marlet/core/playlist_panel.h"
#include "tests/support/files.h"

namespace ovix::marlet {
namespace {

using namespace std::literals;

// Records what the exports hand on.
class FakePanel final : public PlaylistPanel {
 public:
  std::vector<std::wstring> calls;
  std::wstring url = L"http://host/中.wmv";
  int rows = 3;
  int selected = -1;
  int play_answer = 0;

  // Null is written as a word so that the recorded call tells it from an empty string.
  static std::wstring Text(const wchar_t* text) { return text ? text : L"<null>"; }
  int Call(std::wstring call, int answer) {
    calls.push_back(std::move(call));
    return answer;
  }

  int InsertItem(int index, const wchar_t* u, const wchar_t* p) override {
    return Call(L"insert " + std::to_wstring(index) + L" " + Text(u) + L" " + Text(p), 17);
  }
  int AddItem(const wchar_t* u, const wchar_t* p) override {
    return Call(L"add " + Text(u) + L" " + Text(p), 2);
  }
  int AddItemByName(const wchar_t* n, const wchar_t* u, const wchar_t* p) override {
    return Call(L"add " + Text(n) + L" " + Text(u) + L" " + Text(p), 2);
  }
  int SetItemSongInfo(int, const wchar_t*, const wchar_t*) override { return 0; }
  int GetItem(int row, std::span<wchar_t> buffer) override {
    if (row != 0) return -1;
    base::CopyText(buffer, url);
    return static_cast<int>(url.size());
  }
  int SetItemFailed(int, const wchar_t* reason) override {
    return Call(L"failed " + Text(reason), 0);
  }
  int PlayRow(int row) override { return Call(L"play " + std::to_wstring(row), play_answer); }
  int GetCurrentPlayItem(int* row, int* id) override {
    *row = 1;
    *id = 5;
    return 1;
  }
  int DeleteItemById(int) override { return 1; }
  int FindItem(int) override { return 1; }
  int SetItemPlay(int) override { return 1; }
  int DeleteItemByIndex(int) override { return 1; }
  void ClearList() override { Call(L"clear", 0); }
  int Save() override { return 1; }
  int NextItem(int manual) override { return Call(L"next " + std::to_wstring(manual), 1); }
  int PrevItem(int) override { return 1; }
  int FirstSelectedRow() override { return selected; }
  void* SetOperationCallback(PlaylistOperationCallback, void* user) override { return user; }
  int RowCount() override { return rows; }
  int MultiSelect(HWND, int flags) override { return Call(L"multi " + std::to_wstring(flags), 4); }
  int GetPreDownloadUrl(int* kind, int flags) override {
    *kind = 1;
    return Call(L"predownload " + std::to_wstring(flags), 2);
  }
  int SetPlayMode(int) override { return 0; }
  int PlayMode() override { return 2; }
  int SetPlayStatus(int status) override { return status; }
};

TEST(PlaylistExportsTest, WithoutAPanelEachAnswersItsFailureValue) {
  SetPlaylistCtrl(nullptr);
  wchar_t wide[2084] = L"x";
  char narrow[1025] = "x";
  int row = 7, id = 7, kind = 7;
  // The calls run as the array is built, in the order written. Where something besides the answer
  // must hold, such as a cleared buffer, 100 is added if it does not, and no expected answer
  // allows for that.
  const std::pair<const char*, int> cases[] = {
      {"playlist_insert_item", playlist_insert_item(0, "a", "b")},
      {"playlist_add_item", playlist_add_item("http://a/b", nullptr)},
      {"playlist_add_item_byname", playlist_add_item_byname("n", "http://a/b", nullptr)},
      {"playlist_get_itemT", playlist_get_itemT(0, wide) + (wide[0] == 0 ? 0 : 100)},
      {"playlist_get_item", playlist_get_item(0, narrow) + (narrow[0] == 0 ? 0 : 100)},
      {"set_play_item_failed", set_play_item_failed(1, "why")},
      {"playlist_play_item", playlist_play_item(0)},
      {"playlist_get_current_playitem",
       playlist_get_current_playitem(&row, &id) + (row == -1 && id == -1 ? 0 : 100)},
      {"playlist_delete_item_byid", playlist_delete_item_byid(1)},
      {"playlist_find_item", playlist_find_item(1)},
      {"playlist_current", playlist_current()},
      {"playlist_next", playlist_next(1)},
      {"playlist_clear", playlist_clear()},
      {"playlist_get_item_count", playlist_get_item_count()},
      {"playlist_multiselect", playlist_multiselect(nullptr)},
      {"playlist_get_predownload_url", playlist_get_predownload_url(&kind)},
      {"playlist_get_playmode", playlist_get_playmode()},
      {"playlist_set_operation_callback",
       playlist_set_operation_callback(nullptr, &kind) == nullptr ? 0 : 100},
      {"datacenter_setinteger", datacenter_setinteger(1, 2)},
      {"datacenter_setstring", datacenter_setstring(1, "中")},
      {"codec_get_version", codec_get_version("wmv")},
      {"codec_create_task", codec_create_task("wmv")},
      {"codec_cancel_task", codec_cancel_task()},
      {"channellist_create", channellist_create(nullptr) == nullptr ? 0 : 100},
  };
  // Lists just the exports whose answer is not 0; a name missing here is expected to give 0.
  const std::map<std::string, int> expected = {
      {"playlist_insert_item", -1},
      {"playlist_add_item", -1},
      {"playlist_add_item_byname", -1},
      {"playlist_get_itemT", -1},
      {"playlist_get_item", -1},
      {"set_play_item_failed", -1},
      {"playlist_find_item", -1},
      {"playlist_multiselect", -1},
      {"playlist_get_predownload_url", -1},
      {"playlist_get_playmode", -1},
      {"codec_get_version", -1},
      // Requested, and failed at once: the player hears of it from the progress.
      {"codec_create_task", 1},
  };
  for (const auto& [name, answer] : cases) {
    const auto found = expected.find(name);
    EXPECT_EQ(answer, found == expected.end() ? 0 : found->second) << name;
  }
  int progress = 0;
  // The task created in the table above has failed, so the progress is the final -1, both returned
  // and written.
  EXPECT_EQ(codec_get_progress(&progress), -1);
  EXPECT_EQ(progress, -1);
  char path[8] = "x";
  EXPECT_EQ(codec_get_filename(path, sizeof path), 1);
  EXPECT_EQ(path, ""s);
}

TEST(PlaylistExportsTest, ForwardToThePanelWithTheirAdaptations) {
  FakePanel panel;
  SetPlaylistCtrl(&panel);
  EXPECT_EQ(playlist_insert_item(4, "\xD6\xD0", nullptr), 17);
  // A null name and an empty third text go through as they are, seen below as the word null and a
  // trailing space.
  EXPECT_EQ(playlist_add_item_byname(nullptr, "u", ""), 2);
  EXPECT_EQ(set_play_item_failed(3, nullptr), 0);
  // The panel's 0 for success becomes the player's 1, and another answer, here 5, becomes 0.
  EXPECT_EQ(playlist_play_item(1), 1);
  panel.play_answer = 5;
  EXPECT_EQ(playlist_play_item(1), 0);
  // Nothing is selected, so row 0 is played; with row 2 selected it is row 2. The answer is 1
  // although PlayRow still answers 5, and 0 without a call when there are no rows.
  EXPECT_EQ(playlist_current(), 1);
  panel.selected = 2;
  EXPECT_EQ(playlist_current(), 1);
  panel.rows = 0;
  EXPECT_EQ(playlist_current(), 0);
  EXPECT_EQ(playlist_clear(), 1);
  int kind = 0;
  EXPECT_EQ(playlist_multiselect(nullptr), 4);
  EXPECT_EQ(playlist_get_predownload_url(&kind), 2);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(playlist_next(1), 1);
  // The zeros after multi and predownload are flags that the exports add themselves, as their
  // callers pass none.
  EXPECT_EQ(panel.calls,
            (std::vector<std::wstring>{L"insert 4 中 <null>", L"add <null> u ", L"failed <null>",
                                       L"play 1", L"play 1", L"play 0", L"play 2", L"clear",
                                       L"multi 0", L"predownload 0", L"next 1"}));
  // The library was given a pointer to a panel on this test's stack, so it is cleared before the
  // panel goes.
  SetPlaylistCtrl(nullptr);
}

TEST(PlaylistExportsTest, GetItemCopiesByWholeCharactersWithinItsBuffers) {
  FakePanel panel;
  SetPlaylistCtrl(&panel);
  wchar_t wide[2084];
  char narrow[1025];
  EXPECT_EQ(playlist_get_itemT(0, wide), static_cast<int>(panel.url.size()));
  EXPECT_EQ(std::wstring(wide), panel.url);
  // The answer counts characters: 17 here, while the narrow buffer holds 18 bytes, as 中 takes two.
  EXPECT_EQ(playlist_get_item(0, narrow), static_cast<int>(panel.url.size()));
  EXPECT_EQ(std::string(narrow), "http://host/\xD6\xD0.wmv");
  EXPECT_EQ(playlist_get_item(5, narrow), -1);
  EXPECT_EQ(std::string(narrow), "");

  // 1022 bytes and a double-byte character fill the player's buffer; one byte more does not fit,
  // and a url cut short would open something else, so it comes as none.
  panel.url = std::wstring(1022, L'a') + L"中";
  // The answer is 1023 characters for 1024 bytes, and the closing null takes the last of the
  // buffer's 1025.
  EXPECT_EQ(playlist_get_item(0, narrow), 1023);
  EXPECT_EQ(std::string(narrow).size(), 1024u);
  panel.url = std::wstring(1023, L'a') + L"中";
  // Filled with z so that the empty string after the failed call must have been written by it.
  std::fill(std::begin(narrow), std::end(narrow), 'z');
  EXPECT_EQ(playlist_get_item(0, narrow), -1);
  EXPECT_EQ(std::string(narrow), "");
  panel.url = std::wstring(3000, L'b');
  playlist_get_itemT(0, wide);
  // The wide export does cut a long url: 2083 characters and the null fill the 2084.
  EXPECT_EQ(std::wstring(wide), std::wstring(2083, L'b'));
  SetPlaylistCtrl(nullptr);
}

class OrderedPart final : public ReleasablePart {
 public:
  OrderedPart(std::vector<std::string>& log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void UnInit() override { log_.push_back(name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(LibraryTest, ReleaseStopsThePartsInOrderAndMayRepeat) {
  EXPECT_EQ(marlet_release(), 0) << "nothing exists yet";
  std::vector<std::string> log;
  OrderedPart video(log, "video"), update(log, "update"), downloader(log, "downloader");
  Parts() = {.video_channel = &video, .update_thread = &update, .net_downloader = &downloader};
  EXPECT_EQ(marlet_release(), 0);
  // A released part stays in Parts and is stopped again, so UnInit has to bear a second call.
  EXPECT_EQ(marlet_release(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"video", "update", "downloader", "video", "update",
                                           "downloader"}));
  // The parts are locals, so their pointers must not stay behind in the library.
  Parts() = {};
}

class FakeDataCenter final : public com::Object<IHubrin> {
 public:
  STDMETHODIMP SetValue(ULONG, VARIANT) override { return S_OK; }
  STDMETHODIMP AddValue(ULONG, LONG) override { return S_OK; }
};

TEST(FakePluginManagerTest, ServesOnlyTheDataCenterAndOnlyWhileItHoldsOne) {
  const auto manager = com::Make<FakePluginManager>();
  const auto data_center = com::Make<FakeDataCenter>();
  const auto other = com::Make<FakeDataCenter>();
  const auto answer = [&](REFGUID id) {
    void* object = manager.get();  // to see it cleared
    const HRESULT result = manager->QueryObject(id, &object);
    // Takes over the reference that QueryObject handed out, so it is dropped when the lambda ends
    // and the returned pointer serves for comparison alone.
    const com::Ptr<IUnknown> held = com::Ptr<IUnknown>::Adopt(static_cast<IUnknown*>(object));
    return std::pair(result, held.get());
  };
  const std::pair<HRESULT, IUnknown*> nothing(S_FALSE, nullptr);
  const std::pair<HRESULT, IUnknown*> held(S_OK, data_center->identity());

  EXPECT_EQ(answer(IID_IHubrin), nothing);
  EXPECT_EQ(manager->AddObject(IID_IVrnLogSink, other->identity()), S_OK);
  // The manager does not implement IHubrin, so it is refused under that id and the slot stays
  // empty.
  EXPECT_EQ(manager->AddObject(IID_IHubrin, manager->identity()), E_NOINTERFACE);
  EXPECT_EQ(answer(IID_IHubrin), nothing);
  EXPECT_EQ(manager->AddObject(IID_IHubrin, data_center->identity()), S_OK);
  for (const GUID& id : {IID_IVrnLogSink, IID_IVrnTaskMgr, IID_IUnknown}) {
    EXPECT_EQ(answer(id), nothing);
  }
  // Removing another id also succeeds and leaves the data center in place.
  EXPECT_EQ(manager->RemoveObject(IID_IUnknown), S_OK);
  EXPECT_EQ(answer(IID_IHubrin), held);
  EXPECT_EQ(manager->RemoveObject(IID_IHubrin), S_OK);
  EXPECT_EQ(answer(IID_IHubrin), nothing);
  // One reference is held by the test's pointer and one is added by this call; a reference kept by
  // the manager would make it 3.
  EXPECT_EQ(data_center->AddRef(), 2u) << "the manager let its reference go";
  data_center->Release();
}

TEST(FoldersTest, TheDataRootIsThePathValuesFolder) {
  // The root is the text up to and including the last backslash, so Ovix without a closing one
  // counts as a file name. Without a backslash there is no root.
  const std::pair<const wchar_t*, std::optional<std::wstring>> cases[] = {
      {L"C:\\Program Files\\Ovix\\", L"C:\\Program Files\\Ovix\\"},
      {L"C:\\Program Files\\Ovix\\Ovix.exe", L"C:\\Program Files\\Ovix\\"},
      {L"C:\\Program Files\\Ovix", L"C:\\Program Files\\"},
      {L"C:", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& [value, root] : cases) EXPECT_EQ(RootOfPathValue(value), root) << value;
  // This is 261 characters, one past MAX_PATH. The root would be just the drive, so the length
  // alone is what refuses it.
  EXPECT_EQ(RootOfPathValue(L"C:\\" + std::wstring(258, L'x')), std::nullopt);

  // The process reads the value once, so a repeated run must find the same folder.
  static const test::TemporaryFolder folder;
  const base::RegistryKey key =
      base::RegistryKey::Create(HKEY_LOCAL_MACHINE, base::kOvixRegistryKey);
  // Has to be written before the paths are first asked for.
  ASSERT_TRUE(key.WriteString(L"Path", folder / L"Ovix.exe"));
  EXPECT_EQ(GetDataRootPath(), folder.path());
  EXPECT_EQ(GetCodecsPath(), folder / L"updates\\codecs\\");
  EXPECT_TRUE(base::FolderExists(folder / L"updates\\codecs"));
  EXPECT_EQ(GetVodPath(), folder / L"vod\\");
  EXPECT_TRUE(base::FolderExists(folder / L"vod"));
  key.DeleteValue(L"Path");
}

TEST(FoldersTest, CreatesFoldersUpToTheFileNameAndDeletesMatchingFiles) {
  const test::TemporaryFolder folder;
  // Doubled backslashes count as one, and what follows the last one is taken for a file name and
  // not created.
  EXPECT_TRUE(CreateDirectoryPath(folder / L"a\\\\b\\file.txt"));
  EXPECT_TRUE(base::FolderExists(folder / L"a\\b"));
  EXPECT_FALSE(base::FileExists(folder / L"a\\b\\file.txt"));
  EXPECT_FALSE(base::FolderExists(folder / L"a\\b\\file.txt"));
  EXPECT_FALSE(CreateDirectoryPath(folder / std::wstring(260, L'c') + L"\\x"));

  for (const wchar_t* name : {L"one.tmp", L"two.tmp", L"keep.ini"}) {
    test::WriteWholeFile(folder / name, "x");
  }
  // A folder whose name matches the pattern, to show that just files are deleted.
  CreateDirectoryW((folder / L"sub.tmp").c_str(), nullptr);
  EXPECT_TRUE(DeleteMatchingFiles(folder.path(), L"*.tmp"));
  std::vector<std::wstring> left;
  for (const base::FolderEntry& entry : base::ListFolder(folder.path())) left.push_back(entry.name);
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::wstring>{L"a", L"keep.ini", L"sub.tmp"}));
  EXPECT_FALSE(DeleteMatchingFiles(folder.path(), std::wstring(300, L'*')));
}

std::wstring FormatWithBuffer(size_t size, const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(size);
  va_list arguments;
  va_start(arguments, format);
  std::wstring text = LogFormat(buffer.data(), size, format, arguments);
  va_end(arguments);
  return text;
}

TEST(LogTest, LogFormatGrowsToItsCapAndThenSaysSo) {
  // With the closing null, 1023 characters just fill the 1024 buffer and 5000 need a larger one;
  // 299,999 is the longest text still given whole here.
  for (const size_t length : {0u, 1022u, 1023u, 5000u, 299'999u}) {
    const std::wstring text(length, L'x');
    EXPECT_EQ(FormatWithBuffer(1024, L"%s", text.c_str()), text) << length;
  }
  const std::wstring notice = FormatWithBuffer(1024, L"%s", std::wstring(300'000, L'y').c_str());
  // One character more and the text is replaced by a short notice that names the refused length.
  EXPECT_NE(notice.find(L"300000"), notice.npos);
  EXPECT_LT(notice.size(), 100u);
}

TEST(LogTest, WritesToTheLogLibraryOnlyWhenItsSettingsAreBesideTheProgram) {
  const std::wstring folder = base::ProgramFolder();
  // Logged before the settings exist, to be missed in the file at the end.
  log_info(L"marlet", L"before %d", 1);
  InitLogMode();
  EXPECT_EQ(CurrentLogMode(), LogMode::kDebugger);

  test::WriteWholeFile(folder + L"vrnlog.ini", "[VrnLog]\r\nFile=marlet.log\r\n");
  // The mode is chosen when InitLogMode runs, so it is called again after the file appears, and
  // once more after it is deleted.
  InitLogMode();
  EXPECT_EQ(CurrentLogMode(), LogMode::kLogFile);
  EXPECT_EQ(VrnLogWrapperCapi::GetInstance().module_name(), L"marlet");
  // The first argument contains a %s of its own, which must reach the file as text and not be
  // formatted a second time.
  log_info(L"HTTPGET", L"%s and %d", L"100% %s 中文", 7);
  const std::string log = test::ReadWholeFile(folder + L"marlet.log");
  EXPECT_NE(log.find("LOG mode switch to logfile mode. !!!"), log.npos);
  EXPECT_NE(log.find(" 40 marlet .\\global(81) 100% %s \xE4\xB8\xAD\xE6\x96\x87 and 7\r\n"),
            log.npos)
      << log;
  EXPECT_EQ(log.find("before"), log.npos);

  // The later tests, and this one when it runs again, start in the debugger mode.
  EXPECT_TRUE(DeleteFileW((folder + L"vrnlog.ini").c_str()));
  InitLogMode();
  EXPECT_EQ(CurrentLogMode(), LogMode::kDebugger);
}

}  // namespace
}  // namespace ovix::marlet
