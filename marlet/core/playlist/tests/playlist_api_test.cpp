/*
 * Drives the playlist through its outward interface on a real panel and checks the return codes,
 * the callback's codes and arguments, and the copying of texts into the caller's buffers.
 * Operations go through api_ to panel_, and what they report comes back through Record into
 * calls_.
 */
#include "marlet/core/playlist/playlist_api.h"

#include <gtest/gtest.h>

#include "common/base/text.h"
#include "common/ui/geometry.h"
#include "tests/support/files.h"
#include "tests/support/host_frame.h"

namespace ovix::marlet {
namespace {

struct Call {
  int code;
  intptr_t argument;
  std::string url, display_name, singer;
};

void Record(int code, INT_PTR argument, void* user) {
  Call call{code, argument};
  // The argument is a pointer for code 0 alone; for others it is a plain number. The texts are
  // copied here so that the tests need not rely on the struct after the callback returns.
  if (code == 0) {
    const auto* info = reinterpret_cast<const PlaylistPlayInfo*>(argument);
    call.url = info->url;
    call.display_name = info->display_name;
    call.singer = info->singer;
  }
  static_cast<std::vector<Call>*>(user)->push_back(call);
}

class PlaylistApiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        panel_.Create(frame_.window(), ui::ClientRect(frame_.window()), folder_ / L"p.cfg"));
    // The user pointer is what Record casts back to the vector; the setter returns the same
    // pointer.
    EXPECT_EQ(api_.SetOperationCallback(Record, &calls_), &calls_);
  }

  const test::TemporaryFolder folder_;
  ovix::test::HostFrame frame_{L"TestApiFrame", ui::RectAt(0, 0, 300, 300)};
  CVrnPlaylistCtrl panel_;
  PlaylistApi api_{panel_, base::kCodePageGbk};
  std::vector<Call> calls_;
};

TEST_F(PlaylistApiTest, AddsReportTheirRowAndPlaysCarryNarrowTexts) {
  EXPECT_EQ(api_.AddItemByName(L"歌手 - 歌名", L"C:\\音乐\\歌.mp3", L"-0-0"), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].code, 2);
  // The high word is the first new row and the low word the number of rows, here row 0 and one
  // row.
  EXPECT_EQ(calls_[0].argument, 0 << 16 | 1);
  EXPECT_EQ(api_.AddItem(L"no separator", L""), -1);
  EXPECT_EQ(api_.SetItemSongInfo(0, L"歌手", L"歌名"), 1);
  EXPECT_EQ(api_.SetItemSongInfo(-1, L"x", L"y"), 0);

  EXPECT_EQ(api_.PlayRow(0), 0);
  ASSERT_EQ(calls_.back().code, 0);
  // The url and display name arrive in the system's code page, but the singer in the one given to
  // the PlaylistApi constructor.
  EXPECT_EQ(calls_.back().url, base::ToNarrow(L"C:\\音乐\\歌.mp3", CP_ACP));
  EXPECT_EQ(calls_.back().display_name, base::ToNarrow(L"歌名", CP_ACP));
  EXPECT_EQ(calls_.back().singer, base::ToNarrow(L"歌手", base::kCodePageGbk));
  // Starting at -2 shows that the call really wrote both values, since -1 could be a genuine
  // answer.
  int row = -2;
  int id = -2;
  api_.GetCurrentPlayItem(&row, &id);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(api_.FindItem(id), 0);
  EXPECT_EQ(api_.SetItemFailed(id + 100, L"no"), -1);
  EXPECT_EQ(api_.SetItemFailed(id, L"坏了"), 0);
  EXPECT_EQ(api_.InsertItem(-1, L"C:\\a.avi", L""), -1);
  EXPECT_EQ(api_.PlayRow(5), -1);
  // The delete calls answer 1 for a removed row and 0 for none, unlike the calls above, where 0 is
  // success and -1 failure.
  EXPECT_EQ(api_.DeleteItemById(id), 1);
  EXPECT_EQ(api_.DeleteItemByIndex(0), 0);
}

TEST_F(PlaylistApiTest, CopiesOfUrlsNeverPassTheirBuffers) {
  // 12 characters of prefix and 2068 letters make a url of 2080, which fits the 2084 characters
  // below with its terminator.
  const std::wstring long_url = L"http://host/" + std::wstring(2068, L'u');
  api_.AddItemByName(L"long", long_url.c_str(), L"-0-8");
  api_.AddItemByName(L"short", L"C:\\短.avi", L"");

  std::wstring wide(2084, L'#');
  EXPECT_EQ(api_.GetItem(0, wide), 2080);
  EXPECT_EQ(std::wstring(wide.c_str()), long_url);
  std::wstring small(100, L'#');
  // A buffer that is too small gets an empty string and no part of the url; the characters after
  // the terminator stay as they were.
  EXPECT_EQ(api_.GetItem(0, small), -1);
  EXPECT_EQ(small[0], L'\0');
  EXPECT_EQ(small[1], L'#');
  EXPECT_EQ(api_.GetItem(1, small), 8);
  EXPECT_EQ(api_.GetItem(2, small), -1);
}

}  // namespace
}  // namespace ovix::marlet
