#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/base/registry.h"
#include "common/com/object.h"
#include "player/app/real_player.h"
#include "player/playback/player_events.h"
#include "tests/support/files.h"

namespace ovix::player {
namespace {

constexpr wchar_t kPreferences[] = L"Software\\RealNetworks\\Preferences\\DT_Common";

class RealPlayerVersionTest : public testing::Test {
 protected:
  void TearDown() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Software\\RealNetworks"); }

  static void NameFolder(const std::wstring& folder) {
    ASSERT_TRUE(
        base::RegistryKey::Create(HKEY_CLASSES_ROOT, kPreferences).WriteString(nullptr, folder));
  }

  test::TemporaryFolder folder_;
};

TEST_F(RealPlayerVersionTest, ReadsTheCoreLibraryInTheFolderThatThePreferencesName) {
  EXPECT_EQ(GetRealPlayerVersion(), 0) << "not installed";
  ASSERT_TRUE(CopyFileW(test::FixturePath(L"real_player\\pnen3260.dll").c_str(),
                        (folder_ / L"pnen3260.dll").c_str(), FALSE));
  std::wstring folder = folder_.path();
  folder.pop_back();
  // 10.0.1.7: the fourth number is left out.
  for (const std::wstring& named : {folder, folder + L"\\", folder + L"/"}) {
    SCOPED_TRACE(named);
    NameFolder(named);
    EXPECT_EQ(GetRealPlayerVersion(), 0x0A000100);
  }
  NameFolder(folder + L"\\missing");
  EXPECT_EQ(GetRealPlayerVersion(), 0);
}

TEST_F(RealPlayerVersionTest, ALibraryWithoutAVersionCountsAsVersion0) {
  test::WriteWholeFile(folder_ / L"pnen3260.dll", "not a library");
  NameFolder(folder_.path());
  EXPECT_EQ(GetRealPlayerVersion(), 0);
}

TEST(RealPlayerVersionPackingTest, PacksTheFirstThreeNumbers) {
  EXPECT_EQ(PackRealPlayerVersion(L"10.0.1.7"), 0x0A000100);
  EXPECT_EQ(PackRealPlayerVersion(L"6.12.255.0"), 0x060CFF00);
  EXPECT_EQ(PackRealPlayerVersion(L"6.1"), 0x06010000);
  EXPECT_EQ(PackRealPlayerVersion(L""), 0);
}

// Records what the sink hands on.
class RecordingTarget : public PlayerEventTarget {
 public:
  struct Event {
    DISPID id;
    std::vector<LONG> arguments;
  };
  void OnPlayerEvent(DISPID id, const LONG* arguments, int count) override {
    events.push_back(Event{id, std::vector<LONG>(arguments, arguments + count)});
  }
  std::vector<Event> events;
};

// Invokes the sink as a control fires an event: the arguments in the order of their declaration.
void Fire(PlayerEventSink& sink, DISPID id, const std::vector<LONG>& arguments) {
  std::vector<VARIANT> values(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    VARIANT& value = values[arguments.size() - 1 - i];
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = arguments[i];
  }
  DISPPARAMS parameters{values.data(), nullptr, UINT(values.size()), 0};
  sink.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

TEST(PlayerEventsTest, HandsOnEachEventWithItsOwnCountOfArguments) {
  RecordingTarget target;
  const auto sink = com::Make<PlayerEventSink>(target);
  Fire(*sink, kAcquireLicense, {1});
  Fire(*sink, kClearStatus, {1});
  Fire(*sink, kBuffering, {1, 40});
  Fire(*sink, kPlayerMessage, {1, WM_KEYDOWN, VK_SPACE, 7});
  // Dropped: a count that is not the event's own, and an id that is no event.
  Fire(*sink, kAcquireLicense, {1, 2});
  Fire(*sink, kBuffering, {1});
  Fire(*sink, 5, {1});
  ASSERT_EQ(target.events.size(), 4u);
  EXPECT_EQ(target.events[0].id, kAcquireLicense);
  EXPECT_EQ(target.events[0].arguments, std::vector<LONG>{1});
  EXPECT_EQ(target.events[1].id, kClearStatus);
  EXPECT_EQ(target.events[2].arguments, (std::vector<LONG>{1, 40}));
  EXPECT_EQ(target.events[3].arguments, (std::vector<LONG>{1, WM_KEYDOWN, VK_SPACE, 7}));

  sink->Detach();
  Fire(*sink, kClearStatus, {1});
  EXPECT_EQ(target.events.size(), 4u);
}

}  // namespace
}  // namespace ovix::player
