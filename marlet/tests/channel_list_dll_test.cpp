#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/file.h"
#include "common/base/module.h"
#include "common/interfaces/marlet_exports.h"
#include "common/ui/geometry.h"
#include "common/ui/window.h"
#include "tests/support/host_frame.h"
#include "tests/support/pixels.h"
#include "tests/support/wait.h"

namespace ovix {
namespace {

struct Call {
  int code;
  INT_PTR argument;
  std::string url;
};

void Record(int code, INT_PTR argument, void* user) {
  Call call{code, argument};
  if (code == 0) call.url = reinterpret_cast<const PlaylistPlayInfo*>(argument)->url;
  static_cast<std::vector<Call>*>(user)->push_back(call);
}

class ChannelListDllTest : public testing::Test {
 protected:
  template <class Function>
  Function* Bind(const char* name) {
    Function* function = nullptr;
    EXPECT_TRUE(base::BindExport(library_.get(), name, function)) << name;
    return function;
  }

  const base::UniqueModule library_{LoadLibraryW((base::ProgramFolder() + L"Marlet.dll").c_str())};
  ovix::test::HostFrame frame_{L"TestMarletHost", ui::RectAt(60, 60, 330, 460)};
};

TEST_F(ChannelListDllTest, TheHostDrivesThePlaylistOnceTheWindowExists) {
  auto* count = Bind<decltype(playlist_get_item_count)>("playlist_get_item_count");
  auto* create = Bind<decltype(channellist_create)>("channellist_create");
  auto* position = Bind<decltype(channellist_set_position)>("channellist_set_position");
  auto* callback =
      Bind<decltype(playlist_set_operation_callback)>("playlist_set_operation_callback");
  auto* add = Bind<decltype(playlist_add_item_byname)>("playlist_add_item_byname");
  auto* play = Bind<decltype(playlist_play_item)>("playlist_play_item");
  auto* failed = Bind<decltype(set_play_item_failed)>("set_play_item_failed");
  auto* current = Bind<decltype(playlist_get_current_playitem)>("playlist_get_current_playitem");
  auto* save = Bind<decltype(playlist_save)>("playlist_save");
  ASSERT_TRUE(count && create && position && callback && add && play && failed && current && save);
  EXPECT_EQ(callback(Record, nullptr), nullptr);

  const HWND window = create(frame_.window());
  ASSERT_TRUE(window);
  EXPECT_EQ(create(frame_.window()), window);
  EXPECT_TRUE(position(0, 0, 330, 460));
  std::vector<Call> calls;
  EXPECT_EQ(callback(Record, &calls), &calls);
  const int before = count();
  EXPECT_EQ(add("clip", "C:\\media\\clip.avi", ""), before);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().code, 2);
  EXPECT_EQ(calls.back().argument, before << 16 | 1);
  EXPECT_EQ(play(before), 1);
  EXPECT_EQ(calls.back().code, 0);
  EXPECT_EQ(calls.back().url, "C:\\media\\clip.avi");
  int row = -2;
  int id = -2;
  current(&row, &id);
  EXPECT_EQ(row, before);
  EXPECT_EQ(failed(id, "\xCE\xDE\xB7\xA8\xB2\xA5\xB7\xC5"), 0);
  EXPECT_EQ(save(), 1);
  EXPECT_TRUE(base::FileExists(base::ProgramFolder() + L"playlist.cfg"));
  test::PumpFor(std::chrono::milliseconds(300));
  test::SaveScreenshot(L"marlet_channel_list");
}

}  // namespace
}  // namespace ovix
