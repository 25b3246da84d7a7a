#include "player/app/live_update.h"

#include <gtest/gtest.h>

#include <string>

#include "common/com/object.h"

namespace ovix::player {
namespace {

// Records what the player tells the control, and answers with `answer_`.
class RecordingFennick : public com::Object<IFennick> {
 public:
  explicit RecordingFennick(HRESULT answer) : answer_(answer) {}

  STDMETHODIMP Initialize(const WCHAR* product, const WCHAR* program_path, LONG* status) override {
    ++calls;
    this->product = product;
    program = program_path;
    status_on_entry = status ? *status : -1;
    if (status) *status = 7;
    return answer_;
  }
  STDMETHODIMP CheckUpdate() override { return E_NOTIMPL; }
  STDMETHODIMP SilentUpdate() override { return E_NOTIMPL; }

  int calls = 0;
  std::wstring product;
  std::wstring program;
  LONG status_on_entry = -1;

 private:
  HRESULT answer_;
};

TEST(InitFennickTest, NamesTheProgramAndIgnoresTheControlsAnswer) {
  for (const HRESULT answer : {S_OK, E_FAIL}) {
    const auto fennick = com::Make<RecordingFennick>(answer);
    EXPECT_TRUE(InitFennick(*fennick, L"C:\\Ovix\\Ovix.exe"));
    EXPECT_EQ(fennick->calls, 1);
    EXPECT_EQ(fennick->product, L"OVIX");
    EXPECT_EQ(fennick->program, L"C:\\Ovix\\Ovix.exe");
    EXPECT_EQ(fennick->status_on_entry, 0);
  }
}

TEST(InitFennickTest, FailsWithoutTheProgramsPathAndAsksNothing) {
  const auto fennick = com::Make<RecordingFennick>(S_OK);
  EXPECT_FALSE(InitFennick(*fennick, L""));
  EXPECT_EQ(fennick->calls, 0);
}

}  // namespace
}  // namespace ovix::player
